/*
 * Rations and places the ring-my-phone signal call. The tracker hands each CALL notification to
 * Branch. An incoming call's PARTNER_HANDLE can start a signal: the ration is asked,
 * tmrHangupCallNotify is armed, and the call is placed. Tag receives the placed call's id inside
 * that send. The signal ends when any call reaches INPROGRESS while the timer runs, when the timer
 * fires, or when the notification call itself ends through CallEnded.
 */
#include "calls/RingNotification.h"

#include "calls/CallForwarding.h"
#include "calls/RingCount.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "sysutil/Clock.h"

#include <QTimer>

#include <algorithm>
#include <utility>

QString TRingRation::Text() {
    return QStringLiteral("Rings the phone at most once a minute, once in %1 minutes for the same caller, "
                          "%2 times an hour.")
        .arg(CallerPauseMs / 60000)
        .arg(PerHour);
}

QString TRingRation::Refusal(const QString &caller, qint64 nowMs) const {
    // lastHour is oldest first, so its last element is the latest call. A call 30 s ago (30000 <
    // 60000) refuses.
    if (!lastHour.isEmpty() && nowMs - lastHour.last() < PauseMs)
        return QStringLiteral("the phone was called less than a minute ago");
    // Callers are keyed in lower case, so handles that differ only in case share one pause.
    const auto last = callers.constFind(caller.toLower());
    if (last != callers.cend() && nowMs - *last < CallerPauseMs)
        return QStringLiteral("the phone was called for this caller less than %1 minutes ago")
            .arg(CallerPauseMs / 60000);
    // Calls at 70, 50, 20 and 5 minutes ago give recent = 3, below PerHour, so this rule allows a
    // fourth.
    const auto recent =
        std::count_if(lastHour.cbegin(), lastHour.cend(), [&](qint64 at) { return nowMs - at < HourMs; });
    if (recent >= PerHour)
        return QStringLiteral("the phone was called %1 times in the last hour").arg(recent);
    return {};
}

void TRingRation::Placed(const QString &caller, qint64 nowMs) {
    // Only what a later refusal can still read is kept.
    lastHour.removeIf([&](qint64 at) { return nowMs - at >= HourMs; });
    callers.removeIf([&](const auto &entry) { return nowMs - entry.value() >= CallerPauseMs; });
    lastHour.append(nowMs);
    callers.insert(caller.toLower(), nowMs);
}

TRingNotification::TRingNotification(TSettingsStore &settings, TSharedState &state, TTraceLog &log,
                                     TCallTracker &tracker, TPrompts &prompts, const TClock &clock,
                                     QTimer &tmrHangupCallNotify, QObject *parent)
    : QObject(parent), settings(settings), state(state), log(log), tracker(tracker), prompts(prompts),
      clock(clock), tmrHangupCallNotify(tmrHangupCallNotify) {
    connect(&tmrHangupCallNotify, &QTimer::timeout, this, [this] { tmrHangupCallNotifyTimer(); });
}

bool TRingNotification::Branch(const TCallEvent &event) {
    const bool running = tmrHangupCallNotify.isActive();
    const bool status = event.name == QLatin1String("STATUS");
    // Any call reaching INPROGRESS while the timer runs ends the signal. EndCall sends nothing
    // when Tag is still 0.
    if (running && status && event.value == "INPROGRESS") {
        // A call was answered, at the computer or at the phone: the signal has done its work.
        const int notification = Tag;
        tmrHangupCallNotify.stop();
        Tag = 0;
        event.record.SetOrvi_Bool1(false);
        tracker.EndCall(notification);
        return true;
    }
    // The notification call's own statuses stop here and reach neither forwarding nor the
    // auto-responder.
    if (status && IsNotificationCall(event.callId)) return true;
    // Only an incoming call's caller can start a signal, and never while one is under way.
    if (event.name != QLatin1String("PARTNER_HANDLE") || !event.Incoming() || running) return false;
    const TXMLNotifyByRingMyRegularPhoneType ring =
        settings.CurrentOwner().CallForwarding().NotifyByRingMyRegularPhone();
    const std::optional<QString> number = NormalisedPhoneNumber(ring.Number());
    if (!ring.Enabled() || !state.SkypeOutAvailable || !number) return false;
    // Returning true for an already signalled call also keeps it from forwarding.
    if (event.record.Orvi_Bool1()) return true; // one signal per incoming call
    const QString caller = event.record.PARTNER_HANDLE();
    if (!MayRing(caller)) return false;
    event.record.SetOrvi_Bool1(true);
    // Counted before placing, so a placement that fails still counts.
    ration.Placed(caller, clock.NowMs());
    // Armed before the call goes out: its replies come back inside the send.
    tmrHangupCallNotify.start(RingCount::Ms(ring.RingsBeforeHangup()));
    const bool placed = tracker.PlaceCall(number->toUtf8(), [this](int callId) { Tag = callId; });
    // Without an id from the send, Tag stays 0 and nothing could be hung up, so the wait stops.
    if (!placed) tmrHangupCallNotify.stop();
    return true;
}

bool TRingNotification::MayRing(const QString &caller) {
    const QString refusal = ration.Refusal(caller, clock.NowMs());
    if (refusal.isEmpty()) return true;
    log.WriteLog(QStringLiteral("Ring notification not placed for ") + caller + QStringLiteral(": ") +
                 refusal);
    return false;
}

void TRingNotification::CallEnded(int callId) {
    // The ends of other calls leave the signal running.
    if (!IsNotificationCall(callId)) return;
    tmrHangupCallNotify.stop();
    Tag = 0;
}

void TRingNotification::tmrHangupCallNotifyTimer() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("5.0- tmrHangupCallNotifyTimer triggered"));
        tmrHangupCallNotify.stop();
        // Tag is read and cleared in one step, so a second timeout finds 0 and sends nothing.
        const int notification = std::exchange(Tag, 0);
        tracker.EndCall(notification);
    });
}

void TRingNotification::Changed() {
    if (RefreshWindow) RefreshWindow();
    if (SaveSettings) SaveSettings();
}

void TRingNotification::btnChangeHomePhoneClick(const QString &shown) {
    const bool stored = AskPhoneNumber(
        prompts, QStringLiteral("Forward to regular phone"),
        QStringLiteral("Enter phone number to Ring when a Call comes in"), shown,
        [this](const QString &number) {
            settings.CurrentOwner().CallForwarding().NotifyByRingMyRegularPhone().SetNumber(number);
        });
    // Only a stored number refreshes the window and saves.
    if (stored) Changed();
}

void TRingNotification::spnNotifyRingChange(int notifyRings, int pstnRings, int skypeRings) {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    // Each count is held to 2..30 before it is stored, so 1 becomes 2.
    forwarding.NotifyByRingMyRegularPhone().SetRingsBeforeHangup(RingCount::Held(notifyRings));
    forwarding.ForwardToPSTN().SetRingsBeforeHangup(RingCount::Held(pstnRings));
    forwarding.ForwardToSkypeUser().SetRingsBeforeHangup(RingCount::Held(skypeRings));
    if (SaveSettings) SaveSettings();
}
