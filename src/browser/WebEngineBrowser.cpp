#include "browser/WebEngineBrowser.h"

#include "browser/WebCommandWords.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <utility>

// Exported by QtGui for this purpose; its declaration lives in a private header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {
bool IsWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A page that takes nothing on trust.
class TCautiousPage final : public QWebEnginePage {
public:
    TCautiousPage(QWebEngineProfile *profile, TWebEngineBrowser *browser)
        : QWebEnginePage(profile, browser), browser(browser) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override {
        if (IsWebScheme(url)) return true;
        // The blank page of a frame is harmless; anything else of another scheme is never loaded.
        if (!isMainFrame && url.toString() == QLatin1String("about:blank")) return true;
        // A page command goes to the program, which asks the user where it must; nothing else loads.
        if (IsWebCommandScheme(url.scheme()) && browser->OnForeignLink) browser->OnForeignLink(url);
        return false;
    }

    // A window a page wants: a page that is never shown catches its first address for the default
    // browser, and goes.
    QWebEnginePage *createWindow(WebWindowType) override {
        auto *catcher = new QWebEnginePage(profile(), this);
        connect(catcher, &QWebEnginePage::urlChanged, this, [this, catcher](const QUrl &url) {
            if (IsWebScheme(url) && browser->OnNewWindowLink) browser->OnNewWindowLink(url);
            catcher->deleteLater();
        });
        return catcher;
    }

private:
    TWebEngineBrowser *browser;
};

// A page command that reaches the network layer (a link the page followed by itself) is answered
// "denied" and handed on in the same way.
class TWebCommandCatcher final : public QWebEngineUrlSchemeHandler {
public:
    explicit TWebCommandCatcher(TWebEngineBrowser *browser)
        : QWebEngineUrlSchemeHandler(browser), browser(browser) {}
    void requestStarted(QWebEngineUrlRequestJob *job) override {
        const QUrl url = job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        if (browser->OnForeignLink) browser->OnForeignLink(url);
    }

private:
    TWebEngineBrowser *browser;
};
} // namespace

void TWebEngineBrowser::PrepareEngine() {
    static bool prepared = false;
    if (std::exchange(prepared, true)) return;
    // Known to the engine, a page command's link becomes a navigation this browser sees and hands on;
    // unknown, the engine would drop it silently.
    for (const QString &word : WebCommandWords()) {
        QWebEngineUrlScheme scheme(word.toLower().toLatin1());
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
    // The engine draws through a graphics context shared with the windows. Asked for at start-up
    // (Qt::AA_ShareOpenGLContexts), it would load the OpenGL drivers into every run, browsing or not;
    // made here, only a run that browses pays for it.
    if (!QOpenGLContext::globalShareContext()) {
        auto *shared = new QOpenGLContext(qApp);
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

TWebEngineBrowser::TWebEngineBrowser(QWidget *parent) : QWebEngineView(parent) {
    // Off the record: nothing of the user's browsing is written to disk.
    profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest *download) {
                download->cancel();
                if (OnDownloadRefused) OnDownloadRefused(download->url());
            });
    auto *catcher = new TWebCommandCatcher(this);
    for (const QString &word : WebCommandWords())
        profile->installUrlSchemeHandler(word.toLower().toLatin1(), catcher);
    QWebEngineSettings *options = profile->settings();
    options->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    options->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    options->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    options->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    options->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    options->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    options->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
    setPage(new TCautiousPage(profile, this));

    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        ReportCommandStates();
        if (OnNavigateComplete) OnNavigateComplete(url());
    });
    connect(this, &QWebEngineView::urlChanged, this, [this] { ReportCommandStates(); });
}

TWebEngineBrowser::~TWebEngineBrowser() {
    // Nothing may reach the view while it goes: a signal of the dying page would reach page(), which
    // then makes a fresh page inside the half-destroyed view and crashes the program at exit.
    disconnect(this, nullptr, this, nullptr);
    // The page uses the profile: it goes first.
    delete page();
}

void TWebEngineBrowser::ReportCommandStates() {
    const bool back = history()->canGoBack();
    const bool forward = history()->canGoForward();
    if (!OnCommandStateChange) return;
    if (back != canGoBack) OnCommandStateChange(CommandBack, canGoBack = back);
    if (forward != canGoForward) OnCommandStateChange(CommandForward, canGoForward = forward);
}

void TWebEngineBrowser::Navigate(const QUrl &url) {
    if (IsWebScheme(url)) load(url);
}
void TWebEngineBrowser::GoBack() {
    back();
}
void TWebEngineBrowser::GoForward() {
    forward();
}
void TWebEngineBrowser::Stop() {
    stop();
}
void TWebEngineBrowser::Refresh() {
    reload();
}
QUrl TWebEngineBrowser::LocationURL() const {
    return url();
}

// The module's entry: the view, made inside the given parent; the caller places it.
extern "C" Q_DECL_EXPORT TBrowserView *OrviCreateWebBrowser(QWidget *parent, QWidget **widget) {
    TWebEngineBrowser::PrepareEngine();
    auto *view = new TWebEngineBrowser(parent);
    *widget = view;
    return view;
}
