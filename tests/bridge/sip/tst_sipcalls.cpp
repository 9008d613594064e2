// Real SIP calls through the bridge: a private Kamailio on loopback, the bridge's call side on
// liblinphone as the user alice, and test phones (the same link, with sound files) for the people
// who call her or whom she calls. The sound is checked by its content: each side plays a tone of its
// own, and the other side's recording must be dominated by it.

#include "BridgeCalls.h"
#include "FakeXmppLink.h"
#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include "skype/SkypeNames.h"

#include "SipNames.h"

#include <QNetworkDatagram>
#include <QSet>
#include <QUdpSocket>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {
constexpr int RegisterMs = 60000; // generous: CI shares two cores, and runs under the sanitizers
constexpr int CallMs = 30000;
// Registrations are renewed this often, so that a restarted server knows everyone again soon.
constexpr int RegisterSeconds = 3;
constexpr double AliceTone = 1000;
constexpr double PhoneTone = 440;
constexpr double GatewayTone = 600;

// What a phone's link reported, in order: "arrived <id> <from>", "ringing <id>", "answered <id>",
// "held <id> on|off" (by the other side), "ended <id> <code> remote|local".
struct TPhoneLog {
    explicit TPhoneLog(TCallLink &link) {
        QObject::connect(&link, &TCallLink::CallArrived, &link,
                         [this](int id, const QString &from, const QString &) {
                             Events.append(QStringLiteral("arrived %1 %2").arg(id).arg(from));
                             LastArrived = id;
                         });
        QObject::connect(&link, &TCallLink::CallRinging, &link,
                         [this](int id) { Events.append(QStringLiteral("ringing %1").arg(id)); });
        QObject::connect(&link, &TCallLink::CallAnswered, &link,
                         [this](int id) { Events.append(QStringLiteral("answered %1").arg(id)); });
        QObject::connect(&link, &TCallLink::CallHeldByRemote, &link, [this](int id, bool held) {
            Events.append(QStringLiteral("held %1 %2").arg(id).arg(held ? "on" : "off"));
        });
        QObject::connect(&link, &TCallLink::CallEnded, &link, [this](int id, int code, bool byRemote) {
            Events.append(
                QStringLiteral("ended %1 %2 %3").arg(id).arg(code).arg(byRemote ? "remote" : "local"));
        });
    }
    bool Has(const QString &prefix) const {
        return std::any_of(Events.cbegin(), Events.cend(),
                           [&](const QString &e) { return e.startsWith(prefix); });
    }
    QStringList Events;
    int LastArrived = 0;
};
// SIP over a bare UDP socket, for what no well-behaved phone sends: requests are written as given,
// and the status lines of the answers are collected.
class TRawSip : public QObject {
public:
    TRawSip() {
        Socket.bind(QHostAddress::LocalHost, 0);
        connect(&Socket, &QUdpSocket::readyRead, this, [this] {
            while (Socket.hasPendingDatagrams()) {
                const QByteArray datagram = Socket.receiveDatagram().data();
                static const QRegularExpression callId(QStringLiteral("\r\n(Call-ID|i): *([^\r]*)"));
                Answers.insert(datagram.left(datagram.indexOf("\r\n")) + ' ' +
                               callId.match(QString::fromLatin1(datagram)).captured(2).toLatin1());
            }
        });
    }
    void Send(const QByteArray &request, quint16 port) {
        Socket.writeDatagram(request, QHostAddress::LocalHost, port);
    }
    // An INVITE with an audio offer; from: the whole From header's value but its tag.
    QByteArray Invite(quint16 port, const QByteArray &from, const QByteArray &extraHeaders = {}) {
        const QByteArray sdp = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                               "m=audio 9 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n";
        const QByteArray n = QByteArray::number(++Count);
        const QByteArray own = "127.0.0.1:" + QByteArray::number(Socket.localPort());
        return "INVITE sip:alice@127.0.0.1:" + QByteArray::number(port) + " SIP/2.0\r\n" +
               "Via: SIP/2.0/UDP " + own + ";branch=z9hG4bK-raw" + n + ";rport\r\n" +
               "Max-Forwards: 70\r\nFrom: " + from + ";tag=raw" + n + "\r\n" +
               "To: <sip:alice@127.0.0.1>\r\nCall-ID: raw-" + n + "@127.0.0.1\r\nCSeq: 1 INVITE\r\n" +
               "Contact: <sip:raw@" + own + ">\r\n" + extraHeaders +
               "Content-Type: application/sdp\r\nContent-Length: " + QByteArray::number(sdp.size()) +
               "\r\n\r\n" + sdp;
    }
    // The calls (Call-IDs) answered with that status, retransmissions aside.
    int CountOf(const QByteArray &status) const {
        return int(std::count_if(Answers.cbegin(), Answers.cend(), [&](const QByteArray &line) {
            return line.startsWith("SIP/2.0 " + status);
        }));
    }
    QSet<QByteArray> Answers; // status line and Call-ID

private:
    QUdpSocket Socket;
    int Count = 0;
};
} // namespace

