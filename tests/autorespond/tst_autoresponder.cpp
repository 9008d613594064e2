// The auto-responder's intake and answer rules, driven through the fake transport with a test clock.

#include "AutoResponderFixture.h"

#include <QtTest>

namespace {
using TCommands = QList<QByteArray>;

QByteArray Reply(const char *to, int text) {
    return "MESSAGE " + QByteArray(to) +
           " [Auto Response]: " + ResponseDefaults::Messages().at(text).toUtf8();
}
const QByteArray EndCall7 = "SET CALL 7 STATUS  FINISHED";
const QByteArray EndCall8 = "SET CALL 8 STATUS  FINISHED";
enum { AwayIM = 1, AwayCall = 2, OnCallIM = 3, OnCallCall = 4, StrangerIM = 5, StrangerCall = 6 };

// Switches on the master switch (unless "off" is given) and both rules of each situation named.
void SwitchOn(TAutoResponderFixture &f, const QString &rules) {
    const QStringList words = rules.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    f.AutoRespond().SetAutoRespond_Enabled(!words.contains(QStringLiteral("off")));
    const TAutoRespondRules all = f.Rules();
    const struct {
        const char *word;
        TAutoRespondRule im, call;
    } situations[] = {{"away", arIMAway, arCallAway},
                      {"oncall", arIMOnCall, arCallOnCall},
                      {"stranger", arIMNotOnContacts, arCallNotOnContacts}};
    for (const auto &situation : situations) {
        const bool on = words.contains(QLatin1String(situation.word));
        all[situation.im].SetEnabled(on);
        all[situation.call].SetEnabled(on);
    }
}

TXMLCallType AddCall(TAutoResponderFixture &f, int id, const QByteArray &partner, const QString &status) {
    const TXMLCallType call = f.settings.WorkingDocument().CallStack().Add();
    call.SetCallID(id);
    call.SetPARTNER_HANDLE(QString::fromUtf8(partner));
    call.SetSTATUS(status);
    return call;
}
} // namespace

class TestAutoResponder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data();
    void rules();
    void recordsPastTheAnswerWindowAreDropped();
    void droppedMessageIsNotAnsweredAgain_data();
    void droppedMessageIsNotAnsweredAgain();
    void emptyRepliesAreAnswers_data();
    void emptyRepliesAreAnswers();
    void friendsListDecidesWhoIsAStranger_data();
    void friendsListDecidesWhoIsAStranger();
    void callBeforeTheFriendsList();
    void sendThatNeverReachedSkypeIsNotRecorded();
    void unknownPropertyWordIsNeverStored();
    void senderThatIsNoCommandNameIsNotAnswered();
    void synchronizedBrowsingTakesItsMessages();
    void syncPartnerIsNotAnswered();
    void pointerOutsideTheListSendsNothing();
};

