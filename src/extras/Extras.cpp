/*
 * Builds the extras in the order the header declares them: Screens first, because every other
 * extra takes it, and Group before Splash, which takes Group. The constructor then links the
 * feature modes' Skype-version step and Tell a Friend's product-site link to the objects that
 * carry them out.
 */
#include "extras/Extras.h"

#include "presence/SiteDefaults.h"
#include "shell/FeatureModes.h"
#include "sysutil/pvlUrl.h"

TExtras::TExtras(const TExtrasServices &s, QObject *parent)
    : Screens(s.log), Group(s.store, s.shared, s.log, s.prompts, s.skype, Screens),
      Version(s.store, s.shared, s.log, s.prompts, Screens, s.relay, s.launcher, parent),
      Splash(s.store, s.shared, s.log, s.prompts, Screens, s.modes, Group),
      Profile(s.store, s.log, s.prompts, s.skype, Screens, s.launcher, s.TimerDisplaySkypeProfile) {
    s.modes.CheckSkypeVersion = [this] { Version.CheckSkypeVersion(); };
    TpvlUrl &launcher = s.launcher;
    // The launcher is captured by reference, so it must outlive Group, as every service must.
    Group.OpenProductSite = [&launcher] {
        launcher.Url = SiteDefaults::ProductSiteUrl() + QLatin1Char('/');
        launcher.LaunchDefaultBrowser();
    };
}

void TExtras::SetBringToFront(const std::function<void()> &bringToFront) {
    Group.BringToFront = bringToFront;
    Version.BringToFront = bringToFront;
    Splash.BringToFront = bringToFront;
    Profile.BringToFront = bringToFront;
}
