// The check that every name passes before it goes into a command text.

#include "skype/SkypeNames.h"

#include <QTest>

class TestSkypeNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void skypeUser_data();
    void skypeUser();
    void check();
};

// Each row gives a name and whether it is accepted alone, inside a joined list, and when it comes
// from a page.
void TestSkypeNames::check_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("alone");
    QTest::addColumn<bool>("joined");
    QTest::addColumn<bool>("fromPage");

    QTest::newRow("plain name") << QByteArray("bob") << true << true << true;
    QTest::newRow("dots, dashes, underscores") << QByteArray("bob.smith-2_x") << true << true << true;
    QTest::newRow("phone number") << QByteArray("+15551234567") << true << true << true;
    // The two escaped bytes form one UTF-8 letter, so bytes outside ASCII are accepted.
    QTest::newRow("utf-8 letters") << QByteArray("j\xc3\xb6rg") << true << true << true;
    QTest::newRow("empty") << QByteArray() << false << false << false;
    QTest::newRow("blank adds an argument") << QByteArray("bob evil") << false << false << false;
    QTest::newRow("leading blank") << QByteArray(" bob") << false << false << false;
    QTest::newRow("line break") << QByteArray("bob\nSET USERSTATUS OFFLINE") << false << false << false;
    QTest::newRow("carriage return") << QByteArray("bob\r") << false << false << false;
    QTest::newRow("tab") << QByteArray("bob\tx") << false << false << false;
    // The explicit length 5 keeps the zero byte and the byte after it inside the name.
    QTest::newRow("zero byte") << QByteArray("bob\0x", 5) << false << false << false;
    QTest::newRow("delete") << QByteArray("bob\x7f") << false << false << false;
    // A comma passes alone but not in a joined list.
    QTest::newRow("comma alone is part of the name") << QByteArray("bob,carol") << true << false << false;
    // 257 bytes is one past the 256-byte name accepted in the last row, so the limit is inclusive
    // at 256.
    QTest::newRow("too long") << QByteArray(257, 'a') << false << false << false;
    // Markup and entity characters pass the alone and joined checks and are refused only from a
    // page.
    QTest::newRow("markup from a page") << QByteArray("x<b>") << true << true << false;
    QTest::newRow("comment opener from a page") << QByteArray("<!--") << true << true << false;
    QTest::newRow("entity from a page") << QByteArray("a&amp;b") << true << true << false;
    QTest::newRow("longest allowed") << QByteArray(256, 'a') << true << true << true;
}

void TestSkypeNames::check() {
    QFETCH(QByteArray, name);
    QFETCH(bool, alone);
    QFETCH(bool, joined);
    QFETCH(bool, fromPage);
    // Each row is checked under all three uses.
    QCOMPARE(IsCommandSafeName(name, TNameUse::Alone), alone);
    QCOMPARE(IsCommandSafeName(name, TNameUse::Joined), joined);
    QCOMPARE(IsCommandSafeName(name, TNameUse::FromPage), fromPage);
    // A refusal always says why.
    QCOMPARE(CommandNameProblem(name, TNameUse::Alone).isEmpty(), alone);
}

// A Skype user's place takes what a command takes, but no phone number.
void TestSkypeNames::skypeUser_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("taken");
    QTest::newRow("Skype name") << QByteArray("bob.smith") << true;
    QTest::newRow("phone number") << QByteArray("+19005550100") << false;
    // A plus sign inside a name is accepted; only the phone number form in the row above is
    // refused.
    QTest::newRow("plus inside is a name") << QByteArray("bob+work") << true;
    QTest::newRow("blank") << QByteArray("bob evil") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSkypeNames::skypeUser() {
    QFETCH(QByteArray, name);
    QFETCH(bool, taken);
    // An empty problem text means the name is taken.
    QCOMPARE(SkypeUserNameProblem(name).isEmpty(), taken);
}

QTEST_GUILESS_MAIN(TestSkypeNames)
#include "tst_skypenames.moc"
