// The real embedded browser against pages served on loopback: navigation and its events, back and
// forward, and what a cautious browser refuses (file: addresses, downloads; a page command that is not
// the user's click on a link of the page, which is handed on).

#include "LoopbackWebServer.h"

#include "browser/WebEngineBrowser.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {
constexpr int LoadWaitMs = 60000;

QByteArray Page(const QByteArray &title, const QByteArray &script = {}) {
    return "<html><head><title>" + title + "</title></head><body><p>" + title + "</p><script>" + script +
           "</script></body></html>";
}
// A link over the whole page, so that a click anywhere is a click on it.
QByteArray LinkPage(const QByteArray &href, const QByteArray &script = {}) {
    return "<html><body><a id='l' href='" + href +
           "' style='position:fixed;left:0;top:0;width:100%;height:100%;display:block'>command</a>"
           "<script>" +
           script + "</script></body></html>";
}
} // namespace

class TestWebEngineBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void navigatesAndReportsBackAndForward();
    void refusesLocalFilesScriptsAndDownloads();
    void userClickOnACommandLinkIsHandedOn_data();
    void userClickOnACommandLinkIsHandedOn();
    void commandsNotClickedAreDropped_data();
    void commandsNotClickedAreDropped();
    void goesQuietlyWithItsWindow();

private:
    // Navigates and waits for the navigation to complete; the address reached.
    QUrl Load(const QString &url);
    QUrl WaitForComplete();

    TLoopbackWebServer web;
    TWebEngineBrowser *view = nullptr;
    QList<QUrl> completed;
    QList<QPair<int, bool>> states;
};

void TestWebEngineBrowser::init() {
    web.pages["/a.html"] = {Page("A")};
    web.pages["/b.html"] = {Page("B")};
    web.pages["/file.html"] = {Page("F", "location.href='file:///etc/hostname';")};
    // Pages that fire commands by themselves: the user clicks nothing.
    web.pages["/redirect.html"] = {Page("R", "location.href='IMTO://bob/';")};
    web.pages["/later.html"] = {
        Page("T", "setTimeout(function () { location.href='SENDIMTO://bob~x/'; }, 50);")};
    web.pages["/synthetic.html"] = {LinkPage("ADDCONTACT://x/", "document.getElementById('l').click();")};
    web.pages["/link.html"] = {LinkPage("IMTO://bob~hello%20there/")};
    web.pages["/other-link.html"] = {LinkPage("CREATECONFCALL://&lt;b&gt;~bob/")};
    web.pages["/frame.html"] = {"<html><body><iframe src='SKYPEPROFILE://bob/'></iframe></body></html>"};
    web.pages["/image.html"] = {"<html><body><img src='OPENFILETRANSFER://bob/'></body></html>"};
    web.pages["/download.bin"] = {"binary", true};
    web.requested.clear();
    completed.clear();
    states.clear();
    view = new TWebEngineBrowser;
    view->OnNavigateComplete = [this](const QUrl &url) { completed.append(url); };
    view->OnCommandStateChange = [this](int command, bool enable) { states.append({command, enable}); };
    view->resize(400, 300);
    view->show();
}

void TestWebEngineBrowser::cleanup() {
    delete view;
    view = nullptr;
}

QUrl TestWebEngineBrowser::WaitForComplete() {
    const qsizetype before = completed.size();
    if (!QTest::qWaitFor([&] { return completed.size() > before; }, LoadWaitMs)) return {};
    return completed.last();
}

QUrl TestWebEngineBrowser::Load(const QString &url) {
    const qsizetype before = completed.size();
    view->Navigate(QUrl(url));
    if (!QTest::qWaitFor([&] { return completed.size() > before; }, LoadWaitMs)) return {};
    return completed.last();
}

void TestWebEngineBrowser::navigatesAndReportsBackAndForward() {
    QCOMPARE(Load(web.Url("/a.html")), QUrl(web.Url("/a.html")));
    QCOMPARE(Load(web.Url("/b.html")), QUrl(web.Url("/b.html")));
    QCOMPARE(view->LocationURL(), QUrl(web.Url("/b.html")));
    QVERIFY(states.contains(qMakePair(int(TBrowserView::CommandBack), true)));

    view->GoBack();
    QCOMPARE(WaitForComplete(), QUrl(web.Url("/a.html")));
    QVERIFY(
        QTest::qWaitFor([&] { return states.contains(qMakePair(int(TBrowserView::CommandForward), true)); }));
    QVERIFY(
        QTest::qWaitFor([&] { return states.contains(qMakePair(int(TBrowserView::CommandBack), false)); }));
    view->GoForward();
    QCOMPARE(WaitForComplete(), QUrl(web.Url("/b.html")));
}

