// The call tracker, forwarding and the ring notification through the fake Skype link, with Skype's
// replies handled inside the sends the way the D-Bus link handles them.

#include "CallsFixture.h"

#include <QtTest>

// Runs the call features through TCallsFixture. Timers are checked for being armed and their slots
// are called by hand, and the test clock is advanced instead of waiting.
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
    void sweepFinishesRingingCallsToo();

    void forwardingToAPhoneConnectsAndJoins();
    void forwardingEndsBothLegsOnce_data();
    void forwardingEndsBothLegsOnce();
    void forwardingTargetThatNeverAnswersIsGivenUp_data();
    void forwardingTargetThatNeverAnswersIsGivenUp();
    void forwardingToASkypeUserComparesThePartnerIgnoringCase();
    void placeCallRefusedEndsTheCaller();
    void forwardingNeedsATarget_data();
    void forwardingNeedsATarget();
    void secondCallerGetsLineBusy();
    void reminderStopsWithThePair();
    void userMuteIsLeftAlone();
    void balanceFollowsSkype_data();
    void balanceFollowsSkype();
    void phoneCallsWithCreditOrProvider_data();
    void phoneCallsWithCreditOrProvider();
    void phoneNumbersAreNormalised_data();
    void phoneNumbersAreNormalised();

    void forwardingContactsPicker();
    void ringNotificationPlacesOneCallAndHangsUp();
    void ringNotificationEndsWhenACallIsAnswered();
    void ringNotificationIsRationed_data();
    void ringNotificationIsRationed();
};

void TestCallTracker::firstNotificationCreatesRecordAndAsksForTheCaller() {
    TCallsFixture f;
    // With no auto-reply, the caller query gets no inline answer, so the record is seen before the
    // partner is known.
    f.transport.autoReply = {};
    f.Notify("CALL 17 STATUS RINGING");
    const TXMLCallType record = f.Record(17);
    QCOMPARE(record.STATUS(), QStringLiteral("RINGING"));
    // A new record starts at ring count 0, and each later RINGING adds one.
    QCOMPARE(record.Orvi_RingCount(), 0);
    QCOMPARE(f.Sent(), QList<QByteArray>{"GET CALL 17 PARTNER_HANDLE"});
    QVERIFY(f.autoResponded.isEmpty());

    // The auto-responder waits for the caller and fires on the PARTNER_HANDLE event, hence '17
    // PARTNER_HANDLE'; later notifications do not fire it again.
    f.Notify("CALL 17 PARTNER_HANDLE bob");
    QCOMPARE(f.autoResponded, QStringList{"17 PARTNER_HANDLE"});
    f.Notify("CALL 17 STATUS RINGING");
    QCOMPARE(f.Record(17).Orvi_RingCount(), 1);
    f.Notify("CALL 17 DURATION 4");
    // Property values are kept as the text Skype sent, so DURATION 4 is stored as '4'.
    QCOMPARE(f.Record(17).DURATION(), QStringLiteral("4"));
    QCOMPARE(f.autoResponded.size(), 1);
}

void TestCallTracker::callerIsAskedOnce() {
    // Skype answers with no caller: asking again from inside the answer would never end, and the empty
    // answer is its answer for the later notifications too.
    TCallsFixture f;
    // An empty partner makes Reply answer 'CALL 17 PARTNER_HANDLE ' with no handle, inside the
    // query's own send.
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
    // TIMESTAMP creates the record. The unknown word that follows must leave the stored TIMESTAMP
    // as it was.
    f.Notify("CALL 5 TIMESTAMP 1700000000");
    f.Notify(notification);
    QCOMPARE(f.Record(5).TIMESTAMP(), QStringLiteral("1700000000"));
}

