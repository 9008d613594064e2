// The main window, its pages, the container and the tray menu are built with every control named and
// captioned, and the window is usable at its design size.

#include "autorespond/AutoResponderPage.h"
#include "browser/BrowserPage.h"
#include "calls/CallForwardingPage.h"
#include "presence/WebPresencePage.h"
#include "shell/ContainerFrm.h"
#include "shell/Icons.h"
#include "shell/Mainfrm.h"
#include "shell/PageKit.h"
#include "shell/TrayIcon.h"

#include "MainFormFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Tries each caption source in turn and returns the first that matches; because the tab check
// comes first, a page of the tab control reports its tab text rather than any text of its own, and
// an object that matches none returns a marker string, so a failed comparison shows that text
// instead of an empty value.
QString CaptionOf(QObject *object, QTabWidget *tabs) {
    // The cast yields null for non-widgets such as actions, and indexOf gives -1 for a widget that
    // is not a page, so both fall through to the later checks.
    if (auto *widget = qobject_cast<QWidget *>(object); widget && tabs->indexOf(widget) >= 0)
        return tabs->tabText(tabs->indexOf(widget));
    if (auto *action = qobject_cast<QAction *>(object)) return action->text();
    if (auto *menu = qobject_cast<QMenu *>(object)) return menu->title();
    if (auto *link = qobject_cast<TLinkLabel *>(object)) return link->Caption();
    if (auto *imageLabel = qobject_cast<TImageLabel *>(object)) return imageLabel->Text();
    if (auto *button = qobject_cast<QAbstractButton *>(object)) return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(object)) return group->title();
    if (auto *label = qobject_cast<QLabel *>(object)) return label->text();
    if (auto *edit = qobject_cast<QLineEdit *>(object)) return edit->text();
    return QStringLiteral("<no caption>");
}

// Shows one page of the window, whatever its tab's visibility, and lets the layouts settle.
void ShowPage(TMainForm &form, QWidget *page) {
    const int index = form.ElPageControl1->indexOf(page);
    // Every page but Web Presence starts with its tab hidden, so the tab is made visible before it
    // is made current.
    form.ElPageControl1->setTabVisible(index, true);
    form.ElPageControl1->setCurrentIndex(index);
    // Lets the queued layout and show events run, so the page's widgets have their final geometry
    // before sizes are measured.
    QCoreApplication::processEvents();
}

// The order is the tab order that pagesInOrderAndOnlyPresenceShownAtStart expects, index 0 to 3.
QList<QWidget *> PagesOf(TMainForm &form) {
    return {form.ElTabPresence, form.ElTabOrviCommunity, form.ElTabAutoresponder, form.ElTabCallForwarding};
}

} // namespace

// Each test builds its own fixture or page, so no state carries over from one test to the next.
class TestMainFormLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void componentIsNamedAndCaptioned_data();
    void componentIsNamedAndCaptioned();
    void menuChecksAndHiddenItems();
    void pagesInOrderAndOnlyPresenceShownAtStart();
    void windowSizeAndLimits();
    void controlsFitAtDesignSize();
    void toolbarItemsAllShownAtDesignSize();
    void messagePickerNamesItselfBeforeChoice();
    void addressBoxAcceptsOnEnterAndListChoiceOnly();
    void statusImagesFollowTheirIndexes();
    void trayMenuItems();
    void containerEmbedsOneMainForm();
};

