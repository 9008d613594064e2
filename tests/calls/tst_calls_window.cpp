// The call features in the main window: the Call Forwarding page's controls, the SkypeOut balance
// label, a forwarded call through the window's handlers, the active-calls answer, the mute items and
// the un-mute at close.

#include "MainFormFixture.h"

#include "calls/CallForwardingPage.h"
#include "calls/RingNotification.h"
#include "shell/PageKit.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {
// Setup that each test hands to TMainFormFixture: alice becomes the current owner, with advanced
// mode on.
void Alice(TSettingsStore &settings) {
    settings.SelectOwner(QStringLiteral("alice"));
    settings.CurrentOwner().SetAdvancedMode(true);
}

// Skype's replies that the walk needs, given inside each send.
QList<QByteArray> Replies(const QByteArray &command) {
    // Call 7 is the caller bob. The placed phone call is fixed at id 8, which
    // forwardedCallThroughTheWindow checks as OutgoingCallId.
    if (command == "GET CALL 7 PARTNER_HANDLE") return {"CALL 7 PARTNER_HANDLE bob"};
    if (command == "GET CALL 8 PARTNER_HANDLE") return {"CALL 8 PARTNER_HANDLE +15551234567"};
    if (command == "SET CALL 7 STATUS INPROGRESS") return {"CALL 7 STATUS INPROGRESS"};
    if (command == "CALL +15551234567") return {"CALL 8 STATUS UNPLACED"};
    // Any 'SET CALL ... FINISHED' is echoed by cutting 'SET ' and everything from ' STATUS'. For
    // 'SET CALL 8 STATUS  FINISHED', indexOf gives 10, so mid(4, 6) is 'CALL 8' and the reply is
    // 'CALL 8 STATUS FINISHED'.
    if (command.startsWith("SET CALL ") && command.endsWith("FINISHED"))
        return {command.mid(4, command.indexOf(" STATUS") - 4) + " STATUS FINISHED"};
    if (command.startsWith("SET MUTE ")) return {command.mid(4)};
    return {};
}
} // namespace

// Drives the call features through a real TMainForm built by TMainFormFixture, clicking its
// widgets and feeding notifications through its transport.
class TestCallsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void forwardingSwitchesAndTarget();
    void balanceLabelFollowsSkype();
    void forwardedCallThroughTheWindow();
    void activeCallsAnswerClearsOnCall();
    void ringNotificationLinesOnThePage();
    void refreshKeepsTheHiddenRingCounts();
    void ownerSwitchForgetsTheCallIdsBefore();
};

void TestCallsWindow::forwardingSwitchesAndTarget() {
    TMainFormFixture fixture(Alice);
    TCallForwardingPage &page = *fixture.form->ElTabCallForwarding;
    const TXMLCallForwardingType forwarding = fixture.settings.CurrentOwner().CallForwarding();
    // Ringing the home phone and forwarding exclude each other. Ticking forwarding turns the ring
    // option off in the settings, unticks its box and enables the number button.
    page.chkRingMyHomePhone->click();
    QVERIFY(forwarding.NotifyByRingMyRegularPhone().Enabled());
    page.chkrdoForwardCalls->click();
    QVERIFY(forwarding.CallForwarding_Enabled());
    QVERIFY(!forwarding.NotifyByRingMyRegularPhone().Enabled());
    QVERIFY(!page.chkRingMyHomePhone->isChecked());
    QVERIFY(page.btnChangePSTN->isEnabled());

    // The prompt's answer is normalised before it is stored and shown: ' +1 555-123 4567' becomes
    // '+15551234567'.
    fixture.prompts.textAnswers.enqueue(QStringLiteral(" +1 555-123 4567"));
    page.btnChangePSTN->click();
    QCOMPARE(forwarding.ForwardToPSTN().Number(), QStringLiteral("+15551234567"));
    QCOMPARE(page.elEdtFrwdPSTN->text(), QStringLiteral("+15551234567"));

    // Text that is no number leaves the stored number as it was and brings up an inform prompt.
    fixture.prompts.textAnswers.enqueue(QStringLiteral("call me"));
    page.btnChangePSTN->click();
    QCOMPARE(forwarding.ForwardToPSTN().Number(), QStringLiteral("+15551234567"));
    QCOMPARE(fixture.prompts.shown.last().kind, QStringLiteral("inform"));
}