void TestCallTracker::onCallFollowsTheCallsAndThePoll() {
    TCallsFixture f;
    // Ringing alone does not put the user on call. INPROGRESS does, arms the poll timer and
    // publishes presence code 10.
    const int id = f.Ring("bob");
    QVERIFY(!f.state.OnCall);
    f.Status(id, "INPROGRESS");
    QVERIFY(f.state.OnCall);
    QVERIFY(f.tmrOnCall.isActive());
    QCOMPARE(f.published.last(), 10);
    f.transport.sent.clear();
    // The timer slot is called by hand. The poll is a search for active calls, and its empty
    // answer ends the on-call state, stops the timer and finishes the record.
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
    // Forwarding is on, so the test shows that a call the user places is told apart from an
    // incoming one.
    f.ForwardTo(TCallsFixture::Phone);
    // Inserting zed lets the tracker's caller query be answered inline.
    f.partners.insert(40, "zed");
    f.Notify("CALL 40 STATUS UNPLACED");
    f.Notify("CALL 40 STATUS ROUTING");
    f.Notify("CALL 40 STATUS INPROGRESS");
    QCOMPARE(f.Record(40).Orvi_Str1(), TCallTracker::Outgoing);
    // Each command Skype received is checked, and a failing one is printed.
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
    // The clock moves one millisecond past the grace. The record goes only when the next
    // notification, carol's ring, is handled.
    f.clock.Advance(TCallTracker::EndedRecordGraceMs + 1);
    f.Ring("carol");
    QVERIFY(!f.tracker.Record(id));
    f.transport.sent.clear();
    f.Status(id, "MISSED"); // a late notification of a dropped call is passed over
    // No caller query is sent for it, which a newly made record would have caused.
    QVERIFY(f.Sent().isEmpty());
    QVERIFY(!f.tracker.Record(id));
}

void TestCallTracker::sweepFinishesRingingCallsToo() {
    TCallsFixture f;
    const int ringing = f.Ring("bob");
    const int talking = f.Ring("carol");
    f.Status(talking, "INPROGRESS");
    f.Notify("CALLS "); // Skype's list of active calls is empty: every record is over
    QCOMPARE(f.Record(ringing).STATUS(), QStringLiteral("FINISHED"));
    QCOMPARE(f.Record(talking).STATUS(), QStringLiteral("FINISHED"));

    // A call that still rings says so again; the sweep was no word of Skype's that it ended.
    f.transport.sent.clear();
    f.Notify("CALL " + QByteArray::number(ringing) + " PARTNER_HANDLE bob");
    f.Status(ringing, "RINGING");
    // The sweep's FINISHED is replaced by RINGING, and the ring count reads 1.
    QCOMPARE(f.Record(ringing).STATUS(), QStringLiteral("RINGING"));
    QCOMPARE(f.Record(ringing).Orvi_RingCount(), 1);
    // Only the real end, MISSED, asks for the SkypeOut privilege; the renewed ringing does not.
    QCOMPARE(f.Count("GET PRIVILEGE SKYPEOUT"), 0);
    f.Status(ringing, "MISSED");
    QCOMPARE(f.Count("GET PRIVILEGE SKYPEOUT"), 1);
}

