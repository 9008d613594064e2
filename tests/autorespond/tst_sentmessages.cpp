/*
 * Checks TSentMessages, which passes a reply to a send function only when the same text has not
 * gone to the same recipient within a hold time read from a test clock. Each test builds a
 * TTestClock and a recording send function, through TFixture or its own lambda. It moves the clock
 * with Advance or by setting now, then checks what the send function received, what
 * SendMessageOnce returned and what Items() keeps. Holds are given in seconds and kept in
 * milliseconds: a hold of 60 is stored as HoldMs 60000.
 */
#include "TestDoubles.h"
#include "autorespond/SentMessages.h"

#include <QtTest>

#include <stdexcept>

class TstSentMessages : public QObject {
    Q_OBJECT

    struct TFixture {
        // Declared before messages, because members are built in declaration order and messages is
        // constructed with the clock and a lambda that uses sent and reaches.
        TTestClock clock;
        QList<QPair<QByteArray, QByteArray>> sent;
        bool reaches = true;
        TSentMessages messages{clock, [this](const QByteArray &to, const QByteArray &text) {
                                   sent.append({to, text});
                                   return reaches;
                               }};
    };

private Q_SLOTS:
    // Each row: a first send at t0, a second one later; was the second sent?
    void secondSend_data() {
        // start and after are clock milliseconds and the two holds are seconds; the first send
        // always goes to alice with the Away text, so each row varies only the second send.
        QTest::addColumn<qint64>("start");
        QTest::addColumn<int>("firstHold");
        QTest::addColumn<QByteArray>("secondTo");
        QTest::addColumn<QString>("secondText");
        QTest::addColumn<int>("secondHold");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("sent");
        const QString text = QStringLiteral("[Auto Response]: Away");
        QTest::newRow("same within hold")
            << 1000LL << 60 << QByteArray("alice") << text << 60 << 30000LL << false;
        // A 60 s hold ends after 60000 ms, not at it: at 60000 ms the text is still held, and at
        // 60001 ms it goes out.
        QTest::newRow("same at exactly the hold")
            << 1000LL << 60 << QByteArray("alice") << text << 60 << 60000LL << false;
        QTest::newRow("same just after the hold")
            << 1000LL << 60 << QByteArray("alice") << text << 60 << 60001LL << true;
        QTest::newRow("letter case ignored") << 1000LL << 60 << QByteArray("ALICE")
                                             << QStringLiteral("[AUTO RESPONSE]: away") << 60 << 1LL << false;
        QTest::newRow("another person") << 1000LL << 60 << QByteArray("bob") << text << 60 << 1LL << true;
        QTest::newRow("another text") << 1000LL << 60 << QByteArray("alice")
                                      << QStringLiteral("[Auto Response]: On a call") << 60 << 1LL << true;
        // The first entry's 60 s hold governs: 10000 ms later it still holds, though the second
        // send asks for only 5 s.
        QTest::newRow("short hold asked later keeps the long one")
            << 1000LL << 60 << QByteArray("alice") << text << 5 << 10000LL << false;
        // The 5 s entry ended at 5000 ms, so at 10000 ms the send goes out whatever hold it asks
        // for.
        QTest::newRow("long hold asked later cannot revive a short one")
            << 1000LL << 5 << QByteArray("alice") << text << 60 << 10000LL << true;
        // 2^31 ms is 24.8 days of uptime; a 32-bit tick count would have turned negative here.
        QTest::newRow("held across 2^31 ms")
            << (1LL << 31) - 1000 << 60 << QByteArray("alice") << text << 60 << 30000LL << false;
        // Checked at 2^31 + 60000 ms, which is 1000 ms after the hold that began at 2^31 - 1000
        // ended.
        QTest::newRow("expires across 2^31 ms")
            << (1LL << 31) - 1000 << 60 << QByteArray("alice") << text << 60 << 61000LL << true;
        QTest::newRow("held across 2^32 ms")
            << (1LL << 32) - 1000 << 60 << QByteArray("alice") << text << 60 << 30000LL << false;
    }
    void secondSend() {
        QFETCH(qint64, start);
        QFETCH(int, firstHold);
        QFETCH(QByteArray, secondTo);
        QFETCH(QString, secondText);
        QFETCH(int, secondHold);
        QFETCH(qint64, after);
        QFETCH(bool, sent);
        // Set before the first send, so its entry starts at the row's start.
        TFixture f;
        f.clock.now = start;
        f.messages.SendMessageOnce("alice", QStringLiteral("[Auto Response]: Away"), firstHold);
        QCOMPARE(f.sent.size(), 1);
        f.clock.Advance(after);
        f.messages.SendMessageOnce(secondTo, secondText, secondHold);
        QCOMPARE(f.sent.size(), sent ? 2 : 1);
        // The send function gets the recipient as the row gave it, not folded to lower case, and
        // the text as UTF-8.
        if (sent) QCOMPARE(f.sent.last(), qMakePair(secondTo, secondText.toUtf8()));
    }

