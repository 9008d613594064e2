// The Browser Sync page in the main window, browsing with a fake view: the address box, the history
// drop-down, the favorites menu and dialog hooks, the buttons' states, the start page when the page is
// first shown, and the community buttons.

#include "MainFormFixture.h"

#include "browser/BrowserPage.h"
#include "browser/BrowserSites.h"
#include "shell/PageKit.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

class TestBrowserPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set once before any test, so every form built below uses the same loopback site root as the
    // expected addresses.
    void initTestCase() { qputenv("ORVI_SITE_URL", "http://127.0.0.1:8462"); }
    void startPageWaitsForThePage();
    void addressBoxHistoryAndButtons();
    void favoritesMenu();
    void communityButtonWhenServerUnreachable();
    void syncSessionOnThePage();
};

namespace {
// Handed to each fixture, so every test runs with the same owner selected and advanced mode turned
// on.
void Prepare(TSettingsStore &settings) {
    settings.SelectOwner(QStringLiteral("alice"));
    settings.CurrentOwner().SetAdvancedMode(true);
}
} // namespace

void TestBrowserPage::startPageWaitsForThePage() {
    TMainFormFixture f(Prepare);
    TMainForm &form = *f.form;
    // Startup logs the browser loading step without making the view; the view waits until the page
    // is first shown.
    QVERIFY(f.LogLines().contains("1.5-  Loading the Orvi WebPage browser?:"));
    QVERIFY(!form.Browsing.View());
    QVERIFY(f.browserView.navigated.isEmpty());

    // Showing the page makes the view and opens Home; leaving and coming back does not navigate
    // again.
    form.ElPageControl1->setCurrentWidget(form.ElTabOrviCommunity);
    QCOMPARE(form.Browsing.View(), &f.browserView);
    QCOMPARE(f.browserView.navigated, QList<QUrl>{QUrl(BrowserSites::Home())});
    form.ElPageControl1->setCurrentIndex(0);
    form.ElPageControl1->setCurrentWidget(form.ElTabOrviCommunity);
    QCOMPARE(f.browserView.navigated.size(), 1);
}

void TestBrowserPage::addressBoxHistoryAndButtons() {
    TMainFormFixture f(Prepare);
    TBrowserPage &page = *f.form->ElTabOrviCommunity;
    f.form->ElPageControl1->setCurrentWidget(&page);
    // Back stays disabled until the view reports that it can go back.
    QVERIFY(!page.actBack->isEnabled());

    page.TBXCmbAddress->setFocus();
    page.TBXCmbAddress->setEditText(QStringLiteral("127.0.0.1:8462/a.html"));
    QTest::keyClick(page.TBXCmbAddress, Qt::Key_Return);
    QCOMPARE(f.browserView.navigated.last(), QUrl(QStringLiteral("http://127.0.0.1:8462/a.html")));
    f.browserView.Complete(QStringLiteral("http://127.0.0.1:8462/a.html"));
    f.browserView.Complete(QStringLiteral("http://127.0.0.1:8462/b.html"));
    // "A.html" matches "a.html" ignoring case, so the drop-down keeps two entries, a.html and
    // b.html, while the box text shows the last completion.
    f.browserView.Complete(QStringLiteral("http://127.0.0.1:8462/A.html"));
    QCOMPARE(page.TBXCmbAddress->currentText(), QStringLiteral("http://127.0.0.1:8462/A.html"));
    QCOMPARE(page.TBXCmbAddress->count(), 2);
    QCOMPARE(page.TBXCmbAddress->itemText(1), QStringLiteral("http://127.0.0.1:8462/b.html"));

    // A command state from the view enables the matching action.
    f.browserView.OnCommandStateChange(TBrowserView::CommandBack, true);
    QVERIFY(page.actBack->isEnabled());
    page.actBack->trigger();
    // Go reopens the address now in the box, the last completion; Go does not reach the view as a
    // button, so only "back" is recorded.
    page.actGo->trigger();
    QCOMPARE(f.browserView.buttons, QStringList{"back"});
    QCOMPARE(f.browserView.navigated.last(), QUrl(QStringLiteral("http://127.0.0.1:8462/A.html")));

    // A local file typed in the box is not opened.
    const qsizetype before = f.browserView.navigated.size();
    // A refused address is logged and the view does not navigate.
    page.TBXCmbAddress->setEditText(QStringLiteral("file:///etc/passwd"));
    page.actGo->trigger();
    QCOMPARE(f.browserView.navigated.size(), before);
    QVERIFY(f.LogLines().contains("Browser: address not opened: file:///etc/passwd"));
}

