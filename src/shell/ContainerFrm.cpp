/*
 * Builds the program's top-level window, takes the main window in as its one child and keeps the
 * tray icon and its menu in step with the main window's state. EmbedMainForm wires the main
 * window's signals to the title, the tray menu, the tray status, notices, closing and raising,
 * then sizes the window and restores the current owner's saved placement. Minimizing becomes
 * hiding through a queued signal, a tray click toggles the window, and the other copy's events
 * raise the window or pass its command line on. At close the placement is stored and the main
 * window's closing sequence runs once, before CloseQuery is emitted.
 */
#include "shell/ContainerFrm.h"

#include "presence/WebPresencePage.h"
#include "settings/Settings5.h"
#include "settings/SettingsStore.h"
#include "shell/Autostart.h"
#include "shell/Icons.h"
#include "shell/Mainfrm.h"
#include "shell/SingleInstance.h"
#include "shell/TrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The least width and height the window keeps while the screen's free area allows them; a restored
// placement is also grown to at least this size.
constexpr QSize ContainerSize(495, 654);

// Room left on the screen for the title bar and borders, which are not known before the window shows.
constexpr QSize FrameAllowance(16, 40);

// The window's smallest size, unless the free area of the screen is smaller (a small screen or a
// large scaling): then the window must still fit whole, frame included, and its pages scroll.
QSize SmallestOn(const QSize &screenArea) {
    // Example: a free area of 1280x600 leaves 1264x560 after the allowance, so the minimum becomes
    // 495x560; a 1920x1040 area leaves the full 495x654.
    return ContainerSize.boundedTo(screenArea - FrameAllowance);
}

QSize FreeAreaOf(const QWidget &window) {
    const QScreen *screen = window.screen();
    // Before the window has a screen, the fallback is the container size plus the allowance, so
    // SmallestOn then yields ContainerSize unchanged.
    return screen ? screen->availableGeometry().size() : ContainerSize + FrameAllowance;
}

// Copies one tray entry's caption, check mark and visibility from the main window's state onto its
// menu action.
void ShowItem(QAction *item, const TTrayMenuState::TItem &state) {
    item->setText(state.caption);
    item->setChecked(state.checked);
    item->setVisible(state.visible);
}
} // namespace

TContainerForm::TContainerForm(QWidget *parent) : QWidget(parent), CoolTrayIcon1(new TTrayIcon(this)) {
    setObjectName(QStringLiteral("ContainerForm"));
    setWindowTitle(tr("Orvi"));
    setWindowIcon(OrviIcons::ProgramIcon());
    setMinimumSize(SmallestOn(FreeAreaOf(*this)));
    // Example: a free area of 1366x728 leaves 1350x688, so the window opens at 540x688 rather than
    // the default 540x700.
    resize(DefaultSize.boundedTo(FreeAreaOf(*this) - FrameAllowance));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Queued, so the hide runs after changeEvent has returned rather than inside the state change.
    connect(this, &TContainerForm::Minimized, this, &TContainerForm::MinimizeToTray, Qt::QueuedConnection);
    connect(CoolTrayIcon1, &TTrayIcon::LeftClicked, this, &TContainerForm::CoolTrayIcon1Click);
}

void TContainerForm::CreateMainForm(const TMainFormServices &services) {
    if (mainForm) return;
    auto *form = new TMainForm(services);
    TTraceLog &log = form->Log();
    Guarded(log, [&] { log.WriteLog(QStringLiteral("2-  back in Container, after created Mainform")); });
    EmbedMainForm(form);
    Guarded(log,
            [&] { log.WriteLog(QStringLiteral("2.1 Finishing in Container create, now showing Mainform")); });
}

bool TContainerForm::EmbedMainForm(TMainForm *form) {
    if (mainForm) return false;
    mainForm = form;
    // setParent and the Qt::Widget flag make the form an ordinary child in the layout instead of a
    // separate window; Qt hides a widget whose parent changes, so it is made visible again.
    form->setParent(this);
    form->setWindowFlags(Qt::Widget);
    layout()->addWidget(form);
    form->setVisible(true);
    CoolTrayIcon1->SetWebStatusActions(form->ElTabPresence->WebStatusActions());
    connect(form, &TMainForm::ContainerCaptionChanged, this, &QWidget::setWindowTitle);
    connect(form, &TMainForm::TrayMenuChanged, this, &TContainerForm::UpdateContainerGUI);
    connect(form, &TMainForm::TrayStatusChanged, this, &TContainerForm::UpdateTrayStatus);
    connect(form, &TMainForm::TrayNotice, CoolTrayIcon1, &TTrayIcon::ShowNotice);
    // Exit goes through close(), so closeEvent runs the closing steps just as the window button
    // does.
    connect(form, &TMainForm::ExitRequested, this, &QWidget::close);
    connect(form, &TMainForm::ContainerNormalRequested, this,
            [this] { setWindowState(windowState() & ~Qt::WindowMinimized); });
    connect(form, &TMainForm::ContainerFrontRequested, this, &TContainerForm::ShowFromTray);
    // A larger desktop font widens the first size, so that the page tabs and the toolbar show whole.
    resize(QSize(std::max(width(), form->WholeBarsWidth()), height())
               .boundedTo(FreeAreaOf(*this) - FrameAllowance));
    // The tray menu needs mainForm set, since two of its actions use it as receiver; the placement
    // comes last and, when one was saved, replaces the size just computed.
    ConnectTrayMenu();
    UpdateContainerGUI();
    UpdateTrayStatus();
    RestorePlacement();
    return true;
}

