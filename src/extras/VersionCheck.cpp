#include "extras/VersionCheck.h"

#include "extras/ExtrasPrompts.h"
#include "extras/SafeLinks.h"
#include "extras/ScreenQueue.h"
#include "extras/VersionFile.h"
#include "presence/HTTPThreads.h"
#include "presence/PresenceRelay.h"
#include "presence/SiteDefaults.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "sysutil/pvlUrl.h"

TVersionCheck::TVersionCheck(TSettingsStore &store, TSharedState &shared, TTraceLog &log, TPrompts &prompts,
                             TScreenQueue &screens, TPresenceRelay &relay, TpvlUrl &launcher, QObject *parent)
    : QObject(parent), store(store), shared(shared), log(log), prompts(prompts), screens(screens),
      relay(relay), launcher(launcher) {}

QString TVersionCheck::VersionFileAddress() {
    return SiteDefaults::ProductSiteUrl() + QStringLiteral("/orviversion.txt");
}

void TVersionCheck::CheckLatestVersion() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("Check_For_LatestVersion of Orvi"));
        if (requestStarted) return;
        requestStarted = true;
        // A child: a request still under way when the check goes is cancelled with it.
        auto *request = new THTTPCheckLatestVersionThread(VersionFileAddress().toUtf8(),
                                                          THTTPRequestThread::DefaultTimeoutMs, this);
        connect(request, &THTTPRequestThread::Finished, this, [this, request] {
            OnVersionCheckDone(*request);
            Q_EMIT VersionCheckDone(request->Failed);
        });
        request->Start();
    });
}

void TVersionCheck::OnVersionCheckDone(const THTTPCheckLatestVersionThread &request) {
    Guarded(log, [&] {
        if (!request.Failed) {
            shared.ServerUnreachable = false;
            OfferNewVersion(request.Response);
            return;
        }
        shared.ServerUnreachable = true;
        // The relay still learns which version runs here.
        relay.RelayVersion(OwnVersion);
    });
}

void TVersionCheck::OfferNewVersion(const QByteArray &answer) {
    if (answer.isEmpty()) return;
    const VersionFile::TReadResult file = VersionFile::Read(answer);
    if (!file.contents) {
        log.WriteLog(QStringLiteral("Version file not used: ") + file.problem);
        return;
    }
    switch (VersionFile::Compare(OwnVersion, file.contents->latest)) {
    case VersionFile::TNews::UpToDate:
        return;
    case VersionFile::TNews::Unreadable:
        log.WriteLog(QStringLiteral("Version file not used: the version %1 has fewer parts than %2")
                         .arg(file.contents->latest, OwnVersion));
        return;
    case VersionFile::TNews::Newer:
        break;
    }
    const QString latest = file.contents->latest;
    const QString address = file.contents->downloadAddress;
    screens.Show([this, latest, address] { ShowNewVersion(latest, address); });
}

void TVersionCheck::ShowNewVersion(const QString &latest, const QString &address) {
    TNewVersionRequest box;
    box.caption = QStringLiteral("Orvi Version update");
    box.productName = QStringLiteral("Orvi");
    box.message = QStringLiteral("You currently have Orvi version: ") + OwnVersion +
                  QStringLiteral("\r\nPlease download the latest version: ") + latest +
                  QStringLiteral(" at:");
    box.address = address;
    box.linkAllowed = SafeLinks::IsWebAddress(address);
    if (!box.linkAllowed)
        log.WriteLog(QStringLiteral("Version file: the download address is not an http or https address: ") +
                     address);
    // With nothing to download, OK only closes the box and the program goes on.
    if (prompts.ShowNewVersion(box) && box.linkAllowed) {
        Open(address);
        screens.DropWaiting();
        if (ExitProgram) ExitProgram();
        return;
    }
    if (BringToFront) BringToFront();
}

void TVersionCheck::SkypeControl1VersionInfo(const QByteArray &version) {
    shared.SkypeVersion = version;
    if (const std::optional<bool> newEnough = VersionFile::SkypeVersionNewEnough(version))
        shared.SkypeVersionOK = *newEnough;
    else
        Guarded(log, [&] {
            log.WriteLog(QStringLiteral("Skype version not understood: ") + QString::fromUtf8(version));
        });
    Guarded(log, [&] {
        if (store.CurrentOwner().AdvancedMode()) CheckSkypeVersion();
    });
}

void TVersionCheck::CheckSkypeVersion() {
    if (skypeVersionChecked) return;
    skypeVersionChecked = true;
    if (!VersionFile::SkypeVersionNewEnough(shared.SkypeVersion).value_or(true))
        screens.Show([this] { ShowOldSkype(); });
}

void TVersionCheck::ShowOldSkype() {
    TNewVersionRequest box;
    box.caption = QStringLiteral("Orvi- Skype Version update");
    box.productName = QStringLiteral("Skype");
    box.message = QStringLiteral("You currently have Skype version: ") +
                  QString::fromUtf8(shared.SkypeVersion) +
                  QStringLiteral("\r\nFor Call Forwarding to work, you will need to download Skype version "
                                 "1.3 or later at:");
    box.address = QString::fromLatin1(SiteDefaults::SkypeDownloadUrl);
    box.linkAllowed = true;
    if (prompts.ShowNewVersion(box)) Open(box.address);
    if (BringToFront) BringToFront();
}

void TVersionCheck::Open(const QString &address) {
    launcher.Url = address;
    launcher.LaunchDefaultBrowser();
}

void TVersionCheck::CheckForUpdateClick() {
    Guarded(log, [&] { Open(QString::fromLatin1(SiteDefaults::PluginSiteUrl) + QLatin1Char('/')); });
}

void TVersionCheck::AboutClick() {
    const TAboutRequest about{QStringLiteral("About Orvi"),
                              QStringLiteral("Orvi Version: ") + OwnVersion +
                                  QStringLiteral("\n\rSkype Version: ") +
                                  QString::fromUtf8(shared.SkypeVersion),
                              SiteDefaults::ProductSiteUrl() + QLatin1Char('/')};
    if (prompts.ShowAbout(about)) Open(about.address);
}
