// The D-Bus backend of the Skype link against skypesim: attachment in every outcome, Skype coming
// and going, notifications, command replies, and the simulated client's own answers.

#include "SkypeSimProcess.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "skype/SkypeControl.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace SkypeAttachStatus;

// Attach() checks with QVERIFY; a failure there must end the test, not only the helper.
#define ATTACH()                                                                                             \
    do {                                                                                                     \
        Attach();                                                                                            \
        if (QTest::currentTestFailed()) return;                                                              \
    } while (false)

namespace {
// One AttachReply report. The defaulted == compares sender and status together, so lists compare
// whole.
struct TAttach {
    QString Sender;
    quint32 Status;
    bool operator==(const TAttach &) const = default;
};

// Found by QCOMPARE through argument lookup, to print a failing report as "(sender, 0x...)" with
// the status in hex.
char *toString(const TAttach &attach) {
    return QTest::toString(QStringLiteral("(%1, 0x%2)").arg(attach.Sender).arg(attach.Status, 0, 16));
}

// A Skype that takes a second to answer each command, on a connection and thread of its own.
class TSlowSkype : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.Skype.API")
public:
    // sendTimeLimit sets a limit of a quarter of this (250 ms), which must fail, then ten times
    // this, which must succeed.
    static constexpr int AnswerAfterMs = 1000;
public Q_SLOTS:
    // Exported on com.Skype.API through ExportAllSlots. The sleep runs in the object's own thread,
    // so only the caller waiting on the reply is held up.
    QString Invoke(const QString &command) {
        QThread::msleep(AnswerAfterMs);
        return command == QLatin1String("PING") ? QStringLiteral("PONG") : QStringLiteral("ERROR 2");
    }
};

// A transport with its hook recording everything it reports.
struct TRecordedTransport {
    // The name given here is what the transport asks Skype for, seen by skypesim as "NAME
    // OrviTest".
    TRecordedTransport() : Transport("OrviTest") {
        // Each report also goes into Events as "attach N", so its order against data can be
        // checked.
        Transport.AttachReply = [this](const TSkypeWindow &sender, quint32 status) {
            Attaches.append({sender, status});
            Events.append("attach " + QByteArray::number(status));
            return true;
        };
        // Only data from Window counts as Data. Until a test sets Window, every piece of data is
        // filed as a stranger's.
        Transport.CopyData = [this](const TSkypeWindow &sender, const QByteArray &data) {
            Events.append(data);
            if (sender == Window)
                Data.append(data);
            else
                Strangers.append(data);
            return true;
        };
    }
    // Only the entries added during Send are returned. This works because replies arrive before
    // Send returns. A failed send gives the marker "send failed", which no expected list contains.
    QByteArrayList SendAndCollect(const QByteArray &command) {
        const qsizetype before = Data.size();
        return Transport.Send(Window, command) ? Data.mid(before) : QByteArrayList{"send failed"};
    }
    TDBusSkypeTransport Transport;
    QString Window; // the Skype window the test expects data from
    QList<TAttach> Attaches;
    QByteArrayList Data;
    QByteArrayList Strangers;
    QByteArrayList Events; // attach statuses and data, in the order they came
};
} // namespace

// initTestCase starts one private session bus for the whole run. Each test gets a fresh transport
// from init, and cleanup destroys it before skypesim.
class TestDBusSkypeTransport : public QObject {
    Q_OBJECT

private:
    TPrivateSessionBus Bus;
    std::unique_ptr<TSkypeSimProcess> Sim;
    std::unique_ptr<TRecordedTransport> Link;

    // Any earlier skypesim is replaced, so a test can start one after a failure.
    bool StartSim(const QJsonObject &scenario = TSkypeSimProcess::Scenario()) {
        Sim = std::make_unique<TSkypeSimProcess>();
        return Sim->Start(scenario);
    }