void TestCallTracker::forwardingToAPhoneConnectsAndJoins() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    const int in = f.Ring("bob");
    // The fixture's counter gives the placed call the id after the caller's: 101 and 102.
    const int out = in + 1;
    const QList<QByteArray> sent = f.Sent();
    // These may be sent in any order except the one checked below: the caller is answered before
    // the phone is called.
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

    // ROUTING and then EARLYMEDIA mean the target is being reached; the no-answer timer is armed.
    f.Status(out, "ROUTING");
    f.Status(out, "EARLYMEDIA");
    QVERIFY(f.forwarding.tmrTargetNoAnswer.isActive());
    f.Status(out, "INPROGRESS");
    QVERIFY(!f.forwarding.tmrTargetNoAnswer.isActive()); // the target answered in time
    QVERIFY(f.forwarding.tmrJoinConference.isActive());
    QCOMPARE(f.Count("SET CALL 101 JOIN_CONFERENCE 102"), 0);
    // The join waits for its timer. Firing it sends exactly one JOIN_CONFERENCE of the caller's
    // call to the target's call.
    f.forwarding.tmrJoinConferenceTimer();
    QCOMPARE(f.Count("SET CALL 101 JOIN_CONFERENCE 102"), 1);
    QVERIFY(f.tmrMuteStuff.isActive()); // the reply CONF_ID of the host call
    // The mute timer keeps the speakers muted.
    f.forwarding.tmrMuteStuffTimer();
    QVERIFY(f.mixer.muted);

    // The reminder timer sends the caller, once, the waiting text that includes the target number.
    f.forwarding.tmrSendCallForwardResponseTimer();
    QCOMPARE(f.Count("MESSAGE bob [Automated Response]: Please wait a few seconds, while your call is being "
                     "forwarded to: +15551234567"),
             1);
}

void TestCallTracker::forwardingEndsBothLegsOnce_data() {
    // callerEnds picks which leg reports the status; connected means the target answered and was
    // joined first.
    QTest::addColumn<bool>("callerEnds");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("told"); // what the caller is told at the end; empty: nothing
    // Refused, missed and voicemail all lead to the same no-answer text.
    const QString noAnswer = TCallForwarding::NoAnswerText;
    QTest::newRow("caller hangs up, connected") << true << QByteArray("FINISHED") << true << QString();
    QTest::newRow("target hangs up, connected") << false << QByteArray("FINISHED") << true << QString();
    QTest::newRow("target fails") << false << QByteArray("FAILED") << false << TCallForwarding::FailedText;
    QTest::newRow("target busy") << false << QByteArray("BUSY") << false << TCallForwarding::LineBusyText;
    QTest::newRow("target refuses") << false << QByteArray("REFUSED") << false << noAnswer;
    QTest::newRow("target does not answer") << false << QByteArray("MISSED") << false << noAnswer;
    QTest::newRow("target's voicemail took a message") << false << QByteArray("VM_SENT") << false << noAnswer;
    QTest::newRow("caller gives up") << true << QByteArray("CANCELLED") << false << QString();
}

void TestCallTracker::forwardingEndsBothLegsOnce() {
    QFETCH(bool, callerEnds);
    QFETCH(QByteArray, status);
    QFETCH(bool, connected);
    QFETCH(QString, told);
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
    // For example, in 'target busy' call 102 reports BUSY, so bob is sent LineBusyText, then 101
    // is hung up once and 102 not at all.
    f.Status(callerEnds ? in : out, status);
    const int other = callerEnds ? out : in;
    // The leg that reported its own end is never hung up again; the other leg is hung up exactly
    // once.
    QCOMPARE(f.Count(TCallsFixture::End(other)), 1);
    QCOMPARE(f.Count(TCallsFixture::End(callerEnds ? in : out)), 0);
    QList<QByteArray> messages;
    for (const QByteArray &command : f.Sent())
        if (command.startsWith("MESSAGE ")) messages.append(command);
    QCOMPARE(messages,
             told.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{"MESSAGE bob " + told.toUtf8()});
    if (!told.isEmpty()) // told before the call ends, while the caller still listens
        QVERIFY(f.Sent().indexOf(messages.first()) < f.Sent().indexOf(TCallsFixture::End(other)));
    // Every row ends with the pair cleared, all three timers stopped, the mute undone with SET
    // MUTE OFF and the user off call.
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    QCOMPARE(f.forwarding.IncomingCallId, -1);
    QVERIFY(!f.tmrSendCallForwardResponse.isActive());
    QVERIFY(!f.forwarding.tmrJoinConference.isActive());
    QVERIFY(!f.forwarding.tmrTargetNoAnswer.isActive());
    QVERIFY(!f.mixer.muted);
    QVERIFY(f.Sent().contains("SET MUTE OFF"));
    QVERIFY(!f.state.OnCall);
}

