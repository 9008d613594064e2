#pragma once
// The extras that the main window owns as one: the version check, the splash screens, the Skype
// profile window and Tell a Friend, with the one queue that keeps their windows from stacking.

#include "extras/GroupMessaging.h"
#include "extras/ProfileDisplay.h"
#include "extras/ScreenQueue.h"
#include "extras/SplashScreens.h"
#include "extras/VersionCheck.h"

#include <functional>

class QObject;
class QTimer;
class TFeatureModes;

struct TExtrasServices {
    TSettingsStore &store;
    TSharedState &shared;
    TTraceLog &log;
    TPrompts &prompts;
    TSkypeControl &skype;
    TPresenceRelay &relay;
    TpvlUrl &launcher;
    TFeatureModes &modes;
    QTimer &TimerDisplaySkypeProfile;
};

class TExtras {
public:
    // Every service must outlive the extras. The modes' advanced-mode step checks the Skype version.
    TExtras(const TExtrasServices &services, QObject *parent);

    // Restores the program's window from the tray and brings it to the front; for every window here.
    void SetBringToFront(const std::function<void()> &bringToFront);

    TScreenQueue Screens;
    TGroupMessaging Group;
    TVersionCheck Version;
    TSplashScreens Splash;
    TProfileDisplay Profile;
};
