// The bridge's command set against a fake XMPP link: the replies, and the notifications that the
// XMPP side's changes turn into.

#include "BridgeCommands.h"
#include "FakeXmppLink.h"

#include <QtTest>

#include <memory>

namespace {
// Notifications as the clients would hear them; "(others) " marks those the caller does not get.
struct TRecorder {
    // Each Notification carries its text and an audience, and anything not meant for All is stored
    // with the "(others) " prefix, so one list can check both kinds. Passing commands as the
    // context object ties the connection's lifetime to the command set, and the lambda also
    // captures this recorder.
    explicit TRecorder(TBridgeCommands &commands) {
        QObject::connect(&commands, &TBridgeCommands::Notification, &commands,
                         [this](const QString &text, TAudience audience) {
                             Heard.append(audience == TAudience::All ? text : "(others) " + text);
                         });
    }
    // Returns everything heard since the last call and leaves the list empty, so each check sees
    // only the notifications raised after the previous one.
    QStringList Take() { return std::exchange(Heard, {}); }
    // Left public because the tests poll it directly with QTRY_COMPARE while waiting for
    // notifications that arrive later from the event loop.
    QStringList Heard;
};
} // namespace

// QtTest runs init before and cleanup after every test function and every data row, so each case
// starts from the same three-contact roster with fresh message ids.
class TestBridgeCommands : public QObject {
    Q_OBJECT

private:
    // The fake link is both the command set's XMPP side and the tests' handle for pushing roster,
    // presence, messages and connection changes, and for reading what was sent.
    std::unique_ptr<TFakeXmppLink> Link;
    // Built on the link in init, so it must be created after Link and destroyed before it.
    std::unique_ptr<TBridgeCommands> Commands;
    // Depends on Commands for its signal connection, so it is created last and destroyed first.
    std::unique_ptr<TRecorder> Recorder;

    // Returns the reply that goes to the client that issued the command.
    QString Handle(const QString &command) { return Commands->Handle(command); }
    // Drains the recorder, so a second call right after returns an empty list.
    QStringList Heard() { return Recorder->Take(); }

private Q_SLOTS:
    void init() {
        Link = std::make_unique<TFakeXmppLink>();
        Link->Items = {{"bob@example.org", "Bob Smith", "both"},
                       {"carol@other.org", "", "to"},
                       {"dave@example.org", "Dave", "none"}};
        Link->Shows = {{"bob@example.org", TXmppShow::Away}};
        Commands = std::make_unique<TBridgeCommands>(*Link);
        Recorder = std::make_unique<TRecorder>(*Commands);
    }
    // Teardown runs in the reverse order of init, so the recorder goes before the commands it
    // listens to, and the commands go before the link they use.
    void cleanup() {
        Recorder.reset();
        Commands.reset();
        Link.reset();
    }