void TestCallsWindow::balanceLabelFollowsSkype() {
    TMainFormFixture fixture(Alice);
    fixture.Connect();
    fixture.ForgetSent();
    // The SkypeOut privilege makes the form ask for the balance and then its currency, in that
    // order.
    fixture.Notify("PRIVILEGE SKYPEOUT TRUE");
    QCOMPARE(fixture.transport.SentTexts(),
             (QList<QByteArray>{"GET PROFILE PSTN_BALANCE", "GET PROFILE PSTN_BALANCE_CURRENCY"}));
    fixture.Notify("PROFILE PSTN_BALANCE_CURRENCY USD");
    // The balance is in hundredths, so 207 shows as 2.07; zero shows 0.00 and clears
    // SkypeOutAvailable.
    fixture.Notify("PROFILE PSTN_BALANCE 207");
    QCOMPARE(fixture.form->ElTabCallForwarding->lblSkypeOutBalance->Caption(), QStringLiteral("2.07 USD"));
    QVERIFY(fixture.form->State().SkypeOutAvailable);
    fixture.Notify("PROFILE PSTN_BALANCE 0");
    QCOMPARE(fixture.form->ElTabCallForwarding->lblSkypeOutBalance->Caption(), QStringLiteral("0.00 USD"));
    QVERIFY(!fixture.form->State().SkypeOutAvailable);
    // A client whose provider bills phone calls: no sum, no currency.
    fixture.Notify("PROFILE PSTN_BALANCE PROVIDER");
    QCOMPARE(fixture.form->ElTabCallForwarding->lblSkypeOutBalance->Caption(),
             QStringLiteral("billed by your phone provider"));
    QVERIFY(fixture.form->State().SkypeOutAvailable);
}

void TestCallsWindow::forwardedCallThroughTheWindow() {
    // Forwarding is on, with a number set in the settings before the form is built.
    TMainFormFixture fixture([](TSettingsStore &settings) {
        Alice(settings);
        const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
        forwarding.SetCallForwarding_Enabled(true);
        forwarding.ForwardToPSTN().SetNumber(QStringLiteral("+15551234567"));
    });
    TMainForm &form = *fixture.form;
    fixture.Connect();
    // Credit is reported before the call, since phone forwarding needs it. Replies is installed
    // only afterwards, so the connection's own commands are not answered by the script.
    fixture.Notify("PROFILE PSTN_BALANCE 207");
    fixture.transport.autoReply = Replies;
    fixture.ForgetSent();
    // A single RINGING notification drives the whole start through the window's handlers: the
    // caller is answered, the phone is called and the microphone is muted. Replies' 'CALL 8 STATUS
    // UNPLACED' makes 8 the outgoing id.
    fixture.Notify("CALL 7 STATUS RINGING");
    const QList<QByteArray> sent = fixture.transport.SentTexts();
    QVERIFY(sent.contains("SET CALL 7 STATUS INPROGRESS"));
    QVERIFY(sent.contains("CALL +15551234567"));
    QVERIFY(sent.contains("SET MUTE ON"));
    QCOMPARE(form.Forwarding.OutgoingCallId, 8);
    QVERIFY(form.State().OnCall);
    QVERIFY(form.tmrOnCall.isActive());
    // The window's trace log records the raw call notification as it arrived.
    QVERIFY(fixture.LogLines().contains(QStringLiteral("SkypeControl1CallInfo: 7 STATUS RINGING")));

    // Closing gives the user back the microphone the forwarding muted.
    fixture.ForgetSent();
    form.CloseSequence();
    QVERIFY(fixture.transport.SentTexts().contains("SET MUTE OFF"));
}

void TestCallsWindow::activeCallsAnswerClearsOnCall() {
    TMainFormFixture fixture(Alice);
    fixture.Connect();
    fixture.transport.autoReply = Replies;
    // A call that is already in progress when first seen puts the form on call.
    fixture.Notify("CALL 7 STATUS INPROGRESS");
    QVERIFY(fixture.form->State().OnCall);
    fixture.ForgetSent();
    // The poll's search text ends in a blank. Skype's empty 'CALLS ' answer ends the on-call state
    // and asks for the user status again.
    fixture.form->CallTracker.tmrOnCallTimer();
    QCOMPARE(fixture.transport.SentTexts(), QList<QByteArray>{"SEARCH ACTIVECALLS "});
    fixture.Notify("CALLS ");
    QVERIFY(!fixture.form->State().OnCall);
    QVERIFY(fixture.transport.SentTexts().contains("GET USERSTATUS"));

    fixture.ForgetSent();
    // Mute and then unmute from the menu each send exactly one command, in that order.
    fixture.form->TBMnuMuteMic->trigger();
    fixture.form->TBMnuUnMuteMic->trigger();
    QCOMPARE(fixture.transport.SentTexts(), (QList<QByteArray>{"SET MUTE ON", "SET MUTE OFF"}));
}

