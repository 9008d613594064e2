/*
 * Forwards incoming Skype calls to a configured phone number or Skype user, and backs the settings
 * panel and SkypeOut balance shown with it. Branch decides for each call event whether forwarding
 * takes it; Rules then answers the caller, places the call to the target, mutes, and joins the two
 * legs into a conference on a timer. The pair lives in ForwardedCaller, ForwardTarget,
 * IncomingCallId and OutgoingCallId. Skype's replies and call ends come back inside the sends, so
 * each step records its state before sending and checks afterwards whether the pair is still
 * there. Reset and EndLegs end the pair.
 */
#include "calls/CallForwarding.h"

#include "autorespond/SentMessages.h"
#include "calls/MuteKeeper.h"
#include "calls/RingCount.h"
#include "presence/SiteDefaults.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeNames.h"
#include "sysutil/pvlUrl.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
// Paths that OpenPage appends to the product site's address: this one for the purchase link, the
// next when Skype is too old.
constexpr char PurchasePath[] = "/skypeout.html";
constexpr char DownloadPath[] = "/getskype.html";
// The balance of a client whose phone calls are billed by its SIP provider.
constexpr char ProviderBalance[] = "PROVIDER";

} // namespace

// Spaces, hyphens, dots, parentheses and slashes are removed, then only an optional "+" and 3 to
// 20 digits may remain: "+1 (555) 444-2222" becomes "+15554442222", while "12" or "ext 5" gives
// nullopt.
std::optional<QString> NormalisedPhoneNumber(const QString &typed) {
    QString number = typed;
    number.remove(QRegularExpression(QStringLiteral("[\\s\\-.()/]")));
    static const QRegularExpression form(QStringLiteral("^\\+?[0-9]{3,20}$"));
    if (!form.match(number).hasMatch()) return std::nullopt;
    return number;
}

// True only when a new, valid number was stored. Cancel, unchanged text, an invalid entry (after a
// warning) or a valid one that normalises to the shown value all return false without calling
// store; typing "+1 555 444 2222" while "+15554442222" is shown stores nothing.
bool AskPhoneNumber(TPrompts &prompts, const QString &caption, const QString &prompt, const QString &shown,
                    const std::function<void(const QString &)> &store) {
    const std::optional<QString> answer = prompts.AskText(caption, prompt, shown);
    if (!answer || *answer == shown) return false;
    const std::optional<QString> number = NormalisedPhoneNumber(*answer);
    if (!number) {
        prompts.Inform(caption,
                       QStringLiteral("\"%1\" is not a phone number. Type it with its country code, for "
                                      "example +15554442222.")
                           .arg(*answer),
                       TPrompts::TIcon::Warning);
        return false;
    }
    if (*number == shown) return false;
    store(*number);
    return true;
}

TCallForwarding::TCallForwarding(TSettingsStore &settings, TSharedState &state, TSkypeControl &skype,
                                 TTraceLog &log, TCallTracker &tracker, TSentMessages &sentMessages,
                                 TMuteKeeper &mutes, TPrompts &prompts, TpvlUrl &launcher, TTimers timers,
                                 QObject *parent)
    : QObject(parent), settings(settings), state(state), skype(skype), log(log), tracker(tracker),
      sentMessages(sentMessages), mutes(mutes), prompts(prompts), launcher(launcher), timers(timers) {
    // tmrJoinConference always waits JoinDelayMs, while tmrTargetNoAnswer gets its interval each
    // time it starts, from the configured rings.
    tmrJoinConference.setObjectName(QStringLiteral("tmrJoinConference"));
    tmrJoinConference.setSingleShot(true);
    tmrJoinConference.setInterval(JoinDelayMs);
    tmrTargetNoAnswer.setObjectName(QStringLiteral("tmrTargetNoAnswer"));
    tmrTargetNoAnswer.setSingleShot(true);
    connect(&timers.tmrSendCallForwardResponse, &QTimer::timeout, this,
            [this] { tmrSendCallForwardResponseTimer(); });
    connect(&timers.tmrMuteStuff, &QTimer::timeout, this, [this] { tmrMuteStuffTimer(); });
    connect(&tmrJoinConference, &QTimer::timeout, this, [this] { tmrJoinConferenceTimer(); });
    connect(&tmrTargetNoAnswer, &QTimer::timeout, this, [this] { tmrTargetNoAnswerTimer(); });
}