class TestSipCalls : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TKamailioProcess> Server;
    QTemporaryDir Files;
    // The bridge's side.
    std::unique_ptr<TFakeXmppLink> Xmpp;
    std::unique_ptr<TLinphoneLink> Alice;
    std::unique_ptr<TBridgeCalls> Calls;
    std::unique_ptr<TBridgeCommands> Commands;
    QStringList Heard;  // by the client that sends the commands
    QStringList Others; // by every other client
    // The other people.
    std::unique_ptr<TLinphoneLink> Bob, Gateway;
    std::unique_ptr<TPhoneLog> BobLog, GatewayLog;

    QString File(const QString &name) const { return Files.filePath(name); }
    QString Handle(const QString &command) { return Commands->Handle(command); }

    std::unique_ptr<TLinphoneLink> Phone(const QString &address, const QString &password, const QString &tone,
                                         const QString &recording) {
        TSipAccount account;
        account.Address = address;
        account.Password = password;
        account.Proxy = Server->Host();
        account.PlayFile = File(tone);
        account.RecordFile = File(recording);
        account.RegisterSeconds = RegisterSeconds;
        auto link = std::make_unique<TLinphoneLink>(account);
        link->Start();
        return link;
    }

    // The tone that dominates a recording: it stands far above the other side's own and the bands
    // between, and the recording is not silence.
    // tailSeconds: only the end of the recording counts, 0 for all of it.
    static void CheckHears(const QString &path, double tone, double other, int tailSeconds = 0) {
        const ToneFiles::TRecording whole = ToneFiles::Read(path);
        CheckHears(tailSeconds ? ToneFiles::Tail(whole, tailSeconds) : whole, QFileInfo(path).fileName(),
                   tone, other);
    }
    static void CheckHears(const ToneFiles::TRecording &recording, const QString &name, double tone,
                           double other) {
        QVERIFY2(recording.Samples.size() > size_t(recording.Rate),
                 qPrintable(name + " has less than a second"));
        const double heard = ToneFiles::Power(recording, tone);
        for (const double elsewhere : {other, 250.0, 800.0, 1500.0, 2500.0})
            QVERIFY2(heard > 20 * ToneFiles::Power(recording, elsewhere),
                     qPrintable(QStringLiteral("%1 Hz: %2, %3 Hz: %4")
                                    .arg(tone)
                                    .arg(heard)
                                    .arg(elsewhere)
                                    .arg(ToneFiles::Power(recording, elsewhere))));
        QVERIFY2(heard > 1e4, qPrintable(QStringLiteral("%1 Hz too weak: %2").arg(tone).arg(heard)));
        qInfo("%s: %g Hz at %g, %g times the other side's own tone", qPrintable(name), tone, heard,
              heard / std::max(ToneFiles::Power(recording, other), 1e-9));
    }

    // TCP sockets of this process that listen for connections.
    static int ListeningTcpSockets() {
        QSet<QString> ours; // the inodes of this process's sockets
        std::error_code error;
        for (const auto &fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            const QString target = QString::fromStdString(std::filesystem::read_symlink(fd.path(), error));
            if (target.startsWith(QLatin1String("socket:["))) ours.insert(target.mid(8).chopped(1));
        }
        int listening = 0;
        for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
            QFile file(QString::fromLatin1(table));
            if (!file.open(QIODevice::ReadOnly)) continue;
            file.readLine(); // the heading
            while (!file.atEnd()) {
                const QStringList fields = QString::fromLatin1(file.readLine()).simplified().split(u' ');
                if (fields.size() > 9 && fields[3] == QLatin1String("0A") && ours.contains(fields[9]))
                    ++listening;
            }
        }
        return listening;
    }

    int HeardCallId(const QString &status) const {
        for (const QString &line : Heard)
            if (line.endsWith(" STATUS " + status)) return line.section(' ', 1, 1).toInt();
        return 0;
    }

