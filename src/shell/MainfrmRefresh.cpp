// The window refresh that brings every control in line with the settings, the page update, the mode
// button, the View menu and the tray switches.

#include "shell/Mainfrm.h"

#include "autorespond/AutoResponderPage.h"
#include "browser/BrowserPage.h"
#include "calls/CallForwardingPage.h"
#include "presence/WebPresencePage.h"
#include "settings/SettingsStore.h"
#include "shell/Autostart.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

// Rebuilds every page from the settings in a fixed order, writing a numbered trace line after each
// step, so a log that stops at one number shows which step was running. Any exception stops the
// remaining steps, is caught here and logged, and does not leave the method; the closing trace
// line below is written in either case. RefreshPresencePage runs twice, once early and again after
// the advanced mode and autoresponder steps.
void TMainForm::RefreshWindow() {
    // Reads the handle afresh for each trace line, so every line shows the owner current when it
    // is written.
    const auto handle = [this] { return settings.CurrentOwner().SkypeHandle(); };
    try {
        log.WriteLog(QStringLiteral("1.2.1- Starting update GUI"));
        UpdateTabs();
        log.WriteLog(QStringLiteral("1.2.2- done updating tabs"));
        RefreshFavorites();
        log.WriteLog(QStringLiteral("1.2.3- done updating Favorites"));
        RefreshPresencePage();
        log.WriteLog(QStringLiteral("1.2.4- done updating Web PResence buttons"));
        RefreshResponseMessages();
        log.WriteLog(QStringLiteral("1.2.5- done updating Message list"));
        UpdateContainerGUI();
        log.WriteLog(QStringLiteral("1.2.6- done updating Container GUI"));
        // The balance caption comes from Forwarding, not from the settings.
        ElTabCallForwarding->lblSkypeOutBalance->SetCaption(Forwarding.BalanceCaption());
        log.WriteLog(QStringLiteral("1.2.7- Going into User relevant GUI updating"));
        log.WriteLog(QStringLiteral("1.2.8- username is: ") + handle());
        // Button check and caption follow the current owner's stored advanced mode, whatever they
        // showed before.
        ShowAdvancedMode(settings.CurrentOwner().AdvancedMode());
        RefreshAutoResponderPage();
        // The check mark is reset to the stored setting on every refresh.
        TBMnuLaunchOnStartUp->setChecked(settings.SettingsRoot().LaunchOnStartUp());
        RefreshPresencePage();
        log.WriteLog(QStringLiteral("1.2.9- going into call forwarding GUI stuff. username is: ") + handle());
        RefreshCallForwardingPage();
        log.WriteLog(QStringLiteral("1.2.11- done GUI update.   username is: ") + handle());
    } catch (...) {
        Guarded(log, [&] {
            log.WriteLog(QStringLiteral("3.6!!!!!!!- Got exception error"));
            log.WriteLog(QStringLiteral("Exception"));
        });
    }
    // Reached whether the steps above finished or threw.
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("1.2.12- done with user related stuff, update miscelaneous gui stuff"));
    });
}

// For each of three feature pages, shows or hides its tab as modes says and sets the View menu
// item's check to match. The web presence page is not in the list, so its tab and menu item are
// not touched here; its page is the one shown when the displayed tab is hidden.
void TMainForm::UpdateTabs() {
    Guarded(log, [&] {
        const struct {
            int index;
            QWidget *page;
            QAction *item;
        } featurePages[] = {{modes.AutoResponderTabIndex, ElTabAutoresponder, mnuTabAutoResponder},
                            {modes.CallForwardingTabIndex, ElTabCallForwarding, mnuTabCallForwarding},
                            {modes.BrowserSyncTabIndex, ElTabOrviCommunity, mnuTabOrviCommunity}};
        for (const auto &feature : featurePages) {
            const bool visible = modes.TabVisible(feature.index);
            // The tab index is looked up on each pass, since it is a position in the tab bar, not
            // a fixed number.
            const int tab = ElPageControl1->indexOf(feature.page);
            const bool displayed = ElPageControl1->currentIndex() == tab;
            // Leave the page before its tab goes, so the tab bar does not pick another page itself.
            if (displayed && !visible) ElPageControl1->setCurrentWidget(ElTabPresence);
            ElPageControl1->setTabVisible(tab, visible);
            // The menu check always ends up equal to the tab's visibility, even when the user's
            // click set it otherwise.
            feature.item->setChecked(visible);
        }
    });
}

