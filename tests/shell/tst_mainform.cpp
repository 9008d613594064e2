// The main window at work on the fake Skype link: its creation order, the attach cycle and the
// connection, the owner put in force when Skype names its user, the two modes and the View menu,
// the refresh, the tray switches and the closing steps.

#include "MainFormFixture.h"

#include "autorespond/AutoResponderPage.h"
#include "calls/CallForwardingPage.h"
#include "presence/WebPresencePage.h"
#include "shell/PageKit.h"
#include "shell/SessionSupervisor.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Registers the sync state enum with Qt's meta-type system so that closingRunsEveryStep_data can
// use it as a QTest data column and QFETCH can read it back.
Q_DECLARE_METATYPE(TSharedState::TSyncState)

namespace {
// The prompts are matched on exact text equality in PromptsWith, so this must agree with the
// form's question character for character; if the wording differs, the counts drop to zero and the
// basic-mode tests fail.
const QString BasicModeQuestion =
    QStringLiteral("Basic mode turns off all features excpet Web Presence. Do you want to proceed?");

// The owner alice with her four page entries, in force before the window exists.
std::function<void(TSettingsStore &)> Alice(bool advanced,
                                            const std::function<void(TXMLOwnerType)> &more = {}) {
    // The lambda captures both arguments by value so the returned setup can run after Alice has
    // returned. The mode and any extra settings apply to whichever owner is current just after
    // alice is selected. An empty `more` is skipped.
    return [advanced, more](TSettingsStore &settings) {
        settings.SelectOwner(QStringLiteral("alice"));
        settings.CurrentOwner().SetAdvancedMode(advanced);
        if (more) more(settings.CurrentOwner());
    };
}

// Checks that `expected` appears in `lines` as a subsequence. Each search starts just past the
// previous hit, so other lines may lie between, but the order must hold and a repeated entry needs
// its own later occurrence. Example: lines {a, x, b} with expected {a, b} finds a at 0 and b at 2,
// giving true; expected {b, a} finds b at 2, then looks for a from 3 and fails. An empty
// `expected` gives true.
bool InOrder(const QStringList &lines, const QStringList &expected) {
    qsizetype at = 0;
    for (const QString &line : expected) {
        at = lines.indexOf(line, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

// Reads the first status bar panel, so the form must have at least one panel.
QString StatusText(TMainForm &form) {
    return form.TBXStatusBarPanels[0]->Text();
}

// Counts shown prompts by exact text only, ignoring caption and icon.
int PromptsWith(const TScriptedPrompts &prompts, const QString &text) {
    return int(std::count_if(prompts.shown.begin(), prompts.shown.end(),
                             [&](const TShownPrompt &shown) { return shown.text == text; }));
}

// Returns what was sent after the first occurrence of `command`, or an empty list if it was never
// sent. Example: {A, PING, B, C} with "PING" gives {B, C}. This lets a test ignore whatever the
// attach cycle sent earlier.
QList<QByteArray> After(const QList<QByteArray> &sent, const QByteArray &command) {
    const qsizetype at = sent.indexOf(command);
    return at < 0 ? QList<QByteArray>{} : sent.mid(at + 1);
}
} // namespace

// QTEST_MAIN runs each private slot as a test, and each `_data` slot supplies the rows for the
// slot of the same name.
class TestMainForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void creationWritesItsStepsInOrder();
    void cleanStartAndAttachLogNoException();
    void ownParametersAreGluedAndForwardedOnesLined();
    void pongConnectsAndAsksFourQueries();
    void sixteenTicksGiveUp();
    void refusalInstructionsShownOnce();
    void skypeLostDisconnects_data();
    void skypeLostDisconnects();
    void sameUserInOtherCaseKeepsOwner();
    void newUserCreatesOwner();
    void impossibleUserHandleRefused_data();
    void impossibleUserHandleRefused();
    void switchAppliesSettingsBeforeEmptyingStores();
    void basicModeAskedOncePerRun();
    void basicModeRefusedStaysAdvanced();
    void hidingDisplayedPageShowsPresence();
    void hidingAllFeaturePagesEndsInBasicMode();
    void refreshTurnsRingOffWhileForwarding();
    void refreshShowsResponseMessagesAndContacts();
    void refreshShowsPresenceChoices();
    void traySwitches_data();
    void traySwitches();
    void forwardingWarnsOnOldSkype();
    void trayClickToggles();
    void startHiddenNeedsATray_data();
    void startHiddenNeedsATray();
    void secondStartRaisesAnOpenWindow();
    void closingRunsEveryStep_data();
    void closingRunsEveryStep();
    void launchOnStartUpFollowsTheMenu();
    void failedSaveIsToldOnceAndLogged();
    void messageBodyIsLoggedOnceAndCut();
};

void TestMainForm::creationWritesItsStepsInOrder() {
    TMainFormFixture fixture;
    // Each fixture writes its own log, so these lines come only from this construction.
    const QStringList lines = fixture.LogLines();
    // InOrder lets other log lines sit between these, but their order is fixed. The failure
    // message prints the whole log.
    QVERIFY2(InOrder(lines, {"1.0- made it to Main. create", "1.0- Current Owner: ", "1.2- Advanced mode?: 0",
                             "1.4-  is it first time?: -1", "1.5-  Loading the Orvi WebPage browser?:",
                             "1.1- MainCreate >> 3 tab indexes are: -1,-1,-1", "1.2.1- Starting update GUI",
                             "1.2.12- done with user related stuff, update miscelaneous gui stuff",
                             "1.6- Saving settings", "1.7- Exiting Mainform.create",
                             "2-  back in Container, after created Mainform",
                             "2.1 Finishing in Container create, now showing Mainform"}),
             qPrintable(lines.join(QLatin1Char('\n'))));
    // Nothing may be logged before the form starts creating itself.
    QCOMPARE(lines.first(), QStringLiteral("1.0- made it to Main. create"));
    // The first start is over, and the file says so.
    QVERIFY(!fixture.settings.SettingsRoot().FirstTime());
    // Reading the file from disk proves that the cleared first-time flag was saved, not just set
    // in memory.
    QFile saved(fixture.dir.filePath("Settings.xml"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().contains("<FirstTime>False</FirstTime>"));
    // The attach cycle starts during construction with a 2000 ms tick. The ping timer is only
    // configured, at 1000 ms; it is not started yet.
    QVERIFY(fixture.form->AttachTimer.isActive());
    QCOMPARE(fixture.form->AttachTimer.interval(), 2000);
    QCOMPARE(fixture.form->PingTimer.interval(), 1000);
    QCOMPARE(StatusText(*fixture.form), QStringLiteral("Not Connected to Skype"));
    // The nameless owner of a first start is in basic mode: only the web presence page shows.
    const QTabWidget *pages = fixture.form->ElPageControl1;
    // Checked tab by tab: a tab is visible exactly when it is the presence page.
    for (int tab = 0; tab < pages->count(); ++tab)
        QCOMPARE(pages->isTabVisible(tab), pages->widget(tab) == fixture.form->ElTabPresence);
}

// An exception is never part of the normal path: a first start with no settings file, attached to
// Skype, which names a new user and answers the queries, writes no "Exception" line.
void TestMainForm::cleanStartAndAttachLogNoException() {
    TMainFormFixture fixture;
    // Simulates Skype's replies. Each command gets the listed answers only on an exact match,
    // including the trailing space of the friend search. Any other command gets no reply at all.
    fixture.transport.autoReply = [](const QByteArray &command) -> QList<QByteArray> {
        if (command == "GET CURRENTUSERHANDLE") return {"CURRENTUSERHANDLE alice"};
        if (command == "SEARCH FRIENDS ") return {"USERS bob, carol"};
        if (command == "GET SKYPEVERSION") return {"SKYPEVERSION 2.0.0.81"};
        if (command == "GET PRIVILEGE SKYPEOUT") return {"PRIVILEGE SKYPEOUT TRUE"};
        if (command == "GET USERSTATUS") return {"USERSTATUS ONLINE"};
        return {};
    };
    fixture.container->show();
    // The announcements arrive only after the connection, as they would from a running Skype. This
    // drives the new-user path with "alice" unknown to a first-start settings file.
    fixture.Connect();
    for (const char *announcement : {"CONNSTATUS ONLINE", "CURRENTUSERHANDLE alice", "USERSTATUS ONLINE"})
        fixture.Notify(announcement);
    QCOMPARE(fixture.settings.CurrentOwner().SkypeHandle(), QStringLiteral("alice"));
    // Showing the forwarding page after the user switch also runs its display code under the
    // check.
    fixture.form->ElPageControl1->setCurrentWidget(fixture.form->ElTabCallForwarding);
    // Any log line containing "Exception" fails the test, and the message lists those lines.
    const QStringList exceptions = fixture.LogLines().filter(QStringLiteral("Exception"));
    QVERIFY2(exceptions.isEmpty(), qPrintable(exceptions.join(QLatin1Char('\n'))));
}

void TestMainForm::ownParametersAreGluedAndForwardedOnesLined() {
    // The second fixture argument holds the start parameters. The check shows that two pieces
    // given at start are joined into one web command.
    TMainFormFixture fixture({}, {"IMTO://al", "ice/"});
    QVERIFY(fixture.LogLines().contains("AcceptWebCommand: IMTO://alice/"));
    // The same pieces arriving from another instance, after the form exists, are logged rather
    // than joined.
    fixture.container->JvAppInstances1CmdLineReceived({"IMTO://al", "ice/"});
    // In the expected bytes, `\\r\\n` is the four visible characters of an escaped line break,
    // while the final `\r\n` is the real end of the log line.
    QFile log(fixture.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The parameters go on one line, their line breaks shown escaped.
    QVERIFY(log.readAll().contains(" : AcceptWebCommand: IMTO://al\\r\\nice/\\r\\n\r\n"));
}

void TestMainForm::pongConnectsAndAsksFourQueries() {
    TMainFormFixture fixture;
    TMainForm &form = *fixture.form;
    // One tick sends exactly one attach broadcast and starts the ping timer.
    form.AttachTimerTimer();
    QCOMPARE(fixture.transport.broadcasts, 1);
    QVERIFY(form.PingTimer.isActive());
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Success);
    // Clears the record of sent commands so the next check sees only what the ping tick sends.
    fixture.ForgetSent();
    form.PingTimerTimer();
    // The ping timer stops itself after sending one PING, so a later PONG is not raced by another
    // ping.
    QVERIFY(!form.PingTimer.isActive());
    QCOMPARE(fixture.transport.SentTexts(), QList<QByteArray>{"PING"});
    // The PONG completes the connection: the state flag, the status text and the stopped attach
    // timer all follow from it.
    fixture.Notify("PONG");
    QVERIFY(form.State().SkypeConnected);
    QCOMPARE(StatusText(form), QStringLiteral("Connected to Skype"));
    QVERIFY(!form.AttachTimer.isActive());
    // Exactly these four queries, in this order, follow the PING.
    QCOMPARE(After(fixture.transport.SentTexts(), "PING"),
             (QList<QByteArray>{"GET CURRENTUSERHANDLE", "SEARCH FRIENDS ", "GET SKYPEVERSION",
                                "GET PRIVILEGE SKYPEOUT"}));
    QVERIFY(InOrder(fixture.LogLines(),
                    {"5.0- AttachTimerTimer triggered", "SkypeControl1AttachSuccess",
                     "5.0- PingTimerTimer triggered", "SkypeControl1CopyData: PONG", "SkypeControl1Pong"}));
    // Connected, an attach success starts no new cycle.
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Success);
    QVERIFY(!form.AttachTimer.isActive());
}

// Sixteen ticks is the limit: after fifteen the cycle is still running and the title unchanged.
void TestMainForm::sixteenTicksGiveUp() {
    TMainFormFixture fixture;
    TMainForm &form = *fixture.form;
    for (int tick = 1; tick <= 15; ++tick)
        form.AttachTimerTimer();
    QCOMPARE(fixture.container->windowTitle(), QStringLiteral("Orvi"));
    QVERIFY(form.AttachTimer.isActive());
    // The sixteenth tick gives up. It stops the timer, adds the not-connected suffix to the title
    // and resets the attempt counter to 0, so a later cycle again gets all sixteen tries.
    form.AttachTimerTimer();
    QCOMPARE(fixture.container->windowTitle(), QStringLiteral("Orvi - Not Connected to Skype"));
    QVERIFY(!form.AttachTimer.isActive());
    QCOMPARE(fixture.transport.broadcasts, 16);
    QCOMPARE(form.Session().AttachAttempts, 0);
    // Never attached: the pings go nowhere.
    form.PingTimerTimer();
    QVERIFY(fixture.transport.SentTexts().isEmpty());
    // A page command restarts the cycle.
    form.AcceptWebCommand(QStringLiteral("IMTO://bob/"));
    QVERIFY(form.AttachTimer.isActive());
}

// Two refusals in a row produce one instruction box but two log lines, so the box is kept to once
// per run while every refusal is still traced.
void TestMainForm::refusalInstructionsShownOnce() {
    TMainFormFixture fixture;
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Refused);
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Refused);
    QCOMPARE(fixture.prompts.shown.size(), 1);
    const QString text = fixture.prompts.shown.first().text;
    // Only the start and end of the instructions are compared; the numbered steps are separated by
    // two carriage returns.
    QVERIFY(text.startsWith(
        "Skype is currently blocking Orvi from communicating with it. You must change the "
        "setting in Skype:\r\r1- In Skype, go to the \"Tools\" menu and select \"Options\"\r\r"));
    QVERIFY(
        text.endsWith("\r\r5- Select \"Allow this Program to connect to Skype\" and click \"OK\" twice, then "
                      "click \"Save\""));
    QCOMPARE(fixture.LogLines().count("SkypeControl1AttachRefused"), 2);
}

