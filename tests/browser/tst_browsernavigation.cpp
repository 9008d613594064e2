// Browsing on the Browser Sync page against a fake browser view: how the address box is read, the view
// made only when first needed, the history, the favorites, the start page, the community buttons and
// the site links.

#include "FakeBrowserView.h"
#include "ScriptedPrompts.h"

#include "browser/BrowserNavigation.h"
#include "browser/BrowserSites.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "sysutil/pvlUrl.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
// A desktop with no registered browser that counts how often an address was handed to it.
class TCountingBrowserSource final : public TDefaultBrowserSource {
public:
    // Mutable so that the const OpenInBrowser override can still count each address handed to it.
    mutable int lookUps = 0;
    // Answers NoBrowser every time, so the tests below can tell how many addresses went outside
    // the program by reading lookUps.
    TLaunchResult OpenInBrowser(const QString &) const override {
        ++lookUps;
        return TLaunchResult::NoBrowser;
    }
};

// Gives each test a fresh settings file in its own temporary folder, a navigation object wired to
// recording hooks, and a fake view that is counted each time it is made.
struct TBrowsing {
    // The member initialisers depend on declaration order: dir must exist before settings takes
    // its paths, log takes settings, and launcher takes source and prompts, which are all declared
    // above their users.
    TBrowsing()
        : settings(TSettingsLocations{dir.filePath(QStringLiteral("Settings.xml")),
                                      dir.filePath(QStringLiteral("bare/Settings.xml"))}),
          log(settings, dir.filePath(QStringLiteral("Debug.log"))), launcher(source, prompts),
          browsing(settings, state, log, launcher) {
        qputenv("ORVI_SITE_URL", "http://127.0.0.1:8462");
        // Settings are loaded before they are changed, so the owner selected next is chosen from
        // the loaded store.
        settings.Load();
        settings.SettingsRoot().SetLogFile(true);
        // An owner must be selected before CurrentOwner is used, as the community test does when
        // it reads the owner's tab list.
        settings.SelectOwner(QStringLiteral("alice"));
        // The factory counts its calls and always hands back the same fake view, so viewsMade
        // shows whether and when navigation made its view, and how many times.
        browsing.MakeView = [this] {
            ++viewsMade;
            return &view;
        };
        // Each hook only records what it was given, so the tests can compare what the page would
        // have shown or done with what they expect.
        browsing.Hooks.ShowAddress = [this](const QString &address) { shownAddress = address; };
        browsing.Hooks.AddHistoryEntry = [this](const QString &address) { historyShown.append(address); };
        browsing.Hooks.ShowFavorites = [this](const QStringList &list) { favoritesShown = list; };
        browsing.Hooks.ForeignAddress = [this](const QString &text) { foreign.append(text); };
        browsing.Hooks.SaveSettings = [this] { ++saves; };
        browsing.Hooks.ShowBrowserTab = [this] { ++tabShows; };
        browsing.Hooks.OpenMail = [this](const QString &mailto) { mails.append(mailto); };
    }

    // Declared first because the settings and log paths in the constructor are built from it, and
    // members are built in declaration order.
    QTemporaryDir dir;
    TSettingsStore settings;
    TTraceLog log;
    TSharedState state;
    TCountingBrowserSource source;
    TScriptedPrompts prompts;
    TpvlUrl launcher;
    TBrowserNavigation browsing;
    // Declared after browsing, which is safe because browsing only reaches the view through the
    // MakeView lambda, and that runs after construction.
    TFakeBrowserView view;
    // Counts MakeView calls; stays 0 until navigation first needs the view.
    int viewsMade = 0;
    QString shownAddress;
    QStringList historyShown;
    QStringList favoritesShown;
    QStringList foreign;
    QStringList mails;
    int saves = 0;
    int tabShows = 0;
};
} // namespace

class TestBrowserNavigation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addressBoxIsReadLikeADesktopBrowser_data();
    void addressBoxIsReadLikeADesktopBrowser();
    void engineIsMadeOnlyWhenFirstNeeded();
    void startPageOncePerRun();
    void historyKeepsEachAddressOnce();
    void buttonsReachTheViewAndStatesReachThePage();
    void favoritesAddedOnceAndEdited();
    void communityButtons_data();
    void communityButtons();
    void siteLinksOpenOutside();
};