void TContainerForm::UpdateTrayStatus() {
    if (mainForm) CoolTrayIcon1->ShowStatus(mainForm->TrayStatus());
}

std::optional<QRect> TContainerForm::SavedPlacement(const TXMLMainWindowType &saved,
                                                    const QRect &screenArea) {
    const QPoint origin(saved.Left(), saved.Top());
    const QSize size(saved.Width(), saved.Height());
    // A zero or negative width or height means no record was saved.
    if (size.width() <= 0 || size.height() <= 0) return std::nullopt;
    // Example: a saved 400x500 at (1800,100) on a 1920x1040 area grows to 495x654; its right edge
    // 2294 is past 1919, so it moves left to (1425,100) and keeps its size.
    QRect placement(origin, size.expandedTo(ContainerSize).boundedTo(screenArea.size()));
    // The smallest move that brings the whole window onto the free area (its top left corner when
    // the window is larger than the area).
    placement.moveRight(std::min(placement.right(), screenArea.right()));
    placement.moveBottom(std::min(placement.bottom(), screenArea.bottom()));
    placement.moveLeft(std::max(placement.left(), screenArea.left()));
    placement.moveTop(std::max(placement.top(), screenArea.top()));
    return placement;
}

void TContainerForm::SavePlacement(const TXMLMainWindowType &record, const QRect &placement, bool maximized) {
    record.SetLeft(placement.left());
    record.SetTop(placement.top());
    record.SetWidth(placement.width());
    record.SetHeight(placement.height());
    record.SetMaximized(maximized);
}

