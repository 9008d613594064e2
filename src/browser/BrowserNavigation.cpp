/*
 * Drives the embedded browser view and the browsing features around it, reporting to the page
 * through the optional Hooks. Typed text goes through ReadAddress: web addresses are navigated,
 * other schemes go to the ForeignAddress hook, and refused ones are only logged. Realize makes the
 * view lazily through MakeView; an address asked for before then is kept in pending and replayed
 * once the view exists, while Back, Forward, Stop and Refresh do nothing without a view. Favorites
 * live in the current owner's settings, and history is kept only in memory for this run.
 */
#include "browser/BrowserNavigation.h"

#include "browser/BrowserSites.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "sysutil/CallHook.h"
#include "sysutil/pvlUrl.h"

#include <algorithm>

namespace {
bool HasWhiteSpace(const QString &text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}
} // namespace

// Every rejected input returns the default reading: kind Refused with an empty url.
TAddressReading ReadAddress(const QString &text) {
    const QString typed = text.trimmed();
    // With no search engine behind the box, words are not an address.
    if (typed.isEmpty() || HasWhiteSpace(typed)) return {};
    // "www.example.com", "localhost:8000/x" and "example.com" become http addresses, as in a desktop
    // browser; "/home/x" would become a file address, which is refused below.
    const QUrl url = QUrl::fromUserInput(typed);
    // An invalid url or one with an empty scheme means fromUserInput could not read the text as
    // any address.
    if (!url.isValid() || url.scheme().isEmpty()) return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // An http or https address with no host is refused, since the view would have nowhere to
        // go.
        if (url.host().isEmpty()) return {};
        return {TAddressReading::TKind::Web, url};
    }
    // Addresses that would run script or read local files are never followed.
    static const QStringList refused{
        QStringLiteral("file"),   QStringLiteral("javascript"), QStringLiteral("data"),
        QStringLiteral("about"),  QStringLiteral("blob"),       QStringLiteral("view-source"),
        QStringLiteral("chrome"), QStringLiteral("qrc"),        QStringLiteral("filesystem")};
    if (refused.contains(scheme)) return {};
    // Any scheme not in the refused list, mailto: for one, is handed on as Foreign with its parsed
    // url.
    return {TAddressReading::TKind::Foreign, url};
}

TBrowserNavigation::TBrowserNavigation(TSettingsStore &settings, const TSharedState &state, TTraceLog &log,
                                       TpvlUrl &launcher)
    : settings(settings), state(state), log(log), launcher(launcher) {}

void TBrowserNavigation::Realize() {
    // Nothing happens when a view already exists or no factory is set; if the factory returns
    // null, a later call tries again.
    if (view || !MakeView) return;
    view = MakeView();
    if (!view) return;
    ConnectView();
    // std::exchange clears pending as it passes the address on, so the waiting address is sent
    // only once.
    if (!pending.isEmpty()) view->Navigate(std::exchange(pending, QUrl()));
}

void TBrowserNavigation::ConnectView() {
    view->OnNavigateComplete = [this](const QUrl &url) { Guarded(log, [&] { NavigateComplete(url); }); };
    view->OnCommandStateChange = [this](int command, bool enable) {
        // Only the back and forward command states reach EnableCommand; other commands are
        // ignored.
        if (command == TBrowserView::CommandForward || command == TBrowserView::CommandBack)
            CallHook(Hooks.EnableCommand, command, enable);
    };
    view->OnCommandLink = [this](const QString &command) { CallHook(Hooks.ForeignAddress, command); };
    view->OnCommandRefused = [this](const QString &what) {
        log.WriteLog(QStringLiteral("Browser: page command dropped, not the user's click on a link: ") +
                     what);
    };
}

QString TBrowserNavigation::LocationURL() const {
    return view ? view->LocationURL().toString() : QString();
}

void TBrowserNavigation::NavigateTo(const QString &address) {
    const TAddressReading reading = ReadAddress(address);
    switch (reading.kind) {
    case TAddressReading::TKind::Refused:
        log.WriteLog(QStringLiteral("Browser: address not opened: ") + address);
        return;
    case TAddressReading::TKind::Foreign:
        // The trimmed text, not the parsed url, goes to the hook.
        CallHook(Hooks.ForeignAddress, address.trimmed());
        return;
    case TAddressReading::TKind::Web:
        NavigateTo(reading.url);
        return;
    }
}

void TBrowserNavigation::NavigateTo(const QUrl &url) {
    // A later address replaces any earlier pending one, so only the last one asked for is followed
    // when the view is made.
    if (view)
        view->Navigate(url);
    else
        pending = url;
}

void TBrowserNavigation::GoHome() {
    NavigateTo(BrowserSites::Home());
}

void TBrowserNavigation::GoToAddressBox(const QString &text) {
    NavigateTo(text);
}

void TBrowserNavigation::Back() {
    if (view) view->GoBack();
}
void TBrowserNavigation::Forward() {
    if (view) view->GoForward();
}
void TBrowserNavigation::Stop() {
    if (view) view->Stop();
}
void TBrowserNavigation::Refresh() {
    if (view) view->Refresh();
}

