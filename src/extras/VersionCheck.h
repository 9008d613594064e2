#pragma once
// The version check: shortly after start the product site's version file is fetched and, when it
// names a newer Orvi, the download is offered (accepting ends the program so that the new version
// can be installed). Separately, the Skype client's version decides SkypeVersionOK, which voicemail
// and call forwarding need; an old client is pointed at a newer one once per run.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class TPresenceRelay;
class TPrompts;
class TScreenQueue;
class TSettingsStore;
class THTTPCheckLatestVersionRequest;
class TTraceLog;
class TpvlUrl;
struct TSharedState;

class TVersionCheck final : public QObject {
    Q_OBJECT

public:
    static constexpr int CheckVersionIntervalMs = 8000;

    TVersionCheck(TSettingsStore &store, TSharedState &shared, TTraceLog &log, TPrompts &prompts,
                  TScreenQueue &screens, TPresenceRelay &relay, TpvlUrl &launcher, QObject *parent = nullptr);

    // The program's own version, four numbers from the build.
    QString OwnVersion = QStringLiteral(ORVI_VERSION_TEXT);

    // Restores the program's window from the tray and brings it to the front.
    std::function<void()> BringToFront;
    // Ends the program the ordinary way (the closing steps run).
    std::function<void()> ExitProgram;

    // Starts the one request of the run for the version file.
    void CheckLatestVersion();
    // End of that request, on this thread.
    void OnVersionCheckDone(const THTTPCheckLatestVersionRequest &request);
    // Reads the version file's text and offers a newer version; a file that cannot be read is logged.
    void OfferNewVersion(const QByteArray &answer);

    // Handler of OnVersionInfo after its trace line.
    void SkypeControl1VersionInfo(const QByteArray &version);
    // Points an old Skype client at a newer one; once per run.
    void CheckSkypeVersion();

    // Help > Check for Updates: the plugin site in the web browser.
    void CheckForUpdateClick();
    // Help > About: both versions and the product's site.
    void AboutClick();

    static QString VersionFileAddress();

Q_SIGNALS:
    // The version file's request ended and was handled; unreachable: the site did not answer.
    void VersionCheckDone(bool unreachable);

private:
    void ShowNewVersion(const QString &latest, const QString &address);
    void ShowOldSkype();
    void Open(const QString &address);

    TSettingsStore &store;
    TSharedState &shared;
    TTraceLog &log;
    TPrompts &prompts;
    TScreenQueue &screens;
    TPresenceRelay &relay;
    TpvlUrl &launcher;
    bool requestStarted = false;
    bool skypeVersionChecked = false;
};
