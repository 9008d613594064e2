// What the user sees of the program's state and itself: the tray icon's image and hint for every
// status, the message boxes' pictures, the About box, and the window's size and place kept per user.

#include "MainFormFixture.h"
#include "PresenceServerProcess.h"

#include "autorespond/AutoResponderPage.h"
#include "shell/AboutBox.h"
#include "shell/ContainerFrm.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"
#include "shell/QtPrompts.h"
#include "shell/TrayIcon.h"

#include <QApplication>
#include <QDomDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

QString TrayToolTip(TMainFormFixture &fixture) {
    return fixture.container->CoolTrayIcon1->CoolTrayIcon1->toolTip();
}

// Runs while the next modal box is open: hands it to the check, then closes it.
void WhenBoxOpens(const std::function<void(QDialog *)> &check) {
    // A zero-delay timer is needed because the call that opens the box blocks in the box's own
    // event loop. The queued lambda first runs inside that loop, after the test has made the call.
    QTimer::singleShot(0, [check] {
        QDialog *box = nullptr;
        // Polls the event loop for up to 10 seconds until a dialog is the active modal widget. If
        // the wait times out, the macro records a failure and returns from the lambda, so neither
        // the check nor the reject runs.
        QTRY_VERIFY_WITH_TIMEOUT((box = qobject_cast<QDialog *>(QApplication::activeModalWidget())), 10000);
        check(box);
        // Rejecting the box ends its event loop, so the blocked Inform or Confirm returns and the
        // test can go on to compare what the check recorded.
        box->reject();
    });
}

// Both sides are converted to one pixel format so that QImage equality compares pixels, not a
// format difference between the icon's and the box's images.
QImage Picture(const QIcon &icon, int side) {
    return icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// Each slot ending in _data fills a table for the slot of the same name, and QtTest runs that slot
// once per row, reading each row with QFETCH.
class TestShellLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trayLookForEachState_data();
    void trayLookForEachState();
    void trayIconFollowsSkype();
    void trayImagesAreScalable();
    void messageBoxesShowTheProgramsPictures_data();
    void messageBoxesShowTheProgramsPictures();
    void aboutShowsLogoVersionSiteAndLicence();
    void aboutAddressOpensTheSite();
    void placementFromTheSavedRecord_data();
    void placementFromTheSavedRecord();
    void windowPlaceIsKeptPerUser();
    void olderFileOpensAtTheDefaultSize();
    void maximizedWindowOpensMaximized();
    void windowKeptInTheTrayLeavesNoPlace();
    void defaultSizeShowsTheAutoResponderWithoutScrollBar_data();
    void defaultSizeShowsTheAutoResponderWithoutScrollBar();
};

// Rows that are not attached show the not-connected look, whatever was published. Published values
// with no row of their own, such as -1 and 9, fall back to the offline look.
void TestShellLook::trayLookForEachState_data() {
    QTest::addColumn<bool>("attached");
    QTest::addColumn<int>("published");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("words");
    QTest::newRow("online") << true << 6 << "online"
                            << "Online";
    QTest::newRow("away") << true << 7 << "away"
                          << "Away";
    QTest::newRow("not available") << true << 4 << "na"
                                   << "Not Available";
    QTest::newRow("do not disturb") << true << 1 << "dnd"
                                    << "Do Not Disturb";
    QTest::newRow("skype me") << true << 0 << "skypeme"
                              << "Skype Me";
    QTest::newRow("on a call") << true << 3 << "oncall"
                               << "On a Call";
    QTest::newRow("offline") << true << 5 << "offline"
                             << "Offline";
    QTest::newRow("nothing published yet") << true << -1 << "offline"
                                           << "Offline";
    QTest::newRow("not a status image") << true << 9 << "offline"
                                        << "Offline";
    QTest::newRow("not attached, online before") << false << 6 << "notconnected"
                                                 << "Not Connected to Skype";
    QTest::newRow("not attached") << false << -1 << "notconnected"
                                  << "Not Connected to Skype";
}

