// The bridge program end to end on a session bus of its own: its config names a SIP account on a
// private Kamailio (and an XMPP server that is not there, so chat stays offline), a client attaches
// over D-Bus as Orvi does, a test phone calls the user, the client answers through the API, the
// caller's tone is what the bridge's side records, and the caller's hang-up ends the call. Then the
// same with a SIP account alone: the user is online while registered, calls out, and chat fails. The
// same calls against skypesim and against the bridge give the client the same call replies and
// notifications, and a restart of the SIP server leaves the client attached and the call going.

#include "ApiClient.h"
#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QtTest>

#include <memory>
#include <optional>

namespace {
constexpr int WaitMs = 60000; // generous: CI shares two cores, and runs under the sanitizers
} // namespace

class TestSipBridge : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Files;
    TKamailioProcess Server;
    QProcess Bridge;

    QString File(const QString &name) const { return Files.filePath(name); }

    // The SIP account on the private server, with files for sound; with an XMPP account if asked.
    bool WriteConfig(bool withXmpp) {
        QFile file(File("bridge.conf"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        QUdpSocket unused; // a port nobody listens on: the XMPP side stays offline
        unused.bind(QHostAddress::LocalHost, 0);
        if (withXmpp)
            file.write(
                QStringLiteral("jid=alice@127.0.0.1\npassword=xmpp\nhost=127.0.0.1\nport=%1\ntls=off\n")
                    .arg(unused.localPort())
                    .toUtf8());
        file.write(QStringLiteral("allow=Orvi\n"
                                  "sip_address=sip:alice@127.0.0.1\nsip_password=alice-secret\nsip_proxy=%1\n"
                                  "sip_gateway=%1\nsip_play_file=%2\nsip_record_file=%3\n")
                       .arg(Server.Host(), File("alice.wav"), File("alice-heard.wav"))
                       .toUtf8());
        return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    bool StartBridge(bool withXmpp) {
        if (!WriteConfig(withXmpp)) return false;
        Bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Bridge.start(QStringLiteral(ORVI_BRIDGE_PROGRAM), {"--config", File("bridge.conf")});
        return Bridge.waitForStarted(WaitMs) && Bridge.waitForReadyRead(WaitMs) &&
               Bridge.readLine().trimmed() == "ready";
    }

    // A phone of the test's own on the server.
    std::unique_ptr<TLinphoneLink> Phone(const QString &address, const QString &password,
                                         const QString &name) {
        TSipAccount account;
        account.Address = address;
        account.Password = password;
        account.Proxy = Server.Host();
        account.PlayFile = File(name + ".wav");
        account.RecordFile = File(name + "-heard.wav");
        return std::make_unique<TLinphoneLink>(account);
    }

    std::unique_ptr<TLinphoneLink> Bob() {
        auto bob = Phone("\"Bob Smith\" <sip:bob@127.0.0.1>", "bob-secret", "bob");
        bob->Start();
        return bob;
    }

    // Calls alice from bob's phone until the bridge shows the call ringing (the bridge registers on
    // its own time: until it has, the server answers "unavailable"); bob's call id, 0 when it never
    // rang.
    static int RingAlice(TLinphoneLink &bob, TApiClient &client) {
        const qsizetype ringing = client.Heard.filter(" STATUS RINGING").size();
        std::optional<int> ended; // how bob's last call ended
        const auto connection =
            connect(&bob, &TCallLink::CallEnded, &client, [&](int, int code) { ended = code; });
        int call = 0;
        QDeadlineTimer deadline(WaitMs);
        while (client.Heard.filter(" STATUS RINGING").size() == ringing && !deadline.hasExpired()) {
            if (!call || ended) {
                if (ended && *ended != 0 && *ended != 480) break;
                ended.reset();
                call = bob.Place(QStringLiteral("sip:alice@127.0.0.1"));
            }
            QTest::qWait(200);
        }
        disconnect(connection);
        return client.Heard.filter(" STATUS RINGING").size() > ringing ? call : 0;
    }

    static QDBusMessage SimControl(const QString &method, const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall("com.Skype.API", "/org/orvi/SkypeSim",
                                                           "org.orvi.SkypeSim", method);
        call.setArguments(arguments);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (TKamailioProcess::Program().isEmpty()) QSKIP("kamailio is not installed");
        QVERIFY(ToneFiles::WriteTone(File("alice.wav"), 1000, 30));
        QVERIFY(ToneFiles::WriteTone(File("bob.wav"), 440, 30));
        QVERIFY2(Server.Start({"alice:alice-secret", "bob:bob-secret"}), Server.Log().constData());
    }
    void cleanup() {
        Bridge.terminate();
        if (!Bridge.waitForFinished(20000)) Bridge.kill();
    }

    void callAnsweredThroughTheApi() {
        QVERIFY(StartBridge(true));
        TApiClient client;
        QCOMPARE(client.Invoke("NAME Orvi"), "OK");
        QCOMPARE(client.Invoke("PROTOCOL 8"), "PROTOCOL 8");
        const auto bob = Bob();
        bool answered = false;
        connect(bob.get(), &TCallLink::CallAnswered, this, [&] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(bob->IsRegistered(), WaitMs);
        const int call = RingAlice(*bob, client);
        QVERIFY(client.Heard.contains("CALL 12 STATUS RINGING"));
        QCOMPARE(client.Invoke("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE bob");
        QCOMPARE(client.Invoke("GET CALL 12 PARTNER_DISPNAME"), "CALL 12 PARTNER_DISPNAME Bob Smith");
        QCOMPARE(client.Invoke("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(answered, WaitMs);
        QTest::qWait(3000); // three seconds of sound each way
        bob->End(call);
        QTRY_VERIFY_WITH_TIMEOUT(client.Heard.contains("CALL 12 STATUS FINISHED"), WaitMs);
        // The XMPP side's attempts to connect are told too; of the call, exactly these.
        QCOMPARE(client.Heard.filter(QRegularExpression("^CALL ")),
                 (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS FINISHED"}));
        QCOMPARE(client.Invoke("SEARCH ACTIVECALLS"), "CALLS");
        QTest::qWait(500); // the recorder closes its file
        const ToneFiles::TRecording heard = ToneFiles::Read(File("alice-heard.wav"));
        QVERIFY(heard.Samples.size() > size_t(heard.Rate));
        const double tone = ToneFiles::Power(heard, 440);
        QVERIFY2(
            tone > 20 * ToneFiles::Power(heard, 1000) && tone > 20 * ToneFiles::Power(heard, 700) &&
                tone > 1e4,
            qPrintable(QStringLiteral("440 Hz %1, 1000 Hz %2").arg(tone).arg(ToneFiles::Power(heard, 1000))));
    }

    void sipAccountAlone() {
        QVERIFY(StartBridge(false));
        TApiClient client;
        QCOMPARE(client.Invoke("NAME Orvi"), "OK");
        QCOMPARE(client.Invoke("PROTOCOL 8"), "PROTOCOL 8");
        QCOMPARE(client.Invoke("GET CURRENTUSERHANDLE"), "CURRENTUSERHANDLE alice");
        // Online once registered: the account's only connection.
        QTRY_COMPARE_WITH_TIMEOUT(client.Invoke("GET CONNSTATUS"), "CONNSTATUS ONLINE", WaitMs);
        QCOMPARE(client.Invoke("GET USERSTATUS"), "USERSTATUS ONLINE");
        QCOMPARE(client.Invoke("MESSAGE bob hello"), "CHATMESSAGE 1 STATUS SENDING");
        QTRY_VERIFY_WITH_TIMEOUT(client.Heard.contains("CHATMESSAGE 1 STATUS FAILED"), WaitMs);

        const auto bob = Phone("sip:bob@127.0.0.1", "bob-secret", "bob");
        int ringing = 0;
        bool ended = false;
        connect(bob.get(), &TCallLink::CallArrived, this, [&](int id) { ringing = id; });
        connect(bob.get(), &TCallLink::CallEnded, this, [&] { ended = true; });
        bob->Start();
        QTRY_VERIFY_WITH_TIMEOUT(bob->IsRegistered(), WaitMs);
        QCOMPARE(client.Invoke("CALL bob"), "CALL 12 STATUS UNPLACED");
        QTRY_VERIFY_WITH_TIMEOUT(ringing, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(client.Heard.contains("CALL 12 STATUS RINGING"), WaitMs);
        QVERIFY(bob->Answer(ringing));
        QTRY_VERIFY_WITH_TIMEOUT(client.Heard.contains("CALL 12 STATUS INPROGRESS"), WaitMs);
        QCOMPARE(client.Invoke("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS FINISHED");
        QTRY_VERIFY_WITH_TIMEOUT(ended, WaitMs);
    }

    // An incoming call answered and then ended by the caller, an outgoing call the callee refuses,
    // an incoming call the caller gives up and one the user declines: the client sees the same replies and
    // call notifications from the bridge with a real phone as from skypesim, call ids aside.
    void sameCallsAsSkypesim() {
        QStringList overBridge, overSim;
        QVERIFY(StartBridge(true));
        {
            TApiClient client;
            QCOMPARE(client.Invoke("NAME Orvi"), "OK");
            client.Log.clear();
            const auto bob = Bob();
            bool answered = false;
            int arrived = 0;
            connect(bob.get(), &TCallLink::CallAnswered, this, [&] { answered = true; });
            connect(bob.get(), &TCallLink::CallArrived, this, [&](int id) { arrived = id; });
            QTRY_VERIFY_WITH_TIMEOUT(bob->IsRegistered(), WaitMs);
            const int call = RingAlice(*bob, client);
            QVERIFY(call);
            const int id = client.LastCallId();
            client.Invoke(QStringLiteral("SET CALL %1 STATUS INPROGRESS").arg(id));
            QTRY_VERIFY_WITH_TIMEOUT(answered, WaitMs);
            bob->End(call);
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("FINISHED"), WaitMs);
            client.Invoke("CALL bob");
            QTRY_VERIFY_WITH_TIMEOUT(arrived && client.Heard.filter(" STATUS RINGING").size() == 2, WaitMs);
            bob->End(arrived);
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("REFUSED"), WaitMs);
            const int missed = RingAlice(*bob, client);
            QVERIFY(missed);
            bob->End(missed);
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("MISSED"), WaitMs);
            const int declined = RingAlice(*bob, client);
            QVERIFY(declined);
            client.Invoke(QStringLiteral("SET CALL %1 STATUS FINISHED").arg(client.LastCallId()));
            overBridge = client.CallSequence();
        }
        Bridge.terminate();
        QVERIFY(Bridge.waitForFinished(WaitMs));

        QFile scenario(File("sim.json"));
        QVERIFY(scenario.open(QIODevice::WriteOnly));
        scenario.write(R"({"contacts": [{"HANDLE": "bob", "FULLNAME": "Bob Smith"}],
                           "callRules": {"bob": {"outcome": "refuse", "after": 1}}})");
        scenario.close();
        QProcess sim;
        sim.setProcessChannelMode(QProcess::ForwardedChannels);
        sim.start(QStringLiteral(SKYPESIM_PATH), {scenario.fileName()});
        QTRY_VERIFY_WITH_TIMEOUT(
            QDBusConnection::sessionBus().interface()->isServiceRegistered("com.Skype.API"), WaitMs);
        {
            TApiClient client;
            QCOMPARE(client.Invoke("NAME Orvi"), "OK");
            client.Log.clear();
            const int id = SimControl("Ring", {"bob"}).arguments().value(0).toInt();
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("RINGING"), WaitMs);
            client.Invoke(QStringLiteral("SET CALL %1 STATUS INPROGRESS").arg(id));
            SimControl("EndCall", {id});
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("FINISHED"), WaitMs);
            client.Invoke("CALL bob");
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("REFUSED"), WaitMs);
            const int missed = SimControl("Ring", {"bob"}).arguments().value(0).toInt();
            QTRY_COMPARE_WITH_TIMEOUT(client.Heard.filter(" STATUS RINGING").size(), 3, WaitMs);
            SimControl("EndCall", {missed});
            QTRY_VERIFY_WITH_TIMEOUT(client.HeardStatus("MISSED"), WaitMs);
            const int declined = SimControl("Ring", {"bob"}).arguments().value(0).toInt();
            QTRY_COMPARE_WITH_TIMEOUT(client.Heard.filter(" STATUS RINGING").size(), 4, WaitMs);
            client.Invoke(QStringLiteral("SET CALL %1 STATUS FINISHED").arg(declined));
            overSim = client.CallSequence();
        }
        SimControl("Quit");
        QVERIFY(sim.waitForFinished(WaitMs));

        QCOMPARE(overBridge, overSim);
        QCOMPARE(overBridge, (QStringList{"! CALL #1 STATUS RINGING", "> SET CALL #1 STATUS INPROGRESS",
                                          "< CALL #1 STATUS INPROGRESS", "! CALL #1 STATUS FINISHED",
                                          "< CALL #2 STATUS UNPLACED", "! CALL #2 STATUS ROUTING",
                                          "! CALL #2 STATUS RINGING", "! CALL #2 STATUS REFUSED",
                                          "! CALL #3 STATUS RINGING", "! CALL #3 STATUS MISSED",
                                          "! CALL #4 STATUS RINGING", "> SET CALL #4 STATUS FINISHED",
                                          "< CALL #4 STATUS CANCELLED"}));
    }

    // The SIP server restarts during a call: the client stays attached, the call goes on, and the
    // caller's hang-up after the restart ends it.
    void serverRestartDuringCall() {
        QVERIFY(StartBridge(true));
        TApiClient client;
        QCOMPARE(client.Invoke("NAME Orvi"), "OK");
        const auto bob = Bob();
        QTRY_VERIFY_WITH_TIMEOUT(bob->IsRegistered(), WaitMs);
        const int call = RingAlice(*bob, client);
        QVERIFY(call);
        const int id = client.LastCallId();
        client.Invoke(QStringLiteral("SET CALL %1 STATUS INPROGRESS").arg(id));
        QVERIFY2(Server.Restart(), Server.Log().constData());
        QTest::qWait(2000);
        QCOMPARE(client.Invoke("PING"), "PONG");
        QCOMPARE(client.Invoke("SEARCH ACTIVECALLS"), QStringLiteral("CALLS %1").arg(id));
        bob->End(call);
        QTRY_COMPARE_WITH_TIMEOUT(client.Invoke(QStringLiteral("GET CALL %1 STATUS").arg(id)),
                                  QStringLiteral("CALL %1 STATUS FINISHED").arg(id), WaitMs);
        QCOMPARE(client.Invoke("SEARCH ACTIVECALLS"), "CALLS");
    }
};

QTEST_GUILESS_MAIN(TestSipBridge)
#include "tst_sipbridge.moc"
