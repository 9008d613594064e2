// The Browser Sync page's browsing and synchronized browsing, the community buttons and the menu's site
// links. Each handler hands over to its feature object; the web engine is made here, the first time
// the program browses.

#include "shell/Mainfrm.h"

#include "browser/BrowserPage.h"
#include "browser/FavoritesDialog.h"
#include "shell/PageKit.h"
#include "shell/Icons.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLibrary>
#include <QLineEdit>
#include <QOpenGLContext>
#include <QTabWidget>
#include <QToolButton>

// Exported by QtGui for this purpose; its declaration lives in a private header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {
// The web engine draws through a graphics context shared with the windows, and checks for it the
// moment its library is loaded (it warns of being "initialized from a plugin" when there is none).
// Asked for at start-up (Qt::AA_ShareOpenGLContexts before the application), the context would load
// the OpenGL drivers into every run, browsing or not; made just before the engine's module is
// loaded, only a run that browses pays for it.
void PrepareSharedGraphicsContext() {
    // A global share context is created only when none is set yet. A second call, or a context
    // that was already registered, leaves the existing one in place.
    if (!QOpenGLContext::globalShareContext()) {
        // Parented to the application object, so the context lives until the application is
        // destroyed and stays available to every view the engine makes.
        auto *shared = new QOpenGLContext(qApp);
        shared->create();
        // Registers the new context as the one Qt returns from globalShareContext(), which is the
        // context the engine looks for when its module loads.
        qt_gl_set_global_share_context(shared);
    }
    // The attribute is set on every call, whether the context was made just now or already
    // existed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
} // namespace

