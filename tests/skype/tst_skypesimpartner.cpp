// skypesim's scripted browsing partner on a private bus: the contact answers the client's invitation
// by its rule (accept and send its addresses, decline, ignore), echoes addresses only while browsing
// with the user and only when told to, and the control methods make it speak at once.

#include "SkypeSimProcess.h"
#include "platform/linux/DBusSkypeTransport.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
// The demo world with bob as a browsing partner by the given rule.
QJsonObject ScenarioWith(const QJsonObject &rule) {
    QJsonObject scenario = TSkypeSimProcess::Scenario();
    scenario.insert("browsingPartners", QJsonObject{{"bob", rule}});
    return scenario;
}

// JSON written with single quotes, for legibility.
QJsonObject Json(QByteArray text) {
    return QJsonDocument::fromJson(text.replace('\'', '"')).object();
}

const QString Sentinel = QStringLiteral("[URLSYNC]http://sentinel.example/");
} // namespace

class TestSkypeSimPartner : public QObject {
    Q_OBJECT

private:
    TPrivateSessionBus Bus;
    std::unique_ptr<TSkypeSimProcess> Sim;
    std::unique_ptr<TDBusSkypeTransport> Link;
    QByteArrayList Data;
    QStringList Received; // "sender: body" of every message someone else wrote, in order

    void Attach(const QJsonObject &scenario) {
        Sim = std::make_unique<TSkypeSimProcess>();
        QVERIFY(Sim->Start(scenario));
        Link = std::make_unique<TDBusSkypeTransport>("PartnerTest");
        Link->AttachReply = [](const TSkypeWindow &, quint32) { return true; };
        Link->CopyData = [this](const TSkypeWindow &, const QByteArray &data) {
            Data.append(data);
            return true;
        };
        QVERIFY(Link->Register());
        QCOMPARE(Link->Broadcast(), 1);
        QTRY_VERIFY(Data.contains("USERSTATUS ONLINE"));
        QVERIFY(Send("PROTOCOL 4"));
    }

    bool Send(const QByteArray &command) { return Link->Send(Sim->Owner(), command); }

    // Reads the messages that arrived since the last call and appends them to Received.
    void Collect() {
        static const QRegularExpression arrived(QStringLiteral("^CHATMESSAGE (\\d+) STATUS RECEIVED$"));
        const QByteArrayList data = std::exchange(Data, {});
        for (const QByteArray &line : data) {
            const QRegularExpressionMatch match = arrived.match(QString::fromUtf8(line));
            if (!match.hasMatch()) continue;
            const QByteArray id = match.captured(1).toUtf8();
            QVERIFY(Send("GET CHATMESSAGE " + id + " FROM_HANDLE") &&
                    Send("GET CHATMESSAGE " + id + " BODY"));
            const QByteArray prefix = "CHATMESSAGE " + id + " ";
            QCOMPARE(Data.size(), 2);
            Received.append(
                QString::fromUtf8(Data[0].mid(prefix.size() + 12) + ": " + Data[1].mid(prefix.size() + 5)));
            Data.clear();
        }
    }

