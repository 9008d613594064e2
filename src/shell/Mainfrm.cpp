// The main window's creation, the owner's settings applied to it, saving, and closing.

#include "shell/Mainfrm.h"

#include "browser/BrowserPage.h"
#include "presence/WebStatus.h"
#include "settings/SettingsStore.h"
#include "shell/Autostart.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"
#include "shell/Prompts.h"
#include "shell/SingleInstance.h"

#include <QComboBox>
#include <QTabWidget>

namespace {
constexpr int MinimumSplashScreens = 4;
constexpr int ConnectedImage = 7;
constexpr int NotConnectedImage = 8;
} // namespace

TMainForm::TMainForm(const TMainFormServices &services, QWidget *parent)
    : QMainWindow(parent), SkypeControl1(services.transport), settings(services.settings),
      autostart(services.autostart), parameters(services.parameters),
      log(services.settings, services.logFilePath),
      sentMessages(services.clock,
                   [this](const QByteArray &recipient, const QByteArray &text) {
                       return SkypeControl1.SendIM(recipient, text);
                   }),
      supervisor(SkypeControl1, services.settings, log, services.prompts, state, AttachTimer, PingTimer,
                 *this),
      modes(services.settings, log, services.prompts, state), relay(sentMessages, state.SkypeConnected),
      browser(services.browser, services.prompts),
      Presence(services.settings, state, SkypeControl1, log, relay, tmrTryPresenceAgain, *this, browser),
      AutoResponder(services.settings, state, Contacts, SkypeControl1, log, sentMessages, services.clock,
                    services.prompts, *this),
      Extras({services.settings, state, log, services.prompts, SkypeControl1, relay, browser, modes,
              TimerDisplaySkypeProfile},
             this),
      Mutes(services.settings, SkypeControl1, services.mixer ? *services.mixer : noMixer, log),
      CallTracker(services.settings, state, SkypeControl1, log, services.clock, tmrOnCall),
      Forwarding(services.settings, state, SkypeControl1, log, CallTracker, sentMessages, Mutes,
                 services.prompts, browser, {tmrSendCallForwardResponse, tmrMuteStuff}),
      RingNotify(services.settings, state, log, CallTracker, services.prompts, services.clock,
                 tmrHangupCallNotify) {
    BuildLayout();
    SkypeControl1.AutoReAttach = true;
    ConnectSkypeEvents();
    ConnectControls();
    ConnectCallFeatures();
    ConnectCallControls();
    ConnectPresenceControls();
    ConnectAutoResponderControls();
    ConnectBrowser(services);
    AskPresenceNotice = [&prompts = services.prompts](const QString &caption, const QString &text) {
        return prompts.ShowSplash({TSplashKind::Notice, caption, text});
    };
    SetUpTimers();
    // A failed save is logged with its reason; the user hears of the first one, once the handler
    // that saved has returned.
    settings.OnSaveFailed = [this, &prompts = services.prompts](const QString &problem, bool tellUser) {
        log.WriteLog(QStringLiteral("Settings not saved: ") + problem);
        if (tellUser)
            QTimer::singleShot(0, this, [prompts = &prompts, problem] {
                prompts->Inform(tr("Settings not saved"),
                                tr("Orvi could not save its settings (%1).\n\nThe changes are kept while "
                                   "Orvi runs, and every later change tries again to save them.")
                                    .arg(problem),
                                TPrompts::TIcon::Warning);
            });
    };
    ConnectExtras();
    modes.OnAdvancedModeShown = [this](bool advanced) { ShowAdvancedMode(advanced); };
    modes.OnSwitchNotice = [this](const QString &text) { Q_EMIT TrayNotice(text); };

    // 1. The list of sent messages is the member above, empty.
    // 2. The connection state, the first page and an empty address box.
    ShowConnection(false);
    ElPageControl1->setCurrentIndex(0);
    ElTabOrviCommunity->TBXCmbAddress->clearEditText();
    // 3. The trace log of this run.
    log.Start();
    // 4.
    log.WriteLog(QStringLiteral("1.0- made it to Main. create"));
    log.WriteLog(QStringLiteral("1.0- Current Owner: ") + settings.CurrentOwner().SkypeHandle());
    // 5.
    ResetRunTimeState();
    // 6 and 7. The program's own parameters, glued together, are a page command.
    if (!parameters.isEmpty()) AcceptWebCommand(JoinOwnCommandLine(parameters));
    // 8.
    StartVersionAndSplashTimers();
    // 9.
    log.WriteLog(QStringLiteral("1.2- Advanced mode?: ") +
                 TTraceLog::Bool(settings.CurrentOwner().AdvancedMode()));
    log.WriteLog(QStringLiteral("1.4-  is it first time?: ") +
                 TTraceLog::Bool(settings.SettingsRoot().FirstTime()));
    // 10.
    FirstTimeSteps();
    // 11.
    LoadBrowserStartPage();
    // 12.
    ApplyOwnerSettings();
    // 13.
    log.WriteLog(QStringLiteral("1.7- Exiting Mainform.create"));
    // 14.
    supervisor.StartAttachCycle();
}