// Builds PageCommands and points its callbacks at the form, then fills Browsing's hooks with
// lambdas that drive the Browser Sync page's widgets. Next it connects the page's actions, the
// community buttons and the site-link menu items to Browsing. ConnectBrowserSync runs after the
// hooks are filled because it adds its own AddressVisited hook to the same set.
void TMainForm::ConnectBrowser(const TMainFormServices &services) {
    TPrompts &prompts = services.prompts;
    PageCommands = std::make_unique<TWebCommands>(SkypeControl1, settings, state, Contacts, prompts, log);
    // Skype starting is wired only when both the process and launcher services are given.
    // Otherwise SkypeStarter stays empty and PageCommands->StartSkypeIfNotRunning is never
    // assigned.
    if (services.processes && services.launcher) {
        SkypeStarter = std::make_unique<TSkypeStarter>(*services.processes, *services.launcher, prompts, log);
        // Panel 2 is the last status-bar panel built in BuildStatusBar, the one that stretches, so
        // longer status texts have room.
        SkypeStarter->ShowStatus = [this](const QString &text) { TBXStatusBarPanels[2]->SetText(text); };
        PageCommands->StartSkypeIfNotRunning = [this] { SkypeStarter->StartSkypeIfNotRunning(); };
    }
    // The hold time in seconds goes through unchanged to sentMessages, and its result is returned
    // to PageCommands.
    PageCommands->SendMessageOnce = [this](const QByteArray &user, const QString &text, int holdSeconds) {
        return sentMessages.SendMessageOnce(user, text, holdSeconds);
    };
    PageCommands->StartAttachCycle = [this] { supervisor.StartAttachCycle(); };
    PageCommands->ShowSkypeProfile = [this](const QByteArray &user) { ShowSkypeProfile(user); };
    // The download page opens in the system's default browser, not in the embedded engine. The
    // form then emits ContainerFrontRequested.
    PageCommands->OfferSkypeDownload = [this] {
        browser.Url = QStringLiteral("https://www.skype.com/en/get-skype/");
        browser.LaunchDefaultBrowser();
        Q_EMIT ContainerFrontRequested();
    };

    TBrowserPage *page = ElTabOrviCommunity;
    // Browsing is given a factory rather than a view, so the engine module is loaded only when
    // Browsing calls MakeView, through MakeWebBrowser.
    Browsing.MakeView = [this] { return MakeWebBrowser(); };
    TBrowserPageHooks &hooks = Browsing.Hooks;
    hooks.ShowAddress = [page](const QString &address) { page->TBXCmbAddress->setEditText(address); };
    // Adding an item to the editable combo box can change its edit text, so the text shown before
    // the add is saved and put back. The visited address joins the drop-down list without
    // replacing what is typed.
    hooks.AddHistoryEntry = [page](const QString &address) {
        const QString shown = page->TBXCmbAddress->currentText();
        page->TBXCmbAddress->addItem(address);
        page->TBXCmbAddress->setEditText(shown);
    };
    hooks.ShowFavorites = [page](const QStringList &favorites) { page->SetFavorites(favorites); };
    // Any command other than CommandBack toggles actForward. For example, CommandBack with false
    // greys out actBack; every other value enables or disables Forward.
    hooks.EnableCommand = [page](int command, bool enable) {
        (command == TBrowserView::CommandBack ? page->actBack : page->actForward)->setEnabled(enable);
    };
    hooks.ShowBrowserTab = [this] {
        SaveSettings();
        UpdateTabs();
        ElPageControl1->setCurrentWidget(ElTabOrviCommunity);
    };
    // The dialog's answer is returned straight to Browsing; the main window is the dialog's
    // parent.
    hooks.EditFavorites = [this](const QStringList &favorites) {
        return TRemoveFavoritesForm::Ask(favorites, window());
    };
    hooks.OpenMail = [](const QString &mailto) { QDesktopServices::openUrl(QUrl(mailto)); };
    // Address text that Browsing hands over as foreign is treated as a web command by
    // AcceptWebCommand.
    hooks.ForeignAddress = [this](const QString &text) { AcceptWebCommand(text); };
    hooks.SaveSettings = [this] { SaveSettings(); };
    ConnectBrowserSync(prompts);
    // Both history buttons start disabled because no view exists yet. EnableCommand turns them on
    // as Browsing reports.
    page->actBack->setEnabled(false);
    page->actForward->setEnabled(false);

    // Helper: `work` is copied into each connection's lambda, so it outlives this function, and
    // every action's work runs through Guarded with the log.
    const auto on = [this](QAction *action, auto work) {
        connect(action, &QAction::triggered, this, [this, work] { Guarded(log, work); });
    };
    on(page->actBack, [this] { Browsing.Back(); });
    on(page->actForward, [this] { Browsing.Forward(); });
    on(page->actStop, [this] { Browsing.Stop(); });
    on(page->actRefresh, [this] { Browsing.Refresh(); });
    on(page->actHome, [this] { Browsing.GoHome(); });
    // The Go action and AddressAccepted both read the combo's current text when they fire, not
    // when they are connected.
    on(page->actGo, [this, page] { Browsing.GoToAddressBox(page->TBXCmbAddress->currentText()); });
    on(page->TBXAddFavorite, [this, page] { Browsing.AddFavorite(page->TBXCmbAddress->currentText()); });
    on(page->TBXRemoveFavorite, [this] { Browsing.EditFavorites(); });
    connect(page, &TBrowserPage::AddressAccepted, this, [this, page] {
        Guarded(log, [&] { Browsing.GoToAddressBox(page->TBXCmbAddress->currentText()); });
    });
    // A chosen favourite is navigated to directly; the address box text is not read.
    connect(page, &TBrowserPage::FavoriteChosen, this,
            [this](const QString &address) { Guarded(log, [&] { Browsing.NavigateTo(address); }); });

    using TPage = TBrowserNavigation::TCommunityPage;
    // TBXItem1 and TBXItem2 are the toolbar items made in BuildToolbar. Together with
    // BtnOrviWebTools they pick one of the three community pages.
    on(TBXItem1, [this] { Browsing.ShowCommunityPage(TPage::OrviCommunity); });
    on(TBXItem2, [this] { Browsing.ShowCommunityPage(TPage::SkypeCommunity); });
    // BtnOrviWebTools is a QToolButton, not a QAction, so it cannot go through `on` and is wrapped
    // in Guarded by hand.
    connect(page->BtnOrviWebTools, &QToolButton::clicked, this,
            [this] { Guarded(log, [&] { Browsing.ShowCommunityPage(TPage::WebTools); }); });
    using TLink = TBrowserNavigation::TSiteLink;
    on(TBMnuGoToOrvi, [this] { Browsing.OpenSiteLink(TLink::GoToOrvi); });
    on(TBMnuSupForum, [this] { Browsing.OpenSiteLink(TLink::SupportForum); });
    on(TBMnuFAQ, [this] { Browsing.OpenSiteLink(TLink::Faq); });
    on(TBMnuGetSkypeOUTCredits, [this] { Browsing.OpenSiteLink(TLink::SkypeOutCredits); });
    on(TBMnuReportBug, [this] { Browsing.OpenSiteLink(TLink::ReportBug); });

    // Only a switch to the Browser Sync page runs ElTabOrviCommunityShow. ConnectPresenceControls
    // connects the same signal for the Web Presence page.
    connect(ElPageControl1, &QTabWidget::currentChanged, this, [this] {
        if (ElPageControl1->currentWidget() == ElTabOrviCommunity) ElTabOrviCommunityShow();
    });
}