// Each row: the rules switched on, the user's status, whether on a call, who writes or calls, what
// comes in, and what follows; the answers and call ends that went to Skype.
void TestAutoResponder::rules_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("onCall");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("then");
    QTest::addColumn<TCommands>("expected");

    const QString im = QStringLiteral("im");
    const QString call = QStringLiteral("call");
    const QString none;
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    // Messages.
    row("away rule, away, contact") << "away" << QByteArray("AWAY") << false << QByteArray("bob") << im
                                    << none << TCommands{Reply("bob", AwayIM)};
    row("master switch off") << "off away oncall stranger" << QByteArray("AWAY") << true << QByteArray("zed")
                             << im << none << TCommands{};
    row("online: away rule silent") << "away" << QByteArray("ONLINE") << false << QByteArray("bob") << im
                                    << none << TCommands{};
    row("skypeme: away rule silent") << "away" << QByteArray("SKYPEME") << false << QByteArray("bob") << im
                                     << none << TCommands{};
    row("online in small letters") << "away" << QByteArray("online") << false << QByteArray("bob") << im
                                   << none << TCommands{};
    row("dnd counts as away") << "away" << QByteArray("DND") << false << QByteArray("bob") << im << none
                              << TCommands{Reply("bob", AwayIM)};
    row("invisible counts as away") << "away" << QByteArray("INVISIBLE") << false << QByteArray("bob") << im
                                    << none << TCommands{Reply("bob", AwayIM)};
    row("no status reported yet") << "away" << QByteArray() << false << QByteArray("bob") << im << none
                                  << TCommands{Reply("bob", AwayIM)};
    row("on a call, on-call rule") << "away oncall" << QByteArray("AWAY") << true << QByteArray("bob") << im
                                   << none << TCommands{Reply("bob", OnCallIM)};
    row("on a call, on-call rule off: away rule") << "away" << QByteArray("AWAY") << true << QByteArray("bob")
                                                  << im << none << TCommands{Reply("bob", AwayIM)};
    row("on a call while online") << "oncall" << QByteArray("ONLINE") << true << QByteArray("bob") << im
                                  << none << TCommands{Reply("bob", OnCallIM)};
    row("stranger, not-on-list rule") << "stranger away" << QByteArray("AWAY") << true << QByteArray("zed")
                                      << im << none << TCommands{Reply("zed", StrangerIM)};
    row("stranger, not-on-list rule off") << "away" << QByteArray("AWAY") << false << QByteArray("zed") << im
                                          << none << TCommands{Reply("zed", AwayIM)};
    row("contact, not-on-list rule, online")
        << "stranger" << QByteArray("ONLINE") << false << QByteArray("bob") << im << none << TCommands{};
    row("contact in other letters is a contact")
        << "stranger" << QByteArray("ONLINE") << false << QByteArray("BoB") << im << none << TCommands{};
    row("contact, not-on-list rule on, away")
        << "stranger away" << QByteArray("AWAY") << false << QByteArray("bob") << im << none
        << TCommands{Reply("bob", AwayIM)};
    row("the user's own message") << "stranger away oncall" << QByteArray("AWAY") << true
                                  << QByteArray("alice") << im << none << TCommands{};
    row("the user's own message, other letters")
        << "stranger away" << QByteArray("AWAY") << false << QByteArray("ALICE") << im << none << TCommands{};
    row("message from the person on the call") << "away oncall" << QByteArray("AWAY") << true
                                               << QByteArray("bob") << im << "in call with" << TCommands{};
    row("same text again within a minute") << "away" << QByteArray("AWAY") << false << QByteArray("bob") << im
                                           << "again after 30 s" << TCommands{Reply("bob", AwayIM)};
    row("same text again after a minute")
        << "away" << QByteArray("AWAY") << false << QByteArray("bob") << im << "again after 61 s"
        << TCommands{Reply("bob", AwayIM), Reply("bob", AwayIM)};
    row("same message notified again") << "away" << QByteArray("AWAY") << false << QByteArray("bob") << im
                                       << "notified again" << TCommands{Reply("bob", AwayIM)};
    row("same message notified again a minute after its answer")
        << "away" << QByteArray("AWAY") << false << QByteArray("bob") << im << "notified again after 61 s"
        << TCommands{Reply("bob", AwayIM)};
    row("went on a call between two messages")
        << "away oncall" << QByteArray("AWAY") << false << QByteArray("bob") << im << "on a call"
        << TCommands{Reply("bob", AwayIM), Reply("bob", OnCallIM)};
    // Calls.
    row("call, away rule") << "away" << QByteArray("AWAY") << false << QByteArray("bob") << call << none
                           << TCommands{Reply("bob", AwayCall), EndCall7};
    row("call while online") << "away" << QByteArray("ONLINE") << false << QByteArray("bob") << call << none
                             << TCommands{};
    row("call from a stranger") << "stranger away" << QByteArray("ONLINE") << false << QByteArray("zed")
                                << call << none << TCommands{Reply("zed", StrangerCall), EndCall7};
    row("call while on a call") << "oncall" << QByteArray("ONLINE") << true << QByteArray("bob") << call
                                << none << TCommands{Reply("bob", OnCallCall), EndCall7};
    row("call from a phone number") << "stranger away" << QByteArray("AWAY") << false
                                    << QByteArray("+15551234567") << call << none << TCommands{};
    row("call the user placed") << "stranger away" << QByteArray("AWAY") << false << QByteArray("zed")
                                << "outgoing call" << none << TCommands{};
    row("call, master switch off") << "off away" << QByteArray("AWAY") << false << QByteArray("bob") << call
                                   << none << TCommands{};
    row("call status notification") << "away" << QByteArray("AWAY") << false << QByteArray("bob")
                                    << "call status" << none << TCommands{};
    row("second call within a minute: text held, call ended")
        << "away" << QByteArray("AWAY") << false << QByteArray("bob") << call << "again after 30 s"
        << TCommands{Reply("bob", AwayCall), EndCall7, EndCall8};
}

