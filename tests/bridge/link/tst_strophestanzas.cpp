// The link against a scripted server that sends what real servers seldom do: odd, forged, malformed
// in meaning (never in XML) and random stanzas. The link must stay up and answer correctly.

#include "FakeXmppServer.h"
#include "StropheLink.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// Runs a TStropheLink against a TFakeXmppServer that is built anew for each test function. init
// starts the server with the Roster items, points an account for alice at its port without TLS,
// and waits until the link reports Online; cleanup destroys both. Each test pushes raw stanzas
// with Send and waits for RoundTrip to succeed. It then checks signals caught by QSignalSpy, the
// link's roster and shows, or which stanza ids the server saw answered. The metatype declaration
// lets TXmppShow values be held in a QVariant.
Q_DECLARE_METATYPE(TXmppShow)

namespace {

// Every wait here is bounded by this many milliseconds, both the wait for Online in init and each
// RoundTrip.
constexpr int Patience = 30000; // ms; CI shares two cores and runs this again under sanitizers

// Three of the four items are bad in their own way: Bob's address has capitals, dan's subscription
// is not a known value, and the third has no jid. The fourth is the account itself, so
// rosterIsCleanedUp expects only bob and dan to survive.
const QByteArray Roster = "<item jid='Bob@LocalHost' name='Bob' subscription='both'/>"
                          "<item jid='dan@localhost' subscription='bogus'/>"
                          "<item name='no address'/>"
                          "<item jid='alice@localhost' subscription='both'/>";

} // namespace

// QtTest calls init before and cleanup after every private slot that is a test, so each test meets
// a fresh server and a fresh roster.
class TestStropheStanzas : public QObject {
    Q_OBJECT

    std::unique_ptr<TFakeXmppServer> server;
    std::unique_ptr<TStropheLink> link;

private Q_SLOTS:
    void init() {
        server = std::make_unique<TFakeXmppServer>(Roster);
        TXmppAccount account;
        account.Jid = QStringLiteral("alice@localhost");
        account.Password = QStringLiteral("pw");
        account.Host = QStringLiteral("127.0.0.1");
        account.Port = server->Port();
        account.Tls = TXmppTls::Off;
        link = std::make_unique<TStropheLink>(account);
        link->Start();
        // The macro keeps processing events while it polls, and fails the test if Online is not
        // reached within Patience. Every test body therefore starts with a link that has already
        // logged in.
        QTRY_COMPARE_WITH_TIMEOUT(link->State(), TXmppConnState::Online, Patience);
    }
    // The link goes first, while the server it talks to still exists.
    void cleanup() {
        link.reset();
        server.reset();
    }

    // Addresses are bare and lower case; an unknown subscription is none; the account itself and
    // items without an address are left out.
    void rosterIsCleanedUp() {
        // "Bob@LocalHost" is expected back as "bob@localhost", and dan's unknown subscription as
        // "none" with an empty name, in the order the items came.
        const QList<TXmppRosterItem> expected{
            {QStringLiteral("bob@localhost"), QStringLiteral("Bob"), QStringLiteral("both")},
            {QStringLiteral("dan@localhost"), QString(), QStringLiteral("none")}};
        QCOMPARE(link->Roster(), expected);
    }