void TestCallTracker::forwardingTargetThatNeverAnswersIsGivenUp_data() {
    QTest::addColumn<bool>("phone");
    QTest::addColumn<int>("rings");
    QTest::addColumn<int>("waitMs");
    // The expected waits fit 5000 ms per ring: 3 rings give 15000 and 7 give 35000, while 0 is
    // raised to the page's lowest, which gives 10000.
    QTest::newRow("phone, 3 rings") << true << 3 << 15000;
    QTest::newRow("Skype user, 7 rings") << false << 7 << 35000;
    QTest::newRow("rings held to the page's range") << true << 0 << 10000;
}

void TestCallTracker::forwardingTargetThatNeverAnswersIsGivenUp() {
    QFETCH(bool, phone);
    QFETCH(int, rings);
    QFETCH(int, waitMs);
    TCallsFixture f;
    f.ForwardTo(phone ? QString::fromLatin1(TCallsFixture::Phone) : QStringLiteral("carol"), phone);
    const TXMLCallForwardingType forwarding = f.settings.CurrentOwner().CallForwarding();
    // The other target's count is set to 20, so only the tested kind's count can produce the
    // interval.
    forwarding.ForwardToPSTN().SetRingsBeforeHangup(phone ? rings : 20);
    forwarding.ForwardToSkypeUser().SetRingsBeforeHangup(phone ? 20 : rings);
    const int in = f.Ring("bob");
    const int out = in + 1;
    f.Status(out, "ROUTING");
    // The target rings, the no-answer timer is armed with the wait, and the speakers stay muted
    // meanwhile.
    f.Status(out, "RINGING");
    QVERIFY(f.forwarding.tmrTargetNoAnswer.isActive());
    QCOMPARE(f.forwarding.tmrTargetNoAnswer.interval(), waitMs);
    QVERIFY(f.mixer.muted);

    f.transport.sent.clear();
    // Firing the timer gives up: the caller gets the no-answer text once, before both legs are
    // hung up.
    f.forwarding.tmrTargetNoAnswerTimer();
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    const QList<QByteArray> sent = f.Sent();
    const QByteArray told = "MESSAGE bob " + TCallForwarding::NoAnswerText.toUtf8();
    QCOMPARE(sent.count(told), 1);
    QCOMPARE(f.Count(TCallsFixture::End(out)), 1);
    QCOMPARE(f.Count(TCallsFixture::End(in)), 1);
    QVERIFY(sent.indexOf(told) < sent.indexOf(TCallsFixture::End(in)));
    QVERIFY(!f.mixer.muted);
    QVERIFY(sent.contains("SET MUTE OFF"));
    QVERIFY(!f.state.OnCall);
    QVERIFY(!f.tmrSendCallForwardResponse.isActive());
}

void TestCallTracker::forwardingToASkypeUserComparesThePartnerIgnoringCase() {
    TCallsFixture f;
    f.ForwardTo(QStringLiteral("Carol"), false);
    f.placeCallWorks = true;
    const int in = f.Ring("bob");
    // The target is called in the case the user typed.
    QCOMPARE(f.Count("CALL Carol"), 1);
    // Skype may report the partner in its own case; the id from the reply is what counts.
    f.Notify("CALL " + QByteArray::number(in + 1) + " PARTNER_HANDLE carol");
    QCOMPARE(f.forwarding.OutgoingCallId, in + 1);
    // Resetting the id and repeating Skype's lower-case report sets it again, so 'carol' is
    // matched to 'Carol'.
    f.forwarding.OutgoingCallId = -1;
    f.Notify("CALL " + QByteArray::number(in + 1) + " PARTNER_HANDLE carol");
    QCOMPARE(f.forwarding.OutgoingCallId, in + 1);
}