void TestMainForm::skypeLostDisconnects_data() {
    QTest::addColumn<bool>("leaves"); // Skype leaves the bus instead of logging its user out
    QTest::newRow("logged out") << false;
    QTest::newRow("Skype left") << true;
}

void TestMainForm::skypeLostDisconnects() {
    QFETCH(bool, leaves);
    // Alice in advanced mode, connected and named, is the starting point for both ways of losing
    // Skype.
    TMainFormFixture fixture(Alice(true));
    fixture.Connect();
    fixture.Notify("CURRENTUSERHANDLE alice");
    fixture.Notify("CONNSTATUS ONLINE");
    QVERIFY(fixture.form->State().SkypeConnected);
    // Records only the presence updates published from here on, so the connection's own updates
    // are not counted.
    TPresenceUpdates updates(*fixture.form);
    if (leaves)
        fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::NotAvailable);
    else
        fixture.Notify("CONNSTATUS LOGGEDOUT");
    QVERIFY(!fixture.form->State().SkypeConnected);
    QCOMPARE(StatusText(*fixture.form), QStringLiteral("Not Connected to Skype"));
    // Not connected, Skype's API going away (again) publishes nothing more.
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::NotAvailable);
    // Exactly one update, code 2, is recorded across the loss and the repeated NotAvailable, so a
    // second loss while already disconnected publishes nothing.
    QCOMPARE(updates.Codes(), QList<int>{2});
    // Skype coming back is attached again by the component, which restarts the cycle.
    const int broadcasts = fixture.transport.broadcasts;
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Available);
    QCOMPARE(fixture.transport.broadcasts, broadcasts + 1);
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::Success);
    QVERIFY(fixture.form->AttachTimer.isActive());
}

