#include "browser/WebEngineBrowser.h"

#include "browser/WebCommandWords.h"

#include <QRandomGenerator>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <unistd.h>

#include <utility>

namespace {
bool IsWebScheme(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString Described(const QUrl &url) {
    return url.isValid() ? url.toString() : QStringLiteral("(no valid address: %1)").arg(url.errorString());
}

// Runs in the main frame in a world of its own, which the page's scripts can neither see nor reach.
// The user's own click (a trusted event) on a page command's link becomes a navigation to
// "<word>:<secret>/<the link's text, percent-encoded>": the secret proves the click, and the encoded
// text survives as a valid address ("IMTO://bob~hello/" does not: "~" is no host character).
QString CommandClickScript(const QString &secret) {
    QStringList words;
    for (const QString &word : WebCommandWords())
        words.append(QLatin1Char('"') + word.toLower() + QLatin1Char('"'));
    return QStringLiteral(R"JS((function () {
    const words = [%1];
    const secret = "%2";
    window.addEventListener("click", function (event) {
        if (!event.isTrusted || event.button !== 0 || !(event.target instanceof Element)) return;
        const link = event.target.closest("a[href]");
        if (!link) return;
        const text = link.getAttribute("href").trim();
        const word = text.slice(0, Math.max(0, text.indexOf(":"))).toLowerCase();
        if (!words.includes(word)) return;
        event.preventDefault();
        event.stopImmediatePropagation();
        window.location.href = word + ":" + secret + "/" + encodeURIComponent(text);
    }, true);
})();)JS")
        .arg(words.join(QLatin1Char(',')), secret);
}

// A page that takes nothing on trust.
class TCautiousPage final : public QWebEnginePage {
public:
    TCautiousPage(QWebEngineProfile *profile, TWebEngineBrowser *browser)
        : QWebEnginePage(profile, browser), browser(browser),
          secret(QString::number(QRandomGenerator::system()->generate64(), 36) +
                 QString::number(QRandomGenerator::system()->generate64(), 36)) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl &origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        QWebEngineScript clicks;
        clicks.setName(QStringLiteral("orvi-command-clicks"));
        clicks.setSourceCode(CommandClickScript(secret));
        clicks.setInjectionPoint(QWebEngineScript::DocumentCreation);
        clicks.setWorldId(QWebEngineScript::ApplicationWorld);
        clicks.setRunsOnSubFrames(false);
        scripts().insert(clicks);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override {
        if (IsWebScheme(url)) return true;
        // The blank page of a frame is harmless; anything else of another scheme is never loaded.
        if (!isMainFrame && url.toString() == QLatin1String("about:blank")) return true;
        if (!IsWebCommandScheme(url.scheme())) return false;
        // A page command runs only from the user's click on a link of the page itself, which the
        // click script turned into an address with the secret; anything else is dropped.
        const QString prefix = secret + QLatin1Char('/');
        if (isMainFrame && type == NavigationTypeLinkClicked && url.path().startsWith(prefix)) {
            if (browser->OnCommandLink) browser->OnCommandLink(url.path().mid(prefix.size()));
        } else if (browser->OnCommandRefused) {
            browser->OnCommandRefused(Described(url));
        }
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
    const QString secret;
};

// A page command that reaches the network layer (an image, a frame, a script's request) is no click
// of the user's: answered "denied" and dropped.
class TWebCommandCatcher final : public QWebEngineUrlSchemeHandler {
public:
    explicit TWebCommandCatcher(TWebEngineBrowser *browser)
        : QWebEngineUrlSchemeHandler(browser), browser(browser) {}
    void requestStarted(QWebEngineUrlRequestJob *job) override {
        const QUrl url = job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        if (browser->OnCommandRefused) browser->OnCommandRefused(Described(url));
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
