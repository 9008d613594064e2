/*
 * Builds the Browser Sync page: three tool bars stacked above a browser area that takes the rest
 * of the page's height. The constructor creates the bars through the Build methods and then lays
 * them out. The address box turns Enter and list choices into AddressAccepted, and each favorites
 * menu item emits FavoriteChosen. SetFavorites refills that menu whenever it is called, and
 * SetBrowserView swaps the placeholder frame, or an earlier view, for the given view and deletes
 * what stood there.
 */
#include "browser/BrowserPage.h"

#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {
// Image index the sync button starts with; it is the index SyncButtonLook gives the idle state.
constexpr int SyncIdleImage = 22;
// Minimum width in pixels, so the expanding address box stays usable when the navigation bar is
// narrow.
constexpr int AddressMinimumWidth = 100;

// The address box. It reports an accepted address once per Enter and once per entry chosen from its
// list. A plain editable combo box would also report when the typed text happens to match a list
// entry as the box loses focus, and report Enter twice in that case.
class TAddressBox : public QComboBox {
public:
    // onAccepted is called for every accepted address, so it must stay callable as long as the box
    // lives.
    TAddressBox(QWidget *parent, std::function<void()> onAccepted)
        : QComboBox(parent), onAccepted(std::move(onAccepted)) {
        setEditable(true);
        lineEdit()->setAccessibleName(tr("Address"));
        // The history is kept by the browsing code, not by the box.
        setInsertPolicy(QComboBox::NoInsert);
        // An activation counts only while the list has been open, so activations without the list
        // are dropped; clearing the flag first keeps one choice to one report.
        connect(this, &QComboBox::activated, this, [this] {
            if (!listOpen) return;
            listOpen = false;
            this->onAccepted();
        });
    }

    // The flag is set before the list appears, so a choice made in it passes the check in the
    // activated handler.
    void showPopup() override {
        listOpen = true;
        QComboBox::showPopup();
    }
    // Clearing listOpen directly here would lose that report; the zero-delay timer runs only once
    // control is back in the event loop, after activated has been handled.
    void hidePopup() override {
        QComboBox::hidePopup();
        // A choice from the list is reported right after the list closes; after that, forget it.
        QTimer::singleShot(0, this, [this] { listOpen = false; });
    }

protected:
    // Enter is consumed here and never reaches QComboBox, so the base class's own Enter handling,
    // with its activated signal, does not happen; every other key passes through unchanged.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            onAccepted();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

private:
    std::function<void()> onAccepted;
    // True from showPopup until either a choice is reported or the event after hidePopup runs.
    bool listOpen = false;
};
} // namespace

// The bars are built before the loop and the layout below, which use their pointers.
TBrowserPage::TBrowserPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ElTabOrviCommunity"));
    pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pageLayout->setSpacing(0);

    BuildSyncBar();
    BuildNavigationBar();
    BuildFavoritesBar();

    // A plain frame painted in the palette's base colour fills the browser area until
    // SetBrowserView replaces it.
    auto *placeholder = Named<QFrame>(this, "WebBrowser");
    placeholder->setFrameShape(QFrame::StyledPanel);
    placeholder->setBackgroundRole(QPalette::Base);
    placeholder->setAutoFillBackground(true);
    WebBrowser = placeholder;

    for (QToolBar *bar : {tbBrowserSync, tbNavigation, tbFavorites})
        LetTabReachToolButtons(bar);
    pageLayout->addWidget(tbBrowserSync);
    pageLayout->addWidget(tbNavigation);
    pageLayout->addWidget(tbFavorites);
    // Stretch 1 on the browser area alone gives it all spare height, while the bars keep their
    // natural height.
    pageLayout->addWidget(WebBrowser, 1);
}

// Every bar gets 16 by 16 icons with captions beside them; the navigation buttons override the
// style one by one.
QToolBar *TBrowserPage::MakeToolBar(const char *name) {
    auto *bar = Named<QToolBar>(this, name);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return bar;
}

// Parented to the page, so the page deletes the action with itself.
QAction *TBrowserPage::MakeAction(const char *name, const QString &caption, const QString &icon) {
    auto *action = new QAction(OrviIcons::Named(icon), caption, this);
    action->setObjectName(QLatin1String(name));
    return action;
}

void TBrowserPage::BuildSyncBar() {
    tbBrowserSync = MakeToolBar("tbBrowserSync");
    // Checkable so the button can show the checked flag of TSyncButtonLook; it starts with the
    // idle caption and image.
    btnSyncBrowser = new QAction(OrviIcons::BrowserImage(SyncIdleImage), tr("Start SYNC"), this);
    btnSyncBrowser->setObjectName(QStringLiteral("btnSyncBrowser"));
    btnSyncBrowser->setCheckable(true);
    edtBrwsSyncUsername = Named<TImageLabel>(tbBrowserSync, "edtBrwsSyncUsername", tr("Select User"));
    edtBrwsSyncUsername->SetElided(true);
    // Expanding, so the partner label takes the bar's spare width.
    edtBrwsSyncUsername->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btnChangeUsername = MakeAction("btnChangeUsername", tr("Change"), QStringLiteral("changeuser"));
    btnChangeUsername->setToolTip(tr("Choose the Skype user to browse with"));

    tbBrowserSync->addAction(btnSyncBrowser);
    tbBrowserSync->addWidget(edtBrwsSyncUsername);
    tbBrowserSync->addAction(btnChangeUsername);
}

