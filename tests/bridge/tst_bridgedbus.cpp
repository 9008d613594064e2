// The bridge on a session bus with the fake link: clients attach and hear the announcements, chat
// goes both ways to every attached client, an application not allowed is refused, clients stay
// attached while the XMPP connection drops and returns, and Orvi's own link reads every reply.

#include "BridgeCommands.h"
#include "BridgeSkypeApi.h"
#include "FakeXmppLink.h"
#include "extras/VersionFile.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "skype/SkypeControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSemaphore>
#include <QtTest>

#include <functional>
#include <memory>

// Waits until the client has heard exactly these, then forgets them.
#define HEARD(client, texts)                                                                                 \
    do {                                                                                                     \
        QTRY_COMPARE((client).Heard, texts);                                                                 \
        (client).Take();                                                                                     \
    } while (false)

namespace {
// The bridge with its fake link on a thread and a bus connection of its own, as it would run in
// its own process: clients on this thread may block in Invoke while it answers.
class TBridgeThread : public QThread {
public:
    // quit ends the event loop in run and wait joins the thread, so the bridge objects on run's
    // stack are destroyed on the bridge thread before this object goes.
    ~TBridgeThread() override {
        quit();
        wait();
    }
    // Blocks until run has built the bridge and called Start; the pointers are set before the
    // semaphore is released, so they can be read once acquire returns.
    bool Begin() {
        start();
        Ready.acquire();
        return Started;
    }
    // Runs fn on the bridge's thread and waits for it.
    void Do(const std::function<void()> &fn) {
        // Commands was created on the bridge thread, so the blocking queued call runs fn there and
        // returns only when fn has finished. The lambdas may therefore capture locals by
        // reference, but Do must never be called from the bridge thread itself, or it deadlocks.
        QMetaObject::invokeMethod(Commands, fn, Qt::BlockingQueuedConnection);
    }

    // These point at objects on run's stack and are valid only between Begin and the destructor.
    TFakeXmppLink *Link = nullptr;
    TBridgeCommands *Commands = nullptr;
    TBridgeSkypeApi *Api = nullptr;

protected:
    void run() override {
        {
            // A named connection of the bridge's own, so its D-Bus traffic is handled on this
            // thread, apart from the clients' connections.
            const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "bridge");
            TFakeXmppLink link;
            // A roster of two: bob on the own server with a full name, and carol on another server
            // with no name; bob shows as away. orviLink and connectionDropsAndReturns expect
            // exactly these.
            link.Items = {{"bob@example.org", "Bob Smith", "both"}, {"carol@other.org", "", "to"}};
            link.Shows = {{"bob@example.org", TXmppShow::Away}};
            TBridgeCommands commands(link);
            // Only these two application names may attach, so refused's "Spyware" is turned away.
            TBridgeSkypeApi api(commands, {"Orvi", "TestClient"}, bus);
            Link = &link;
            Commands = &commands;
            Api = &api;
            Started = api.Start();
            Ready.release();
            exec();
        }
        // Runs after the inner block, so the bridge and its copy of the connection are gone before
        // the named connection is closed.
        QDBusConnection::disconnectFromBus("bridge");
    }

private:
    QSemaphore Ready;
    bool Started = false;
};

// A client of the desktop API on its own bus connection: what it hears, and its commands.
class TClient : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.Skype.API.Client")
public:
    // Each client has its own named connection, so the bridge sees a distinct unique name for
    // each. The object is exported at /com/Skype/Client, the path the bridge calls Notify on.
    explicit TClient(const QString &name)
        : Name(name), Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)) {
        Bus.registerObject("/com/Skype/Client", this, QDBusConnection::ExportAllSlots);
    }
    ~TClient() override {
        Bus.unregisterObject("/com/Skype/Client");
        QDBusConnection::disconnectFromBus(Name);
    }
    // A blocking call to the bridge's Invoke with a ten-second timeout. A D-Bus failure comes back
    // as a string, so a comparison shows the failure instead of an empty reply.
    QString Invoke(const QString &command) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(TBridgeSkypeApi::Service, "/com/Skype", "com.Skype.API", "Invoke");
        call << command;
        const QDBusMessage reply = Bus.call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : "D-Bus error: " + reply.errorMessage();
    }
    // The unique name of this client's connection, the form in which the bridge's Clients list
    // names it.
    QString UniqueName() const { return Bus.baseService(); }
    // Everything heard so far, which is then forgotten.
    QStringList Take() { return std::exchange(Heard, {}); }

    // Grows only through Notify, which runs when this thread's event loop turns, as it does inside
    // the QTRY macros.
    QStringList Heard;

