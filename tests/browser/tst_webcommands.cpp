// Page commands in the main window on the fake Skype link: the command format and every command word
// as one table of (text, connected, answer) to (commands sent, message shown); the commands that act
// for the user ask first; names go through the name check; a refused command does not come back; the
// chat topic follows only the reply to our own CHAT CREATE.

#include "MainFormFixture.h"

#include "browser/WebCommands.h"

namespace {
// Passed to every fixture in this file to make alice the owner, which the tables depend on: rows
// naming alice or ALICE are treated as the user herself and are either left out or refused.
void Prepare(TSettingsStore &settings) {
    settings.SelectOwner(QStringLiteral("alice"));
}

// The commands sent, without those of attaching and of the queries that follow a PONG.
QStringList Actions(const FakeSkypeTransport &transport) {
    // Commands from attaching and from the queries after a PONG are hidden by prefix alone, so any
    // action that began with "GET " or "SEARCH " would be hidden as well; "PING" has no trailing
    // blank and so also matches "PINGx".
    static const QStringList routine{"NAME ", "PROTOCOL ", "PING", "GET ", "SEARCH "};
    QStringList actions;
    for (const auto &command : transport.sent) {
        // The sent bytes are read as UTF-8 so that the expected QStrings in the tables can be
        // compared directly.
        const QString text = QString::fromUtf8(command.text);
        if (std::none_of(routine.begin(), routine.end(),
                         [&](const QString &p) { return text.startsWith(p); }))
            actions.append(text);
    }
    return actions;
}

// Each prompt becomes "kind: text", joined with " | ". commands() only checks a prefix, so a row
// like "confirm: A web page asks to send this message to bob:" matches the question and anything
// shown after it.
QString Shown(const TScriptedPrompts &prompts) {
    QStringList shown;
    for (const TShownPrompt &prompt : prompts.shown)
        shown.append(prompt.kind + ": " + prompt.text);
    return shown.join(" | ");
}
} // namespace

class TestWebCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void commands_data();
    void commands();
    void commandWaitsForTheNextPong();
    void sendImToSaysWhatWasHeldBack();
    void oneQuestionAtATime();
    void clickIsTheCommandLine_data();
    void clickIsTheCommandLine();
    void chatTopicFollowsOnlyOurReply();
};

void TestWebCommands::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("one argument") << "IMTO://alice/" << QStringList{"IMTO", "alice"};
    QTest::newRow("after the slash ignored")
        << "IMTO://alice~Hello/x/y" << QStringList{"IMTO", "alice", "Hello"};
    QTest::newRow("empty middle kept") << "SENDIMTO://a~~b/" << QStringList{"SENDIMTO", "a", "", "b"};
    QTest::newRow("empty last dropped") << "SENDIMTO://a~/" << QStringList{"SENDIMTO", "a"};
    // Without the closing slash only the word is kept. Without any slash, and for "", the result
    // is one empty word rather than an empty list.
    QTest::newRow("no closing slash") << "IMTO://alice" << QStringList{"IMTO"};
    QTest::newRow("no slash") << "IMTO" << QStringList{""};
    QTest::newRow("slash first") << "/x" << QStringList{""};
    QTest::newRow("word only") << "ADDCONTACT:///" << QStringList{"ADDCONTACT"};
    QTest::newRow("empty") << "" << QStringList{""};
}

void TestWebCommands::parse() {
    QFETCH(QString, text);
    QFETCH(QStringList, list);
    // The parser is checked on its own, with no fixture and no Skype link.
    QCOMPARE(ParseWebCommand(text), list);
}

