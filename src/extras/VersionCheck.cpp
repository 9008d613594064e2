/*
 * Fetches the product site's version file once, decides from the outcome whether the site counts
 * as unreachable, and queues a download box when the file names a newer version. Separately, it
 * judges the reported Skype version and queues a box for an old client. The request's Finished
 * signal drives OnVersionCheckDone, which sets shared.ServerUnreachable, and then VersionCheckDone
 * is emitted. Boxes go through the screen queue, so they wait behind any open screen. Accepting
 * the new-version download drops the waiting screens and calls ExitProgram; the other paths call
 * BringToFront.
 */
#include "extras/VersionCheck.h"

#include "extras/ExtrasPrompts.h"
#include "extras/SafeLinks.h"
#include "extras/ScreenQueue.h"
#include "extras/VersionFile.h"
#include "extras/VersionRequest.h"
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
        // The flag is never reset, so later calls only write the log line, and even a failed
        // request is not repeated.
        if (requestStarted) return;
        requestStarted = true;
        // A child: a request still under way when the check goes is cancelled with it.
        auto *request = new THTTPCheckLatestVersionRequest(
            QUrl(VersionFileAddress()), THTTPCheckLatestVersionRequest::DefaultTimeoutMs, this);
        // The request deletes itself only after emitting Finished, so the handler may read it
        // within this call.
        connect(request, &THTTPCheckLatestVersionRequest::Finished, this, [this, request] {
            OnVersionCheckDone(*request);
            // Only Unreachable is reported as true; a site that answered with something unusable
            // counts as reached.
            Q_EMIT VersionCheckDone(request->Outcome ==
                                    THTTPCheckLatestVersionRequest::TOutcome::Unreachable);
        });
        request->Start();
    });
}

void TVersionCheck::OnVersionCheckDone(const THTTPCheckLatestVersionRequest &request) {
    using TOutcome = THTTPCheckLatestVersionRequest::TOutcome;
    Guarded(log, [&] {
        switch (request.Outcome) {
        case TOutcome::Answered:
            shared.ServerUnreachable = false;
            OfferNewVersion(request.Response);
            return;
        case TOutcome::Unusable:
            // The site is there; what it sent names no newer version.
            shared.ServerUnreachable = false;
            log.WriteLog(QStringLiteral("Version file not used: ") + request.Problem);
            return;
        case TOutcome::Pending:
        // Pending is grouped with Unreachable here, so a request that ended without a judged
        // outcome is treated as no answer.
        case TOutcome::Unreachable:
            break;
        }
        log.WriteLog(QStringLiteral("Version file not fetched: ") + request.Problem);
        shared.ServerUnreachable = true;
        // The relay still learns which version runs here.
        relay.RelayVersion(OwnVersion);
    });
}

void TVersionCheck::OfferNewVersion(const QByteArray &answer) {
    // An empty answered body is dropped without a log line.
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
    // Copied out because the queued lambda runs later, after file has gone out of scope.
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
        // Screens still queued would otherwise show while the program is closing down.
        screens.DropWaiting();
        if (ExitProgram) ExitProgram();
        return;
    }
    if (BringToFront) BringToFront();
}

void TVersionCheck::SkypeControl1VersionInfo(const QByteArray &version) {
    shared.SkypeVersion = version;
    Guarded(log, [&] {
        // The version is stored in every mode but judged only while the owner's advanced mode is
        // on, so a later call in advanced mode can still judge it.
        if (store.CurrentOwner().AdvancedMode()) CheckSkypeVersion();
    });
}

void TVersionCheck::CheckSkypeVersion() {
    if (skypeVersionChecked) return;
    // Set before parsing, so a version that cannot be read is not judged again in this run either.
    skypeVersionChecked = true;
    const std::optional<bool> newEnough = VersionFile::SkypeVersionNewEnough(shared.SkypeVersion);
    if (!newEnough) {
        // What cannot be read leaves SkypeVersionOK as it was.
        log.WriteLog(QStringLiteral("Skype version not understood: ") +
                     QString::fromUtf8(shared.SkypeVersion));
        return;
    }
    shared.SkypeVersionOK = *newEnough;
    if (!*newEnough) screens.Show([this] { ShowOldSkype(); });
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
    // The address is the built-in constant rather than outside text, so the link is always
    // offered.
    box.linkAllowed = true;
    if (prompts.ShowNewVersion(box)) Open(box.address);
    // Unlike the new-version box, accepting here does not end the program, and the window comes
    // back to the front either way.
    if (BringToFront) BringToFront();
}

void TVersionCheck::Open(const QString &address) {
    launcher.Url = address;
    launcher.LaunchDefaultBrowser();
}

void TVersionCheck::CheckForUpdateClick() {
    // ORVI_SITE_URL points every site of the program elsewhere (a test or demo site), this one too.
    Guarded(log, [&] {
        Open(SiteDefaults::BaseUrl("ORVI_SITE_URL", SiteDefaults::PluginSiteUrl) + QLatin1Char('/'));
    });
}

void TVersionCheck::AboutClick() {
    // The about box's address is the product site, opened only when ShowAbout returns true.
    const TAboutRequest about{QStringLiteral("About Orvi"),
                              QStringLiteral("Orvi Version: ") + OwnVersion +
                                  QStringLiteral("\n\rSkype Version: ") +
                                  QString::fromUtf8(shared.SkypeVersion),
                              SiteDefaults::ProductSiteUrl() + QLatin1Char('/')};
    if (prompts.ShowAbout(about)) Open(about.address);
}
