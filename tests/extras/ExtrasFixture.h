#pragma once
// The extras on their own: settings and trace log in a temporary folder, the Skype component on the
// fake transport (attached to a Skype window), scripted prompts, and a web browser that only counts
// what it was asked to open (the address is in the launcher's Url).

#include "FakeSkypeTransport.h"
#include "ScriptedPrompts.h"
#include "TestDoubles.h"

#include "autorespond/SentMessages.h"
#include "contacts/ContactBook.h"
#include "extras/Extras.h"
#include "presence/PresenceRelay.h"
#include "settings/SettingsStore.h"
#include "shell/FeatureModes.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "sysutil/pvlUrl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

class TCountingBrowser final : public TDefaultBrowserSource {
public:
    mutable int asked = 0;
    TLaunchResult OpenInBrowser(const QString &) const override {
        ++asked;
        return TLaunchResult::NoBrowser;
    }
};

class TExtrasFixture {
public:
    TExtrasFixture()
        : settings(TSettingsLocations{dir.filePath(QStringLiteral("Settings.xml")),
                                      dir.filePath(QStringLiteral("bare/Settings.xml"))}),
          log((settings.Load(), settings), dir.filePath(QStringLiteral("Debug.log"))), skype(transport),
          sent(clock,
               [this](const QByteArray &to, const QByteArray &text) { return skype.SendIM(to, text); }),
          relay(sent, state.SkypeConnected), launcher(browser, prompts), modes(settings, log, prompts, state),
          extras({settings, state, log, prompts, skype, relay, launcher, modes, profileTimer}, nullptr),
          contacts(settings, skype, log) {
        settings.SettingsRoot().SetLogFile(true);
        settings.SelectOwner(QStringLiteral("alice"));
        // The main window gives every owner its four screen entries.
        while (settings.CurrentOwner().SplashScreens().Count() < 4)
            settings.CurrentOwner().SplashScreens().Add();
        modes.LookUpTabIndexes();
        extras.SetBringToFront([this] { ++broughtToFront; });
        extras.Version.ExitProgram = [this] { ++exits; };
        // Commands go to Skype's window once the component knows it.
        skype.Attach(4);
        transport.DeliverAttach(QStringLiteral(":1.5"), SkypeAttachStatus::Success);
        transport.sent.clear();
        BindContacts();
    }

    // The contact cache holds these users; each is "handle", "handle|display name" or
    // "handle|display name|full name|status".
    void SetContacts(const QStringList &contacts) {
        const TXMLContactsListType cache = settings.ContactCache();
        cache.Clear();
        for (const QString &contact : contacts) {
            const QStringList fields = contact.split(QLatin1Char('|'));
            const TXMLUserType user = cache.Add();
            user.SetHANDLE(fields.value(0));
            user.SetDISPLAYNAME(fields.value(1));
            user.SetFULLNAME(fields.value(2));
            user.SetONLINESTATUS(fields.value(3));
        }
    }

    // The pickers offer the contact book's choices; Skype's USER answers go into the contact book.
    void BindContacts() {
        extras.Group.Contacts = [this] { return contacts.Choices(); };
        extras.Group.IsContact = [this](const QByteArray &handle) {
            return contacts.FindContactByHandle(QString::fromUtf8(handle)) >= 0;
        };
        skype.OnUserInfo = [this](const QByteArray &user, TSkypeUserProperty property,
                                  const QByteArray &data) { contacts.UserInfo(user, property, data); };
    }

    QStringList LogLines() const {
        QFile file(dir.filePath(QStringLiteral("Debug.log")));
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList lines;
        for (const QString &line :
             QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            lines.append(line.section(QStringLiteral(" : "), 1));
        return lines;
    }
    bool Logged(const QString &part) const {
        for (const QString &line : LogLines())
            if (line.contains(part)) return true;
        return false;
    }

    // The entry of the owner's SplashScreens list.
    bool SplashEnabled(int index) const { return SplashScreen::Enabled(settings, index); }

    QTemporaryDir dir;
    TSettingsStore settings;
    TTraceLog log;
    FakeSkypeTransport transport;
    TSkypeControl skype;
    TScriptedPrompts prompts;
    TTestClock clock;
    TSharedState state;
    TSentMessages sent;
    TPresenceRelay relay;
    TCountingBrowser browser;
    TpvlUrl launcher;
    TFeatureModes modes;
    QTimer profileTimer;
    TExtras extras;
    TContactBook contacts;
    int broughtToFront = 0;
    int exits = 0;
};
