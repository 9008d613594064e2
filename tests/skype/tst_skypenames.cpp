// The check that every name passes before it goes into a command text.

#include "skype/SkypeNames.h"

#include <QTest>

class TestSkypeNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
};

void TestSkypeNames::check_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("joined");

    QTest::newRow("plain name") << QByteArray("bob") << true << true;
    QTest::newRow("dots, dashes, underscores") << QByteArray("bob.smith-2_x") << true << true;
    QTest::newRow("phone number") << QByteArray("+15551234567") << true << true;
    QTest::newRow("utf-8 letters") << QByteArray("j\xc3\xb6rg") << true << true;
    QTest::newRow("empty") << QByteArray() << false << false;
    QTest::newRow("blank adds an argument") << QByteArray("bob evil") << false << false;
    QTest::newRow("leading blank") << QByteArray(" bob") << false << false;
    QTest::newRow("line break") << QByteArray("bob\nSET USERSTATUS OFFLINE") << false << false;
    QTest::newRow("carriage return") << QByteArray("bob\r") << false << false;
    QTest::newRow("tab") << QByteArray("bob\tx") << false << false;
    QTest::newRow("zero byte") << QByteArray("bob\0x", 5) << false << false;
    QTest::newRow("delete") << QByteArray("bob\x7f") << false << false;
    QTest::newRow("comma alone is part of the name") << QByteArray("bob,carol") << true << false;
    QTest::newRow("too long") << QByteArray(257, 'a') << false << false;
    QTest::newRow("longest allowed") << QByteArray(256, 'a') << true << true;
}

void TestSkypeNames::check() {
    QFETCH(QByteArray, name);
    QFETCH(bool, alone);
    QFETCH(bool, joined);
    QCOMPARE(IsCommandSafeName(name, TNameUse::Alone), alone);
    QCOMPARE(IsCommandSafeName(name, TNameUse::Joined), joined);
    // A refusal always says why.
    QCOMPARE(CommandNameProblem(name, TNameUse::Alone).isEmpty(), alone);
}

QTEST_GUILESS_MAIN(TestSkypeNames)
#include "tst_skypenames.moc"