void TestAutoResponder::rules() {
    QFETCH(QString, rules);
    QFETCH(QByteArray, status);
    QFETCH(bool, onCall);
    QFETCH(QByteArray, sender);
    QFETCH(QString, kind);
    QFETCH(QString, then);
    QFETCH(TCommands, expected);

    // The same answers whether Skype's replies come inside the send or after it.
    for (const auto replies :
         {TAutoResponderFixture::TReplies::InsideSend, TAutoResponderFixture::TReplies::Queued}) {
        TAutoResponderFixture f(replies);
        f.Prepare();
        SwitchOn(f, rules);
        f.state.LastSkypeStatus = status;
        f.state.OnCall = onCall;
        if (then == QLatin1String("in call with")) AddCall(f, 3, sender, QStringLiteral("INPROGRESS"));

        const auto incoming = [&](int callId) {
            if (kind == QLatin1String("im")) return f.Receive(sender, "hello");
            const TXMLCallType record = AddCall(f, callId, sender, QStringLiteral("RINGING"));
            if (kind == QLatin1String("outgoing call")) record.SetOrvi_Str1(QStringLiteral("OUTGOING"));
            if (kind == QLatin1String("call status"))
                f.responder.AnswerCall(callId, record, cpStatus, "RINGING");
            else
                f.responder.AnswerCall(callId, record, cpPartnerHandle, sender);
            f.Drain();
            return callId;
        };
        const int first = incoming(7);
        if (then.startsWith(QLatin1String("again after"))) {
            f.clock.Advance(then.contains(QLatin1String("61")) ? 61000 : 30000);
            incoming(8);
        } else if (then.startsWith(QLatin1String("notified again"))) {
            // Kept from being dropped by a notification every half minute.
            for (int step = then.contains(QLatin1String("61")) ? 3 : 1; step > 0; --step) {
                f.clock.Advance(then.contains(QLatin1String("61")) ? 20500 : 30000);
                f.Notify("CHATMESSAGE " + QByteArray::number(first) + " FROM_HANDLE " + sender);
            }
        } else if (then == QLatin1String("on a call")) {
            f.clock.Advance(10000);
            f.state.OnCall = true;
            incoming(8);
        }
        QCOMPARE(f.Sent(), expected);
        QVERIFY(!f.LogLines().contains(QStringLiteral("Exception")));
    }
}

// On a busy day the records would pile up: a record a minute past its last notification goes.
void TestAutoResponder::recordsPastTheAnswerWindowAreDropped() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away"));
    f.state.LastSkypeStatus = "AWAY";
    const int first = f.Receive("bob", "one");
    f.Receive("carol", "two");
    f.clock.Advance(59000);
    const int recent = f.Receive("bob", "three");
    // Three messages and the two answers' echoes.
    QCOMPARE(f.settings.WorkingDocument().IMStack().Count(), 5);
    f.clock.Advance(2000);
    const int last = f.Receive("carol", "four");
    QVERIFY(!f.Record(first));
    QVERIFY(f.Record(recent));
    QVERIFY(f.Record(last));
    QCOMPARE(f.settings.WorkingDocument().IMStack().Count(), 3); // "three", "four" and the echo of its answer
}

