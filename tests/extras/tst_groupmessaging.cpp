// Tell a Friend: who is offered, and what is sent for what the picker hands back: each friend once,
// under the Skype name picked (two contacts with one label stay apart), never an empty message.

#include "ExtrasFixture.h"

#include <QTest>

namespace {
// Builds the result the fake picker hands back for one pick, marked accepted so that TellAFriend
// goes on to check the handles and the message. Each test queues the result in groupPickAnswers
// before calling TellAFriend.
TGroupPickResult Picked(const QList<QByteArray> &handles, const QString &message) {
    TGroupPickResult result;
    result.accepted = true;
    result.handles = handles;
    result.message = message;
    return result;
}

// Gives the product host as UTF-8 bytes, so that expected MESSAGE lines can be built by joining
// QByteArrays and compared directly with the transport's sent texts.
QByteArray Host() {
    return TGroupMessaging::ProductHost().toUtf8();
}
} // namespace

class TestGroupMessaging : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected list shows how contacts are offered. Labels are lowercased ("Bob Smith" is
    // offered as "bob smith"). The entry holding a phone number is left out. Both "Sam" contacts
    // are kept, each under its own handle. No pick answer is queued here, and the test requires
    // that this run counts as cancelled and sends nothing.
    void offersContactsWithoutPhoneNumbers() {
        TExtrasFixture f;
        f.SetContacts({QStringLiteral("bob||Bob Smith|ONLINE"), QStringLiteral("+15551234567||Office line"),
                       QStringLiteral("sam1|Sam"), QStringLiteral("sam2|Sam")});
        f.extras.Group.TellAFriend();
        QCOMPARE(f.prompts.groupPicks.size(), 1);
        const TGroupPickRequest request = f.prompts.groupPicks.first();
        QCOMPARE(request.caption, QStringLiteral("Tell your Friends"));
        QVERIFY(request.showPoweredBy);
        QVERIFY(!request.showDontShowAgain);
        QVERIFY(request.message->startsWith(
            QStringLiteral("Hello Everybody, help build the Skype Community. Come join me at ")));
        QStringList offered;
        for (const TContactChoice &choice : request.contacts)
            offered.append(choice.label + QLatin1Char('=') + QString::fromUtf8(choice.handle));
        QCOMPARE(offered, QStringList({"bob smith=bob", "sam=sam1", "sam=sam2"}));
        QCOMPARE(request.contacts.first().imageIndex, 6); // online
        QVERIFY(f.extras.Group.DialogCancelled);
        QVERIFY(f.transport.sent.isEmpty());
    }

    // Each row pairs the handles the picker returns with the exact recipients expected, in order.
    // A repeat keeps only its first place. A repeat differing only in case ("BOB") is dropped. A
    // handle that is not a contact is dropped. "eve carol" is skipped even though the contact list
    // holds it. Two contacts labelled "Sam" are each addressed by their own handle.
    void sends_data() {
        QTest::addColumn<QList<QByteArray>>("picked");
        QTest::addColumn<QList<QByteArray>>("sentTo");
        QTest::newRow("two friends") << QList<QByteArray>{"bob", "carol"}
                                     << QList<QByteArray>{"bob", "carol"};
        QTest::newRow("picked twice")
            << QList<QByteArray>{"bob", "carol", "bob"} << QList<QByteArray>{"bob", "carol"};
        QTest::newRow("picked in another case")
            << QList<QByteArray>{"bob", "BOB"} << QList<QByteArray>{"bob"};
        QTest::newRow("one of two with the same label")
            << QList<QByteArray>{"sam2"} << QList<QByteArray>{"sam2"};
        QTest::newRow("both with the same label")
            << QList<QByteArray>{"sam1", "sam2"} << QList<QByteArray>{"sam1", "sam2"};
        QTest::newRow("not a contact") << QList<QByteArray>{"mallory", "bob"} << QList<QByteArray>{"bob"};
        QTest::newRow("a name with a blank")
            << QList<QByteArray>{"eve carol", "carol"} << QList<QByteArray>{"carol"};
    }
    // One confirm answer is queued, so the question is asked once for the whole group, not once
    // per friend. Each recipient then gets one line of the form "MESSAGE <handle> <text> Powered
    // by <host>". For example, the row "picked twice" expects exactly two lines: bob first, then
    // carol.
    void sends() {
        QFETCH(QList<QByteArray>, picked);
        QFETCH(QList<QByteArray>, sentTo);
        TExtrasFixture f;
        f.SetContacts({QStringLiteral("bob"), QStringLiteral("carol|Caro"), QStringLiteral("sam1|Sam"),
                       QStringLiteral("sam2|Sam"), QStringLiteral("eve carol")});
        f.prompts.groupPickAnswers.enqueue(Picked(picked, QStringLiteral("Join me")));
        f.prompts.confirmAnswers.enqueue(true);
        f.extras.Group.TellAFriend();

        // Prompt 0 is the picker, so the confirm question has to be the second prompt shown.
        QCOMPARE(f.prompts.shown.at(1).text, TGroupMessaging::ConfirmText);
        QList<QByteArray> expected;
        for (const QByteArray &handle : sentTo)
            expected.append("MESSAGE " + handle + " Join me Powered by " + Host());
        QCOMPARE(f.transport.SentTexts(), expected);
        // The kept message text is the text the user typed, without the "Powered by" suffix that
        // went out on the wire.
        QCOMPARE(f.extras.Group.GroupMessageText, QStringLiteral("Join me"));
        QVERIFY(!f.extras.Group.DialogCancelled);
    }

    // A message that already names the product host is sent as typed. "See <host>" goes out as
    // "MESSAGE bob See <host>" with no "Powered by" suffix.
    void messageNamingTheSiteGetsNoSuffix() {
        TExtrasFixture f;
        f.SetContacts({QStringLiteral("bob")});
        const QString text = QStringLiteral("See ") + TGroupMessaging::ProductHost();
        f.prompts.groupPickAnswers.enqueue(Picked({"bob"}, text));
        f.prompts.confirmAnswers.enqueue(true);
        f.extras.Group.TellAFriend();
        QCOMPARE(f.transport.SentTexts(), QList<QByteArray>{"MESSAGE bob " + text.toUtf8()});
    }

    // asked lists the prompt kinds in the order they are shown. An empty or whitespace-only
    // message gives an inform right after the picker, with no confirm. An empty pick shows nothing
    // after the picker. Answering no at the confirm stops there. No row sends anything.
    void refusals_data() {
        QTest::addColumn<QList<QByteArray>>("picked");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("empty message") << QList<QByteArray>{"bob"} << QString() << true
                                       << QStringList{QStringLiteral("groupPick"), QStringLiteral("inform")};
        QTest::newRow("blank message") << QList<QByteArray>{"bob"} << QStringLiteral(" \n ") << true
                                       << QStringList{QStringLiteral("groupPick"), QStringLiteral("inform")};
        QTest::newRow("nobody picked") << QList<QByteArray>{} << QStringLiteral("hi") << true
                                       << QStringList{QStringLiteral("groupPick")};
        QTest::newRow("answered no") << QList<QByteArray>{"bob"} << QStringLiteral("hi") << false
                                     << QStringList{QStringLiteral("groupPick"), QStringLiteral("confirm")};
    }
    void refusals() {
        QFETCH(QList<QByteArray>, picked);
        QFETCH(QString, message);
        QFETCH(bool, confirm);
        QFETCH(QStringList, asked);
        TExtrasFixture f;
        f.SetContacts({QStringLiteral("bob")});
        f.prompts.groupPickAnswers.enqueue(Picked(picked, message));
        // A confirm answer is queued even for rows that never reach the confirm. The kinds list is
        // what proves whether the question was asked.
        f.prompts.confirmAnswers.enqueue(confirm);
        f.extras.Group.TellAFriend();
        QStringList kinds;
        for (const TShownPrompt &shown : f.prompts.shown)
            kinds.append(shown.kind);
        QCOMPARE(kinds, asked);
        QVERIFY(f.transport.sent.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGroupMessaging)
#include "tst_groupmessaging.moc"