// Each row gives typed text, the kind it must be read as, and for web rows the address that must
// come out; kinds go in as int columns.
void TestBrowserNavigation::addressBoxIsReadLikeADesktopBrowser_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    const int web = int(TAddressReading::TKind::Web);
    const int foreign = int(TAddressReading::TKind::Foreign);
    const int refused = int(TAddressReading::TKind::Refused);
    QTest::newRow("bare host") << "www.example.com" << web << "http://www.example.com";
    // Blanks around the text are trimmed before it is read, and the path and query are kept as
    // typed.
    QTest::newRow("blanks around") << "  example.org/a?b=1  " << web << "http://example.org/a?b=1";
    QTest::newRow("https kept") << "https://example.com/x" << web << "https://example.com/x";
    // The scheme and host are lower-cased, while the trailing slash of the path is kept.
    QTest::newRow("scheme in capitals") << "HTTP://Example.com/" << web << "http://example.com/";
    QTest::newRow("loopback with port")
        << "127.0.0.1:8462/page.html" << web << "http://127.0.0.1:8462/page.html";
    // A scheme that is not a web address is read as foreign and handed on, not opened; the scheme
    // here is in capitals on purpose.
    QTest::newRow("page command") << "IMTO://bob/" << foreign << "";
    QTest::newRow("mail") << "mailto:bob@example.com" << foreign << "";
    // Local files, local paths, script and data addresses are all refused rather than opened or
    // handed on.
    QTest::newRow("file address") << "file:///etc/passwd" << refused << "";
    QTest::newRow("local path") << "/etc/passwd" << refused << "";
    QTest::newRow("script") << "javascript:alert(1)" << refused << "";
    QTest::newRow("data") << "data:text/html,<b>x</b>" << refused << "";
    // Text with a blank in it is refused, not turned into a search.
    QTest::newRow("words") << "cheap flights" << refused << "";
    QTest::newRow("empty") << "   " << refused << "";
    // A scheme with no host is refused even though it is http.
    QTest::newRow("http without host") << "http://" << refused << "";
}

void TestBrowserNavigation::addressBoxIsReadLikeADesktopBrowser() {
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(QString, url);
    const TAddressReading reading = ReadAddress(typed);
    QCOMPARE(int(reading.kind), kind);
    // Only web rows name an address, so the URL is checked only for them.
    if (!url.isEmpty()) QCOMPARE(reading.url.toString(), url);

    // What the view is asked to open, and what is handed on as a page command.
    TBrowsing b;
    // The view is made first, so navigated counts a direct navigation and not a pending address.
    b.browsing.Realize();
    b.browsing.GoToAddressBox(typed);
    // Exactly one navigation for web text and none otherwise; foreign text reaches the
    // ForeignAddress hook trimmed, and refused text reaches neither.
    QCOMPARE(b.view.navigated.size(), kind == int(TAddressReading::TKind::Web) ? 1 : 0);
    QCOMPARE(b.foreign,
             kind == int(TAddressReading::TKind::Foreign) ? QStringList{typed.trimmed()} : QStringList{});
}

// Before the view exists, addresses asked for are only kept as pending, and the last one replaces
// the ones before it.
void TestBrowserNavigation::engineIsMadeOnlyWhenFirstNeeded() {
    TBrowsing b;
    b.browsing.NavigateTo(QStringLiteral("example.com/first"));
    b.browsing.NavigateTo(QStringLiteral("example.com/second"));
    // Back before the view exists makes no view, leaves the pending address as it is, and is not
    // played back later.
    b.browsing.Back();
    QCOMPARE(b.viewsMade, 0);
    QCOMPARE(b.browsing.PendingAddress(), QUrl(QStringLiteral("http://example.com/second")));

    // Made once, at the first need; the last address asked for is where it goes.
    b.browsing.Realize();
    // A second Realize neither makes another view nor navigates again.
    b.browsing.Realize();
    QCOMPARE(b.viewsMade, 1);
    QCOMPARE(b.view.navigated, QList<QUrl>{QUrl(QStringLiteral("http://example.com/second"))});
    // Once the pending address has been opened it is cleared, so a later Realize has nothing left
    // to open.
    QVERIFY(b.browsing.PendingAddress().isEmpty());
    QVERIFY(b.view.buttons.isEmpty());
}

// A start page asked for at creation waits until the browser tab is first shown, and is then
// opened only once per run.
void TestBrowserNavigation::startPageOncePerRun() {
    TBrowsing b;
    b.browsing.StartPageAtCreation();
    QCOMPARE(b.viewsMade, 0);
    // The first showing makes the view and opens Home; the second showing makes no view and does
    // not navigate again.
    b.browsing.BrowserTabShown();
    b.browsing.BrowserTabShown();
    QCOMPARE(b.viewsMade, 1);
    QCOMPARE(b.view.navigated, QList<QUrl>{QUrl(BrowserSites::Home())});

    // Never asked for at creation: the first showing of the tab asks for it, once.
    TBrowsing c;
    // With nothing asked for at creation, the first showing still opens Home.
    c.browsing.BrowserTabShown();
    // After the user has gone elsewhere, showing the tab again does not bring the view back to
    // Home.
    c.view.Complete(QStringLiteral("http://127.0.0.1:8462/other"));
    c.browsing.BrowserTabShown();
    QCOMPARE(c.view.navigated, QList<QUrl>{QUrl(BrowserSites::Home())});
}