// The handle is matched without regard to case. No owner is added and the stored handle keeps its
// lower case, while the state and the window title show the case Skype sent.
void TestMainForm::sameUserInOtherCaseKeepsOwner() {
    TMainFormFixture fixture(Alice(true));
    fixture.Connect();
    const int owners = fixture.settings.SettingsRoot().Owner().Count();
    fixture.ForgetSent();
    fixture.Notify("CURRENTUSERHANDLE ALICE");
    QCOMPARE(fixture.settings.SettingsRoot().Owner().Count(), owners);
    QCOMPARE(fixture.settings.CurrentOwner().SkypeHandle(), QStringLiteral("alice"));
    // Only the status is asked for; the friend search is skipped because the owner did not change.
    QCOMPARE(fixture.transport.SentTexts(), QList<QByteArray>{"GET USERSTATUS"});
    QCOMPARE(fixture.form->State().CurrentUserHandle, QByteArray("ALICE"));
    QCOMPARE(fixture.container->windowTitle(), QStringLiteral("Orvi - ALICE"));
}

void TestMainForm::newUserCreatesOwner() {
    TMainFormFixture fixture(Alice(true));
    fixture.Connect();
    fixture.ForgetSent();
    fixture.Notify("CURRENTUSERHANDLE bob");
    // An unknown handle creates an owner, makes it current and records it as the last owner.
    const TXMLOwnerType bob = fixture.settings.CurrentOwner();
    QCOMPARE(bob.SkypeHandle(), QStringLiteral("bob"));
    QCOMPARE(fixture.settings.SettingsRoot().LastOwnerSkypeUsername(), QStringLiteral("bob"));
    const TXMLOrviTabsType tabs = bob.OrviTabs();
    QCOMPARE(tabs.Count(), 4);
    const QStringList names{"ElTabPresence", "ElTabAutoresponder", "ElTabCallForwarding",
                            "ElTabOrviCommunity"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(tabs.Item(i)->TabName(), names.at(i));
        // The condition requires only index 0, the presence tab, to be visible; the visibility of
        // the other tabs is not asserted.
        QVERIFY(tabs.Item(i)->Visible() || i > 0); // a new owner is put in basic mode
    }
    // A new owner starts with four splash screens and seven response messages.
    QCOMPARE(bob.SplashScreens().Count(), 4);
    QCOMPARE(bob.AutoRespond().ResponseMessages().Count(), 7);
    // Unlike a same-user announcement, a new user triggers a friend search before the status
    // query.
    QCOMPARE(fixture.transport.SentTexts(), (QList<QByteArray>{"SEARCH FRIENDS ", "GET USERSTATUS"}));
    // The tab indexes 1,2,3 are logged after the handle, showing that the window is rebuilt for
    // the new owner before saving.
    QVERIFY(
        InOrder(fixture.LogLines(), {"SkypeControl1CurrentUserHandle: bob",
                                     "1.1- MainCreate >> 3 tab indexes are: 1,2,3", "1.6- Saving settings"}));
    const TSettingsLoad saved = LoadSettings(fixture.dir.filePath("Settings.xml"));
    // After the nameless owner of the first start and alice.
    QCOMPARE(saved.root.Owner().IndexOfOwner("bob"), 2);
}

