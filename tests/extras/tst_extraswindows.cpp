// The extras' windows: plain text wherever the text comes from others, links only where the feature
// allowed them, every control under its name, and the picker handing back Skype names.

#include "TestDoubles.h"

#include "extras/GroupIMingfrm.h"
#include "extras/ModalScreen.h"
#include "extras/NewVersion.h"
#include "extras/ScreenQueue.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "shell/PageKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {
// Closes whatever dialog is open after `ms`; counts the windows it had to close, which a
// window that returns by itself never needs.
class TModalSweeper : public QObject {
public:
    // The timer repeats every `ms`; on each tick every visible dialog is rejected and counted. The
    // tests give it 20 seconds and expect a count of 0, so it only ends a modal loop that would
    // otherwise hang.
    explicit TModalSweeper(int ms) {
        timer.setInterval(ms);
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(window);
                // Top-level windows that are not dialogs, or are hidden, are left alone.
                if (!dialog || !dialog->isVisible()) continue;
                ++closed;
                dialog->reject();
            }
        });
        timer.start();
    }
    int closed = 0;

private:
    QTimer timer;
};
} // namespace

class TestExtrasWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two contacts share the label "sam"; they stay apart because each row carries its Skype name
    // in Qt::UserRole.
    void pickerKeepsContactsWithOneLabelApart() {
        TGroupPickRequest request;
        request.contacts = {{QStringLiteral("sam"), "sam1", 6},
                            {QStringLiteral("sam"), "sam2", 7},
                            {QStringLiteral("bob"), "bob", 5}};
        request.message = QStringLiteral("hello");
        TGroupIMingForm form(request);
        // Each control must be findable under its object name; QVERIFY2 prints the name that is
        // missing.
        for (const char *name :
             {"lblHeader", "lbldescription", "ElMemo1", "lstBoxContacts", "lstBoxToIM", "btnAdd", "btnRemove",
              "btnAddAll", "btnRemoveAll", "ElURLLabel1", "chkSpashDoNotShowAgain", "OKButton", "Button1"})
            QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);
        QCOMPARE(form.lstBoxContacts->count(), 3);
        QCOMPARE(form.lstBoxContacts->item(0)->text(), QStringLiteral("bob")); // sorted

        // Pick the second "sam", then add it again, then everyone.
        QListWidgetItem *secondSam = nullptr;
        // The rows are found by the handle stored in Qt::UserRole, since the labels cannot tell
        // the two "sam" rows apart.
        for (int row = 0; row < form.lstBoxContacts->count(); ++row)
            if (form.lstBoxContacts->item(row)->data(Qt::UserRole).toByteArray() == "sam2")
                secondSam = form.lstBoxContacts->item(row);
        QVERIFY(secondSam);
        secondSam->setSelected(true);
        form.btnAddClick();
        QCOMPARE(form.Result().handles, QList<QByteArray>{"sam2"});
        secondSam->setSelected(true);
        // Adding "sam2" a second time leaves one entry, so the list to message holds no
        // duplicates.
        form.btnAddClick();
        QCOMPARE(form.Result().handles, QList<QByteArray>{"sam2"});
        form.btnAddAllClick();
        QList<QByteArray> all = form.Result().handles;
        // The order after adding everyone is not part of the check, so the handles are sorted
        // first.
        std::sort(all.begin(), all.end());
        QCOMPARE(all, QList<QByteArray>({"bob", "sam1", "sam2"}));
        QCOMPARE(form.Result().message, QStringLiteral("hello"));

        // Removing one selected row takes the three chosen handles down to two; removing all
        // empties the result.
        form.lstBoxToIM->item(0)->setSelected(true);
        form.btnRemoveClick();
        QCOMPARE(form.Result().handles.size(), 2);
        form.btnRemoveAllClick();
        QVERIFY(form.Result().handles.isEmpty());
    }

    // Without a message the memo and link label are hidden; showDontShowAgain shows the checkbox,
    // and its state comes back in the result.
    void pickerWithoutMessage() {
        TGroupPickRequest request;
        request.showDontShowAgain = true;
        TGroupIMingForm form(request);
        QVERIFY(form.ElMemo1->isHidden());
        QVERIFY(form.ElURLLabel1->isHidden());
        QVERIFY(!form.chkSpashDoNotShowAgain->isHidden());
        form.chkSpashDoNotShowAgain->setChecked(true);
        QVERIFY(form.Result().dontShowAgain);
    }

    void profileShowsPlainTextAndOnlyAllowedLinks() {
        TProfileWindow window;
        window.caption = QStringLiteral("Skype Profile for: bob");
        // The last field of each row decides whether it shows: the ISBLOCKED row has false and is
        // hidden in the check at the end.
        window.rows = {{QStringLiteral("FULL NAME: "), QStringLiteral("lblFullName2"),
                        QStringLiteral("<b>Bob</b> <img src=x>"), TProfileRow::TLink::None, true},
                       {QStringLiteral("HOMEPAGE: "), QStringLiteral("lblHomePage2"),
                        QStringLiteral("http://bob.example.org/?a=<b>"), TProfileRow::TLink::Web, true},
                       {QStringLiteral("ISBLOCKED: "), QStringLiteral("lblIsBlocked2"),
                        QStringLiteral("FALSE"), TProfileRow::TLink::None, false}};
        QList<QString> followed;
        window.follow = [&](const TProfileRow &row) { followed.append(row.valueName); };
        TSkypeProfileForm form(window);
        QCOMPARE(form.windowTitle(), window.caption);
        auto *name = form.findChild<QLabel *>(QStringLiteral("lblFullName2"));
        // A row without a link becomes a plain-text QLabel, so markup in the value is shown
        // literally.
        QVERIFY(name && !qobject_cast<TLinkLabel *>(name));
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), QStringLiteral("<b>Bob</b> <img src=x>"));
        auto *home = form.findChild<TLinkLabel *>(QStringLiteral("lblHomePage2"));
        QVERIFY(home);
        QCOMPARE(home->Caption(), QStringLiteral("http://bob.example.org/?a=<b>"));
        // The Web row becomes a TLinkLabel whose Caption keeps the raw address, while its rich
        // text escapes the "<b>".
        QVERIFY(home->text().contains(QStringLiteral("&lt;b&gt;")));
        // Activating the link, whatever its target, calls follow with that row; the test records
        // the row's value name.
        Q_EMIT home->linkActivated(QStringLiteral("orvi:link"));
        QCOMPARE(followed, QList<QString>{QStringLiteral("lblHomePage2")});
        QVERIFY(form.findChild<QLabel *>(QStringLiteral("lblIsBlocked2"))->isHidden());
    }

    void updateBoxLinksOnlyWebAddresses() {
        TNewVersionRequest request{QStringLiteral("Orvi Version update"), QStringLiteral("Orvi"),
                                   QStringLiteral("You currently have\r\nPlease"),
                                   QStringLiteral("file:///x"), false};
        TNewVersionBox plain(request);
        QVERIFY(!qobject_cast<TLinkLabel *>(plain.ElURLLabel1));
        QCOMPARE(plain.ElURLLabel1->textFormat(), Qt::PlainText);
        QCOMPARE(plain.lblVersion->text(), QStringLiteral("You currently have\nPlease"));
        // An http address with links allowed gives a link label instead.
        request.address = QStringLiteral("http://example.org/orvi.deb");
        request.linkAllowed = true;
        TNewVersionBox linked(request);
        QVERIFY(qobject_cast<TLinkLabel *>(linked.ElURLLabel1));
        QCOMPARE(linked.windowTitle(), request.caption);
    }

    void splashVariants() {
        TStartUpSplashForm welcome({TSplashKind::Welcome, QStringLiteral("Orvi - Welcome New User!"), {}});
        QVERIFY(!welcome.Image1->isHidden());
        QVERIFY(!welcome.Label3->isHidden());
        QCOMPARE(welcome.Label2->text(), QStringLiteral("Please use the \"Advanced Mode\" Button:"));
        TStartUpSplashForm notice(
            {TSplashKind::Notice, QStringLiteral("Unable to communicate with Presence Server"),
             QStringLiteral("Orvi can not send <b>Presence</b> updates.\n\rSecond line")});
        QVERIFY(notice.Image1->isHidden());
        QVERIFY(notice.Label2->isHidden());
        QVERIFY(notice.Label3->isHidden());
        QCOMPARE(notice.Label1->textFormat(), Qt::PlainText);
        QCOMPARE(notice.Label1->text(),
                 QStringLiteral("Orvi can not send <b>Presence</b> updates.\nSecond line"));
        // A notice has the fixed NoticeWidth and is at least as tall as its layout needs.
        QCOMPARE(notice.width(), TStartUpSplashForm::NoticeWidth);
        QVERIFY(notice.height() >= notice.minimumSizeHint().height());
    }

    // The browser-sync help: a picture and its explanation, at a height that shows them.
    void browserSyncHelpHasItsTextAndSize() {
        // Any Qt warning matching "Negative sizes" fails this test.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Negative sizes")));
        TStartUpSplashForm help(
            {TSplashKind::BrowserSyncHelp, QStringLiteral("Synchronized Web surfing with a friend!"), {}});
        QVERIFY(!help.Image1->isHidden());
        QVERIFY(!help.Label1->isHidden());
        QVERIFY(help.Label1->text().contains(QStringLiteral("synchronized browsing")));
        QVERIFY(help.Label2->isHidden());
        QVERIFY(help.height() >= help.minimumSizeHint().height());

        // Shown the way the program shows it: on the screen, and OK closes it.
        TModalSweeper sweeper(20000);
        // A zero-delay timer runs once Ask's modal loop is running, so the dialog is found as the
        // active modal widget.
        QTimer::singleShot(0, [] {
            if (auto *shown = qobject_cast<TStartUpSplashForm *>(QApplication::activeModalWidget())) {
                QVERIFY(IsOnScreen(*shown));
                // The whole text fits.
                QVERIFY(shown->Label1->height() >= shown->Label1->heightForWidth(shown->Label1->width()));
                // Checking the box and pressing OK must make Ask return true without the sweeper
                // stepping in.
                shown->chkSpashDoNotShowAgain->setChecked(true);
                shown->OKButton->click();
            }
        });
        QVERIFY(TStartUpSplashForm::Ask(
            {TSplashKind::BrowserSyncHelp, QStringLiteral("Synchronized Web surfing with a friend!"), {}},
            nullptr));
        QCOMPARE(sweeper.closed, 0);
    }

    // A screen that comes up without a height cannot be seen or closed: it is closed at once, logged
    // and passed over, and the screen behind it shows.
    void screenThatCannotShowIsPassedOver() {
        QTemporaryDir dir;
        TMemoryLogSwitch logSwitch;
        TTraceLog log(logSwitch, dir.filePath(QStringLiteral("Debug.log")));
        // The queue writes its trace lines to this log, which is read back at the end.
        TScreenQueue screens(log);
        TModalSweeper sweeper(20000);
        QStringList shown;
        screens.Show([&] {
            QDialog flat;
            flat.setWindowTitle(QStringLiteral("Flat"));
            // A fixed height of 0 makes the dialog one that cannot be seen.
            flat.setFixedSize(420, 0);
            // Asked for while the flat one is "open".
            screens.Show([&] { shown.append(QStringLiteral("next")); });
            ExecOnScreen(flat);
            shown.append(QStringLiteral("flat"));
        });
        // Only "next" is recorded: the flat screen is passed over, "flat" is never appended, and
        // no dialog needed the sweeper.
        QCOMPARE(shown, QStringList{QStringLiteral("next")});
        QCOMPARE(sweeper.closed, 0);
        // Once both screens are done the queue must no longer be busy.
        QVERIFY(!screens.Busy());
        // The passed-over screen is logged with its title and its width by height.
        const QStringList lines = ReadTraceLines(log.LogFilePath());
        QVERIFY2(lines.contains(QStringLiteral("Screen not shown, passed over: \"Flat\" at 420 x 0")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }
};

// The dialogs need a full QApplication, unlike the GUI-less contacts test.
QTEST_MAIN(TestExtrasWindows)
#include "tst_extraswindows.moc"
