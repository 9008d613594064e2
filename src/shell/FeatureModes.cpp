/*
 * Keeps the current owner's feature settings consistent as the user switches between basic and
 * advanced mode, shows or hides feature pages and toggles features from the tray. The owner is
 * fetched anew from the settings store on each call, and every write goes through Require, which
 * throws when the store reports the value unwritten. LookUpTabIndexes must run first, since the
 * mode, page and tray methods all use the three indexes it finds. Mode changes are reported
 * through OnAdvancedModeShown when it is set, switch notices through OnSwitchNotice, and
 * UpdateTrayMenuState turns the settings into the tray menu's captions, checks and visibility.
 */
#include "shell/FeatureModes.h"

#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "sysutil/CallHook.h"

#include <stdexcept>

namespace {
void Require(bool written) {
    // A failed write throws, so the steps after it in the same method do not run.
    if (!written) throw std::runtime_error("setting not written");
}
} // namespace

TFeatureModes::TFeatureModes(TSettingsStore &settings, TTraceLog &log, TPrompts &prompts, TSharedState &state)
    : settings(settings), log(log), prompts(prompts), state(state) {}

QString TFeatureModes::AdvancedCaption(bool advanced) {
    return advanced ? QStringLiteral("Advanced ON ") : QStringLiteral("Advanced OFF ");
}

TXMLOwnerType TFeatureModes::Owner() const {
    return settings.CurrentOwner();
}

void TFeatureModes::LookUpTabIndexes() {
    const TXMLOrviTabsType tabs = Owner().OrviTabs();
    // Each page is found by its name in the owner's tab list, so the indexes follow the stored
    // order of the pages.
    AutoResponderTabIndex = tabs.IndexOfTab(QStringLiteral("ElTabAutoresponder"));
    CallForwardingTabIndex = tabs.IndexOfTab(QStringLiteral("ElTabCallForwarding"));
    BrowserSyncTabIndex = tabs.IndexOfTab(QStringLiteral("ElTabOrviCommunity"));
    log.WriteLog(QStringLiteral("1.1- MainCreate >> 3 tab indexes are: %1,%2,%3")
                     .arg(AutoResponderTabIndex)
                     .arg(CallForwardingTabIndex)
                     .arg(BrowserSyncTabIndex));
}

bool TFeatureModes::TabVisible(int index) const {
    const std::optional<TXMLOrviTabType> entry = Owner().OrviTabs().Item(index);
    // An index with no entry in the list counts as a hidden page.
    return entry && entry->Visible();
}

void TFeatureModes::SetTabVisible(int index, bool visible) {
    // An index with no entry is skipped without writing anything.
    if (const std::optional<TXMLOrviTabType> entry = Owner().OrviTabs().Item(index))
        Require(entry->SetVisible(visible));
}

void TFeatureModes::SetFeatureTabsVisible(bool visible) {
    for (int index : {BrowserSyncTabIndex, AutoResponderTabIndex, CallForwardingTabIndex})
        SetTabVisible(index, visible);
}

void TFeatureModes::SetAdvancedMode() {
    // The version check runs only when a Skype version is known and a check is set, and before the
    // mode is written.
    if (!state.SkypeVersion.isEmpty() && CheckSkypeVersion) CheckSkypeVersion();
    Require(Owner().SetAdvancedMode(true));
    if (OnAdvancedModeShown) OnAdvancedModeShown(true);
    SetFeatureTabsVisible(true);
}

void TFeatureModes::SetBasicMode(bool ask) {
    // After one yes, the question is not asked again for the life of this object.
    if (ask && !BasicModeConfirmed) {
        if (!prompts.Confirm(QStringLiteral("Orvi"),
                             QStringLiteral("Basic mode turns off all features excpet Web Presence. Do you "
                                            "want to proceed?"))) {
            // ToggleAdvancedMode has already stored basic mode, so declining stores advanced mode
            // again and leaves the features and pages as they were.
            Require(Owner().SetAdvancedMode(true));
            if (OnAdvancedModeShown) OnAdvancedModeShown(true);
            return;
        }
        BasicModeConfirmed = true;
    }
    const TXMLOwnerType owner = Owner();
    Require(owner.SetAdvancedMode(false));
    if (OnAdvancedModeShown) OnAdvancedModeShown(false);
    // Basic mode turns off the auto responder, call forwarding and ring notification and hides the
    // three feature pages; the Web Presence page is left as it is.
    Require(owner.AutoRespond().SetAutoRespond_Enabled(false));
    Require(owner.CallForwarding().SetCallForwarding_Enabled(false));
    Require(owner.CallForwarding().NotifyByRingMyRegularPhone().SetEnabled(false));
    SetFeatureTabsVisible(false);
}