void TestMainForm::impossibleUserHandleRefused_data() {
    QTest::addColumn<QByteArray>("handle");
    QTest::addColumn<bool>("taken");
    // 256 bytes is the longest handle taken; one byte more is refused.
    QTest::newRow("256 characters") << QByteArray(256, 'b') << true;
    QTest::newRow("257 characters") << QByteArray(257, 'b') << false;
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'b') << false;
    // The literal is split because a hex escape runs through every following hex digit, and 'b' is
    // one; written as one literal, `\x01b` would become a single character.
    QTest::newRow("control character") << QByteArray("bo\x01"
                                                     "b")
                                       << false;
    QTest::newRow("tab") << QByteArray("bo\tb") << false;
    QTest::newRow("escape") << QByteArray("\x1b[2Jbob") << false;
}

void TestMainForm::impossibleUserHandleRefused() {
    QFETCH(QByteArray, handle);
    QFETCH(bool, taken);
    TMainFormFixture fixture(Alice(true));
    fixture.Connect();
    // Alice is made current first, so a refused handle can be seen to leave her in place.
    fixture.Notify("CURRENTUSERHANDLE alice");
    const int owners = fixture.settings.SettingsRoot().Owner().Count();
    fixture.ForgetSent();
    fixture.Notify("CURRENTUSERHANDLE " + handle);
    // A taken handle adds exactly one owner; a refused one adds none and keeps alice both in the
    // settings and in the form state.
    QCOMPARE(fixture.settings.SettingsRoot().Owner().Count(), owners + (taken ? 1 : 0));
    QCOMPARE(fixture.settings.CurrentOwner().SkypeHandle().toUtf8(), taken ? handle : QByteArray("alice"));
    QCOMPARE(fixture.form->State().CurrentUserHandle, taken ? handle : QByteArray("alice"));
    const QStringList lines = fixture.LogLines();
    // Only a refused handle writes a line with this prefix; a taken one must not.
    const bool refusalLogged = std::any_of(lines.begin(), lines.end(), [](const QString &line) {
        return line.startsWith(QStringLiteral("CURRENTUSERHANDLE refused, not a Skype name: "));
    });
    QCOMPARE(refusalLogged, !taken);
    // Refused, nothing is asked of Skype for that name.
    if (!taken) QVERIFY(fixture.transport.SentTexts().isEmpty());
}

// The new owner's settings are applied while the contact cache still holds the records of the user
// before; only then are the cache and the stacks emptied.
void TestMainForm::switchAppliesSettingsBeforeEmptyingStores() {
    // Bob's forwarding list holds carol, but alice is selected last, so she is current when the
    // window is built.
    TMainFormFixture fixture([](TSettingsStore &settings) {
        settings.SelectOwner(QStringLiteral("bob"));
        settings.CurrentOwner().SetAdvancedMode(true);
        settings.CurrentOwner().CallForwarding().ForwardcontactsList().Add(QStringLiteral("carol"));
        settings.SelectOwner(QStringLiteral("alice"));
    });
    fixture.Connect();
    fixture.Notify("CURRENTUSERHANDLE alice");
    // The cache record and the call stack entry are made while alice is current, standing for data
    // left over from the user before.
    TXMLUserType carol = fixture.settings.ContactCache().Add();
    carol.SetHANDLE(QStringLiteral("carol"));
    carol.SetDISPLAYNAME(QStringLiteral("Caro"));
    fixture.settings.WorkingDocument().CallStack().Add().SetCallID(12);
    fixture.ForgetSent();
    fixture.Notify("CURRENTUSERHANDLE bob");
    QCOMPARE(fixture.settings.CurrentOwner().SkypeHandle(), QStringLiteral("bob"));
    // The list shows carol's display name in lower case. That is only possible if bob's settings
    // were applied while the cache still held her record.
    QListWidget *list = fixture.form->ElTabCallForwarding->lstBoxContacts;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("caro"));
    // After the switch, both the contact cache and the call stack are empty.
    QCOMPARE(fixture.settings.ContactCache().Count(), 0);
    QCOMPARE(fixture.settings.WorkingDocument().CallStack().Count(), 0);
    QCOMPARE(fixture.transport.SentTexts(), (QList<QByteArray>{"SEARCH FRIENDS ", "GET USERSTATUS"}));
}

void TestMainForm::basicModeAskedOncePerRun() {
    TMainFormFixture fixture(Alice(true));
    TMainForm &form = *fixture.form;
    // One Yes is queued. The first click uses it; the later clicks must not ask again.
    fixture.prompts.confirmAnswers << true;
    form.btnAdvancedModeClick();
    // Going to basic asks and turns advanced mode off, and the second click turns it back on
    // without a question.
    QVERIFY(!fixture.settings.CurrentOwner().AdvancedMode());
    form.btnAdvancedModeClick();
    QVERIFY(fixture.settings.CurrentOwner().AdvancedMode());
    QCOMPARE(form.btnAdvancedMode->text(), QStringLiteral("Advanced ON "));
    // The third click returns to basic without asking, leaving a single prompt for the run. The
    // button text keeps its trailing space.
    form.btnAdvancedModeClick();
    QVERIFY(!fixture.settings.CurrentOwner().AdvancedMode());
    QCOMPARE(form.btnAdvancedMode->text(), QStringLiteral("Advanced OFF "));
    QVERIFY(!form.btnAdvancedMode->isChecked());
    QCOMPARE(PromptsWith(fixture.prompts, BasicModeQuestion), 1);
    QVERIFY(!form.ElPageControl1->isTabVisible(form.ElPageControl1->indexOf(form.ElTabAutoresponder)));
}

void TestMainForm::basicModeRefusedStaysAdvanced() {
    // Auto response starts enabled, so the refusal can be seen to keep the feature setting as well
    // as the mode.
    TMainFormFixture fixture(
        Alice(true, [](TXMLOwnerType owner) { owner.AutoRespond().SetAutoRespond_Enabled(true); }));
    TMainForm &form = *fixture.form;
    form.btnAdvancedModeClick(); // the scripted answer is No
    QCOMPARE(PromptsWith(fixture.prompts, BasicModeQuestion), 1);
    QVERIFY(fixture.settings.CurrentOwner().AdvancedMode());
    QVERIFY(fixture.settings.CurrentOwner().AutoRespond().AutoRespond_Enabled());
    QVERIFY(form.btnAdvancedMode->isChecked());
    QCOMPARE(form.btnAdvancedMode->text(), QStringLiteral("Advanced ON "));
}

