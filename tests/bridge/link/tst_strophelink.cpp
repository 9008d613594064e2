// Two links, alice and bob, against a private Prosody server on loopback.

#include "ProsodyProcess.h"
#include "StropheLink.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// QVariant can hold these enums only once they are declared here; spy arguments are read back with
// value<>(), and the show is a data column.
Q_DECLARE_METATYPE(TXmppShow)
Q_DECLARE_METATYPE(TXmppConnState)

namespace {

constexpr int Patience = 30000; // ms; CI shares two cores and runs this again under sanitizers

// Bare JIDs of the two accounts initTestCase creates; the server's domain is localhost.
const QString Alice = QStringLiteral("alice@localhost");
const QString Bob = QStringLiteral("bob@localhost");

} // namespace

// One Prosody server, started in initTestCase, serves every test; each test makes its own links,
// and their unique_ptrs destroy them when the test returns.
class TestStropheLink : public QObject {
    Q_OBJECT

    TProsodyProcess server;

    // Builds a link to the fixture's loopback port without starting it; the default password is
    // the one both accounts were created with.
    std::unique_ptr<TStropheLink> NewLink(const QString &jid,
                                          const QString &password = QStringLiteral("pw")) {
        TXmppAccount account;
        account.Jid = jid;
        account.Password = password;
        account.Host = QStringLiteral("127.0.0.1");
        account.Port = server.Port();
        // Plain text, since the test server offers no encryption.
        account.Tls = TXmppTls::Off;
        return std::make_unique<TStropheLink>(account);
    }

    std::unique_ptr<TStropheLink> Online(const QString &jid) {
        auto link = NewLink(jid);
        link->Start();
        // A failing QTRY macro leaves with a bare return, which would not compile in a function
        // returning a value, so it runs in a void lambda; after a timeout the failure is recorded
        // and the link is still returned.
        [&] { QTRY_COMPARE_WITH_TIMEOUT(link->State(), TXmppConnState::Online, Patience); }();
        return link;
    }

    // Waits until text from `from` arrives at `spy` (a ChatReceived spy); the body, or nothing.
    static QString AwaitChat(QSignalSpy &spy, const QString &from) {
        // A chat already recorded is taken without waiting; otherwise an empty string comes back
        // after Patience ms without one.
        if (spy.isEmpty() && !spy.wait(Patience)) return {}; // a real event loop: no polling steps
        const QList<QVariant> chat = spy.takeFirst();
        // takeFirst removes the chat, so the next call sees the next one; a chat from another
        // sender yields a marker that no expected body equals.
        return chat.at(0).toString() == from ? chat.at(1).toString() : QStringLiteral("<from someone else>");
    }

private Q_SLOTS:
    void initTestCase() {
        qRegisterMetaType<TXmppShow>();
        // Registered before any QSignalSpy records arguments of these types.
        qRegisterMetaType<TXmppConnState>();
        // Both accounts are made friends, which the roster checks rely on.
        QVERIFY2(server.Start({QStringLiteral("alice:pw"), QStringLiteral("bob:pw")}),
                 "prosody did not start");
    }

