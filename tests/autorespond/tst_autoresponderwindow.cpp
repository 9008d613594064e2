// The auto-responder in the main window: the trace lines of its Skype events, the page's controls
// wired to it, and texts shown as written.

#include "MainFormFixture.h"

#include "autorespond/AutoResponderPage.h"
#include "shell/PageKit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

// Each test builds its own main-window fixture, signs in as "alice" through SignIn, and checks
// saved settings through Stored, so every result comes from a fresh window and a fresh settings
// file.
class TestAutoResponderWindow : public QObject {
    Q_OBJECT

    static void SignIn(TMainFormFixture &f) {
        // Connecting and then receiving the current user's handle makes "alice" the owner whose
        // settings the page edits; forgetting what was sent afterwards keeps the sign-in's own
        // commands out of each test's comparisons.
        f.Connect();
        f.Notify("CURRENTUSERHANDLE alice");
        f.ForgetSent();
    }
    static TAutoResponderPage &Page(TMainFormFixture &f) { return *f.form->ElTabAutoresponder; }
    // Reads the settings file back from disk rather than the working document, so a check through
    // it passes only if the change was saved. The owner is found by the index the in-memory
    // settings give for "alice", which relies on the file keeping owners in the same order.
    static TXMLAutoRespondType Stored(TMainFormFixture &f) {
        return LoadSettings(f.dir.filePath(QStringLiteral("Settings.xml")))
            .root.Owner()
            .Item(f.settings.SettingsRoot().Owner().IndexOfOwner(QStringLiteral("alice")))
            ->AutoRespond();
    }

private Q_SLOTS:
    void traceLinesAndAnswerThroughTheWindow();
    void checkBoxesAndPickersReachTheSettings();
    void editButtonsAskThroughThePrompts();
    void textsAreShownAsWritten();
};

void TestAutoResponderWindow::traceLinesAndAnswerThroughTheWindow() {
    TMainFormFixture f;
    SignIn(f);
    const TXMLAutoRespondType autoRespond = f.settings.CurrentOwner().AutoRespond();
    autoRespond.SetAutoRespond_Enabled(true);
    autoRespond.When_Im_NOT_on_Call().RespondToIM().SetEnabled(true);
    // The AWAY status together with the master switch and the IM rule for not being on a call is
    // what lets the incoming message below be answered.
    f.Notify("USERSTATUS AWAY");
    // Stands in for Skype: only the two property queries about message 864 get a reply, each one
    // line in Skype's notification form; any other command gets nothing back.
    f.transport.autoReply = [](const QByteArray &command) -> QList<QByteArray> {
        if (command == "GET CHATMESSAGE 864 FROM_HANDLE") return {"CHATMESSAGE 864 FROM_HANDLE bob"};
        if (command == "GET CHATMESSAGE 864 BODY") return {"CHATMESSAGE 864 BODY hi there"};
        return {};
    };
    f.ForgetSent();
    f.Notify("CHATMESSAGE 864 STATUS RECEIVED");
    // Has nothing to do with the answer; it is here only so its trace line can be checked below.
    f.Notify("MESSAGE 12 STATUS SENT");
    const QStringList lines = f.LogLines();
    for (const QString &line :
         {QStringLiteral(
              "SkypeControl1ChatMsgInfo:  ChatMsgID: 864  ChatMsgProperty: STATUS   data: RECEIVED"),
          QStringLiteral(
              "SkypeControl1ChatMsgInfo:  ChatMsgID: 864  ChatMsgProperty: FROM_HANDLE   data: bob"),
          QStringLiteral("SkypeControl1ChatMsgInfo:  ChatMsgID: 864  ChatMsgProperty: BODY   data: hi there"),
          QStringLiteral("SkypeControl1MessageInfo:  MessageID: 12  MessageProperty: STATUS   data: SENT")})
        QVERIFY2(lines.contains(line), qPrintable(line));
    // The order is the point here: the answer goes out as soon as the sender is known, before the
    // text of the message is asked for.
    QCOMPARE(f.transport.SentTexts(),
             QList<QByteArray>({"GET CHATMESSAGE 864 FROM_HANDLE",
                                "MESSAGE bob [Auto Response]: I am currently away from my computer, I will "
                                "return your IM",
                                "GET CHATMESSAGE 864 BODY"}));
}