    // Three messages within a minute produce one answer; one after the minute gets a new answer, and the
    // expired entries are gone from the list.
    void expiredEntriesAreDropped() {
        // Trace from the clock's start: alice goes out at 0 and is held at 20000 and 40000, and
        // the loop leaves the clock at 60000. bob goes out there with a 5 s hold. At 66000 alice's
        // entry (ended 60000) and bob's (ended 65000) have both expired, so alice goes out again
        // and only her new entry remains.
        TFixture f;
        for (int i = 0; i < 3; ++i) {
            f.messages.SendMessageOnce("alice", QStringLiteral("x"), 60);
            f.clock.Advance(20000);
        }
        QCOMPARE(f.sent.size(), 1);
        f.messages.SendMessageOnce("bob", QStringLiteral("y"), 5);
        f.clock.Advance(6000);
        f.messages.SendMessageOnce("alice", QStringLiteral("x"), 60);
        QCOMPARE(f.sent.size(), 3);
        QCOMPARE(f.messages.Items().size(), 1); // bob's 5-second entry expired too
        QCOMPARE(f.messages.Items().first().SentTick, f.clock.now);
        QCOMPARE(f.messages.Items().first().HoldMs, 60000);
    }

    void nonAsciiTextIsSentAsUtf8AndComparedWithoutCase() {
        TFixture f;
        f.messages.SendMessageOnce("zoë", QStringLiteral("Ärger"), 60);
        // Differs from the first call only in the letter case of recipient and text, non-ASCII
        // letters included, and is held.
        f.messages.SendMessageOnce("ZOË", QStringLiteral("ärger"), 60);
        QCOMPARE(f.sent.size(), 1);
        QCOMPARE(f.sent.first().second, QByteArray("\xc3\x84rger"));
    }

    // A send that never reached Skype (the link said no, or threw) is not held: the next try goes out.
    void failedSendIsNotRecorded_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("transport says no") << false;
        QTest::newRow("transport throws") << true;
    }
    // Builds its own instance instead of TFixture, so the send function can throw.
    void failedSendIsNotRecorded() {
        QFETCH(bool, throws);
        TTestClock clock;
        int calls = 0;
        TSentMessages messages(clock, [&](const QByteArray &, const QByteArray &) {
            ++calls;
            if (throws) throw std::runtime_error("link down");
            return false;
        });
        // A throw from the send function comes back as Failed rather than leaving SendMessageOnce.
        QCOMPARE(messages.SendMessageOnce("alice", QStringLiteral("x"), 60), TSentMessages::TResult::Failed);
        QCOMPARE(messages.SendMessageOnce("alice", QStringLiteral("x"), 60), TSentMessages::TResult::Failed);
        // Both calls reached the send function: the failed first try left nothing that held the
        // second.
        QCOMPARE(calls, 2);
        QVERIFY(messages.Items().isEmpty());
    }

    // Skype's reply is handled inside the send; a send made from there already finds the text held.
    void entryIsHeldWhileTheSendRuns() {
        TTestClock clock;
        QList<TSentMessages::TResult> nested;
        // Set only after messages exists; the lambda captures it by reference, so it sees that
        // value when it runs.
        TSentMessages *self = nullptr;
        TSentMessages messages(clock, [&](const QByteArray &to, const QByteArray &text) {
            // Sends again only on the first call, which ends the recursion.
            if (nested.isEmpty()) nested.append(self->SendMessageOnce(to, QString::fromUtf8(text), 60));
            return true;
        });
        self = &messages;
        QCOMPARE(messages.SendMessageOnce("alice", QStringLiteral("x"), 60), TSentMessages::TResult::Sent);
        // Held from inside the send function shows the entry is recorded before the function runs;
        // with failedSendIsNotRecorded, it is removed again when a send fails.
        QCOMPARE(nested, QList{TSentMessages::TResult::Held});
        QCOMPARE(messages.Items().size(), 1);
    }

    // A name that would add an argument or a target to the command is never sent.
    void unsafeRecipientIsRefused_data() {
        QTest::addColumn<QByteArray>("recipient");
        QTest::newRow("blank") << QByteArray("bob evil");
        QTest::newRow("line break") << QByteArray("bob\nCALL +1900");
        QTest::newRow("empty") << QByteArray();
    }
    void unsafeRecipientIsRefused() {
        QFETCH(QByteArray, recipient);
        TFixture f;
        QCOMPARE(f.messages.SendMessageOnce(recipient, QStringLiteral("x"), 60),
                 TSentMessages::TResult::Refused);
        // Refused before the send function is called, and nothing is recorded for the name.
        QVERIFY(f.sent.isEmpty());
        QVERIFY(f.messages.Items().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSentMessages)
#include "tst_sentmessages.moc"
