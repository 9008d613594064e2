// The presence model against a real presence server: which code reaches the server for each setting,
// status and click, and what happens when the server cannot be reached.

#include "FakeSkypeTransport.h"
#include "PresenceServerProcess.h"
#include "RecordingPresenceServer.h"
#include "ScriptedPrompts.h"
#include "TestDoubles.h"

#include "autorespond/SentMessages.h"
#include "presence/PresenceModel.h"
#include "presence/PresenceRelay.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "skype/SkypeControl.h"
#include "sysutil/pvlUrl.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using TAction = std::function<void(TPresenceModel &)>;
// These declarations let action lambdas, page states and Skype statuses be table columns read back
// with QFETCH.
Q_DECLARE_METATYPE(TAction)
Q_DECLARE_METATYPE(TPresencePageState)
Q_DECLARE_METATYPE(TSkypeUserStatus)

namespace {

// The window id under which the fixture delivers Skype's successful attach reply.
const TSkypeWindow Skype = QStringLiteral(":1.7");

// Records each call so the tests can count and inspect them. ShowPresenceServerError returns
// dontShowAgain, which stands for the notice's tick box.
class TFakeView final : public TPresenceView {
public:
    QList<WebStatus::TLook> buttons;
    QList<WebStatus::TLook> published;
    QList<QPair<QString, QString>> errors;
    int refreshes = 0;
    int normals = 0;
    // unreachableServer expects this to reach shared.DontShowAgain, and to disable the saved
    // notice, only when the notice was actually shown.
    bool dontShowAgain = false;

    void ShowWebStatusButton(const WebStatus::TLook &look) override { buttons.append(look); }
    void ShowPublishedStatus(const WebStatus::TLook &look) override { published.append(look); }
    void RefreshWindow() override { ++refreshes; }
    bool ShowPresenceServerError(const QString &caption, const QString &text) override {
        errors.append({caption, text});
        return dontShowAgain;
    }
    void ShowWindowNormal() override { ++normals; }
};

// The model with every service it uses; Skype is attached through the fake transport.
struct TFixture {
    // Members are built in declaration order. So dir exists before store takes its paths, skype
    // exists before sentMessages captures it, and every service exists before model is built from
    // them.
    QTemporaryDir dir;
    // Both entries name the same Settings.xml, so what the model saves is what a second store
    // loads in the tests.
    TSettingsStore store{
        {dir.filePath(QStringLiteral("Settings.xml")), dir.filePath(QStringLiteral("Settings.xml"))}};
    TMemoryLogSwitch logSwitch;
    TTraceLog log{logSwitch, dir.filePath(QStringLiteral("Debug.log"))};
    TSharedState shared;
    FakeSkypeTransport transport;
    TSkypeControl skype{transport};
    TTestClock clock;
    // Relayed messages go out through skype.SendIM, which is why they show up in transport.sent as
    // MESSAGE commands.
    TSentMessages sentMessages{
        clock, [this](const QByteArray &to, const QByteArray &text) { return skype.SendIM(to, text); }};
    TPresenceRelay relay{sentMessages, shared.SkypeConnected};
    // A real timer handed to the model. The tests read isActive and interval rather than waiting
    // for it to fire.
    QTimer tmrTryPresenceAgain;
    TFakeView view;
    TNoBrowser browser;
    TScriptedPrompts prompts;
    TpvlUrl launcher{browser, prompts};
    TPresenceModel model{store, shared, skype, log, relay, tmrTryPresenceAgain, view, launcher};

    // Adds four splash screens so that the index 2 read in unreachableServer exists. It attaches
    // Skype and clears transport.sent, so each test sees only the commands its own actions caused.
    TFixture() {
        store.Load();
        for (int i = 0; i < 4; ++i)
            store.CurrentOwner().SplashScreens().Add();
        skype.Attach(5);
        transport.DeliverAttach(Skype, SkypeAttachStatus::Success);
        transport.sent.clear();
        shared.SkypeConnected = true;
    }

