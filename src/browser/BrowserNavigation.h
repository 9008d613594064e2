#pragma once
// Browsing on the Browser Sync page: the address box read the way a desktop browser reads it, the
// navigation buttons, the history of this run, the favorites, the community buttons and menu links,
// and the start page once per run. The web engine is made only when first needed: until then an
// address asked for waits, and the view goes to it when it is made.

#include "browser/BrowserView.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

class TSettingsStore;
class TTraceLog;
class TpvlUrl;
struct TSharedState;

// How a text typed in the address box (or given by a favorite) is read.
struct TAddressReading {
    enum class TKind {
        Web,     // an http or https address: the embedded browser goes there
        Foreign, // another scheme (a page command, mailto:): not for the embedded browser
        Refused, // nothing usable, or an address the browser must not open (file:, javascript: ...)
    };
    TKind kind = TKind::Refused;
    QUrl url;
};
TAddressReading ReadAddress(const QString &text);

// What the page and the main window do for browsing; each may be left empty.
struct TBrowserPageHooks {
    std::function<void(const QString &address)> ShowAddress;
    std::function<void(const QString &address)> AddHistoryEntry;
    std::function<void(const QStringList &favorites)> ShowFavorites;
    std::function<void(int command, bool enable)> EnableCommand;
    // Shows the Browser Sync tab: the tabs brought in line, the tab selected, the window maximised,
    // the settings saved.
    std::function<void()> ShowBrowserTab;
    // The Edit Favorites dialog: the favorites kept, in the dialog's order; nothing when cancelled.
    std::function<std::optional<QStringList>(const QStringList &favorites)> EditFavorites;
    // Opens a mail address with the desktop's mail program.
    std::function<void(const QString &mailto)> OpenMail;
    // An address of another scheme typed or clicked (a page command, say).
    std::function<void(const QString &text)> ForeignAddress;
    // The browser reached an address (synchronized browsing sends it to the partner).
    std::function<void(const QString &address)> AddressVisited;
    // The favorites changed: the settings are to be saved.
    std::function<void()> SaveSettings;
};

class TBrowserNavigation {
public:
    enum class TCommunityPage { OrviCommunity, SkypeCommunity, WebTools };
    enum class TSiteLink { GoToOrvi, SupportForum, Faq, SkypeOutCredits, ReportBug };

    TBrowserNavigation(TSettingsStore &settings, const TSharedState &state, TTraceLog &log,
                       TpvlUrl &launcher);

    TBrowserPageHooks Hooks;
    TBrowserViewFactory MakeView;

    // The view, when it has been made.
    TBrowserView *View() const { return view; }
    // Makes the view now if it is not there yet, and sends it to the address that waited.
    void Realize();
    // The address the view will go to when it is made.
    const QUrl &PendingAddress() const { return pending; }

    // The address reached; the address box's text otherwise.
    QString LocationURL() const;
    void NavigateTo(const QString &address);
    // An http or https address already checked by the caller.
    void NavigateTo(const QUrl &url);
    void GoHome();
    void GoToAddressBox(const QString &text);
    void Back();
    void Forward();
    void Stop();
    void Refresh();

    // The addresses visited in this run, in the order first visited.
    const QStringList &History() const { return history; }

    // The main window was made (logs the start-page line) or the Browser Sync tab was shown: the
    // start page is asked for once per run.
    void StartPageAtCreation();
    void BrowserTabShown();
    bool HomeRequested() const { return homeRequested; }

    void AddFavorite(const QString &addressBoxText);
    void EditFavorites();
    QStringList Favorites() const;
    void RebuildFavoritesMenu();

    void ShowCommunityPage(TCommunityPage page);
    // The Browser Sync tab made visible in the settings, then shown.
    void ShowBrowserTab();
    void OpenSiteLink(TSiteLink link);

private:
    void ConnectView();
    void NavigateComplete(const QUrl &url);
    void AddAddressToHistory(const QString &address);
    void OpenInDefaultBrowser(const QString &address);
    void RequestHome();

    TSettingsStore &settings;
    const TSharedState &state;
    TTraceLog &log;
    TpvlUrl &launcher;
    TBrowserView *view = nullptr;
    QUrl pending;
    QStringList history;
    bool homeRequested = false;
};