TMainForm::~TMainForm() {
    settings.OnSaveFailed = nullptr;
}

void TMainForm::SetUpTimers() {
    const struct {
        QTimer *timer;
        const char *name;
        int intervalMs;
    } timers[] = {{&AttachTimer, "AttachTimer", 2000},
                  {&PingTimer, "PingTimer", 2000},
                  {&TimerCheckVersion, "TimerCheckVersion", 8000},
                  {&TimerShowStartSplash, "TimerShowStartSplash", 15000},
                  {&Tmrfirsttime, "Tmrfirsttime", 3000},
                  {&TimerDisplaySkypeProfile, "TimerDisplaySkypeProfile", 1000},
                  {&tmrTryPresenceAgain, "tmrTryPresenceAgain", 45000},
                  {&tmrOnCall, "tmrOnCall", 30000},
                  {&tmrSendCallForwardResponse, "tmrSendCallForwardResponse", 10000},
                  {&tmrMuteStuff, "tmrMuteStuff", 1000},
                  {&tmrHangupCallNotify, "tmrHangupCallNotify", 2000}};
    for (const auto &entry : timers) {
        entry.timer->setObjectName(QLatin1String(entry.name));
        entry.timer->setInterval(entry.intervalMs);
    }
    PingTimer.setSingleShot(true);
    connect(&AttachTimer, &QTimer::timeout, this, &TMainForm::AttachTimerTimer);
    connect(&PingTimer, &QTimer::timeout, this, &TMainForm::PingTimerTimer);
}

void TMainForm::ResetRunTimeState() {
    state = TSharedState{};
    supervisor.Reset();
    modes.BasicModeConfirmed = false;
}

void TMainForm::StartVersionAndSplashTimers() {
    TimerCheckVersion.start();
    TimerShowStartSplash.start(20000);
}

void TMainForm::FirstTimeSteps() {
    const TXMLSettingsType root = settings.SettingsRoot();
    if (!root.FirstTime()) return;
    root.SetFirstTime(false);
    Tmrfirsttime.setSingleShot(true);
    Tmrfirsttime.start();
}

void TMainForm::ApplyOwnerSettings() {
    // Another owner's records come in force with these settings: the call ids of the one before mean
    // nothing any more.
    CallTracker.ForgetCalls();
    Guarded(log, [&] { modes.LookUpTabIndexes(); });
    try {
        const TXMLOwnerType owner = settings.CurrentOwner();
        if (owner.SkypeHandle().isEmpty()) owner.SetAdvancedMode(false);
    } catch (...) {
        // An owner that cannot be put in basic mode keeps its mode.
    }
    Guarded(log, [&] {
        if (settings.CurrentOwner().AdvancedMode())
            modes.SetAdvancedMode();
        else
            modes.SetBasicMode(false);
    });
    try {
        const TXMLSplashScreensType splashScreens = settings.CurrentOwner().SplashScreens();
        while (splashScreens.Count() < MinimumSplashScreens)
            splashScreens.Add();
    } catch (...) {
        // The splash screens then show with their defaults.
    }
    RefreshWindow();
    log.WriteLog(QStringLiteral("1.6- Saving settings"));
    SaveSettings();
}

void TMainForm::SaveSettings() {
    settings.SaveSettings(); // a failure is told through OnSaveFailed
}

void TMainForm::ShowConnection(bool connected) {
    TImageLabel *panel = TBXStatusBarPanels[0];
    panel->SetText(connected ? tr("Connected to Skype") : tr("Not Connected to Skype"));
    panel->SetImage(OrviIcons::BrowserImage(connected ? ConnectedImage : NotConnectedImage));
    trayStatus.attached = connected;
    Q_EMIT TrayStatusChanged();
}

void TMainForm::SetContainerCaption(const QString &caption) {
    Q_EMIT ContainerCaptionChanged(caption);
}

void TMainForm::AcceptWebCommand(const QString &text) {
    log.WriteLog(QStringLiteral("AcceptWebCommand: ") + text);
    PageCommands->AcceptWebCommand(text);
}

void TMainForm::CloseSequence() {
    closing = true;
    // Skype may be slow to answer, or gone: no closing step waits long for it.
    SkypeControl1.SetSendTimeLimit(TSessionSupervisor::ClosingSendTimeLimitMs);
    // Screens that wait for their turn are not shown any more.
    Extras.Screens.DropWaiting();
    // The speakers and the microphone as the user had them.
    Guarded(log, [&] { Mutes.RestoreAll(); });
    Presence.PublishClosingOffline();
    supervisor.Close();
    SetRunEntry(autostart, log, !settings.SettingsRoot().LaunchOnStartUp());
    // The offline update was started first; it gets a short chance to arrive before the program ends.
    WaitForPresenceUpdates();
}

void TMainForm::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    Guarded(log,
            [&] { log.WriteLog(QStringLiteral("3.0- In Main Form showing Mainform:  TMainForm.FormShow")); });
}