// The user reads a message in Skype long after it came: its record was dropped meanwhile, and no
// notification about it makes a new record, asks Skype again or answers it a second time. Only a
// message that has just come under the same number (Skype started afresh) is a new one.
void TestAutoResponder::droppedMessageIsNotAnsweredAgain_data() {
    QTest::addColumn<QByteArray>("late");
    QTest::addColumn<bool>("news");
    QTest::newRow("read") << QByteArray("STATUS READ") << false;
    QTest::newRow("sender") << QByteArray("FROM_HANDLE bob") << false;
    QTest::newRow("text") << QByteArray("BODY one") << false;
    QTest::newRow("a new message under the number") << QByteArray("STATUS RECEIVED") << true;
}

void TestAutoResponder::droppedMessageIsNotAnsweredAgain() {
    QFETCH(QByteArray, late);
    QFETCH(bool, news);
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away"));
    f.state.LastSkypeStatus = "AWAY";
    const int id = f.Receive("bob", "one");
    QCOMPARE(f.Sent(), TCommands{Reply("bob", AwayIM)});
    f.clock.Advance(61000);
    f.Receive("carol", "two"); // drops the record of the first
    QVERIFY(!f.Record(id));
    f.clock.Advance(61000);
    f.transport.sent.clear();
    const QByteArray number = QByteArray::number(id);
    f.Notify("CHATMESSAGE " + number + ' ' + late);
    QCOMPARE(f.Sent({"GET CHATMESSAGE " + number + ' ', "MESSAGE "}),
             news ? TCommands({"GET CHATMESSAGE " + number + " FROM_HANDLE", Reply("bob", AwayIM),
                               "GET CHATMESSAGE " + number + " BODY"})
                  : TCommands{});
    QCOMPARE(bool(f.Record(id)), news);
}

// Skype may answer a property with nothing ("CHATMESSAGE 5 FROM_HANDLE "): that is its answer. Each
// property is asked for once, inside the send or after it, and a message without a sender is left alone.
void TestAutoResponder::emptyRepliesAreAnswers_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("insideSend");
    for (const bool insideSend : {true, false}) {
        const char *where = insideSend ? ", inside the send" : ", after the send";
        QTest::addRow("no sender, no text%s", where) << QByteArray() << QByteArray() << insideSend;
        QTest::addRow("no sender%s", where) << QByteArray() << QByteArray("hello") << insideSend;
        QTest::addRow("no text%s", where) << QByteArray("zed") << QByteArray() << insideSend;
    }
}

void TestAutoResponder::emptyRepliesAreAnswers() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, body);
    QFETCH(bool, insideSend);
    using TReplies = TAutoResponderFixture::TReplies;
    TAutoResponderFixture f(insideSend ? TReplies::InsideSend : TReplies::Queued);
    f.Prepare();
    SwitchOn(f, QStringLiteral("away stranger"));
    const int id = f.Receive(from, body);
    const QByteArray number = QByteArray::number(id);
    // Later notifications of the same message ask nothing more.
    f.Notify("CHATMESSAGE " + number + " STATUS READ");
    QCOMPARE(f.transport.SentTexts().count("GET CHATMESSAGE " + number + " FROM_HANDLE"), 1);
    QCOMPARE(f.transport.SentTexts().count("GET CHATMESSAGE " + number + " BODY"), 1);
    QCOMPARE(f.Sent(), from.isEmpty() ? TCommands{} : TCommands{Reply(from, StrangerIM)});
    QCOMPARE(f.LogLines().contains("Chat message " + number + " has no sender: not answered"),
             from.isEmpty());
    QVERIFY(!f.LogLines().contains(QStringLiteral("Exception")));
}

// Until the friends list is in, nobody is known not to be a friend: the stranger rule waits for the
// list, and the judgement is made once it arrives. A friend never gets the stranger text.
void TestAutoResponder::friendsListDecidesWhoIsAStranger_data() {
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<TCommands>("expected");
    QTest::newRow("friend, away") << "stranger away" << QByteArray("bob") << TCommands{Reply("bob", AwayIM)};
    QTest::newRow("friend, no rule for friends") << "stranger" << QByteArray("carol") << TCommands{};
    QTest::newRow("stranger") << "stranger away" << QByteArray("zed") << TCommands{Reply("zed", StrangerIM)};
    QTest::newRow("stranger rule off: no wait")
        << "away" << QByteArray("zed") << TCommands{Reply("zed", AwayIM)};
}