// An empty result means no usable target. With phone forwarding on, the stored number must pass
// NormalisedPhoneNumber, whatever the Skype user setting says; otherwise the trimmed Skype user
// must pass IsCommandSafeName.
QString TCallForwarding::ConfiguredTarget() const {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    if (forwarding.ForwardToPSTN().Enabled()) {
        const std::optional<QString> number = NormalisedPhoneNumber(forwarding.ForwardToPSTN().Number());
        return number.value_or(QString());
    }
    const QString user = forwarding.ForwardToSkypeUser().SkypeUser().trimmed();
    return IsCommandSafeName(user.toUtf8()) ? user : QString();
}

// Phone forwarding without SkypeOut available counts as off. Anything thrown while reading the
// settings is logged and also counts as off, so no call is forwarded on a failed read.
bool TCallForwarding::ForwardingActive() const {
    try {
        const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
        if (!forwarding.CallForwarding_Enabled()) return false;
        if (forwarding.ForwardToPSTN().Enabled() && !state.SkypeOutAvailable) return false;
        return !ConfiguredTarget().isEmpty();
    } catch (...) {
        Guarded(log, [&] { log.WriteLog(QStringLiteral("Exception")); });
        return false;
    }
}

bool TCallForwarding::IsForwardContact(const QString &handle) const {
    return settings.CurrentOwner().CallForwarding().ForwardcontactsList().IndexOfForwardContact(handle) >= 0;
}

// Once a forwarding is under way, every event goes to Rules, even from callers not on the list, so
// a second incoming call can be turned away as busy. Otherwise the caller must be a forward
// contact unless all calls are forwarded. True means forwarding took the event.
bool TCallForwarding::Branch(const TCallEvent &event) {
    if (!ForwardingUnderWay()) {
        if (!ForwardingActive()) return false;
        const bool allCalls = settings.CurrentOwner().CallForwarding().ForwardAllCalls();
        if (!allCalls && !IsForwardContact(event.record.PARTNER_HANDLE())) return false;
    }
    Rules(event);
    return true;
}

void TCallForwarding::Rules(const TCallEvent &event) {
    const int id = event.callId;
    const bool status = event.name == QLatin1String("STATUS");
    const bool answered = status && event.value == "INPROGRESS";
    if (event.name == QLatin1String("PARTNER_HANDLE") && event.Incoming()) {
        // Another call is on, or a forwarding is: one forwarding at a time.
        if (state.OnCall || ForwardingUnderWay()) {
            // The new caller gets LineBusyText and the new call is ended; any pair already running
            // is left alone.
            sentMessages.SendMessageOnce(event.value, LineBusyText, MessageHoldSeconds);
            tracker.EndCall(id);
            return;
        }
        StartForwarding(event);
    } else if (answered && id == IncomingCallId) {
        mutes.MuteMicrophone();
        MuteBoth();
    } else if (event.name == QLatin1String("PARTNER_HANDLE") && !event.Incoming() && OutgoingCallId <= 0 &&
               SameText(event.record.PARTNER_HANDLE(), ForwardTarget)) {
        OutgoingCallId = id;
    } else if (answered && !event.Incoming() && id == OutgoingCallId) {
        tmrTargetNoAnswer.stop();
        MuteBoth();
        mutes.MuteMicrophone();
        // The join waits on a timer: the window keeps handling Skype's notifications meanwhile.
        tmrJoinConference.start();
    } else if (event.name == QLatin1String("CONF_ID") && id == OutgoingCallId) {
        // The conference exists: the speaker is muted again after MuteAgainMs.
        timers.tmrMuteStuff.start(MuteAgainMs);
    }
}