void TFeatureModes::CheckFeatureTabs() {
    // Advanced mode drops to basic only when none of the three feature pages is visible; no
    // feature or page is changed here. Example: auto responder hidden but browser sync visible
    // returns at once, mode unchanged.
    for (int index : {AutoResponderTabIndex, CallForwardingTabIndex, BrowserSyncTabIndex})
        if (TabVisible(index)) return;
    Require(Owner().SetAdvancedMode(false));
    if (OnAdvancedModeShown) OnAdvancedModeShown(false);
}

void TFeatureModes::ToggleAdvancedMode() {
    const bool advanced = !Owner().AdvancedMode();
    // The new mode is written and shown first; SetAdvancedMode and SetBasicMode then write it
    // again, and a declined basic mode turns it back.
    Require(Owner().SetAdvancedMode(advanced));
    if (OnAdvancedModeShown) OnAdvancedModeShown(advanced);
    if (advanced)
        SetAdvancedMode();
    else
        SetBasicMode(true);
}

void TFeatureModes::ShowWebPresenceTab(bool checked) {
    // Looked up on each call, as it is not among the three stored indexes.
    const int index = Owner().OrviTabs().IndexOfTab(QStringLiteral("ElTabPresence"));
    SetTabVisible(index, checked);
}

void TFeatureModes::ShowBrowserSyncTab(bool checked) {
    SetTabVisible(BrowserSyncTabIndex, checked);
    // The page is read back after the write, so an index with no entry leads to CheckFeatureTabs.
    if (TabVisible(BrowserSyncTabIndex))
        SetAdvancedMode();
    else
        CheckFeatureTabs();
}

void TFeatureModes::ShowAutoResponderTab(bool checked) {
    ShowOrHideFeatureTab(AutoResponderTabIndex, checked,
                         QStringLiteral("Hiding the Auto-Responder Tab turns off the "
                                        "Auto-Responder. Do you want to hide the tab?"),
                         [this] { Require(Owner().AutoRespond().SetAutoRespond_Enabled(false)); });
}

void TFeatureModes::ShowCallForwardingTab(bool checked) {
    ShowOrHideFeatureTab(CallForwardingTabIndex, checked,
                         QStringLiteral("Hiding the Call-Forwarding Tab turns off the "
                                        "Call-Forwarding. Do you want to hide the tab?"),
                         [this] {
                             const TXMLCallForwardingType forwarding = Owner().CallForwarding();
                             Require(forwarding.SetCallForwarding_Enabled(false));
                             Require(forwarding.NotifyByRingMyRegularPhone().SetEnabled(false));
                         });
}

// Showing a feature page switches to advanced mode; hiding it asks first, because it turns the
// feature off.
void TFeatureModes::ShowOrHideFeatureTab(int tabIndex, bool checked, const QString &question,
                                         const std::function<void()> &turnFeatureOff) {
    if (checked) {
        SetTabVisible(tabIndex, true);
        SetAdvancedMode();
        return;
    }
    // Declining leaves both the page and its feature as they were.
    if (!prompts.Confirm(QStringLiteral("Orvi"), question)) return;
    SetTabVisible(tabIndex, false);
    turnFeatureOff();
    // Hiding the last visible feature page drops the mode to basic.
    CheckFeatureTabs();
}

void TFeatureModes::ToggleAutoResponder() {
    const TXMLAutoRespondType autoRespond = Owner().AutoRespond();
    Require(autoRespond.SetAutoRespond_Enabled(!autoRespond.AutoRespond_Enabled()));
}

