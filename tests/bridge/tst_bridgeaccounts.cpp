// A user with one account: a SIP account alone gives calls and no chat, an XMPP account alone chat
// and no calls, each answered as a Skype client without the other feature.

#include "BridgeCalls.h"
#include "FakeCallLink.h"
#include "FakeXmppLink.h"
#include "NoChatLink.h"

#include <QtTest>

#include <memory>

// Each test builds its objects through StartSipOnly or as locals, and cleanup releases them, so no
// state carries from one test function to the next.
class TestBridgeAccounts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFakeCallLink> Link;
    std::unique_ptr<TNoChatLink> NoChat;
    std::unique_ptr<TBridgeCalls> Calls;
    std::unique_ptr<TBridgeCommands> Commands;
    // Holds every notification text from Commands, whatever its audience, because the lambda
    // ignores TAudience.
    QStringList Heard;

    // Builds a bridge with a SIP account only. The fake call link serves as the call side and,
    // wrapped in TNoChatLink, as the chat side. The empty gateway string gives phone numbers no
    // route, which callsWork checks as PRIVILEGE SKYPEOUT FALSE.
    void StartSipOnly(const QString &address) {
        Link = std::make_unique<TFakeCallLink>(address);
        // Starts unregistered, so the first announcements show CONNECTING and OFFLINE until a test
        // calls Register(true).
        Link->Registered = false;
        NoChat = std::make_unique<TNoChatLink>(*Link);
        Calls = std::make_unique<TBridgeCalls>(*Link, QString());
        Commands = std::make_unique<TBridgeCommands>(*NoChat, Calls.get());
        connect(Commands.get(), &TBridgeCommands::Notification, this,
                [this](const QString &text, TAudience) { Heard.append(text); });
    }