// One row per control: the row tag and the name are the object name, and the caption column holds
// the expected text.
void TestMainFormLayout::componentIsNamedAndCaptioned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // null: the control has no fixed caption
    // The caption defaults to a null QString, so a one-argument row such as row("TBXStatusBar")
    // only checks that the name exists once.
    const auto row = [](const char *name, const QString &caption = QString()) {
        QTest::newRow(name) << QString::fromLatin1(name) << caption;
    };
    // Menu bar
    row("TBMnuGetSkypeOUTCredits", "Get SkypeOut Credits");
    row("TBMnuMaintenance", "Maintenance");
    row("TBMnuReconnectSkype", "Reconnect to Skype");
    row("TBMnuMuteSpeakers", "Mute Speakers");
    row("TBMnuUnMuteSpeakers", "Un-Mute Speakers");
    row("TBMnuMuteMic", "Mute Mic");
    row("TBMnuUnMuteMic", "Un-Mute Mic");
    row("TBMnuLaunchOnStartUp", "Launch on Startup");
    row("TBMnuExit", "E&xit");
    row("mnuTabWebPresence", "Show Web Presence Tab");
    row("mnuTabAutoResponder", "Show Auto Responder Tab");
    row("mnuTabCallForwarding", "Show Call Forwarding Tab");
    row("mnuTabOrviCommunity", "Show Browser Sync Tab");
    row("TBMnuResetHelpScreens", "Reset Help Screens");
    row("TBCheckForUpdate", "Check for Updates");
    row("TBMnuGoToOrvi", "Go to Orvi Website");
    row("TBMnuSupForum", "Orvi Support Forum");
    row("TBMnuFAQ", "FAQ");
    row("TBMnuReportBug", "Report a Bug");
    row("TBMnuAbout", "&About...");
    // Pages
    row("ElTabPresence", "Web Presence");
    row("ElTabOrviCommunity", "Browser Sync");
    row("ElTabAutoresponder", "Auto Responder");
    row("ElTabCallForwarding", "Call Forwarding");
    // Bottom toolbar and status bar
    row("TBXItem1", "Orvi Community");
    row("TBXItem2", "Skype Community");
    row("tbxTellaFriend", "Tell a Friend");
    // A new owner without a Skype name is put in basic mode when the window applies its settings.
    row("btnAdvancedMode", "Advanced OFF ");
    row("TBXStatusBar");
    // Web Presence page
    row("ElLabel4", "You are currently being shown on the web as:");
    row("grpCurrentStatusBox");
    row("JvLblShowCurrentPresence", "Offline");
    row("ElRdoEnablePresence", "Enable Presence");
    row("ElRdoDisablePresence", "Disable Presence");
    row("ElRdoUseSkypePresence", "Use my Skype Status");
    row("ElRdoUseSeperatePresence", "Use Separate Status for the Web");
    row("ElLabel3", " Choose a Status for the web: ");
    // The refresh at creation puts the stored status on the button ("Online" while none is stored).
    row("TBbtnWebStatus", "Online");
    row("TBmnuOnline", "Online");
    row("TBmnuOffline", "Offline");
    row("TBmnuSkypeMe", "Skype Me");
    row("TBmnuAway", "Away");
    row("TBmnuNA", "Not Available");
    row("TBmnuDND", "Do Not Disturb");
    row("TBmnuOnCall", "On a Call");
    row("ElURLLabel1", "Get your Web Presence button here");
    // Auto Responder page
    row("chkAutoResponderON", "Turn on Auto Responder  ");
    row("chkARIM_NOTonCall", "Auto Respond to Instant Messages");
    row("chkARCall_NOTonCall", "Auto Respond to Calls");
    row("chkARIM_onCall", "Auto Respond to Instant Messages");
    row("chkARCall_onCall", "Auto Respond to Calls");
    row("chkARIM_NotOnContacts", "Auto Respond to their Instant Message");
    row("chkARCall_NotOnContacts", "Auto Respond to their Call");
    // Each rule name gives two rows, for example "ARIM_onCall" gives PopARIM_onCall with caption
    // "Select Message" and lblARIM_onCall with no caption check.
    for (const char *rule : {"ARIM_NOTonCall", "ARCall_NOTonCall", "ARIM_onCall", "ARCall_onCall",
                             "ARIM_NotOnContacts", "ARCall_NotOnContacts"}) {
        const QString pop = QStringLiteral("Pop") + QLatin1String(rule);
        const QString lbl = QStringLiteral("lbl") + QLatin1String(rule);
        QTest::newRow(qPrintable(pop)) << pop << QStringLiteral("Select Message");
        // The rule labels show the owner's response messages (tested with the window refresh).
        QTest::newRow(qPrintable(lbl)) << lbl << QString();
    }
    row("grpWhenAway", " When I am away: ");
    row("grpWhenOnCall", " When I am on a call:  ");
    row("grpNotOnContacts", "For somebody that is not on my contact list: ");
    row("grpEditMessages", " Edit your Master list of Auto-Response Messages ");
    row("PopARMsgs", "Select Message");
    row("lblMessage", "Message: ");
    row("lblCurrentSelectedARMsg");
    row("btnEditARMsg", "Edit");
    row("btnAddARMsg", "Add");
    row("btnDeleteARMsg", "Delete");
    row("elResetMessages", "Reset Messages");
    row("ElPopMnuAutoResponder");
    // Call Forwarding page
    row("chkrdoForwardCalls", "Forward my Skype and SkypeIN Calls:");
    row("ElRdoEnableFwrdPSTN", "Forward to my regular phone (+15554442222):");
    row("ElRdoEnableFwrdSkype", "Forward to this Skype username:");
    row("elEdtFrwdPSTN", "");
    row("elEdtFrwdSkypeUsername", "");
    row("btnChangePSTN", "Change");
    row("btnChangeSkypeUsername", "Change");
    row("spnFrwRingsPSTN");
    row("spnFrwRingsSkype");
    row("grpCallfrwList", "  Rules: ");
    row("ElRdoFwrdAllCalls", "Forward all incoming calls");
    row("ElRdoFwrdOnlycertainContacts", "Forward ONLY calls from the following contacts:");
    row("lstBoxContacts");
    row("btnAddContacts", "Add/Remove");
    row("elchkMuteSpeakers", "Mute my speakers while forwarding calls");
    row("lblSkypeOutBalance");
    row("ElURLLabel2", "Purchase SkypeOut");
    row("chkRingMyHomePhone",
        "Notify me of incoming Skype call by ringing my home phone: (does not forward call)");
    row("elEdtRingHome", "");
    row("btnChangeHomePhone", "Change");
    row("ElLabel1", "Stop after:");
    row("spnNotifyRing");
    row("ElLabel2", "rings");
    // Browser Sync page
    row("btnSyncBrowser", "Start SYNC");
    row("edtBrwsSyncUsername", "Select User");
    row("btnChangeUsername");
    row("actBack", "Back");
    row("actForward", "Forward");
    row("actStop", "Stop");
    row("actRefresh", "Refresh");
    row("actHome", "Home");
    row("actGo", "Go");
    row("TBXCmbAddress");
    row("TBXFavoritesList", "Favorites");
    row("TBXAddFavorite");
    row("TBXRemoveFavorite");
    row("BtnOrviWebTools", "Help organize the Skype community");
    row("WebBrowser");
}

