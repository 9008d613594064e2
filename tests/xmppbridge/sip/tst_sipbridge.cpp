// The bridge program end to end on a session bus of its own: its config names a SIP account on a
// private Kamailio (and an XMPP server that is not there, so chat stays offline), a client attaches
// over D-Bus as Orvi does, a test phone calls the user, the client answers through the API, the
// caller's tone is what the bridge's side records, and the caller's hang-up ends the call. Then the
// same with a SIP account alone: the user is online while registered, calls out, and chat fails.

#include "ApiClient.h"
#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include <QDeadlineTimer>
#include <QtTest>

#include <memory>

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
        const auto phone = Phone("\"Bob Smith\" <sip:bob@127.0.0.1>", "bob-secret", "bob");
        TLinphoneLink &bob = *phone;
        bool answered = false, ended = false;
        int failedCode = 0;
        connect(&bob, &TCallLink::CallAnswered, this, [&] { answered = true; });
        connect(&bob, &TCallLink::CallEnded, this, [&](int, int code) {
            ended = true;
            failedCode = code;
        });
        bob.Start();
        QTRY_VERIFY_WITH_TIMEOUT(bob.IsRegistered(), WaitMs);
        // The bridge registers on its own time: until it has, the server answers "unavailable".
        int call = 0;
        QDeadlineTimer deadline(WaitMs);
        while (!client.Heard.contains("CALL 12 STATUS RINGING") && !deadline.hasExpired()) {
            if (!call || ended) {
                QVERIFY2(failedCode == 0 || failedCode == 480, qPrintable(QString::number(failedCode)));
                ended = false;
                call = bob.Place(QStringLiteral("sip:alice@127.0.0.1"));
            }
            QTest::qWait(200);
        }
        QVERIFY(client.Heard.contains("CALL 12 STATUS RINGING"));
        QCOMPARE(client.Invoke("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE bob");
        QCOMPARE(client.Invoke("GET CALL 12 PARTNER_DISPNAME"), "CALL 12 PARTNER_DISPNAME Bob Smith");
        QCOMPARE(client.Invoke("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(answered, WaitMs);
        QTest::qWait(3000); // three seconds of sound each way
        bob.End(call);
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
};

QTEST_GUILESS_MAIN(TestSipBridge)
#include "tst_sipbridge.moc"
