#pragma once
// Ring-my-regular-phone: when a Skype call comes in, the user's phone is called for a few rings as a
// signal, and hung up when the time is over or as soon as either call is answered.

#include "calls/CallTracker.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TPrompts;

class TRingNotification final : public QObject {
    Q_OBJECT
public:
    static constexpr int MsPerRing = 5000;
    static constexpr int MinRings = 2;
    static constexpr int MaxRings = 30;

    // Connects tmrHangupCallNotify's timeout; the window owns the timer.
    TRingNotification(TSettingsStore &settings, TSharedState &state, TTraceLog &log, TCallTracker &tracker,
                      TPrompts &prompts, QTimer &tmrHangupCallNotify, QObject *parent = nullptr);

    std::function<void()> RefreshWindow;
    std::function<void()> SaveSettings;

    // The call tracker's notification step: true when it took the notification.
    bool Branch(const TCallEvent &event);
    // A call ended: the notification call's end stops the wait for it.
    void CallEnded(int callId);
    void tmrHangupCallNotifyTimer();
    bool IsNotificationCall(int callId) const { return callId > 0 && callId == Tag; }

    // Clicks of the page.
    void btnChangeHomePhoneClick(const QString &shown);
    void spnNotifyRingChange(int notifyRings, int pstnRings, int skypeRings);

    static int HeldRings(int rings);
    // The id of the notification call under way; 0 when none.
    int Tag = 0;

private:
    void Changed();

    TSettingsStore &settings;
    TSharedState &state;
    TTraceLog &log;
    TCallTracker &tracker;
    TPrompts &prompts;
    QTimer &tmrHangupCallNotify;
};