void TBrowserPage::BuildNavigationBar() {
    tbNavigation = MakeToolBar("tbNavigation");
    actBack = MakeAction("actBack", tr("Back"), QStringLiteral("back"));
    actForward = MakeAction("actForward", tr("Forward"), QStringLiteral("forward"));
    actStop = MakeAction("actStop", tr("Stop"), QStringLiteral("stop"));
    actRefresh = MakeAction("actRefresh", tr("Refresh"), QStringLiteral("refresh"));
    actHome = MakeAction("actHome", tr("Home"), QStringLiteral("home"));
    actGo = MakeAction("actGo", tr("Go"), QStringLiteral("go"));

    // The box only calls back into the page, which turns each accepted address into
    // AddressAccepted; reading the text is left to the signal's receivers.
    TBXCmbAddress = new TAddressBox(tbNavigation, [this] { Q_EMIT AddressAccepted(); });
    TBXCmbAddress->setObjectName(QStringLiteral("TBXCmbAddress"));
    TBXCmbAddress->setAccessibleName(tr("Address"));
    TBXCmbAddress->setMinimumWidth(AddressMinimumWidth);
    TBXCmbAddress->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The navigation buttons show their pictures only; their captions are their tool tips.
    for (QAction *action : {actBack, actForward, actStop, actRefresh, actHome}) {
        tbNavigation->addAction(action);
        // widgetForAction gives the button the bar just made for the action; the cast skips any
        // other widget or a null result.
        if (auto *button = qobject_cast<QToolButton *>(tbNavigation->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
    tbNavigation->addWidget(TBXCmbAddress);
    tbNavigation->addAction(actGo);
}

void TBrowserPage::BuildFavoritesBar() {
    tbFavorites = MakeToolBar("tbFavorites");
    // The menu belongs to the page and the button only shows it; InstantPopup opens it on any
    // click on the button, not only on an arrow.
    TBXFavoritesList = Named<QMenu>(this, "TBXFavoritesList");
    TBXFavoritesList->setTitle(tr("Favorites"));
    btnFavorites = Named<QToolButton>(tbFavorites, "btnFavorites");
    btnFavorites->setMenu(TBXFavoritesList);
    btnFavorites->setPopupMode(QToolButton::InstantPopup);
    btnFavorites->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnFavorites->setText(tr("Favorites"));
    btnFavorites->setIcon(OrviIcons::Named(QStringLiteral("favorites")));
    TBXAddFavorite = MakeAction("TBXAddFavorite", tr("Add"), QStringLiteral("addfavorite"));
    TBXAddFavorite->setToolTip(tr("Add the address to the favorites"));
    TBXRemoveFavorite = MakeAction("TBXRemoveFavorite", tr("Edit"), QStringLiteral("editfavorites"));
    TBXRemoveFavorite->setToolTip(tr("Edit the favorites"));
    BtnOrviWebTools = Named<QToolButton>(tbFavorites, "BtnOrviWebTools");
    BtnOrviWebTools->setText(tr("Help organize the Skype community"));
    BtnOrviWebTools->setIcon(OrviIcons::Named(QStringLiteral("webtools")));
    BtnOrviWebTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    // The expanding spacer pushes the web-tools button to the far end of the bar.
    auto *spacer = new QWidget(tbFavorites);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tbFavorites->addWidget(btnFavorites);
    tbFavorites->addAction(TBXAddFavorite);
    tbFavorites->addAction(TBXRemoveFavorite);
    tbFavorites->addWidget(spacer);
    tbFavorites->addWidget(BtnOrviWebTools);
}

void TBrowserPage::SetFavorites(const QStringList &addresses) {
    // clear() removes the old items and deletes those the menu owns, which are the ones addAction
    // made; an empty list leaves the menu empty.
    TBXFavoritesList->clear();
    for (const QString &address : addresses) {
        // The shown text doubles each ampersand so none is taken as a shortcut mark: a&b shows as
        // a&b rather than as ab with b underlined. The lambda keeps the undoubled address, so
        // FavoriteChosen carries the text as given.
        QAction *item =
            TBXFavoritesList->addAction(QString(address).replace(QLatin1Char('&'), QStringLiteral("&&")));
        connect(item, &QAction::triggered, this, [this, address] { Q_EMIT FavoriteChosen(address); });
    }
}

void TBrowserPage::SetBrowserView(QWidget *view) {
    // view must not be null. The layout slot is switched before the old area is deleted, so the
    // layout never holds a deleted widget; a second call deletes the view given by the first.
    view->setObjectName(QStringLiteral("WebBrowser"));
    pageLayout->replaceWidget(WebBrowser, view);
    delete WebBrowser;
    WebBrowser = view;
}