void TestCallTracker::placeCallRefusedEndsTheCaller() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    // Reply answers the CALL command with an error, so no outgoing id is made.
    f.placeCallWorks = false;
    const int in = f.Ring("bob");
    // The caller is hung up and told FailedText, and nothing stays armed or muted.
    QCOMPARE(f.Count(TCallsFixture::End(in)), 1);
    QCOMPARE(f.Count("MESSAGE bob " + TCallForwarding::FailedText.toUtf8()), 1);
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    QVERIFY(!f.forwarding.tmrTargetNoAnswer.isActive());
    QVERIFY(!f.mixer.muted);
}

void TestCallTracker::forwardingNeedsATarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("phone");
    // None of these rows has a usable target: a number must normalise, and a Skype user target
    // must be a single name.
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
    // No forwarding starts: no call is placed or answered, and the call goes to the auto-responder
    // as usual.
    QVERIFY(f.forwarding.ForwardedCaller.isEmpty());
    for (const QByteArray &command : f.Sent())
        QVERIFY2(!command.startsWith("CALL ") && !command.startsWith("SET CALL"), command.constData());
    QCOMPARE(f.autoResponded, QStringList{"101 PARTNER_HANDLE"});
}

void TestCallTracker::secondCallerGetsLineBusy() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    // bob's call is being forwarded when dave rings.
    f.Ring("bob");
    const int second = f.Ring("dave");
    // dave is sent the busy text and hung up, while the pair and its single phone call stay with
    // bob.
    QCOMPARE(f.Count("MESSAGE dave [Line busy, Please call back in a minute]"), 1);
    QCOMPARE(f.Count(TCallsFixture::End(second)), 1);
    QCOMPARE(f.forwarding.ForwardedCaller, QStringLiteral("bob"));
    QCOMPARE(f.Count("CALL +15551234567"), 1);
}

void TestCallTracker::reminderStopsWithThePair() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    const int in = f.Ring("bob");
    // The caller hangs up before the reminder is due.
    f.Status(in, "FINISHED");
    QVERIFY(!f.tmrSendCallForwardResponse.isActive());
    f.transport.sent.clear();
    // Firing the stopped timer's slot by hand sends nothing once the pair is gone.
    f.forwarding.tmrSendCallForwardResponseTimer();
    QVERIFY(f.Sent().isEmpty());
}

void TestCallTracker::userMuteIsLeftAlone() {
    TCallsFixture f;
    f.ForwardTo(TCallsFixture::Phone);
    f.mixer.muted = true; // the user had the speakers muted
    f.Notify("MUTE ON");  // and the microphone
    const int in = f.Ring("bob");
    // Both were already muted, so nothing is set at the start, and the end does not unmute what
    // the user had muted.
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
    // Balances are in hundredths of the currency: 207 is 2.07 and 5 is 0.05, while zero leaves no
    // credit.
    QTest::newRow("207") << QByteArray("207") << true << QStringLiteral("2.07 SEK");
    QTest::newRow("5") << QByteArray("5") << true << QStringLiteral("0.05 SEK");
    QTest::newRow("0") << QByteArray("0") << false << QStringLiteral("0.00 SEK");
}

void TestCallTracker::balanceFollowsSkype() {
    QFETCH(QByteArray, balance);
    QFETCH(bool, available);
    QFETCH(QString, caption);
    TCallsFixture f;
    // This is set beforehand so that the zero row shows the balance clearing it.
    f.state.SkypeOutAvailable = true;
    f.Notify("PRIVILEGE SKYPEOUT TRUE");
    // The privilege triggers the two profile queries, balance first.
    QCOMPARE(f.Sent(), (QList<QByteArray>{"GET PROFILE PSTN_BALANCE", "GET PROFILE PSTN_BALANCE_CURRENCY"}));
    f.Notify("PROFILE PSTN_BALANCE_CURRENCY SEK");
    f.Notify("PROFILE PSTN_BALANCE " + balance);
    QCOMPARE(f.state.SkypeOutAvailable, available);
    QCOMPARE(f.forwarding.BalanceCaption(), caption);
    // Losing the privilege clears availability whatever the balance is.
    f.Notify("PRIVILEGE SKYPEOUT FALSE");
    QVERIFY(!f.state.SkypeOutAvailable);
}

