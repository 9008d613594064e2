#pragma once
// The little the program needs of an embedded web browser. The real one is a web engine view in the
// window library; tests use a fake. Nothing here loads a web engine.

#include <QUrl>

#include <functional>

class TBrowserView {
public:
    // The browser's command-state numbers: going forward, going back.
    static constexpr int CommandForward = 1;
    static constexpr int CommandBack = 2;

    virtual ~TBrowserView() = default;

    virtual void Navigate(const QUrl &url) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Stop() = 0;
    virtual void Refresh() = 0;
    // The address of the page shown (the view's location).
    virtual QUrl LocationURL() const = 0;

    // A navigation finished; the view's location is the address it reached.
    std::function<void(const QUrl &url)> OnNavigateComplete;
    // Going forward (CommandForward) or back (CommandBack) became possible or impossible.
    std::function<void(int command, bool enable)> OnCommandStateChange;
    // The user clicked a page command's link in the page itself: the link's text as the page wrote
    // it ("IMTO://bob~hello/"; such a text is often no valid URL).
    std::function<void(const QString &command)> OnCommandLink;
    // A page command that was not the user's click on a link of the page (a script, a frame, an
    // image): what it was, for the log. It is never run.
    std::function<void(const QString &what)> OnCommandRefused;
    // An address a page tried to open in a new window; the program opens it in the default browser.
    std::function<void(const QUrl &url)> OnNewWindowLink;
    // A download the page started and the view cancelled.
    std::function<void(const QUrl &url)> OnDownloadRefused;
};

// Makes the view the first time it is needed; the view's owner is whoever the factory gives it to.
using TBrowserViewFactory = std::function<TBrowserView *()>;