// confirm is the one answer queued for a confirm prompt. sent is the expected list from Actions.
// shown is a prefix of the prompts, and noAsk means no prompt may appear at all.
void TestWebCommands::commands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("shown");
    const QString noAsk;
    // A lower-case word is still recognised, the name is lowered to "bob", and with no text the
    // command ends in one blank.
    QTest::newRow("imto, lower case, one blank")
        << "imto://Bob/" << false << QStringList{"OPEN IM bob "} << noAsk;
    QTest::newRow("imto with text") << "IMTO://bob~Hello there~x/" << false
                                    << QStringList{"OPEN IM bob Hello there"} << noAsk;
    // CR and LF are removed so the text cannot start a second command: "Hi\r\nALTER CHAT x"
    // becomes "HiALTER CHAT x".
    QTest::newRow("imto control characters removed")
        << "IMTO://bob~Hi\r\nALTER CHAT x/" << false << QStringList{"OPEN IM bob HiALTER CHAT x"} << noAsk;
    QTest::newRow("imto to self") << "IMTO://ALICE/" << false << QStringList{}
                                  << "inform: You can not send an Instant Message to yourself.";
    QTest::newRow("imto name with blank refused")
        << "IMTO://bob carol/" << false << QStringList{}
        << "inform: This web button names a Skype user that cannot be used";
    QTest::newRow("word without arguments") << "ADDCONTACT:///" << false << QStringList{} << noAsk;
    QTest::newRow("addcontact") << "ADDCONTACT://x/" << false << QStringList{"OPEN ADDAFRIEND"} << noAsk;
    QTest::newRow("unknown word") << "RUNAWAY://bob/" << false << QStringList{} << noAsk;
    QTest::newRow("sendimto declined") << "SENDIMTO://bob~Hi/" << false << QStringList{}
                                       << "confirm: A web page asks to send this message to bob:";
    // alice is left out as self, so the message goes only to bob.
    QTest::newRow("sendimto accepted, self left out")
        << "SENDIMTO://alice~bob~Hi/" << true << QStringList{"MESSAGE bob Hi"}
        << "confirm: A web page asks to send this message to bob:";
    QTest::newRow("sendimto comma in a name refused")
        << "SENDIMTO://bob,carol~Hi/" << true << QStringList{}
        << "inform: This web button names a Skype user that cannot be used";
    QTest::newRow("voicemail declined") << "SVMTO://bob/" << false << QStringList{}
                                        << "confirm: A web page asks to record a voicemail for bob";
    QTest::newRow("voicemail accepted") << "SVMTO://bob/" << true << QStringList{"VOICEMAIL bob", "FOCUS"}
                                        << "confirm: A web page asks to record a voicemail for bob";
    // Once self is removed, the remaining targets are joined with ", ".
    QTest::newRow("conference call, self left out")
        << "CREATECONFCALL://bob~alice~+15551234567/" << true << QStringList{"CALL bob, +15551234567"}
        << "confirm: A web page asks to call bob, +15551234567.";
    QTest::newRow("conference call declined")
        << "CREATECONFCALL://bob/" << false << QStringList{} << "confirm: A web page asks to call bob.";
    QTest::newRow("conference call with a blank target refused")
        << "CREATECONFCALL://bob~carol dave/" << true << QStringList{}
        << "inform: This web button names a Skype user that cannot be used";
    QTest::newRow("conference call with self only")
        << "CREATECONFCALL://alice/" << true << QStringList{}
        << "inform: You can not create a Conference Call with yourself. Add some other Skype users";
    // The last CREATECHAT argument is the topic, so "bob" alone is taken as the topic. No members
    // remain, and the same message as for a chat with oneself is shown.
    QTest::newRow("chat with the topic only")
        << "CREATECHAT://bob/" << true << QStringList{} << "inform: You can not create a Chat with yourself.";
    QTest::newRow("chat declined")
        << "CREATECHAT://bob~carol~Talk/" << false << QStringList{}
        << "confirm: A web page asks to create a chat with bob, carol, topic \"Talk\".";
    // Every target is checked before any question is asked. The refusal quotes the first bad name
    // and the character it holds.
    QTest::newRow("markup hiding a number from the question refused")
        << "CREATECONFCALL://<b>~bob~<!--~+19005550100/" << true << QStringList{}
        << "inform: This web button names a Skype user that cannot be used (the name \"<b>\" holds \"<\").";
    // Percent-decoding happens before the check: "x%3Cb%3E" becomes "x<b>" and is refused.
    QTest::newRow("encoded markup in a name refused")
        << "IMTO://x%3Cb%3E/" << false << QStringList{}
        << "inform: This web button names a Skype user that cannot be used (the name \"x<b>\" holds \"<\").";
    QTest::newRow("ampersand in a name refused")
        << "SENDIMTO://bob~a&amp;b~Hi/" << true << QStringList{}
        << "inform: This web button names a Skype user that cannot be used";
    // The message text is percent-decoded, but its markup is kept as written in both the question
    // and the MESSAGE command.
    QTest::newRow("sendimto text decoded, markup shown as written")
        << "SENDIMTO://bob~hello%20there <font color=white>x<%2Ffont>/" << true
        << QStringList{"MESSAGE bob hello there <font color=white>x</font>"}
        << "confirm: A web page asks to send this message to bob:\n\n\"hello there <font "
           "color=white>x</font>\"";
    QTest::newRow("imto text decoded")
        << "IMTO://bob~hi%20you/" << false << QStringList{"OPEN IM bob hi you"} << noAsk;
    // File transfer needs targets from the contact list set by the USERS notification in
    // commands(). "Bob" matches bob there.
    QTest::newRow("file to a stranger") << "OPENFILETRANSFER://stranger/" << false << QStringList{}
                                        << "inform: You can only send files to people in your contact list.";
    QTest::newRow("file to contacts")
        << "OPENFILETRANSFER://Bob~carol/" << false << QStringList{"OPEN FILETRANSFER bob, carol"} << noAsk;
}

