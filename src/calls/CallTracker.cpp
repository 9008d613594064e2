#include "calls/CallTracker.h"

#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeNames.h"
#include "sysutil/Clock.h"

#include <QTimer>

#include <array>
#include <utility>

namespace {
constexpr int OnCallCode = 10;

// The element of a call record that stores each property, in the order of TSkypeCallProperty.
using TSetter = bool (TXMLCallType::*)(const QString &) const;
constexpr std::array<TSetter, std::size_t(cpPSTNStatus) + 1> Setters = {
    &TXMLCallType::SetTIMESTAMP,
    &TXMLCallType::SetPARTNER_HANDLE,
    &TXMLCallType::SetPARTNER_DISPNAME,
    &TXMLCallType::SetCONF_ID,
    &TXMLCallType::SetJOIN_CONFERENCE,
    &TXMLCallType::SetCONF_PARTICIPANT,
    &TXMLCallType::SetCONF_PARTICIPANTS_COUNT,
    &TXMLCallType::SetTYPE,
    &TXMLCallType::SetSTATUS,
    &TXMLCallType::SetFAILUREREASON,
    &TXMLCallType::SetSUBJECT,
    &TXMLCallType::SetPSTN_NUMBER,
    &TXMLCallType::SetDURATION,
    &TXMLCallType::SetSEEN,
    &TXMLCallType::SetDTMF,
    &TXMLCallType::SetPSTN_STATUS};

// The states of a call the program placed; an incoming call never has them.
bool IsPlacingStatus(QByteArrayView status) {
    return status == "UNPLACED" || status == "ROUTING";
}
} // namespace

bool TCallEvent::Incoming() const {
    return record.Orvi_Str1() != TCallTracker::Outgoing;
}

TCallTracker::TCallTracker(TSettingsStore &settings, TSharedState &state, TSkypeControl &skype,
                           TTraceLog &log, const TClock &clock, QTimer &tmrOnCall, QObject *parent)
    : QObject(parent), settings(settings), state(state), skype(skype), log(log), clock(clock),
      tmrOnCall(tmrOnCall) {
    connect(&tmrOnCall, &QTimer::timeout, this, [this] { tmrOnCallTimer(); });
}

bool TCallTracker::IsEndStatus(const QByteArray &status) {
    static const QSet<QByteArray> ends = {"FINISHED", "CANCELLED", "REFUSED",      "MISSED",   "FAILED",
                                          "BUSY",     "VM_SENT",   "VM_CANCELLED", "VM_FAILED"};
    return ends.contains(status);
}

TXMLCallStackType TCallTracker::Calls() const {
    return settings.WorkingDocument().CallStack();
}

std::optional<TXMLCallType> TCallTracker::Record(int callId) const {
    const TXMLCallStackType calls = Calls();
    return calls.Item(calls.IndexOfCall(callId));
}

TXMLCallType TCallTracker::FindOrAdd(int callId) {
    if (const std::optional<TXMLCallType> found = Record(callId)) return *found;
    const TXMLCallType record = Calls().Add();
    record.SetCallID(callId);
    return record;
}

void TCallTracker::CallInfo(int callId, TSkypeCallProperty property, const QByteArray &value) {
    // Read first: the sends below may handle other notifications.
    // A property word the link does not know arrives as TIMESTAMP; its value belongs nowhere.
    if (!skype.PropertyWordKnown()) return;
    DropEndedRecords();
    if (dropped.contains(callId)) return;
    TXMLCallType record;
    Guarded(log, [&] { record = FindOrAdd(callId); });
    if (record.IsNull()) return;
    const QString name = QString::fromLatin1(SkypeWordOf(property));
    StoreCallProperty(record, name, value);
    ClaimPlacedCall(callId, property, value);
    if (!HasPartnerHandle(callId)) {
        AskPartner(callId);
        return;
    }
    if (property == cpDuration) return;
    // An ended call takes no feature: also not when its caller only becomes known after its end. A
    // status the sweep wrote is no word of Skype's that the call ended.
    if (IsEndStatus(record.STATUS().toUtf8()) && !swept.contains(callId)) {
        if (property == cpStatus || property == cpPartnerHandle) CallEnded(callId);
        return;
    }
    if (property == cpStatus && value == "RINGING") {
        record.SetOrvi_RingCount(record.Orvi_RingCount() + 1);
        return;
    }
    RefreshOnCall();
    Guarded(log, [&] { RunFeatures({callId, record, property, name, value}); });
}

void TCallTracker::RunFeatures(const TCallEvent &event) {
    if (ForwardingBranch && ForwardingBranch(event)) return;
    if (NotificationBranch && NotificationBranch(event)) return;
    if (AutoRespondCall) AutoRespondCall(event);
}

void TCallTracker::StoreCallProperty(const TXMLCallType &record, const QString &name,
                                     const QByteArray &value) {
    const QByteArray word = name.toLatin1();
    for (std::size_t i = 0; i < Setters.size(); ++i) {
        if (SkypeWordOf(TSkypeCallProperty(i)) != word) continue;
        (record.*Setters[i])(QString::fromUtf8(value));
        if (i == std::size_t(cpStatus)) swept.remove(record.CallID());
        // Skype gives a call it places UNPLACED, then ROUTING; its TYPE says so as well.
        const bool outgoing = (i == std::size_t(cpStatus) && IsPlacingStatus(value)) ||
                              (i == std::size_t(cpType) && value.startsWith("OUTGOING"));
        if (outgoing) record.SetOrvi_Str1(Outgoing);
        return;
    }
}