// History keeps the first spelling of each address and drops later ones that differ only in letter
// case, while every completion still reaches AddressVisited.
void TestBrowserNavigation::historyKeepsEachAddressOnce() {
    TBrowsing b;
    QStringList visited;
    // Records every completion, including repeats, to set against the shorter history list.
    b.browsing.Hooks.AddressVisited = [&](const QString &address) { visited.append(address); };
    b.browsing.Realize();
    for (const char *address :
         {"http://a.example/", "http://b.example/x", "HTTP://A.EXAMPLE/", "http://b.example/x"})
        b.view.Complete(QLatin1String(address));
    QCOMPARE(b.browsing.History(), (QStringList{"http://a.example/", "http://b.example/x"}));
    // AddHistoryEntry is called once for each new entry and never for a repeat, so what was shown
    // equals the history.
    QCOMPARE(b.historyShown, b.browsing.History());
    // The address box shows the last completion even when it was already in the history.
    QCOMPARE(b.shownAddress, QStringLiteral("http://b.example/x"));
    // AddressVisited fired for all four completions, duplicates included.
    QCOMPARE(visited.size(), 4);
    QCOMPARE(b.browsing.LocationURL(), QStringLiteral("http://b.example/x"));
}

// Buttons pass through to the view in the order pressed, and only the back and forward state
// changes reach the EnableCommand hook.
void TestBrowserNavigation::buttonsReachTheViewAndStatesReachThePage() {
    TBrowsing b;
    QList<QPair<int, bool>> states;
    b.browsing.Hooks.EnableCommand = [&](int command, bool enable) { states.append({command, enable}); };
    b.browsing.Realize();
    b.browsing.Back();
    b.browsing.Forward();
    b.browsing.Stop();
    b.browsing.Refresh();
    // The fake view records each button by name, in the order the calls were made.
    QCOMPARE(b.view.buttons, (QStringList{"back", "forward", "stop", "refresh"}));
    b.view.OnCommandStateChange(TBrowserView::CommandBack, true);
    b.view.OnCommandStateChange(TBrowserView::CommandForward, false);
    // A command number other than back or forward is not passed on, so states holds only the two
    // entries above.
    b.view.OnCommandStateChange(7, true);
    QCOMPARE(states, (QList<QPair<int, bool>>{{TBrowserView::CommandBack, true},
                                              {TBrowserView::CommandForward, false}}));
}

// Favorites keep the order in which they were added, drop an address that repeats another ignoring
// case, and are saved and shown on each change.
void TestBrowserNavigation::favoritesAddedOnceAndEdited() {
    TBrowsing b;
    b.browsing.AddFavorite(QStringLiteral("http://zeta.example/"));
    // Differs from the first only in letter case, so it is not added a second time.
    b.browsing.AddFavorite(QStringLiteral("HTTP://ZETA.example/"));
    b.browsing.AddFavorite(QStringLiteral("http://alpha.example/"));
    const QStringList added{"http://zeta.example/", "http://alpha.example/"};
    // Order of addition is kept: zeta stays before alpha and the list is not sorted.
    QCOMPARE(b.browsing.Favorites(), added);
    QCOMPARE(b.favoritesShown, added);
    // Every AddFavorite call saves, the dropped duplicate included: three calls, three saves.
    QCOMPARE(b.saves, 3);

    // Cancel keeps the order; OK stores what the dialog kept, in its order.
    QStringList offered;
    // A dialog that returns nullopt stands for Cancel; it records what it was offered so the test
    // can check the current list was handed to it.
    b.browsing.Hooks.EditFavorites = [&](const QStringList &list) -> std::optional<QStringList> {
        offered = list;
        return std::nullopt;
    };
    b.browsing.EditFavorites();
    QCOMPARE(offered, added);
    QCOMPARE(b.browsing.Favorites(), added);
    // A dialog that returns a list stands for OK; that list replaces the favorites in its own
    // order.
    b.browsing.Hooks.EditFavorites = [](const QStringList &) -> std::optional<QStringList> {
        return QStringList{"http://alpha.example/"};
    };
    b.browsing.EditFavorites();
    QCOMPARE(b.browsing.Favorites(), QStringList{"http://alpha.example/"});
    QCOMPARE(b.favoritesShown, QStringList{"http://alpha.example/"});
    // Each EditFavorites call saves, Cancel included: 3 saves from adding, plus one for Cancel and
    // one for OK, gives 5.
    QCOMPARE(b.saves, 5);
}

