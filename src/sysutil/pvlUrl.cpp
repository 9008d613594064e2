/*
 * Opens Url in the default browser through the source and tells the user only when a registered
 * browser failed to start; NoBrowser passes back silently.
 */
#include "sysutil/pvlUrl.h"

#include "shell/Prompts.h"

TpvlUrl::TpvlUrl(const TDefaultBrowserSource &source, TPrompts &prompts) : source(source), prompts(prompts) {}

TpvlUrl::TLaunchResult TpvlUrl::LaunchDefaultBrowser() {
    const TLaunchResult result = source.OpenInBrowser(Url);
    if (result == TLaunchResult::Failed)
        prompts.Inform(QStringLiteral("Orvi"), QStringLiteral("Couldn't launch default browser"),
                       TPrompts::TIcon::Error);
    return result;
}