// findChildren searches the whole object tree under the form by object name, so the count of 1
// fails both for a missing control and for a name used twice.
void TestMainFormLayout::componentIsNamedAndCaptioned() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    TMainFormFixture fixture;
    TMainForm &form = *fixture.form;
    const QList<QObject *> found = form.findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    // Passing the page control lets page rows compare tab text, for example ElTabPresence against
    // "Web Presence".
    if (!caption.isNull()) QCOMPARE(CaptionOf(found.first(), form.ElPageControl1), caption);
}

void TestMainFormLayout::menuChecksAndHiddenItems() {
    // An owner in advanced mode shows every page; hiding a feature page is confirmed.
    TMainFormFixture fixture([](TSettingsStore &settings) {
        settings.SelectOwner(QStringLiteral("alice"));
        settings.CurrentOwner().SetAdvancedMode(true);
    });
    // Queues two confirmation answers for the prompts shown while the four page items are
    // unchecked below.
    fixture.prompts.confirmAnswers << true << true;
    TMainForm &form = *fixture.form;
    for (QAction *item : {form.mnuTabWebPresence, form.mnuTabAutoResponder, form.mnuTabCallForwarding,
                          form.mnuTabOrviCommunity}) {
        // Each page item must start checkable and checked for an advanced-mode owner, and one
        // trigger must leave it unchecked.
        QVERIFY2(item->isCheckable() && item->isChecked(), qPrintable(item->objectName()));
        item->trigger();
        QVERIFY2(!item->isChecked(), qPrintable(item->objectName()));
    }
    // After the loop the Web Presence item itself is expected to be hidden, while the Auto
    // Responder item stays visible.
    QVERIFY(!form.mnuTabWebPresence->isVisible());
    QVERIFY(form.mnuTabAutoResponder->isVisible());
    QVERIFY(form.TBMnuLaunchOnStartUp->isCheckable());
    QVERIFY(form.btnAdvancedMode->isCheckable());
    QVERIFY(form.ElTabOrviCommunity->btnSyncBrowser->isCheckable());
    // The four mute items live in the Maintenance submenu, after "Reconnect to Skype".
    const QList<QAction *> maintenance = form.TBMnuMaintenance->actions();
    // first() needs a non-empty list, so an empty Maintenance submenu would fail inside QCOMPARE
    // rather than as a clean mismatch.
    QCOMPARE(maintenance.first(), form.TBMnuReconnectSkype);
    QVERIFY(maintenance.contains(form.TBMnuUnMuteMic));
    QVERIFY(!form.mnuFile->actions().contains(form.TBMnuMuteMic));
}