void TContainerForm::RestorePlacement() {
    const TXMLMainWindowType saved = mainForm->Settings().CurrentOwner().MainWindow();
    const QRect savedArea(saved.Left(), saved.Top(), saved.Width(), saved.Height());
    // The screen under the centre of the saved area is the one the window was last on; when that
    // screen is gone, the primary screen takes its place.
    const QScreen *screen = QGuiApplication::screenAt(savedArea.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const std::optional<QRect> placement = SavedPlacement(saved, screen->availableGeometry());
    if (!placement) return;
    // The minimum follows the screen the window is placed on, which may differ from the one it was
    // created on.
    setMinimumSize(SmallestOn(screen->availableGeometry().size()));
    setGeometry(*placement);
    // Maximized after the geometry is set, so the saved area becomes the size it returns to on
    // restore.
    if (saved.Maximized()) setWindowState(windowState() | Qt::WindowMaximized);
    placementKnown = true;
}

void TContainerForm::StorePlacement() {
    // A window that was never restored nor shown writes nothing, so the record from an earlier run
    // stays.
    if (!placementKnown) return;
    // A maximized window keeps the size it comes back to when the user restores it.
    SavePlacement(mainForm->Settings().CurrentOwner().MainWindow(),
                  isMaximized() ? normalGeometry() : geometry(), isMaximized());
}

// Presence and auto response go through GuardedTray; the two call actions connect straight to the
// main window's slots, without that guard.
void TContainerForm::ConnectTrayMenu() {
    TTrayIcon &tray = *CoolTrayIcon1;
    connect(tray.TBpopmnEnablePresence, &QAction::triggered, this, [this] {
        GuardedTray("TBpopmnEnablePresenceClick", [this] { mainForm->Presence.TogglePresence(); });
    });
    connect(tray.TBpopmnAutoResponse, &QAction::triggered, this,
            [this] { GuardedTray("TBpopmnAutoResponseClick", [this] { mainForm->ToggleAutoResponder(); }); });
    connect(tray.TBpopmnEnableCallForwarding, &QAction::triggered, mainForm,
            &TMainForm::ToggleCallForwarding);
    connect(tray.TBpopmnEnableCallNotify, &QAction::triggered, mainForm, &TMainForm::ToggleRingNotification);
    connect(tray.TBpopmnOpen, &QAction::triggered, this, &TContainerForm::ShowFromTray);
    connect(tray.TBpopmnExit, &QAction::triggered, this, &QWidget::close);
}

template <class Work> void TContainerForm::GuardedTray(const char *handler, Work &&work) {
    // The log message is the fixed prefix followed by the handler's name.
    Guarded(mainForm->Log(), std::forward<Work>(work),
            QStringLiteral("Exception in ContainerForm >> ") + QLatin1String(handler));
}

void TContainerForm::UpdateContainerGUI() {
    if (!mainForm) return;
    const TTrayMenuState &state = mainForm->TrayMenu();
    TTrayIcon &tray = *CoolTrayIcon1;
    ShowItem(tray.TBpopmnEnablePresence, state.enablePresence);
    ShowItem(tray.TBpopmnAutoResponse, state.autoResponse);
    ShowItem(tray.TBpopmnEnableCallForwarding, state.enableCallForwarding);
    ShowItem(tray.TBpopmnEnableCallNotify, state.enableCallNotify);
    // The web status submenu is shown or hidden through its own menu action.
    tray.TBXChangeWebStatusmnu->menuAction()->setVisible(state.changeWebStatusVisible);
}

void TContainerForm::CoolTrayIcon1Click() {
    // isHidden is also true for a window that was never shown, so the first click from a start in
    // the tray shows it.
    if (isHidden())
        ShowFromTray();
    else
        hide();
}

void TContainerForm::ShowFromTray() {
    // The minimized flag is cleared before show, so a minimized window comes back at its normal or
    // maximized size; raise and activate bring it in front of others.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void TContainerForm::MinimizeToTray() {
    // Without a tray the window stays on the task bar, or it could not be found again.
    if (TTrayIcon::IsAvailable()) hide();
}

bool TContainerForm::CoolTrayIcon1Startup() const {
    return ShowWindowAtStart(StartHidden(), TTrayIcon::IsAvailable());
}

bool TContainerForm::ShowWindowAtStart(bool startHidden, bool trayAvailable) {
    // Only startHidden true with a tray available gives false; each other pair shows the window.
    return !startHidden || !trayAvailable;
}

void TContainerForm::ConnectSingleInstance(TSingleInstance &guard) {
    connect(&guard, &TSingleInstance::InstanceCreated, this, &TContainerForm::JvAppInstances1InstanceCreated);
    connect(&guard, &TSingleInstance::ParametersReceived, this,
            &TContainerForm::JvAppInstances1CmdLineReceived);
    connect(&guard, &TSingleInstance::InstanceDestroyed, this,
            &TContainerForm::JvAppInstances1InstanceDestroyed);
}

void TContainerForm::JvAppInstances1InstanceCreated() {
    // Kept for JvAppInstances1InstanceDestroyed, which puts a window that was in the tray back
    // there.
    ContainerWasVisible = isVisible();
    // A window on the screen or the task bar comes to the front for the other copy's command; one in
    // the tray stays there.
    if (ContainerWasVisible) ShowFromTray();
}

void TContainerForm::JvAppInstances1CmdLineReceived(const QStringList &params) {
    GuardedTray("JvAppInstances1CmdLineReceived", [&] {
        const QString text = JoinForwardedCommandLine(params);
        // An empty joined command line is passed on to nothing.
        if (!text.isEmpty()) mainForm->AcceptWebCommand(text);
    });
}

void TContainerForm::JvAppInstances1InstanceDestroyed() {
    // If the window was not visible when the other copy appeared, it is hidden again once that
    // copy ends.
    if (!ContainerWasVisible) hide();
}

void TContainerForm::closeEvent(QCloseEvent *event) {
    // Closing is always allowed; the steps run once, however many ways the program is asked to end.
    if (!closingStepsDone && mainForm) {
        // The flag is set before the steps, so a close asked for while they run does not start
        // them again; without a main window nothing is stored and the close still goes through.
        closingStepsDone = true;
        GuardedTray("FormClose", [this] { StorePlacement(); });
        GuardedTray("FormCloseQuery", [this] { mainForm->CloseSequence(); });
    }
    event->accept();
    // Emitted on every close event, including those after the steps were done.
    Q_EMIT CloseQuery();
}

void TContainerForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Once shown in this run, the window's place is the user's and is written back at close.
    placementKnown = true;
}

void TContainerForm::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // Only a state change into the minimized state emits; restoring or maximizing does not.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) Q_EMIT Minimized();
}
