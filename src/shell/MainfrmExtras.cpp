// The handlers of the extras: the version check, the splash screens, the Skype profile window and
// Tell a Friend. Each writes its trace line and hands over to the extras.

#include "shell/Mainfrm.h"

#include <QAction>

// Wires the extras' callbacks, sets two timer intervals and makes all four timers single-shot. It
// then connects the timers' timeouts and the menu and toolbar items to their handlers.
void TMainForm::ConnectExtras() {
    Extras.SetBringToFront([this] { Q_EMIT ContainerFrontRequested(); });
    Extras.Version.ExitProgram = [this] { Q_EMIT ExitRequested(); };
    Extras.Group.Contacts = [this] { return Contacts.Choices(); };
    // A handle counts as a contact when FindContactByHandle returns an index of zero or more; a
    // negative result means it was not found.
    Extras.Group.IsContact = [this](const QByteArray &handle) {
        return Contacts.FindContactByHandle(QString::fromUtf8(handle)) >= 0;
    };
    TimerCheckVersion.setInterval(TVersionCheck::CheckVersionIntervalMs);
    TimerShowStartSplash.setInterval(TSplashScreens::StartSplashIntervalMs);
    // Single-shot, so each timer fires at most once per start.
    for (QTimer *timer :
         {&TimerCheckVersion, &TimerShowStartSplash, &Tmrfirsttime, &TimerDisplaySkypeProfile})
        timer->setSingleShot(true);
    connect(&TimerCheckVersion, &QTimer::timeout, this, &TMainForm::TimerCheckVersionTimer);
    connect(&TimerShowStartSplash, &QTimer::timeout, this, &TMainForm::TimerShowStartSplashTimer);
    connect(&Tmrfirsttime, &QTimer::timeout, this, &TMainForm::TmrfirsttimeTimer);
    connect(&TimerDisplaySkypeProfile, &QTimer::timeout, this, &TMainForm::TimerDisplaySkypeProfileTimer);
    connect(TBCheckForUpdate, &QAction::triggered, this, &TMainForm::TBCheckForUpdateClick);
    connect(TBMnuAbout, &QAction::triggered, this, &TMainForm::TBMnuAboutClick);
    connect(TBMnuResetHelpScreens, &QAction::triggered, this, &TMainForm::TBMnuResetHelpScreensClick);
    connect(tbxTellaFriend, &QAction::triggered, this, &TMainForm::tbxTellaFriendClick);
}

void TMainForm::TimerCheckVersionTimer() {
    // The timer is stopped before the work, so if the work restarts it, that restart is not
    // cancelled afterwards.
    TimerCheckVersion.stop();
    Guarded(log, [&] {
        Extras.Version.CheckLatestVersion();
        // Here the trace line is written after the version check.
        log.WriteLog(QStringLiteral("5.0- TimerCheckVersionTimer triggered"));
    });
}

void TMainForm::TimerShowStartSplashTimer() {
    TimerShowStartSplash.stop();
    Guarded(log, [&] { log.WriteLog(QStringLiteral("5.0- TimerShowStartSplashTimer triggered")); });
    // The splash work runs outside Guarded, after the trace line.
    Extras.Splash.TimerShowStartSplash();
}

void TMainForm::TmrfirsttimeTimer() {
    Tmrfirsttime.stop();
    // Here the splash work runs before the trace line, and outside Guarded.
    Extras.Splash.Tmrfirsttime();
    Guarded(log, [&] { log.WriteLog(QStringLiteral("5.0- TmrfirsttimeTimer triggered")); });
}

// This timer is not stopped here; being single-shot, it is already idle after firing.
void TMainForm::TimerDisplaySkypeProfileTimer() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("5.0- TimerDisplaySkypeProfileTimer triggered")); });
    Extras.Profile.DisplaySkypeProfile();
}

void TMainForm::SkypeControl1VersionInfo(const QByteArray &version) {
    Guarded(log,
            [&] { log.WriteLog(QStringLiteral("SkypeControl1VersionInfo: ") + QString::fromUtf8(version)); });
    // The reported version is logged as UTF-8 text, then passed on outside Guarded.
    Extras.Version.SkypeControl1VersionInfo(version);
}

void TMainForm::TBCheckForUpdateClick() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("TBCheckForUpdateClick")); });
    Extras.Version.CheckForUpdateClick();
}

void TMainForm::TBMnuAboutClick() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("TBMnuAboutClick"));
        // Unlike the other menu handlers, the hand-over runs inside Guarded.
        Extras.Version.AboutClick();
    });
}

void TMainForm::TBMnuResetHelpScreensClick() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("TBMnuResetHelpScreensClick")); });
    Extras.Splash.ResetHelpScreens();
}

void TMainForm::tbxTellaFriendClick() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("tbxTellaFriendClick"));
        // Runs inside Guarded along with the trace line.
        Extras.Group.TellAFriend();
    });
}

void TMainForm::ShowSkypeProfile(const QByteArray &name) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("ShowSkypeProfile: ") + QString::fromUtf8(name)); });
    // The name is logged as UTF-8, and the profile work runs outside Guarded.
    Extras.Profile.ShowSkypeProfile(name);
}

void TMainForm::ShowBrowserSyncHelp() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("ShowBrowserSyncHelp")); });
    // Reached from ElTabOrviCommunityShow each time the Browser Sync page is shown.
    Extras.Splash.ShowBrowserSyncHelp();
}
