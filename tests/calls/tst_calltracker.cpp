// The call tracker, forwarding and the ring notification through the fake Skype link, with Skype's
// replies handled inside the sends the way the D-Bus link handles them.

#include "CallsFixture.h"

#include <QtTest>

class TestCallTracker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstNotificationCreatesRecordAndAsksForTheCaller();
    void callerIsAskedOnce();
    void unknownPropertyWordIsNotStored_data();
    void unknownPropertyWordIsNotStored();
    void onCallFollowsTheCallsAndThePoll();
    void ownCallToAStrangerIsNotTouched();
    void endedRecordsAreDroppedAfterTheGrace();

    void forwardingToAPhoneConnectsAndJoins();
    void forwardingEndsBothLegsOnce_data();
    void forwardingEndsBothLegsOnce();
    void forwardingToASkypeUserComparesThePartnerIgnoringCase();
    void placeCallRefusedEndsTheCaller();
    void forwardingNeedsATarget_data();
    void forwardingNeedsATarget();
    void secondCallerGetsLineBusy();
    void reminderStopsWithThePair();
    void userMuteIsLeftAlone();
    void balanceFollowsSkype_data();
    void balanceFollowsSkype();
    void phoneNumbersAreNormalised_data();
    void phoneNumbersAreNormalised();

    void forwardingContactsPicker();
    void ringNotificationPlacesOneCallAndHangsUp();
    void ringNotificationEndsWhenACallIsAnswered();
};

void TestCallTracker::firstNotificationCreatesRecordAndAsksForTheCaller() {
    TCallsFixture f;
    f.transport.autoReply = {};
    f.Notify("CALL 17 STATUS RINGING");
    const TXMLCallType record = f.Record(17);
    QCOMPARE(record.STATUS(), QStringLiteral("RINGING"));
    QCOMPARE(record.Orvi_RingCount(), 0);
    QCOMPARE(f.Sent(), QList<QByteArray>{"GET CALL 17 PARTNER_HANDLE"});
    QVERIFY(f.autoResponded.isEmpty());

    f.Notify("CALL 17 PARTNER_HANDLE bob");
    QCOMPARE(f.autoResponded, QStringList{"17 PARTNER_HANDLE"});
    f.Notify("CALL 17 STATUS RINGING");
    QCOMPARE(f.Record(17).Orvi_RingCount(), 1);
    f.Notify("CALL 17 DURATION 4");
    QCOMPARE(f.Record(17).DURATION(), QStringLiteral("4"));
    QCOMPARE(f.autoResponded.size(), 1);
}

void TestCallTracker::callerIsAskedOnce() {
    // Skype answers with no caller: asking again from inside the answer would never end, and the empty
    // answer is its answer for the later notifications too.
    TCallsFixture f;
    f.partners.insert(17, QByteArray());
    f.Notify("CALL 17 STATUS RINGING");
    QCOMPARE(f.Count("GET CALL 17 PARTNER_HANDLE"), 1);
    f.Notify("CALL 17 STATUS RINGING");
    QCOMPARE(f.Count("GET CALL 17 PARTNER_HANDLE"), 1);
}

void TestCallTracker::unknownPropertyWordIsNotStored_data() {
    QTest::addColumn<QByteArray>("notification");
    QTest::newRow("video status") << QByteArray("CALL 5 VIDEO_STATUS VIDEO_NONE");
    QTest::newRow("rate currency") << QByteArray("CALL 5 RATE_CURRENCY SEK");
}

void TestCallTracker::unknownPropertyWordIsNotStored() {
    QFETCH(QByteArray, notification);
    TCallsFixture f;
    f.Notify("CALL 5 TIMESTAMP 1700000000");
    f.Notify(notification);
    QCOMPARE(f.Record(5).TIMESTAMP(), QStringLiteral("1700000000"));
}

