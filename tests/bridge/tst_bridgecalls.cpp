// Calls over a fake call link: how SIP addresses, display names and call ends read in the Skype API,
// and the replies and notifications of the call commands, in skypesim's forms.

#include "BridgeCalls.h"
#include "FakeCallLink.h"
#include "FakeXmppLink.h"
#include "SipNames.h"

#include <QtTest>

#include <memory>

// Each test function gets fresh objects from init. Call ids handed out by the bridge start at 12
// in every test, as the expected replies show, and the gateway gw.example.org is set so phone
// numbers can be called.
class TestBridgeCalls : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TFakeXmppLink> Xmpp;
    std::unique_ptr<TFakeCallLink> Link;
    std::unique_ptr<TBridgeCalls> Calls;
    std::unique_ptr<TBridgeCommands> Commands;
    QStringList Heard;  // by the client that sent the commands
    QStringList Others; // by every other client

    QString Handle(const QString &command) { return Commands->Handle(command); }
    // Hands over what has been heard so far and empties Heard, so each check sees only the
    // notifications since the previous one.
    QStringList TakeHeard() { return std::exchange(Heard, {}); }

private Q_SLOTS:
    void init() {
        Xmpp = std::make_unique<TFakeXmppLink>();
        Link = std::make_unique<TFakeCallLink>();
        Calls = std::make_unique<TBridgeCalls>(*Link, QStringLiteral("gw.example.org"));
        Commands = std::make_unique<TBridgeCommands>(*Xmpp, Calls.get());
        connect(Commands.get(), &TBridgeCommands::Notification, this,
                [this](const QString &text, TAudience audience) {
                    // A notification meant for all clients reaches the sending client too, while
                    // Others receives every notification. A change the client made itself
                    // therefore appears in Others but not in Heard.
                    if (audience == TAudience::All) Heard.append(text);
                    Others.append(text);
                });
        // The fixture object lives across test functions and cleanup leaves these lists alone, so
        // they are emptied here.
        Heard.clear();
        Others.clear();
    }
    // Commands holds a pointer to Calls and Calls a reference to Link, hence the reverse order of
    // release.
    void cleanup() {
        Commands.reset();
        Calls.reset();
        Link.reset();
        Xmpp.reset();
    }

    // An address in the own domain becomes the lower-cased user alone, and another domain is
    // appended after '#'. A phone number at the gateway stays the number. Other characters are
    // percent-escaped, e.g. the apostrophe becomes %27. Anything without a SIP user part gives an
    // empty name.
    void namesOfAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("own domain") << "sip:bob@example.org"
                                    << "bob";
        QTest::newRow("port and parameters") << "<sip:Bob@Example.org:5062;transport=tcp>"
                                             << "bob";
        QTest::newRow("other domain") << "sip:carol@other.org"
                                      << "carol#other.org";
        QTest::newRow("numeric host") << "sip:dave@127.0.0.1:5070"
                                      << "dave#127.0.0.1";
        QTest::newRow("phone number") << "sip:+15551234567@gw.example.org;user=phone"
                                      << "+15551234567";
        QTest::newRow("sips") << "sips:bob@example.org"
                              << "bob";
        QTest::newRow("escaped character") << "sip:o'neil@example.org"
                                           << "o%27neil";
        QTest::newRow("no user part") << "sip:example.org"
                                      << "";
        QTest::newRow("not sip") << "mailto:bob@example.org"
                                 << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void namesOfAddresses() {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(SipNames::NameOf(address, QStringLiteral("example.org")), name);
        // Back again: each name stands for the address it came from, without port or parameters.
        if (!name.isEmpty() && !SipNames::IsPhoneNumber(name))
            QCOMPARE(SipNames::NameOf(SipNames::AddressOf(name, "example.org", {}), "example.org"), name);
    }

    // A bare name takes the own domain, name#domain takes that domain, and a number takes the
    // gateway, port included. Each address has one spelling, so bob#example.org, a number without
    // a gateway, and a plus followed by letters all give an empty address.
    void addressesOfNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("gateway");
        QTest::addColumn<QString>("address");
        QTest::newRow("own domain") << "bob"
                                    << ""
                                    << "sip:bob@example.org";
        QTest::newRow("other domain") << "carol#other.org"
                                      << ""
                                      << "sip:carol@other.org";
        QTest::newRow("phone number") << "+15551234567"
                                      << "gw.example.org:5080"
                                      << "sip:+15551234567@gw.example.org:5080";
        QTest::newRow("phone number, no gateway") << "+15551234567"
                                                  << ""
                                                  << "";
        QTest::newRow("plus and letters") << "+1555abc"
                                          << "gw.example.org"
                                          << "";
        QTest::newRow("own domain spelt out") << "bob#example.org"
                                              << ""
                                              << "";
        QTest::newRow("empty") << ""
                               << "gw.example.org"
                               << "";
    }
    void addressesOfNames() {
        QFETCH(QString, name);
        QFETCH(QString, gateway);
        QFETCH(QString, address);
        QCOMPARE(SipNames::AddressOf(name, QStringLiteral("example.org"), gateway), address);
    }

    // Network text is shown on one line. Each run of line breaks, control characters or direction
    // overrides becomes one space, the ends are trimmed, markup stays plain text, and the length
    // is cut to MaxDisplayName. Traced: "B\x01o\x1b[31mb\x7f" gives B, space, o, space, "[31mb",
    // and the space from \x7f is trimmed.
    void displayNames_data() {
        QTest::addColumn<QString>("fromNetwork");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "Bob Smith"
                               << "Bob Smith";
        // Merged into one space, the network text cannot start a second line that reads like a
        // call notification.
        QTest::newRow("line breaks") << "Bob\r\nCALL 12 STATUS FINISHED"
                                     << "Bob CALL 12 STATUS FINISHED";
        QTest::newRow("control characters") << QString("B\x01o\x1b[31mb\x7f") << "B o [31mb";
        QTest::newRow("direction override") << QString::fromUtf8("Bob\u202Egnp.exe") << "Bob gnp.exe";
        QTest::newRow("markup stays text") << "<b>Bob</b> &amp;"
                                           << "<b>Bob</b> &amp;";
        QTest::newRow("oversized") << QString(5000, QLatin1Char('x'))
                                   << QString(SipNames::MaxDisplayName, QLatin1Char('x'));
        QTest::newRow("blanks only") << "\t \n"
                                     << "";
    }
    void displayNames() {
        QFETCH(QString, fromNetwork);
        QFETCH(QString, shown);
        QCOMPARE(SipNames::DisplayNameOf(fromNetwork), shown);
    }

    // Code 0 appears both for ordinary hang-ups and for a call that got no response at all, so the
    // flags decide between them.
    void callEnds_data() {
        QTest::addColumn<int>("sipCode");
        QTest::addColumn<bool>("incoming");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("byRemote");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("reason");
        // Answered calls finish, whoever ends them. An unanswered incoming call is MISSED when the
        // caller gives up and CANCELLED when the user declines. The user giving up an outgoing
        // call gives CANCELLED even with 487.
        QTest::newRow("hang-up after answering") << 0 << false << true << true << "FINISHED" << 0;
        QTest::newRow("user hangs up after answering") << 0 << true << true << false << "FINISHED" << 0;
        QTest::newRow("caller gives up") << 487 << true << false << true << "MISSED" << 0;
        QTest::newRow("user declines") << 0 << true << false << false << "CANCELLED" << 0;
        QTest::newRow("user gives up calling") << 487 << false << false << false << "CANCELLED" << 0;
        // Remote ends of unanswered outgoing calls: 486 and 600 read as BUSY, while 603, 403 and
        // 408 read as REFUSED. The rest read as FAILED with a reason: 2 for 404 and 604, 3 for
        // 480, and 1 for 503 and for no response.
        QTest::newRow("busy") << 486 << false << false << true << "BUSY" << 0;
        QTest::newRow("busy everywhere") << 600 << false << false << true << "BUSY" << 0;
        QTest::newRow("declined") << 603 << false << false << true << "REFUSED" << 0;
        QTest::newRow("forbidden") << 403 << false << false << true << "REFUSED" << 0;
        QTest::newRow("no answer") << 408 << false << false << true << "REFUSED" << 0;
        QTest::newRow("not found") << 404 << false << false << true << "FAILED" << 2;
        QTest::newRow("does not exist anywhere") << 604 << false << false << true << "FAILED" << 2;
        QTest::newRow("not registered") << 480 << false << false << true << "FAILED" << 3;
        QTest::newRow("gateway fails") << 503 << false << false << true << "FAILED" << 1;
        QTest::newRow("no response at all") << 0 << false << false << true << "FAILED" << 1;
    }
    void callEnds() {
        QFETCH(int, sipCode);
        QFETCH(bool, incoming);
        QFETCH(bool, answered);
        QFETCH(bool, byRemote);
        QFETCH(QString, status);
        QFETCH(int, reason);
        QCOMPARE(SipCallEnds::EndOf(sipCode, incoming, answered, byRemote), (TSipCallEnd{status, reason}));
    }

    void incomingCallAnsweredAndHungUp() {
        // Link ids and bridge call ids are separate. Arrive returns the link's id, which the test
        // uses in signals, while clients see 12.
        const int linkId = Link->Arrive("sip:bob@example.org", "Bob\nSmith");
        QCOMPARE(TakeHeard(), QStringList{"CALL 12 STATUS RINGING"});
        QCOMPARE(Handle("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE bob");
        // The newline in the display name from the network is shown as a space.
        QCOMPARE(Handle("GET CALL 12 PARTNER_DISPNAME"), "CALL 12 PARTNER_DISPNAME Bob Smith");
        QCOMPARE(Handle("GET CALL 12 TYPE"), "CALL 12 TYPE INCOMING_P2P");
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS 12");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QCOMPARE(Link->Answered, QList<int>{linkId});
        QCOMPARE(TakeHeard(), QStringList()); // the reply told it
        Q_EMIT Link->CallEnded(linkId, 0, true);
        QCOMPARE(TakeHeard(), QStringList{"CALL 12 STATUS FINISHED"});
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
        // Ending a call that has already finished replies with its status and asks the link for
        // nothing.
        QCOMPARE(Handle("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS FINISHED");
        QVERIFY(Link->Ended.isEmpty());
    }

    // What one client changes, the others hear; the client itself has it in its replies.
    void othersHearWhatOneClientChanged() {
        // Both calls are changed by this client, so those replies go only to Others. ROUTING and
        // RINGING come from the link side and reach Heard as well.
        Link->Arrive("sip:bob@example.org");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QCOMPARE(Handle("CALL carol"), "CALL 13 STATUS UNPLACED");
        // ROUTING follows the UNPLACED reply later, through the event loop, hence QTRY.
        QTRY_VERIFY(Heard.contains("CALL 13 STATUS ROUTING"));
        // Hanging up an outgoing call that was never answered ends it as CANCELLED.
        QCOMPARE(Handle("SET CALL 13 STATUS FINISHED"), "CALL 13 STATUS CANCELLED");
        QCOMPARE(Handle("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS FINISHED");
        QCOMPARE(Others,
                 (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS INPROGRESS", "CALL 13 STATUS ROUTING",
                              "CALL 13 STATUS CANCELLED", "CALL 12 STATUS FINISHED"}));
        QCOMPARE(Heard, (QStringList{"CALL 12 STATUS RINGING", "CALL 13 STATUS ROUTING"}));
    }

    void incomingCallMissedOrDeclined() {
        // A number at the gateway host makes the call INCOMING_PSTN, with the number as
        // PSTN_NUMBER. A 487 from the far end on an unanswered incoming call counts as a miss.
        const int missed = Link->Arrive("sip:+15551234567@gw.example.org");
        Q_EMIT Link->CallEnded(missed, 487, true);
        QCOMPARE(TakeHeard(), (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS MISSED"}));
        QCOMPARE(Handle("GET CALL 12 TYPE"), "CALL 12 TYPE INCOMING_PSTN");
        QCOMPARE(Handle("GET CALL 12 PSTN_NUMBER"), "CALL 12 PSTN_NUMBER +15551234567");
        QCOMPARE(Handle("SEARCH MISSEDCALLS"), "CALLS 12");

        const int declined = Link->Arrive("sip:carol@other.org");
        TakeHeard();
        // Declining a ringing call asks the link to end it and replies CANCELLED. The link's later
        // report of that same end, with byRemote false, adds no second notification.
        QCOMPARE(Handle("SET CALL 13 STATUS FINISHED"), "CALL 13 STATUS CANCELLED");
        QCOMPARE(Link->Ended, QList<int>{declined});
        Q_EMIT Link->CallEnded(declined, 0, false); // the link's own report of that end
        QCOMPARE(TakeHeard(), QStringList());
    }

    // A phone number is routed to the gateway set in init, and its ringing is reported as
    // EARLYMEDIA; a user's ringing is reported as RINGING.
    void outgoingCalls_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("ringing");
        QTest::addColumn<QString>("type");
        QTest::newRow("user") << "bob"
                              << "sip:bob@example.org"
                              << "RINGING"
                              << "OUTGOING_P2P";
        QTest::newRow("phone number") << "+15551234567"
                                      << "sip:+15551234567@gw.example.org"
                                      << "EARLYMEDIA"
                                      << "OUTGOING_PSTN";
    }
    void outgoingCalls() {
        QFETCH(QString, target);
        QFETCH(QString, address);
        QFETCH(QString, ringing);
        QFETCH(QString, type);
        QCOMPARE(Handle("CALL " + target), "CALL 12 STATUS UNPLACED");
        QCOMPARE(Link->Placed, QStringList{address});
        QTRY_COMPARE(Heard, QStringList{"CALL 12 STATUS ROUTING"});
        Heard.clear();
        // Link id 100 is taken as the one the fake link gave the placed call. The three signals
        // reach call 12 in this order.
        Q_EMIT Link->CallRinging(100, false);
        Q_EMIT Link->CallAnswered(100);
        Q_EMIT Link->CallEnded(100, 0, true);
        QCOMPARE(TakeHeard(), (QStringList{"CALL 12 STATUS " + ringing, "CALL 12 STATUS INPROGRESS",
                                           "CALL 12 STATUS FINISHED"}));
        QCOMPARE(Handle("GET CALL 12 TYPE"), "CALL 12 TYPE " + type);
        QCOMPARE(Handle("GET CALL 12 PARTNER_HANDLE"), "CALL 12 PARTNER_HANDLE " + target);
    }

    void outgoingCallFails() {
        QCOMPARE(Handle("CALL bob"), "CALL 12 STATUS UNPLACED");
        QTRY_COMPARE(Heard, QStringList{"CALL 12 STATUS ROUTING"});
        Heard.clear();
        Q_EMIT Link->CallRinging(100, false);
        // Ringing followed by 486 from the far end ends the call as BUSY.
        Q_EMIT Link->CallEnded(100, 486, true);
        QCOMPARE(TakeHeard(), (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS BUSY"}));
        // With Refusing set, placing the call fails. The reply is still UNPLACED, and FAILED with
        // reason 1 follows through the event loop.
        Link->Refusing = true; // the link cannot even start it
        QCOMPARE(Handle("CALL carol#other.org"), "CALL 13 STATUS UNPLACED");
        // TakeHeard emptied Heard just before, so only the new call's end is compared.
        QTRY_COMPARE(Heard, QStringList{"CALL 13 STATUS FAILED"});
        QCOMPARE(Handle("GET CALL 13 FAILUREREASON"), "CALL 13 FAILUREREASON 1");
    }

    // No row places a call, which refusedCommands checks through Link->Placed. bob#example.org is
    // the own domain spelt out and has no address. SKYPEOUT is TRUE because init sets a gateway.
    void refusedCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("reply");
        QTest::newRow("no target") << "CALL"
                                   << "ERROR 34 Invalid target";
        QTest::newRow("a name for nobody") << "CALL bob#example.org"
                                           << "ERROR 34 Invalid target";
        QTest::newRow("unknown call") << "GET CALL 99 STATUS"
                                      << "ERROR 11 Invalid call id";
        QTest::newRow("set unknown call") << "SET CALL 99 STATUS FINISHED"
                                          << "ERROR 19 Invalid call id";
        QTest::newRow("gateway") << "GET PRIVILEGE SKYPEOUT"
                                 << "PRIVILEGE SKYPEOUT TRUE";
        QTest::newRow("billed by the provider") << "GET PROFILE PSTN_BALANCE"
                                                << "PROFILE PSTN_BALANCE PROVIDER";
    }
    void refusedCommands() {
        QFETCH(QString, command);
        QFETCH(QString, reply);
        QCOMPARE(Handle(command), reply);
        QVERIFY(Link->Placed.isEmpty());
    }

    // Two calls joined: the reply, then the host's conference; the host's end ends the other too.
    void joinedCalls_data() {
        QTest::addColumn<bool>("hostEndsFarAway");
        QTest::newRow("host's caller hangs up") << true;
        QTest::newRow("user ends the host") << false;
    }
    void joinedCalls() {
        QFETCH(bool, hostEndsFarAway);
        const int incoming = Link->Arrive("sip:bob@example.org");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QCOMPARE(Handle("CALL +15551234567"), "CALL 13 STATUS UNPLACED");
        // NextId - 1 is the link id of the call just placed, read from the fake link's counter.
        const int outgoing = Link->NextId - 1;
        Q_EMIT Link->CallAnswered(outgoing);
        // Joining 13 to 12 makes 12 the host: both calls report CONF_ID 12, and the link is asked
        // to join the outgoing link call to the incoming one.
        QCOMPARE(Handle("SET CALL 13 JOIN_CONFERENCE 12"), "CALL 13 CONF_ID 12");
        QCOMPARE(Link->Joined, (QList<std::pair<int, int>>{{outgoing, incoming}}));
        // The host's conference change reaches all clients later, through the event loop.
        QTRY_VERIFY(Heard.contains("CALL 12 CONF_ID 12"));
        QCOMPARE(Handle("GET CALL 13 CONF_ID"), "CALL 13 CONF_ID 12");
        QCOMPARE(Handle("GET CALL 12 CONF_PARTICIPANTS_COUNT"), "CALL 12 CONF_PARTICIPANTS_COUNT 2");
        TakeHeard();
        // Whether the caller hangs up or the user ends call 12, call 13 ends too and the link is
        // asked to end the outgoing leg. When the user ends 12, the reply tells of 12, so only 13
        // is heard.
        if (hostEndsFarAway) {
            Q_EMIT Link->CallEnded(incoming, 0, true);
            QCOMPARE(TakeHeard(), (QStringList{"CALL 12 STATUS FINISHED", "CALL 13 STATUS FINISHED"}));
        } else {
            QCOMPARE(Handle("SET CALL 12 STATUS FINISHED"), "CALL 12 STATUS FINISHED");
            QCOMPARE(TakeHeard(), QStringList{"CALL 13 STATUS FINISHED"});
        }
        QCOMPARE(Link->Ended.constLast(), outgoing);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS");
    }

    // A join to an unknown call is error 19. A join the link refuses is error 21 and leaves the
    // call with CONF_ID 0.
    void joinRefused() {
        Link->Arrive("sip:bob@example.org");
        QCOMPARE(Handle("SET CALL 12 JOIN_CONFERENCE 99"), "ERROR 19 Invalid call id");
        Link->Arrive("sip:carol@example.org");
        Link->Refusing = true;
        QCOMPARE(Handle("SET CALL 13 JOIN_CONFERENCE 12"),
                 "ERROR 21 Cannot set call property JOIN_CONFERENCE to 12");
        QCOMPARE(Handle("GET CALL 13 CONF_ID"), "CALL 13 CONF_ID 0");
    }

    // The microphone follows SET MUTE; the other clients hear of each change, and nobody of a repeat.
    void mute() {
        QCOMPARE(Handle("GET MUTE"), "MUTE OFF");
        QCOMPARE(Handle("SET MUTE ON"), "MUTE ON");
        QVERIFY(Link->MicMuted);
        QCOMPARE(Handle("GET MUTE"), "MUTE ON");
        // The repeated ON is answered, but the other clients are not told again: Others holds one
        // ON and one OFF only.
        QCOMPARE(Handle("SET MUTE ON"), "MUTE ON");
        // An invalid value is rejected and leaves the microphone as it was.
        QCOMPARE(Handle("SET MUTE maybe"), "ERROR 1 Invalid MUTE value");
        QVERIFY(Link->MicMuted);
        QCOMPARE(Handle("SET MUTE OFF"), "MUTE OFF");
        QVERIFY(!Link->MicMuted);
        QCOMPARE(Handle("GET MUTE"), "MUTE OFF");
        QCOMPARE(Others, (QStringList{"MUTE ON", "MUTE OFF"}));
        QCOMPARE(TakeHeard(), QStringList()); // the replies told it
    }

    // The user holds and resumes a call in progress; the far end's hold shows as REMOTEHOLD and
    // does not undo the user's own.
    void holdAndResume() {
        const int linkId = Link->Arrive("sip:bob@example.org");
        // A ringing call cannot be held; hold is accepted only once the call is in progress.
        QCOMPARE(Handle("SET CALL 12 STATUS ONHOLD"), "ERROR 21 Cannot set call property STATUS to ONHOLD");
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QCOMPARE(Handle("SET CALL 12 STATUS ONHOLD"), "CALL 12 STATUS ONHOLD");
        QCOMPARE(Handle("GET CALL 12 STATUS"), "CALL 12 STATUS ONHOLD");
        // While the user holds the call, the far end's hold and release bring no notification.
        // Only the user's own requests reach the link, so Link->Held has exactly two entries.
        Q_EMIT Link->CallHeldByRemote(linkId, true);
        Q_EMIT Link->CallHeldByRemote(linkId, false);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"), "CALL 12 STATUS INPROGRESS");
        QCOMPARE(Link->Held, (QList<std::pair<int, bool>>{{linkId, true}, {linkId, false}}));
        // With the call in progress, the far end's hold shows as REMOTEHOLD and the call stays
        // among the active calls; its release brings back INPROGRESS.
        Q_EMIT Link->CallHeldByRemote(linkId, true);
        QCOMPARE(Handle("SEARCH ACTIVECALLS"), "CALLS 12");
        Q_EMIT Link->CallHeldByRemote(linkId, false);
        QCOMPARE(TakeHeard(), (QStringList{"CALL 12 STATUS RINGING", "CALL 12 STATUS REMOTEHOLD",
                                           "CALL 12 STATUS INPROGRESS"}));
        // A hold the link refuses is error 21, and the status stays INPROGRESS.
        Link->Refusing = true;
        QCOMPARE(Handle("SET CALL 12 STATUS ONHOLD"), "ERROR 21 Cannot set call property STATUS to ONHOLD");
        QCOMPARE(Handle("GET CALL 12 STATUS"), "CALL 12 STATUS INPROGRESS");
    }

    // An answer the link refuses is error 21 and leaves the call RINGING.
    void answerFailing() {
        Link->Arrive("sip:bob@example.org");
        Link->Refusing = true;
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"),
                 "ERROR 21 Cannot set call property STATUS to INPROGRESS");
        QCOMPARE(Handle("GET CALL 12 STATUS"), "CALL 12 STATUS RINGING");
    }

    // Once the caller has given up with 487, the call can no longer be answered, and the link is
    // never asked.
    void answeringOnlyWhatRings() {
        const int linkId = Link->Arrive("sip:bob@example.org");
        Q_EMIT Link->CallEnded(linkId, 487, true);
        QCOMPARE(Handle("SET CALL 12 STATUS INPROGRESS"),
                 "ERROR 21 Cannot set call property STATUS to INPROGRESS");
        QVERIFY(Link->Answered.isEmpty());
    }

    // Arrivals beyond MaxActiveCalls are refused at once: only the first MaxActiveCalls ring, the
    // extra five land in Link->Refused, and none land in Link->Ended.
    void floodOfCallsStaysBounded() {
        QList<int> ids;
        for (int i = 0; i < TBridgeCalls::MaxActiveCalls + 5; ++i)
            ids.append(Link->Arrive(QStringLiteral("sip:caller%1@example.org").arg(i)));
        QCOMPARE(TakeHeard().size(), TBridgeCalls::MaxActiveCalls);
        QCOMPARE(Link->Refused, ids.mid(TBridgeCalls::MaxActiveCalls));
        QVERIFY(Link->Ended.isEmpty());
        for (int id : ids.first(TBridgeCalls::MaxActiveCalls))
            Q_EMIT Link->CallEnded(id, 487, true);
        // Ended calls are kept only up to their limit.
        for (int i = 0; i < TBridgeCalls::KeptCalls + 10; ++i)
            Q_EMIT Link->CallEnded(Link->Arrive(QStringLiteral("sip:x@example.org")), 487, true);
        // SEARCH CALLS joins the ids with commas, so KeptCalls ids give KeptCalls - 1 commas.
        QCOMPARE(Handle("SEARCH CALLS").count(QLatin1Char(',')), TBridgeCalls::KeptCalls - 1);
        // An address without a Skype name is declined, not shown.
        const int nameless = Link->Arrive(QStringLiteral("sip:example.org"));
        // The nameless call is ended through the link, so it is the last entry in Link->Ended.
        QCOMPARE(Link->Ended.constLast(), nameless);
    }
};

QTEST_GUILESS_MAIN(TestBridgeCalls)
#include "tst_bridgecalls.moc"