    TXMLPresenceType Presence() const { return store.CurrentOwner().Presence(); }
    void SetPresence(bool broadcast, bool webOn, const QString &webStatus) const {
        Presence().SetBroadcastPresenceOn(broadcast);
        Presence().SetWebPresenceOn(webOn);
        Presence().SetWebStatus(webStatus);
    }
    QString SavedFile() const { return dir.filePath(QStringLiteral("Settings.xml")); }
};

// "broadcast,webOn,WebStatus" of a presence record, the way the table gives it.
QString Summary(const TXMLPresenceType &presence) {
    // For example, broadcast on, web off and no stored word gives "1,0,". The trailing comma keeps
    // three parts when the tests split it.
    return QStringLiteral("%1,%2,%3")
        .arg(int(presence.BroadcastPresenceOn()))
        .arg(int(presence.WebPresenceOn()))
        .arg(presence.WebStatus());
}

// Expected when Skype is connected. TextB, used when it is not, adds the question about the
// internet connection. Both break lines with "\n\r".
const QString TextA =
    QStringLiteral("Orvi can not send Presence updates to the Server.\n\r"
                   "If you use a Firewall, make certain that it allows Orvi to access the Internet\n\r\n\r"
                   "Orvi will send your Presence updates through a Relay Server using Skype.\n\r"
                   "The updates, however, may be slower.");
const QString TextB =
    QStringLiteral("Orvi can not send Presence updates to the Server.\n\r"
                   "Are you currently connected to the internet?\n\r"
                   "If you use a Firewall, make certain that it allows Orvi to access the Internet\n\r\n\r"
                   "Orvi will send your Presence updates through a Relay Server using Skype.\n\r"
                   "The updates, however, may be slower.");

// Each builder captures its arguments by value, so the table rows stay valid after the data
// function returns.
TAction Status(TSkypeUserStatus status) {
    return [status](TPresenceModel &m) { m.SkypeControl1UserStatus(status); };
}
TAction Menu(const QByteArray &word) {
    return [word](TPresenceModel &m) { m.TBmnuWebStatusClick(word); };
}
TAction Publish(int code, bool forced) {
    return [code, forced](TPresenceModel &m) { m.PublishPresence(code, forced); };
}
TAction Call(void (TPresenceModel::*handler)()) {
    return [handler](TPresenceModel &m) { (m.*handler)(); };
}

} // namespace

// init starts a new presence server process for every test function and data row, and cleanup
// stops it.
class TstPresenceModel : public QObject {
    Q_OBJECT

    std::unique_ptr<TPresenceServerProcess> server;

    int ServerCodeOf(const QByteArray &user) { return server->CodeOf(QString::fromUtf8(user)); }
    void SetServerFailing(bool on) { server->SetFailing(on); }

    // Waits for the one update under way; its (code, failed).
    static QPair<int, bool> WaitForUpdate(TFixture &f) {
        QSignalSpy finished(&f.model, &TPresenceModel::UpdateFinished);
        // Returns {-99, false} when there is not exactly one update pending, nothing finishes
        // within 10 s, or more than one finishes. That pair matches no expected value, so the
        // comparison fails and prints it.
        if (f.model.PendingUpdates() != 1 || !finished.wait(10000) || finished.size() != 1)
            return {-99, false};
        // The signal's arguments are the code and then whether it failed.
        return {finished[0][0].toInt(), finished[0][1].toBool()};
    }

private Q_SLOTS:
    void init() {
        server = std::make_unique<TPresenceServerProcess>();
        QVERIFY(server->StartForOrvi());
    }
    void cleanup() { server.reset(); }