void TestCallTracker::onCallFollowsTheCallsAndThePoll() {
    TCallsFixture f;
    const int id = f.Ring("bob");
    QVERIFY(!f.state.OnCall);
    f.Status(id, "INPROGRESS");
    QVERIFY(f.state.OnCall);
    QVERIFY(f.tmrOnCall.isActive());
    QCOMPARE(f.published.last(), 10);
    f.transport.sent.clear();
    f.tracker.tmrOnCallTimer();
    QCOMPARE(f.Sent(), QList<QByteArray>{"SEARCH ACTIVECALLS "});
    f.Notify("CALLS ");
    QVERIFY(!f.state.OnCall);
    QVERIFY(!f.tmrOnCall.isActive());
    QCOMPARE(f.Record(id).STATUS(), QStringLiteral("FINISHED"));
    QVERIFY(f.Sent().contains("GET USERSTATUS"));
}

void TestCallTracker::ownCallToAStrangerIsNotTouched() {
    // The user calls zed at the Skype window: Skype reports UNPLACED, then ROUTING.
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    f.partners.insert(40, "zed");
    f.Notify("CALL 40 STATUS UNPLACED");
    f.Notify("CALL 40 STATUS ROUTING");
    f.Notify("CALL 40 STATUS INPROGRESS");
    QCOMPARE(f.Record(40).Orvi_Str1(), TCallTracker::Outgoing);
    for (const QByteArray &command : f.Sent())
        QVERIFY2(!command.startsWith("SET CALL") && !command.startsWith("MESSAGE") &&
                     !command.startsWith("CALL "),
                 command.constData());
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    QVERIFY(f.autoResponded.isEmpty());
}

void TestCallTracker::endedRecordsAreDroppedAfterTheGrace() {
    TCallsFixture f;
    const int id = f.Ring("bob");
    f.Status(id, "MISSED");
    f.clock.Advance(TCallTracker::EndedRecordGraceMs + 1);
    f.Ring("carol");
    QVERIFY(!f.tracker.Record(id));
    f.transport.sent.clear();
    f.Status(id, "MISSED"); // a late notification of a dropped call is passed over
    QVERIFY(f.Sent().isEmpty());
    QVERIFY(!f.tracker.Record(id));
}

void TestCallTracker::forwardingToAPhoneConnectsAndJoins() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    const int in = f.Ring("bob");
    const int out = in + 1;
    const QList<QByteArray> sent = f.Sent();
    const QList<QByteArray> expected = {"GET CALL 101 PARTNER_HANDLE",
                                        "SET CALL 101 STATUS INPROGRESS",
                                        "SET MUTE ON",
                                        "MESSAGE bob [Automated Response]: Your call is being forwarded",
                                        "CALL +15551234567",
                                        "GET CALL 102 PARTNER_HANDLE"};
    for (const QByteArray &command : expected)
        QVERIFY2(sent.contains(command), command.constData());
    QVERIFY(sent.indexOf("SET CALL 101 STATUS INPROGRESS") < sent.indexOf("CALL +15551234567"));
    QCOMPARE(f.forwarding.IncomingCallId, in);
    QCOMPARE(f.forwarding.OutgoingCallId, out);
    QCOMPARE(f.Record(out).Orvi_Str1(), TCallTracker::Outgoing);
    // The outgoing leg is not answered with "line busy" nor hung up.
    QCOMPARE(f.Count(TCallsFixture::End(out)), 0);
    QVERIFY(!sent.join('\n').contains("Line busy"));
    QVERIFY(f.mixer.muted);
    QVERIFY(f.tmrSendCallForwardResponse.isActive());

    f.Status(out, "ROUTING");
    f.Status(out, "EARLYMEDIA");
    f.Status(out, "INPROGRESS");
    QVERIFY(f.forwarding.tmrJoinConference.isActive());
    QCOMPARE(f.Count("SET CALL 101 JOIN_CONFERENCE 102"), 0);
    f.forwarding.tmrJoinConferenceTimer();
    QCOMPARE(f.Count("SET CALL 101 JOIN_CONFERENCE 102"), 1);
    QVERIFY(f.tmrMuteStuff.isActive()); // the reply CONF_ID of the host call
    f.forwarding.tmrMuteStuffTimer();
    QVERIFY(f.mixer.muted);

    f.forwarding.tmrSendCallForwardResponseTimer();
    QCOMPARE(f.Count("MESSAGE bob [Automated Response]: Please wait a few seconds, while your call is being "
                     "forwarded to: +15551234567"),
             1);
}

