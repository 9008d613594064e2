#pragma once
// The calls of the Skype API over a call link: CALL, GET/SET CALL and SEARCH CALLS, and the call
// notifications, in the forms and order a Skype client (and skypesim) gives them. Replies are
// returned; everything else goes out as Notification, synchronously.

#include "BridgeCommands.h"
#include "CallLink.h"

#include <QMap>

struct TBridgeCall {
    int LinkId = 0;
    QString Partner; // Skype name or "+" number
    QString DisplayName;
    bool Incoming = false;
    QString Status;
    int FailureReason = 0;
    qint64 StartedMs = 0;  // epoch milliseconds
    qint64 AnsweredMs = 0; // 0 while unanswered
    bool Seen = false;
    int ConfId = 0; // the host call's id once joined; the host's own id for the host
};

class TBridgeCalls : public QObject {
    Q_OBJECT
public:
    // Ended calls kept for GET CALL and SEARCH CALLS; the oldest go first.
    static constexpr int KeptCalls = 200;
    // More calls at once than a person can handle: further incoming ones are declined busy, so that
    // a flood of INVITEs cannot grow the bridge or the clients' call lists.
    static constexpr int MaxActiveCalls = 8;
    static constexpr int FirstCallId = 12;

    // gateway: the host that places calls to phone numbers; empty when there is none.
    TBridgeCalls(TCallLink &link, const QString &gateway, QObject *parent = nullptr);

    bool HasGateway() const { return !Gateway.isEmpty(); }
    QString Place(const QString &target); // "CALL target"
    QString Get(QString rest) const;      // "GET CALL ..." without "GET CALL"
    QString Set(QString rest);            // "SET CALL ..." without "SET CALL"
    QString Search(const QString &type) const;
    bool IsMuted() const { return Muted; }
    QString SetMute(const QString &value); // "SET MUTE value"

Q_SIGNALS:
    void Notification(const QString &text, TAudience audience);

private:
    void Arrived(int linkId, const QString &fromAddress, const QString &displayName);
    void Ringing(int linkId, bool earlyMedia);
    void Answered(int linkId);
    void HeldByRemote(int linkId, bool held);
    void Ended(int linkId, int sipCode, bool byRemote);

    QString Join(int id, const QString &host);
    QString SetStatus(int id, const QString &status);
    void HangUp(TBridgeCall &call);
    void EndConference(int host);
    int Keep(const TBridgeCall &call);
    int IdOf(int linkId) const;
    int ActiveCount() const;
    void Advance(int id, const QString &status);
    QString StatusText(int id) const;
    static bool IsActive(const QString &status);

    TCallLink &Link;
    QString OwnDomain;
    QString Gateway;
    QMap<int, TBridgeCall> Calls;
    int NextId = FirstCallId;
    bool Muted = false;
};
