// The bridge program end to end on a session bus of its own: its config names a SIP account on a
// private Kamailio (and an XMPP server that is not there, so chat stays offline), a client attaches
// over D-Bus as Orvi does, a test phone calls the user, the client answers through the API, the
// caller's tone is what the bridge's side records, and the caller's hang-up ends the call.

#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QtTest>

#include <memory>

namespace {
constexpr int WaitMs = 60000; // generous: CI shares two cores, and runs under the sanitizers

// A client of the desktop API on its own bus connection: what it hears, and its commands.
class TClient : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.Skype.API.Client")
public:
    TClient() : Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client")) {
        Bus.registerObject("/com/Skype/Client", this, QDBusConnection::ExportAllSlots);
    }
    ~TClient() override {
        Bus.unregisterObject("/com/Skype/Client");
        QDBusConnection::disconnectFromBus("client");
    }
    QString Invoke(const QString &command) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("com.Skype.API", "/com/Skype", "com.Skype.API", "Invoke");
        call << command;
        const QDBusMessage reply = Bus.call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : "D-Bus error: " + reply.errorMessage();
    }
    QStringList Heard;

public Q_SLOTS:
    Q_NOREPLY void Notify(const QString &text) { Heard.append(text); }

private:
    QDBusConnection Bus;
};
} // namespace

class TestSipBridge : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Files;
    TKamailioProcess Server;
    QProcess Bridge;

    QString File(const QString &name) const { return Files.filePath(name); }

    bool WriteConfig() {
        QFile file(File("bridge.conf"));
        if (!file.open(QIODevice::WriteOnly)) return false;
        QUdpSocket unused; // a port nobody listens on: the XMPP side stays offline
        unused.bind(QHostAddress::LocalHost, 0);
        file.write(QStringLiteral("jid=alice@127.0.0.1\npassword=xmpp\nhost=127.0.0.1\nport=%1\ntls=off\n"
                                  "allow=Orvi\n"
                                  "sip_address=sip:alice@127.0.0.1\nsip_password=alice-secret\nsip_proxy=%2\n"
                                  "sip_gateway=%2\nsip_play_file=%3\nsip_record_file=%4\n")
                       .arg(unused.localPort())
                       .arg(Server.Host(), File("alice.wav"), File("alice-heard.wav"))
                       .toUtf8());
        return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

private Q_SLOTS:
    void initTestCase() {
        if (TKamailioProcess::Program().isEmpty()) QSKIP("kamailio is not installed");
        QVERIFY(ToneFiles::WriteTone(File("alice.wav"), 1000, 30));
        QVERIFY(ToneFiles::WriteTone(File("bob.wav"), 440, 30));
        QVERIFY2(Server.Start({"alice:alice-secret", "bob:bob-secret"}), Server.Log().constData());
        QVERIFY(WriteConfig());
        Bridge.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Bridge.start(QStringLiteral(ORVI_BRIDGE_PROGRAM), {"--config", File("bridge.conf")});
        QVERIFY(Bridge.waitForStarted(WaitMs));
        QVERIFY(Bridge.waitForReadyRead(WaitMs));
        QCOMPARE(Bridge.readLine().trimmed(), "ready");
    }
    void cleanupTestCase() {
        Bridge.terminate();
        if (!Bridge.waitForFinished(20000)) Bridge.kill();
    }

    void callAnsweredThroughTheApi() {
        TClient client;
        QCOMPARE(client.Invoke("NAME Orvi"), "OK");
        QCOMPARE(client.Invoke("PROTOCOL 8"), "PROTOCOL 8");
        TSipAccount account;
        account.Address = QStringLiteral("\"Bob Smith\" <sip:bob@127.0.0.1>");
        account.Password = QStringLiteral("bob-secret");
        account.Proxy = Server.Host();
        account.PlayFile = File("bob.wav");
        account.RecordFile = File("bob-heard.wav");
        TLinphoneLink bob(account);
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
};

QTEST_GUILESS_MAIN(TestSipBridge)
#include "tst_sipbridge.moc"