// The caption comes from the same flag as the check state, so the two cannot disagree.
void TMainForm::ShowAdvancedMode(bool advanced) {
    btnAdvancedMode->setChecked(advanced);
    btnAdvancedMode->setText(TFeatureModes::AdvancedCaption(advanced));
}

void TMainForm::RefreshFavorites() {
    const TXMLFavoritesListType favorites = settings.CurrentOwner().FavoritesList();
    QStringList addresses;
    // An item with no value becomes an empty string, so the list passed on has exactly Count()
    // entries, in order.
    for (int i = 0; i < favorites.Count(); ++i)
        addresses.append(favorites.Item(i).value_or(QString()));
    ElTabOrviCommunity->SetFavorites(addresses);
}

void TMainForm::RefreshResponseMessages() {
    // The message list AutoResponder returns is handed straight to the autoresponder page.
    Guarded(log, [&] { ElTabAutoresponder->Show(AutoResponder.RefreshResponseMessages()); });
}

void TMainForm::UpdateContainerGUI() {
    // The tray menu is brought in line with modes first; TrayMenuChanged then tells listeners it
    // is ready to be read.
    modes.UpdateTrayMenuState(trayMenu);
    Q_EMIT TrayMenuChanged();
}

void TMainForm::RefreshAutoResponderPage() {
    // Only the enable flag is applied here; the rules' contents are not reloaded.
    ElTabAutoresponder->EnableRules(settings.CurrentOwner().AutoRespond().AutoRespond_Enabled());
}

