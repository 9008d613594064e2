#pragma once
// The start-up and help screens: the welcome screen some seconds after start, the browser-sync help
// the first time its tab shows in a run, the presence server notice, each with "Don't show this
// screen again" stored per Skype user in the owner's SplashScreens list; resetting them; the first
// start's display of the window; and the rule that one screen shows at a time.

#include "extras/ScreenQueue.h"

#include <functional>

class TFeatureModes;
class TGroupMessaging;
class TPrompts;
class TSettingsStore;
class TTraceLog;
struct TSharedState;

// Entries of the owner's SplashScreens list.
namespace SplashScreen {
inline constexpr int Welcome = 0;
inline constexpr int TellAFriendReminder = 1;
inline constexpr int PresenceNotice = 2;
inline constexpr int BrowserSyncHelp = 3;

// Entry `index` is enabled; a list too short to hold it shows nothing.
bool Enabled(const TSettingsStore &store, int index);
// Stores the answer of a screen's "Don't show this screen again" box.
void StoreAnswer(const TSettingsStore &store, int index, bool dontShowAgain);
} // namespace SplashScreen

class TSplashScreens {
public:
    TSplashScreens(TSettingsStore &store, TSharedState &shared, TTraceLog &log, TPrompts &prompts,
                   TScreenQueue &screens, TFeatureModes &modes, TGroupMessaging &groupMessaging);

    // Restores the program's window from the tray and brings it to the front.
    std::function<void()> BringToFront;

    static constexpr int StartSplashIntervalMs = 20000;

    // The start-up timer's one tick: the welcome screen and the tell-a-friend reminder's count.
    void TimerShowStartSplash();
    // Each time the Browser Sync tab is shown; the help shows at most once per run.
    void ShowBrowserSyncHelp();
    // Help > Reset Help Screens: every screen on again.
    void ResetHelpScreens();
    // The first start's tick: the owner's window mode applied, the window in front.
    void Tmrfirsttime();
    // The presence server notice: `ask` shows it and answers whether the box was ticked. Shown now
    // when no other screen is open, and then the answer is returned; otherwise it waits its turn, false
    // is returned, and the late answer is stored in the notice's entry here.
    bool PresenceNotice(const std::function<bool()> &ask);

private:
    // Shows a screen through the queue; its box's answer goes to entry `index`, then the save.
    void ShowScreen(int index, const std::function<bool()> &show);
    void Save();

    TSettingsStore &store;
    TSharedState &shared;
    TTraceLog &log;
    TPrompts &prompts;
    TScreenQueue &screens;
    TFeatureModes &modes;
    TGroupMessaging &groupMessaging;
    bool browserSyncHelpShown = false;
};