public Q_SLOTS:
    // Marked so that no reply is sent for the call, and the bridge never waits on a client.
    Q_NOREPLY void Notify(const QString &text) { Heard.append(text); }

private:
    QString Name;
    QDBusConnection Bus;
};
} // namespace

class TestBridgeDBus : public QObject {
    Q_OBJECT

private:
    // Rebuilt by init before each test and destroyed by cleanup, so no test sees another's clients
    // or messages.
    std::unique_ptr<TBridgeThread> Bridge;

    QStringList Clients() {
        QStringList clients;
        // The client list is read on the bridge thread and sorted here, so the comparison does not
        // depend on the order of attachment.
        Bridge->Do([&] { clients = Bridge->Api->Clients(); });
        clients.sort();
        return clients;
    }

    // Attaches with protocol 4 and takes the announcements.
    void Attach(TClient &client) {
        // NAME is followed by three announcements, which arrive as separate notifications, hence
        // the wait; the client then moves to protocol 4 and discards what it heard.
        QCOMPARE(client.Invoke("NAME TestClient"), "OK");
        QTRY_COMPARE(client.Heard.size(), 3);
        QCOMPARE(client.Invoke("PROTOCOL 4"), "PROTOCOL 4");
        client.Take();
    }

private Q_SLOTS:
    void init() {
        Bridge = std::make_unique<TBridgeThread>();
        QVERIFY(Bridge->Begin());
    }
    void cleanup() { Bridge.reset(); }

    void attach() {
        TClient client("client");
        // Any command before NAME is refused with error 68.
        QCOMPARE(client.Invoke("PING"), "ERROR 68"); // not attached yet
        QCOMPARE(client.Invoke("NAME TestClient"), "OK");
        HEARD(client, (QStringList{"CONNSTATUS ONLINE", "CURRENTUSERHANDLE alice", "USERSTATUS ONLINE"}));
        // A protocol above the highest supported is answered with 8.
        QCOMPARE(client.Invoke("PROTOCOL 99"), "PROTOCOL 8");
        QCOMPARE(client.Invoke("PROTOCOL 4"), "PROTOCOL 4");
        QCOMPARE(client.Invoke("PING"), "PONG");
        // Announced once per client: a second NAME is answered, and nothing else is said before
        // the next news.
        QCOMPARE(client.Invoke("NAME TestClient"), "OK");
        // The presence change runs on the bridge thread; the only notification it brings shows
        // that the second NAME announced nothing.
        Bridge->Do([&] { Bridge->Link->Show("bob@example.org", TXmppShow::Available); });
        HEARD(client, QStringList{"USER bob ONLINESTATUS ONLINE"});
    }

    void refused() {
        TClient stranger("stranger");
        TClient client("client");
        // The warning is expected: it is not printed, and the test fails if it is never emitted.
        QTest::ignoreMessage(QtWarningMsg, "Application \"Spyware\" refused: it is not in the allow list");
        QCOMPARE(stranger.Invoke("NAME Spyware"), "ERROR 68");
        // A refused application stays unattached, so its later commands are refused too.
        QCOMPARE(stranger.Invoke("GET CURRENTUSERHANDLE"), "ERROR 68");
        Attach(client);
        QCOMPARE(Clients(), QStringList{client.UniqueName()});
        Bridge->Do([&] { Bridge->Link->Writes("bob@example.org", "hi"); });
        HEARD(client, QStringList{"CHATMESSAGE 1 STATUS RECEIVED"});
        // A refused application hears none of the traffic.
        QCOMPARE(stranger.Heard, QStringList());
    }