void TestMainForm::hidingDisplayedPageShowsPresence() {
    TMainFormFixture fixture(Alice(true));
    TMainForm &form = *fixture.form;
    form.ElPageControl1->setCurrentWidget(form.ElTabAutoresponder);
    // The first hiding is answered No and the second Yes.
    fixture.prompts.confirmAnswers << false << true;
    // Refused, the hiding is undone: the menu item is checked again and the auto response page
    // stays current.
    form.mnuTabAutoResponder->trigger(); // No: nothing changes, the item is checked again
    QVERIFY(form.mnuTabAutoResponder->isChecked());
    QCOMPARE(form.ElPageControl1->currentWidget(), form.ElTabAutoresponder);
    // Hiding the page on display moves the view to the presence page, then hides the tab, unchecks
    // the item and disables auto response.
    form.mnuTabAutoResponder->trigger();
    QCOMPARE(form.ElPageControl1->currentWidget(), form.ElTabPresence);
    QVERIFY(!form.ElPageControl1->isTabVisible(form.ElPageControl1->indexOf(form.ElTabAutoresponder)));
    QVERIFY(!form.mnuTabAutoResponder->isChecked());
    QVERIFY(!fixture.settings.CurrentOwner().AutoRespond().AutoRespond_Enabled());
}

void TestMainForm::hidingAllFeaturePagesEndsInBasicMode() {
    TMainFormFixture fixture(Alice(true, [](TXMLOwnerType owner) {
        owner.Presence().SetWebPresenceOn(true);
        owner.Presence().SetWebStatus(QStringLiteral("AWAY"));
    }));
    TMainForm &form = *fixture.form;
    // Only two answers are queued for three hidings.
    fixture.prompts.confirmAnswers << true << true;
    form.mnuTabAutoResponder->trigger();
    form.mnuTabCallForwarding->trigger();
    // With the community page still shown, the owner stays advanced.
    QVERIFY(fixture.settings.CurrentOwner().AdvancedMode());
    // Hiding the last feature page turns advanced mode off without the basic-mode question. The
    // presence settings are kept, with broadcast, web presence and the AWAY status all still on.
    form.mnuTabOrviCommunity->trigger();
    const TXMLOwnerType owner = fixture.settings.CurrentOwner();
    QVERIFY(!owner.AdvancedMode());
    QCOMPARE(form.btnAdvancedMode->text(), QStringLiteral("Advanced OFF "));
    QCOMPARE(PromptsWith(fixture.prompts, BasicModeQuestion), 0);
    QVERIFY(owner.Presence().BroadcastPresenceOn());
    QVERIFY(owner.Presence().WebPresenceOn());
    QCOMPARE(owner.Presence().WebStatus(), QStringLiteral("AWAY"));
    // Showing one page again is advanced mode again.
    form.mnuTabOrviCommunity->trigger();
    QVERIFY(fixture.settings.CurrentOwner().AdvancedMode());
}

void TestMainForm::refreshTurnsRingOffWhileForwarding() {
    // Ringing the regular phone and forwarding are both set on, with PSTN forwarding off, before
    // the window exists.
    TMainFormFixture fixture(Alice(true, [](TXMLOwnerType owner) {
        owner.CallForwarding().SetCallForwarding_Enabled(true);
        owner.CallForwarding().NotifyByRingMyRegularPhone().SetEnabled(true);
        owner.CallForwarding().ForwardToPSTN().SetEnabled(false);
    }));
    const TXMLCallForwardingType forwarding = fixture.settings.CurrentOwner().CallForwarding();
    // After construction forwarding has won: ringing is off and forwarding goes to a Skype user.
    // The page shows the same, with only the Skype username button enabled.
    QVERIFY(!forwarding.NotifyByRingMyRegularPhone().Enabled());
    QVERIFY(forwarding.ForwardToSkypeUser().Enabled());
    const TCallForwardingPage &page = *fixture.form->ElTabCallForwarding;
    QVERIFY(page.chkrdoForwardCalls->isChecked());
    QVERIFY(!page.chkRingMyHomePhone->isChecked());
    QVERIFY(page.btnChangeSkypeUsername->isEnabled());
    QVERIFY(!page.btnChangePSTN->isEnabled());
    // The tray menu's notify caption follows the corrected setting.
    QCOMPARE(fixture.form->TrayMenu().enableCallNotify.caption, QStringLiteral("Call Notify OFF"));
}

void TestMainForm::refreshShowsResponseMessagesAndContacts() {
    TMainFormFixture fixture(Alice(true, [](TXMLOwnerType owner) {
        owner.AutoRespond().SetAutoRespond_Enabled(true);
        owner.AutoRespond().When_Im_on_Call().RespondToIM().SetEnabled(true);
        owner.CallForwarding().ForwardcontactsList().Add(QStringLiteral("Bob"));
        owner.CallForwarding().ForwardcontactsList().Add(QStringLiteral("nobody"));
    }));
    TMainForm &form = *fixture.form;
    const TXMLRulePairType away = fixture.settings.CurrentOwner().AutoRespond().When_Im_NOT_on_Call();
    // The response rules for "not on a call" default to message pointers 1 and 2.
    QCOMPARE(away.RespondToIM().MessagePointer(), 1);
    QCOMPARE(away.RespondToCall().MessagePointer(), 2);
    const TAutoResponderPage &page = *form.ElTabAutoresponder;
    // The label holds the full quoted message, and its tooltip adds the auto response prefix.
    QCOMPARE(page.lblARIM_onCall->FullText(),
             QStringLiteral("\"I am currently on a Call, I will return your IM\""));
    QCOMPARE(page.lblARIM_onCall->toolTip(),
             QStringLiteral("[Auto Response]: \"I am currently on a Call, I will return your IM\""));
    // Responding to IM while on a call is enabled, so its checkbox and popup are usable; the call
    // response popup stays disabled.
    QVERIFY(page.chkARIM_onCall->isEnabled() && page.chkARIM_onCall->isChecked());
    QVERIFY(page.PopARIM_onCall->isEnabled());
    QVERIFY(!page.PopARCall_onCall->isEnabled());

    // The forwarding list shows the contacts the cache knows, by their label in lower case.
    TXMLUserType bob = fixture.settings.ContactCache().Add();
    bob.SetHANDLE(QStringLiteral("bob"));
    bob.SetFULLNAME(QStringLiteral("Bob Builder"));
    form.RefreshWindow();
    QListWidget *list = form.ElTabCallForwarding->lstBoxContacts;
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("bob builder"));
}