void TestAutoResponder::friendsListDecidesWhoIsAStranger() {
    QFETCH(QString, rules);
    QFETCH(QByteArray, sender);
    QFETCH(TCommands, expected);
    using TAF = TAutoResponderFixture;
    TAF f(TAF::TReplies::InsideSend, TAF::TFriendsList::NotYet);
    f.Prepare();
    SwitchOn(f, rules);
    f.state.LastSkypeStatus = "AWAY";
    const bool waits = rules.contains(QLatin1String("stranger"));
    const int id = f.Receive(sender, "hi, I wrote while you were offline");
    f.Notify("CHATMESSAGE " + QByteArray::number(id) + " FROM_HANDLE " + sender);
    QCOMPARE(f.Sent(), waits ? TCommands{} : expected);
    QCOMPARE(f.responder.HeldJudgements(), waits ? 1 : 0);
    // Held past the answer window: the list may take its time.
    f.clock.Advance(90000);
    f.FriendsListArrives();
    QCOMPARE(f.Sent(), expected);
    QCOMPARE(f.responder.HeldJudgements(), 0);
    // Judged once: a second list answers nobody again.
    f.FriendsListArrives();
    QCOMPARE(f.Sent(), expected);
}

// A call before the friends list is neither answered with the stranger text nor ended; once the list
// is in, a call that still rings is judged, one already taken is left alone.
void TestAutoResponder::callBeforeTheFriendsList() {
    using TAF = TAutoResponderFixture;
    TAF f(TAF::TReplies::InsideSend, TAF::TFriendsList::NotYet);
    f.Prepare();
    SwitchOn(f, QStringLiteral("stranger away"));
    f.state.LastSkypeStatus = "AWAY";
    const TXMLCallType friendCall = AddCall(f, 7, "bob", QStringLiteral("RINGING"));
    const TXMLCallType strangerCall = AddCall(f, 8, "zed", QStringLiteral("RINGING"));
    f.responder.AnswerCall(7, friendCall, cpPartnerHandle, "bob");
    f.responder.AnswerCall(8, strangerCall, cpPartnerHandle, "zed");
    QCOMPARE(f.Sent(), TCommands{});
    strangerCall.SetSTATUS(QStringLiteral("INPROGRESS")); // the user took it meanwhile
    f.FriendsListArrives();
    QCOMPARE(f.Sent(), TCommands({Reply("bob", AwayCall), EndCall7}));
}

void TestAutoResponder::sendThatNeverReachedSkypeIsNotRecorded() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away"));
    f.transport.sendResult = false;
    // The sender is known from the notification itself, so nothing needs asking.
    f.Notify("CHATMESSAGE 5 BODY hi");
    f.Notify("CHATMESSAGE 5 FROM_HANDLE bob");
    QVERIFY(f.sentMessages.Items().isEmpty());
    QCOMPARE(f.Record(5)->TIMESTAMP(), QString());
    QVERIFY(f.LogLines().contains(QStringLiteral("Auto response not sent: Skype could not be reached")));
    f.transport.sendResult = true;
    f.Notify("CHATMESSAGE 5 FROM_HANDLE bob");
    QCOMPARE(f.Sent(), TCommands({Reply("bob", AwayIM), Reply("bob", AwayIM)})); // the failed try, then this
    QVERIFY(!f.Record(5)->TIMESTAMP().isEmpty());
}

// "EDITED_BY" is not in the chat-message table and arrives as CHATNAME: never a sender or a text, and
// no reason to ask or to record anything.
void TestAutoResponder::unknownPropertyWordIsNeverStored() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away stranger"));
    f.transport.autoReply = nullptr;
    f.Notify("CHATMESSAGE 5 EDITED_BY bob");
    QCOMPARE(f.transport.SentTexts(), TCommands{});
    QVERIFY(!f.Record(5));
    f.Notify("CHATMESSAGE 5 BODY hi");
    f.Notify("CHATMESSAGE 5 EDITED_BY bob");
    QCOMPARE(f.Record(5)->FROM_HANDLE(), QString());
    QCOMPARE(f.Sent(), TCommands{});
}