void TestCallTracker::forwardingEndsBothLegsOnce_data() {
    QTest::addColumn<bool>("callerEnds");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("connected");
    QTest::newRow("caller hangs up, connected") << true << QByteArray("FINISHED") << true;
    QTest::newRow("target hangs up, connected") << false << QByteArray("FINISHED") << true;
    QTest::newRow("target fails") << false << QByteArray("FAILED") << false;
    QTest::newRow("target busy") << false << QByteArray("BUSY") << false;
    QTest::newRow("target refuses") << false << QByteArray("REFUSED") << false;
    QTest::newRow("target does not answer") << false << QByteArray("MISSED") << false;
    QTest::newRow("target's voicemail took a message") << false << QByteArray("VM_SENT") << false;
    QTest::newRow("caller gives up") << true << QByteArray("CANCELLED") << false;
}

void TestCallTracker::forwardingEndsBothLegsOnce() {
    QFETCH(bool, callerEnds);
    QFETCH(QByteArray, status);
    QFETCH(bool, connected);
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    const int in = f.Ring("bob");
    const int out = in + 1;
    f.Status(out, "ROUTING");
    if (connected) {
        f.Status(out, "INPROGRESS");
        f.forwarding.tmrJoinConferenceTimer();
    }
    f.transport.sent.clear();
    f.Status(callerEnds ? in : out, status);
    const int other = callerEnds ? out : in;
    QCOMPARE(f.Count(TCallsFixture::End(other)), 1);
    QCOMPARE(f.Count(TCallsFixture::End(callerEnds ? in : out)), 0);
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    QCOMPARE(f.forwarding.IncomingCallId, -1);
    QVERIFY(!f.tmrSendCallForwardResponse.isActive());
    QVERIFY(!f.forwarding.tmrJoinConference.isActive());
    QVERIFY(!f.mixer.muted);
    QVERIFY(f.Sent().contains("SET MUTE OFF"));
    QVERIFY(!f.state.OnCall);
}

void TestCallTracker::forwardingToASkypeUserComparesThePartnerIgnoringCase() {
    TCallsFixture f;
    f.ForwardTo(QStringLiteral("Carol"), false);
    f.placeCallWorks = true;
    const int in = f.Ring("bob");
    QCOMPARE(f.Count("CALL Carol"), 1);
    // Skype may report the partner in its own case; the id from the reply is what counts.
    f.Notify("CALL " + QByteArray::number(in + 1) + " PARTNER_HANDLE carol");
    QCOMPARE(f.forwarding.OutgoingCallId, in + 1);
    f.forwarding.OutgoingCallId = -1;
    f.Notify("CALL " + QByteArray::number(in + 1) + " PARTNER_HANDLE carol");
    QCOMPARE(f.forwarding.OutgoingCallId, in + 1);
}

void TestCallTracker::placeCallRefusedEndsTheCaller() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    f.placeCallWorks = false;
    const int in = f.Ring("bob");
    QCOMPARE(f.Count(TCallsFixture::End(in)), 1);
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    QVERIFY(!f.mixer.muted);
}

void TestCallTracker::forwardingNeedsATarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("phone");
    QTest::newRow("empty number") << QString() << true;
    QTest::newRow("letters for a number") << QStringLiteral("call me") << true;
    QTest::newRow("empty name") << QString() << false;
    QTest::newRow("two names") << QStringLiteral("carol, dave") << false;
}

void TestCallTracker::forwardingNeedsATarget() {
    QFETCH(QString, target);
    QFETCH(bool, phone);
    TCallsFixture f;
    f.ForwardTo(target, phone);
    f.Ring("bob");
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    for (const QByteArray &command : f.Sent())
        QVERIFY2(!command.startsWith("CALL ") && !command.startsWith("SET CALL"), command.constData());
    QCOMPARE(f.autoResponded, QStringList{"101 PARTNER_HANDLE"});
}