void TestMainForm::refreshShowsPresenceChoices() {
    TMainFormFixture fixture(
        Alice(true, [](TXMLOwnerType owner) { owner.Presence().SetWebPresenceOn(true); }));
    TMainForm &form = *fixture.form;
    const TWebPresencePage &page = *form.ElTabPresence;
    // With web presence on, the separate-presence choice is checked and enabled, the web status
    // button works, and the tray's web status submenu is visible.
    QVERIFY(page.ElRdoEnablePresence->isChecked());
    QVERIFY(page.ElRdoUseSeperatePresence->isChecked() && page.ElRdoUseSeperatePresence->isEnabled());
    QVERIFY(page.TBbtnWebStatus->isEnabled());
    QVERIFY(fixture.container->CoolTrayIcon1->TBXChangeWebStatusmnu->menuAction()->isVisible());
    // Toggling presence off disables both presence-source choices, the status button and its
    // label.
    form.Presence.TogglePresence();
    QVERIFY(page.ElRdoDisablePresence->isChecked());
    QVERIFY(!page.ElRdoUseSeperatePresence->isEnabled() && !page.ElRdoUseSkypePresence->isEnabled());
    QVERIFY(!page.TBbtnWebStatus->isEnabled());
    QVERIFY(!page.ElLabel3->isEnabled());
}

void TestMainForm::traySwitches_data() {
    QTest::addColumn<QStringList>("switches");
    // Each row gives, in this order, the four tray items' expected captions, their check states
    // and the balloon texts.
    QTest::addColumn<QStringList>("captions"); // presence, auto response, forwarding, notify
    QTest::addColumn<QList<bool>>("checks");
    // What the tray's balloon says: a switch that turns the other one off says so.
    QTest::addColumn<QStringList>("notices");
    // Forwarding and notify exclude each other. Switching one on turns the other off, and the
    // balloon names the one turned off, so the row order decides which survives.
    const QString both = " is now off: Call Forwarding and Call Notify cannot both be on.";
    const QStringList start{"Web Presence ON", "Auto Response OFF", "Call Forwarding OFF", "Call Notify OFF"};
    QTest::newRow("none") << QStringList{} << start << QList<bool>{true, false, false, false} << QStringList{};
    QTest::newRow("auto response") << QStringList{"autoResponse"}
                                   << QStringList{"Web Presence ON", "Auto Response ON",
                                                  "Call Forwarding OFF", "Call Notify OFF"}
                                   << QList<bool>{true, true, false, false} << QStringList{};
    QTest::newRow("presence off") << QStringList{"presence"}
                                  << QStringList{"Web Presence OFF", "Auto Response OFF",
                                                 "Call Forwarding OFF", "Call Notify OFF"}
                                  << QList<bool>{false, false, false, false} << QStringList{};
    QTest::newRow("presence off and on")
        << QStringList{"presence", "presence"} << start << QList<bool>{true, false, false, false} << QStringList{};
    QTest::newRow("forwarding") << QStringList{"forwarding"}
                                << QStringList{"Web Presence ON", "Auto Response OFF", "Call Forwarding ON",
                                               "Call Notify OFF"}
                                << QList<bool>{true, false, true, false} << QStringList{};
    QTest::newRow("forwarding then notify")
        << QStringList{"forwarding", "notify"}
        << QStringList{"Web Presence ON", "Auto Response OFF", "Call Forwarding OFF", "Call Notify ON"}
        << QList<bool>{true, false, false, true} << QStringList{"Call Forwarding" + both};
    QTest::newRow("notify then forwarding")
        << QStringList{"notify", "forwarding"}
        << QStringList{"Web Presence ON", "Auto Response OFF", "Call Forwarding ON", "Call Notify OFF"}
        << QList<bool>{true, false, true, false} << QStringList{"Call Notify" + both};
    // Switching forwarding twice returns to the starting captions and checks.
    QTest::newRow("forwarding twice")
        << QStringList{"forwarding", "forwarding"} << start << QList<bool>{true, false, false, false} << QStringList{};
}

void TestMainForm::traySwitches() {
    QFETCH(QStringList, switches);
    QFETCH(QStringList, captions);
    QFETCH(QList<bool>, checks);
    QFETCH(QStringList, notices);
    TMainFormFixture fixture(Alice(true));
    // Connected and named, so that presence switches can publish and query Skype.
    fixture.Connect();
    fixture.Notify("CURRENTUSERHANDLE alice");
    TPresenceUpdates updates(*fixture.form);
    // Each TrayNotice emission is recorded, and its first argument is the balloon text.
    QSignalSpy balloons(fixture.form, &TMainForm::TrayNotice);
    TTrayIcon &tray = *fixture.container->CoolTrayIcon1;
    const QMap<QString, QAction *> items{{"presence", tray.TBpopmnEnablePresence},
                                         {"autoResponse", tray.TBpopmnAutoResponse},
                                         {"forwarding", tray.TBpopmnEnableCallForwarding},
                                         {"notify", tray.TBpopmnEnableCallNotify}};
    fixture.ForgetSent();
    // Each name in `switches` must be a key of the map, since an unknown name yields no action to
    // trigger.
    for (const QString &name : switches)
        items.value(name)->trigger();
    const QList<QAction *> shown{tray.TBpopmnEnablePresence, tray.TBpopmnAutoResponse,
                                 tray.TBpopmnEnableCallForwarding, tray.TBpopmnEnableCallNotify};
    for (int i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown.at(i)->text(), captions.at(i));
        QCOMPARE(shown.at(i)->isChecked(), checks.at(i));
    }
    // Presence switched off publishes offline at once; switched on it asks Skype for the status.
    const int offs = int(updates.Codes().count(2));
    QCOMPARE(offs, int((switches.count("presence") + 1) / 2));
    QCOMPARE(int(fixture.transport.SentTexts().count("GET USERSTATUS")), int(switches.count("presence") / 2));
    QStringList told;
    for (const QList<QVariant> &balloon : balloons)
        told << balloon.at(0).toString();
    QCOMPARE(told, notices);
    // Every switch is saved.
    const TXMLOwnerType saved = *LoadSettings(fixture.dir.filePath("Settings.xml")).root.Owner().Item(1);
    QCOMPARE(saved.CallForwarding().CallForwarding_Enabled(), checks.at(2));
    QCOMPARE(saved.Presence().BroadcastPresenceOn(), checks.at(0));
}