    void whatIsPublished_data() {
        QTest::addColumn<QString>("settings"); // broadcast,webOn,WebStatus
        QTest::addColumn<bool>("onCall");
        QTest::addColumn<QByteArray>("handle");
        QTest::addColumn<TAction>("action");
        QTest::addColumn<int>("code"); // -1: nothing reaches the server
        QTest::addColumn<QString>("label");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<QString>("after"); // the settings afterwards, also as saved
        QTest::addColumn<int>("refreshes");

        const QByteArray alice = "alice";
        const QByteArrayList none;
        const QByteArrayList getStatus{"GET USERSTATUS"};
        // For example, with the Skype status in force, INVISIBLE reaches the server as code 2 and
        // is shown as Offline. No Skype command is sent, the settings stay "1,0," and the window
        // is not refreshed.
        QTest::newRow("Skype INVISIBLE shows Offline")
            << "1,0," << false << alice << Status(usInvisible) << 2 << "Offline" << none << "1,0," << 0;
        QTest::newRow("Skype SKYPEME")
            << "1,0," << false << alice << Status(usSkypeMe) << 9 << "Skype Me" << none << "1,0," << 0;
        QTest::newRow("Skype UNKNOWN shows Online")
            << "1,0," << false << alice << Status(usUnknown) << 0 << "Online" << none << "1,0," << 0;
        QTest::newRow("Skype LOGGEDOUT shows Online")
            << "1,0," << false << alice << Status(usLoggedOut) << 7 << "Online" << none << "1,0," << 0;
        QTest::newRow("presence disabled, Skype ONLINE")
            << "0,0," << false << alice << Status(usOnline) << 2 << "Offline" << none << "0,0," << 0;
        QTest::newRow("presence disabled, forced on-call code")
            << "0,1,AWAY" << true << alice << Publish(10, true) << 2 << "Offline" << none << "0,1,AWAY" << 0;
        // With no word stored, choosing a separate status stores ONLINE and publishes 1. An
        // unknown word such as FOO is kept but published as 2, Offline.
        QTest::newRow("separate status chosen with none stored")
            << "1,0," << false << alice << Call(&TPresenceModel::ElRdoUseSeperatePresenceClick) << 1
            << "Online" << none << "1,1,ONLINE" << 1;
        QTest::newRow("separate status not a menu word")
            << "1,0,FOO" << false << alice << Call(&TPresenceModel::ElRdoUseSeperatePresenceClick) << 2
            << "Offline" << none << "1,1,FOO" << 1;
        // On a call, a separate AWAY becomes 10, "On a Call", while a separate OFFLINE stays 2.
        QTest::newRow("separate AWAY on a call")
            << "1,1,DND" << true << alice << Menu("AWAY") << 10 << "On a Call" << none << "1,1,AWAY" << 0;
        QTest::newRow("separate OFFLINE on a call")
            << "1,1,AWAY" << true << alice << Menu("OFFLINE") << 2 << "Offline" << none << "1,1,OFFLINE" << 0;
        QTest::newRow("separate status wins over Skype's") << "1,1,DND" << false << alice << Status(usOnline)
                                                           << 5 << "Do Not Disturb" << none << "1,1,DND" << 0;
        // While Skype's status is in force, a menu click only saves the word; no request starts.
        QTest::newRow("Skype status in force, menu item only kept")
            << "1,0,ONLINE" << false << alice << Menu("AWAY") << -1 << "" << none << "1,0,AWAY" << 0;
        QTest::newRow("on a call, Skype goes OFFLINE")
            << "1,0," << true << alice << Status(usOffline) << 2 << "Offline" << none << "1,0," << 0;
        QTest::newRow("on a call, Skype AWAY")
            << "1,0," << true << alice << Status(usAway) << 10 << "On a Call" << none << "1,0," << 0;
        QTest::newRow("call tracker's forced ONCALL") << "1,1,AWAY" << true << alice << Publish(10, true)
                                                      << 10 << "On a Call" << none << "1,1,AWAY" << 0;
        QTest::newRow("closing publishes OFFLINE")
            << "1,1,AWAY" << false << alice << Publish(2, true) << 2 << "Offline" << none << "1,1,AWAY" << 0;
        QTest::newRow("no code, Skype status in force")
            << "1,0," << false << alice << Publish(-1, false) << -1 << "" << none << "1,0," << 0;
        // With an empty user handle, nothing reaches the server.
        QTest::newRow("before Skype reported the user")
            << "1,0," << false << QByteArray() << Status(usOnline) << -1 << "" << none << "1,0," << 0;
        // The server must store code 3 under this whole name. That only holds if the name arrives
        // as one encoded value, not as an extra status field.
        QTest::newRow("name that needs encoding") << "1,0," << false << QByteArray("a b&status=5")
                                                  << Status(usAway) << 3 << "Away" << none << "1,0," << 0;
        // Enabling presence publishes nothing itself; it asks Skype for its status, and the answer
        // would publish later.
        QTest::newRow("enable asks Skype for its status")
            << "0,0," << false << alice << Call(&TPresenceModel::ElRdoEnablePresenceClick) << -1 << ""
            << getStatus << "1,0," << 1;
        QTest::newRow("disable publishes OFFLINE")
            << "1,1,AWAY" << false << alice << Call(&TPresenceModel::ElRdoDisablePresenceClick) << 2
            << "Offline" << none << "0,1,AWAY" << 1;
        QTest::newRow("Skype status chosen asks Skype")
            << "1,1,AWAY" << false << alice << Call(&TPresenceModel::ElRdoUseSkypePresenceClick) << -1 << ""
            << getStatus << "1,0,AWAY" << 1;
        QTest::newRow("toggle off publishes OFFLINE")
            << "1,0," << false << alice << Call(&TPresenceModel::TogglePresence) << 2 << "Offline" << none
            << "0,0," << 1;
        QTest::newRow("toggle on asks Skype")
            << "0,0," << false << alice << Call(&TPresenceModel::TogglePresence) << -1 << "" << getStatus
            << "1,0," << 1;
        // A retry tick asks Skype when Skype's status is in force, sends the stored NA as 4 for a
        // separate status, and does nothing while presence is disabled.
        QTest::newRow("retry tick, Skype status in force")
            << "1,0," << false << alice << Call(&TPresenceModel::tmrTryPresenceAgainTimer) << -1 << ""
            << getStatus << "1,0," << 0;
        QTest::newRow("retry tick, separate status")
            << "1,1,NA" << false << alice << Call(&TPresenceModel::tmrTryPresenceAgainTimer) << 4
            << "Not Available" << none << "1,1,NA" << 0;
        QTest::newRow("retry tick, presence disabled")
            << "0,1,NA" << false << alice << Call(&TPresenceModel::tmrTryPresenceAgainTimer) << -1 << ""
            << none << "0,1,NA" << 0;
    }
    void whatIsPublished() {
        QFETCH(QString, settings);
        QFETCH(bool, onCall);
        QFETCH(QByteArray, handle);
        QFETCH(TAction, action);
        QFETCH(int, code);
        QFETCH(QString, label);
        QFETCH(QByteArrayList, commands);
        QFETCH(QString, after);
        QFETCH(int, refreshes);

        TFixture f;
        const QStringList parts = settings.split(QLatin1Char(','));
        // The third part is the stored word and may be empty.
        f.SetPresence(parts[0] == QLatin1String("1"), parts[1] == QLatin1String("1"), parts[2]);
        f.shared.OnCall = onCall;
        f.shared.CurrentUserHandle = handle;

        // The action runs at once, while the server's reply comes later. So commands, refreshes
        // and settings are checked before any wait.
        action(f.model);
        QCOMPARE(f.transport.SentTexts(), commands);
        QCOMPARE(f.view.refreshes, refreshes);
        QCOMPARE(Summary(f.Presence()), after);
        // Checked only when the action showed a button; the last one must match the word stored
        // afterwards.
        if (!f.view.buttons.isEmpty())
            QCOMPARE(f.view.buttons.last(), WebStatus::ButtonLook(after.section(',', 2).toUtf8()));
        // A changed setting must also be on disk, so a second store reloads the file.
        if (after != settings) {
            TSettingsStore saved({f.SavedFile(), f.SavedFile()});
            saved.Load();
            QCOMPARE(Summary(saved.CurrentOwner().Presence()), after);
        }

        // For rows with code -1, no request may start and nothing may be published.
        if (code == -1) {
            QCOMPARE(f.model.PendingUpdates(), 0);
            QVERIFY(f.view.published.isEmpty());
            return;
        }
        QCOMPARE(WaitForUpdate(f), qMakePair(code, false));
        QCOMPARE(f.model.PendingUpdates(), 0);
        // The server itself must hold the code, not just the model's signal.
        QCOMPARE(ServerCodeOf(handle), code);
        QCOMPARE(f.view.published.size(), 1);
        QCOMPARE(f.view.published[0].text, label);
        QVERIFY(!f.shared.ServerUnreachable);
    }