// The favorites menu gets one item however many times the same address is added, and that item
// opens the address.
void TestBrowserPage::favoritesMenu() {
    TMainFormFixture f(Prepare);
    TBrowserPage &page = *f.form->ElTabOrviCommunity;
    page.TBXCmbAddress->setEditText(QStringLiteral("http://x.example/?a=1&b=2"));
    // Triggered twice with the same box text, so only one menu item is expected.
    page.TBXAddFavorite->trigger();
    page.TBXAddFavorite->trigger();
    QCOMPARE(page.TBXFavoritesList->actions().size(), 1);
    QAction *item = page.TBXFavoritesList->actions().first();
    // In Qt action text a single "&" marks a shortcut, so the menu shows "&&" for each "&" in the
    // address.
    QCOMPARE(item->text(), QStringLiteral("http://x.example/?a=1&&b=2"));
    item->trigger();
    // The page was never shown, so the view was not made and the chosen favorite is only kept as
    // pending.
    QCOMPARE(f.form->Browsing.PendingAddress(), QUrl(QStringLiteral("http://x.example/?a=1&b=2")));
}

void TestBrowserPage::communityButtonWhenServerUnreachable() {
    TMainFormFixture f(Prepare);
    TMainForm &form = *f.form;
    form.State().ServerUnreachable = true;
    // With the server unreachable the community button leaves the current tab and makes no view.
    form.TBXItem1->trigger();
    QVERIFY(form.ElPageControl1->currentWidget() != form.ElTabOrviCommunity);
    QVERIFY(!form.Browsing.View());

    form.State().ServerUnreachable = false;
    // Once the server is reachable, the same button switches to the page and opens Home.
    form.TBXItem1->trigger();
    QCOMPARE(form.ElPageControl1->currentWidget(), form.ElTabOrviCommunity);
    QCOMPARE(f.browserView.navigated.last(), QUrl(BrowserSites::Home()));
}

// bob invites, the user accepts, pages go both ways, and the button ends the session.
void TestBrowserPage::syncSessionOnThePage() {
    TMainFormFixture f(Prepare);
    TMainForm &form = *f.form;
    TBrowserPage &page = *form.ElTabOrviCommunity;
    // Connects the fake Skype, then forgets what was sent while connecting, so sent() holds only
    // this test's messages.
    f.Connect();
    f.ForgetSent();
    // Sends the two notifications for one chat message, sender first and then body.
    const auto message = [&f](int id, const QByteArray &body) {
        f.Notify("CHATMESSAGE " + QByteArray::number(id) + " FROM_HANDLE bob");
        f.Notify("CHATMESSAGE " + QByteArray::number(id) + " BODY " + body);
    };
    // Keeps only the MESSAGE commands from everything sent to the transport.
    const auto sent = [&f] {
        QByteArrayList messages;
        for (const QByteArray &text : f.transport.SentTexts())
            if (text.startsWith("MESSAGE ")) messages.append(text);
        return messages;
    };

    // Queues the yes answer to the invitation question before the invitation arrives.
    f.prompts.confirmAnswers.enqueue(true);
    message(7, "[URLSYNCInvite]bob");
    // Accepting turns the button on, names the partner, brings the page to the front and sends the
    // acceptance.
    QCOMPARE(page.btnSyncBrowser->text(), QStringLiteral("SYNC ON"));
    QVERIFY(page.btnSyncBrowser->isChecked());
    QCOMPARE(page.edtBrwsSyncUsername->Text(), QStringLiteral("bob"));
    QCOMPARE(form.ElPageControl1->currentWidget(), &page);
    QCOMPARE(sent(), QByteArrayList{"MESSAGE bob [URLSYNCAccept]alice"});

    message(8, "[URLSYNC]http://127.0.0.1:8462/shared.html");
    // The partner's address is opened; completing it is not sent back, while the user's own next
    // page is, and mid(1) skips the acceptance.
    QCOMPARE(f.browserView.navigated.last(), QUrl(QStringLiteral("http://127.0.0.1:8462/shared.html")));
    f.browserView.Complete(QStringLiteral("http://127.0.0.1:8462/shared.html"));
    f.browserView.Complete(QStringLiteral("http://127.0.0.1:8462/mine.html"));
    QCOMPARE(sent().mid(1), QByteArrayList{"MESSAGE bob [URLSYNC]http://127.0.0.1:8462/mine.html"});

    // The button ends the session: the termination is sent and the button shows it is off again.
    page.btnSyncBrowser->trigger();
    QCOMPARE(sent().last(), QByteArray("MESSAGE bob [URLSYNCTerminate]alice"));
    QCOMPARE(page.btnSyncBrowser->text(), QStringLiteral("START SYNC"));
    QVERIFY(!page.btnSyncBrowser->isChecked());
    QVERIFY(f.LogLines().contains(QStringLiteral("btnSyncBrowserClick")));
}

QTEST_MAIN(TestBrowserPage)
#include "tst_browserpage.moc"
