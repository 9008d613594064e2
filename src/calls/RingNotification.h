#pragma once
// Ring-my-regular-phone: when a Skype call comes in, the user's phone is called for a few rings as a
// signal, and hung up when the time is over or as soon as either call is answered. Each of these calls
// costs the user money, and anyone who can call the user can start one, so they are rationed.

#include "calls/CallTracker.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QTimer;
class TClock;
class TPrompts;

// How often the user's phone may be called: a pause after every call to it, a longer one for the same
// caller, and a number per hour. Every call placed counts, whether the phone answered, failed or was
// never reached, so a failing phone is not called again for each following caller.
class TRingRation {
public:
    static constexpr qint64 PauseMs = 60 * 1000;
    static constexpr qint64 CallerPauseMs = 10 * 60 * 1000;
    static constexpr qint64 HourMs = 60 * 60 * 1000;
    static constexpr int PerHour = 4;
    // The rule in one line, for the page.
    static QString Text();

    // Why the phone may not be called for this caller now; empty when it may.
    QString Refusal(const QString &caller, qint64 nowMs) const;
    void Placed(const QString &caller, qint64 nowMs);

private:
    // The calls of the last hour, oldest first; and the callers of the last CallerPauseMs.
    QList<qint64> lastHour;
    QHash<QString, qint64> callers;
};

class TRingNotification final : public QObject {
    Q_OBJECT
public:
    // Connects tmrHangupCallNotify's timeout; the window owns the timer.
    TRingNotification(TSettingsStore &settings, TSharedState &state, TTraceLog &log, TCallTracker &tracker,
                      TPrompts &prompts, const TClock &clock, QTimer &tmrHangupCallNotify,
                      QObject *parent = nullptr);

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

    // The id of the notification call under way; 0 when none.
    int Tag = 0;

private:
    void Changed();
    bool MayRing(const QString &caller);

    TSettingsStore &settings;
    TSharedState &state;
    TTraceLog &log;
    TCallTracker &tracker;
    TPrompts &prompts;
    const TClock &clock;
    QTimer &tmrHangupCallNotify;
    TRingRation ration;
};