    // A code that cannot be published starts no request.
    void unpublishableCodeStartsNothing() {
        TFixture f;
        // Both values lie outside 0 to 10, the range of codes the table publishes.
        for (int code : {-1, 11})
            f.model.SendPresenceUpdate("alice", code);
        QCOMPARE(f.model.PendingUpdates(), 0);
    }

    // The first failure of a run arms the retry; once it is used, failures go to the relay (when Skype
    // is connected) and the notice comes once per run.
    void unreachableServer_data() {
        QTest::addColumn<bool>("skypeConnected");
        QTest::addColumn<bool>("noticeEnabled");
        QTest::addColumn<bool>("dontShowAgain");
        QTest::newRow("Skype connected") << true << true << false;
        QTest::newRow("Skype connected, box ticked") << true << true << true;
        QTest::newRow("Skype not connected") << false << true << false;
        QTest::newRow("notice switched off") << true << false << false;
    }
    void unreachableServer() {
        QFETCH(bool, skypeConnected);
        QFETCH(bool, noticeEnabled);
        QFETCH(bool, dontShowAgain);
        TFixture f;
        f.shared.SkypeConnected = skypeConnected;
        f.shared.CurrentUserHandle = "alice";
        f.view.dontShowAgain = dontShowAgain;
        f.store.CurrentOwner()
            .SplashScreens()
            .Item(TPresenceModel::ErrorSplashScreen)
            ->SetEnabled(noticeEnabled);
        // From here every request to the server fails.
        SetServerFailing(true);

        // First failure: only the retry is armed.
        f.model.SkypeControl1UserStatus(usOnline);
        // ONLINE publishes 1. The first failure marks the server unreachable and uses up the
        // retry, arming a 45 s timer.
        QCOMPARE(WaitForUpdate(f), qMakePair(1, true));
        QVERIFY(f.shared.ServerUnreachable);
        QVERIFY(f.model.RetryUsed());
        QVERIFY(f.tmrTryPresenceAgain.isActive());
        QCOMPARE(f.tmrTryPresenceAgain.interval(), 45000);
        // A failure while the retry is pending changes nothing else.
        f.model.SkypeControl1UserStatus(usAway);
        // AWAY publishes 3. While the retry is pending, nothing is relayed, shown or saved, and
        // the settings file is never written.
        QCOMPARE(WaitForUpdate(f), qMakePair(3, true));
        QVERIFY(f.transport.sent.isEmpty());
        QVERIFY(f.view.published.isEmpty());
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(!QFile::exists(f.SavedFile()));

        // The retry asks Skype; its answer fails again and is relayed.
        f.model.tmrTryPresenceAgainTimer();
        // The tick stops the timer, so it fires once per arming.
        QVERIFY(!f.tmrTryPresenceAgain.isActive());
        QCOMPARE(f.transport.SentTexts(), QByteArrayList{"GET USERSTATUS"});
        f.transport.sent.clear();
        f.model.SkypeControl1UserStatus(usOnline);
        QCOMPARE(WaitForUpdate(f), qMakePair(1, true));
        QCOMPARE(f.transport.SentTexts(),
                 skypeConnected ? QByteArrayList{"MESSAGE orvi-presence-relay-server 1"} : QByteArrayList{});
        QCOMPARE(f.view.published.size(), skypeConnected ? 1 : 0);
        if (skypeConnected) QCOMPARE(f.view.published[0].text, QStringLiteral("Online"));
        // Counted as shown even when the notice is switched off, so it does not come again in this
        // run.
        QVERIFY(f.model.PresenceErrorShown());
        using TErrors = QList<QPair<QString, QString>>;
        TErrors expected;
        if (noticeEnabled)
            expected.append({QStringLiteral("Unable to communicate with Presence Server"),
                             skypeConnected ? TextA : TextB});
        QCOMPARE(f.view.errors, expected);
        QFile trace(f.log.LogFilePath());
        QVERIFY(trace.open(QIODevice::ReadOnly));
        // The message goes on one line of the log, its line breaks escaped.
        QVERIFY(QString::fromLocal8Bit(trace.readAll())
                    .contains(QStringLiteral("ShowPresenceServerError: ") +
                              TTraceLog::Escaped(skypeConnected ? TextA : TextB) + QStringLiteral("\r\n")));
        // The tick box only counts when the notice was enabled and therefore shown.
        QCOMPARE(f.shared.DontShowAgain, noticeEnabled && dontShowAgain);
        TSettingsStore saved({f.SavedFile(), f.SavedFile()});
        saved.Load();
        // The saved notice stays enabled only when it was on and the box was left unticked.
        QCOMPARE(saved.CurrentOwner().SplashScreens().Item(2)->Enabled(), noticeEnabled && !dontShowAgain);

        // The same code within 5 s goes out once; another code goes at once; no second notice.
        f.transport.sent.clear();
        // The clock has not moved, so this repeated 1 falls within the 5 s window and is not
        // relayed again. Only the 10 below goes out.
        f.model.SkypeControl1UserStatus(usOnline);
        QCOMPARE(WaitForUpdate(f), qMakePair(1, true));
        // On a call, so the forced 10 stands as "On a Call".
        f.shared.OnCall = true;
        f.model.PublishPresence(10, true);
        QCOMPARE(WaitForUpdate(f), qMakePair(10, true));
        QCOMPARE(f.transport.SentTexts(),
                 skypeConnected ? QByteArrayList{"MESSAGE orvi-presence-relay-server 10"} : QByteArrayList{});
        QCOMPARE(f.view.errors.size(), noticeEnabled ? 1 : 0);

        // Recovery clears ServerUnreachable; the next failure goes straight to the relay.
        SetServerFailing(false);
        f.model.PublishPresence(10, true);
        QCOMPARE(WaitForUpdate(f), qMakePair(10, false));
        QVERIFY(!f.shared.ServerUnreachable);
        SetServerFailing(true);
        f.shared.OnCall = false;
        // Moves 6 s past the last relay, beyond the 5 s window, so the same code 1 is relayed
        // again.
        f.clock.Advance(6000);
        f.transport.sent.clear();
        f.model.SkypeControl1UserStatus(usOnline);
        QCOMPARE(WaitForUpdate(f), qMakePair(1, true));
        QVERIFY(f.shared.ServerUnreachable);
        // The retry was already used in this run, so it is not armed again.
        QVERIFY(!f.tmrTryPresenceAgain.isActive());
        QCOMPARE(f.transport.SentTexts(),
                 skypeConnected ? QByteArrayList{"MESSAGE orvi-presence-relay-server 1"} : QByteArrayList{});
        QCOMPARE(f.view.errors.size(), noticeEnabled ? 1 : 0);
    }