private Q_SLOTS:
    void initTestCase() {
        if (TKamailioProcess::Program().isEmpty()) QSKIP("kamailio is not installed");
        QVERIFY(ToneFiles::WriteTone(File("alice.wav"), AliceTone, 30));
        QVERIFY(ToneFiles::WriteTone(File("phone.wav"), PhoneTone, 30));
        QVERIFY(ToneFiles::WriteTone(File("gateway.wav"), GatewayTone, 30));
        Server = std::make_unique<TKamailioProcess>();
        QVERIFY2(Server->Start(
                     {"alice:alice-secret", "bob:bob-secret", "gateway:gateway-secret", "eve:eve-secret"}),
                 Server->Log().constData());
    }

    void init() {
        Xmpp = std::make_unique<TFakeXmppLink>(QStringLiteral("alice@127.0.0.1"));
        TSipAccount account;
        account.Address = QStringLiteral("sip:alice@127.0.0.1");
        account.Password = QStringLiteral("alice-secret");
        account.Proxy = Server->Host();
        account.PlayFile = File("alice.wav");
        account.RecordFile = File("alice-heard.wav");
        account.RegisterSeconds = RegisterSeconds;
        QFile::remove(account.RecordFile);
        Alice = std::make_unique<TLinphoneLink>(account);
        Calls = std::make_unique<TBridgeCalls>(*Alice, Server->Host());
        Commands = std::make_unique<TBridgeCommands>(*Xmpp, Calls.get());
        connect(Commands.get(), &TBridgeCommands::Notification, this,
                [this](const QString &text, TAudience audience) {
                    if (audience == TAudience::All) Heard.append(text);
                    Others.append(text);
                });
        Alice->Start();
        QFile::remove(File("bob-heard.wav"));
        QFile::remove(File("gateway-heard.wav"));
        Bob = Phone(QStringLiteral("\"Bob Smith\" <sip:bob@127.0.0.1>"), QStringLiteral("bob-secret"),
                    "phone.wav", "bob-heard.wav");
        Gateway = Phone(QStringLiteral("sip:gateway@127.0.0.1"), QStringLiteral("gateway-secret"),
                        "gateway.wav", "gateway-heard.wav");
        BobLog = std::make_unique<TPhoneLog>(*Bob);
        GatewayLog = std::make_unique<TPhoneLog>(*Gateway);
        QTRY_VERIFY_WITH_TIMEOUT(Alice->IsRegistered() && Bob->IsRegistered() && Gateway->IsRegistered(),
                                 RegisterMs);
    }
    void cleanup() {
        Commands.reset();
        Calls.reset();
        Alice.reset();
        GatewayLog.reset();
        BobLog.reset();
        Bob.reset();
        Gateway.reset();
        Xmpp.reset();
        Heard.clear();
        Others.clear();
    }

    // Bob calls alice: she sees him ring, answers through the API, each hears the other, and either
    // side's hang-up ends the call on both.
    void incomingCallAnsweredAndHungUp_data() {
        QTest::addColumn<bool>("callerHangsUp");
        QTest::newRow("caller hangs up") << true;
        QTest::newRow("user hangs up") << false;
    }
    void incomingCallAnsweredAndHungUp() {
        QFETCH(bool, callerHangsUp);
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QVERIFY(bobCall);
        QTRY_VERIFY_WITH_TIMEOUT(HeardCallId("RINGING"), CallMs);
        const int id = HeardCallId("RINGING");
        QCOMPARE(Handle(QStringLiteral("GET CALL %1 PARTNER_HANDLE").arg(id)),
                 QStringLiteral("CALL %1 PARTNER_HANDLE bob").arg(id));
        QCOMPARE(Handle(QStringLiteral("GET CALL %1 PARTNER_DISPNAME").arg(id)),
                 QStringLiteral("CALL %1 PARTNER_DISPNAME Bob Smith").arg(id));
        QCOMPARE(Handle(QStringLiteral("GET CALL %1 TYPE").arg(id)),
                 QStringLiteral("CALL %1 TYPE INCOMING_P2P").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("ringing %1").arg(bobCall)), CallMs);

        QCOMPARE(Handle(QStringLiteral("SET CALL %1 STATUS INPROGRESS").arg(id)),
                 QStringLiteral("CALL %1 STATUS INPROGRESS").arg(id));
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        QTest::qWait(3000); // three seconds of sound each way

        if (callerHangsUp) {
            Bob->End(bobCall);
            QTRY_VERIFY_WITH_TIMEOUT(HeardCallId("FINISHED") == id, CallMs);
        } else {
            QCOMPARE(Handle(QStringLiteral("SET CALL %1 STATUS FINISHED").arg(id)),
                     QStringLiteral("CALL %1 STATUS FINISHED").arg(id));
            QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("ended %1 0 remote").arg(bobCall)), CallMs);
        }
        // The user's own hang-up is told in its reply, the caller's in a notification.
        QStringList expected{QStringLiteral("CALL %1 STATUS RINGING").arg(id)};
        if (callerHangsUp) expected.append(QStringLiteral("CALL %1 STATUS FINISHED").arg(id));
        QCOMPARE(Heard, expected);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
        QTest::qWait(500); // the recorders close their files
        CheckHears(File("alice-heard.wav"), PhoneTone, AliceTone);
        CheckHears(File("bob-heard.wav"), AliceTone, PhoneTone);
    }

    // Muting the user's microphone silences what the far end hears of her until she unmutes, and the
    // clients hear of it.
    void muteSilencesTheUser() {
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        // The recording is only readable once closed: each change is placed by its time before the
        // hang-up, counted back from the recording's end. The time after each change is left out,
        // for the sound on its way (generous: the sanitizers slow everything down).
        constexpr qint64 PhaseMs = 4000, SettleMs = 1500;
        QElapsedTimer clock;
        clock.start();
        QTest::qWait(PhaseMs);
        const qint64 muted = clock.elapsed();
        QCOMPARE(Handle("SET MUTE ON"), "MUTE ON");
        QCOMPARE(Handle("GET MUTE"), "MUTE ON");
        QTest::qWait(PhaseMs);
        const qint64 unmuted = clock.elapsed();
        QCOMPARE(Handle("SET MUTE OFF"), "MUTE OFF");
        QCOMPARE(Handle("GET MUTE"), "MUTE OFF");
        QTest::qWait(PhaseMs);
        const qint64 ended = clock.elapsed();
        Bob->End(bobCall);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), CallMs);
        QTest::qWait(500); // the recorder closes its file

        const ToneFiles::TRecording heard = ToneFiles::Read(File("bob-heard.wav"));
        const auto at = [&](qint64 ms) { // the sample count at that time
            const qint64 back = (ended - ms) * heard.Rate / 1000;
            return size_t(std::max<qint64>(0, qint64(heard.Samples.size()) - back));
        };
        const ToneFiles::TRecording before = ToneFiles::Slice(heard, at(muted - 2000), at(muted));
        const ToneFiles::TRecording silenced = ToneFiles::Slice(heard, at(muted + SettleMs), at(unmuted));
        CheckHears(before, "before muting", AliceTone, PhoneTone);
        CheckHears(ToneFiles::Slice(heard, at(unmuted + SettleMs), at(ended)), "after unmuting", AliceTone,
                   PhoneTone);
        QVERIFY(silenced.Samples.size() > size_t(heard.Rate));
        const double loud = ToneFiles::Power(before, AliceTone);
        const double during = ToneFiles::Power(silenced, AliceTone);
        qInfo("the user's tone while muted: %g, %g times weaker than before", during,
              loud / std::max(during, 1e-9));
        QVERIFY2(during * 1000 < loud, qPrintable(QStringLiteral("%1 against %2").arg(during).arg(loud)));
        // Told to the other clients; the one that muted has its reply.
        QCOMPARE(Others.filter("MUTE"), (QStringList{"MUTE ON", "MUTE OFF"}));
        QVERIFY(Heard.filter("MUTE").isEmpty());
    }

    // The user holds bob's call and resumes it, then bob does the same: each side's phone sees the
    // other's hold, the API shows bob's as REMOTEHOLD, and the sound is back both ways after.
    void holdAndResume() {
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        // Resumed before the hold has reached bob: it follows once it has.
        QCOMPARE(Handle("SET CALL 12 STATUS ONHOLD"), "CALL 12 STATUS ONHOLD");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("held %1 off").arg(bobCall)), CallMs);
        QVERIFY(BobLog->Has(QStringLiteral("held %1 on").arg(bobCall)));
        BobLog->Events.clear();
        QCOMPARE(Handle("SET CALL 12 STATUS ONHOLD"), "CALL 12 STATUS ONHOLD");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("held %1 on").arg(bobCall)), CallMs);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("held %1 off").arg(bobCall)), CallMs);
        QVERIFY(Bob->Hold(bobCall, true));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS REMOTEHOLD"), CallMs);
        QCOMPARE(Handle("GET CALL 12 STATUS"), "CALL 12 STATUS REMOTEHOLD");
        bool resumed = false; // once bob's hold has settled; asked once it has been done
        QTRY_VERIFY_WITH_TIMEOUT(resumed = resumed || Bob->Hold(bobCall, false), CallMs);
        QTRY_COMPARE_WITH_TIMEOUT(Handle("GET CALL 12 STATUS"), QStringLiteral("CALL 12 STATUS INPROGRESS"),
                                  CallMs);
        QTest::qWait(3000);
        Bob->End(bobCall);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), CallMs);
        QCOMPARE(Heard, (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS REMOTEHOLD",
                                     "CALL 12 STATUS INPROGRESS", "CALL 12 STATUS FINISHED"}));
        QTest::qWait(500); // the recorders close their files
        CheckHears(File("bob-heard.wav"), AliceTone, PhoneTone, 2);
        CheckHears(File("alice-heard.wav"), PhoneTone, AliceTone, 2);
    }

    // A caller's display name with markup and a tab reaches the API as one line of plain text.
    void hostileDisplayName() {
        auto eve = Phone(QStringLiteral("\"<b>Eve</b>\t&amp; CALL 99\" <sip:eve@127.0.0.1>"),
                         QStringLiteral("eve-secret"), "phone.wav", "eve-heard.wav");
        QTRY_VERIFY_WITH_TIMEOUT(eve->IsRegistered(), RegisterMs);
        QVERIFY(eve->Place(QStringLiteral("sip:alice@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE eve");
        QCOMPARE(Handle("GET CALL 12 PARTNER_DISPNAME"), "CALL 12 PARTNER_DISPNAME <b>Eve</b> &amp; CALL 99");
        QCOMPARE(Handle("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS CANCELLED");
    }

    // A call placed while another still rings here (the user's phone rung while a caller waits): the
    // phone rings, and once it is stopped the waiting call can still be answered.
    void callPlacedWhileAnotherRings() {
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("CALL +15551234567"), "CALL 13 STATUS UNPLACED");
        QTRY_VERIFY_WITH_TIMEOUT(GatewayLog->LastArrived, CallMs);
        QCOMPARE(Handle("SET CALL 13 STATUS FINISHED"), "CALL 13 STATUS CANCELLED");
        QTRY_VERIFY_WITH_TIMEOUT(GatewayLog->Has("ended "), CallMs);
        QCOMPARE(Handle("GET CALL 12 STATUS"), "CALL 12 STATUS RINGING");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        Bob->End(bobCall);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), CallMs);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
    }

    // An account over TCP is a pure client: nothing of it listens, and calls still reach it over its
    // connection to the server.
    void tcpAccountListensNowhere() {
        QCOMPARE(ListeningTcpSockets(), 0); // the phones over UDP open no TCP port
        TSipAccount account;
        account.Address = QStringLiteral("sip:eve@127.0.0.1");
        account.Password = QStringLiteral("eve-secret");
        account.Proxy = Server->Host();
        account.Transport = QStringLiteral("tcp");
        account.PlayFile = File("gateway.wav");
        account.RecordFile = File("eve-heard.wav");
        TLinphoneLink eve(account);
        QString caller;
        connect(&eve, &TCallLink::CallArrived, this, [&](int, const QString &from) { caller = from; });
        eve.Start();
        QTRY_VERIFY_WITH_TIMEOUT(eve.IsRegistered(), RegisterMs);
        QCOMPARE(eve.UdpPort(), 0);
        QCOMPARE(ListeningTcpSockets(), 0);
        const int call = Bob->Place(QStringLiteral("sip:eve@127.0.0.1"));
        QVERIFY(call);
        QTRY_VERIFY_WITH_TIMEOUT(caller.contains(QLatin1String("sip:bob@127.0.0.1")), CallMs);
        Bob->End(call);
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("ended %1 ").arg(call)), CallMs);
    }

    // Requests no phone would send, straight at the bridge's own port: a caller id with control
    // characters, markup and a direction override, oversized headers and display names, malformed
    // requests, then a flood of INVITEs. The bridge stays up, tracks no more calls than its limit and
    // refuses the rest busy, and what reaches the API is one safe line each.
    void hostileInvites() {
        const auto port = quint16(Alice->UdpPort());
        QVERIFY(port);
        TRawSip raw;
        raw.Send(
            raw.Invite(port, "\"<i>Mal\\\x01lory</i>\\\x1b[31m\xe2\x80\xae evil\" <sip:mallory@127.0.0.1>"),
            port);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE mallory");
        QCOMPARE(Handle("GET CALL 12 PARTNER_DISPNAME"),
                 "CALL 12 PARTNER_DISPNAME <i>Mal lory</i> [31m evil");

        const QByteArray huge(30000, 'x');
        static constexpr char Junk[] = "\x00\xff\xfe garbage \x01\x02";
        // liblinphone 5.1 itself fails on a From header past about 1 KiB (it re-reads the address
        // from a truncated copy and dereferences the failed result): the display name stays below.
        const QList<QByteArray> malformed = {
            raw.Invite(port, "\"" + QByteArray(1000, 'A') + "\" <sip:longname@127.0.0.1>"),
            raw.Invite(port, "<sip:bigheader@127.0.0.1>", "Subject: " + huge + "\r\n"),
            raw.Invite(port, "<sip:" + QByteArray(300, 'u') + "@127.0.0.1>"),
            raw.Invite(port, "<sip:%3Cb%3E%0D%0ACALL%20x@127.0.0.1>"),
            raw.Invite(port, "<>"),
            raw.Invite(port, "\"unterminated <sip:broken@127.0.0.1>"),
            "INVITE sip:alice@127.0.0.1 SIP/2.0\r\n\r\n",
            "INVITE\r\nVia: \r\nFrom: \r\nCall-ID: \r\nContent-Length: 99999\r\n\r\n",
            QByteArray(Junk, sizeof Junk - 1)};
        for (const QByteArray &request : malformed)
            raw.Send(request, port);
        constexpr int Flood = 40;
        for (int i = 0; i < Flood; ++i)
            raw.Send(raw.Invite(port, QStringLiteral("<sip:flood%1@127.0.0.1>").arg(i).toUtf8()), port);
        // At most the limit rings; every other flooding call is turned away busy.
        QTRY_VERIFY_WITH_TIMEOUT(raw.CountOf("486") >= Flood - TBridgeCalls::MaxActiveCalls, CallMs);
        QTest::qWait(2000); // stragglers
        qInfo("%d calls answered busy, %lld notifications", raw.CountOf("486"), Heard.size());

        const QStringList active = Handle("SEARCH ACTIVECALLS").mid(6).split(", ", Qt::SkipEmptyParts);
        QVERIFY2(active.size() <= TBridgeCalls::MaxActiveCalls, qPrintable(active.join(' ')));
        static const QRegularExpression line(QStringLiteral("^CALL \\d+ STATUS [A-Z]+$"));
        for (const QString &text : std::as_const(Heard))
            QVERIFY2(line.match(text).hasMatch(), qPrintable(text));
        for (const QString &id : Handle("SEARCH CALLS").mid(6).split(", ", Qt::SkipEmptyParts)) {
            const QString handle = Handle("GET CALL " + id + " PARTNER_HANDLE").section(' ', 3);
            QVERIFY2(IsCommandSafeName(handle.toUtf8(), TNameUse::Joined), qPrintable(handle));
            const QString name = Handle("GET CALL " + id + " PARTNER_DISPNAME").section(' ', 3);
            QVERIFY2(name.size() <= SipNames::MaxDisplayName, qPrintable(name));
            QVERIFY2(std::none_of(
                         name.cbegin(), name.cend(),
                         [](QChar c) { return c.unicode() < 0x20 || c.category() == QChar::Other_Format; }),
                     qPrintable(name));
        }

        // Still up and usable: the user ends what rings, and bob's call comes through.
        for (const QString &id : active)
            Handle("SET CALL " + id + " STATUS FINISHED");
        Heard.clear();
        QVERIFY(Bob->Place(QStringLiteral("sip:alice@127.0.0.1")));
        QTRY_VERIFY_WITH_TIMEOUT(!Heard.filter(" STATUS RINGING").isEmpty(), CallMs);
        const QString bobId = Heard.filter(" STATUS RINGING").constFirst().section(' ', 1, 1);
        QCOMPARE(Handle("GET CALL " + bobId + " PARTNER_HANDLE"), "CALL " + bobId + " PARTNER_HANDLE bob");
    }

    // The SIP server stops during a call and comes back: the call goes on (its sound does not pass
    // the server) and ends cleanly, whether the far end hangs up after the restart or while the
    // server is down (then nobody tells the user's side, and the silence ends it). Afterwards
    // everyone registers again, and a new call comes through.
    void serverRestarts_data() {
        QTest::addColumn<bool>("hangUpWhileDown");
        QTest::newRow("hang-up after the restart") << false;
        QTest::newRow("hang-up while the server is down") << true;
    }
    void serverRestarts() {
        QFETCH(bool, hangUpWhileDown);
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        Server->Stop();
        QTest::qWait(2 * RegisterSeconds * 1000); // registrations fall due with nobody to take them
        if (hangUpWhileDown) {
            Bob->End(bobCall);
            QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), 3 * CallMs);
            QVERIFY2(Server->Restart(), Server->Log().constData());
        } else {
            QVERIFY2(Server->Restart(), Server->Log().constData());
            QTest::qWait(2 * RegisterSeconds * 1000);
            QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS 12");
            Bob->End(bobCall);
            QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), CallMs);
        }
        QCOMPARE(Heard, (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS FINISHED"}));
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");

        // Between calls: the server forgot everyone; the next call reaches the user once the
        // phones have registered again.
        QTRY_VERIFY_WITH_TIMEOUT(Alice->IsRegistered() && Bob->IsRegistered(), RegisterMs);
        Heard.clear();
        QDeadlineTimer deadline(RegisterMs);
        while (Heard.isEmpty() && !deadline.hasExpired()) {
            const int call = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
            QTRY_VERIFY_WITH_TIMEOUT(!Heard.isEmpty() || BobLog->Has(QStringLiteral("ended %1 ").arg(call)),
                                     CallMs);
        }
        QCOMPARE(Heard, QStringList{"CALL 13 STATUS RINGING"});
        QCOMPARE(Handle("GET CALL 13 PARTNER_HANDLE"), "CALL 13 PARTNER_HANDLE bob");
        QCOMPARE(Handle("SET CALL 13 STATUS FINISHED"), "CALL 13 STATUS CANCELLED");
    }

    // Bob's call forwarded to a phone number: the user answers it, calls the number and joins the two;
    // bob and the phone hear each other and not the user's microphone, and bob's hang-up ends both.
    void forwardedPairHearEachOther() {
        const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has(QStringLiteral("answered %1").arg(bobCall)), CallMs);
        QCOMPARE(Handle("CALL +15551234567"), "CALL 13 STATUS UNPLACED");
        QTRY_VERIFY_WITH_TIMEOUT(GatewayLog->LastArrived, CallMs);
        QVERIFY(Gateway->Answer(GatewayLog->LastArrived));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 13 STATUS INPROGRESS"), CallMs);
        QCOMPARE(Handle("SET CALL 13 JOIN_CONFERENCE 12"), "CALL 13 CONF_ID 12");
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 CONF_ID 12"), CallMs);
        QTest::qWait(4000); // the two far ends talk
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS 12, 13");
        Bob->End(bobCall);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 13 STATUS FINISHED"), CallMs);
        QVERIFY(Heard.contains("CALL 12 STATUS FINISHED"));
        QTRY_VERIFY_WITH_TIMEOUT(GatewayLog->Has("ended "), CallMs);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
        QTest::qWait(500); // the recorders close their files
        // The last two seconds, all of them joined.
        CheckHears(File("bob-heard.wav"), GatewayTone, AliceTone, 2);
        CheckHears(File("gateway-heard.wav"), PhoneTone, AliceTone, 2);
    }

    // The user calls a SIP user and a phone number (through the gateway); the callee answers, then
    // hangs up.
    void outgoingCallAnswered_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("ringing");
        QTest::addColumn<QString>("type");
        QTest::newRow("user") << "bob"
                              << "RINGING"
                              << "OUTGOING_P2P";
        QTest::newRow("phone number") << "+15551234567"
                                      << "EARLYMEDIA"
                                      << "OUTGOING_PSTN";
    }
    void outgoingCallAnswered() {
        QFETCH(QString, target);
        QFETCH(QString, ringing);
        QFETCH(QString, type);
        TLinphoneLink &callee = target == "bob" ? *Bob : *Gateway;
        TPhoneLog &log = target == "bob" ? *BobLog : *GatewayLog;
        QCOMPARE(Handle("CALL " + target), "CALL 12 STATUS UNPLACED");
        QTRY_VERIFY_WITH_TIMEOUT(log.LastArrived, CallMs);
        QVERIFY2(log.Events.constFirst().endsWith(" sip:alice@127.0.0.1"), qPrintable(log.Events.join('\n')));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS " + ringing), CallMs);
        QVERIFY(callee.Answer(log.LastArrived));
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS INPROGRESS"), CallMs);
        callee.End(log.LastArrived);
        QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS FINISHED"), CallMs);
        QCOMPARE(Heard, (QStringList{"CALL 12 STATUS ROUTING", "CALL 12 STATUS " + ringing,
                                     "CALL 12 STATUS INPROGRESS", "CALL 12 STATUS FINISHED"}));
        QCOMPARE(Handle("GET CALL 12 TYPE"), "CALL 12 TYPE " + type);
        QCOMPARE(Handle("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE " + target);
    }

    // Calls that never get answered end the way Skype reported them.
    void unansweredCalls_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        QTest::newRow("callee declines") << "decline"
                                         << "REFUSED"
                                         << "0";
        QTest::newRow("nobody registered") << "unknown"
                                           << "FAILED"
                                           << "3";
        QTest::newRow("user gives up") << "cancel"
                                       << "CANCELLED"
                                       << "0";
        QTest::newRow("caller gives up") << "missed"
                                         << "MISSED"
                                         << "0";
    }
    void unansweredCalls() {
        QFETCH(QString, how);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        if (how == "missed") {
            const int bobCall = Bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
            QTRY_VERIFY_WITH_TIMEOUT(Heard.contains("CALL 12 STATUS RINGING"), CallMs);
            Bob->End(bobCall);
        } else {
            QCOMPARE(Handle(how == "unknown" ? "CALL carol" : "CALL bob"), "CALL 12 STATUS UNPLACED");
            if (how != "unknown") {
                QTRY_VERIFY_WITH_TIMEOUT(BobLog->LastArrived && Heard.contains("CALL 12 STATUS RINGING"),
                                         CallMs);
                if (how == "decline")
                    Bob->End(BobLog->LastArrived);
                else
                    QCOMPARE(Handle("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS CANCELLED");
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(Handle("GET CALL 12 STATUS") == "CALL 12 STATUS " + status, CallMs);
        QCOMPARE(Handle("GET CALL 12 FAILUREREASON"), "CALL 12 FAILUREREASON " + reason);
        // Nothing is left ringing at the far end either.
        if (how != "unknown") QTRY_VERIFY_WITH_TIMEOUT(BobLog->Has("ended "), CallMs);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
    }
};

QTEST_GUILESS_MAIN(TestSipCalls)
#include "tst_sipcalls.moc"