    void messages_data() {
        QTest::addColumn<QByteArray>("stanza");
        QTest::addColumn<QString>("body");    // empty: not a chat message
        QTest::addColumn<QDateTime>("stamp"); // invalid: the time it arrived

        // A default QDateTime is invalid, which tells messages to check the arrival time instead
        // of a stamp.
        const QDateTime none;
        // The sender carries capitals and a resource, yet messages always expects "bob@localhost":
        // every accepted row comes from some form of bob.
        QTest::newRow("chat") << QByteArray(
                                     "<message type='chat' from='Bob@localhost/x'><body>hi</body></message>")
                              << "hi" << none;
        QTest::newRow("normal, no type")
            << QByteArray("<message from='bob@localhost'><body>hi</body></message>") << "hi" << none;
        QTest::newRow("entities") << QByteArray(
                                         "<message type='chat' from='bob@localhost'><body>a &amp; &lt;b&gt; "
                                         "&#x1F600;<![CDATA[<x>]]></body></message>")
                                  << "a & <b> 😀<x>" << none;
        // The rows from here to "no sender" have an empty body, so messages expects no
        // ChatReceived at all for them.
        QTest::newRow("groupchat") << QByteArray(
                                          "<message type='groupchat' from='room@conf/bob'><body>hi</body>"
                                          "</message>")
                                   << "" << none;
        QTest::newRow("error") << QByteArray("<message type='error' from='bob@localhost'><body>hi</body>"
                                             "<error type='cancel'/></message>")
                               << "" << none;
        QTest::newRow("headline") << QByteArray(
                                         "<message type='headline' from='news'><body>hi</body></message>")
                                  << "" << none;
        QTest::newRow("chat state only")
            << QByteArray("<message type='chat' from='bob@localhost'><composing "
                          "xmlns='http://jabber.org/protocol/chatstates'/></message>")
            << "" << none;
        QTest::newRow("empty body") << QByteArray(
                                           "<message type='chat' from='bob@localhost'><body/></message>")
                                    << "" << none;
        QTest::newRow("no sender") << QByteArray("<message type='chat'><body>hi</body></message>") << ""
                                   << none;
        // 04:05:06.789 at +02:00 is 02:05:06.789 UTC, so the expected value requires the offset to
        // be converted.
        QTest::newRow("delayed")
            << QByteArray("<message type='chat' from='bob@localhost'><body>late</body>"
                          "<delay xmlns='urn:xmpp:delay' stamp='2024-02-03T04:05:06.789+02:00'/></message>")
            << "late" << QDateTime(QDate(2024, 2, 3), QTime(2, 5, 6, 789), Qt::UTC);
        // This compact stamp has no zone, and the expected value treats it as UTC.
        QTest::newRow("delayed, old form")
            << QByteArray("<message type='chat' from='bob@localhost'><body>late</body>"
                          "<x xmlns='jabber:x:delay' stamp='20240203T04:05:06'/></message>")
            << "late" << QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), Qt::UTC);
        // A stamp that cannot be read still delivers the body, falling back to the arrival time.
        QTest::newRow("delayed, unreadable stamp")
            << QByteArray("<message type='chat' from='bob@localhost'><body>late</body>"
                          "<delay xmlns='urn:xmpp:delay' stamp='yesterday'/></message>")
            << "late" << none;
    }
    void messages() {
        QFETCH(QByteArray, stanza);
        QFETCH(QString, body);
        QFETCH(QDateTime, stamp);
        // The spy is attached before Send, so no emission can be missed.
        QSignalSpy chats(link.get(), &TXmppLink::ChatReceived);
        // The window runs from one second before now to 59 seconds after it, which tolerates a
        // coarse clock and a slow machine.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        server->Send(stanza);
        QVERIFY(server->RoundTrip(Patience));
        if (body.isEmpty()) {
            QCOMPARE(chats.size(), 0);
            return;
        }
        QCOMPARE(chats.size(), 1);
        QCOMPARE(chats.at(0).at(0).toString(), QStringLiteral("bob@localhost"));
        QCOMPARE(chats.at(0).at(1).toString(), body);
        const QDateTime arrived = chats.at(0).at(2).toDateTime();
        // The stamp must be UTC in both cases, whether it came from the stanza or from the arrival
        // time.
        QCOMPARE(arrived.timeSpec(), Qt::UTC);
        if (stamp.isValid())
            QCOMPARE(arrived, stamp);
        else
            QVERIFY2(arrived >= before && arrived <= before.addSecs(60), qPrintable(arrived.toString()));
    }

    void iqs() {
        QSignalSpy changed(link.get(), &TXmppLink::RosterItemChanged);
        QSignalSpy removed(link.get(), &TXmppLink::RosterItemRemoved);
        // Five iqs arrive in one write: a version query, an unsolicited result, a roster push from
        // a stranger, a push with no sender, and a push from the account's own bare address.
        server->Send(
            "<iq type='get' id='v1' from='bob@localhost/x'><query xmlns='jabber:iq:version'/></iq>"
            "<iq type='result' id='stray' from='bob@localhost/x'/>"
            "<iq type='set' id='forged' from='mallory@evil/x'><query xmlns='jabber:iq:roster'>"
            "<item jid='eve@evil' subscription='both'/><item jid='bob@localhost' subscription='remove'/>"
            "</query></iq>"
            "<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
            "<item jid='carol@localhost' name='Carol' subscription='to'/></query></iq>"
            "<iq type='set' id='push2' from='alice@localhost'><query xmlns='jabber:iq:roster'>"
            "<item jid='dan@localhost' subscription='remove'/></query></iq>");
        QVERIFY(server->RoundTrip(Patience));
        // A get the link does not serve must be refused with an error.
        QVERIFY(server->Answered("v1", "error"));
        QVERIFY(server->Answered("forged", "error"));
        // A result that matches no request gets no reply of either type.
        QVERIFY(!server->Answered("stray", "error") && !server->Answered("stray", "result"));
        QVERIFY(server->Answered("push1", "result"));
        QVERIFY(server->Answered("push2", "result"));
        // Only carol's push counts. The forged push neither adds eve nor removes bob.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<TXmppRosterItem>(),
                 (TXmppRosterItem{QStringLiteral("carol@localhost"), QStringLiteral("Carol"),
                                  QStringLiteral("to")}));
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(0).toString(), QStringLiteral("dan@localhost"));
        // alice was never in the roster, dan was removed by push2, and eve was rejected, which
        // leaves two entries.
        QCOMPARE(link->Roster().size(), 2); // bob and carol
    }

    void presenceOddities() {
        QSignalSpy shows(link.get(), &TXmppLink::ShowChanged);
        server->Send(
            "<presence><show>away</show></presence>"
            "<presence from='alice@localhost/other'><show>dnd</show></presence>"
            "<presence from='bob@localhost/x' type='subscribe'/>"
            "<presence from='bob@localhost/x' type='error'/>"
            "<presence from='bob@localhost/gone' type='unavailable'/>"
            "<presence from='bob@localhost/x'><show>  sleeping  </show><priority>-5</priority></presence>"
            "<presence from='bob@localhost/y'><show> xa </show></presence>");
        QVERIFY(server->RoundTrip(Patience));
        // The test expects exactly one ShowChanged from the batch. The presence without a sender,
        // alice's other resource, the subscribe, the error and the unavailable from an unseen
        // resource must leave nothing visible.
        QCOMPARE(shows.size(), 1);
        // bob/x's unknown show "sleeping" counts as Available and is expected to outrank bob/y's
        // trimmed "xa", even though bob/x has priority -5.
        QCOMPARE(link->ShowOf(QStringLiteral("bob@localhost")), TXmppShow::Available);
        QCOMPARE(link->ShowOf(QStringLiteral("alice@localhost")), TXmppShow::Unavailable);
        server->Send("<presence from='bob@localhost/x' type='unavailable'/>");
        QVERIFY(server->RoundTrip(Patience));
        // Once bob/x leaves, bob/y's xa is all that remains for bob.
        QCOMPARE(link->ShowOf(QStringLiteral("bob@localhost")), TXmppShow::ExtendedAway);
    }

    // Stanzas put together at random from names, attributes and texts that the link reads.
    void survivesRandomStanzas() {
        static const QList<QByteArray> kinds{"message", "presence", "iq"};
        static const QList<QByteArray> types{"",       "chat",        "normal",    "error",     "get", "set",
                                             "result", "unavailable", "subscribe", "groupchat", "x"};
        static const QList<QByteArray> froms{"",  "bob@localhost/r", "alice@localhost", "@",
                                             "/", "a@b@c/d/e",       "localhost",       "bob@localhost/"};
        static const QList<QByteArray> children{"<body>x</body>",
                                                "<body/>",
                                                "<show>dnd</show>",
                                                "<show/>",
                                                "<status>\xC3\xA9</status>",
                                                "<query xmlns='jabber:iq:roster'><item/><item jid='' "
                                                "subscription='remove'/><item jid='z@y'/></query>",
                                                "<query xmlns='jabber:iq:roster'/>",
                                                "<ping xmlns='urn:xmpp:ping'/>",
                                                "<delay xmlns='urn:xmpp:delay' stamp=''/>",
                                                "<x xmlns='jabber:x:delay' stamp='9999'/>",
                                                "<a><b><c/></b></a>",
                                                "text"};
        // A fixed seed makes every run send the same 400 stanzas, so a failure repeats.
        QRandomGenerator random(20261212);
        // bounded(n) returns 0 through n−1, so any element can be picked.
        auto pick = [&](const QList<QByteArray> &from) { return from.at(random.bounded(from.size())); };
        for (int i = 0; i < 400; ++i) {
            QByteArray stanza = "<" + pick(kinds) + " id='r" + QByteArray::number(i) + "'";
            if (const QByteArray type = pick(types); !type.isEmpty()) stanza += " type='" + type + "'";
            if (const QByteArray from = pick(froms); !from.isEmpty()) stanza += " from='" + from + "'";
            stanza += ">";
            // Each stanza gets from zero to three children, and repeats are allowed.
            for (int c = random.bounded(4); c > 0; --c)
                stanza += pick(children);
            // The closing tag is read back from the text. Because the id attribute always follows
            // the name, the first space ends it: for "<iq id='r7' ...", mid(1, 2) gives "iq".
            server->Send(stanza + "</" + stanza.mid(1, stanza.indexOf(' ') - 1) + ">");
        }
        QVERIFY(server->RoundTrip(Patience));
        // Beyond staying Online, nothing is checked about how each stanza was handled.
        QCOMPARE(link->State(), TXmppConnState::Online);
    }
};

// This runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestStropheStanzas)
#include "tst_strophestanzas.moc"