    // A storm of status changes while an update is under way: one more request, for the latest status,
    // and no thread per request.
    void stormSendsOnlyTheLatestStatus_data() {
        QTest::addColumn<TSkypeUserStatus>("last");
        QTest::addColumn<QList<int>>("published");
        // When the storm ends on DND, the server sees 1 and then 5. When it ends on ONLINE, the
        // same code as the update under way, only 1 is sent.
        QTest::newRow("ends on another status") << usDND << QList<int>{1, 5};
        QTest::newRow("ends on the status under way") << usOnline << QList<int>{1};
    }
    void stormSendsOnlyTheLatestStatus() {
        QFETCH(TSkypeUserStatus, last);
        QFETCH(QList<int>, published);
        TRecordingPresenceServer recorder;
        TFixture f;
        f.shared.CurrentUserHandle = "alice";
        // Taken before the storm, so only threads started by these updates are counted.
        const int threadsBefore = TRecordingPresenceServer::ThreadCount();
        // i = 0 sends ONLINE first, which becomes the update under way; the rest alternate with
        // AWAY.
        for (int i = 0; i < 1000; ++i)
            f.model.SkypeControl1UserStatus(i % 2 ? usAway : usOnline);
        f.model.SkypeControl1UserStatus(last);
        // The first one is under way, the last one waits; the 999 between them are gone.
        QCOMPARE(f.model.PendingUpdates(), 2);
        const int newThreads = TRecordingPresenceServer::ThreadCount() - threadsBefore;
        // At most two new threads, one per request actually sent; the count is printed on failure.
        QVERIFY2(newThreads <= 2, qPrintable(QString::number(newThreads)));
        QVERIFY(QTest::qWaitFor([&] { return f.model.PendingUpdates() == 0; }, 20000));
        QCOMPARE(recorder.codes, published);
        // The last published look must match the last code the server received.
        QCOMPARE(f.view.published.last(), WebStatus::PublishedLook(WebStatus::ToWord(published.last())));
        QVERIFY(!f.shared.ServerUnreachable);
    }