void TestShellLook::trayLookForEachState() {
    QFETCH(bool, attached);
    QFETCH(int, published);
    QFETCH(QString, image);
    QFETCH(QString, words);
    // TrayLook is checked on its own first, then through a real tray icon, so a mismatch shows
    // whether the mapping or the icon update is at fault.
    const TTrayLook look = TrayLook({attached, published});
    QCOMPARE(look.imageName, image);
    QCOMPARE(look.statusText, words);
    // Each image name the mapping returns must resolve to an icon that draws something at tray
    // size.
    QVERIFY(!OrviIcons::Named(look.imageName).pixmap(22, 22).isNull());

    TTrayIcon tray;
    tray.ShowStatus({attached, published});
    QCOMPARE(tray.CoolTrayIcon1->toolTip(), QStringLiteral("Orvi Presence - ") + words);
    // The icons are compared as rendered images at 22 pixels, because two QIcon objects built
    // separately need not compare equal even when they draw the same.
    QCOMPARE(Picture(tray.CoolTrayIcon1->icon(), 22), Picture(OrviIcons::Named(image), 22));
}

// Skype's statuses, a call and Skype quitting, as the user sees them in the tray.
void TestShellLook::trayIconFollowsSkype() {
    TPresenceServerProcess server;
    QVERIFY(server.StartForOrvi());
    // The settings are set up for owner alice before the form is built. Until Connect runs, the
    // tray must show the not-connected image and hint.
    TMainFormFixture fixture([](TSettingsStore &settings) { settings.SelectOwner(QStringLiteral("alice")); });
    TTrayIcon &tray = *fixture.container->CoolTrayIcon1;
    QCOMPARE(tray.Look().imageName, QStringLiteral("notconnected"));
    QCOMPARE(TrayToolTip(fixture), QStringLiteral("Orvi Presence - Not Connected to Skype"));
    fixture.Connect();
    // The notification names the current user, so later status notifications apply to alice.
    fixture.Notify("CURRENTUSERHANDLE alice");

    struct TStep {
        QByteArray notifications;
        QString image;
        QString words;
    };
    const QList<TStep> steps{
        {"USERSTATUS ONLINE", "online", "Online"},
        {"USERSTATUS AWAY", "away", "Away"},
        {"USERSTATUS NA", "na", "Not Available"},
        {"USERSTATUS DND", "dnd", "Do Not Disturb"},
        {"USERSTATUS INVISIBLE", "offline", "Offline"},
        {"USERSTATUS SKYPEME", "skypeme", "Skype Me"},
        {"CALL 5 PARTNER_HANDLE bob\nCALL 5 STATUS INPROGRESS", "oncall", "On a Call"},
    };
    for (const TStep &step : steps) {
        // The icon's cache key is taken before each step. A different key afterwards shows that
        // the icon itself was replaced, not only the tooltip text.
        const qint64 before = tray.CoolTrayIcon1->icon().cacheKey();
        // Steps with several notifications are split on newlines and sent in order. The call step
        // gives the partner before the call's in-progress status.
        for (const QByteArray &notification : step.notifications.split('\n'))
            fixture.Notify(notification);
        // The tooltip is polled because notifications are handled through the event loop, not
        // inside Notify.
        QTRY_COMPARE_WITH_TIMEOUT(TrayToolTip(fixture), QStringLiteral("Orvi Presence - ") + step.words,
                                  10000);
        QCOMPARE(tray.Look().imageName, step.image);
        QVERIFY(tray.CoolTrayIcon1->icon().cacheKey() != before);
    }
    // Reporting the attach status as not available brings the tray back to the not-connected image
    // and hint.
    fixture.transport.DeliverAttach(TMainFormFixture::SkypeWindow, SkypeAttachStatus::NotAvailable);
    QTRY_COMPARE_WITH_TIMEOUT(TrayToolTip(fixture), QStringLiteral("Orvi Presence - Not Connected to Skype"),
                              10000);
    QCOMPARE(tray.Look().imageName, QStringLiteral("notconnected"));
}

// The pictures are drawings, not pixmaps of one size: every size a tray or a HiDPI screen asks for is
// drawn afresh and sharp.
void TestShellLook::trayImagesAreScalable() {
    TTrayIcon tray;
    const QIcon icon = tray.CoolTrayIcon1->icon();
    for (int side : {16, 22, 24, 32, 48, 64}) {
        // Asking at device pixel ratio 2 must give twice the logical size; for example, side 22
        // gives a 44 by 44 pixmap.
        const QPixmap drawn = icon.pixmap(QSize(side, side), 2.0);
        QCOMPARE(drawn.size(), QSize(side * 2, side * 2));
    }
}

void TestShellLook::messageBoxesShowTheProgramsPictures_data() {
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("question");
    QTest::newRow("information") << int(TPrompts::TIcon::Information) << "msg_information" << false;
    QTest::newRow("warning") << int(TPrompts::TIcon::Warning) << "msg_warning" << false;
    QTest::newRow("error") << int(TPrompts::TIcon::Error) << "msg_error" << false;
    QTest::newRow("question") << int(TPrompts::TIcon::Question) << "msg_question" << true;
    QTest::newRow("warning question") << int(TPrompts::TIcon::Warning) << "msg_warning" << true;
}