// Creates BrowserSync over Browsing and sentMessages, gives it to AutoResponder.Sync, and wires
// its display hooks to the page. BrowserSync must exist before btnSyncBrowserClick or
// btnChangeUsernameClick run, since both dereference it.
void TMainForm::ConnectBrowserSync(TPrompts &prompts) {
    BrowserSync =
        std::make_unique<TBrowserSync>(settings, state, Contacts, sentMessages, Browsing, prompts, log);
    BrowserSync->AssignTo(AutoResponder.Sync);
    TBrowserPage *page = ElTabOrviCommunity;
    BrowserSync->Hooks.ShowSyncButton = [page](const TSyncButtonLook &look) {
        page->btnSyncBrowser->setText(look.caption);
        page->btnSyncBrowser->setChecked(look.checked);
        // The sync button's icon comes from the browser image list by look.imageIndex, while
        // ShowPartner uses the status image list.
        page->btnSyncBrowser->setIcon(OrviIcons::BrowserImage(look.imageIndex));
    };
    BrowserSync->Hooks.ShowPartner = [page](const QString &name, int imageIndex) {
        page->edtBrwsSyncUsername->SetText(name);
        page->edtBrwsSyncUsername->SetImage(OrviIcons::StatusImage(imageIndex));
    };
    BrowserSync->Hooks.BringToFront = [this] { Q_EMIT ContainerFrontRequested(); };
    // ConnectBrowser leaves AddressVisited unset, so this is its only handler. Every address
    // Browsing reports as visited is sent to the sync partner through SendSyncURL.
    Browsing.Hooks.AddressVisited = [this](const QString &address) { BrowserSync->SendSyncURL(address); };
    connect(page->btnSyncBrowser, &QAction::triggered, this, &TMainForm::btnSyncBrowserClick);
    connect(page->btnChangeUsername, &QAction::triggered, this, &TMainForm::btnChangeUsernameClick);
}

// Only the trace line runs inside Guarded; BrowserSync's handler is called outside it.
void TMainForm::btnSyncBrowserClick() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("btnSyncBrowserClick")); });
    BrowserSync->btnSyncBrowserClick();
}

void TMainForm::btnChangeUsernameClick() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("btnChangeUsernameClick")); });
    BrowserSync->btnChangeUsernameClick();
}

void TMainForm::LoadBrowserStartPage() {
    // The start page is asked for now; the web engine goes there when the page is first shown.
    Browsing.StartPageAtCreation();
}

// The tab work runs inside Guarded, and the Browser Sync help is asked for afterwards, outside it.
void TMainForm::ElTabOrviCommunityShow() {
    Guarded(log, [&] {
        Browsing.BrowserTabShown();
        // The window is maximised only when it is already visible, so a page switch made while it
        // is hidden does not show it.
        if (window()->isVisible()) window()->showMaximized();
    });
    ShowBrowserSyncHelp();
}

// Loads the engine module and asks it for a view parented to the Browser Sync page. When neither
// library path yields OrviCreateWebBrowser, it logs the loader error and returns null.
TBrowserView *TMainForm::MakeWebBrowser() {
    log.WriteLog(QStringLiteral("Browser: starting the web engine"));
    using TCreate = TBrowserView *(*)(QWidget * parent, QWidget * *widget);
    TCreate create = nullptr;
    QString error;
    // This must come before the module is loaded, since the engine looks for the shared context at
    // load time.
    PrepareSharedGraphicsContext();
    // Beside the program in the build tree, in the library folder once installed.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    // The paths are tried in order and the first that resolves the creation function wins. `error`
    // keeps only the message of the latest failure; if both fail, the log shows the second path's
    // error.
    for (const QString &path :
         {folder + QStringLiteral("liborvi_webengine.so"), folder + QStringLiteral(ORVI_WEBENGINE_MODULE)}) {
        QLibrary module(path);
        // resolve loads the library if needed and looks the function up by its plain C name.
        if ((create = reinterpret_cast<TCreate>(module.resolve("OrviCreateWebBrowser")))) break;
        error = module.errorString();
    }
    if (!create) {
        log.WriteLog(QStringLiteral("Browser: no web engine: ") + error);
        return nullptr;
    }
    QWidget *widget = nullptr;
    // The module fills `widget` with the widget to embed and returns the view interface
    // separately. The page embeds the widget, and the view goes back to Browsing through MakeView.
    TBrowserView *view = create(ElTabOrviCommunity, &widget);
    // Links that ask for a new window open in the system's default browser, not in a second
    // embedded view.
    view->OnNewWindowLink = [this](const QUrl &url) {
        Guarded(log, [&] {
            browser.Url = url.toString();
            browser.LaunchDefaultBrowser();
        });
    };
    // Refused downloads are only logged.
    view->OnDownloadRefused = [this](const QUrl &url) {
        Guarded(log, [&] { log.WriteLog(QStringLiteral("Browser: download refused: ") + url.toString()); });
    };
    ElTabOrviCommunity->SetBrowserView(widget);
    return view;
}