void TestMainFormLayout::pagesInOrderAndOnlyPresenceShownAtStart() {
    TMainFormFixture fixture;
    TMainForm &form = *fixture.form;
    QCOMPARE(form.ElPageControl1->count(), 4);
    const QList<QWidget *> pages = PagesOf(form);
    for (int index = 0; index < pages.size(); ++index) {
        QCOMPARE(form.ElPageControl1->widget(index), pages.at(index));
        // Only index 0 (Web Presence) may have a visible tab; index 2 (Auto Responder), for
        // example, must be hidden at start.
        QCOMPARE(form.ElPageControl1->isTabVisible(index), index == 0);
        QVERIFY(!form.ElPageControl1->tabIcon(index).isNull());
    }
    QCOMPARE(form.ElPageControl1->currentIndex(), 0);
}

void TestMainFormLayout::windowSizeAndLimits() {
    // Standalone embedding leaves the form as its own top-level window, so its own size, title and
    // limits are what get checked.
    TMainFormFixture fixture({}, {}, TMainFormFixture::TEmbedding::Standalone);
    TMainForm &form = *fixture.form;
    QCOMPARE(form.size(), QSize(491, 672));
    QCOMPARE(form.windowTitle(), QStringLiteral("Orvi"));
    QCOMPARE(form.minimumSize(), QSize(200, 200));
    QCOMPARE(form.maximumSize(), QSize(1600, 1600));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Width 100 is below the minimum and height 2000 is above the maximum, so both are clamped,
    // giving 200 x 1600.
    form.resize(100, 2000);
    QCOMPARE(form.size(), QSize(200, 1600));
}

// At 491 x 672 every caption is shown whole and no page needs scrolling.
void TestMainFormLayout::controlsFitAtDesignSize() {
    TMainFormFixture fixture({}, {}, TMainFormFixture::TEmbedding::Standalone);
    TMainForm &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (QWidget *page : PagesOf(form)) {
        ShowPage(form, page);
        for (auto *control : page->findChildren<QWidget *>()) {
            // Unnamed ones are Qt's own parts (toolbar buttons are checked on their own).
            if (!control->isVisibleTo(page) || control->objectName().isEmpty()) continue;
            // Only buttons and labels are measured, since their size hint covers their caption
            // text.
            if (!qobject_cast<QAbstractButton *>(control) && !qobject_cast<QLabel *>(control)) continue;
            const QString cutOff = page->objectName() + QLatin1Char('/') +
                                   control->metaObject()->className() + QLatin1Char(' ') +
                                   control->objectName() + QStringLiteral(" is cut off");
            // A wrapping label needs enough height at its current width, for example at least 40
            // pixels high if heightForWidth reports 40; other controls need at least their hinted
            // width.
            if (control->hasHeightForWidth())
                QVERIFY2(control->height() >= control->heightForWidth(control->width()), qPrintable(cutOff));
            else
                QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(cutOff));
        }
        // Only the first scroll area under the page is checked; a scroll bar maximum of 0 means
        // there is nothing to scroll.
        if (auto *scroll = page->findChild<QScrollArea *>()) {
            QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
            QVERIFY2(scroll->verticalScrollBar()->maximum() == 0, qPrintable(page->objectName()));
        }
    }
}