void TestCallTracker::phoneCallsWithCreditOrProvider_data() {
    QTest::addColumn<bool>("ringInstead"); // the ring notification, not forwarding
    QTest::addColumn<bool>("granted");
    QTest::addColumn<QByteArray>("balance");
    QTest::addColumn<bool>("phoneCalled");
    QTest::addColumn<QString>("caption");
    const QString provider = QStringLiteral("billed by your phone provider");
    // No currency is reported here, so the caption is the bare sum, such as '2.07'.
    QTest::newRow("credit") << false << true << QByteArray("207") << true << QStringLiteral("2.07");
    QTest::newRow("no credit") << false << true << QByteArray("0") << false << QStringLiteral("0.00");
    // PROVIDER counts only in capitals and only with the privilege. In the rows where it does not
    // count, no caption is shown and no call is placed.
    QTest::newRow("billed by the provider") << false << true << QByteArray("PROVIDER") << true << provider;
    QTest::newRow("ringing, billed by the provider")
        << true << true << QByteArray("PROVIDER") << true << provider;
    QTest::newRow("provider without the privilege")
        << false << false << QByteArray("PROVIDER") << false << QString();
    QTest::newRow("provider in other letters")
        << false << true << QByteArray("provider") << false << QString();
    QTest::newRow("another word") << true << true << QByteArray("UNLIMITED") << false << QString();
}

// Phone features work with credit, or with a client that says its provider bills phone calls; the
// label never shows a balance that was not reported.
void TestCallTracker::phoneCallsWithCreditOrProvider() {
    QFETCH(bool, ringInstead);
    QFETCH(bool, granted);
    QFETCH(QByteArray, balance);
    QFETCH(bool, phoneCalled);
    QFETCH(QString, caption);
    TCallsFixture f;
    if (ringInstead)
        f.RingPhone(QString::fromLatin1(TCallsFixture::Phone), 2);
    else
        f.ForwardTo(QString::fromLatin1(TCallsFixture::Phone));
    f.state.SkypeOutAvailable = false; // only what the client reports below counts
    f.Notify(granted ? "PRIVILEGE SKYPEOUT TRUE" : "PRIVILEGE SKYPEOUT FALSE");
    f.Notify("PROFILE PSTN_BALANCE " + balance);
    QCOMPARE(f.forwarding.BalanceCaption(), caption);
    QCOMPARE(f.state.SkypeOutAvailable, phoneCalled);
    // One caller rings. The phone is called only where the row expects it, whether for forwarding
    // or for the ring notification.
    f.Ring("bob");
    QCOMPARE(f.Count(QByteArray("CALL ") + TCallsFixture::Phone), phoneCalled ? 1 : 0);
}

void TestCallTracker::phoneNumbersAreNormalised_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("number");
    // Blanks, dashes, brackets and dots are dropped and a leading plus is kept, so '(555)
    // 123.4567' gives '5551234567'. Letters, a second number or empty input give no number.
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
    // value_or turns a missing number into an empty string for the comparison.
    QCOMPARE(NormalisedPhoneNumber(typed).value_or(QString()), number);
}

