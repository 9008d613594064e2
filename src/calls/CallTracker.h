#pragma once
// The call tracker: one record per Skype call with the last value of each property, the caller of
// every call, whether the user is on a call, and the hand-over of each CALL notification to the call
// features in their fixed order (forwarding, ring notification, auto-responder).
//
// The reply to a command is handled inside its send, so every mark a reply's handler reads is set
// before the command goes out: the calls the program places are marked outgoing by the reply to
// their own "CALL", and the caller of a call is asked for once.

#include "settings/Settings5.h"
#include "skype/SkypeControl.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QTimer;
class TClock;
class TSettingsStore;
class TTraceLog;
struct TSharedState;

// One CALL notification as the features see it.
struct TCallEvent {
    int callId = 0;
    TXMLCallType record;
    TSkypeCallProperty property = cpStatus;
    QString name;     // the property word, "STATUS"
    QByteArray value; // as Skype sent it
    bool Incoming() const;
};

class TCallTracker final : public QObject {
    Q_OBJECT
public:
    static constexpr int OnCallPollMs = 30000;
    // How long the record of an ended call is kept when no feature refers to it any more.
    static constexpr qint64 EndedRecordGraceMs = 120000;
    static inline const QString Outgoing = QStringLiteral("OUTGOING");

    // The tracker connects tmrOnCall's timeout to tmrOnCallTimer; the window owns the timer.
    TCallTracker(TSettingsStore &settings, TSharedState &state, TSkypeControl &skype, TTraceLog &log,
                 const TClock &clock, QTimer &tmrOnCall, QObject *parent = nullptr);

    // What the tracker calls; each may stay empty.
    std::function<void(int code, bool forced)> PublishPresence;
    std::function<void(bool mute)> SetSpeakerMute;
    // Forwarding and the ring notification: true when they took the notification.
    std::function<bool(const TCallEvent &)> ForwardingBranch;
    std::function<bool(const TCallEvent &)> NotificationBranch;
    // The auto-responder's call answer, the last step.
    std::function<void(const TCallEvent &)> AutoRespondCall;
    // A call ended (forwarding ends the other call of its pair).
    std::function<void(int callId)> OnCallEnded;
    // Whether a feature still needs the record of that call.
    std::function<bool(int callId)> IsCallReferenced;

    // Handler of OnCallInfo, after the window's trace line.
    void CallInfo(int callId, TSkypeCallProperty property, const QByteArray &value);
    // The answer to the active-calls search.
    void CallsResult(const QList<QByteArray> &callIds);
    void tmrOnCallTimer();

    // Places a call for a feature. The call of the reply is marked outgoing, and `placed` gets its id,
    // before its first notification goes on: before the send returns. Returns whether the call's id
    // became known during the send.
    bool PlaceCall(const QByteArray &target, const std::function<void(int callId)> &placed);
    // "SET CALL n STATUS  FINISHED": Skype's own form, with the value's blank before FINISHED.
    void EndCall(int callId);

    void StoreCallProperty(const TXMLCallType &record, const QString &name, const QByteArray &value);
    bool HasPartnerHandle(int callId) const;
    bool AnyCallInProgress() const;
    void SetOnCall(bool flag);
    void RefreshOnCall();
    void MarkAllCallsFinished();
    // Another Skype user's records are in force (the CallStack was emptied): what the tracker kept
    // about the calls before goes too.
    void ForgetCalls();

    static bool IsEndStatus(const QByteArray &status);
    // The record of a call, or none.
    std::optional<TXMLCallType> Record(int callId) const;

private:
    TXMLCallStackType Calls() const;
    TXMLCallType FindOrAdd(int callId);
    bool ClaimPlacedCall(int callId, TSkypeCallProperty property, const QByteArray &value);
    bool AskPartner(int callId);
    void CallEnded(int callId);
    void PublishCallState();
    void DropEndedRecords();
    void RunFeatures(const TCallEvent &event);

    TSettingsStore &settings;
    TSharedState &state;
    TSkypeControl &skype;
    TTraceLog &log;
    const TClock &clock;
    QTimer &tmrOnCall;
    // The feature waiting for the id of the call it is placing.
    std::function<void(int)> placing;
    bool placedKnown = false;
    // Calls whose caller has been asked for.
    QSet<int> partnerAsked;
    // Ended calls and when they ended; and the ids of dropped records, whose late notifications are
    // passed over.
    QHash<int, qint64> endedAt;
    QSet<int> dropped;
    // Calls whose FINISHED was written by MarkAllCallsFinished, not reported by Skype.
    QSet<int> swept;
};
