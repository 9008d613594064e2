// The handlers of SkypeControl1's call events, of the Call Forwarding page and of the mute items of the
// Maintenance menu. Each writes its trace line and hands over to the call features.

#include "shell/Mainfrm.h"

#include "calls/CallForwardingPage.h"
#include "settings/SettingsStore.h"
#include "shell/PageKit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {
// Turns a Skype enum member into text for trace lines, reading the bytes from SkypeWordOf as
// UTF-8.
template <typename E> QString Word(E member) {
    return QString::fromUtf8(SkypeWordOf(member));
}
} // namespace

// Wires CallTracker to the other call features. It publishes presence, mutes speakers, asks
// Forwarding and RingNotify whether an event is theirs, passes calls to the auto responder, and
// tells both features when a call ends.
void TMainForm::ConnectCallFeatures() {
    CallTracker.PublishPresence = [this](int code, bool forced) { Presence.PublishPresence(code, forced); };
    CallTracker.SetSpeakerMute = [this](bool mute) { Mutes.SetSpeakerMute(mute); };
    // The branch results of Forwarding and RingNotify are returned to CallTracker, which decides
    // from them.
    CallTracker.ForwardingBranch = [this](const TCallEvent &event) { return Forwarding.Branch(event); };
    CallTracker.NotificationBranch = [this](const TCallEvent &event) { return RingNotify.Branch(event); };
    // The event's call id, record, property and value are passed to the auto responder as separate
    // arguments.
    CallTracker.AutoRespondCall = [this](const TCallEvent &event) {
        AutoResponder.AnswerCall(event.callId, event.record, event.property, event.value);
    };
    // Forwarding ends its pair first, then RingNotify is told, for the same call id.
    CallTracker.OnCallEnded = [this](int callId) {
        Forwarding.EndForwardedPair(callId);
        RingNotify.CallEnded(callId);
    };
    // A call counts as referenced when either a forwarding pair or a ring notification still uses
    // it.
    CallTracker.IsCallReferenced = [this](int callId) {
        return Forwarding.IsPairCall(callId) || RingNotify.IsNotificationCall(callId);
    };
    // The ids from the contact book's calls result go back to CallTracker.
    Contacts.OnCallsResult = [this](const QList<QByteArray> &callIds) { CallTracker.CallsResult(callIds); };
    // Chained assignment: both features receive their own copy of the same lambda.
    Forwarding.RefreshWindow = RingNotify.RefreshWindow = [this] { RefreshWindow(); };
    Forwarding.SaveSettings = RingNotify.SaveSettings = [this] { SaveSettings(); };
    Forwarding.ContactChoices = [this] { return Contacts.Choices(); };
}