void TestMainFormLayout::toolbarItemsAllShownAtDesignSize() {
    TMainFormFixture fixture({}, {}, TMainFormFixture::TEmbedding::Standalone);
    TMainForm &form = *fixture.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    ShowPage(form, form.ElTabOrviCommunity);
    // The Browser Sync page's own toolbars are checked together with TBToolbar1.
    QList<QToolBar *> bars = form.ElTabOrviCommunity->findChildren<QToolBar *>();
    bars << form.TBToolbar1;
    for (QToolBar *bar : bars)
        for (QAction *action : bar->actions()) {
            QWidget *widget = bar->widgetForAction(action);
            // Separators and actions with no widget in the bar are skipped.
            if (action->isSeparator() || !widget) continue;
            QVERIFY2(widget->isVisible(), qPrintable(bar->objectName() + QLatin1Char('/') + action->text()));
            // Widget geometry is in the bar's coordinates, as is rect(), so an item pushed partly
            // or wholly past the bar's edge fails here.
            QVERIFY(bar->rect().contains(widget->geometry()));
        }
}

void TestMainFormLayout::messagePickerNamesItselfBeforeChoice() {
    TAutoResponderPage page;
    // The second message holds an ampersand, which an action shows literally only when it is
    // doubled, hence "Tom && Jerry" below.
    page.SetResponseMessages({QStringLiteral("first"), QStringLiteral("Tom & Jerry")});
    QStringList events;
    connect(&page, &TAutoResponderPage::MessagePickerDropped, &page,
            [&](const QString &picker) { events << QStringLiteral("drop ") + picker; });
    connect(&page, &TAutoResponderPage::ResponseMessageChosen, &page,
            [&](int index) { events << QStringLiteral("choose %1").arg(index); });
    connect(page.ElPopMnuAutoResponder, &QMenu::aboutToShow, &page,
            [&] { events << QStringLiteral("menu"); });

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::mouseClick(page.PopARCall_onCall, Qt::LeftButton);
    const QList<QAction *> items = page.ElPopMnuAutoResponder->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(1)->text(), QStringLiteral("Tom && Jerry"));
    items.at(1)->trigger();
    page.ElPopMnuAutoResponder->close();
    // Order matters: the drop signal naming the clicked picker must come before the menu opens,
    // and the choice of index 1 comes last.
    QCOMPARE(events, QStringList({"drop PopARCall_onCall", "menu", "choose 1"}));
}

void TestMainFormLayout::addressBoxAcceptsOnEnterAndListChoiceOnly() {
    TBrowserPage page;
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QComboBox *box = page.TBXCmbAddress;
    box->addItem(QStringLiteral("http://example.org/"));
    box->addItem(QStringLiteral("http://example.net/"));
    // Counts AddressAccepted emissions across the three cases below.
    QSignalSpy accepted(&page, &TBrowserPage::AddressAccepted);

    // Enter on a typed address that matches a history entry, and on one that does not: once each.
    for (const char *typed : {"http://example.net/", "http://new.example/"}) {
        box->lineEdit()->setText(QLatin1String(typed));
        QTest::keyClick(box, Qt::Key_Return);
    }
    // Both the address found in the history and the new one are accepted on Enter, one emission
    // each.
    QCOMPARE(accepted.size(), 2);

    // Leaving the box with a matching text only changes the text.
    box->lineEdit()->setText(QStringLiteral("http://example.org/"));
    // Emitting editingFinished directly stands for focus leaving the box, which must not accept
    // even though the text matches an entry.
    Q_EMIT box->lineEdit()->editingFinished();
    QCOMPARE(accepted.size(), 2);

    // Choosing an entry from the list.
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(1, 0));
    // Enter in the open list view selects row 1, which is accepted and also becomes the box's
    // current text.
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCOMPARE(accepted.size(), 3);
    QCOMPARE(box->currentText(), QStringLiteral("http://example.net/"));
}