void TCallForwarding::StartForwarding(const TCallEvent &event) {
    // The whole pair is known before the first send: the replies come back inside the sends.
    ForwardedCaller = event.record.PARTNER_HANDLE();
    IncomingCallId = event.callId;
    OutgoingCallId = -1;
    ForwardTarget = ConfiguredTarget();
    log.WriteLog(QStringLiteral("Forwarding call %1 from %2 to %3")
                     .arg(IncomingCallId)
                     .arg(ForwardedCaller, ForwardTarget));
    // The caller gets ReminderText with the target once, ReminderMs from now, if the forwarding is
    // still under way then.
    timers.tmrSendCallForwardResponse.start(ReminderMs);
    // The target's rings count from the call to it. Armed before the call goes out: a target that
    // fails inside the send is then known as one that never answered.
    tmrTargetNoAnswer.start(TargetRingsMs());
    const int incoming = IncomingCallId;
    // If the pair is reset during this send, IncomingCallId no longer equals the saved id and the
    // forwarding stops on the next line.
    skype.SetCallProperty(incoming, cpStatus, "INPROGRESS");
    if (IncomingCallId != incoming) return; // the caller hung up meanwhile
    sentMessages.SendMessageOnce(ForwardedCaller.toUtf8(), ForwardedText, MessageHoldSeconds);
    const bool placed =
        tracker.PlaceCall(ForwardTarget.toUtf8(), [this](int callId) { OutgoingCallId = callId; });
    if (IncomingCallId != incoming) return; // the pair ended inside the send
    if (!placed) {
        // Skype refused the call: the caller is not left in a silent call.
        log.WriteLog(QStringLiteral("Forwarding failed: the call to ") + ForwardTarget +
                     QStringLiteral(" was not placed"));
        TellCaller(FailedText);
        EndLegs({OutgoingCallId, IncomingCallId});
        return;
    }
    MuteBoth();
}

// The ring count comes from whichever target kind is enabled; RingCount::Ms turns it into the
// timer's milliseconds.
int TCallForwarding::TargetRingsMs() const {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    return RingCount::Ms(forwarding.ForwardToPSTN().Enabled()
                             ? forwarding.ForwardToPSTN().RingsBeforeHangup()
                             : forwarding.ForwardToSkypeUser().RingsBeforeHangup());
}

// BUSY gives LineBusyText and FAILED gives FailedText; any other status, including the empty one
// used when the call record is gone, gives NoAnswerText.
QString TCallForwarding::UnansweredText(const QString &status) {
    if (status == QLatin1String("BUSY")) return LineBusyText;
    if (status == QLatin1String("FAILED")) return FailedText;
    return NoAnswerText;
}

void TCallForwarding::TellCaller(const QString &text) {
    log.WriteLog(QStringLiteral("Forwarding to ") + ForwardTarget + QStringLiteral(" did not connect: ") +
                 text);
    sentMessages.SendMessageOnce(ForwardedCaller.toUtf8(), text, MessageHoldSeconds);
}

void TCallForwarding::EndLegs(std::initializer_list<int> legs) {
    // Cleared before the calls are ended: their ends come back inside the sends.
    Reset();
    for (const int leg : legs)
        tracker.EndCall(leg);
    mutes.RestoreAll();
}

void TCallForwarding::MuteBoth() {
    mutes.SetSpeakerMute(false);
    mutes.SetSpeakerMute(true);
}

// -1 marks no call; the checks elsewhere test for ids above zero.
void TCallForwarding::Reset() {
    ForwardedCaller.clear();
    ForwardTarget.clear();
    IncomingCallId = -1;
    OutgoingCallId = -1;
    timers.tmrSendCallForwardResponse.stop();
    timers.tmrMuteStuff.stop();
    tmrJoinConference.stop();
    tmrTargetNoAnswer.stop();
}

// Takes any ended call, but only a leg of the current pair acts. A running no-answer timer means
// the target never answered: a target whose record ends with STATUS "BUSY" sends the caller
// LineBusyText. Either leg's end then ends the other: the caller hanging up drops the call to the
// target, and the reverse.
void TCallForwarding::EndForwardedPair(int callId) {
    if (!IsPairCall(callId)) return;
    // The target's call ended before it was answered (busy, failed, refused): the caller hears why.
    if (callId == OutgoingCallId && tmrTargetNoAnswer.isActive()) {
        const std::optional<TXMLCallType> record = tracker.Record(callId);
        TellCaller(UnansweredText(record ? record->STATUS() : QString()));
    }
    EndLegs({callId == IncomingCallId ? OutgoingCallId : IncomingCallId});
}

// Fires TargetRingsMs after the forwarding started: if it is still under way, the caller gets
// NoAnswerText and both legs end.
void TCallForwarding::tmrTargetNoAnswerTimer() {
    Guarded(log, [&] {
        tmrTargetNoAnswer.stop();
        log.WriteLog(QStringLiteral("5.0- tmrTargetNoAnswerTimer triggered"));
        if (!ForwardingUnderWay()) return;
        TellCaller(NoAnswerText);
        EndLegs({OutgoingCallId, IncomingCallId});
    });
}

