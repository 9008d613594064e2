#pragma once
// The embedded browser on Qt WebEngine, made the first time the program browses. It lives in a module
// of its own (liborvi_webengine.so), loaded only then: linked into the program, the engine's
// libraries alone would more than triple the memory of a program that never browses. It is a cautious
// browser: an off-the-record profile, no camera, microphone, location or notification permission,
// no downloads, no windows opened by pages (their links go to the default browser), and only http
// and https addresses. A page command's link is never opened: the user's own click on one in the
// page itself is handed on; a page command from anywhere else (a script, a frame, an image) is
// reported and dropped.

#include "browser/BrowserView.h"

#include <QWebEngineView>

class QWebEngineProfile;

class TWebEngineBrowser final : public QWebEngineView, public TBrowserView {
    Q_OBJECT
public:
    explicit TWebEngineBrowser(QWidget *parent = nullptr);
    ~TWebEngineBrowser() override;

    // Called before the first view is made: the page-command schemes made known to the engine, and
    // Chromium's switches for this machine: no GPU (many desktops and CI have none that it can use),
    // and no sandbox only when running as root, where Chromium refuses to start with one. Switches
    // the user set stay.
    static void PrepareEngine();

    void Navigate(const QUrl &url) override;
    void GoBack() override;
    void GoForward() override;
    void Stop() override;
    void Refresh() override;
    QUrl LocationURL() const override;

private:
    void ReportCommandStates();

    QWebEngineProfile *profile;
    bool canGoBack = false;
    bool canGoForward = false;
};
