// The whole main window against replies a peer may give: empty values and property words the link does
// not know. Skype's replies are handled inside the send, as on the D-Bus link.

#include "MainFormFixture.h"

#include <QDomElement>
#include <QTextStream>

namespace {
using TCommands = QList<QByteArray>;

// The commands sent more than once.
TCommands Repeated(const TCommands &sent) {
    TCommands repeated;
    for (const QByteArray &command : sent)
        if (sent.count(command) > 1 && !repeated.contains(command)) repeated.append(command);
    return repeated;
}

QString Xml(const TXMLNodeView &view) {
    QString text;
    QTextStream stream(&text);
    view.Element().save(stream, 1);
    return text;
}

// What a notification could change: the records of calls, chat messages and contacts, the owner's
// settings and the state the features share.
QStringList Snapshot(TMainForm &form, const TSettingsStore &settings) {
    const TSharedState &state = form.State();
    return {Xml(settings.WorkingDocument()),          Xml(settings.CurrentOwner()),
            QString::number(state.SkypeOutAvailable), state.SkypeOutBalanceText,
            form.Forwarding.BalanceCaption(),         QString::number(state.OnCall),
            QString::fromUtf8(state.LastSkypeStatus)};
}

// A small Skype world: bob is a friend, chat message 5 is his, call 7 is his and in progress, the
// SkypeOut balance is 12.34 EUR.
TCommands Answer(const QByteArray &command) {
    static const QHash<QByteArray, TCommands> world = {
        {"GET CURRENTUSERHANDLE", {"CURRENTUSERHANDLE alice"}},
        {"SEARCH FRIENDS ", {"USERS bob"}},
        {"GET USER bob DISPLAYNAME", {"USER bob DISPLAYNAME Bob"}},
        {"GET USER bob FULLNAME", {"USER bob FULLNAME Bob Smith"}},
        {"GET USER bob ONLINESTATUS", {"USER bob ONLINESTATUS ONLINE"}},
        {"GET PRIVILEGE SKYPEOUT", {"PRIVILEGE SKYPEOUT TRUE"}},
        {"GET PROFILE PSTN_BALANCE", {"PROFILE PSTN_BALANCE 1234"}},
        {"GET PROFILE PSTN_BALANCE_CURRENCY", {"PROFILE PSTN_BALANCE_CURRENCY EUR"}},
        {"GET CHATMESSAGE 5 FROM_HANDLE", {"CHATMESSAGE 5 FROM_HANDLE bob"}},
        {"GET CHATMESSAGE 5 BODY", {"CHATMESSAGE 5 BODY hi"}},
        {"GET CALL 7 PARTNER_HANDLE", {"CALL 7 PARTNER_HANDLE bob"}},
        {"GET USERSTATUS", {"USERSTATUS ONLINE"}}};
    return world.value(command);
}

void SwitchOnStrangerRule(TSettingsStore &settings) {
    const TXMLAutoRespondType autoRespond = settings.CurrentOwner().AutoRespond();
    autoRespond.SetAutoRespond_Enabled(true);
    RulesOf(autoRespond)[arIMNotOnContacts].SetEnabled(true);
}
} // namespace

class TestSkypeReplies : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyValuesAreAnswers();
    void unknownWordsChangeNothing_data();
    void unknownWordsChangeNothing();
    void friendWhoWroteBeforeTheFriendsList();
};

// Skype answers every question with an empty value ("GET CALL 7 PARTNER_HANDLE" gives
// "CALL 7 PARTNER_HANDLE "). Whatever each feature asks, it asks once, and the program lives on.
void TestSkypeReplies::emptyValuesAreAnswers() {
    TMainFormFixture f;
    TMainForm &form = *f.form;
    SwitchOnStrangerRule(f.settings);
    f.transport.autoReply = [](const QByteArray &command) -> TCommands {
        if (command == "SEARCH FRIENDS ") return {"USERS bob"};
        if (command.startsWith("GET ")) return {command.mid(4) + ' '};
        return {};
    };
    QSignalSpy friendsAsked(&form.Contacts, &TContactBook::FriendsRequested);
    const auto phase = [&](const char *name, const std::function<void()> &act) {
        f.ForgetSent();
        act();
        const TCommands sent = f.transport.SentTexts();
        if (!Repeated(sent).isEmpty()) qWarning() << name << "asked again:" << Repeated(sent);
        return Repeated(sent).isEmpty() && !sent.isEmpty();
    };

    QVERIFY(phase("attach and friends", [&] {
        f.Connect();
        QVERIFY(friendsAsked.count() > 0 || friendsAsked.wait(10000));
    }));
    QVERIFY(f.transport.SentTexts().contains("GET USER bob DISPLAYNAME"));
    QCOMPARE(form.Contacts.FindContactByHandle(QStringLiteral("bob")), 0);

    QVERIFY(phase("chat message", [&] {
        f.Notify("CHATMESSAGE 5 STATUS RECEIVED");
        f.Notify("CHATMESSAGE 5 STATUS READ");
    }));
    QCOMPARE(f.transport.SentTexts(), TCommands({"GET CHATMESSAGE 5 FROM_HANDLE", "GET CHATMESSAGE 5 BODY"}));
    QVERIFY(f.LogLines().contains(QStringLiteral("Chat message 5 has no sender: not answered")));

    QVERIFY(phase("call", [&] {
        for (const char *status : {"RINGING", "INPROGRESS", "FINISHED"})
            f.Notify("CALL 7 STATUS " + QByteArray(status));
    }));
    QCOMPARE(f.transport.SentTexts().count("GET CALL 7 PARTNER_HANDLE"), 1);

    QVERIFY(phase("profile", [&] { form.Extras.Profile.ShowSkypeProfile("zed"); }));
    QCOMPARE(f.transport.SentTexts().count("GET USER zed BUDDYSTATUS"), 1);
    // The empty HANDLE did not cost the record its name, so the other answers found it.
    QCOMPARE(f.settings.SecondContactList().Item(0)->HANDLE(), QStringLiteral("zed"));

    QVERIFY(phase("SkypeOut", [&] { f.Notify("PRIVILEGE SKYPEOUT TRUE"); }));
    QCOMPARE(f.transport.SentTexts(),
             TCommands({"GET PROFILE PSTN_BALANCE", "GET PROFILE PSTN_BALANCE_CURRENCY"}));

    // Still answering.
    f.ForgetSent();
    f.Notify("PONG");
    QVERIFY(f.transport.SentTexts().contains("GET CURRENTUSERHANDLE"));
    QVERIFY(!f.LogLines().contains(QStringLiteral("Exception")));
}