    // Both clients hear every message; one still on protocol 1 hears the old MESSAGE form.
    void chatToEveryClient() {
        TClient first("first");
        TClient second("second");
        Attach(first);
        // This client never sends PROTOCOL, so it stays on the old protocol and hears the MESSAGE
        // form.
        QCOMPARE(second.Invoke("NAME Orvi"), "OK");
        QTRY_COMPARE(second.Heard.size(), 3);
        second.Take();

        // The sender gets SENDING in its reply and later hears only SENT; the other client hears
        // both.
        QCOMPARE(first.Invoke("MESSAGE bob hello bob"), "CHATMESSAGE 1 STATUS SENDING");
        HEARD(first, QStringList{"CHATMESSAGE 1 STATUS SENT"});
        HEARD(second, (QStringList{"MESSAGE 1 STATUS SENDING", "MESSAGE 1 STATUS SENT"}));
        QList<TFakeXmppLink::TSentChat> sent;
        Bridge->Do([&] { sent = Bridge->Link->Sent; });
        // The handle bob is mapped to the address on the own server, and the rest of the line
        // after the handle becomes the body.
        QCOMPARE(sent, (QList<TFakeXmppLink::TSentChat>{{"bob@example.org", "hello bob"}}));

        Bridge->Do([&] { Bridge->Link->Writes("carol@other.org", "hello alice"); });
        HEARD(first, QStringList{"CHATMESSAGE 2 STATUS RECEIVED"});
        HEARD(second, QStringList{"MESSAGE 2 STATUS RECEIVED"});
        // A contact on another server has the handle carol#other.org.
        QCOMPARE(first.Invoke("GET CHATMESSAGE 2 FROM_HANDLE"), "CHATMESSAGE 2 FROM_HANDLE carol#other.org");
        QCOMPARE(second.Invoke("GET MESSAGE 2 BODY"), "MESSAGE 2 BODY hello alice");

        // A status set by one client is news to the other only.
        QCOMPARE(second.Invoke("SET USERSTATUS AWAY"), "USERSTATUS AWAY");
        HEARD(first, QStringList{"USERSTATUS AWAY"});
        QCOMPARE(second.Heard, QStringList());
    }

    void clientLeaves() {
        auto first = std::make_unique<TClient>("first");
        TClient second("second");
        Attach(*first);
        Attach(second);
        QCOMPARE(Clients().size(), 2);
        // Destroying the first client closes its connection; the bridge notices this
        // asynchronously, hence the wait for the list to shrink.
        first.reset();
        QTRY_COMPARE(Clients(), QStringList{second.UniqueName()});
        Bridge->Do([&] { Bridge->Link->Writes("bob@example.org", "still there?"); });
        HEARD(second, QStringList{"CHATMESSAGE 1 STATUS RECEIVED"});
    }

    void connectionDropsAndReturns() {
        TClient client("client");
        Attach(client);
        Bridge->Do([&] { Bridge->Link->GoTo(TXmppConnState::Offline); });
        // Going offline brings both the connection status and the user's own status.
        HEARD(client, (QStringList{"CONNSTATUS OFFLINE", "USERSTATUS OFFLINE"}));
        Bridge->Do([&] { Bridge->Link->GoTo(TXmppConnState::Connecting); });
        HEARD(client, QStringList{"CONNSTATUS CONNECTING"});
        Bridge->Do([&] { Bridge->Link->GoTo(TXmppConnState::Online); });
        // Coming back online repeats both statuses and then every contact's presence: bob is away
        // as in the roster, and carol is offline because no presence was given for her.
        HEARD(client, (QStringList{"CONNSTATUS ONLINE", "USERSTATUS ONLINE", "USER bob ONLINESTATUS AWAY",
                                   "USER carol#other.org ONLINESTATUS OFFLINE"}));
        QCOMPARE(client.Invoke("PING"), "PONG");
        QCOMPARE(Clients(), QStringList{client.UniqueName()});
    }