void TestCallTracker::secondCallerGetsLineBusy() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    f.Ring("bob");
    const int second = f.Ring("dave");
    QCOMPARE(f.Count("MESSAGE dave [Line busy, Please call back in a minute]"), 1);
    QCOMPARE(f.Count(TCallsFixture::End(second)), 1);
    QCOMPARE(f.forwarding.ForwardedCaller, QStringLiteral("bob"));
    QCOMPARE(f.Count("CALL +15551234567"), 1);
}

void TestCallTracker::reminderStopsWithThePair() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    const int in = f.Ring("bob");
    f.Status(in, "FINISHED");
    QVERIFY(!f.tmrSendCallForwardResponse.isActive());
    f.transport.sent.clear();
    f.forwarding.tmrSendCallForwardResponseTimer();
    QVERIFY(f.Sent().isEmpty());
}

void TestCallTracker::userMuteIsLeftAlone() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    f.mixer.muted = true; // the user had the speakers muted
    f.Notify("MUTE ON");  // and the microphone
    const int in = f.Ring("bob");
    QCOMPARE(f.Count("SET MUTE ON"), 0);
    f.Status(in, "FINISHED");
    QVERIFY(f.mixer.muted);
    QVERIFY(f.mixer.writes.isEmpty());
    QCOMPARE(f.Count("SET MUTE OFF"), 0);
}

void TestCallTracker::balanceFollowsSkype_data() {
    QTest::addColumn<QByteArray>("balance");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("caption");
    QTest::newRow("207") << QByteArray("207") << true << QStringLiteral("2.07 SEK");
    QTest::newRow("5") << QByteArray("5") << true << QStringLiteral("0.05 SEK");
    QTest::newRow("0") << QByteArray("0") << false << QStringLiteral("0.00 SEK");
}

void TestCallTracker::balanceFollowsSkype() {
    QFETCH(QByteArray, balance);
    QFETCH(bool, available);
    QFETCH(QString, caption);
    TCallsFixture f;
    f.state.SkypeOutAvailable = true;
    f.Notify("PRIVILEGE SKYPEOUT TRUE");
    QCOMPARE(f.Sent(), (QList<QByteArray>{"GET PROFILE PSTN_BALANCE", "GET PROFILE PSTN_BALANCE_CURRENCY"}));
    f.Notify("PROFILE PSTN_BALANCE_CURRENCY SEK");
    f.Notify("PROFILE PSTN_BALANCE " + balance);
    QCOMPARE(f.state.SkypeOutAvailable, available);
    QCOMPARE(f.forwarding.BalanceCaption(), caption);
    f.Notify("PRIVILEGE SKYPEOUT FALSE");
    QVERIFY(!f.state.SkypeOutAvailable);
}

void TestCallTracker::phoneNumbersAreNormalised_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    QTest::newRow("plain") << QStringLiteral("+15551234567") << QStringLiteral("+15551234567");
    QTest::newRow("blanks and dashes")
        << QStringLiteral(" +1 555-123 4567 ") << QStringLiteral("+15551234567");
    QTest::newRow("brackets") << QStringLiteral("(555) 123.4567") << QStringLiteral("5551234567");
    QTest::newRow("letters") << QStringLiteral("+1555CALLME") << QString();
    QTest::newRow("two numbers") << QStringLiteral("+1555, +1666") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestCallTracker::phoneNumbersAreNormalised() {
    QFETCH(QString, typed);
    QFETCH(QString, number);
    QCOMPARE(NormalisedPhoneNumber(typed).value_or(QString()), number);
}