// Fills the call forwarding page from the current owner's settings and keeps two rules on the way:
// the ring notification is switched off while forwarding is on, and the Skype-user target is
// enabled exactly when the phone target is not. The page's controls are then enabled to match, and
// the ring counts are set without firing their change handler.
void TMainForm::RefreshCallForwardingPage() {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    const TXMLNotifyByRingMyRegularPhoneType ring = forwarding.NotifyByRingMyRegularPhone();
    const TXMLForwardToPSTNType pstn = forwarding.ForwardToPSTN();
    const TXMLForwardToSkypeUserType skypeUser = forwarding.ForwardToSkypeUser();
    TCallForwardingPage &page = *ElTabCallForwarding;

    // This one flag also decides which controls are usable below.
    const bool forwardingOn = forwarding.CallForwarding_Enabled();
    page.chkrdoForwardCalls->setChecked(forwardingOn);
    // Forwarding and the ring notification are never both on.
    if (forwardingOn) ring.SetEnabled(false);
    // Example: forwarding on while the ring is stored as on: the rule above has already switched
    // it off, so this box shows unchecked and, further down, the home phone controls are disabled.
    page.chkRingMyHomePhone->setChecked(ring.Enabled());
    page.elEdtRingHome->setText(ring.Number());
    page.ElRdoEnableFwrdPSTN->setChecked(pstn.Enabled());
    // Exactly one target is in force.
    skypeUser.SetEnabled(!pstn.Enabled());
    // Example: phone target off and Skype target also stored as off: the rule above enables the
    // Skype target, so exactly one of the two buttons shows checked.
    page.ElRdoEnableFwrdSkype->setChecked(skypeUser.Enabled());
    page.elEdtFrwdPSTN->setText(pstn.Number());
    page.elEdtFrwdSkypeUsername->setText(skypeUser.SkypeUser());
    const bool allCalls = forwarding.ForwardAllCalls();
    // Both buttons follow one flag, so exactly one of them is checked.
    page.ElRdoFwrdAllCalls->setChecked(allCalls);
    page.ElRdoFwrdOnlycertainContacts->setChecked(!allCalls);
    page.elchkMuteSpeakers->setChecked(forwarding.MuteSpeakers());

    // The contact list is rebuilt on each refresh.
    FillForwardContacts();

    for (QWidget *control : std::initializer_list<QWidget *>{
             page.ElRdoEnableFwrdPSTN, page.ElRdoEnableFwrdSkype, page.ElRdoFwrdAllCalls,
             page.ElRdoFwrdOnlycertainContacts, page.elchkMuteSpeakers, page.grpCallfrwList})
        control->setEnabled(forwardingOn);
    // The phone number can be changed only with the phone target chosen, and the Skype name only
    // with the other one; both read the check state just set.
    page.btnChangePSTN->setEnabled(forwardingOn && page.ElRdoEnableFwrdPSTN->isChecked());
    page.btnChangeSkypeUsername->setEnabled(forwardingOn && !page.ElRdoEnableFwrdPSTN->isChecked());
    // Picking contacts makes sense only when not forwarding all calls.
    page.lstBoxContacts->setEnabled(forwardingOn && !allCalls);
    page.btnAddContacts->setEnabled(forwardingOn && !allCalls);

    {
        // Shown without their change handler: it saves all three boxes, and would save them half set.
        const QSignalBlocker notifyRings(page.spnNotifyRing), pstnRings(page.spnFrwRingsPSTN),
            skypeRings(page.spnFrwRingsSkype);
        page.spnNotifyRing->setValue(ring.RingsBeforeHangup());
        page.spnFrwRingsPSTN->setValue(pstn.RingsBeforeHangup());
        // The blockers are released at the closing brace, so later changes made by the user reach
        // the handler again.
        page.spnFrwRingsSkype->setValue(skypeUser.RingsBeforeHangup());
    }
    // Read back from the box, which already carries the forwarding rule, so the home phone
    // controls are off whenever forwarding is on.
    const bool ringOn = page.chkRingMyHomePhone->isChecked();
    for (QWidget *control : std::initializer_list<QWidget *>{page.btnChangeHomePhone, page.ElLabel1,
                                                             page.spnNotifyRing, page.ElLabel2})
        control->setEnabled(ringOn);
}

// Clears the contact list and adds one item for each forwarded handle found in the contact cache,
// with its status image and its label in lower case. A handle missing from the cache is skipped,
// so the list can be shorter than the stored one; each contact's lookup runs in its own Guarded
// call.
void TMainForm::FillForwardContacts() {
    QListWidget *list = ElTabCallForwarding->lstBoxContacts;
    // Cleared first, so repeated refreshes do not pile up duplicates.
    list->clear();
    log.WriteLog(QStringLiteral("1.2.10- going into userlist GUI stuff. username is: ") +
                 settings.CurrentOwner().SkypeHandle());
    const TXMLForwardcontactsListType names = settings.CurrentOwner().CallForwarding().ForwardcontactsList();
    const TXMLContactsListType cache = settings.ContactCache();
    for (int i = 0; i < names.Count(); ++i) {
        Guarded(log, [&] {
            const int found = cache.FindContactByHandle(names.Item(i).value_or(QString()));
            // A negative result means the handle is not in the cache; that contact gets no item.
            if (found < 0) return;
            const TXMLUserType contact = *cache.Item(found);
            // The list widget takes ownership of the new item.
            list->addItem(
                new QListWidgetItem(OrviIcons::StatusImage(StatusImageIndex(contact.ONLINESTATUS())),
                                    ContactLabel(contact).toLower()));
        });
    }
}

// Applies a View menu change through work, saves, and re-applies the tab rules; refresh also
// rebuilds the whole window, which runs UpdateTabs a second time.
template <class Work> void TMainForm::ViewMenuClick(Work &&work, bool refresh) {
    Guarded(log, std::forward<Work>(work));
    SaveSettings();
    UpdateTabs();
    if (refresh) RefreshWindow();
}

