// The Skype profile window: the twenty requests, the record in place before Skype answers, the rows
// of a contact whose fields hold markup and odd links, and the call that a phone link places.

#include "ExtrasFixture.h"

#include <QTest>

#include <map>

namespace {
// Finds a row by a linear search on valueName. A name that is absent returns a default-built row,
// so a wrong name shows up as a failed compare rather than a crash.
TProfileRow RowNamed(const TProfileWindow &window, const QString &valueName) {
    for (const TProfileRow &row : window.rows)
        if (row.valueName == valueName) return row;
    return {};
}
} // namespace

class TestProfileDisplay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Skype answers inside each send; the answers land in the profile record that is already there.
    void requestsTwentyPropertiesAnsweredInsideTheSend() {
        TExtrasFixture f;
        // The fake transport answers two properties inside the send call itself and leaves the
        // rest unanswered. The checks below prove those answers reach the record created before
        // the first GET went out.
        f.transport.autoReply = [](const QByteArray &command) {
            if (command == "GET USER bob FULLNAME") return QList<QByteArray>{"USER bob FULLNAME Bob Smith"};
            if (command == "GET USER bob BIRTHDAY") return QList<QByteArray>{"USER bob BIRTHDAY 19700412"};
            return QList<QByteArray>();
        };
        f.extras.Profile.ShowSkypeProfile("bob");
        const QList<QByteArray> sent = f.transport.SentTexts();
        // Twenty GET USER commands go out in a fixed order: HANDLE first, DISPLAYNAME second,
        // HOMEPAGE eighteenth and LASTONLINETIMESTAMP last.
        QCOMPARE(sent.size(), 20);
        QCOMPARE(sent.first(), QByteArray("GET USER bob HANDLE"));
        QCOMPARE(sent.at(1), QByteArray("GET USER bob DISPLAYNAME"));
        QCOMPARE(sent.at(17), QByteArray("GET USER bob HOMEPAGE"));
        QCOMPARE(sent.last(), QByteArray("GET USER bob LASTONLINETIMESTAMP"));
        // ShowSkypeProfile does not open the window itself. It starts a one-second timer, and the
        // test then calls DisplaySkypeProfile by hand in place of that timer firing.
        QVERIFY(f.profileTimer.isActive());
        QCOMPARE(f.profileTimer.interval(), 1000);

        f.extras.Profile.DisplaySkypeProfile();
        QCOMPARE(f.prompts.profiles.size(), 1);
        const TProfileWindow window = f.prompts.profiles.first();
        QCOMPARE(RowNamed(window, QStringLiteral("lblFullName2")).value, QStringLiteral("Bob Smith"));
        // A birthday stored as the eight digits 19700412 is shown as 1970/04/12.
        QCOMPARE(RowNamed(window, QStringLiteral("lblBirthday2")).value, QStringLiteral("1970/04/12"));
    }

    // Each name here would break the "GET USER <name> <property>" line. "bob HOMEPAGE" adds a
    // word, a line break starts a second command, and an empty name leaves no user at all.
    void refusesNamesThatWouldChangeTheCommand_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("blank") << QByteArray("bob HOMEPAGE");
        QTest::newRow("line break") << QByteArray("bob\nCALL +1900");
        QTest::newRow("empty") << QByteArray();
    }
    // A refused name sends nothing, leaves the timer stopped and writes "ShowSkypeProfile: not
    // asked" to the log.
    void refusesNamesThatWouldChangeTheCommand() {
        QFETCH(QByteArray, name);
        TExtrasFixture f;
        f.extras.Profile.ShowSkypeProfile(name);
        QVERIFY(f.transport.sent.isEmpty());
        QVERIFY(!f.profileTimer.isActive());
        QVERIFY(f.Logged(QStringLiteral("ShowSkypeProfile: not asked")));
    }

    void rows_data() {
        QTest::addColumn<QString>("valueName");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("link");
        const int none = int(TProfileRow::TLink::None);
        const int web = int(TProfileRow::TLink::Web);
        const int phone = int(TProfileRow::TLink::Phone);
        // Adds one data row. The link kind goes in as an int, so the row can be compared with
        // int(row.link).
        const auto row = [](const char *name, const char *valueName, const char *stored, const char *shown,
                            int link) {
            QTest::newRow(name) << QString::fromUtf8(valueName) << QString::fromUtf8(stored)
                                << QString::fromUtf8(shown) << link;
        };
        // Markup and ampersands come through unchanged. The shown value equals the stored one
        // character for character.
        row("markup in the name stays text", "lblFullName2", "<b>Bob</b> & <a href=x>co</a>",
            "<b>Bob</b> & <a href=x>co</a>", none);
        // Exactly eight digits are reformatted as year/month/day. "0" and "" give an empty value,
        // and any other text such as "1970" is shown as received.
        row("birthday", "lblBirthday2", "19700412", "1970/04/12", none);
        row("no birthday from Skype", "lblBirthday2", "0", "", none);
        row("empty birthday", "lblBirthday2", "", "", none);
        row("odd birthday as received", "lblBirthday2", "1970", "1970", none);
        // A leading code followed by a name shows only the name ("de German" gives "German"). A
        // code on its own is kept.
        row("language with its code", "lblLanguage2", "de German", "German", none);
        row("language code alone", "lblLanguage2", "en", "en", none);
        row("country with its code", "lblCountry2", "us United States", "United States", none);
        // A home page becomes a Web link only for http and https. A javascript:, file: or
        // scheme-less address stays plain text.
        row("web home page", "lblHomePage2", "http://bob.example.org", "http://bob.example.org", web);
        row("https home page", "lblHomePage2", "https://bob.example.org/x?y=1",
            "https://bob.example.org/x?y=1", web);
        row("script home page", "lblHomePage2", "javascript:alert(1)", "javascript:alert(1)", none);
        row("file home page", "lblHomePage2", "file:///etc/passwd", "file:///etc/passwd", none);
        row("home page without scheme", "lblHomePage2", "bob.example.org", "bob.example.org", none);
        // A phone value becomes a Phone link when it is digits with an optional leading plus,
        // spaces or dashes. Words, a line break or a lone "+" give no link.
        row("international number", "lblPhone_Home2", "+1 408 555-0100", "+1 408 555-0100", phone);
        row("number without plus", "lblPhone_Office2", "123", "123", phone);
        row("words as number", "lblPhone_Mobile2", "call me maybe", "call me maybe", none);
        row("number with a command", "lblPhone_Mobile2", "+1408\nCALL +1900", "+1408\nCALL +1900", none);
        row("a plus alone", "lblPhone_Mobile2", "+", "+", none);

        // Megabytes of text are cut to what a window row shows, with the count of what was cut; a cut
        // address is no link.
        const QString megabyte(1024 * 1024, QLatin1Char('n'));
        // Builds the expected cut value: the kept prefix plus a count of what was dropped. For
        // example, the 1 MB name is 1048576 characters, keeps 256 and reports 1048320 more. About
        // keeps 2000.
        const auto cut = [](const QString &kept, qsizetype more) {
            return kept + QStringLiteral("... [%1 more characters not shown]").arg(more);
        };
        QTest::newRow("1 MB name") << "lblFullName2" << megabyte
                                   << cut(QString(256, QLatin1Char('n')), megabyte.size() - 256) << none;
        QTest::newRow("1 MB about") << "lblAbout2" << megabyte
                                    << cut(QString(2000, QLatin1Char('n')), megabyte.size() - 2000) << none;
        // A value of exactly the row's limit, 2000 for About, is not cut.
        QTest::newRow("about at its length")
            << "lblAbout2" << QString(2000, QLatin1Char('a')) << QString(2000, QLatin1Char('a')) << none;
        // The address is 23 + 300 = 323 characters. Its first 256 are kept, giving 67 more, and
        // the cut address loses its Web link.
        const QString longAddress =
            QStringLiteral("http://bob.example.org/") + QString(300, QLatin1Char('a'));
        QTest::newRow("long home page")
            << "lblHomePage2" << longAddress << cut(longAddress.left(256), 67) << none;
        // No half of a character pair.
        const QString emoji = QString(255, QLatin1Char('a')) + QString::fromUtf8("\U0001F600") + "bbb";
        // The text is 255 'a's, an emoji taking two UTF-16 units, then "bbb", 260 units in all. A
        // cut at 256 would split the pair, so only 255 are kept and 2 + 3 = 5 are reported as
        // more.
        QTest::newRow("cut before a character pair")
            << "lblCity2" << emoji << cut(QString(255, QLatin1Char('a')), 5) << none;
    }
    // One field is set on a fresh second-list record whose handle is bob. Window is built from
    // that record alone, always gives 20 rows, and the row under test must be visible.
    void rows() {
        QFETCH(QString, valueName);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, link);
        TExtrasFixture f;
        const TXMLUserType user = f.settings.SecondContactList().Add();
        user.SetHANDLE(QStringLiteral("bob"));
        // Maps each row name to the matching XML setter, called through a member pointer. A row
        // name missing from the map makes at() throw.
        const std::map<QString, bool (TXMLUserType::*)(const QString &) const> setters{
            {"lblFullName2", &TXMLUserType::SetFULLNAME},
            {"lblBirthday2", &TXMLUserType::SetBIRTHDAY},
            {"lblLanguage2", &TXMLUserType::SetLANGUAGE},
            {"lblCountry2", &TXMLUserType::SetCOUNTRY},
            {"lblHomePage2", &TXMLUserType::SetHOMEPAGE},
            {"lblPhone_Home2", &TXMLUserType::SetPHONE_HOME},
            {"lblPhone_Office2", &TXMLUserType::SetPHONE_OFFICE},
            {"lblPhone_Mobile2", &TXMLUserType::SetPHONE_MOBILE},
            {"lblCity2", &TXMLUserType::SetCITY},
            {"lblAbout2", &TXMLUserType::SetABOUT}};
        (user.*setters.at(valueName))(stored);

        const TProfileWindow window = TProfileDisplay::Window(user);
        QCOMPARE(window.caption, QStringLiteral("Skype Profile for: bob"));
        QCOMPARE(window.rows.size(), 20);
        const TProfileRow row = RowNamed(window, valueName);
        QCOMPARE(row.value, shown);
        QCOMPARE(int(row.link), link);
        QVERIFY(row.visible);
    }

    // A record with nothing set hides exactly these seven rows. The list is compared in row order.
    void hiddenRows() {
        TExtrasFixture f;
        const TXMLUserType user = f.settings.SecondContactList().Add();
        const TProfileWindow window = TProfileDisplay::Window(user);
        QStringList hidden;
        for (const TProfileRow &row : window.rows)
            if (!row.visible) hidden.append(row.valueName);
        QCOMPARE(hidden,
                 QStringList({"lblHasCallEquipment2", "lblBuddyStatus2", "lblIsAuthorized2", "lblIsBlocked2",
                              "lblDisplayName2", "lblOnlineStatus2", "lblLASTONLINETIMESTAMP2"}));
    }

    // A second request before the display replaces the user; the phone link calls through Skype after
    // the question, and only when the answer is yes.
    void displayAndCall() {
        // After two requests, the second-list record at index 0 is the one displayed for carol, so
        // the phone and home page set on it appear in her window.
        TExtrasFixture f;
        f.extras.Profile.ShowSkypeProfile("bob");
        f.extras.Profile.ShowSkypeProfile("carol");
        f.settings.SecondContactList().Item(0)->SetPHONE_MOBILE(QStringLiteral("+49 151 555 00123"));
        f.settings.SecondContactList().Item(0)->SetHOMEPAGE(QStringLiteral("http://carol.example.org"));
        // Clears the forty GET commands from both requests, so only what the link clicks send is
        // left.
        f.transport.sent.clear();
        // The first click on the mobile link is declined and the second is confirmed. So exactly
        // one CALL goes out, with the spaces removed from the stored number.
        f.prompts.confirmAnswers << false << true;
        // whileOpen runs while the window is showing and plays three link clicks: mobile twice,
        // then the home page, which goes to the URL launcher.
        f.prompts.whileOpen = [&] {
            const TProfileWindow window = f.prompts.profiles.last();
            const TProfileRow mobile = RowNamed(window, QStringLiteral("lblPhone_Mobile2"));
            window.follow(mobile);
            window.follow(mobile);
            window.follow(RowNamed(window, QStringLiteral("lblHomePage2")));
        };
        f.extras.Profile.DisplaySkypeProfile();
        // Displaying stops the timer, and only one window opens, for the later request.
        QVERIFY(!f.profileTimer.isActive());
        QCOMPARE(f.prompts.profiles.size(), 1);
        QCOMPARE(f.prompts.profiles.first().caption, QStringLiteral("Skype Profile for: carol"));
        QCOMPARE(f.prompts.shown.at(1).text, QStringLiteral("Call +4915155500123 with Skype?"));
        QCOMPARE(f.transport.SentTexts(), QList<QByteArray>{"CALL +4915155500123"});
        QCOMPARE(f.browser.asked, 1);
        QCOMPARE(f.launcher.Url, QStringLiteral("http://carol.example.org"));
    }
};

QTEST_GUILESS_MAIN(TestProfileDisplay)
#include "tst_profiledisplay.moc"
