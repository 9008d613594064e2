/*
 * Checks the WebStatus mappings between status words, numeric codes, the user-status enumeration,
 * and the caption and image a word gets on the button and in the published view. Each _data slot
 * fills rows that QtTest feeds one by one to the slot of the same name without the suffix, which
 * fetches the columns by name and compares. The last check walks the menu item list and ties each
 * item back to the word and look functions.
 */
#include "presence/WebStatus.h"

#include <QtTest>

using WebStatus::TLook;

class TstWebStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // FromSkypeStatusWord and FromWord agree on every row except ONCALL, which only FromWord maps
    // to its own code 10. Any unmatched word, including lower case and the empty array, falls to
    // 2, the same code OFFLINE and INVISIBLE get.
    void statusTables_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<int>("fromSkype");
        QTest::addColumn<int>("fromWord");
        QTest::newRow("UNKNOWN") << QByteArray("UNKNOWN") << 0 << 0;
        QTest::newRow("ONLINE") << QByteArray("ONLINE") << 1 << 1;
        QTest::newRow("OFFLINE") << QByteArray("OFFLINE") << 2 << 2;
        QTest::newRow("AWAY") << QByteArray("AWAY") << 3 << 3;
        QTest::newRow("NA") << QByteArray("NA") << 4 << 4;
        QTest::newRow("DND") << QByteArray("DND") << 5 << 5;
        QTest::newRow("INVISIBLE published as offline") << QByteArray("INVISIBLE") << 2 << 2;
        QTest::newRow("LOGGEDOUT") << QByteArray("LOGGEDOUT") << 7 << 7;
        QTest::newRow("SKYPEME") << QByteArray("SKYPEME") << 9 << 9;
        QTest::newRow("ONCALL only as a web status") << QByteArray("ONCALL") << 2 << 10;
        QTest::newRow("case matters") << QByteArray("online") << 2 << 2;
        QTest::newRow("empty") << QByteArray() << 2 << 2;
        QTest::newRow("other") << QByteArray("BUSY") << 2 << 2;
    }
    void statusTables() {
        QFETCH(QByteArray, word);
        QFETCH(int, fromSkype);
        QFETCH(int, fromWord);
        QCOMPARE(WebStatus::FromSkypeStatusWord(word), fromSkype);
        QCOMPARE(WebStatus::FromWord(word), fromWord);
    }

    void codeToWord_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("word");
        // Codes 0 to 7 map to the word at the same array index, so the array order must follow the
        // code order.
        const char *words[] = {"UNKNOWN", "ONLINE", "OFFLINE", "AWAY", "NA", "DND", "INVISIBLE", "LOGGEDOUT"};
        for (int code = 0; code < 8; ++code)
            QTest::addRow("%d", code) << code << QByteArray(words[code]);
        // Code 8 is a gap between LOGGEDOUT and SKYPEME, and codes outside 0 to 10 also give an
        // empty array.
        QTest::newRow("8 has no word") << 8 << QByteArray();
        QTest::newRow("9") << 9 << QByteArray("SKYPEME");
        QTest::newRow("10") << 10 << QByteArray("ONCALL");
        QTest::newRow("11") << 11 << QByteArray();
        QTest::newRow("-1") << -1 << QByteArray();
    }
    void codeToWord() {
        QFETCH(int, code);
        QFETCH(QByteArray, word);
        QCOMPARE(WebStatus::ToWord(code), word);
    }

    void fromSkypeStatusMember_data() {
        QTest::addColumn<int>("member");
        QTest::addColumn<int>("code");
        QTest::newRow("usOnline") << int(usOnline) << 1;
        QTest::newRow("usInvisible") << int(usInvisible) << 2;
        QTest::newRow("usLoggedOut") << int(usLoggedOut) << 7;
        QTest::newRow("usSkypeMe") << int(usSkypeMe) << 9;
        QTest::newRow("usUnknown") << int(usUnknown) << 0;
        // An int cast into the enumeration outside its members still gets a code: 2, as unmatched
        // words do.
        QTest::newRow("outside the enumeration") << 42 << 2;
    }
    void fromSkypeStatusMember() {
        QFETCH(int, member);
        QFETCH(int, code);
        QCOMPARE(WebStatus::FromSkypeStatus(TSkypeUserStatus(member)), code);
    }

    // In these rows INVISIBLE is the only word whose two looks differ: its button shows the online
    // look while the published view shows offline. Words without a look of their own, here
    // UNKNOWN, LOGGEDOUT, the empty word and lower case, fall back to the online look, text Online
    // and image 6.
    void looks_data() {
        QTest::addColumn<QByteArray>("word");
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<int>("buttonImage");
        QTest::addColumn<QString>("shownText");
        QTest::addColumn<int>("shownImage");
        QTest::newRow("ONLINE") << QByteArray("ONLINE") << "Online" << 6 << "Online" << 6;
        QTest::newRow("OFFLINE") << QByteArray("OFFLINE") << "Offline" << 5 << "Offline" << 5;
        QTest::newRow("NA") << QByteArray("NA") << "Not Available" << 4 << "Not Available" << 4;
        QTest::newRow("DND") << QByteArray("DND") << "Do Not Disturb" << 1 << "Do Not Disturb" << 1;
        QTest::newRow("SKYPEME") << QByteArray("SKYPEME") << "Skype Me" << 0 << "Skype Me" << 0;
        QTest::newRow("ONCALL") << QByteArray("ONCALL") << "On a Call" << 3 << "On a Call" << 3;
        QTest::newRow("INVISIBLE shows offline")
            << QByteArray("INVISIBLE") << "Online" << 6 << "Offline" << 5;
        QTest::newRow("UNKNOWN") << QByteArray("UNKNOWN") << "Online" << 6 << "Online" << 6;
        QTest::newRow("LOGGEDOUT") << QByteArray("LOGGEDOUT") << "Online" << 6 << "Online" << 6;
        QTest::newRow("empty") << QByteArray() << "Online" << 6 << "Online" << 6;
        QTest::newRow("lower case is no word") << QByteArray("away") << "Online" << 6 << "Online" << 6;
    }
    void looks() {
        QFETCH(QByteArray, word);
        QFETCH(QString, buttonText);
        QFETCH(int, buttonImage);
        QFETCH(QString, shownText);
        QFETCH(int, shownImage);
        // The extra parentheses keep the comma inside the braced TLook from splitting the QCOMPARE
        // macro arguments.
        QCOMPARE(WebStatus::ButtonLook(word), (TLook{buttonText, buttonImage}));
        QCOMPARE(WebStatus::PublishedLook(word), (TLook{shownText, shownImage}));
    }

    // Each menu item stores a word whose code is published and whose button shows the item's own image.
    void menuItemsInOrder() {
        QStringList names;
        for (const WebStatus::TMenuItem &item : WebStatus::MenuItems()) {
            names << QString::fromLatin1(item.name);
            QCOMPARE(WebStatus::ButtonLook(item.word).imageIndex, item.imageIndex);
            // FromWord followed by ToWord must give the word back, so each menu word has a code of
            // its own; ONCALL passes only because FromWord, unlike FromSkypeStatusWord, maps it to
            // 10.
            QCOMPARE(WebStatus::ToWord(WebStatus::FromWord(item.word)), QByteArray(item.word));
        }
        // The expected names fix the menu order, so adding or moving an item changes this list and
        // the index 4 used below.
        QCOMPARE(names, QStringList({"TBmnuOnline", "TBmnuOffline", "TBmnuSkypeMe", "TBmnuAway", "TBmnuNA",
                                     "TBmnuDND", "TBmnuOnCall"}));
        QCOMPARE(QByteArray(WebStatus::MenuItems().at(4).caption), QByteArray("Not Available"));
    }
};

// Creates a QCoreApplication rather than a QApplication, since these checks need no widgets.
QTEST_GUILESS_MAIN(TstWebStatus)
#include "tst_webstatus.moc"