// Each row gets a fresh fixture: attached as alice, contacts bob and carol, earlier traffic
// forgotten, and exactly one confirm answer queued.
void TestWebCommands::commands() {
    QFETCH(QString, text);
    QFETCH(bool, confirm);
    QFETCH(QStringList, sent);
    QFETCH(QString, shown);
    TMainFormFixture f(Prepare);
    f.Connect();
    f.Notify("USERS bob, carol");
    f.ForgetSent();
    f.prompts.confirmAnswers.enqueue(confirm);

    f.form->AcceptWebCommand(text);
    QCOMPARE(Actions(f.transport), sent);
    if (shown.isEmpty())
        QVERIFY2(f.prompts.shown.isEmpty(), qPrintable(Shown(f.prompts)));
    else
        QVERIFY2(Shown(f.prompts).startsWith(shown), qPrintable(Shown(f.prompts)));
    // Whatever happened, nothing waits to run again at the next attachment.
    QVERIFY(f.form->PageCommands->WebCommands.isEmpty());
    // After the sent commands are forgotten, a PONG must send nothing, which shows that the row's
    // command was not kept for a replay.
    f.ForgetSent();
    f.Notify("PONG");
    QCOMPARE(Actions(f.transport), QStringList{});
}

// Before attaching, both commands are held, but only the later one is sent on Connect. The PONG
// afterwards does not repeat it, and since nothing is forgotten in between, the list still shows
// only that one command.
void TestWebCommands::commandWaitsForTheNextPong() {
    TMainFormFixture f(Prepare);
    f.form->AcceptWebCommand("IMTO://carol/");
    f.form->AcceptWebCommand("IMTO://bob~hello/");
    QCOMPARE(Actions(f.transport), QStringList{});
    f.Connect();
    QCOMPARE(Actions(f.transport), QStringList{"OPEN IM bob hello"});
    f.Notify("PONG");
    QCOMPARE(Actions(f.transport), QStringList{"OPEN IM bob hello"});
}

void TestWebCommands::sendImToSaysWhatWasHeldBack() {
    TMainFormFixture f(Prepare);
    f.Connect();
    // There is one answer for each of the three SENDIMTO commands up to and including dave's
    // failed send.
    f.prompts.confirmAnswers << true << true << true;
    f.form->AcceptWebCommand("SENDIMTO://bob~Hi/");
    f.form->AcceptWebCommand("SENDIMTO://bob~carol~Hi/");
    QCOMPARE(Actions(f.transport), (QStringList{"MESSAGE bob Hi", "MESSAGE carol Hi"}));
    // Each command shows its question and then a report, so reports sit at indexes 1 and 3.
    QCOMPARE(f.prompts.shown.size(), 4);
    QCOMPARE(f.prompts.shown.at(1).text,
             QStringLiteral("The following message was sent to Skype user:  bob\n    \"Hi\""));
    // The second command sends only to carol. bob is skipped because the same text went to him
    // just before, and the report says so.
    QCOMPARE(f.prompts.shown.at(3).text,
             QStringLiteral("The following message was sent to Skype user:  carol\n    \"Hi\"\n"
                            "Not sent again to: bob (the same message went to them moments ago)"));

    // Skype does not take the message: the user is told it failed, not that it was held back.
    f.transport.sendResult = false;
    // With sendResult false the transport refuses the message. The report at index 5 names dave
    // under failed sending and uses the Warning icon.
    f.form->AcceptWebCommand("SENDIMTO://dave~Hi/");
    QCOMPARE(f.prompts.shown.size(), 6);
    QCOMPARE(f.prompts.shown.at(5).text,
             QStringLiteral("The following message was not sent:\n    \"Hi\"\n"
                            "Sending failed to: dave (Skype did not take the message)"));
    QCOMPARE(f.prompts.shown.at(5).icon, TPrompts::TIcon::Warning);
    // Nothing is held for a failed send: a later try goes out.
    f.transport.sendResult = true;
    f.prompts.confirmAnswers << true;
    // The failed send was not recorded as a recent one, so the same text to dave goes out this
    // time.
    f.ForgetSent();
    f.form->AcceptWebCommand("SENDIMTO://dave~Hi/");
    QCOMPARE(Actions(f.transport), QStringList{"MESSAGE dave Hi"});
}