void TestCallTracker::forwardingContactsPicker() {
    TCallsFixture f;
    const TXMLForwardcontactsListType list = f.settings.CurrentOwner().CallForwarding().ForwardcontactsList();
    list.Add(QStringLiteral("Bob"));
    list.Add(QStringLiteral("zed")); // not a contact yet
    f.forwarding.ContactChoices = [] {
        return TContactChoices{{QStringLiteral("Bob Smith"), "bob", 6},
                               {QStringLiteral("Caro"), "carol", 7},
                               {QStringLiteral("Office"), "+15551234567", 10}};
    };
    int saves = 0;
    f.forwarding.SaveSettings = [&] { ++saves; };

    // Cancelled: nothing changes, the settings are saved all the same.
    f.forwarding.btnAddContactsClick();
    QCOMPARE(saves, 1);
    QCOMPARE(list.Count(), 2);
    const TGroupPickRequest &request = f.prompts.groupPicks.first();
    QCOMPARE(request.caption, QStringLiteral("Call Forwarding Contacts"));
    QCOMPARE(request.contacts.size(), 2); // no phone numbers
    QCOMPARE(request.contacts.first().label, QStringLiteral("bob smith"));
    QCOMPARE(request.picked.size(), 2);
    QCOMPARE(request.picked.at(0).handle, QByteArray("bob"));
    QCOMPARE(request.picked.at(1).label, QStringLiteral("zed"));

    // OK: the names handed back, once each; zed stays because the user kept it.
    TGroupPickResult chosen;
    chosen.accepted = true;
    chosen.handles = {"bob", "zed", "carol", "Carol"};
    f.prompts.groupPickAnswers.enqueue(chosen);
    f.forwarding.btnAddContactsClick();
    QCOMPARE(list.Count(), 3);
    QVERIFY(f.forwarding.IsForwardContact(QStringLiteral("ZED")));
    QVERIFY(f.forwarding.IsForwardContact(QStringLiteral("carol")));

    // The user removes zed, who is still no contact: he goes.
    chosen.handles = {"bob", "carol"};
    f.prompts.groupPickAnswers.enqueue(chosen);
    f.forwarding.btnAddContactsClick();
    QCOMPARE(list.Count(), 2);
    QVERIFY(!f.forwarding.IsForwardContact(QStringLiteral("zed")));
}

void TestCallTracker::ringNotificationPlacesOneCallAndHangsUp() {
    TCallsFixture f;
    f.RingPhone(TCallsFixture::Phone, 5);
    const int in = f.Ring("bob");
    const int notification = in + 1;
    // Its own call to the phone is not a new incoming call: one call, no more.
    QCOMPARE(f.Count("CALL +15551234567"), 1);
    QCOMPARE(f.ring.Tag, notification);
    QVERIFY(f.tmrHangupCallNotify.isActive());
    QCOMPARE(f.tmrHangupCallNotify.interval(), 25000);
    QVERIFY(f.Record(in).Orvi_Bool1());
    f.Status(notification, "ROUTING");
    f.Status(in, "RINGING");
    f.Notify("CALL " + QByteArray::number(in) + " PARTNER_HANDLE bob");
    QCOMPARE(f.Count("CALL +15551234567"), 1);
    f.ring.tmrHangupCallNotifyTimer();
    QCOMPARE(f.Count(TCallsFixture::End(notification)), 1);
    QVERIFY(!f.tmrHangupCallNotify.isActive());
    QVERIFY(!f.autoResponded.join(' ').contains(QString::number(notification)));
}

void TestCallTracker::ringNotificationEndsWhenACallIsAnswered() {
    TCallsFixture f;
    f.RingPhone(TCallsFixture::Phone, 99); // held to the spin box's range
    const int in = f.Ring("bob");
    QCOMPARE(f.tmrHangupCallNotify.interval(), 30 * 5000);
    f.Status(in, "INPROGRESS"); // the user answers at the computer
    QCOMPARE(f.Count(TCallsFixture::End(in + 1)), 1);
    QVERIFY(!f.tmrHangupCallNotify.isActive());
    QCOMPARE(f.Count(TCallsFixture::End(in)), 0);
}

QTEST_GUILESS_MAIN(TestCallTracker)
#include "tst_calltracker.moc"