// Without a desktop icon theme (as here) the boxes show the program's own pictures, never Qt's.
void TestShellLook::messageBoxesShowTheProgramsPictures() {
    QFETCH(int, icon);
    QFETCH(QString, picture);
    QFETCH(bool, question);
    const auto kind = TPrompts::TIcon(icon);
    // The test depends on there being no icon theme. With one, the boxes could show theme pictures
    // and the comparison below would not apply.
    QVERIFY(QIcon::fromTheme(QStringLiteral("dialog-information")).isNull());
    QWidget parent;
    TQtPrompts prompts(&parent);
    QImage shown;
    int side = 0;
    WhenBoxOpens([&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        // The reference picture is drawn at the size the box's style uses for message icons, so
        // the two images can be compared pixel for pixel.
        side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        shown = box->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    });
    if (question)
        prompts.Confirm(QStringLiteral("Caption"), QStringLiteral("Text?"), kind);
    else
        prompts.Inform(QStringLiteral("Caption"), QStringLiteral("Text."), kind);
    QVERIFY(side > 0);
    QCOMPARE(shown, Picture(OrviIcons::Named(picture), side));
    // The None kind yields a null icon, so a box of that kind shows no picture.
    QVERIFY(MessageBoxIcon(TPrompts::TIcon::None).isNull());
}

void TestShellLook::aboutShowsLogoVersionSiteAndLicence() {
    // The site variable is set before the fixture is built and cleared after the menu action, so
    // only this test sees the configured address.
    qputenv("ORVI_SITE_URL", QByteArrayLiteral("http://127.0.0.1:8999"));
    TMainFormFixture fixture;
    fixture.form->State().SkypeVersion = "8.1.0.2";
    fixture.form->TBMnuAbout->trigger();
    qunsetenv("ORVI_SITE_URL");
    QCOMPARE(fixture.prompts.shown.size(), 1);
    QCOMPARE(fixture.prompts.shown.last().caption, QStringLiteral("About Orvi"));
    const QString versions = fixture.prompts.shown.last().text;
    // The versions are joined by a newline followed by a carriage return. The About box turns
    // these into a single line break, as the comparison below shows.
    QCOMPARE(versions, QStringLiteral("Orvi Version: " ORVI_VERSION_TEXT "\n\rSkype Version: 8.1.0.2"));

    // The box itself: the logo, the versions as plain lines and the site (here the configured one).
    TAboutBox box({QStringLiteral("About Orvi"), versions + QStringLiteral(" <b>x</b>"),
                   QStringLiteral("http://127.0.0.1:8999/")});
    const auto *logo = box.findChild<QLabel *>(QStringLiteral("imgLogo"));
    QVERIFY(logo && !logo->pixmap().isNull());
    // The label is plain text, so the appended <b>x</b> is shown as written, not as bold.
    QCOMPARE(box.lblVersion->textFormat(), Qt::PlainText);
    QCOMPARE(box.lblVersion->text(),
             QStringLiteral("Orvi Version: " ORVI_VERSION_TEXT "\nSkype Version: 8.1.0.2 <b>x</b>"));
    QCOMPARE(box.lblAddress->Caption(), QStringLiteral("http://127.0.0.1:8999/"));
    // The repository grants no licence, and the box does not claim one.
    QCOMPARE(box.lblLicence->text(), QStringLiteral("Copyright © The Orvi developers. All rights reserved."));
    QCOMPARE(box.lblLicence->textFormat(), Qt::PlainText);
    // The licence reads on one line, and the box opens on its Close button.
    box.show();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    // heightForWidth with an unbounded width gives the height of an unwrapped label. An equal
    // height means the licence text was not wrapped onto more lines.
    QCOMPARE(box.lblLicence->height(), box.lblLicence->heightForWidth(QWIDGETSIZE_MAX));
    const auto *focused = qobject_cast<const QPushButton *>(QApplication::focusWidget());
    // The focused widget after showing must be a push button that is also the default, so Enter
    // closes the box.
    QVERIFY(focused && focused->isDefault());
    for (const QPushButton *button : box.findChildren<QPushButton *>())
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
}