// Connects the Call Forwarding page's controls and the Maintenance menu's mute items. Most go
// through `guarded`, but the ring checkbox and the two speaker items are connected without it.
void TMainForm::ConnectCallControls() {
    TCallForwardingPage &page = *ElTabCallForwarding;
    // Returns a fresh slot lambda holding its own copy of `work`, so each connection runs its work
    // inside Guarded with the log.
    const auto guarded = [this](auto work) { return [this, work] { Guarded(log, work); }; };
    connect(page.chkrdoForwardCalls, &QCheckBox::clicked, this,
            guarded([this] { Forwarding.chkrdoForwardCallsClick(); }));
    // Either radio calls the same handler with ElRdoEnableFwrdPSTN's checked state, whichever of
    // the two was clicked.
    for (QRadioButton *radio : {page.ElRdoEnableFwrdPSTN, page.ElRdoEnableFwrdSkype})
        connect(radio, &QRadioButton::clicked, this, guarded([this] {
                    Forwarding.ElRdoEnableFwrdPSTNClick(
                        ElTabCallForwarding->ElRdoEnableFwrdPSTN->isChecked());
                }));
    // As above, both radios report ElRdoFwrdAllCalls's checked state.
    for (QRadioButton *radio : {page.ElRdoFwrdAllCalls, page.ElRdoFwrdOnlycertainContacts})
        connect(radio, &QRadioButton::clicked, this, guarded([this] {
                    Forwarding.ElRdoFwrdAllCallsClick(ElTabCallForwarding->ElRdoFwrdAllCalls->isChecked());
                }));
    // The PSTN number is read from the edit at click time.
    connect(page.btnChangePSTN, &QPushButton::clicked, this,
            guarded([this] { Forwarding.btnChangePSTNClick(ElTabCallForwarding->elEdtFrwdPSTN->text()); }));
    connect(page.btnChangeSkypeUsername, &QPushButton::clicked, this,
            guarded([this] { Forwarding.btnChangeSkypeUsernameClick(); }));
    connect(page.btnAddContacts, &QPushButton::clicked, this,
            guarded([this] { Forwarding.btnAddContactsClick(); }));
    connect(page.ElURLLabel2, &TLinkLabel::Clicked, this, guarded([this] { Forwarding.ElURLLabel2Click(); }));
    // The balance label runs the same handler as ElURLLabel2.
    connect(page.lblSkypeOutBalance, &TLinkLabel::Clicked, this,
            guarded([this] { Forwarding.ElURLLabel2Click(); }));
    // The speaker-mute choice is written straight into the current owner's call-forwarding
    // settings. The window is then refreshed and the settings saved, without going through
    // Forwarding.
    connect(page.elchkMuteSpeakers, &QCheckBox::clicked, this, guarded([this] {
                settings.CurrentOwner().CallForwarding().SetMuteSpeakers(
                    ElTabCallForwarding->elchkMuteSpeakers->isChecked());
                RefreshWindow();
                SaveSettings();
            }));
    connect(page.chkRingMyHomePhone, &QCheckBox::clicked, this, [this] { ToggleRingNotification(); });
    connect(page.btnChangeHomePhone, &QPushButton::clicked, this, guarded([this] {
                RingNotify.btnChangeHomePhoneClick(ElTabCallForwarding->elEdtRingHome->text());
            }));
    // Any of the three spin boxes sends all three values at once. For example, setting
    // spnFrwRingsPSTN to 4 sends (notify rings, 4, Skype rings).
    for (QSpinBox *spin : {page.spnNotifyRing, page.spnFrwRingsPSTN, page.spnFrwRingsSkype})
        connect(spin, &QSpinBox::valueChanged, this, guarded([this] {
                    const TCallForwardingPage &p = *ElTabCallForwarding;
                    RingNotify.spnNotifyRingChange(p.spnNotifyRing->value(), p.spnFrwRingsPSTN->value(),
                                                   p.spnFrwRingsSkype->value());
                }));
    // The speaker items go to Mutes, while the microphone items call SkypeControl1.SetMute
    // directly.
    connect(TBMnuMuteSpeakers, &QAction::triggered, this, [this] { Mutes.TBMnuMuteSpeakersClick(); });
    connect(TBMnuUnMuteSpeakers, &QAction::triggered, this, [this] { Mutes.TBMnuUnMuteSpeakersClick(); });
    connect(TBMnuMuteMic, &QAction::triggered, this, guarded([this] { SkypeControl1.SetMute(true); }));
    connect(TBMnuUnMuteMic, &QAction::triggered, this, guarded([this] { SkypeControl1.SetMute(false); }));
}

// Only the trace line runs inside Guarded; CallTracker receives the event outside it.
void TMainForm::SkypeControl1CallInfo(int callId, TSkypeCallProperty property, const QByteArray &data) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1CallInfo: %1 %2 %3")
                         .arg(callId)
                         .arg(Word(property), QString::fromUtf8(data)));
    });
    CallTracker.CallInfo(callId, property, data);
}

// Unlike CallInfo, the hand-over to Mutes also runs inside Guarded.
void TMainForm::SkypeControl1MuteInfo(bool muted) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1MuteInfo: ") + TTraceLog::Bool(muted));
        Mutes.MicrophoneReported(muted);
    });
}

// The privilege's word and its granted flag are logged, then passed to Forwarding inside the same
// Guarded call.
void TMainForm::SkypeControl1PrivilegeInfo(TSkypePrivilege privilege, bool granted) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1PrivilegeInfo: %1 %2")
                         .arg(Word(privilege), TTraceLog::Bool(granted)));
        Forwarding.SkypeControl1PrivilegeInfo(privilege, granted);
    });
}

// The profile data is logged as UTF-8 text and handed to Forwarding inside Guarded.
void TMainForm::SkypeControl1ProfileInfo(TSkypeProfile property, const QByteArray &data) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1ProfileInfo: ") + Word(property) +
                     QStringLiteral("data: ") + QString::fromUtf8(data));
        Forwarding.SkypeControl1ProfileInfo(property, data);
    });
}