    // Orvi's link as the program runs it: attachment, the commands sent on PONG, and chat.
    void orviLink() {
        // A named connection of its own, as the program's link would have.
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "orvi");
        {
            TDBusSkypeTransport transport("Orvi", bus);
            TSkypeControl skype(transport);
            QStringList events;
            skype.OnAttachSuccess = [&](TSkypeControl &) { events << "attached"; };
            skype.OnAPINotAvailable = [&](TSkypeControl &) { events << "not available"; };
            skype.OnPong = [&](TSkypeControl &) { events << "pong"; };
            skype.OnConnStatus = [&](TSkypeConnStatus status) { events << "conn " + SkypeWordOf(status); };
            skype.OnUserStatus = [&](TSkypeUserStatus status) { events << "status " + SkypeWordOf(status); };
            skype.OnCurrentUserHandle = [&](const QByteArray &name) { events << "me " + name; };
            skype.OnSearchResult = [&](TSkypeSearchType type, QList<QByteArray> list) {
                events << SkypeWordOf(type) + " " + list.join('|');
            };
            skype.OnUserInfo = [&](const QByteArray &name, TSkypeUserProperty property,
                                   const QByteArray &value) {
                events << "user " + name + " " + SkypeWordOf(property) + " " + value;
            };
            skype.OnChatMsgInfo = [&](int id, TSkypeChatMsgProperty property, const QByteArray &value) {
                events << "chatmsg " + QByteArray::number(id) + " " + SkypeWordOf(property) + " " + value;
            };
            skype.OnVersionInfo = [&](const QByteArray &version) { events << "version " + version; };
            skype.OnPrivilegeInfo = [&](TSkypePrivilege, bool granted) {
                events << QString("skypeout %1").arg(granted);
            };
            skype.OnProfileInfo = [&](TSkypeProfile, const QByteArray &value) {
                events << "balance " + value;
            };
            skype.OnError = [&](int code, const QByteArray &) { events << "error " + QString::number(code); };
            skype.OnNotSupportedError = [&](const QByteArray &message) {
                events << "not supported " + message;
            };

            QVERIFY(skype.Hooked);
            // Attaches with protocol 4; the callbacks must report the attachment and then the
            // three announcements, in that order.
            skype.Attach(4);
            QTRY_COMPARE(events, (QStringList{"attached", "conn ONLINE", "me alice", "status ONLINE"}));
            QCOMPARE(skype.Protocol, 4);
            events.clear();

            QVERIFY(skype.Ping());
            QVERIFY(skype.GetCurrentUserHandle());
            skype.Search(stFriends, QByteArray());
            QVERIFY(skype.GetSkypeVersion());
            skype.GetPrivilege(spSkypeOut);
            skype.GetProfile(spfPSTNBalance);
            skype.GetUserProperty("bob", upOnlineStatus);
            skype.GetUserProperty("carol#other.org", upFullname);
            skype.PlaceCall("bob");
            // These are compared without waiting, so every reply has been handled by the time its
            // call returns. carol has an empty full name because her roster item has none, and
            // placing a call is refused with error 92.
            QCOMPARE(events, (QStringList{"pong", "me alice", "USERS bob|carol#other.org", "version 2.2.0.35",
                                          "skypeout 0", "balance 0", "user bob ONLINESTATUS AWAY",
                                          "user carol#other.org FULLNAME ", "error 92"}));
            // The version the bridge reports passes Orvi's own version check.
            QCOMPARE(VersionFile::SkypeVersionNewEnough("2.2.0.35"), std::optional<bool>(true));
            events.clear();

            QVERIFY(skype.SendIM("bob", "[Auto Response]: away"));
            QTRY_COMPARE(events, (QStringList{"chatmsg 1 STATUS SENDING", "chatmsg 1 STATUS SENT"}));
            events.clear();
            Bridge->Do([&] { Bridge->Link->Writes("bob@example.org", "are you there?"); });
            QTRY_COMPARE(events, QStringList{"chatmsg 2 STATUS RECEIVED"});
            skype.GetChatMessageProperty(2, cmFromHandle);
            skype.GetChatMessageProperty(2, cmBody);
            // The first entry is the RECEIVED notice already checked above, so it is skipped.
            QCOMPARE(events.mid(1),
                     (QStringList{"chatmsg 2 FROM_HANDLE bob", "chatmsg 2 BODY are you there?"}));
            events.clear();

            // The XMPP connection drops and returns: the attachment stays.
            Bridge->Do([&] { Bridge->Link->GoTo(TXmppConnState::Offline); });
            QTRY_COMPARE(events, (QStringList{"conn OFFLINE", "status OFFLINE"}));
            Bridge->Do([&] { Bridge->Link->GoTo(TXmppConnState::Online); });
            // The two offline events from just before are still in the list, so the online pair is
            // read from index 2.
            QTRY_COMPARE(events.mid(2, 2), (QStringList{"conn ONLINE", "status ONLINE"}));
            events.clear();
            QVERIFY(skype.Ping());
            QCOMPARE(events, QStringList{"pong"});
        }
        // Closed after the block, once the transport using the connection has been destroyed.
        QDBusConnection::disconnectFromBus("orvi");
    }
};

QTEST_GUILESS_MAIN(TestBridgeDBus)
#include "tst_bridgedbus.moc"
