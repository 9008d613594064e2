#pragma once
// Every modal question and message of the program goes through this interface, so that the logic
// never opens a window itself and tests answer the questions without a screen.

#include "contacts/ContactChoice.h"
#include "extras/ExtrasPrompts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Help > About: the program's versions and where the product lives.
struct TAboutRequest {
    QString caption;
    QString versionText; // the version lines, plain text (the Skype version comes from Skype)
    QString address;     // the product's site, an http or https address
};

class TPrompts {
public:
    enum class TIcon { None, Information, Warning, Error, Question };

    virtual ~TPrompts() = default;

    // A message with an OK button.
    virtual void Inform(const QString &caption, const QString &text, TIcon icon = TIcon::Information) = 0;
    // A question answered yes (true) or no.
    virtual bool Confirm(const QString &caption, const QString &text, TIcon icon = TIcon::Question) = 0;
    // A line of text; nothing when the user cancels.
    virtual std::optional<QString> AskText(const QString &caption, const QString &prompt,
                                           const QString &initial = QString()) = 0;
    // A message to write or edit: a wide box of several lines. Where no such box exists, a line.
    virtual std::optional<QString> AskMessage(const QString &caption, const QString &prompt,
                                              const QString &initial = QString()) {
        return AskText(caption, prompt, initial);
    }

    // One contact chosen from a list that shows each choice's label (plain text) and status image:
    // the chosen contact's Skype name, never its label; nothing when the user cancels.
    virtual std::optional<QByteArray> PickContact(const QString &caption, const QString &prompt,
                                                  const TContactChoices &choices) = 0;

    // The About box; whether the user clicked the site's address. Where no richer box exists, a
    // message with the versions.
    virtual bool ShowAbout(const TAboutRequest &request) {
        Inform(request.caption, request.versionText, TIcon::Information);
        return false;
    }

    // ---- The extras' windows (version box, splash screens, profile window, two-list picker) ----
    // The update box; true for OK or the link (both mean: get it), false for Cancel.
    virtual bool ShowNewVersion(const TNewVersionRequest &request) = 0;
    // A splash screen; whether "Don't show this screen again" was ticked.
    virtual bool ShowSplash(const TSplashRequest &request) = 0;
    // The profile window, until the user closes it; link clicks go to window.follow.
    virtual void ShowSkypeProfile(const TProfileWindow &window) = 0;
    // The two-list contact picker; the Skype names picked, never the labels.
    virtual TGroupPickResult PickContacts(const TGroupPickRequest &request) = 0;
};