    // Closing: offline takes the place of the code waiting, after the one under way; nothing follows.
    void closingOfflineFollowsTheUpdateUnderWay() {
        TRecordingPresenceServer recorder;
        TFixture f;
        f.shared.CurrentUserHandle = "alice";
        // ONLINE goes out and AWAY waits. Closing then replaces AWAY with offline, the DND that
        // follows is dropped, and the server sees 1 and then 2.
        f.model.SkypeControl1UserStatus(usOnline);
        f.model.SkypeControl1UserStatus(usAway);
        f.model.PublishClosingOffline();
        f.model.SkypeControl1UserStatus(usDND);
        QCOMPARE(f.model.PendingUpdates(), 2);
        QVERIFY(QTest::qWaitFor([&] { return f.model.PendingUpdates() == 0; }, 20000));
        QCOMPARE(recorder.codes, (QList<int>{1, 2}));
    }

    // A code replaced while waiting is never sent, whatever happens to the one under way; a failure
    // followed by a newer code is neither retried nor relayed.
    void staleFailureIsNotRelayed() {
        // Replaces the server started by init with one started with these options. Under them the
        // first request fails, as finished[0] shows.
        server = std::make_unique<TPresenceServerProcess>();
        QVERIFY(server->StartForOrvi({QStringLiteral("--fail-first"), QStringLiteral("1")}));
        TFixture f;
        f.shared.CurrentUserHandle = "alice";
        QSignalSpy finished(&f.model, &TPresenceModel::UpdateFinished);
        f.model.SkypeControl1UserStatus(usOnline);
        // NA is replaced by AWAY while ONLINE is under way. So two updates finish: 1 failed and 3
        // succeeded.
        f.model.SkypeControl1UserStatus(usNA);
        f.model.SkypeControl1UserStatus(usAway);
        QVERIFY(QTest::qWaitFor([&] { return f.model.PendingUpdates() == 0; }, 20000));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished[0], (QList<QVariant>{1, true}));
        QCOMPARE(finished[1], (QList<QVariant>{3, false}));
        QCOMPARE(ServerCodeOf("alice"), 3);
        // The failure was followed by a newer code that succeeded, so no retry was armed and
        // nothing was relayed or shown.
        QVERIFY(!f.model.RetryUsed());
        QVERIFY(f.transport.sent.isEmpty());
        QVERIFY(f.view.errors.isEmpty());
        QVERIFY(!f.shared.ServerUnreachable);
    }

    void retryTickIsTraced() {
        TFixture f;
        f.model.tmrTryPresenceAgainTimer();
        QFile trace(f.log.LogFilePath());
        QVERIFY(trace.open(QIODevice::ReadOnly));
        // A retry tick writes this line to the trace log even when nothing is published.
        QVERIFY(trace.readAll().contains(" : 5.0- tmrTryPresenceAgainTimer triggered"));
    }

    void pageState_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<TPresencePageState>("state");
        QTest::newRow("disabled")
            << "0,1,AWAY"
            << TPresencePageState{false, true, false, true, false, false, {QStringLiteral("Away"), -1}};
        QTest::newRow("Skype status")
            << "1,0,AWAY"
            << TPresencePageState{true, false, true, false, true, false, {QStringLiteral("Away"), -1}};
        QTest::newRow("separate status")
            << "1,1,DND"
            << TPresencePageState{
                   true, false, false, true, true, true, {QStringLiteral("Do Not Disturb"), 1}};
        QTest::newRow("separate, nothing stored")
            << "1,1,"
            << TPresencePageState{true, false, false, true, true, true, {QStringLiteral("Online"), 6}};
    }
    void pageState() {
        QFETCH(QString, settings);
        QFETCH(TPresencePageState, state);
        TFixture f;
        const QStringList parts = settings.split(QLatin1Char(','));
        f.SetPresence(parts[0] == QLatin1String("1"), parts[1] == QLatin1String("1"), parts[2]);
        QCOMPARE(f.model.PageState(), state);
    }

    void buttonPageAndTabShow() {
        TFixture f;
        f.shared.CurrentUserHandle = "bob smith&x";
        f.model.ElURLLabel1Click();
        // The space in the handle becomes %20 and the ampersand becomes %26, so the name stays a
        // single username value.
        QCOMPARE(f.launcher.Url,
                 QStringLiteral("http://buttons.orvi.net/default.php?username=bob%20smith%26x"));
        f.model.ElTabPresenceShow();
        // Showing the tab asks the view to restore the window once.
        QCOMPARE(f.view.normals, 1);
    }
};

// Builds a QCoreApplication without a GUI. Its event loop is what QSignalSpy::wait and
// QTest::qWaitFor run while replies arrive.
QTEST_GUILESS_MAIN(TstPresenceModel)
#include "tst_presencemodel.moc"