bool TCallTracker::ClaimPlacedCall(int callId, TSkypeCallProperty property, const QByteArray &value) {
    if (!placing || property != cpStatus || !IsPlacingStatus(value)) return false;
    const std::function<void(int)> placed = std::exchange(placing, {});
    placedKnown = true;
    placed(callId);
    return true;
}

bool TCallTracker::AskPartner(int callId) {
    // Asked once: the answer runs this handler again inside the send, and an empty answer is Skype's
    // answer all the same; asking again would recurse, or loop with every later notification.
    if (partnerAsked.contains(callId)) return false;
    partnerAsked.insert(callId);
    skype.GetCallProperty(callId, cpPartnerHandle);
    return true;
}

void TCallTracker::CallEnded(int callId) {
    if (!endedAt.contains(callId)) endedAt.insert(callId, clock.NowMs());
    if (OnCallEnded) OnCallEnded(callId);
    RefreshOnCall();
    skype.GetPrivilege(spSkypeOut);
}

void TCallTracker::DropEndedRecords() {
    const qint64 now = clock.NowMs();
    for (auto it = endedAt.begin(); it != endedAt.end();) {
        const int callId = it.key();
        if (now - it.value() < EndedRecordGraceMs || (IsCallReferenced && IsCallReferenced(callId))) {
            ++it;
            continue;
        }
        if (const std::optional<TXMLCallType> record = Record(callId)) Calls().Remove(*record);
        swept.remove(callId);
        dropped.insert(callId);
        partnerAsked.remove(callId);
        it = endedAt.erase(it);
    }
}

bool TCallTracker::HasPartnerHandle(int callId) const {
    try {
        const std::optional<TXMLCallType> record = Record(callId);
        return record && !record->PARTNER_HANDLE().isEmpty();
    } catch (...) {
        Guarded(log, [&] { log.WriteLog(QStringLiteral("Exception")); });
        return false;
    }
}

bool TCallTracker::AnyCallInProgress() const {
    const TXMLCallStackType calls = Calls();
    const int count = calls.Count();
    for (int i = 0; i < count; ++i)
        if (calls.Item(i)->STATUS() == QLatin1String("INPROGRESS")) return true;
    return false;
}

void TCallTracker::SetOnCall(bool flag) {
    state.OnCall = flag;
    if (flag) {
        if (!tmrOnCall.isActive()) tmrOnCall.start(OnCallPollMs);
        return;
    }
    tmrOnCall.stop();
    MarkAllCallsFinished();
    if (SetSpeakerMute) SetSpeakerMute(false);
}

void TCallTracker::MarkAllCallsFinished() {
    // Ringing calls too: nothing is in progress, so a call that still rings says so again with its
    // next status, and one whose end never came does not ring for ever.
    try {
        const TXMLCallStackType calls = Calls();
        const int count = calls.Count();
        for (int i = 0; i < count; ++i) {
            const TXMLCallType record = *calls.Item(i);
            if (IsEndStatus(record.STATUS().toUtf8())) continue;
            record.SetSTATUS(QStringLiteral("FINISHED"));
            swept.insert(record.CallID());
        }
    } catch (...) {
        // A record that cannot be written keeps its state until its next notification.
    }
}

void TCallTracker::ForgetCalls() {
    // The ids belong to the records of the user before: a new call with one of them is a new call.
    endedAt.clear();
    dropped.clear();
    swept.clear();
}

void TCallTracker::RefreshOnCall() {
    SetOnCall(AnyCallInProgress());
    PublishCallState();
}

void TCallTracker::PublishCallState() {
    if (!state.OnCall)
        skype.GetUserStatus(); // its answer publishes the Skype status again
    else if (PublishPresence)
        PublishPresence(OnCallCode, true);
}

void TCallTracker::tmrOnCallTimer() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("5.0- tmrOnCallTimer triggered"));
        skype.Search(stActiveCalls, {});
    });
}

void TCallTracker::CallsResult(const QList<QByteArray> &callIds) {
    Guarded(log, [&] {
        SetOnCall(!callIds.isEmpty());
        PublishCallState();
    });
}

bool TCallTracker::PlaceCall(const QByteArray &target, const std::function<void(int)> &placed) {
    const QString problem = CommandNameProblem(target);
    if (!problem.isEmpty() || target.isEmpty()) {
        log.WriteLog(QStringLiteral("Call not placed: ") +
                     (problem.isEmpty() ? QStringLiteral("no target") : problem));
        return false;
    }
    placing = placed;
    placedKnown = false;
    skype.PlaceCall(target);
    placing = {};
    return placedKnown;
}

void TCallTracker::EndCall(int callId) {
    if (callId > 0) skype.SetCallProperty(callId, cpStatus, " FINISHED");
}