void TestMainForm::forwardingWarnsOnOldSkype() {
    TMainFormFixture fixture(Alice(true));
    fixture.Connect();
    // An old version is announced while in advanced mode.
    fixture.Notify("SKYPEVERSION 1.2.0.11");
    // In advanced mode the version check first points the old Skype at a newer one.
    QCOMPARE(fixture.prompts.newVersionBoxes.size(), 1);
    fixture.container->CoolTrayIcon1->TBpopmnEnableCallForwarding->trigger();
    // The forwarding warning is the last of two prompts shown.
    QCOMPARE(fixture.prompts.shown.size(), 2);
    const TShownPrompt &warning = fixture.prompts.shown.last();
    QCOMPARE(warning.caption, QStringLiteral("Orvi web buttons"));
    QCOMPARE(warning.text,
             QStringLiteral("Call Forwarding only works with version 1.3 or later of Skype. Please "
                            "download most recent version"));
    QCOMPARE(warning.icon, TPrompts::TIcon::Warning);
    // Refused on old Skype, forwarding stays off in the settings, the tray caption and the check
    // state.
    QVERIFY(!fixture.settings.CurrentOwner().CallForwarding().CallForwarding_Enabled());
    QCOMPARE(fixture.container->CoolTrayIcon1->TBpopmnEnableCallForwarding->text(),
             QStringLiteral("Call Forwarding OFF"));
    QVERIFY(!fixture.container->CoolTrayIcon1->TBpopmnEnableCallForwarding->isChecked());
}

void TestMainForm::trayClickToggles() {
    TMainFormFixture fixture;
    TContainerForm &container = *fixture.container;
    // The fixture leaves the window hidden, and each tray click flips its visibility.
    QVERIFY(container.isHidden());
    container.CoolTrayIcon1Click();
    QVERIFY(container.isVisible());
    container.CoolTrayIcon1Click();
    QVERIFY(container.isHidden());
    // A second copy while hidden leaves the window hidden once that copy is gone.
    container.JvAppInstances1InstanceCreated();
    container.ShowFromTray();
    container.JvAppInstances1InstanceDestroyed();
    QVERIFY(container.isHidden());
}

void TestMainForm::startHiddenNeedsATray_data() {
    QTest::addColumn<bool>("startHidden");
    QTest::addColumn<bool>("tray");
    QTest::addColumn<bool>("shown");
    // The window starts hidden only when hiding is asked for and a tray exists; without a tray it
    // is always shown.
    QTest::newRow("normal start") << false << true << true;
    QTest::newRow("hidden in the tray") << true << true << false;
    QTest::newRow("no tray to hide in") << true << false << true;
    QTest::newRow("no tray, normal start") << false << false << true;
}

void TestMainForm::startHiddenNeedsATray() {
    QFETCH(bool, startHidden);
    QFETCH(bool, tray);
    QFETCH(bool, shown);
    QCOMPARE(TContainerForm::ShowWindowAtStart(startHidden, tray), shown);
    // The value in the user's settings, on this desktop without a tray.
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings(QStringLiteral("CoolTrayIcon"), QStringLiteral("StartOrviPro"))
        .setValue(QStringLiteral("StartHidden"), startHidden ? 1 : 0);
    // This test desktop has no tray, so the window is shown at start whatever StartHidden says, as
    // the no-tray rows expect.
    QVERIFY(!TTrayIcon::IsAvailable());
    TMainFormFixture fixture;
    QVERIFY(fixture.container->CoolTrayIcon1Startup());
}

void TestMainForm::secondStartRaisesAnOpenWindow() {
    TMainFormFixture fixture;
    TContainerForm &container = *fixture.container;
    container.show();
    container.setWindowState(Qt::WindowMinimized);
    // A second start restores a minimized window, and the window stays visible after that copy
    // goes away.
    container.JvAppInstances1InstanceCreated();
    QVERIFY(container.isVisible());
    QVERIFY(!container.isMinimized());
    container.JvAppInstances1InstanceDestroyed();
    QVERIFY(container.isVisible());
}

void TestMainForm::closingRunsEveryStep_data() {
    using TSync = TSharedState::TSyncState;
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("launch");
    QTest::addColumn<TSync>("sync");
    QTest::addColumn<QByteArray>("partner");
    QTest::addColumn<QByteArrayList>("sent");
    // The terminate message is sent only when connected, with a session being offered or on, and a
    // partner that is a single name. An idle session, no connection or a name with a space sends
    // nothing.
    QTest::newRow("not connected") << false << true << TSync::Idle << QByteArray() << QByteArrayList{};
    QTest::newRow("connected, no launch on start-up, never browsed together")
        << true << false << TSync::Idle << QByteArray() << QByteArrayList{};
    QTest::newRow("a partner of an ended session")
        << true << true << TSync::Idle << QByteArray("bob") << QByteArrayList{};
    QTest::newRow("inviting bob") << true << true << TSync::Inviting << QByteArray("bob")
                                  << QByteArrayList{"MESSAGE bob [URLSYNCTerminate]alice"};
    QTest::newRow("browsing with bob") << true << true << TSync::On << QByteArray("bob")
                                       << QByteArrayList{"MESSAGE bob [URLSYNCTerminate]alice"};
    QTest::newRow("a partner name that is no name")
        << true << true << TSync::On << QByteArray("bob carol") << QByteArrayList{};
}