void TFeatureModes::ToggleCallForwarding() {
    // The version check decides from Skype's major and minor version numbers.
    if (!state.SkypeVersionOK) {
        prompts.Inform(QStringLiteral("Orvi web buttons"),
                       QStringLiteral("Call Forwarding only works with version 1.3 or later of Skype. Please "
                                      "download most recent version"),
                       TPrompts::TIcon::Warning);
        return;
    }
    const TXMLCallForwardingType forwarding = Owner().CallForwarding();
    const bool on = !forwarding.CallForwarding_Enabled();
    // Example: forwarding off and notify on gives on true and notifyWasOn true; forwarding is
    // written on, notify off, and a notice names Call Notify. Turning forwarding off leaves notify
    // as it was.
    const bool notifyWasOn = forwarding.NotifyByRingMyRegularPhone().Enabled();
    Require(forwarding.SetCallForwarding_Enabled(on));
    if (!on) return;
    Require(forwarding.NotifyByRingMyRegularPhone().SetEnabled(false));
    if (notifyWasOn) TellOtherSwitchedOff(QStringLiteral("Call Notify"));
}

void TFeatureModes::ToggleRingNotification() {
    const TXMLCallForwardingType forwarding = Owner().CallForwarding();
    // Mirrors ToggleCallForwarding: turning notify on turns forwarding off and names it only if it
    // had been on.
    const bool on = !forwarding.NotifyByRingMyRegularPhone().Enabled();
    const bool forwardingWasOn = forwarding.CallForwarding_Enabled();
    Require(forwarding.NotifyByRingMyRegularPhone().SetEnabled(on));
    if (!on) return;
    Require(forwarding.SetCallForwarding_Enabled(false));
    if (forwardingWasOn) TellOtherSwitchedOff(QStringLiteral("Call Forwarding"));
}

void TFeatureModes::TellOtherSwitchedOff(const QString &turnedOff) {
    // The same text goes to the trace log and to OnSwitchNotice.
    const QString text = turnedOff + QStringLiteral(" is now off: Call Forwarding and Call Notify cannot both be on.");
    log.WriteLog(QStringLiteral("Tray switch: ") + text);
    CallHook(OnSwitchNotice, text);
}

void TFeatureModes::UpdateTrayMenuState(TTrayMenuState &tray) {
    log.WriteLog(QStringLiteral("1.2.5.1 beginning to UpdateContainerGUI Menu"));
    Guarded(
        log,
        [&] {
            const TXMLOwnerType owner = Owner();
            log.WriteLog(QStringLiteral("1.2.5.2 Current Owner: ") + owner.SkypeHandle());
            // Built in a copy and assigned at the end, so a failure midway leaves the tray state
            // as it was.
            TTrayMenuState next = tray;
            const bool presence = owner.Presence().BroadcastPresenceOn();
            next.enablePresence.caption =
                presence ? QStringLiteral("Web Presence ON") : QStringLiteral("Web Presence OFF");
            next.enablePresence.checked = presence;
            const bool autoRespond = owner.AutoRespond().AutoRespond_Enabled();
            next.autoResponse.caption =
                autoRespond ? QStringLiteral("Auto Response ON") : QStringLiteral("Auto Response OFF");
            next.autoResponse.checked = autoRespond;
            const TXMLCallForwardingType forwarding = owner.CallForwarding();
            const bool forwardingOn = forwarding.CallForwarding_Enabled();
            // Notify is shown on only while forwarding is off, so the two items are never checked
            // together.
            const bool notifyOn = !forwardingOn && forwarding.NotifyByRingMyRegularPhone().Enabled();
            next.enableCallForwarding.caption =
                forwardingOn ? QStringLiteral("Call Forwarding ON") : QStringLiteral("Call Forwarding OFF");
            next.enableCallForwarding.checked = forwardingOn;
            next.enableCallNotify.caption =
                notifyOn ? QStringLiteral("Call Notify ON") : QStringLiteral("Call Notify OFF");
            next.enableCallNotify.checked = notifyOn;
            tray = next;
        },
        QStringLiteral("Exception error in UpdateContainerGUI"));
    Guarded(
        log,
        [&] {
            const TXMLOwnerType owner = Owner();
            // The web status submenu follows WebPresenceOn, while the presence item's check
            // follows BroadcastPresenceOn.
            tray.changeWebStatusVisible = owner.Presence().WebPresenceOn();
            tray.autoResponse.visible = TabVisible(AutoResponderTabIndex);
            // Both call items follow the Call Forwarding page's visibility.
            const bool calls = TabVisible(CallForwardingTabIndex);
            tray.enableCallForwarding.visible = calls;
            tray.enableCallNotify.visible = calls;
        },
        QStringLiteral("Exception in ContainerForm >> UpdateContainerGUI"));
}