// The toggle goes to modes and is saved; the refresh then sets the button's check and caption from
// the stored setting.
void TMainForm::btnAdvancedModeClick() {
    Guarded(log, [&] { modes.ToggleAdvancedMode(); });
    SaveSettings();
    RefreshWindow();
}

void TMainForm::mnuTabWebPresenceClick() {
    // The only View item that skips the full refresh: it saves and runs UpdateTabs alone.
    ViewMenuClick([&] { modes.ShowWebPresenceTab(mnuTabWebPresence->isChecked()); }, false);
}

void TMainForm::mnuTabOrviCommunityClick() {
    ViewMenuClick([&] { modes.ShowBrowserSyncTab(mnuTabOrviCommunity->isChecked()); }, true);
}

void TMainForm::mnuTabAutoResponderClick() {
    ViewMenuClick([&] { modes.ShowAutoResponderTab(mnuTabAutoResponder->isChecked()); }, true);
}

void TMainForm::mnuTabCallForwardingClick() {
    ViewMenuClick([&] { modes.ShowCallForwardingTab(mnuTabCallForwarding->isChecked()); }, true);
}

// Refreshes first and then asks the container to show itself normally.
void TMainForm::ElTabCallForwardingShow() {
    RefreshWindow();
    Q_EMIT ContainerNormalRequested();
}

// Refreshes before saving, so the forwarding rules that RefreshCallForwardingPage applies to the
// settings are in what gets saved.
template <class Work> void TMainForm::TraySwitch(Work &&work) {
    Guarded(log, std::forward<Work>(work));
    RefreshWindow();
    SaveSettings();
}

void TMainForm::ToggleAutoResponder() {
    TraySwitch([&] { modes.ToggleAutoResponder(); });
}

void TMainForm::ToggleCallForwarding() {
    TraySwitch([&] { modes.ToggleCallForwarding(); });
}

void TMainForm::ToggleRingNotification() {
    TraySwitch([&] { modes.ToggleRingNotification(); });
}

void TMainForm::TBMnuLaunchOnStartUpClick() {
    Guarded(log, [&] {
        // The setting, not the check mark: a click has already toggled the mark.
        const bool launch = !settings.SettingsRoot().LaunchOnStartUp();
        TBMnuLaunchOnStartUp->setChecked(launch);
        settings.SettingsRoot().SetLaunchOnStartUp(launch);
    });
    // The refresh sets the check mark again from the setting just written.
    RefreshWindow();
    SaveSettings();
    SetRunEntry(autostart, log, !settings.SettingsRoot().LaunchOnStartUp());
}

// Ties each action's triggered signal to its handler; Exit is passed on as the ExitRequested
// signal.
void TMainForm::ConnectControls() {
    connect(btnAdvancedMode, &QAction::triggered, this, &TMainForm::btnAdvancedModeClick);
    connect(mnuTabWebPresence, &QAction::triggered, this, &TMainForm::mnuTabWebPresenceClick);
    connect(mnuTabOrviCommunity, &QAction::triggered, this, &TMainForm::mnuTabOrviCommunityClick);
    connect(mnuTabAutoResponder, &QAction::triggered, this, &TMainForm::mnuTabAutoResponderClick);
    connect(mnuTabCallForwarding, &QAction::triggered, this, &TMainForm::mnuTabCallForwardingClick);
    connect(TBMnuLaunchOnStartUp, &QAction::triggered, this, &TMainForm::TBMnuLaunchOnStartUpClick);
    connect(TBMnuReconnectSkype, &QAction::triggered, this, &TMainForm::TBMnuReconnectSkypeClick);
    connect(TBMnuExit, &QAction::triggered, this, &TMainForm::ExitRequested);
    connect(ElPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        // Switching to the call forwarding tab runs a full window refresh; other tabs do not.
        if (ElPageControl1->widget(index) == ElTabCallForwarding) ElTabCallForwardingShow();
    });
}
