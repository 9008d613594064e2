/*
 * Manages the owner's list of help screens, one entry with an Enabled flag per fixed index. A
 * screen is shown only while its entry is enabled, and the user's tick disables it. Each screen
 * goes through the screen queue, which stores the answer and saves the settings once the screen
 * closes. The start-up timer shows the welcome screen and steps the tell-a-friend reminder.
 */
#include "extras/SplashScreens.h"

#include "extras/ExtrasPrompts.h"
#include "extras/GroupMessaging.h"
#include "settings/SettingsStore.h"
#include "shell/FeatureModes.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"

namespace {
constexpr int StartUpScreens = 2;
} // namespace

namespace SplashScreen {

bool Enabled(const TSettingsStore &store, int index) {
    const std::optional<TXMLSplashScreenType> entry = store.CurrentOwner().SplashScreens().Item(index);
    // An index past the end of the list counts as disabled.
    return entry && entry->Enabled();
}

void StoreAnswer(const TSettingsStore &store, int index, bool dontShowAgain) {
    const TXMLSplashScreensType list = store.CurrentOwner().SplashScreens();
    // Entries up to the index are added first, so an answer can be stored for an index the list
    // does not yet have.
    while (list.Count() <= index)
        list.Add();
    list.Item(index)->SetEnabled(!dontShowAgain);
}

} // namespace SplashScreen

TSplashScreens::TSplashScreens(TSettingsStore &store, TSharedState &shared, TTraceLog &log, TPrompts &prompts,
                               TScreenQueue &screens, TFeatureModes &modes, TGroupMessaging &groupMessaging)
    : store(store), shared(shared), log(log), prompts(prompts), screens(screens), modes(modes),
      groupMessaging(groupMessaging) {}

void TSplashScreens::Save() {
    if (!store.SaveSettings().isEmpty()) log.WriteLog(QStringLiteral("Exception"));
}

void TSplashScreens::ShowScreen(int index, const std::function<bool()> &show) {
    screens.Show([this, index, show] {
        if (BringToFront) BringToFront();
        // The shared flag is false while the screen is open; if show throws, the flag stays false
        // and no answer is stored.
        shared.DontShowAgain = false;
        shared.DontShowAgain = show();
        SplashScreen::StoreAnswer(store, index, shared.DontShowAgain);
        Guarded(log, [&] { Save(); });
    });
}

void TSplashScreens::TimerShowStartSplash() {
    try {
        const TXMLSplashScreensType list = store.CurrentOwner().SplashScreens();
        // The list gets at least two entries before any entry is read.
        while (list.Count() < StartUpScreens)
            list.Add();
        if (SplashScreen::Enabled(store, SplashScreen::Welcome)) {
            ShowScreen(SplashScreen::Welcome, [this] {
                return prompts.ShowSplash(
                    {TSplashKind::Welcome, QStringLiteral("Orvi - Welcome New User!"), {}});
            });
        }
        // The reminder does its own counting and showing.
        if (SplashScreen::Enabled(store, SplashScreen::TellAFriendReminder)) groupMessaging.ReminderStep();
    } catch (...) {
        // The screens are a courtesy; the save below runs in every case.
    }
    Guarded(log, [&] { Save(); });
}

void TSplashScreens::ShowBrowserSyncHelp() {
    // Once set, later calls in this run return at once, even while the screen still waits in the
    // queue.
    if (browserSyncHelpShown) return;
    if (SplashScreen::Enabled(store, SplashScreen::BrowserSyncHelp)) {
        browserSyncHelpShown = true;
        ShowScreen(SplashScreen::BrowserSyncHelp, [this] {
            return prompts.ShowSplash({TSplashKind::BrowserSyncHelp,
                                       QStringLiteral("Synchronized Web surfing with a friend!"),
                                       {}});
        });
    }
    Guarded(log, [&] { Save(); });
}

void TSplashScreens::ResetHelpScreens() {
    Guarded(log, [&] {
        const TXMLSplashScreensType list = store.CurrentOwner().SplashScreens();
        // Every entry the list already has is enabled again; none is added.
        for (int index = 0; index < list.Count(); ++index)
            list.Item(index)->SetEnabled(true);
        Save();
    });
}

void TSplashScreens::Tmrfirsttime() {
    try {
        // If reading the owner's setting fails, the mode is left as it is, and the window is still
        // brought to the front.
        if (store.CurrentOwner().AdvancedMode())
            modes.SetAdvancedMode();
        else
            modes.SetBasicMode(false);
    } catch (...) {
        // The window keeps the mode it was created in.
    }
    if (BringToFront) BringToFront();
}

bool TSplashScreens::PresenceNotice(const std::function<bool()> &ask) {
    // With no screen open, the queue runs the question at once inside Show, so the answer can be
    // read by reference and returned. Storing it is then left to the caller.
    if (!screens.Busy()) {
        bool ticked = false;
        screens.Show([&ticked, &ask] { ticked = ask(); });
        return ticked;
    }
    Guarded(log, [&] { log.WriteLog(QStringLiteral("ShowPresenceServerError: waits for the open screen")); });
    // Behind an open screen the question runs later, so it holds its own copy of ask and stores a
    // tick itself, while the call returns false.
    screens.Show([this, ask] {
        if (!ask()) return;
        SplashScreen::StoreAnswer(store, SplashScreen::PresenceNotice, true);
        Guarded(log, [&] { Save(); });
    });
    return false;
}