void TCallForwarding::tmrSendCallForwardResponseTimer() {
    Guarded(log, [&] {
        timers.tmrSendCallForwardResponse.stop();
        log.WriteLog(QStringLiteral("5.0- tmrSendCallForwardResponseTimer triggered"));
        if (!ForwardingUnderWay()) return;
        sentMessages.SendMessageOnce(ForwardedCaller.toUtf8(), ReminderText + ForwardTarget,
                                     MessageHoldSeconds);
    });
}

void TCallForwarding::tmrJoinConferenceTimer() {
    Guarded(log, [&] {
        tmrJoinConference.stop();
        // Nothing is joined when either leg is missing, as after a pair ended during the
        // JoinDelayMs wait; otherwise the incoming call joins the outgoing call's conference by
        // its id.
        if (IncomingCallId <= 0 || OutgoingCallId <= 0) return;
        skype.SetCallProperty(IncomingCallId, cpJoinConference, QByteArray::number(OutgoingCallId));
    });
}

void TCallForwarding::tmrMuteStuffTimer() {
    Guarded(log, [&] {
        timers.tmrMuteStuff.stop();
        if (ForwardingUnderWay()) MuteBoth();
    });
}

// Only the SkypeOut privilege matters. When granted, balance and currency are requested and their
// answers arrive in SkypeControl1ProfileInfo; when refused, phone calls are marked unavailable at
// once.
void TCallForwarding::SkypeControl1PrivilegeInfo(TSkypePrivilege privilege, bool granted) {
    if (privilege != spSkypeOut) return;
    skypeOutGranted = granted;
    if (granted) {
        skype.GetProfile(spfPSTNBalance);
        skype.GetProfile(spfPSTNBalanceCurrency);
        return;
    }
    state.SkypeOutAvailable = false;
    if (RefreshWindow) RefreshWindow();
}

void TCallForwarding::SkypeControl1ProfileInfo(TSkypeProfile profile, const QByteArray &value) {
    if (profile == spfPSTNBalanceCurrency) {
        currency = QString::fromUtf8(value).trimmed();
    } else if (value.trimmed() == ProviderBalance) {
        // Only with the privilege: the word alone is no proof of a way to phones.
        if (!skypeOutGranted) return;
        state.SkypeOutAvailable = true;
        state.SkypeOutBalanceText.clear(); // no sum: the caption names who bills the calls
    } else {
        // The balance arrives in hundredths: "1234" shows as "12.34" and "5" as "0.05". A zero
        // balance leaves SkypeOut unavailable, and a value that is no number or is negative
        // changes nothing.
        bool ok = false;
        const qint64 hundredths = value.trimmed().toLongLong(&ok);
        if (!ok || hundredths < 0) return;
        state.SkypeOutAvailable = hundredths > 0;
        state.SkypeOutBalanceText =
            QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    }
    if (RefreshWindow) RefreshWindow();
}

// Text "12.34" with currency "EUR" gives "12.34 EUR"; no text while SkypeOut is available gives
// the provider caption; no text and no SkypeOut gives an empty caption.
QString TCallForwarding::BalanceCaption() const {
    if (state.SkypeOutBalanceText.isEmpty())
        return state.SkypeOutAvailable ? QStringLiteral("billed by your phone provider") : QString();
    return currency.isEmpty() ? state.SkypeOutBalanceText
                              : state.SkypeOutBalanceText + QLatin1Char(' ') + currency;
}

// Each settings change goes through here: the window is refreshed, then the settings are saved.
void TCallForwarding::Changed() {
    if (RefreshWindow) RefreshWindow();
    if (SaveSettings) SaveSettings();
}

void TCallForwarding::OpenPage(const QString &path) {
    launcher.Url = SiteDefaults::ProductSiteUrl() + path;
    launcher.LaunchDefaultBrowser();
}

void TCallForwarding::chkrdoForwardCallsClick() {
    // A client too old for forwarding leaves the setting unchanged and opens the download page.
    if (!state.SkypeVersionOK) {
        prompts.Inform(
            QStringLiteral("Orvi Call Forwarding"),
            QStringLiteral("To use Call Forwarding, you must have Skype version 1.3 or higher, Please "
                           "download the latest version of Skype"),
            TPrompts::TIcon::Warning);
        OpenPage(QLatin1String(DownloadPath));
        if (RefreshWindow) RefreshWindow(); // the box shows the setting again: unchecked
        return;
    }
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    const bool on = !forwarding.CallForwarding_Enabled();
    forwarding.SetCallForwarding_Enabled(on);
    // Switching forwarding on also switches off NotifyByRingMyRegularPhone; switching it off
    // leaves that setting as it is.
    if (on) forwarding.NotifyByRingMyRegularPhone().SetEnabled(false);
    Changed();
}