void TestShellLook::aboutAddressOpensTheSite() {
    TAboutBox box(
        {QStringLiteral("About Orvi"), QStringLiteral("Orvi Version: 1"), QStringLiteral("http://a/")});
    // Whatever link string the address label emits, the box records the click and accepts.
    Q_EMIT box.lblAddress->linkActivated(QStringLiteral("orvi:link"));
    QVERIFY(box.AddressClicked);
    QCOMPARE(box.result(), int(QDialog::Accepted));
}

void TestShellLook::placementFromTheSavedRecord_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1280, 800);
    QTest::newRow("fits") << QRect(100, 50, 600, 700) << QRect(100, 50, 600, 700);
    // A zero size counts as no saved place: SavedPlacement gives no value, and value_or turns that
    // into an empty QRect.
    QTest::newRow("none saved") << QRect(100, 50, 0, 0) << QRect();
    // The rectangle is moved back inside the 1280 by 800 screen: x becomes 1280 - 600 = 680 and y
    // becomes 800 - 700 = 100.
    QTest::newRow("off the right and bottom") << QRect(1000, 600, 600, 700) << QRect(680, 100, 600, 700);
    // Negative coordinates are clamped to the screen's top left corner, and the size is kept.
    QTest::newRow("screen gone on the left") << QRect(-1500, -20, 600, 700) << QRect(0, 0, 600, 700);
    QTest::newRow("larger than the screen") << QRect(10, 10, 3000, 2000) << screen;
    QTest::newRow("below the minimum") << QRect(10, 10, 100, 100) << QRect(10, 10, 495, 654);
}

void TestShellLook::placementFromTheSavedRecord() {
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    // A fresh owner in new settings, so each row starts with an empty window record.
    const TXMLOwnerType owner = NewSettings().Owner().Add();
    const TXMLMainWindowType record = owner.MainWindow();
    TContainerForm::SavePlacement(record, saved, false);
    const std::optional<QRect> placed = TContainerForm::SavedPlacement(record, QRect(0, 0, 1280, 800));
    QCOMPARE(placed.value_or(QRect()), expected);
}

// Moved and resized, closed, and opened again: the window comes back where the user left it; a
// second user keeps a place of their own.
void TestShellLook::windowPlaceIsKeptPerUser() {
    // The screen's available area is used so that the rectangle lies on a real screen and the
    // window manager keeps it as set.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect left(screen.topLeft() + QPoint(10, 10), QSize(600, 700));
    QByteArray file;
    {
        TMainFormFixture fixture(
            [](TSettingsStore &settings) { settings.SelectOwner(QStringLiteral("alice")); });
        // The fixture starts as alice and then switches to bob, so the place saved on close
        // belongs to bob's record.
        fixture.settings.SelectOwner(QStringLiteral("bob"));
        fixture.container->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.container.get()));
        fixture.container->setGeometry(left);
        fixture.container->close();
        // The file is read only after SaveSettings returns an empty result, which the test
        // requires before going on.
        QVERIFY(fixture.settings.SaveSettings().isEmpty());
        QFile saved(fixture.dir.filePath(QStringLiteral("Settings.xml")));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        file = saved.readAll();
    }
    // The file is parsed after the fixture's scope has ended, so the check reads only what was
    // written to disk.
    const TXMLSettingsType root = ParseSettings(file).root;
    const TXMLOwnerType bob = *root.Owner().Item(root.Owner().IndexOfOwner(QStringLiteral("bob")));
    QCOMPARE(QRect(bob.MainWindow().Left(), bob.MainWindow().Top(), bob.MainWindow().Width(),
                   bob.MainWindow().Height()),
             left);
    QVERIFY(!bob.MainWindow().Maximized());

    // The next start, for bob and for alice, from that file's elements.
    const QDomElement savedPlace = bob.MainWindow().Element();
    const auto startAs = [&](const QString &user) {
        return std::make_unique<TMainFormFixture>([&, user](TSettingsStore &settings) {
            settings.SelectOwner(user);
            if (user == QLatin1String("bob")) {
                // importNode copies bob's saved element into the new settings document, since a
                // DOM node can only be appended within the document it belongs to.
                QDomElement copy = settings.CurrentOwner()
                                       .Element()
                                       .ownerDocument()
                                       .importNode(savedPlace, true)
                                       .toElement();
                QDomElement owner = settings.CurrentOwner().Element();
                owner.appendChild(copy);
            }
        });
    };
    QCOMPARE(startAs(QStringLiteral("bob"))->container->geometry(), left);
    // Alice never had a saved place, so her window opens at the default size rather than at bob's.
    QCOMPARE(startAs(QStringLiteral("alice"))->container->size(), TContainerForm::DefaultSize);
}

