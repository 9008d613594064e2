#pragma once
// The prompts of the running program: Qt message boxes and the text-input box. Their texts often come
// from pages and peers, so every one is shown as plain text.

#include "shell/Prompts.h"

#include <QIcon>

class QWidget;

// The picture of a message box: the desktop theme's, else the program's own; none for TIcon::None.
QIcon MessageBoxIcon(TPrompts::TIcon icon);

class TQtPrompts final : public TPrompts {
public:
    explicit TQtPrompts(QWidget *parent = nullptr) : parent(parent) {}
    void SetParent(QWidget *widget) { parent = widget; }

    void Inform(const QString &caption, const QString &text, TIcon icon) override;
    bool Confirm(const QString &caption, const QString &text, TIcon icon) override;
    std::optional<QString> AskText(const QString &caption, const QString &prompt,
                                   const QString &initial) override;
    std::optional<QString> AskMessage(const QString &caption, const QString &prompt,
                                      const QString &initial) override;
    std::optional<QByteArray> PickContact(const QString &caption, const QString &prompt,
                                          const TContactChoices &choices) override;
    bool ShowAbout(const TAboutRequest &request) override;

    // The extras' windows.
    bool ShowNewVersion(const TNewVersionRequest &request) override;
    bool ShowSplash(const TSplashRequest &request) override;
    void ShowSkypeProfile(const TProfileWindow &window) override;
    TGroupPickResult PickContacts(const TGroupPickRequest &request) override;

private:
    // A modal message box with the given standard buttons, its text shown as plain text; the button
    // pressed.
    int ShowMessageBox(TIcon icon, const QString &caption, const QString &text, int buttons);

    QWidget *parent;
};