// Afterwards exactly one target kind is enabled: the phone when checked, the Skype user otherwise.
void TCallForwarding::ElRdoEnableFwrdPSTNClick(bool pstnChecked) {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    forwarding.ForwardToPSTN().SetEnabled(pstnChecked);
    forwarding.ForwardToSkypeUser().SetEnabled(!pstnChecked);
    Changed();
}

void TCallForwarding::ElRdoFwrdAllCallsClick(bool allChecked) {
    settings.CurrentOwner().CallForwarding().SetForwardAllCalls(allChecked);
    Changed();
}

void TCallForwarding::btnChangePSTNClick(const QString &shown) {
    const bool stored = AskPhoneNumber(
        prompts, QStringLiteral("Forward to regular phone"),
        QStringLiteral("Enter phone number to forward to"), shown, [this](const QString &number) {
            settings.CurrentOwner().CallForwarding().ForwardToPSTN().SetNumber(number);
        });
    // Changed runs only when AskPhoneNumber stored a number that differs from the shown one.
    if (stored) Changed();
}

void TCallForwarding::btnChangeSkypeUsernameClick() {
    TContactChoices choices;
    // Handles containing "+" are not offered as targets.
    if (ContactChoices)
        for (const TContactChoice &choice : ContactChoices())
            if (!choice.handle.contains('+'))
                choices.append({choice.label.toLower(), choice.handle, choice.imageIndex});
    const std::optional<QByteArray> chosen = prompts.PickContact(
        QStringLiteral("Call Forwarding"), QStringLiteral("Select Skype User to forward to:"), choices);
    if (!chosen) return;
    const QString problem = SkypeUserNameProblem(*chosen);
    // A chosen name that fails SkypeUserNameProblem is only logged: the stored user stays as it
    // was and the user is not told.
    if (!problem.isEmpty()) {
        log.WriteLog(QStringLiteral("Forwarding user not stored: ") + problem);
        return;
    }
    settings.CurrentOwner().CallForwarding().ForwardToSkypeUser().SetSkypeUser(QString::fromUtf8(*chosen));
    Changed();
}

void TCallForwarding::btnAddContactsClick() {
    const TXMLForwardcontactsListType stored = settings.CurrentOwner().CallForwarding().ForwardcontactsList();
    TGroupPickRequest request;
    request.caption = QStringLiteral("Call Forwarding Contacts");
    request.header = QStringLiteral("Contacts List");
    request.description = QStringLiteral("Select the Friends whose calls you would like forwarded:");
    const TContactChoices contacts = ContactChoices ? ContactChoices() : TContactChoices();
    for (const TContactChoice &choice : contacts)
        if (!choice.handle.contains('+'))
            request.contacts.append({choice.label.toLower(), choice.handle, choice.imageIndex});
    // The stored contacts are preselected. A name found among the contact choices keeps its label
    // and image; one not found shows its own name as both label and handle.
    for (int i = 0; i < stored.Count(); ++i) {
        const QString name = stored.Item(i).value_or(QString());
        const auto known =
            std::find_if(contacts.cbegin(), contacts.cend(), [&](const TContactChoice &choice) {
                return SameText(QString::fromUtf8(choice.handle), name);
            });
        request.picked.append(known != contacts.cend()
                                  ? TContactChoice{known->label.toLower(), known->handle, known->imageIndex}
                                  : TContactChoice{name, name.toUtf8()});
    }
    const TGroupPickResult result = prompts.PickContacts(request);
    // Only an accepted pick replaces the list, which is cleared and refilled with the non-empty
    // handles, each at most once; Changed runs either way.
    if (result.accepted) {
        stored.Clear();
        for (const QByteArray &handle : result.handles) {
            const QString name = QString::fromUtf8(handle);
            if (!name.isEmpty() && stored.IndexOfForwardContact(name) < 0) stored.Add(name);
        }
    }
    Changed();
}

void TCallForwarding::ElURLLabel2Click() {
    OpenPage(QLatin1String(PurchasePath));
}