// A settings file from before the window's place was kept: the window opens at the default size.
void TestShellLook::olderFileOpensAtTheDefaultSize() {
    const QByteArray older =
        "<?xml version=\"1.0\"?><Settings><LastOwnerSkypeUsername>alice"
        "</LastOwnerSkypeUsername><Owner><SkypeHandle>alice</SkypeHandle></Owner></Settings>";
    TMainFormFixture fixture([&](TSettingsStore &settings) {
        const TXMLSettingsType root = ParseSettings(older).root;
        QVERIFY(!root.IsNull());
        // This confirms that the older file has no MainWindow element, so the default size comes
        // from its absence.
        QCOMPARE(root.Owner().Item(0)->Element().elementsByTagName(QStringLiteral("MainWindow")).size(), 0);
        settings.SelectOwner(QStringLiteral("alice"));
    });
    QCOMPARE(fixture.container->size(), TContainerForm::DefaultSize);
}

void TestShellLook::maximizedWindowOpensMaximized() {
    TMainFormFixture fixture([](TSettingsStore &settings) {
        // The place is saved as maximized into the current owner before the form reads it.
        TContainerForm::SavePlacement(settings.CurrentOwner().MainWindow(), QRect(20, 30, 600, 700), true);
    });
    QVERIFY(fixture.container->windowState().testFlag(Qt::WindowMaximized));
    // Restoring it later gives the size it had before it was maximized.
    QCOMPARE(fixture.container->normalGeometry().size(), QSize(600, 700));
}

// A run in which the window never left the tray saves no place: the desktop places it next time.
void TestShellLook::windowKeptInTheTrayLeavesNoPlace() {
    TMainFormFixture fixture;
    // Closing a window that was never shown must leave the saved width at zero, which reads back
    // as no place.
    fixture.container->close();
    QCOMPARE(fixture.settings.CurrentOwner().MainWindow().Width(), 0);
}

void TestShellLook::defaultSizeShowsTheAutoResponderWithoutScrollBar_data() {
    QTest::addColumn<int>("messageLength");
    QTest::newRow("the default messages") << 0;
    // Long messages are cut on the page, never pushing its controls down.
    QTest::newRow("long messages") << 2000;
}

void TestShellLook::defaultSizeShowsTheAutoResponderWithoutScrollBar() {
    QFETCH(int, messageLength);
    TMainFormFixture fixture;
    TContainerForm &container = *fixture.container;
    QCOMPARE(container.size(), TContainerForm::DefaultSize);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    TMainForm &form = *fixture.form;
    // The tab is made visible before it is selected, since the test selects it directly.
    form.ElPageControl1->setTabVisible(form.ElPageControl1->indexOf(form.ElTabAutoresponder), true);
    form.ElPageControl1->setCurrentWidget(form.ElTabAutoresponder);
    if (messageLength > 0) {
        // 2000 / 11 gives 181 repetitions of the 11-character phrase, so the message is 1991
        // characters long.
        const QString text = QStringLiteral("I am away, ").repeated(messageLength / 11);
        TAutoResponderPageState shown;
        shown.messages = {text};
        // Every rule text gets the same long text, so no label on the page is left short.
        shown.ruleTexts.fill(text);
        shown.selectedText = text;
        form.ElTabAutoresponder->Show(shown);
        // The label keeps the whole quoted text, and its tooltip shows it whole, while the page
        // shows it cut.
        QCOMPARE(form.ElTabAutoresponder->lblCurrentSelectedARMsg->FullText(),
                 QLatin1Char('"') + text + QLatin1Char('"'));
        QVERIFY(form.ElTabAutoresponder->lblCurrentSelectedARMsg->toolTip().contains(text));
        // A screen reader reads it whole.
        QCOMPARE(form.ElTabAutoresponder->lblARIM_onCall->accessibleName(),
                 QLatin1Char('"') + text + QLatin1Char('"'));
    }
    auto *scroll = form.ElTabAutoresponder->findChild<QScrollArea *>();
    QVERIFY(scroll);
    // A short wait lets the layout settle before the scroll bars are checked.
    QTest::qWait(50);
    // On failure, the message reports the content's minimum height against the viewport's height.
    QVERIFY2(!scroll->verticalScrollBar()->isVisible(),
             qPrintable(QStringLiteral("content %1 in %2")
                            .arg(scroll->widget()->minimumSizeHint().height())
                            .arg(scroll->viewport()->height())));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(TestShellLook)
#include "tst_shell_look.moc"