    // Each row pairs one command with its exact reply. replies then checks that none of these
    // commands notifies anyone or touches the XMPP side.
    void replies_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("ping") << "PING"
                              << "PONG";
        QTest::newRow("own name") << "GET CURRENTUSERHANDLE"
                                  << "CURRENTUSERHANDLE alice";
        QTest::newRow("own status") << "GET USERSTATUS"
                                    << "USERSTATUS ONLINE";
        QTest::newRow("connection") << "GET CONNSTATUS"
                                    << "CONNSTATUS ONLINE";
        QTest::newRow("version") << "GET SKYPEVERSION"
                                 << "SKYPEVERSION 2.2.0.35";
        // Subscriptions "both" and "to" count as friends and dave's "none" does not. Entries are
        // joined with ", ".
        QTest::newRow("friends: both ways or theirs granted") << "SEARCH FRIENDS"
                                                              << "USERS bob, carol#other.org";
        // Matches the roster name without regard to case, so "smith" finds "Bob Smith".
        QTest::newRow("users by roster name") << "SEARCH USERS smith"
                                              << "USERS bob";
        // With no match the reply is the bare keyword, with no trailing space.
        QTest::newRow("users none") << "SEARCH USERS zzz"
                                    << "USERS";
        QTest::newRow("full name from the roster") << "GET USER bob FULLNAME"
                                                   << "USER bob FULLNAME Bob Smith";
        // The handle is looked up without regard to case, but the reply gives it in lower case.
        QTest::newRow("name in any case") << "GET USER BOB DISPLAYNAME"
                                          << "USER bob DISPLAYNAME Bob Smith";
        // An empty roster name is still a valid value: the reply ends in a space, not an error.
        QTest::newRow("no roster name") << "GET USER carol#other.org DISPLAYNAME"
                                        << "USER carol#other.org DISPLAYNAME ";
        QTest::newRow("contact's presence") << "GET USER bob ONLINESTATUS"
                                            << "USER bob ONLINESTATUS AWAY";
        // A roster contact with no known presence reads OFFLINE. Someone not on the roster reads
        // UNKNOWN, as the next row shows.
        QTest::newRow("no presence") << "GET USER carol#other.org ONLINESTATUS"
                                     << "USER carol#other.org ONLINESTATUS OFFLINE";
        QTest::newRow("stranger's presence unknown") << "GET USER zed ONLINESTATUS"
                                                     << "USER zed ONLINESTATUS UNKNOWN";
        // The user's own handle reports the user's own status, not a roster entry.
        QTest::newRow("own presence") << "GET USER alice ONLINESTATUS"
                                      << "USER alice ONLINESTATUS ONLINE";
        // "both" gives 3, "none" gives 2, and someone not on the roster gives 0.
        QTest::newRow("friend") << "GET USER bob BUDDYSTATUS"
                                << "USER bob BUDDYSTATUS 3";
        QTest::newRow("pending") << "GET USER dave BUDDYSTATUS"
                                 << "USER dave BUDDYSTATUS 2";
        QTest::newRow("stranger") << "GET USER zed BUDDYSTATUS"
                                  << "USER zed BUDDYSTATUS 0";
        // bob's "both" gives TRUE and carol's "to" gives FALSE.
        QTest::newRow("they see us") << "GET USER bob ISAUTHORIZED"
                                     << "USER bob ISAUTHORIZED TRUE";
        QTest::newRow("they do not") << "GET USER carol#other.org ISAUTHORIZED"
                                     << "USER carol#other.org ISAUTHORIZED FALSE";
        QTest::newRow("no call equipment") << "GET USER bob HASCALLEQUIPMENT"
                                           << "USER bob HASCALLEQUIPMENT FALSE";
        QTest::newRow("empty profile field") << "GET USER bob CITY"
                                             << "USER bob CITY ";
        QTest::newRow("unknown property") << "GET USER bob SHOESIZE"
                                          << "ERROR 10 Invalid property";
        // A handle written with "#" and the user's own domain is refused, because that domain's
        // handles are the bare names.
        QTest::newRow("name of nobody") << "GET USER bob#example.org FULLNAME"
                                        << "ERROR 26 Invalid user handle";
        QTest::newRow("no name") << "GET USER"
                                 << "ERROR 26 Invalid user handle";
        QTest::newRow("no SkypeOut") << "GET PRIVILEGE SKYPEOUT"
                                     << "PRIVILEGE SKYPEOUT FALSE";
        QTest::newRow("unknown privilege") << "GET PRIVILEGE FLY"
                                           << "ERROR 40 Unknown privilege";
        QTest::newRow("no balance") << "GET PROFILE PSTN_BALANCE"
                                    << "PROFILE PSTN_BALANCE 0";
        QTest::newRow("unknown profile property") << "GET PROFILE MOOD"
                                                  << "ERROR 551 Unknown profile property";
        QTest::newRow("microphone") << "GET MUTE"
                                    << "MUTE OFF";
        // Calls are refused the same way whether the target is a contact or a phone number.
        QTest::newRow("call") << "CALL bob"
                              << "ERROR 92 Calls are not available";
        QTest::newRow("phone call") << "CALL +15551234567"
                                    << "ERROR 92 Calls are not available";
        // Asking about a call id and changing one fail with different error numbers, 11 and 19.
        QTest::newRow("call property") << "GET CALL 12 STATUS"
                                       << "ERROR 11 Invalid call id";
        QTest::newRow("call change") << "SET CALL 12 STATUS FINISHED"
                                     << "ERROR 19 Invalid call id";
        QTest::newRow("calls") << "SEARCH ACTIVECALLS"
                               << "CALLS";
        QTest::newRow("voicemail") << "VOICEMAIL bob"
                                   << "ERROR 110 Voicemail is not available";
        QTest::newRow("file transfer") << "OPEN FILETRANSFER bob"
                                       << "ERROR 69 There are no windows to open";
        QTest::newRow("chat window") << "OPEN IM bob hi"
                                     << "ERROR 69 There are no windows to open";
        QTest::newRow("focus") << "FOCUS"
                               << "ERROR 69 There are no windows to open";
        QTest::newRow("group chat") << "CHAT CREATE bob, dave"
                                    << "ERROR 112 Group chats are not available";
        // A handle that cannot be mapped to a contact is rejected before the group-chat refusal is
        // reached.
        QTest::newRow("chat of nobody") << "CHAT CREATE bob%zz"
                                        << "ERROR 26 Invalid user handle";
        // The name has the shape a real chat gets in sendMessage, but no such chat was ever
        // created.
        QTest::newRow("unknown chat") << "GET CHAT #alice/$bob;0000000000000000 MEMBERS"
                                      << "ERROR 105 Invalid chat name";
        QTest::newRow("unknown chat message") << "GET CHATMESSAGE 99 BODY"
                                              << "ERROR 14 Invalid message id";
        QTest::newRow("chat message id not a number") << "GET CHATMESSAGE x BODY"
                                                      << "ERROR 14 Invalid message id";
        QTest::newRow("status no user can pick") << "SET USERSTATUS LOGGEDOUT"
                                                 << "ERROR 28 Unknown userstatus";
        QTest::newRow("message without text") << "MESSAGE bob"
                                              << "ERROR 43 Cannot send empty message";
        // One character over MaxMessageLength is refused, and the error text spells the limit out.
        QTest::newRow("message too long")
            << "MESSAGE bob " + QString(TBridgeCommands::MaxMessageLength + 1, 'x')
            << "ERROR 1 The message is longer than 32768 characters";
        // The target must be one handle. This comma-joined pair is refused as an invalid handle.
        QTest::newRow("message to nobody") << "MESSAGE bob,carol hi"
                                           << "ERROR 26 Invalid user handle";
        QTest::newRow("unknown command") << "FLY bob"
                                         << "ERROR 2 Unknown command";
        // An empty line is treated like any unrecognised command.
        QTest::newRow("empty command") << ""
                                       << "ERROR 2 Unknown command";
        QTest::newRow("unknown search") << "SEARCH STARS"
                                        << "ERROR 3 Search: unknown WHAT";
        QTest::newRow("unknown get") << "GET WEATHER"
                                     << "ERROR 7 GET: invalid WHAT";
    }
    // Besides the reply, each row must leave no notification, no outgoing chat and no change to
    // the user's own show.
    void replies() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        QCOMPARE(Handle(command), reply);
        QCOMPARE(Heard(), QStringList());
        QVERIFY(Link->Sent.isEmpty());
        QVERIFY(Link->OwnShows.isEmpty());
    }

    // The text after the handle is sent verbatim, including the doubled and trailing spaces.
    // Message ids count from 1 in each fresh fixture. The caller gets SENDING in the reply and the
    // other clients get it as a notification. SENT comes later to everyone, which is why
    // QTRY_COMPARE keeps the event loop running until it arrives.
    void sendMessage() {
        QCOMPARE(Handle("MESSAGE bob hello  there "), "CHATMESSAGE 1 STATUS SENDING");
        QCOMPARE(Handle("MESSAGE carol#other.org hi"), "CHATMESSAGE 2 STATUS SENDING");
        QCOMPARE(Link->Sent, (QList<TFakeXmppLink::TSentChat>{{"bob@example.org", "hello  there "},
                                                              {"carol@other.org", "hi"}}));
        QCOMPARE(Heard(), (QStringList{"(others) CHATMESSAGE 1 STATUS SENDING",
                                       "(others) CHATMESSAGE 2 STATUS SENDING"}));
        // The outcome follows the reply.
        QTRY_COMPARE(Recorder->Heard,
                     (QStringList{"CHATMESSAGE 1 STATUS SENT", "CHATMESSAGE 2 STATUS SENT"}));
        QCOMPARE(Handle("GET CHATMESSAGE 1 FROM_HANDLE"), "CHATMESSAGE 1 FROM_HANDLE alice");
        QCOMPARE(Handle("GET CHATMESSAGE 1 BODY"), "CHATMESSAGE 1 BODY hello  there ");
        QCOMPARE(Handle("GET CHATMESSAGE 1 STATUS"), "CHATMESSAGE 1 STATUS SENT");
        // The chat name is whatever follows the reply's fixed prefix.
        const QString chat =
            Handle("GET CHATMESSAGE 1 CHATNAME").mid(QStringLiteral("CHATMESSAGE 1 CHATNAME ").size());
        // The chat name is "#" plus the user's handle, "/$" plus the contact's handle, then ";"
        // and 16 hex digits.
        QVERIFY2(QRegularExpression("^#alice/\\$bob;[0-9a-f]{16}$").match(chat).hasMatch(), qPrintable(chat));
        QCOMPARE(Handle("GET CHAT " + chat + " MEMBERS"), "CHAT " + chat + " MEMBERS alice bob");
        // Creating a chat with a contact who already has one returns that existing chat.
        QCOMPARE(Handle("CHAT CREATE bob"), "CHAT " + chat + " STATUS DIALOG");
        QCOMPARE(Handle("SEARCH CHATMESSAGES"), "CHATMESSAGES 1, 2");
    }

    // Going offline raises its own notifications (see connectionDropsAndReturns), and the first
    // Heard call throws them away.
    void sendMessageOffline() {
        Link->GoTo(TXmppConnState::Offline);
        Heard();
        // The reply is still SENDING. The FAILED outcome follows asynchronously and nothing
        // reaches the link.
        QCOMPARE(Handle("MESSAGE bob hi"), "CHATMESSAGE 1 STATUS SENDING");
        QTRY_COMPARE(Recorder->Heard,
                     (QStringList{"(others) CHATMESSAGE 1 STATUS SENDING", "CHATMESSAGE 1 STATUS FAILED"}));
        QVERIFY(Link->Sent.isEmpty());
    }

    // A sender address in mixed case still maps to "bob", and the embedded newline stays in the
    // body.
    void receiveMessage() {
        Link->Writes("Bob@Example.org", "hi\nthere");
        QCOMPARE(Heard(), QStringList{"CHATMESSAGE 1 STATUS RECEIVED"});
        QCOMPARE(Handle("GET CHATMESSAGE 1 FROM_HANDLE"), "CHATMESSAGE 1 FROM_HANDLE bob");
        QCOMPARE(Handle("GET CHATMESSAGE 1 FROM_DISPNAME"), "CHATMESSAGE 1 FROM_DISPNAME Bob Smith");
        QCOMPARE(Handle("GET CHATMESSAGE 1 BODY"), "CHATMESSAGE 1 BODY hi\nthere");
        QCOMPARE(Handle("GET CHATMESSAGE 1 TIMESTAMP"), "CHATMESSAGE 1 TIMESTAMP 1700000000");
        QCOMPARE(Handle("GET CHATMESSAGE 1 TYPE"), "CHATMESSAGE 1 TYPE SAID");
        // A received message counts as missed until SET CHATMESSAGE SEEN moves it to READ, after
        // which the search comes back empty.
        QCOMPARE(Handle("SEARCH MISSEDCHATMESSAGES"), "CHATMESSAGES 1");
        QCOMPARE(Handle("SET CHATMESSAGE 1 SEEN"), "CHATMESSAGE 1 STATUS READ");
        QCOMPARE(Handle("SEARCH MISSEDCHATMESSAGES"), "CHATMESSAGES");

        // Someone off the roster is a person all the same, not a friend.
        Link->Writes("zed@elsewhere.net", "who are you?");
        // Someone off the roster still gets a handle in the "#" form and buddy status 0.
        QCOMPARE(Heard(), QStringList{"CHATMESSAGE 2 STATUS RECEIVED"});
        QCOMPARE(Handle("GET CHATMESSAGE 2 FROM_HANDLE"), "CHATMESSAGE 2 FROM_HANDLE zed#elsewhere.net");
        QCOMPARE(Handle("GET USER zed#elsewhere.net BUDDYSTATUS"), "USER zed#elsewhere.net BUDDYSTATUS 0");
    }

    // A bare domain address maps to no handle, so a warning is logged and the message dropped. An
    // empty body from a contact is also dropped, and neither takes a message id.
    void receiveNothing() {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("example\\.org.*no Skype name"));
        Link->Writes("example.org", "server notice");
        Link->Writes("bob@example.org", "");
        QCOMPARE(Heard(), QStringList());
        QCOMPARE(Commands->ChatMessageCount(), 0);
    }

    // With KeptChatMessages + 5 incoming messages the oldest five are evicted, so ids 1 to 5 are
    // gone and 6 is the oldest kept. Ids keep counting, so the newest is still id total.
    void keptMessagesAreCapped() {
        const int total = TBridgeCommands::KeptChatMessages + 5;
        for (int i = 1; i <= total; ++i)
            Link->Writes("bob@example.org", QString::number(i));
        QCOMPARE(Commands->ChatMessageCount(), TBridgeCommands::KeptChatMessages);
        QCOMPARE(Handle("GET CHATMESSAGE 5 BODY"), "ERROR 14 Invalid message id");
        QCOMPARE(Handle("GET CHATMESSAGE 6 BODY"), "CHATMESSAGE 6 BODY 6");
        QCOMPARE(Handle(QStringLiteral("GET CHATMESSAGE %1 BODY").arg(total)),
                 QStringLiteral("CHATMESSAGE %1 BODY %1").arg(total));
    }

    // fit is how many messages of the longest allowed size fit within KeptChatText. After fit + 2
    // of them, ids 1 and 2 are evicted and 3 is the oldest kept. A single message longer than
    // KeptChatText then pushes out every other message, but it stays itself as id fit + 3.
    void keptTextIsCapped() {
        const QString longest(TBridgeCommands::MaxMessageLength, 'x');
        const int fit = int(TBridgeCommands::KeptChatText / longest.size());
        for (int i = 0; i < fit + 2; ++i)
            Link->Writes("bob@example.org", longest);
        QCOMPARE(Commands->ChatMessageCount(), fit);
        QCOMPARE(Handle("GET CHATMESSAGE 2 STATUS"), "ERROR 14 Invalid message id");
        QCOMPARE(Handle("GET CHATMESSAGE 3 STATUS"), "CHATMESSAGE 3 STATUS RECEIVED");
        // One message beyond the cap is still kept: its notification went out.
        Link->Writes("bob@example.org", QString(TBridgeCommands::KeptChatText + 1, 'y'));
        QCOMPARE(Commands->ChatMessageCount(), 1);
        QCOMPARE(Handle(QStringLiteral("GET CHATMESSAGE %1 STATUS").arg(fit + 3)),
                 QStringLiteral("CHATMESSAGE %1 STATUS RECEIVED").arg(fit + 3));
    }

    // Skype statuses map to XMPP shows. INVISIBLE becomes Unavailable and SKYPEME becomes Chat.
    void setUserStatus_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<TXmppShow>("show");
        QTest::newRow("away") << "AWAY" << TXmppShow::Away;
        QTest::newRow("invisible") << "INVISIBLE" << TXmppShow::Unavailable;
        QTest::newRow("skype me") << "SKYPEME" << TXmppShow::Chat;
    }
    void setUserStatus() {
        QFETCH(QString, status);
        QFETCH(TXmppShow, show);
        QCOMPARE(Handle("SET USERSTATUS " + status), "USERSTATUS " + status);
        // Exactly one show goes out on the link for the change.
        QCOMPARE(Link->OwnShows, QList<TXmppShow>{show});
        QCOMPARE(Heard(), QStringList{"(others) USERSTATUS " + status});
        QCOMPARE(Handle("GET USERSTATUS"), "USERSTATUS " + status);
        // The same again changes nothing the clients do not know.
        Handle("SET USERSTATUS " + status);
        QCOMPARE(Heard(), QStringList());
    }

    // The connection drops and comes back: the clients hear the state, the user reads offline in
    // between, the chosen status returns, and so do the contacts' presences.
    void connectionDropsAndReturns() {
        // Before the drop bob has a presence and the user has chosen DND, and the setup
        // notifications are discarded.
        Link->Show("bob@example.org", TXmppShow::Away);
        Handle("SET USERSTATUS DND");
        Heard();
        Link->Shows.clear();
        Link->GoTo(TXmppConnState::Offline);
        // Going offline reports the connection, then the user's status, and then only the contacts
        // that had a presence. dave and carol had none, so they are not mentioned.
        QCOMPARE(Heard(),
                 (QStringList{"CONNSTATUS OFFLINE", "USERSTATUS OFFLINE", "USER bob ONLINESTATUS OFFLINE"}));
        // Announcements reflects the current state: connection state, own handle and own status.
        QCOMPARE(Commands->Announcements(),
                 (QStringList{"CONNSTATUS OFFLINE", "CURRENTUSERHANDLE alice", "USERSTATUS OFFLINE"}));
        QCOMPARE(Handle("GET USER alice ONLINESTATUS"), "USER alice ONLINESTATUS OFFLINE");
        // While connecting, only the connection state is announced.
        Link->GoTo(TXmppConnState::Connecting);
        QCOMPARE(Heard(), QStringList{"CONNSTATUS CONNECTING"});

        // Meanwhile carol left the roster and eve joined, with no push seen.
        Link->Items.removeAt(1);
        // eve is added straight into the fake's list, so the command set learns of her only when
        // it reloads the roster on reconnect.
        Link->Items.append({"eve@example.org", "Eve", "both"});
        Link->Shows = {{"bob@example.org", TXmppShow::Available}};
        // On return the chosen DND comes back. The reloaded roster is compared with the known one:
        // eve is announced as new, and the departed carol gets 1. Then every current contact's
        // presence is reported, with Available shown as ONLINE.
        Link->GoTo(TXmppConnState::Online);
        QCOMPARE(Heard(), (QStringList{"CONNSTATUS ONLINE", "USERSTATUS DND", "USER eve FULLNAME Eve",
                                       "USER eve DISPLAYNAME Eve", "USER eve BUDDYSTATUS 3",
                                       "USER carol#other.org BUDDYSTATUS 1", "USER bob ONLINESTATUS ONLINE",
                                       "USER dave ONLINESTATUS OFFLINE", "USER eve ONLINESTATUS OFFLINE"}));
    }

    // A new "none" entry announces her names and status 2. Changing to "both" sends only the
    // status. An identical push says nothing.
    void rosterPushes() {
        Link->PutOnRoster({"eve@example.org", "Eve", "none"});
        QCOMPARE(Heard(), (QStringList{"USER eve FULLNAME Eve", "USER eve DISPLAYNAME Eve",
                                       "USER eve BUDDYSTATUS 2"}));
        Link->PutOnRoster({"eve@example.org", "Eve", "both"}); // she agreed
        QCOMPARE(Heard(), QStringList{"USER eve BUDDYSTATUS 3"});
        Link->PutOnRoster({"eve@example.org", "Eve", "both"});
        QCOMPARE(Heard(), QStringList());
        Link->TakeOffRoster("eve@example.org");
        // Removal is announced as 1, but a later query answers 0, as for anyone off the roster.
        QCOMPARE(Heard(), QStringList{"USER eve BUDDYSTATUS 1"});
        QCOMPARE(Handle("GET USER eve BUDDYSTATUS"), "USER eve BUDDYSTATUS 0");

        // A bare domain entry on the roster is warned about and ignored, and it never shows up
        // among the friends.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("conference.example.org.*no Skype name"));
        Link->PutOnRoster({"conference.example.org", "Rooms", "both"});
        QCOMPARE(Heard(), QStringList());
        QCOMPARE(Handle("SEARCH FRIENDS"), "USERS bob, carol#other.org");
    }

    // A repeated show is silent, and Chat becomes SKYPEME. A presence from the user's own address
    // on another device raises nothing.
    void presenceChanges() {
        Link->Show("bob@example.org", TXmppShow::DoNotDisturb);
        Link->Show("bob@example.org", TXmppShow::DoNotDisturb);
        Link->Show("carol@other.org", TXmppShow::Chat);
        Link->Show("alice@example.org", TXmppShow::Away); // another of the user's own devices
        QCOMPARE(Heard(),
                 (QStringList{"USER bob ONLINESTATUS DND", "USER carol#other.org ONLINESTATUS SKYPEME"}));
    }
};

QTEST_GUILESS_MAIN(TestBridgeCommands)
#include "tst_bridgecommands.moc"