private Q_SLOTS:
    // Released in reverse of creation: Commands was given NoChat and a pointer to Calls, and both
    // NoChat and Calls were built on Link.
    void cleanup() {
        Commands.reset();
        Calls.reset();
        NoChat.reset();
        Link.reset();
        Heard.clear();
    }

    // The own name is the address's user part, lower-cased and stripped of port and parameters. A
    // leading plus is escaped to %2b, so the name is not read as a phone number.
    void ownNameFromTheSipAddress_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "sip:Alice@Example.org"
                               << "alice";
        QTest::newRow("port and parameters") << "sips:alice@example.org:5061;transport=tls"
                                             << "alice";
        // A provider's number as the user part is no phone number to call: Orvi must not dial itself.
        QTest::newRow("number as user") << "sip:+4930123456@voip.example.net"
                                        << "%2b4930123456";
    }
    void ownNameFromTheSipAddress() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        StartSipOnly(address);
        QCOMPARE(Commands->OwnName(), name);
        // The handle reported to clients is the same string as OwnName.
        QCOMPARE(Commands->Handle("GET CURRENTUSERHANDLE"), "CURRENTUSERHANDLE " + name);
    }

    // Reachable exactly while registered: that is the account's connection.
    void connectionIsTheRegistration() {
        StartSipOnly("sip:alice@example.org");
        // Announcements are what a client is told on connecting, here while the account is still
        // unregistered.
        QCOMPARE(Commands->Announcements(),
                 (QStringList{"CONNSTATUS CONNECTING", "CURRENTUSERHANDLE alice", "USERSTATUS OFFLINE"}));
        Link->Register(true);
        QCOMPARE(Heard, (QStringList{"CONNSTATUS ONLINE", "USERSTATUS ONLINE"}));
        // The status set here survives the loss of registration: the last re-registration reports
        // DND, not ONLINE.
        QCOMPARE(Commands->Handle("SET USERSTATUS DND"), "USERSTATUS DND");
        Heard.clear();
        Link->Register(false);
        QCOMPARE(Heard, (QStringList{"CONNSTATUS CONNECTING", "USERSTATUS OFFLINE"}));
        Heard.clear();
        Link->Register(true);
        QCOMPARE(Heard, (QStringList{"CONNSTATUS ONLINE", "USERSTATUS DND"}));
    }

    // Without a chat account, lists come back empty, a contact's presence is UNKNOWN, and creating
    // a group chat is refused with error 112.
    void chatWithoutChat_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("friends") << "SEARCH FRIENDS"
                                 << "USERS";
        QTest::newRow("users") << "SEARCH USERS bob"
                               << "USERS";
        QTest::newRow("presence of a contact") << "GET USER bob ONLINESTATUS"
                                               << "USER bob ONLINESTATUS UNKNOWN";
        QTest::newRow("chats") << "SEARCH RECENTCHATS"
                               << "CHATS";
        QTest::newRow("group chat") << "CHAT CREATE bob, carol"
                                    << "ERROR 112 Group chats are not available";
    }
    void chatWithoutChat() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        StartSipOnly("sip:alice@example.org");
        Link->Register(true);
        QCOMPARE(Commands->Handle(command), reply);
    }

    // A message goes nowhere: it fails, as one does that Skype cannot deliver.
    void messageFails() {
        StartSipOnly("sip:alice@example.org");
        Link->Register(true);
        Heard.clear();
        // The reply comes at once and the failure later, so QTRY_VERIFY runs the event loop until
        // it arrives; no SENT may appear for the same message.
        QCOMPARE(Commands->Handle("MESSAGE bob hello"), "CHATMESSAGE 1 STATUS SENDING");
        QTRY_VERIFY(Heard.contains("CHATMESSAGE 1 STATUS FAILED"));
        QVERIFY(!Heard.contains("CHATMESSAGE 1 STATUS SENT"));
    }

    void callsWork() {
        StartSipOnly("sip:alice@example.org");
        Link->Register(true);
        // The bare name is completed with the domain of the own address. This call gets id 12 and
        // the incoming one that follows gets 13.
        QCOMPARE(Commands->Handle("CALL bob"), "CALL 12 STATUS UNPLACED");
        QCOMPARE(Link->Placed, QStringList{"sip:bob@example.org"});
        const int incoming = Link->Arrive("sip:carol@example.org", "Carol");
        QVERIFY(Heard.contains("CALL 13 STATUS RINGING"));
        QCOMPARE(Commands->Handle("SET CALL 13 STATUS INPROGRESS"), "CALL 13 STATUS INPROGRESS");
        // Answering call 13 asks the link to answer the link-side id that Arrive returned.
        QCOMPARE(Link->Answered, QList<int>{incoming});
        // No gateway configured: no phone calls, as Skype without SkypeOut.
        QCOMPARE(Commands->Handle("GET PRIVILEGE SKYPEOUT"), "PRIVILEGE SKYPEOUT FALSE");
    }

    // An XMPP account alone: chat as ever, every call command as from a Skype client without calls.
    void xmppOnlyHasNoCalls_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("call") << "CALL bob"
                              << "ERROR 92 Calls are not available";
        QTest::newRow("call property") << "GET CALL 12 STATUS"
                                       << "ERROR 11 Invalid call id";
        QTest::newRow("answer") << "SET CALL 12 STATUS INPROGRESS"
                                << "ERROR 19 Invalid call id";
        QTest::newRow("active calls") << "SEARCH ACTIVECALLS"
                                      << "CALLS";
        QTest::newRow("SkypeOut") << "GET PRIVILEGE SKYPEOUT"
                                  << "PRIVILEGE SKYPEOUT FALSE";
    }
    // Commands is built from the XMPP link alone, with no TBridgeCalls, so call commands get the
    // errors in the table: a GET on a call id answers error 11, a SET answers error 19.
    void xmppOnlyHasNoCalls() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        TFakeXmppLink xmpp;
        xmpp.GoTo(TXmppConnState::Online);
        TBridgeCommands commands(xmpp);
        QCOMPARE(commands.Handle(command), reply);
        // Chat still works on the same object: the message is accepted, and the fake link's Sent
        // list reaches one entry once the event loop has run.
        QCOMPARE(commands.Handle("MESSAGE bob hi"), "CHATMESSAGE 1 STATUS SENDING");
        QTRY_COMPARE(xmpp.Sent.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBridgeAccounts)
#include "tst_bridgeaccounts.moc"