void TestCallTracker::forwardingContactsPicker() {
    TCallsFixture f;
    // The list holds Bob, who is matched to a contact ignoring case, and zed, who is no contact.
    const TXMLForwardcontactsListType list = f.settings.CurrentOwner().CallForwarding().ForwardcontactsList();
    list.Add(QStringLiteral("Bob"));
    list.Add(QStringLiteral("zed")); // not a contact yet
    // Three contacts are offered; the one whose handle is a phone number is left out of the
    // picker.
    f.forwarding.ContactChoices = [] {
        return TContactChoices{{QStringLiteral("Bob Smith"), "bob", 6},
                               {QStringLiteral("Caro"), "carol", 7},
                               {QStringLiteral("Office"), "+15551234567", 10}};
    };
    int saves = 0;
    f.forwarding.SaveSettings = [&] { ++saves; };

    // Cancelled: nothing changes, the settings are saved all the same.
    f.forwarding.btnAddContactsClick();
    // Even a cancel saves once.
    QCOMPARE(saves, 1);
    QCOMPARE(list.Count(), 2);
    const TGroupPickRequest &request = f.prompts.groupPicks.first();
    QCOMPARE(request.caption, QStringLiteral("Call Forwarding Contacts"));
    QCOMPARE(request.contacts.size(), 2); // no phone numbers
    // Labels are shown in lower case: 'Bob Smith' becomes 'bob smith'.
    QCOMPARE(request.contacts.first().label, QStringLiteral("bob smith"));
    // Already picked are Bob, as contact bob, and zed, under his own name because he is no
    // contact.
    QCOMPARE(request.picked.size(), 2);
    QCOMPARE(request.picked.at(0).handle, QByteArray("bob"));
    QCOMPARE(request.picked.at(1).label, QStringLiteral("zed"));

    // OK: the names handed back, once each; zed stays because the user kept it.
    TGroupPickResult chosen;
    chosen.accepted = true;
    // 'carol' and 'Carol' count as one name, so bob, zed and carol make three entries.
    chosen.handles = {"bob", "zed", "carol", "Carol"};
    f.prompts.groupPickAnswers.enqueue(chosen);
    f.forwarding.btnAddContactsClick();
    QCOMPARE(list.Count(), 3);
    // Membership ignores case.
    QVERIFY(f.forwarding.IsForwardContact(QStringLiteral("ZED")));
    QVERIFY(f.forwarding.IsForwardContact(QStringLiteral("carol")));

    // The user removes zed, who is still no contact: he goes.
    chosen.handles = {"bob", "carol"};
    f.prompts.groupPickAnswers.enqueue(chosen);
    f.forwarding.btnAddContactsClick();
    // zed is dropped when the user leaves him out.
    QCOMPARE(list.Count(), 2);
    QVERIFY(!f.forwarding.IsForwardContact(QStringLiteral("zed")));
}

void TestCallTracker::ringNotificationPlacesOneCallAndHangsUp() {
    TCallsFixture f;
    // Five rings before hangup; the hangup timer's 25000 ms fits 5000 ms per ring.
    f.RingPhone(TCallsFixture::Phone, 5);
    const int in = f.Ring("bob");
    const int notification = in + 1;
    // Its own call to the phone is not a new incoming call: one call, no more.
    QCOMPARE(f.Count("CALL +15551234567"), 1);
    // Tag holds the id of the ring notification's own call.
    QCOMPARE(f.ring.Tag, notification);
    QVERIFY(f.tmrHangupCallNotify.isActive());
    QCOMPARE(f.tmrHangupCallNotify.interval(), 25000);
    QVERIFY(f.Record(in).Orvi_Bool1());
    // The notification call's ROUTING, a repeated RINGING and the caller report place no second
    // call.
    f.Status(notification, "ROUTING");
    f.Status(in, "RINGING");
    f.Notify("CALL " + QByteArray::number(in) + " PARTNER_HANDLE bob");
    QCOMPARE(f.Count("CALL +15551234567"), 1);
    // Firing the hangup timer hangs up the notification call once and stops the timer.
    f.ring.tmrHangupCallNotifyTimer();
    QCOMPARE(f.Count(TCallsFixture::End(notification)), 1);
    QVERIFY(!f.tmrHangupCallNotify.isActive());
    // The notification call's id never reaches the auto-responder.
    QVERIFY(!f.autoResponded.join(' ').contains(QString::number(notification)));
}