void TestMainForm::closingRunsEveryStep() {
    QFETCH(bool, connected);
    QFETCH(bool, launch);
    QFETCH(TSharedState::TSyncState, sync);
    QFETCH(QByteArray, partner);
    QFETCH(QByteArrayList, sent);
    TMainFormFixture fixture(Alice(true));
    // Set in memory just before closing, so the autostart entry written on exit reflects this
    // value.
    fixture.settings.SettingsRoot().SetLaunchOnStartUp(launch);
    if (connected) {
        fixture.Connect();
        fixture.Notify("CURRENTUSERHANDLE alice");
    }
    // The sync state and partner are set directly to reach each closing branch without a real
    // session.
    fixture.form->State().SyncState = sync;
    fixture.form->State().SyncPartner = partner;
    fixture.ForgetSent();
    // Baseline for counting the single broadcast the close adds.
    const int broadcasts = fixture.transport.broadcasts;
    TPresenceUpdates updates(*fixture.form);
    fixture.container->CoolTrayIcon1->TBpopmnExit->trigger();
    // Offline is published for a known user only; the close waits for it to end.
    QCOMPARE(fixture.form->Presence.PendingUpdates(), 0);
    QCOMPARE(updates.Codes(), connected ? QList<int>{2} : QList<int>{});
    QCOMPARE(fixture.transport.broadcasts, broadcasts + 1);
    QVERIFY(!fixture.form->AttachTimer.isActive() && !fixture.form->PingTimer.isActive());
    QCOMPARE(fixture.transport.SentTexts(), sent);
    // A slow Skype holds no closing step up for long.
    for (const FakeSkypeTransport::TSentCommand &command : fixture.transport.sent)
        QCOMPARE(command.timeLimitMs, TSessionSupervisor::ClosingSendTimeLimitMs);
    QCOMPARE(fixture.transport.sendTimeLimitMs, TSessionSupervisor::ClosingSendTimeLimitMs);
    // The user autostart entry is written once with the launch setting, and the machine entry is
    // removed once.
    QCOMPARE(fixture.autostart.userEntries, QList<bool>{launch});
    QCOMPARE(fixture.autostart.machineRemovals, 1);
    // Asked to close again (the session ending after "Exit"), the steps do not run twice.
    fixture.container->close();
    QCOMPARE(fixture.autostart.userEntries.size(), 1);
}

void TestMainForm::launchOnStartUpFollowsTheMenu() {
    TMainFormFixture fixture(Alice(true));
    TMainForm &form = *fixture.form;
    // The menu starts checked, as the launch setting is on by default.
    QVERIFY(form.TBMnuLaunchOnStartUp->isChecked());
    // Each trigger updates the setting, appends one autostart write and saves, so the file ends
    // with launch on.
    form.TBMnuLaunchOnStartUp->trigger();
    QVERIFY(!form.TBMnuLaunchOnStartUp->isChecked());
    QVERIFY(!fixture.settings.SettingsRoot().LaunchOnStartUp());
    QCOMPARE(fixture.autostart.userEntries, QList<bool>{false});
    form.TBMnuLaunchOnStartUp->trigger();
    QVERIFY(form.TBMnuLaunchOnStartUp->isChecked());
    QCOMPARE(fixture.autostart.userEntries, (QList<bool>{false, true}));
    QVERIFY(LoadSettings(fixture.dir.filePath("Settings.xml")).root.LaunchOnStartUp());
}

void TestMainForm::failedSaveIsToldOnceAndLogged() {
    TMainFormFixture fixture(Alice(true));
    const QString path = fixture.dir.filePath("Settings.xml");
    // Replacing the file with a folder of the same name makes every save fail.
    QVERIFY(QFile::remove(path) && QDir().mkdir(path)); // a folder in its place stops root as well
    // Three toggles cause three failed saves.
    fixture.form->ToggleAutoResponder();
    fixture.form->ToggleAutoResponder();
    fixture.form->ToggleAutoResponder();
    auto told = [&] {
        return std::count_if(fixture.prompts.shown.begin(), fixture.prompts.shown.end(),
                             [](const TShownPrompt &shown) { return shown.caption == "Settings not saved"; });
    };
    // The warning may arrive through the event loop, so the count is awaited; after more events it
    // is still 1, as the warning is shown once per run.
    QTRY_COMPARE(told(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(told(), 1); // once per run
    const TShownPrompt &shown = fixture.prompts.shown.constLast();
    QVERIFY2(shown.text.contains(path), qPrintable(shown.text));
    QCOMPARE(shown.icon, TPrompts::TIcon::Warning);
    // Every failed save is logged with the file and the reason.
    const QStringList failures = fixture.LogLines().filter("Settings not saved: " + path + ": ");
    QVERIFY2(failures.size() >= 3, qPrintable(fixture.LogLines().join('\n')));
    QVERIFY(!fixture.LogLines().contains("Exception"));
    QVERIFY(!QFile::exists(fixture.dir.filePath("bare/Settings.xml")));

    // The settings stayed in memory; the next save once the way is clear writes them.
    QVERIFY(QDir().rmdir(path));
    QVERIFY(fixture.settings.CurrentOwner().AutoRespond().AutoRespond_Enabled()); // switched on thrice
    fixture.form->SaveSettings();
    const TSettingsLoad saved = LoadSettings(path);
    QCOMPARE(saved.error, QString());
    QVERIFY(saved.root.Owner().Item(1)->AutoRespond().AutoRespond_Enabled());
    // A successful save does not add a second warning.
    QCOMPARE(told(), 1);
}

// A chat message of any size is one trace line, cut, and its body is not written a second time by the
// raw notification's line.
void TestMainForm::messageBodyIsLoggedOnceAndCut() {
    TMainFormFixture fixture;
    fixture.Connect();
    // The body is 6 + 100000 = 100006 bytes.
    const QByteArray body = "start " + QByteArray(100000, 'x');
    fixture.Notify("CHATMESSAGE 77 BODY " + body);
    QFile log(fixture.LogPath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // The body's start appears exactly once in the log, so it is not repeated by the raw
    // notification line.
    QCOMPARE(text.count("start xxx"), 1);
    QVERIFY(
        text.contains(" : SkypeControl1CopyData: CHATMESSAGE 77 BODY (100006 bytes, in the next line)\r\n"));
    const QByteArray line = "SkypeControl1ChatMsgInfo:  ChatMsgID: 77  ChatMsgProperty: BODY   data: ";
    // The trace line is its 72-character prefix plus as much of the body as fits in
    // MaxMessageChars. The reported remainder is therefore 100006 − (MaxMessageChars − 72).
    const qsizetype cut = 100006 - (TTraceLog::MaxMessageChars - line.size());
    QVERIFY(text.contains(" ... (" + QByteArray::number(cut) + " more characters)\r\n"));
    // The whole log stays under three trace lines' worth, despite the 100000-byte body.
    QVERIFY(text.size() < 3 * TTraceLog::MaxMessageChars);
}

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