void TestWebEngineBrowser::refusesLocalFilesScriptsAndDownloads() {
    // Asked directly, the view does not even start.
    view->Navigate(QUrl(QStringLiteral("file:///etc/hostname")));
    QCOMPARE(Load(web.Url("/a.html")), QUrl(web.Url("/a.html")));

    // A page that sends the browser to a local file stays where it is.
    QCOMPARE(Load(web.Url("/file.html")), QUrl(web.Url("/file.html")));
    QTest::qWait(300);
    QCOMPARE(view->LocationURL(), QUrl(web.Url("/file.html")));
    QCOMPARE(view->title(), QStringLiteral("F"));

    QList<QUrl> refused;
    view->OnDownloadRefused = [&](const QUrl &url) { refused.append(url); };
    view->Navigate(QUrl(web.Url("/download.bin")));
    QVERIFY(QTest::qWaitFor([&] { return !refused.isEmpty(); }, LoadWaitMs));
    QCOMPARE(refused.first(), QUrl(web.Url("/download.bin")));
}

void TestWebEngineBrowser::userClickOnACommandLinkIsHandedOn_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("command");
    QTest::newRow("text with an escape") << "/link.html"
                                         << "IMTO://bob~hello%20there/";
    QTest::newRow("markup in a name") << "/other-link.html"
                                      << "CREATECONFCALL://<b>~bob/";
}

// The link's text as the page wrote it, as a command line would give it.
void TestWebEngineBrowser::userClickOnACommandLinkIsHandedOn() {
    QFETCH(QString, page);
    QFETCH(QString, command);
    QStringList handed;
    QStringList refused;
    view->OnCommandLink = [&](const QString &text) { handed.append(text); };
    view->OnCommandRefused = [&](const QString &what) { refused.append(what); };
    QCOMPARE(Load(web.Url(page)), QUrl(web.Url(page)));
    QWidget *surface = view->focusProxy();
    QVERIFY(surface);
    // The page is drawn before it can be clicked.
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QVERIFY(QTest::qWaitFor(
        [&] {
            QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
            return QTest::qWaitFor([&] { return !handed.isEmpty(); }, 500);
        },
        LoadWaitMs));
    QCOMPARE(handed.first(), command);
    QCOMPARE(refused, QStringList());
    QCOMPARE(view->LocationURL(), QUrl(web.Url(page)));
}

void TestWebEngineBrowser::commandsNotClickedAreDropped_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("script redirect at load") << "/redirect.html";
    QTest::newRow("script redirect later") << "/later.html";
    QTest::newRow("script clicks the link") << "/synthetic.html";
    QTest::newRow("frame") << "/frame.html";
    QTest::newRow("image") << "/image.html";
}

void TestWebEngineBrowser::commandsNotClickedAreDropped() {
    QFETCH(QString, page);
    QStringList handed;
    QStringList refused;
    view->OnCommandLink = [&](const QString &text) { handed.append(text); };
    view->OnCommandRefused = [&](const QString &what) { refused.append(what); };
    view->Navigate(QUrl(web.Url(page)));
    QVERIFY(QTest::qWaitFor([&] { return !refused.isEmpty(); }, LoadWaitMs));
    QCOMPARE(handed, QStringList());
    QVERIFY(QTest::qWaitFor([&] { return view->LocationURL() == QUrl(web.Url(page)); }, LoadWaitMs));
}

// As in the program: the view in a page's layout, gone with the window after browsing. Nothing of the
// dying view may reach the program (whose browsing is gone by then), nor make the view a new page.
void TestWebEngineBrowser::goesQuietlyWithItsWindow() {
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    auto *placed = new TWebEngineBrowser(window);
    layout->addWidget(placed);
    window->show();
    int calls = 0;
    placed->OnNavigateComplete = [&](const QUrl &) { ++calls; };
    placed->OnCommandStateChange = [&](int, bool) { ++calls; };
    placed->Navigate(QUrl(web.Url("/a.html")));
    QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, LoadWaitMs));
    placed->Navigate(QUrl(web.Url("/b.html")));
    QVERIFY(QTest::qWaitFor([&] { return placed->LocationURL() == QUrl(web.Url("/b.html")); }, LoadWaitMs));
    const int before = calls;
    delete window;
    QCOMPARE(calls, before);
}

int main(int argc, char **argv) {
    // As in the program: the engine is prepared when first needed, long after the application.
    QApplication app(argc, argv);
    TWebEngineBrowser::PrepareEngine();
    TestWebEngineBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_webenginebrowser.moc"