    // Waits until the messages received are exactly these: the partner's, then a sentinel address
    // that bob sends on request. Whatever the partner had scheduled at once arrives before it.
    void ExpectThenSentinel(QStringList expected) {
        QTRY_VERIFY((Collect(), Received.size() >= expected.size()));
        QVERIFY(Sim->Control("PartnerSendsAddress", {"bob", Sentinel.mid(9)}).type() ==
                QDBusMessage::ReplyMessage);
        expected.append("bob: " + Sentinel);
        QTRY_VERIFY((Collect(), Received.size() >= expected.size()));
        QCOMPARE(Received, expected);
        Received.clear();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Bus.Start()); }
    void cleanup() {
        Link.reset();
        Sim.reset();
        Data.clear();
        Received.clear();
    }

    // The client invites bob; after bob's answer (and addresses) the user sends an address of their own.
    void answersTheInvitationByItsRule_data() {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("echo");
        QTest::newRow("accept, then its addresses one by one")
            << QByteArray("{'invitation': 'accept', 'after': 0.05, 'addresses': "
                          "['http://a.example/', 'https://b.example/x?y=1']}")
            << QStringList{"bob: [URLSYNCAccept]bob", "bob: [URLSYNC]http://a.example/",
                           "bob: [URLSYNC]https://b.example/x?y=1"}
            << QStringList{};
        QTest::newRow("accept, echoing")
            << QByteArray("{'invitation': 'accept', 'after': 0, 'echo': true}")
            << QStringList{"bob: [URLSYNCAccept]bob"} << QStringList{"bob: [URLSYNC]http://mine.example/"};
        QTest::newRow("decline: no session, no echo")
            << QByteArray("{'invitation': 'decline', 'after': 0, 'echo': true}")
            << QStringList{"bob: [URLSYNCTerminate]bob"} << QStringList{};
        QTest::newRow("ignore") << QByteArray("{'invitation': 'ignore', 'after': 0, 'echo': true}")
                                << QStringList{} << QStringList{};
    }
    void answersTheInvitationByItsRule() {
        QFETCH(QByteArray, rule);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, echo);
        Attach(ScenarioWith(Json(rule)));
        if (QTest::currentTestFailed()) return;
        QVERIFY(Send("MESSAGE bob [URLSYNCInvite]alice"));
        ExpectThenSentinel(answers);
        QVERIFY(Send("MESSAGE bob [URLSYNC]http://mine.example/"));
        ExpectThenSentinel(echo);
    }

    // bob invites from his side; the client's acceptance starts the session, its termination ends it.
    void partnerInvitesAndTheUserEndsTheSession() {
        Attach(ScenarioWith(Json("{'after': 0, 'echo': true, 'addresses': ['http://bob.example/']}")));
        if (QTest::currentTestFailed()) return;
        // Before any session an acceptance counts for nothing.
        QVERIFY(Send("MESSAGE bob [URLSYNCAccept]alice"));
        ExpectThenSentinel({});

        const QDBusMessage invited = Sim->Control("PartnerInvites", {"bob"});
        QCOMPARE(invited.type(), QDBusMessage::ReplyMessage);
        QVERIFY(invited.arguments().value(0).toInt() > 0);
        QTRY_VERIFY((Collect(), Received == QStringList{"bob: [URLSYNCInvite]bob"}));
        Received.clear();
        // Markers are read without regard to case.
        QVERIFY(Send("MESSAGE bob [urlsyncaccept]alice"));
        ExpectThenSentinel({"bob: [URLSYNC]http://bob.example/"});
        // An invitation while browsing with the user is not answered again.
        QVERIFY(Send("MESSAGE bob [URLSYNCInvite]alice"));
        ExpectThenSentinel({});

        QVERIFY(Send("MESSAGE bob [URLSYNCTerminate]alice"));
        QVERIFY(Send("MESSAGE bob [URLSYNC]http://mine.example/"));
        ExpectThenSentinel({});

        QCOMPARE(Sim->Control("PartnerTerminates", {"bob"}).type(), QDBusMessage::ReplyMessage);
        ExpectThenSentinel({"bob: [URLSYNCTerminate]bob"});
        // Only contacts speak as partners.
        QCOMPARE(Sim->Control("PartnerInvites", {"zed"}).type(), QDBusMessage::ErrorMessage);
        QCOMPARE(Sim->Control("PartnerSendsAddress", {"zed", "http://x.example/"}).type(),
                 QDBusMessage::ErrorMessage);
    }

    void badPartnerRulesStopTheStart_data() {
        QTest::addColumn<QByteArray>("partners");
        QTest::addColumn<QString>("reason");
        QTest::newRow("unknown answer")
            << QByteArray("{'bob': {'invitation': 'maybe'}}") << "invitation is accept, decline or ignore";
        QTest::newRow("negative pause") << QByteArray("{'bob': {'after': -1}}") << "after is >= 0";
        QTest::newRow("address not a text")
            << QByteArray("{'bob': {'addresses': [7]}}") << "addresses are non-empty strings";
        QTest::newRow("not a contact") << QByteArray("{'zed': {}}") << "zed is not a contact";
        QTest::newRow("the user") << QByteArray("{'alice': {}}") << "alice is not a contact";
    }
    void badPartnerRulesStopTheStart() {
        QFETCH(QByteArray, partners);
        QFETCH(QString, reason);
        QJsonObject scenario = TSkypeSimProcess::Scenario();
        scenario.insert("browsingPartners", Json(partners));
        QTemporaryDir dir;
        QFile file(dir.filePath("scenario.json"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(scenario).toJson()) > 0);
        file.close();
        QProcess sim;
        sim.start(QStringLiteral(SKYPESIM_PATH), {file.fileName()});
        const bool ended = sim.waitForFinished(30000);
        if (!ended) sim.kill();
        QVERIFY(ended);
        QCOMPARE(sim.exitCode(), 1);
        QVERIFY2(sim.readAllStandardError().contains(reason.toUtf8()), qPrintable(reason));
    }
};

QTEST_GUILESS_MAIN(TestSkypeSimPartner)
#include "tst_skypesimpartner.moc"