void TestCallsWindow::ringNotificationLinesOnThePage() {
    TMainFormFixture fixture([](TSettingsStore &settings) {
        Alice(settings);
        settings.CurrentOwner().CallForwarding().SetCallForwarding_Enabled(true);
    });
    TCallForwardingPage &page = *fixture.form->ElTabCallForwarding;
    // The labels are found by object name. isVisibleTo checks visibility relative to the page, not
    // the screen.
    const auto *rule = page.findChild<QLabel *>(QStringLiteral("lblRingOrForwarding"));
    const auto *limit = page.findChild<QLabel *>(QStringLiteral("lblRingLimit"));
    QVERIFY(rule && limit);
    // Said beside the box the user ticks, before the forwarding goes off.
    QVERIFY(rule->isVisibleTo(&page));
    QVERIFY(rule->text().contains(QStringLiteral("turns call forwarding off")));
    QVERIFY(limit->isVisibleTo(&page));
    // The limit line is the ration's own text, and it names TRingRation::PerHour.
    QCOMPARE(limit->text(), TRingRation::Text());
    QVERIFY(limit->text().contains(QStringLiteral("%1 times an hour").arg(TRingRation::PerHour)));

    // Ticking the ring option turns forwarding off in the settings and unticks its box.
    page.chkRingMyHomePhone->click();
    const TXMLCallForwardingType forwarding = fixture.settings.CurrentOwner().CallForwarding();
    QVERIFY(forwarding.NotifyByRingMyRegularPhone().Enabled());
    QVERIFY(!forwarding.CallForwarding_Enabled());
    QVERIFY(!page.chkrdoForwardCalls->isChecked());
}

void TestCallsWindow::refreshKeepsTheHiddenRingCounts() {
    // The three kinds get distinct ring counts, so a count shown or saved in the wrong spin box
    // would show up in the lists.
    TMainFormFixture fixture([](TSettingsStore &settings) {
        Alice(settings);
        const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
        forwarding.NotifyByRingMyRegularPhone().SetRingsBeforeHangup(4);
        forwarding.ForwardToPSTN().SetRingsBeforeHangup(8);
        forwarding.ForwardToSkypeUser().SetRingsBeforeHangup(9);
    });
    TCallForwardingPage &page = *fixture.form->ElTabCallForwarding;
    const TXMLCallForwardingType forwarding = fixture.settings.CurrentOwner().CallForwarding();
    // counts reads the settings and shown reads the spin boxes, both in the same order.
    const auto counts = [&] {
        return QList<int>{forwarding.NotifyByRingMyRegularPhone().RingsBeforeHangup(),
                          forwarding.ForwardToPSTN().RingsBeforeHangup(),
                          forwarding.ForwardToSkypeUser().RingsBeforeHangup()};
    };
    const auto shown = [&] {
        return QList<int>{page.spnNotifyRing->value(), page.spnFrwRingsPSTN->value(),
                          page.spnFrwRingsSkype->value()};
    };
    QCOMPARE(counts(), (QList<int>{4, 8, 9}));
    QCOMPARE(shown(), (QList<int>{4, 8, 9}));

    // Settings changed under the page (another owner's, say): the refresh shows them, saves nothing.
    forwarding.ForwardToPSTN().SetRingsBeforeHangup(12);
    forwarding.ForwardToSkypeUser().SetRingsBeforeHangup(20);
    // The counts of 12 and 20 after the refresh show that filling the spin boxes wrote no old 8 or
    // 9 back into the settings.
    fixture.form->RefreshWindow();
    QCOMPARE(counts(), (QList<int>{4, 12, 20}));
    QCOMPARE(shown(), (QList<int>{4, 12, 20}));

    // The user's own change is still saved.
    page.spnNotifyRing->setValue(6);
    // A spin box change reaches the settings at once: 4 becomes 6, and the others stay.
    QCOMPARE(counts(), (QList<int>{6, 12, 20}));
}

void TestCallsWindow::ownerSwitchForgetsTheCallIdsBefore() {
    TMainFormFixture fixture(Alice);
    fixture.Connect();
    fixture.transport.autoReply = Replies;
    fixture.Notify("CALL 7 STATUS RINGING");
    fixture.Notify("CALL 7 STATUS MISSED");
    // The clock moves one millisecond past the grace for ended records. The drop happens when the
    // next notification is handled, not on the clock alone.
    fixture.clock.Advance(TCallTracker::EndedRecordGraceMs + 1);
    fixture.Notify("CALL 9 STATUS RINGING"); // alice's ended call 7 is dropped meanwhile
    QVERIFY(!fixture.form->CallTracker.Record(7));

    // Skype reports a different signed-in user, and the settings switch to owner dave.
    fixture.Notify("CURRENTUSERHANDLE dave");
    QCOMPARE(fixture.settings.CurrentOwner().SkypeHandle(), QStringLiteral("dave"));
    fixture.ForgetSent();
    fixture.Notify("CALL 7 STATUS RINGING"); // dave's call that Skype numbers 7 too
    QVERIFY(fixture.form->CallTracker.Record(7));
    // Call 7 is taken as new: it gets a fresh record, and its caller is asked for again rather
    // than taken from alice's call.
    QVERIFY(fixture.transport.SentTexts().contains("GET CALL 7 PARTNER_HANDLE"));
    QCOMPARE(fixture.form->CallTracker.Record(7)->PARTNER_HANDLE(), QStringLiteral("bob"));
}

// A full application object, since the fixture builds the main window's widgets.
QTEST_MAIN(TestCallsWindow)
#include "tst_calls_window.moc"