// While a command's question is open, commands from anywhere (a second copy, a click, a waiting
// command at the next PONG) are logged and dropped; none opens a second question.
void TestWebCommands::oneQuestionAtATime() {
    // whileConfirmOpen runs while the SENDIMTO question is open. A typed command, a click and a
    // PONG all arrive there and must not open another question.
    TMainFormFixture f(Prepare);
    f.Connect();
    // The browsing part is realized so that the click can be simulated through browserView.
    f.form->Browsing.Realize();
    f.ForgetSent();
    // One answer is for SENDIMTO and one for the CREATECONFCALL afterwards. The commands dropped
    // while the question was open take none.
    f.prompts.confirmAnswers << true << true;
    f.prompts.whileConfirmOpen = [&] {
        f.form->AcceptWebCommand("CREATECONFCALL://+15551234567/");
        f.browserView.OnCommandLink("ADDCONTACT://x/");
        f.Notify("PONG");
    };
    f.form->AcceptWebCommand("SENDIMTO://bob~Hi/");
    QCOMPARE(Actions(f.transport), QStringList{"MESSAGE bob Hi"});
    // Only the question and its report are shown, so no dropped command opened a prompt.
    QCOMPARE(f.prompts.shown.size(), 2); // the question and what was sent
    QCOMPARE(f.LogLines().filter("Web command dropped: a question about another one is open").size(), 2);

    // Once it is answered, the next command asks as usual.
    f.ForgetSent();
    f.form->AcceptWebCommand("CREATECONFCALL://+15551234567/");
    // A single target gives "CALL" followed by that target with no separator.
    QCOMPARE(Actions(f.transport), QStringList{"CALL +15551234567"});
}

// Each row is named by its own text. The "<b>" row checks that the refusal prompt is also the same
// for a click.
void TestWebCommands::clickIsTheCommandLine_data() {
    QTest::addColumn<QString>("text");
    for (const char *text :
         {"IMTO://bob~hello/", "SENDIMTO://bob~carol~See%20you/", "SVMTO://bob/", "ADDCONTACT://x/",
          "CREATECHAT://bob~carol~Talk/", "CREATECONFCALL://bob~+15551234567/", "SKYPEPROFILE://bob/",
          "OPENFILETRANSFER://bob/", "IMTO://<b>/"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// A command link clicked in the embedded browser runs as the same text from the command line: the
// same commands, the same questions.
void TestWebCommands::clickIsTheCommandLine() {
    QFETCH(QString, text);
    // Each run builds its own fixture so the two paths share no state. It compares every sent text
    // (SentTexts, not the filtered Actions) together with the prompts.
    const auto run = [&](bool click) {
        TMainFormFixture f(Prepare);
        f.Connect();
        f.Notify("USERS bob, carol");
        f.form->Browsing.Realize();
        f.ForgetSent();
        f.prompts.confirmAnswers << true;
        if (click)
            f.browserView.OnCommandLink(text);
        else
            f.form->AcceptWebCommand(text);
        return qMakePair(f.transport.SentTexts(), Shown(f.prompts));
    };
    const auto typed = run(false);
    // If the typed run did nothing at all, the equality below would prove nothing.
    QVERIFY(!typed.first.isEmpty() || !typed.second.isEmpty());
    QCOMPARE(run(true), typed);
}

// autoReply answers inside the send, so the reply to CHAT CREATE arrives before AcceptWebCommand
// returns.
void TestWebCommands::chatTopicFollowsOnlyOurReply() {
    TMainFormFixture f(Prepare);
    f.Connect();
    f.prompts.confirmAnswers << true << true;
    // Skype answers CHAT CREATE inside the send; a chat notification before it is not ours.
    f.Notify("CHAT #other/$x;1 STATUS MULTI_SUBSCRIBED");
    f.transport.autoReply = [](const QByteArray &command) -> QList<QByteArray> {
        if (command.startsWith("CHAT CREATE ")) return {"CHAT #alice/$bob;9 STATUS DIALOG"};
        return {};
    };
    f.ForgetSent();
    // The tab and the 0x01 byte are removed from the topic, giving "Planfor today". Members are
    // joined with "," and no blank, unlike the ", " used by CALL.
    f.form->AcceptWebCommand(QString::fromUtf8("CREATECHAT://bob~carol~Plan\tfor\x01 today/"));
    QCOMPARE(Actions(f.transport), (QStringList{"CHAT CREATE bob,carol", "OPEN CHAT #alice/$bob;9",
                                                "ALTER CHAT #alice/$bob;9 SETTOPIC Planfor today"}));

    // A failed CHAT CREATE: the topic is forgotten, and a later chat notification is not taken for it.
    f.transport.autoReply = [](const QByteArray &command) -> QList<QByteArray> {
        // An ERROR reply to CHAT CREATE must clear the pending topic.
        if (command.startsWith("CHAT CREATE ")) return {"ERROR 104 CHAT: invalid members"};
        return {};
    };
    f.ForgetSent();
    f.form->AcceptWebCommand("CREATECHAT://bob~Again/");
    // A later chat notification must not bring an OPEN CHAT or a SETTOPIC, so only CHAT CREATE
    // appears.
    f.Notify("CHAT #alice/$later;3 STATUS DIALOG");
    QCOMPARE(Actions(f.transport), QStringList{"CHAT CREATE bob"});
}

// QTEST_MAIN supplies main() for the slots. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestWebCommands)
#include "tst_webcommands.moc"
