#include "calls/RingNotification.h"

#include "calls/CallForwarding.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"

#include <QTimer>

#include <algorithm>

TRingNotification::TRingNotification(TSettingsStore &settings, TSharedState &state, TTraceLog &log,
                                     TCallTracker &tracker, TPrompts &prompts, QTimer &tmrHangupCallNotify,
                                     QObject *parent)
    : QObject(parent), settings(settings), state(state), log(log), tracker(tracker), prompts(prompts),
      tmrHangupCallNotify(tmrHangupCallNotify) {
    connect(&tmrHangupCallNotify, &QTimer::timeout, this, [this] { tmrHangupCallNotifyTimer(); });
}

int TRingNotification::HeldRings(int rings) {
    return std::clamp(rings, MinRings, MaxRings);
}

bool TRingNotification::Branch(const TCallEvent &event) {
    const bool running = tmrHangupCallNotify.isActive();
    const bool status = event.name == QLatin1String("STATUS");
    if (running && status && event.value == "INPROGRESS") {
        // A call was answered, at the computer or at the phone: the signal has done its work.
        const int notification = Tag;
        tmrHangupCallNotify.stop();
        Tag = 0;
        event.record.SetOrvi_Bool1(false);
        tracker.EndCall(notification);
        return true;
    }
    if (status && IsNotificationCall(event.callId)) return true;
    if (event.name != QLatin1String("PARTNER_HANDLE") || !event.Incoming() || running) return false;
    const TXMLNotifyByRingMyRegularPhoneType ring =
        settings.CurrentOwner().CallForwarding().NotifyByRingMyRegularPhone();
    const std::optional<QString> number = NormalisedPhoneNumber(ring.Number());
    if (!ring.Enabled() || !state.SkypeOutAvailable || !number) return false;
    if (event.record.Orvi_Bool1()) return true; // one signal per incoming call
    event.record.SetOrvi_Bool1(true);
    // Armed before the call goes out: its replies come back inside the send.
    tmrHangupCallNotify.start(HeldRings(ring.RingsBeforeHangup()) * MsPerRing);
    const bool placed = tracker.PlaceCall(number->toUtf8(), [this](int callId) { Tag = callId; });
    if (!placed) tmrHangupCallNotify.stop();
    return true;
}

void TRingNotification::CallEnded(int callId) {
    if (!IsNotificationCall(callId)) return;
    tmrHangupCallNotify.stop();
    Tag = 0;
}

void TRingNotification::tmrHangupCallNotifyTimer() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("5.0- tmrHangupCallNotifyTimer triggered"));
        tmrHangupCallNotify.stop();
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
    if (stored) Changed();
}

void TRingNotification::spnNotifyRingChange(int notifyRings, int pstnRings, int skypeRings) {
    const TXMLCallForwardingType forwarding = settings.CurrentOwner().CallForwarding();
    // The refresh sets the spin boxes too: only a change the user made is saved.
    if (forwarding.NotifyByRingMyRegularPhone().RingsBeforeHangup() == notifyRings &&
        forwarding.ForwardToPSTN().RingsBeforeHangup() == pstnRings &&
        forwarding.ForwardToSkypeUser().RingsBeforeHangup() == skypeRings)
        return;
    forwarding.NotifyByRingMyRegularPhone().SetRingsBeforeHangup(HeldRings(notifyRings));
    forwarding.ForwardToPSTN().SetRingsBeforeHangup(HeldRings(pstnRings));
    forwarding.ForwardToSkypeUser().SetRingsBeforeHangup(HeldRings(skypeRings));
    if (SaveSettings) SaveSettings();
}