void TBrowserNavigation::NavigateComplete(const QUrl &url) {
    const QString address = url.toString();
    log.WriteLog(QStringLiteral("Browser: navigate complete: ") + address);
    CallHook(Hooks.ShowAddress, address);
    CallHook(Hooks.AddressVisited, address);
    AddAddressToHistory(address);
}

void TBrowserNavigation::AddAddressToHistory(const QString &address) {
    if (address.isEmpty() || history.contains(address, Qt::CaseInsensitive)) return;
    history.append(address);
    CallHook(Hooks.AddHistoryEntry, address);
}

void TBrowserNavigation::RequestHome() {
    // homeRequested makes the start page load only once per run, however often the tab is shown.
    if (homeRequested) return;
    homeRequested = true;
    GoHome();
}

void TBrowserNavigation::StartPageAtCreation() {
    if (homeRequested) return;
    log.WriteLog(QStringLiteral("1.5-  Loading the Orvi WebPage browser?:"));
    RequestHome();
}

void TBrowserNavigation::BrowserTabShown() {
    RequestHome();
    // Home is asked for before Realize, so on the first showing the home address is already
    // pending when the view is made and is followed at once.
    Realize();
}

QStringList TBrowserNavigation::Favorites() const {
    const TXMLFavoritesListType list = settings.CurrentOwner().FavoritesList();
    QStringList favorites;
    for (int i = 0; i < list.Count(); ++i)
        favorites.append(list.Item(i).value_or(QString()));
    return favorites;
}

void TBrowserNavigation::RebuildFavoritesMenu() {
    CallHook(Hooks.ShowFavorites, Favorites());
}

void TBrowserNavigation::AddFavorite(const QString &addressBoxText) {
    const QString address = addressBoxText.trimmed();
    // A blank address, or one already present (letter case ignored), is not added, but the menu is
    // still rebuilt and the save still asked for.
    if (!address.isEmpty() && !Favorites().contains(address, Qt::CaseInsensitive))
        settings.CurrentOwner().FavoritesList().Add(address);
    RebuildFavoritesMenu();
    CallHook(Hooks.SaveSettings);
}

void TBrowserNavigation::EditFavorites() {
    Guarded(log, [&] {
        const std::optional<QStringList> kept =
            Hooks.EditFavorites ? Hooks.EditFavorites(Favorites()) : std::nullopt;
        if (kept) {
            const TXMLFavoritesListType list = settings.CurrentOwner().FavoritesList();
            // Clearing and re-adding stores exactly the dialog's list, in its order.
            list.Clear();
            for (const QString &address : *kept)
                list.Add(address);
        }
    });
    // The menu rebuild and the save run even when the dialog was cancelled or the edit inside
    // Guarded failed.
    RebuildFavoritesMenu();
    CallHook(Hooks.SaveSettings);
}

void TBrowserNavigation::OpenInDefaultBrowser(const QString &address) {
    launcher.Url = address;
    launcher.LaunchDefaultBrowser();
}

void TBrowserNavigation::ShowCommunityPage(TCommunityPage page) {
    const QByteArray user = state.CurrentUserHandle;
    const QString embedded = page == TCommunityPage::OrviCommunity    ? BrowserSites::Home()
                             : page == TCommunityPage::SkypeCommunity ? BrowserSites::SkypeCommunity()
                                                                      : BrowserSites::WebTools(user);
    // When the server is unreachable, the page opens in the desktop browser instead. The first
    // community page then uses BrowserSites::Community() rather than Home(), and the others keep
    // their embedded address.
    if (state.ServerUnreachable) {
        OpenInDefaultBrowser(page == TCommunityPage::OrviCommunity ? BrowserSites::Community() : embedded);
        return;
    }
    NavigateTo(embedded);
    ShowBrowserTab();
}

void TBrowserNavigation::ShowBrowserTab() {
    Guarded(log, [&] {
        const TXMLOrviTabsType tabs = settings.CurrentOwner().OrviTabs();
        // When Item gives no entry, the tab's visibility is left as it is; the ShowBrowserTab hook
        // is called either way.
        if (const auto entry = tabs.Item(tabs.IndexOfTab(QStringLiteral("ElTabOrviCommunity"))))
            entry->SetVisible(true);
    });
    CallHook(Hooks.ShowBrowserTab);
}

void TBrowserNavigation::OpenSiteLink(TSiteLink link) {
    switch (link) {
    case TSiteLink::GoToOrvi:
        return OpenInDefaultBrowser(BrowserSites::Home());
    case TSiteLink::SupportForum:
        return OpenInDefaultBrowser(BrowserSites::SupportForum());
    case TSiteLink::Faq:
        return OpenInDefaultBrowser(BrowserSites::Faq());
    case TSiteLink::SkypeOutCredits:
        return OpenInDefaultBrowser(BrowserSites::SkypeOutCredit());
    case TSiteLink::ReportBug:
        // The bug report goes to the mail hook rather than to a browser.
        return CallHook(Hooks.OpenMail, BrowserSites::BugReportMail());
    }
}