void TestAutoResponderWindow::checkBoxesAndPickersReachTheSettings() {
    TMainFormFixture f;
    SignIn(f);
    TAutoResponderPage &page = Page(f);
    // The rule check boxes stay disabled while the master switch is off, and each picker stays
    // disabled until its rule is ticked.
    QVERIFY(!page.chkARIM_NOTonCall->isEnabled());
    page.chkAutoResponderON->click();
    QVERIFY(Stored(f).AutoRespond_Enabled());
    QVERIFY(page.chkARIM_NOTonCall->isEnabled());
    QVERIFY(!page.PopARIM_NOTonCall->isEnabled());
    page.chkARIM_NOTonCall->click();
    QVERIFY(Stored(f).When_Im_NOT_on_Call().RespondToIM().Enabled());
    QVERIFY(page.PopARIM_NOTonCall->isEnabled());

    // The picker's menu: the choice goes to the picker that opened it.
    page.PopARIM_NOTonCall->click();
    // Polls until the menu shows, since it need not be visible the moment the click returns.
    QTRY_VERIFY(page.ElPopMnuAutoResponder->isVisible());
    // Each action's data holds a message index, and here the sixth action carries index 5, which
    // becomes the rule's pointer.
    page.ElPopMnuAutoResponder->actions().at(5)->trigger();
    page.ElPopMnuAutoResponder->hide();
    QCOMPARE(Stored(f).When_Im_NOT_on_Call().RespondToIM().MessagePointer(), 5);
    QCOMPARE(page.lblARIM_NOTonCall->FullText(),
             QStringLiteral("\"Hello, please tell me why you would like to get in contact with me\""));

    // Opened again, the menu ticks the text this picker uses, and only that one; the master list's
    // picker ticks the message being edited.
    const auto ticked = [&page] {
        // Collects the data of every checked action, which gives the message indexes that are
        // ticked.
        QList<int> indexes;
        for (const QAction *item : page.ElPopMnuAutoResponder->actions())
            if (item->isChecked()) indexes.append(item->data().toInt());
        return indexes;
    };
    page.PopARIM_NOTonCall->click();
    QTRY_VERIFY(page.ElPopMnuAutoResponder->isVisible());
    QCOMPARE(ticked(), QList<int>{5});
    page.ElPopMnuAutoResponder->hide();
    page.PopARMsgs->click();
    QTRY_VERIFY(page.ElPopMnuAutoResponder->isVisible());
    // The master list's picker ticks the selected message, index 0 here, and not the rule's 5.
    QCOMPARE(ticked(), QList<int>{0});
    page.ElPopMnuAutoResponder->hide();

    // The tray switch turns the master switch off again, refreshed and saved.
    f.form->ToggleAutoResponder();
    QVERIFY(!Stored(f).AutoRespond_Enabled());
    QVERIFY(!page.chkAutoResponderON->isChecked());
    QVERIFY(!page.chkARIM_NOTonCall->isEnabled());
}

void TestAutoResponderWindow::editButtonsAskThroughThePrompts() {
    TMainFormFixture f;
    SignIn(f);
    TAutoResponderPage &page = Page(f);
    f.prompts.textAnswers.enqueue(QStringLiteral("Back at five"));
    page.btnAddARMsg->click();
    QCOMPARE(f.prompts.shown.last().caption, QStringLiteral("Add new Auto-Respond Message"));
    QCOMPARE(page.lblCurrentSelectedARMsg->FullText(), QStringLiteral("\"Back at five\""));
    // Eight after adding one means the default list holds seven texts; the new text becomes the
    // selected message.
    QCOMPARE(Stored(f).ResponseMessages().Count(), 8);
    // The box says whether it adds or edits.
    f.prompts.textAnswers.enqueue(QStringLiteral("Back at six"));
    page.btnEditARMsg->click();
    QCOMPARE(f.prompts.shown.last().caption, QStringLiteral("Edit Auto-Respond Message"));
    QCOMPARE(page.lblCurrentSelectedARMsg->FullText(), QStringLiteral("\"Back at six\""));
    // Resetting with No leaves the list as it is, still eight.
    f.prompts.confirmAnswers.enqueue(false);
    page.elResetMessages->click();
    QCOMPARE(f.prompts.shown.last().kind, QStringLiteral("confirm"));
    QCOMPARE(Stored(f).ResponseMessages().Count(), 8);
    f.prompts.confirmAnswers.enqueue(true);
    page.btnDeleteARMsg->click();
    QCOMPARE(Stored(f).ResponseMessages().Count(), 7);
    // After the delete, the label shows whichever text the selection moves to.
    QCOMPARE(page.lblCurrentSelectedARMsg->FullText(),
             QStringLiteral("\"Hello, please send me an Instant Message before you call\""));
}

void TestAutoResponderWindow::textsAreShownAsWritten() {
    TMainFormFixture f;
    SignIn(f);
    TAutoResponderPage &page = Page(f);
    const QString text = QStringLiteral("<b>Tom & Jerry</b>");
    f.prompts.textAnswers.enqueue(text);
    page.btnAddARMsg->click();
    // Plain text format keeps the markup from being rendered; the tooltip carries it HTML-escaped,
    // and the menu item doubles the ampersand because a single "&" in Qt action text marks a
    // shortcut.
    QCOMPARE(page.lblCurrentSelectedARMsg->textFormat(), Qt::PlainText);
    QCOMPARE(page.lblCurrentSelectedARMsg->FullText(), QLatin1Char('"') + text + QLatin1Char('"'));
    QVERIFY(page.lblCurrentSelectedARMsg->toolTip().contains(QStringLiteral("&lt;b&gt;Tom &amp; Jerry")));
    const QAction *item = page.ElPopMnuAutoResponder->actions().last();
    QCOMPARE(item->text(), QStringLiteral("<b>Tom && Jerry</b>"));
    // The new text is appended after the seven defaults, so its index is 7.
    QCOMPARE(item->data().toInt(), 7);
}

// QTEST_MAIN rather than the GUI-less variant, because these tests create real widgets.
QTEST_MAIN(TestAutoResponderWindow)
#include "tst_autoresponderwindow.moc"
