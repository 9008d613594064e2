// Skype names for XMPP addresses and status words for presence: both ways, and the addresses that
// get no name.

#include "XmppNames.h"
#include "XmppPresence.h"
#include "skype/SkypeNames.h"

#include <QtTest>

// Registers the two enums with Qt's meta-type system, as QTest needs for data columns of these
// types.
Q_DECLARE_METATYPE(TXmppShow)
Q_DECLARE_METATYPE(TXmppConnState)

class TestXmppMapping : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void names_data() {
        QTest::addColumn<QString>("jid");
        QTest::addColumn<QString>("name");
        // A contact on the own server is named by its local part alone; on another server, '#' and
        // the server are appended.
        QTest::newRow("own server: local part alone") << "bob@example.org"
                                                      << "bob";
        QTest::newRow("other server") << "carol@other.org"
                                      << "carol#other.org";
        QTest::newRow("dots, dashes, underscores stay") << "b.o-b_2@example.org"
                                                        << "b.o-b_2";
        // Characters with another meaning in the name space are written as '%' followed by
        // lower-case hex: '+' gives %2b.
        QTest::newRow("plus would read as a phone number") << "bob+work@example.org"
                                                           << "bob%2bwork";
        QTest::newRow("comma would split a list") << "a,b@example.org"
                                                  << "a%2cb";
        QTest::newRow("hash is the separator") << "a#b@example.org"
                                               << "a%23b";
        QTest::newRow("percent is the escape") << "100%@example.org"
                                               << "100%25";
        QTest::newRow("tilde and slash-free page command text") << "x~y@other.org"
                                                                << "x%7ey#other.org";
        QTest::newRow("lower-case letters of other scripts") << "jörg@example.org"
                                                             << "jörg";
        // A letter outside the basic plane stays as it is, while a symbol there is escaped as its
        // UTF-8 bytes, each as %xx.
        QTest::newRow("letter outside the basic plane") << "\U0001D4B6@example.org"
                                                        << "\U0001D4B6";
        QTest::newRow("symbol outside the basic plane") << "\U0001F600@example.org"
                                                        << "%f0%9f%98%80";
        // The whole address is lower-cased first, so the server matches the own one without regard
        // to case.
        QTest::newRow("upper case folds") << "Bob@Example.ORG"
                                          << "bob";
        QTest::newRow("sub-domain is another server") << "bob@chat.example.org"
                                                      << "bob#chat.example.org";
    }
    void names() {
        QFETCH(QString, jid);
        QFETCH(QString, name);
        const QString own = QStringLiteral("example.org");
        QCOMPARE(XmppNames::NameOf(jid, own), name);
        QCOMPARE(XmppNames::JidOf(name, own), jid.toLower());
        // Orvi lower-cases names from web pages and compares them without case.
        QCOMPARE(XmppNames::JidOf(name.toUpper(), own), jid.toLower());
        // Every name produced can stand in a command where several names are joined.
        QVERIFY(IsCommandSafeName(name.toUtf8(), TNameUse::Joined));
    }

    void noName_data() {
        QTest::addColumn<QString>("jid");
        QTest::newRow("server alone") << "example.org";
        QTest::newRow("empty local part") << "@example.org";
        QTest::newRow("with a resource") << "bob@example.org/phone";
        QTest::newRow("two at signs") << "a@b@example.org";
        QTest::newRow("empty") << "";
        // Too long a name makes the address get no name, rather than a shortened one.
        QTest::newRow("name past Orvi's length limit") << QString(300, 'a') + "@example.org";
    }
    void noName() {
        QFETCH(QString, jid);
        QCOMPARE(XmppNames::NameOf(jid, QStringLiteral("example.org")), QString());
    }

    // Only the form NameOf gives stands for an address, so that one person never has two names.
    void nobody_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("own server spelt out") << "bob#example.org";
        QTest::newRow("plain letter escaped") << "%62ob";
        QTest::newRow("escape cut short") << "bob%2";
        QTest::newRow("escape not hex") << "bob%zz";
        QTest::newRow("escaped bytes not UTF-8") << "bob%ff";
        QTest::newRow("two separators") << "a#b#c";
        QTest::newRow("empty server") << "bob#";
        QTest::newRow("empty local part") << "#other.org";
        QTest::newRow("blank") << "bob smith";
        QTest::newRow("at sign") << "bob@example.org";
        QTest::newRow("empty") << "";
    }
    void nobody() {
        QFETCH(QString, name);
        QCOMPARE(XmppNames::JidOf(name, QStringLiteral("example.org")), QString());
    }

    void userStatus_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<TXmppShow>("show");
        QTest::addColumn<QString>("contactsSee");
        QTest::newRow("online") << "ONLINE" << TXmppShow::Available << "ONLINE";
        QTest::newRow("skype me") << "SKYPEME" << TXmppShow::Chat << "SKYPEME";
        QTest::newRow("away") << "AWAY" << TXmppShow::Away << "AWAY";
        QTest::newRow("not available") << "NA" << TXmppShow::ExtendedAway << "NA";
        QTest::newRow("do not disturb") << "DND" << TXmppShow::DoNotDisturb << "DND";
        // INVISIBLE and OFFLINE both map to Unavailable, and Unavailable maps back to OFFLINE, so
        // INVISIBLE does not survive a round trip.
        QTest::newRow("invisible") << "INVISIBLE" << TXmppShow::Unavailable << "OFFLINE";
        QTest::newRow("offline") << "OFFLINE" << TXmppShow::Unavailable << "OFFLINE";
    }
    void userStatus() {
        QFETCH(QString, word);
        QFETCH(TXmppShow, show);
        QFETCH(QString, contactsSee);
        QCOMPARE(XmppPresence::ShowOf(word), std::optional<TXmppShow>(show));
        QCOMPARE(XmppPresence::StatusWordOf(show), contactsSee);
    }

    void notAStatus_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("unknown") << "UNKNOWN";
        QTest::newRow("logged out") << "LOGGEDOUT";
        // Status words are matched with case, so the lower-case form is not a status.
        QTest::newRow("lower case") << "away";
        QTest::newRow("empty") << "";
    }
    void notAStatus() {
        QFETCH(QString, word);
        QCOMPARE(XmppPresence::ShowOf(word), std::nullopt);
    }

    void connStatus_data() {
        QTest::addColumn<TXmppConnState>("state");
        QTest::addColumn<QString>("word");
        // Each connection state has its own word, the one clients hear after CONNSTATUS.
        QTest::newRow("online") << TXmppConnState::Online << "ONLINE";
        QTest::newRow("connecting") << TXmppConnState::Connecting << "CONNECTING";
        QTest::newRow("offline") << TXmppConnState::Offline << "OFFLINE";
    }
    void connStatus() {
        QFETCH(TXmppConnState, state);
        QFETCH(QString, word);
        QCOMPARE(XmppPresence::ConnStatusWordOf(state), word);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestXmppMapping)
#include "tst_xmppmapping.moc"