// Each row gives a community page, whether the server is unreachable, and the address that must be
// opened, inside the view or outside through the launcher.
void TestBrowserNavigation::communityButtons_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("unreachable");
    QTest::addColumn<QString>("address");
    using P = TBrowserNavigation::TCommunityPage;
    // The user handle is percent-encoded in the query, so its blank, "&" and "=" cannot split the
    // query into more fields.
    const QString tool = BrowserSites::PluginSite() + "/?fuse=webtool&username=al%20ice%26x%3D1";
    QTest::newRow("orvi community") << int(P::OrviCommunity) << false << BrowserSites::Home();
    // With the server down, the community button opens the Community address instead of Home.
    QTest::newRow("orvi community, server down")
        << int(P::OrviCommunity) << true << BrowserSites::Community();
    // The Skype community and the web tool open the same address whether or not the server is
    // reachable; only where they open changes.
    QTest::newRow("skype community") << int(P::SkypeCommunity) << false << BrowserSites::SkypeCommunity();
    QTest::newRow("skype community, server down")
        << int(P::SkypeCommunity) << true << BrowserSites::SkypeCommunity();
    QTest::newRow("web tools, handle encoded") << int(P::WebTools) << false << tool;
    QTest::newRow("web tools, server down") << int(P::WebTools) << true << tool;
}

void TestBrowserNavigation::communityButtons() {
    QFETCH(int, page);
    QFETCH(bool, unreachable);
    QFETCH(QString, address);
    TBrowsing b;
    // The handle holds a blank, "&" and "=" so that the encoding checked by the web-tool rows is
    // put to use.
    b.state.ServerUnreachable = unreachable;
    b.state.CurrentUserHandle = "al ice&x=1";
    // The community tab is hidden first, so the test can see that opening a page inside the
    // program makes the tab visible again.
    const TXMLOrviTabsType tabs = b.settings.CurrentOwner().OrviTabs();
    const auto entry = tabs.Item(tabs.IndexOfTab(QStringLiteral("ElTabOrviCommunity")));
    QVERIFY(entry);
    entry->SetVisible(false);
    b.browsing.Realize();

    b.browsing.ShowCommunityPage(TBrowserNavigation::TCommunityPage(page));
    // When the server is unreachable the address goes outside through the launcher, with one
    // look-up, while the view, the tab and its visibility stay untouched.
    if (unreachable) {
        QCOMPARE(b.launcher.Url, address);
        QCOMPARE(b.source.lookUps, 1);
        QVERIFY(b.view.navigated.isEmpty());
        QCOMPARE(b.tabShows, 0);
        QVERIFY(!entry->Visible());
    } else {
        // When the server is reachable the view opens the address, nothing goes outside, and the
        // browser tab is shown once and made visible.
        QCOMPARE(b.view.navigated, QList<QUrl>{QUrl(address)});
        QCOMPARE(b.source.lookUps, 0);
        QCOMPARE(b.tabShows, 1);
        QVERIFY(entry->Visible());
    }
}

// Site links never use the in-program view: each one goes through the launcher, apart from the bug
// report, which goes to the mail hook.
void TestBrowserNavigation::siteLinksOpenOutside() {
    TBrowsing b;
    using L = TBrowserNavigation::TSiteLink;
    const QList<QPair<L, QString>> links{{L::GoToOrvi, BrowserSites::Home()},
                                         {L::SupportForum, BrowserSites::PluginSite() + "/forum/"},
                                         {L::Faq, BrowserSites::Faq()},
                                         {L::SkypeOutCredits, BrowserSites::SkypeOutCredit()}};
    // The launcher keeps the last address it was given, so it is checked after each link.
    for (const auto &[link, address] : links) {
        b.browsing.OpenSiteLink(link);
        QCOMPARE(b.launcher.Url, address);
    }
    QVERIFY(BrowserSites::Faq().endsWith("?fuse=faq"));
    // One look-up for each of the four links.
    QCOMPARE(b.source.lookUps, 4);
    // The bug report is handed to OpenMail as a mailto text instead of going through the launcher.
    b.browsing.OpenSiteLink(L::ReportBug);
    QCOMPARE(b.mails, QStringList{"mailto:support@orvi.net?subject=Bug report&body=Please describe bug."});
    // No site link made the view.
    QCOMPARE(b.viewsMade, 0);
}

QTEST_GUILESS_MAIN(TestBrowserNavigation)
#include "tst_browsernavigation.moc"