void TestCallTracker::ringNotificationEndsWhenACallIsAnswered() {
    TCallsFixture f;
    f.RingPhone(TCallsFixture::Phone, 99); // held to the spin box's range
    const int in = f.Ring("bob");
    // 99 is held to 30 rings, the top of the spin box's range: 30 × 5000 = 150000 ms.
    QCOMPARE(f.tmrHangupCallNotify.interval(), 30 * 5000);
    f.Status(in, "INPROGRESS"); // the user answers at the computer
    // Answering at the computer hangs up the phone's ring call and stops the timer, and leaves the
    // answered call alone.
    QCOMPARE(f.Count(TCallsFixture::End(in + 1)), 1);
    QVERIFY(!f.tmrHangupCallNotify.isActive());
    QCOMPARE(f.Count(TCallsFixture::End(in)), 0);
}

void TestCallTracker::ringNotificationIsRationed_data() {
    QTest::addColumn<bool>("oneCaller");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("stepMs");
    QTest::addColumn<QString>("phone"); // what the call to the phone does
    QTest::addColumn<int>("placed");
    // placed is the expected total of calls to the phone over the row. The hour-long rows expect 4
    // and the burst rows 1, while callers ten minutes apart are each rung.
    constexpr int minute = 60 * 1000;
    QTest::newRow("one caller rings and hangs up, 30 in 30 s") << true << 30 << 1000 << "answers" << 1;
    QTest::newRow("one caller, once a minute for an hour") << true << 60 << minute << "answers" << 4;
    QTest::newRow("a failing phone, 40 callers 0.3 s apart") << false << 40 << 300 << "fails" << 1;
    QTest::newRow("a failing phone, a caller every 30 s for an hour")
        << false << 120 << minute / 2 << "fails" << 4;
    QTest::newRow("Skype refuses the call, 40 callers") << false << 40 << 300 << "refused" << 1;
    QTest::newRow("callers ten minutes apart are each rung") << false << 4 << 10 * minute << "answers" << 4;
}

void TestCallTracker::ringNotificationIsRationed() {
    QFETCH(bool, oneCaller);
    QFETCH(int, calls);
    QFETCH(int, stepMs);
    QFETCH(QString, phone);
    QFETCH(int, placed);
    TCallsFixture f;
    f.RingPhone(TCallsFixture::Phone, 2);
    // Only the 'refused' row makes Skype refuse the phone call.
    f.placeCallWorks = phone != QLatin1String("refused");
    for (int i = 0; i < calls; ++i) {
        // Comparing the counts before and after tells whether this ring placed a call to the
        // phone.
        const int callsBefore = f.Count("CALL +15551234567");
        const int in = f.Ring(oneCaller ? QByteArray("mallory") : "caller" + QByteArray::number(i));
        // A refused call still shows as a sent command but has no id, so only accepted calls are
        // driven on.
        if (f.Count("CALL +15551234567") > callsBefore && f.placeCallWorks) {
            const int notification = f.ring.Tag;
            QVERIFY(notification > 0);
            // The phone either answers or fails, and in both cases the hangup timer must already
            // be stopped.
            f.Status(notification, phone == QLatin1String("fails") ? "FAILED" : "INPROGRESS");
            QVERIFY(!f.tmrHangupCallNotify.isActive());
        }
        f.Status(in, "CANCELLED"); // and hangs up
        // The clock moves by the row's step before the next caller.
        f.clock.Advance(stepMs);
    }
    QCOMPARE(f.Count("CALL +15551234567"), placed);
    // The calls that did not ring the phone went on to the auto-responder.
    QCOMPARE(f.autoResponded.size(), calls - placed);
}

// The call features are driven without a widget application.
QTEST_GUILESS_MAIN(TestCallTracker)
#include "tst_calltracker.moc"