void TestAutoResponder::senderThatIsNoCommandNameIsNotAnswered() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away stranger"));
    f.Notify("CHATMESSAGE 5 FROM_HANDLE bob CALL +19005551234");
    QCOMPARE(f.Sent(), TCommands{});
    QCOMPARE(f.Record(5)->TIMESTAMP(), QString());
    QVERIFY(f.LogLines().contains(
        QStringLiteral("Auto response not sent: the name \"bob CALL +19005551234\" holds a blank")));
}

// Once sender and text are known, browsing's markers and addresses are taken before any answer.
void TestAutoResponder::synchronizedBrowsingTakesItsMessages() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away stranger"));
    // What each hook was handed: id, sender and text (the address for ApplySyncURL).
    QList<QByteArrayList> offered;
    QList<QByteArrayList> applied;
    f.responder.Sync.ExtractSyncURL = [](const QByteArray &body) {
        return body.startsWith("[URLSYNC]") ? body.mid(9) : QByteArray();
    };
    f.responder.Sync.HandleSyncInvite = [&](const TSyncMessage &message) {
        offered.append({QByteArray::number(message.chatMsgId), message.sender, message.body});
        return message.body.startsWith("[URLSYNCInvite]");
    };
    f.responder.Sync.ApplySyncURL = [&](const TSyncMessage &message, const QByteArray &address) {
        applied.append({QByteArray::number(message.chatMsgId), message.sender, address});
    };
    f.transport.autoReply = nullptr;
    // The text arrives before the sender, so the sender's notification finds both known. The hooks
    // get the real sender, whatever name the text carries.
    f.Notify("CHATMESSAGE 5 BODY [URLSYNCInvite]carol");
    f.Notify("CHATMESSAGE 5 FROM_HANDLE bob");
    f.Notify("CHATMESSAGE 6 BODY [URLSYNC]https://example.org/");
    f.Notify("CHATMESSAGE 6 FROM_HANDLE bob");
    QCOMPARE(offered, (QList<QByteArrayList>{{"5", "bob", "[URLSYNCInvite]carol"},
                                             {"6", "bob", "[URLSYNC]https://example.org/"}}));
    QCOMPARE(applied, (QList<QByteArrayList>{{"6", "bob", "https://example.org/"}}));
    QCOMPARE(f.Record(6)->OrviSyncURL(), QString());
    QCOMPARE(f.Sent(), TCommands{});
    // Read in Skype later: each message reached browsing once.
    f.Notify("CHATMESSAGE 5 STATUS READ");
    f.Notify("CHATMESSAGE 6 STATUS READ");
    f.Notify("CHATMESSAGE 6 FROM_HANDLE bob");
    QCOMPARE(offered.size(), 2);
    QCOMPARE(applied.size(), 1);
    // The user's own messages never reach browsing.
    f.Notify("CHATMESSAGE 7 BODY [URLSYNCInvite]alice");
    f.Notify("CHATMESSAGE 7 FROM_HANDLE alice");
    QCOMPARE(offered.size(), 2);
}

void TestAutoResponder::syncPartnerIsNotAnswered() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away stranger"));
    f.state.SyncState = TSharedState::TSyncState::On;
    f.state.SyncPartner = "Bob";
    f.Receive("bob", "hi");
    QCOMPARE(f.Sent(), TCommands{});
    f.Receive("carol", "hi");
    QCOMPARE(f.Sent(), TCommands{Reply("carol", AwayIM)});
}

void TestAutoResponder::pointerOutsideTheListSendsNothing() {
    TAutoResponderFixture f;
    f.Prepare();
    SwitchOn(f, QStringLiteral("away"));
    f.Rules()[arIMAway].SetMessagePointer(42);
    const int id = f.Receive("bob", "hi");
    QCOMPARE(f.Sent(), TCommands{});
    QVERIFY(f.LogLines().contains(QStringLiteral("Exception")));
    QCOMPARE(f.Record(id)->TIMESTAMP(), QString());
}

QTEST_GUILESS_MAIN(TestAutoResponder)
#include "tst_autoresponder.moc"