// Each row: a notification whose property word no table of the link holds. It is stored nowhere,
// changes no state and makes the program send nothing.
void TestSkypeReplies::unknownWordsChangeNothing_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("USER") << QByteArray("USER bob NROF_AUTHED_BUDDIES 3");
    QTest::newRow("USER, a later protocol's word") << QByteArray("USER bob MOOD_TEXT busy");
    QTest::newRow("CALL") << QByteArray("CALL 7 VIDEO_STATUS VIDEO_NONE");
    QTest::newRow("CALL, a new call") << QByteArray("CALL 9 VIDEO_STATUS VIDEO_NONE");
    QTest::newRow("MESSAGE") << QByteArray("MESSAGE 3 EDITED yes");
    QTest::newRow("CHAT") << QByteArray("CHAT #bob/$alice;1 BOOKMARKED TRUE");
    QTest::newRow("CHATMESSAGE") << QByteArray("CHATMESSAGE 5 EDITED_BY carol");
    QTest::newRow("CHATMESSAGE, a new message") << QByteArray("CHATMESSAGE 6 EDITED_BY carol");
    QTest::newRow("PRIVILEGE granted") << QByteArray("PRIVILEGE SKYPEIN TRUE");
    QTest::newRow("PRIVILEGE refused") << QByteArray("PRIVILEGE SKYPEIN FALSE");
    QTest::newRow("PROFILE") << QByteArray("PROFILE TIMEZONE 86400");
    QTest::newRow("PROFILE, a currency-like word") << QByteArray("PROFILE PSTN_BALANCE_SYMBOL $");
}

void TestSkypeReplies::unknownWordsChangeNothing() {
    QFETCH(QByteArray, text);
    TMainFormFixture f;
    TMainForm &form = *f.form;
    SwitchOnStrangerRule(f.settings);
    f.transport.autoReply = Answer;
    QSignalSpy friendsAsked(&form.Contacts, &TContactBook::FriendsRequested);
    f.Connect();
    QVERIFY(friendsAsked.count() > 0 || friendsAsked.wait(10000));
    f.Notify("CHATMESSAGE 5 STATUS RECEIVED");
    f.Notify("CALL 7 STATUS INPROGRESS");
    QCOMPARE(form.State().SkypeOutBalanceText, QStringLiteral("12.34"));
    QVERIFY(form.State().OnCall);
    QCOMPARE(f.settings.WorkingDocument().IMStack().Count(), 1);

    const QStringList before = Snapshot(form, f.settings);
    f.ForgetSent();
    f.Notify(text);
    QCOMPARE(f.transport.SentTexts(), TCommands{});
    QCOMPARE(Snapshot(form, f.settings), before);
    QVERIFY(!f.LogLines().contains(QStringLiteral("Exception")));
}

// A chat server hands over what came while the user was offline as soon as the link is up, before the
// friends list: bob, a friend, gets the away text once the list is in, never the stranger text.
void TestSkypeReplies::friendWhoWroteBeforeTheFriendsList() {
    TMainFormFixture f([](TSettingsStore &settings) { settings.SelectOwner(QStringLiteral("alice")); });
    TMainForm &form = *f.form;
    SwitchOnStrangerRule(f.settings);
    RulesOf(f.settings.CurrentOwner().AutoRespond())[arIMAway].SetEnabled(true);
    f.transport.autoReply = [](const QByteArray &command) {
        return command == "GET USERSTATUS" ? TCommands{"USERSTATUS AWAY"} : Answer(command);
    };
    form.AttachTimerTimer();
    f.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Success);
    f.Notify("USERSTATUS AWAY");
    f.Notify("CHATMESSAGE 5 STATUS RECEIVED");
    const auto answers = [&f] {
        TCommands messages;
        for (const QByteArray &command : f.transport.SentTexts())
            if (command.startsWith("MESSAGE bob ")) messages.append(command);
        return messages;
    };
    QCOMPARE(answers(), TCommands{});
    form.PingTimerTimer();
    f.Notify("PONG");
    const QString away = ResponseDefaults::Messages().at(1);
    QCOMPARE(answers(), TCommands{"MESSAGE bob [Auto Response]: " + away.toUtf8()});
}

QTEST_MAIN(TestSkypeReplies)
#include "tst_skypereplies.moc"
