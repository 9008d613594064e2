// The real embedded browser against pages served on loopback: navigation and its events, back and
// forward, and what a cautious browser refuses (file: addresses, downloads, links of
// other schemes; page commands are handed on instead).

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
} // namespace

class TestWebEngineBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void navigatesAndReportsBackAndForward();
    void refusesLocalFilesScriptsAndDownloads();
    void handsOnLinksOfOtherSchemes();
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
    web.pages["/command.html"] = {Page("C", "location.href='IMTO://bob/';")};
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

void TestWebEngineBrowser::handsOnLinksOfOtherSchemes() {
    QList<QUrl> handed;
    view->OnForeignLink = [&](const QUrl &url) { handed.append(url); };
    Load(web.Url("/command.html"));
    QVERIFY(QTest::qWaitFor([&] { return !handed.isEmpty(); }, LoadWaitMs));
    QCOMPARE(handed.first().scheme(), QStringLiteral("imto"));
    QCOMPARE(view->LocationURL(), QUrl(web.Url("/command.html")));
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