    // Starts skypesim, attaches and waits for the announcements, then forgets what was received.
    void Attach() {
        QVERIFY(StartSim());
        QVERIFY(Link->Transport.Register());
        Link->Window = Sim->Owner();
        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Data.size(), 3);
        QCOMPARE(Link->Attaches, (QList<TAttach>{{Sim->Owner(), Success}}));
        Link->Attaches.clear();
        Link->Data.clear();
    }

    // How often skypesim received this command. A command sent before this question on the same
    // connection has arrived by the time it is answered.
    qsizetype Received(const QString &command) {
        // The first argument of the Commands reply is the list of commands in the order skypesim
        // received them.
        return Sim->Control("Commands").arguments().value(0).toStringList().count(command);
    }

    // Errors come back as "error: " plus the message so tests can compare strings. A reply with no
    // arguments gives an empty string; otherwise the first argument as text, such as a call id
    // from Ring or "1" from ReleaseAuthorization.
    QString Control(const QString &method, const QVariantList &arguments = {}) {
        const QDBusMessage reply = Sim->Control(method, arguments);
        if (reply.type() != QDBusMessage::ReplyMessage) return "error: " + reply.errorMessage();
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Bus.Start()); }
    void init() { Link = std::make_unique<TRecordedTransport>(); }
    void cleanup() {
        Link.reset();
        Sim.reset();
    }

    // Only an allowed attach by a logged-in user brings the three announcements; refused and
    // logged-out answers bring no data.
    void attachAnswer_data() {
        QTest::addColumn<QString>("policy");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<quint32>("status");
        QTest::addColumn<QByteArrayList>("announced");
        QTest::newRow("allowed") << "allow" << true << Success
                                 << QByteArrayList{"CONNSTATUS ONLINE", "CURRENTUSERHANDLE alice",
                                                   "USERSTATUS ONLINE"};
        QTest::newRow("refused") << "refuse" << true << Refused << QByteArrayList{};
        QTest::newRow("logged out") << "allow" << false << NotAvailable << QByteArrayList{};
    }
    void attachAnswer() {
        QFETCH(QString, policy);
        QFETCH(bool, loggedIn);
        QFETCH(quint32, status);
        QFETCH(QByteArrayList, announced);
        QJsonObject scenario = TSkypeSimProcess::Scenario();
        scenario["authorization"] = policy;
        scenario["loggedIn"] = loggedIn;
        QVERIFY(StartSim(scenario));
        QVERIFY(Link->Transport.Register());
        Link->Window = Sim->Owner();

        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_VERIFY(!Link->Attaches.isEmpty());
        QCOMPARE(Link->Attaches.constFirst(), (TAttach{Sim->Owner(), status}));
        QTRY_COMPARE(Link->Data, announced);
        // A prompt answer is never also reported as waiting for the user.
        QTest::qWait(2 * TDBusSkypeTransport::PendingAfterMs);
        QCOMPARE(Link->Attaches.size(), 1);
        QCOMPARE(Link->Data, announced);
        // The answer comes before the announcements: until then they would come from a stranger.
        QCOMPARE(Link->Events.value(0), "attach " + QByteArray::number(status));
    }

    // The decision is set while Skype waits, then released. In the rows, "ask" ends in Success and
    // "refuse" in Refused.
    void attachWaitsForTheUser_data() {
        QTest::addColumn<QString>("decision");
        QTest::addColumn<quint32>("status");
        QTest::newRow("allowed") << "ask" << Success;
        QTest::newRow("refused") << "refuse" << Refused;
    }
    void attachWaitsForTheUser() {
        QFETCH(QString, decision);
        QFETCH(quint32, status);
        QJsonObject scenario = TSkypeSimProcess::Scenario();
        scenario["authorization"] = "ask";
        QVERIFY(StartSim(scenario));
        QVERIFY(Link->Transport.Register());
        Link->Window = Sim->Owner();

        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Attaches, (QList<TAttach>{{Sim->Owner(), PendingAuthorization}}));
        // Waiting three periods shows PendingAuthorization is not repeated; a PING meanwhile is
        // answered with ERROR 68 rather than failing the send.
        QTest::qWait(3 * TDBusSkypeTransport::PendingAfterMs); // reported once per call, not again
        QCOMPARE(Link->Attaches.size(), 1);
        QCOMPARE(Link->Transport.Send(Link->Window, "PING"), true);
        QCOMPARE(Link->Data, QByteArrayList{"ERROR 68"}); // nothing is allowed before the user says so

        QCOMPARE(Control("SetAuthorization", {decision}), QString());
        QCOMPARE(Control("ReleaseAuthorization"), "1");
        QTRY_COMPARE(Link->Attaches.size(), 2);
        QCOMPARE(Link->Attaches.constLast(), (TAttach{Sim->Owner(), status}));
        const QByteArray expected = status == Success ? "PONG" : "ERROR 68";
        // After the final answer, PING gets PONG only when attaching was allowed.
        QCOMPARE(Link->SendAndCollect("PING"), QByteArrayList{expected});
    }

    // NAME is the attach request: attached already, the program asks nothing more (Skype would
    // answer and announce itself anew).
    void noSecondNameWhileAttached() {
        ATTACH();
        // Broadcast still finds one Skype but sends no NAME; the PING round trip comes first so
        // that any NAME it did send would already be counted.
        QCOMPARE(Link->Transport.Broadcast(), 1);
        QCOMPARE(Link->SendAndCollect("PING"), QByteArrayList{"PONG"});
        QCOMPARE(Received("NAME OrviTest"), 1);
        QTest::qWait(2 * TDBusSkypeTransport::PendingAfterMs);
        QVERIFY(Link->Attaches.isEmpty());
        QCOMPARE(Link->Data, QByteArrayList{"PONG"});
    }

    // While Skype asks its user, further attach requests wait for that one answer.
    void oneNameWhileSkypeAsksItsUser() {
        QJsonObject scenario = TSkypeSimProcess::Scenario();
        scenario["authorization"] = "ask";
        QVERIFY(StartSim(scenario));
        QVERIFY(Link->Transport.Register());
        Link->Window = Sim->Owner();
        // Three broadcasts during one pending question must result in a single NAME, one Success
        // and one set of three announcements.
        for (int tick = 0; tick < 3; ++tick)
            QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Attaches, (QList<TAttach>{{Sim->Owner(), PendingAuthorization}}));
        QCOMPARE(Control("ReleaseAuthorization"), "1");
        QTRY_COMPARE(Link->Attaches.size(), 2);
        QCOMPARE(Link->Attaches.constLast(), (TAttach{Sim->Owner(), Success}));
        QCOMPARE(Received("NAME OrviTest"), 1);
        QTRY_COMPARE(Link->Data.size(), 3); // announced once
    }

    // A command waits as long as the time limit set, and no longer.
    void sendTimeLimit() {
        // The slow Skype lives on its own thread and its own bus connection, so its sleep cannot
        // block the test's connection; Window is that connection's unique name.
        QThread thread;
        TSlowSkype slow;
        slow.moveToThread(&thread);
        thread.start();
        QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "slowskype");
        QVERIFY(peer.registerObject("/com/Skype", &slow, QDBusConnection::ExportAllSlots));
        QVERIFY(Link->Transport.Register());
        Link->Window = peer.baseService();

        // The default limit is checked before it is changed, since the same transport is used for
        // both sends.
        QCOMPARE(Link->Transport.SendTimeLimit(), TDBusSkypeTransport::DefaultSendTimeLimitMs);
        Link->Transport.SetSendTimeLimit(TSlowSkype::AnswerAfterMs / 4);
        QCOMPARE(Link->Transport.Send(Link->Window, "PING"), false);
        Link->Transport.SetSendTimeLimit(10 * TSlowSkype::AnswerAfterMs);
        QCOMPARE(Link->SendAndCollect("PING"), QByteArrayList{"PONG"});

        // Teardown runs in reverse order: unexport, drop the connection, then stop the thread.
        peer.unregisterObject("/com/Skype");
        QDBusConnection::disconnectFromBus("slowskype");
        thread.quit();
        thread.wait();
    }

    void skypeStartedAfterTheProgram() {
        QVERIFY(Link->Transport.Register());
        // With no Skype on the bus, Broadcast finds no one and nothing is reported, even after
        // waiting.
        QCOMPARE(Link->Transport.Broadcast(), 0); // nobody to answer
        QTest::qWait(2 * TDBusSkypeTransport::PendingAfterMs);
        QVERIFY(Link->Attaches.isEmpty());

        QVERIFY(StartSim());
        Link->Window = Sim->Owner();
        // A Skype appearing later is reported as Available without being asked; attaching still
        // takes a Broadcast.
        QTRY_COMPARE(Link->Attaches, (QList<TAttach>{{Sim->Owner(), Available}}));
        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Attaches.size(), 2);
        QCOMPARE(Link->Attaches.constLast(), (TAttach{Sim->Owner(), Success}));
        QCOMPARE(Link->SendAndCollect("PING"), QByteArrayList{"PONG"});
    }

    void skypeQuitting() {
        ATTACH();
        // The name is kept so the reports and the failing Send can be checked after skypesim has
        // gone.
        const QString window = Sim->Owner();
        QCOMPARE(Control("Quit"), QString());
        QVERIFY(Sim->WaitForExit());
        QTRY_COMPARE(Link->Attaches, (QList<TAttach>{{window, NotAvailable}}));
        QCOMPARE(Link->Transport.Send(window, "PING"), false);
        QCOMPARE(Link->Transport.Broadcast(), 0);
    }

    void logOutAndInAgain() {
        ATTACH();
        QCOMPARE(Control("LogOut"), QString());
        // Logging out is seen as two notifications. A later PING gets ERROR 68, and Broadcast
        // still reaches Skype but is answered NotAvailable.
        QTRY_COMPARE(Link->Data, (QByteArrayList{"USERSTATUS LOGGEDOUT", "CONNSTATUS LOGGEDOUT"}));
        QCOMPARE(Link->SendAndCollect("PING"),
                 QByteArrayList{"ERROR 68"}); // the attachment went with the user
        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Attaches, (QList<TAttach>{{Sim->Owner(), NotAvailable}}));

        Link->Attaches.clear();
        // After LogIn the transport reports NotAvailable then Available, and a third report,
        // Success, follows the next Broadcast.
        QCOMPARE(Control("LogIn"), QString());
        // The API goes and comes back, so the program learns that it can attach again.
        QTRY_COMPARE(Link->Attaches,
                     (QList<TAttach>{{Sim->Owner(), NotAvailable}, {Sim->Owner(), Available}}));
        QCOMPARE(Link->Transport.Broadcast(), 1);
        QTRY_COMPARE(Link->Attaches.size(), 3);
        QCOMPARE(Link->Attaches.constLast(), (TAttach{Sim->Owner(), Success}));
    }

    void notifyFromAnotherPeerIsIgnored() {
        ATTACH();
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "other");
        QVERIFY(other.isConnected());
        // A Notify sent from another connection straight to the transport's client path. The real
        // notification that follows must arrive alone, so the fake is dropped, not delayed and not
        // filed as a stranger's.
        QDBusMessage fake =
            QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                           TDBusSkypeTransport::ClientPath, "com.Skype.API.Client", "Notify");
        fake << QStringLiteral("CALL 1 STATUS RINGING");
        QVERIFY(other.send(fake));
        QCOMPARE(Control("SetUserStatus", {"AWAY"}), QString());
        QTRY_COMPARE(Link->Data, QByteArrayList{"USERSTATUS AWAY"});
        QVERIFY(Link->Strangers.isEmpty());
        QDBusConnection::disconnectFromBus("other");
    }

    // Memory is given back once a burst of notifications has been handled and the bus is quiet again;
    // the notifications of a normal run never cause it.
    void memoryGivenBackAfterABurst() {
        ATTACH();
        int givenBack = 0;
        Link->Transport.GiveBackMemory = [&] { ++givenBack; };
        // The count is 200 above the threshold. The messages are sent without waiting for replies,
        // so they arrive as one burst.
        const int burst = TDBusSkypeTransport::GiveBackAfterNotifications + 200;
        QDBusConnection bus = QDBusConnection::sessionBus();
        for (int i = 0; i < burst; ++i) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                TSkypeSimProcess::Service, "/org/orvi/SkypeSim", "org.orvi.SkypeSim", "RawNotify");
            call << QStringLiteral("USER bob ONLINESTATUS %1").arg(i % 2 ? "AWAY" : "ONLINE");
            bus.send(call);
        }
        QTRY_COMPARE_WITH_TIMEOUT(Link->Data.size(), burst, 60000);
        // Up to 60 s for the burst to be handled, then up to 20 s for at least one give-back.
        QTRY_VERIFY_WITH_TIMEOUT(givenBack >= 1, 20000);
        const int afterBurst = givenBack;

        // A few notifications, then quiet: nothing more to give back.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(Control("RawNotify", {"USER carol ONLINESTATUS DND"}), QString());
        // Twenty blocking notifications stay below the threshold. Waiting eight quiet periods
        // shows no further give-back.
        QTRY_COMPARE(Link->Data.size(), burst + 20);
        QTest::qWait(8 * TDBusSkypeTransport::QuietPeriodMs);
        QCOMPARE(givenBack, afterBurst);
    }

    void replyArrivesBeforeSendReturns_data() {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QString>("reply"); // a pattern of the whole reply
        // exact escapes the text so "+" and "." match literally; the dialog row is a raw pattern
        // because its name ends in 16 random hex digits.
        auto exact = [](const char *text) { return QRegularExpression::escape(QString::fromUtf8(text)); };
        QTest::newRow("ping") << QByteArray("PING") << exact("PONG");
        // Asked for protocol 9, skypesim answers 4.
        QTest::newRow("protocol") << QByteArray("PROTOCOL 9") << exact("PROTOCOL 4");
        QTest::newRow("user handle") << QByteArray("GET CURRENTUSERHANDLE")
                                     << exact("CURRENTUSERHANDLE alice");
        QTest::newRow("friends") << QByteArray("SEARCH FRIENDS") << exact("USERS bob, carol, +15551234567");
        QTest::newRow("version") << QByteArray("GET SKYPEVERSION") << exact("SKYPEVERSION 2.0.0.81");
        QTest::newRow("privilege") << QByteArray("GET PRIVILEGE SKYPEOUT")
                                   << exact("PRIVILEGE SKYPEOUT TRUE");
        QTest::newRow("balance") << QByteArray("GET PROFILE PSTN_BALANCE")
                                 << exact("PROFILE PSTN_BALANCE 207");
        QTest::newRow("status") << QByteArray("GET USERSTATUS") << exact("USERSTATUS ONLINE");
        QTest::newRow("set status") << QByteArray("SET USERSTATUS DND") << exact("USERSTATUS DND");
        QTest::newRow("full name") << QByteArray("GET USER bob FULLNAME")
                                   << exact("USER bob FULLNAME Bob Smith");
        QTest::newRow("default property")
            << QByteArray("GET USER carol ISBLOCKED") << exact("USER carol ISBLOCKED FALSE");
        QTest::newRow("mute") << QByteArray("SET MUTE ON") << exact("MUTE ON");
        QTest::newRow("dialog") << QByteArray("CHAT CREATE bob")
                                << "CHAT #alice/\\$bob;[0-9a-f]{16} STATUS DIALOG";
        // The trailing blank of the command comes back in the reply.
        QTest::newRow("open") << QByteArray("OPEN IM bob ") << exact("OPEN IM bob ");
        QTest::newRow("unknown") << QByteArray("DANCE") << exact("ERROR 2 Unknown command");
        QTest::newRow("no such call")
            << QByteArray("SET CALL 999 STATUS FINISHED") << exact("ERROR 19 Invalid call id");
        QTest::newRow("no such chat")
            << QByteArray("ALTER CHAT #x SETTOPIC t") << exact("ERROR 105 Invalid chat name");
    }
    void replyArrivesBeforeSendReturns() {
        QFETCH(QByteArray, command);
        QFETCH(QString, reply);
        ATTACH();
        // Read at once: no event loop has run between the send and this check.
        const QByteArrayList received = Link->SendAndCollect(command);
        QCOMPARE(received.size(), 1);
        QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(reply)).match(received[0]).hasMatch(),
                 received[0].constData());
    }

    void notificationsArrivingDuringSendComeAfterIt() {
        ATTACH();
        // The ringing notification is waiting here when the PING goes out; it must not run nested
        // inside that send, but after it.
        const QByteArray id = Control("Ring", {"carol"}).toUtf8();
        QThread::msleep(100); // time for it to come in, with no event loop running
        QVERIFY(Link->Data.isEmpty());
        // The PING reply alone is collected; the waiting notification is handled only once QTRY
        // runs the event loop.
        QCOMPARE(Link->SendAndCollect("PING"), QByteArrayList{"PONG"});
        QTRY_COMPARE(Link->Data, (QByteArrayList{"PONG", "CALL " + id + " STATUS RINGING"}));
    }

    // end is the status word sent to end the call, kept with any leading blanks. ended is
    // skypesim's answer: FINISHED once answered, CANCELLED before that, none for a refused call.
    void placedCallWalksItsStates_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QStringList>("states");
        QTest::addColumn<QByteArray>("end"); // the status word sent to end it, empty for none
        QTest::addColumn<QString>("ended");
        QTest::newRow("answered, ended with two blanks")
            << QByteArray("bob") << QStringList{"ROUTING", "RINGING", "INPROGRESS"} << QByteArray(" FINISHED")
            << "FINISHED";
        QTest::newRow("phone number rings on")
            << QByteArray("+15551234567") << QStringList{"ROUTING", "EARLYMEDIA"} << QByteArray("FINISHED")
            << "CANCELLED";
        QTest::newRow("refused") << QByteArray("carol") << QStringList{"ROUTING", "RINGING", "REFUSED"}
                                 << QByteArray() << "";
        QTest::newRow("cancelled before the answer")
            << QByteArray("dave") << QStringList{"ROUTING", "RINGING"} << QByteArray("FINISHED")
            << "CANCELLED";
    }
    void placedCallWalksItsStates() {
        QFETCH(QByteArray, target);
        QFETCH(QStringList, states);
        QFETCH(QByteArray, end);
        QFETCH(QString, ended);
        ATTACH();
        // The first reply is always UNPLACED with the new id, followed by the states as
        // notifications.
        const QByteArrayList placed = Link->SendAndCollect("CALL " + target);
        QCOMPARE(placed.size(), 1);
        const QRegularExpressionMatch match =
            QRegularExpression("^CALL (\\d+) STATUS UNPLACED$").match(placed[0]);
        QVERIFY2(match.hasMatch(), placed[0].constData());
        const QByteArray id = match.captured(1).toUtf8();

        QByteArrayList expected = placed;
        for (const QString &state : states)
            expected.append("CALL " + id + " STATUS " + state.toUtf8());
        QTRY_COMPARE(Link->Data, expected);
        if (!end.isEmpty())
            QCOMPARE(Link->SendAndCollect("SET CALL " + id + " STATUS " + end),
                     QByteArrayList{"CALL " + id + " STATUS " + ended.toUtf8()});
        // Nothing moves an ended call on: a pending answer stays unheard.
        QTest::qWait(1200);
        QCOMPARE(Link->Data.size(), expected.size() + (end.isEmpty() ? 0 : 1));
    }

    void incomingCallAnsweredAndJoined() {
        ATTACH();
        const QString ringing = Control("Ring", {"bob"});
        const QByteArray id = ringing.toUtf8();
        // An incoming call never reports ROUTING: that would mark it as the program's own.
        QTRY_COMPARE(Link->Data, QByteArrayList{"CALL " + id + " STATUS RINGING"});
        QCOMPARE(Link->SendAndCollect("GET CALL " + id + " PARTNER_HANDLE"),
                 QByteArrayList{"CALL " + id + " PARTNER_HANDLE bob"});
        QCOMPARE(Link->SendAndCollect("SET CALL " + id + " STATUS INPROGRESS"),
                 QByteArrayList{"CALL " + id + " STATUS INPROGRESS"});
        // The second word of "CALL <id> STATUS UNPLACED" is the id of the new outgoing call,
        // joined to the answered call next.
        const QByteArray forwarded = Link->SendAndCollect("CALL +15551234567").value(0).split(' ').value(1);
        QCOMPARE(Link->SendAndCollect("SET CALL " + id + " JOIN_CONFERENCE " + forwarded),
                 QByteArrayList{"CALL " + id + " CONF_ID " + forwarded});
        // Skypesim ends the call itself; answering it afterwards must give an error reply.
        QCOMPARE(Control("EndCall", {ringing.toInt()}), QString());
        QTRY_VERIFY(Link->Data.contains("CALL " + id + " STATUS FINISHED"));
        QVERIFY(Control("AnswerCall", {ringing.toInt()}).startsWith("error: "));
    }

    // The whole link: the component over the D-Bus backend, attaching, answering, re-attaching.
    void skypeControlOverTheBus() {
        QVERIFY(StartSim());
        TDBusSkypeTransport transport("Orvi");
        TSkypeControl skype(transport);
        QVERIFY(skype.Hooked);
        skype.AutoReAttach = true;
        int successes = 0, pongs = 0;
        QByteArray handle;
        QList<TSkypeConnStatus> connStatuses;
        QList<QByteArray> friends;
        QByteArrayList callStatuses;
        skype.OnAttachSuccess = [&](TSkypeControl &) { ++successes; };
        skype.OnCurrentUserHandle = [&](const QByteArray &userHandle) { handle = userHandle; };
        skype.OnConnStatus = [&](TSkypeConnStatus status) { connStatuses.append(status); };
        skype.OnPong = [&](TSkypeControl &) { ++pongs; };
        skype.OnSearchResult = [&](TSkypeSearchType, QList<QByteArray> list) { friends = list; };
        skype.OnCallInfo = [&](int, TSkypeCallProperty property, const QByteArray &data) {
            if (property == cpStatus) callStatuses.append(data);
        };

        // Attach(4) returns 1 and the protocol settles at 4; success is counted once the reply
        // arrives.
        QCOMPARE(skype.Attach(4), 1);
        QTRY_COMPARE(successes, 1);
        QCOMPARE(skype.SkypeWindow, Sim->Owner());
        // The announcements are taken: they are not mistaken for a stranger's.
        QTRY_COMPARE(handle, QByteArray("alice"));
        QCOMPARE(connStatuses, QList<TSkypeConnStatus>{csOnline});
        QCOMPARE(skype.Protocol, 4);

        // Attaching again while attached asks Skype nothing.
        QCOMPARE(skype.Attach(4), 1);
        QVERIFY(skype.Ping());
        QCOMPARE(pongs, 1);
        QCOMPARE(Received("NAME Orvi"), 1);
        QCOMPARE(successes, 1);
        // friends is compared without waiting, because the reply arrives before Search returns.
        skype.Search(stFriends, "");
        QCOMPARE(friends, (QList<QByteArray>{"bob", "carol", "+15551234567"}));
        skype.PlaceCall("bob");
        // Call statuses come through OnCallInfo, from UNPLACED through INPROGRESS.
        QTRY_COMPARE(callStatuses, (QByteArrayList{"UNPLACED", "ROUTING", "RINGING", "INPROGRESS"}));

        // A new log-in brings the API back, and the component attaches again by itself.
        QCOMPARE(Control("LogOut"), QString());
        QTRY_COMPARE(connStatuses.constLast(), csLoggedOut);
        QCOMPARE(Control("LogIn"), QString());
        QTRY_COMPARE(successes, 2);
        QTRY_COMPARE(connStatuses.constLast(), csOnline);
        QVERIFY(skype.Ping());
        QCOMPARE(pongs, 2);
        // One NAME for each of the two attachments.
        QCOMPARE(Received("NAME Orvi"), 2);
    }

    // Protocol 4 names messages CHATMESSAGE in notifications; protocol 2 uses MESSAGE.
    void chatMessagesBothWays_data() {
        QTest::addColumn<QByteArray>("protocol");
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("chat messages") << QByteArray("PROTOCOL 4") << QByteArray("CHATMESSAGE");
        QTest::newRow("old instant messages") << QByteArray("PROTOCOL 2") << QByteArray("MESSAGE");
    }
    void chatMessagesBothWays() {
        QFETCH(QByteArray, protocol);
        QFETCH(QByteArray, word);
        ATTACH();
        Link->SendAndCollect(protocol);
        // Non-ASCII text with double and trailing blanks must come back byte for byte as UTF-8.
        const QString text = QStringLiteral("grüße ☺  with  blanks ");
        const QByteArray id = Control("ContactWrites", {"bob", text}).toUtf8();
        QTRY_COMPARE(Link->Data.constLast(), word + " " + id + " STATUS RECEIVED");
        QCOMPARE(Link->SendAndCollect("GET CHATMESSAGE " + id + " BODY"),
                 QByteArrayList{"CHATMESSAGE " + id + " BODY " + text.toUtf8()});

        // A command far beyond the old 1024-byte buffer goes whole.
        const QByteArray longText = QByteArray(3000, 'x') + "ü";
        // The reply says SENDING; a SENT notification with the same words follows, and its second
        // word is the message id.
        const QByteArrayList sending = Link->SendAndCollect("MESSAGE carol " + longText);
        QCOMPARE(sending.size(), 1);
        QVERIFY(sending[0].startsWith(word + " ") && sending[0].endsWith(" STATUS SENDING"));
        const QByteArray sent = QByteArray(sending[0]).replace("SENDING", "SENT");
        QTRY_COMPARE(Link->Data.constLast(), sent);
        const QByteArray messageId = sent.split(' ').value(1);
        QCOMPARE(Link->SendAndCollect("GET CHATMESSAGE " + messageId + " BODY"),
                 QByteArrayList{"CHATMESSAGE " + messageId + " BODY " + longText});

        // Every command is logged, in order, whole.
        const QStringList commands = Sim->Control("Commands").arguments().value(0).toStringList();
        QCOMPARE(commands.value(0), "NAME OrviTest");
        QVERIFY(commands.contains(QString::fromUtf8("MESSAGE carol " + longText)));
        // ClearCommands empties the log, as the empty list read back shows.
        QCOMPARE(Control("ClearCommands"), QString());
        QCOMPARE(Sim->Control("Commands").arguments().value(0).toStringList(), QStringList());
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDBusSkypeTransport)
#include "tst_DBusSkypeTransport.moc"