    void bothReachOnlineWithTheOtherInTheirRoster() {
        // alice starts before bob is online, and the spy sees exactly her two transitions,
        // Connecting then Online.
        auto alice = NewLink(Alice);
        QSignalSpy states(alice.get(), &TXmppLink::StateChanged);
        alice->Start();
        auto bob = Online(Bob);
        QTRY_COMPARE_WITH_TIMEOUT(alice->State(), TXmppConnState::Online, Patience);
        QCOMPARE(states.size(), 2);
        QCOMPARE(states.at(0).at(0).value<TXmppConnState>(), TXmppConnState::Connecting);
        QCOMPARE(states.at(1).at(0).value<TXmppConnState>(), TXmppConnState::Online);

        // The roster is whole by the time the link says it is online.
        const TXmppRosterItem bobItem{Bob, QStringLiteral("bob"), QStringLiteral("both")};
        const TXmppRosterItem aliceItem{Alice, QStringLiteral("alice"), QStringLiteral("both")};
        // Each roster holds just the other account, because the fixture made them friends.
        QCOMPARE(alice->Roster(), QList<TXmppRosterItem>{bobItem});
        QCOMPARE(bob->Roster(), QList<TXmppRosterItem>{aliceItem});
        QCOMPARE(alice->OwnJid(), Alice);
        // ShowOf ignores letter case in the JID; presence arrives after Online, so this polls.
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(QStringLiteral("Bob@LOCALHOST")), TXmppShow::Available,
                                  Patience);
        QCOMPARE(alice->ShowOf(QStringLiteral("nobody@localhost")), TXmppShow::Unavailable);
    }

    void showReachesFriend_data() {
        QTest::addColumn<TXmppShow>("show");
        QTest::newRow("available") << TXmppShow::Available;
        QTest::newRow("chat") << TXmppShow::Chat;
        QTest::newRow("away") << TXmppShow::Away;
        QTest::newRow("extended away") << TXmppShow::ExtendedAway;
        QTest::newRow("do not disturb") << TXmppShow::DoNotDisturb;
        // Announcing Unavailable as one's own show reaches alice as Unavailable.
        QTest::newRow("appear offline") << TXmppShow::Unavailable;
    }
    void showReachesFriend() {
        QFETCH(TXmppShow, show);
        auto alice = Online(Alice);
        auto bob = Online(Bob);
        // before always differs from show: it is Away, except in the Away row, where it is
        // DoNotDisturb, so the change under test is visible.
        const TXmppShow before = show == TXmppShow::Away ? TXmppShow::DoNotDisturb : TXmppShow::Away;
        bob->SetOwnPresence(before, QStringLiteral("in a meeting"));
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), before, Patience);

        // Made after alice has seen before, so it counts only the change to show: exactly one
        // signal.
        QSignalSpy shows(alice.get(), &TXmppLink::ShowChanged);
        bob->SetOwnPresence(show, QStringLiteral("¡back soon!"));
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), show, Patience);
        QCOMPARE(shows.size(), 1);
        QCOMPARE(shows.at(0).at(0).toString(), Bob);
        QCOMPARE(shows.at(0).at(1).value<TXmppShow>(), show);
    }

    // A contact with several resources shows the most reachable one.
    void bestOfSeveralResources() {
        auto alice = Online(Alice);
        auto desk = Online(Bob);
        // A second link with the same bare JID gives bob a second resource.
        auto phone = Online(Bob);
        desk->SetOwnPresence(TXmppShow::ExtendedAway, {});
        phone->SetOwnPresence(TXmppShow::Away, {});
        // Away outranks ExtendedAway; next, DoNotDisturb outranks Away, and removing each link
        // falls back to the other resource and finally to Unavailable.
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::Away, Patience);
        desk->SetOwnPresence(TXmppShow::DoNotDisturb, {});
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::DoNotDisturb, Patience);
        // Destroying a link removes its resource from bob's presence.
        desk.reset();
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::Away, Patience);
        phone.reset();
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::Unavailable, Patience);
    }

    void chatCrossesBothWays_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("arrives");
        QTest::newRow("plain") << "hello bob"
                               << "hello bob";
        QTest::newRow("non-ascii") << "Grüße, ça va? ✓ 日本語 😀"
                                   << "Grüße, ça va? ✓ 日本語 😀";
        // XML special characters cross unchanged in both directions.
        QTest::newRow("markup") << R"(<b>1 & 2</b> "q" 'a' ]]>)"
                                << R"(<b>1 & 2</b> "q" 'a' ]]>)";
        QTest::newRow("lines") << "one\ntwo\n\tthree"
                               << "one\ntwo\n\tthree";
        // Characters that XML cannot carry would make the server drop the whole connection.
        QTest::newRow("control characters") << QStringLiteral("a\x01"
                                                              "b\x1b"
                                                              "c")
                                            << "abc";
    }
    void chatCrossesBothWays() {
        QFETCH(QString, text);
        QFETCH(QString, arrives);
        auto alice = Online(Alice);
        auto bob = Online(Bob);
        QSignalSpy atBob(bob.get(), &TXmppLink::ChatReceived);
        QSignalSpy atAlice(alice.get(), &TXmppLink::ChatReceived);

        // Times only alice to bob: the lambda notes the elapsed time when bob's ChatReceived
        // fires, and the time is printed, not checked.
        QElapsedTimer crossing;
        qint64 crossedNs = 0;
        connect(bob.get(), &TXmppLink::ChatReceived, this, [&] { crossedNs = crossing.nsecsElapsed(); });
        crossing.start();
        QVERIFY(alice->SendChat(Bob, text));
        QCOMPARE(AwaitChat(atBob, Alice), arrives);
        qInfo("alice to bob through the server: %lld us", static_cast<long long>(crossedNs / 1000));
        // bob writes to alice's JID in mixed case, and it still arrives.
        QVERIFY(bob->SendChat(QStringLiteral("Alice@Localhost"), text + QStringLiteral(" (back)")));
        QCOMPARE(AwaitChat(atAlice, Bob), arrives + QStringLiteral(" (back)"));
        // Neither link was dropped, which matters for the control-character row.
        QVERIFY(alice->State() == TXmppConnState::Online && bob->State() == TXmppConnState::Online);
    }

    // A message kept by the server while bob was away keeps the time it was sent.
    void storedMessageKeepsItsStamp() {
        auto alice = Online(Alice);
        // bob has not connected, so the server keeps the message for him.
        QVERIFY(alice->SendChat(Bob, QStringLiteral("while you were out")));
        QTest::qWait(200); // let the server store it before bob comes
        const QDateTime beforeBob = QDateTime::currentDateTimeUtc();
        // Trace: if the message is sent at t, beforeBob is about t+0.2 s and bob connects about
        // t+1.3 s; a stamp truncated to whole seconds is at most t, so at most beforeBob, while a
        // stamp taken on arrival would be later than beforeBob.
        QTest::qWait(1100); // stamps have whole seconds
        auto bob = NewLink(Bob);
        QSignalSpy atBob(bob.get(), &TXmppLink::ChatReceived);
        bob->Start();
        // The chat may already be recorded before wait starts, hence the isEmpty check.
        QVERIFY(atBob.wait(Patience) || !atBob.isEmpty());
        QCOMPARE(atBob.at(0).at(1).toString(), QStringLiteral("while you were out"));
        const QDateTime stamp = atBob.at(0).at(2).toDateTime();
        QVERIFY2(stamp.isValid() && stamp <= beforeBob, qPrintable(stamp.toString(Qt::ISODateWithMs)));
        // The stamp is delivered in UTC.
        QCOMPARE(stamp.timeSpec(), Qt::UTC);
    }

    void offlineLinkRefusesToSend() {
        auto alice = NewLink(Alice);
        // Never started, so there is no connection to send on.
        QVERIFY(!alice->SendChat(Bob, QStringLiteral("too early")));
    }

    void reconnectsAfterServerRestart() {
        auto alice = Online(Alice);
        auto bob = Online(Bob);
        bob->SetOwnPresence(TXmppShow::DoNotDisturb, QStringLiteral("busy"));
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::DoNotDisturb, Patience);
        QSignalSpy aliceStates(alice.get(), &TXmppLink::StateChanged);
        // Despite its name, this watches alice's view of bob's show across the outage.
        QSignalSpy bobShows(alice.get(), &TXmppLink::ShowChanged);

        QVERIFY(server.Stop());
        QTRY_COMPARE_WITH_TIMEOUT(alice->State(), TXmppConnState::Offline, Patience);
        QTRY_COMPARE_WITH_TIMEOUT(bob->State(), TXmppConnState::Offline, Patience);
        // Losing the connection resets a contact's show to Unavailable.
        QCOMPARE(alice->ShowOf(Bob), TXmppShow::Unavailable);
        QVERIFY(!alice->SendChat(Bob, QStringLiteral("lost")));
        // Attempts go on while the server is away.
        QTRY_VERIFY_WITH_TIMEOUT(aliceStates.count() >= 2, Patience);
        // aliceStates began before the stop, so its first entry is Offline and its second shows
        // the link retrying by itself.
        QCOMPARE(aliceStates.at(1).at(0).value<TXmppConnState>(), TXmppConnState::Connecting);

        QVERIFY(server.Restart());
        // Three times Patience leaves room for the reconnect delay.
        QTRY_COMPARE_WITH_TIMEOUT(alice->State(), TXmppConnState::Online, 3 * Patience);
        QTRY_COMPARE_WITH_TIMEOUT(bob->State(), TXmppConnState::Online, 3 * Patience);
        // bob's presence went out again with the new connection.
        QTRY_COMPARE_WITH_TIMEOUT(alice->ShowOf(Bob), TXmppShow::DoNotDisturb, Patience);
        // The first show change in the outage was to Unavailable.
        QCOMPARE(bobShows.first().at(1).value<TXmppShow>(), TXmppShow::Unavailable);

        QSignalSpy atBob(bob.get(), &TXmppLink::ChatReceived);
        // The new connections carry chat again.
        QVERIFY(alice->SendChat(Bob, QStringLiteral("still there?")));
        QCOMPARE(AwaitChat(atBob, Alice), QStringLiteral("still there?"));
    }

    void wrongPasswordIsNotRetriedSoon() {
        auto alice = NewLink(Alice, QStringLiteral("not the password"));
        QSignalSpy states(alice.get(), &TXmppLink::StateChanged);
        alice->Start();
        // Two transitions: Connecting, then Offline.
        QTRY_COMPARE_WITH_TIMEOUT(states.size(), 2, Patience);
        QCOMPARE(states.at(1).at(0).value<TXmppConnState>(), TXmppConnState::Offline);
        QVERIFY2(alice->ReconnectDelayMs() >= 60000, "a refused login would be tried again at once");
        // Three seconds with no further state change show that no retry is under way.
        QTest::qWait(3000);
        QCOMPARE(states.size(), 2);
    }

    // An account on a server that offers no encryption is not logged in when encryption is required.
    void requiredTlsIsNotDroppedSilently() {
        TXmppAccount account;
        account.Jid = Alice;
        account.Password = QStringLiteral("pw");
        account.Host = QStringLiteral("127.0.0.1");
        account.Port = server.Port();
        // Required against the test server, which offers no encryption.
        account.Tls = TXmppTls::Required;
        TStropheLink alice(account);
        QSignalSpy states(&alice, &TXmppLink::StateChanged);
        alice.Start();
        QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2, Patience);
        QCOMPARE(states.at(1).at(0).value<TXmppConnState>(), TXmppConnState::Offline);
        QCOMPARE(alice.State() == TXmppConnState::Online, false);
    }
};

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestStropheLink)
#include "tst_strophelink.moc"