void TestMainFormLayout::statusImagesFollowTheirIndexes() {
    // Index 2 is not in the list; each listed index must give an icon that renders at 16 x 16.
    for (int index : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        const QIcon image = OrviIcons::StatusImage(index);
        QVERIFY2(!image.pixmap(16, 16).isNull(), qPrintable(QString::number(index)));
    }
    QVERIFY(OrviIcons::StatusImage(-1).isNull());
    // Different cache keys show that indexes 5 and 6 give distinct images.
    QVERIFY(OrviIcons::StatusImage(6).cacheKey() != OrviIcons::StatusImage(5).cacheKey());
    for (int index : {7, 8, 21, 22, 23})
        QVERIFY2(!OrviIcons::BrowserImage(index).pixmap(16, 16).isNull(), qPrintable(QString::number(index)));
    QVERIFY(!OrviIcons::ProgramIcon().pixmap(32, 32).isNull());
}

void TestMainFormLayout::trayMenuItems() {
    TTrayIcon tray;
    const QList<QPair<QAction *, QString>> items{
        {tray.TBpopmnEnablePresence, "Enable Presence"},
        {tray.TBXChangeWebStatusmnu->menuAction(), "Change Web Status"},
        {tray.TBpopmnAutoResponse, "Auto Response"},
        {tray.TBpopmnEnableCallNotify, "Enable Call Notify"},
        {tray.TBpopmnEnableCallForwarding, "Enable Call Forwarding"},
        {tray.TBpopmnOpen, "Open"},
        {tray.TBpopmnExit, "Exit"}};
    QList<QAction *> inMenu = tray.TBPopmnuTray->actions();
    // Separators are removed first, so only the order and the texts of the real items are
    // compared.
    inMenu.removeIf([](QAction *action) { return action->isSeparator(); });
    QCOMPARE(inMenu.size(), items.size());
    for (int index = 0; index < items.size(); ++index) {
        QCOMPARE(inMenu.at(index), items.at(index).first);
        QCOMPARE(inMenu.at(index)->text(), items.at(index).second);
    }
    QVERIFY(tray.TBpopmnEnablePresence->isCheckable() && tray.TBpopmnEnableCallForwarding->isCheckable());
    QVERIFY(!tray.TBpopmnExit->isCheckable());
    QCOMPARE(tray.Hint(), QStringLiteral("Orvi Presence"));
    tray.SetHint(QStringLiteral("Orvi - alice"));
    QCOMPARE(tray.Hint(), QStringLiteral("Orvi - alice"));

    TWebPresencePage page;
    tray.SetWebStatusActions(page.WebStatusActions());
    // Setting the actions twice must still leave exactly the page's seven actions, with no
    // duplicates from the first call.
    tray.SetWebStatusActions(page.WebStatusActions());
    QCOMPARE(tray.TBXChangeWebStatusmnu->actions(), page.WebStatusActions());
    QCOMPARE(tray.TBXChangeWebStatusmnu->actions().size(), 7);
}

void TestMainFormLayout::containerEmbedsOneMainForm() {
    // The fixture's container already holds the fixture's form.
    TMainFormFixture fixture;
    TContainerForm &container = *fixture.container;
    QCOMPARE(container.windowTitle(), QStringLiteral("Orvi"));
    QCOMPARE(container.minimumSize(), QSize(495, 654));
    TMainForm *form = fixture.form;
    TMainFormFixture other;
    // A second form is refused while one is embedded, and the first stays the container's form.
    QVERIFY(!container.EmbedMainForm(other.form));
    QCOMPARE(container.MainForm(), form);
    QCOMPARE(form->parentWidget(), &container);
    container.show();
    QVERIFY(QTest::qWaitForWindowExposed(&container));
    QVERIFY(!form->isWindow());
    // Once shown, the embedded form is a child widget that fills the whole container.
    QCOMPARE(form->geometry(), container.rect());
    QSignalSpy closing(&container, &TContainerForm::CloseQuery);
    QVERIFY(container.close());
    // A close that goes through emits CloseQuery exactly once.
    QCOMPARE(closing.size(), 1);
}

// QTEST_MAIN creates the application object and runs every private slot of the class; the moc
// include is needed because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMainFormLayout)
#include "tst_mainform_layout.moc"
