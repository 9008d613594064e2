#pragma once
// The XMPP link on libstrophe, run by the Qt event loop: libstrophe has no thread of its own, so the
// connection's socket is watched with socket notifiers and libstrophe is given one non-blocking turn
// (xmpp_run_once with no wait) whenever the socket is ready, plus a slow tick for its own time-outs.

#include "XmppLink.h"

#include <QHash>
#include <QMap>
#include <QTimer>

#include <memory>

class QSocketNotifier;
struct _xmpp_ctx_t;
struct _xmpp_log_t;
struct _xmpp_conn_t;
struct _xmpp_stanza_t;
struct TStropheCallbacks;

class TStropheLink : public TXmppLink {
    Q_OBJECT
public:
    explicit TStropheLink(const TXmppAccount &account, QObject *parent = nullptr);
    ~TStropheLink() override;

    // Connects, and keeps reconnecting after every drop until the link is destroyed.
    void Start();

    QString OwnJid() const override { return Own; }
    TXmppConnState State() const override { return ConnState; }
    QList<TXmppRosterItem> Roster() const override { return RosterItems.values(); }
    TXmppShow ShowOf(const QString &bareJid) const override;
    void SetOwnPresence(TXmppShow show, const QString &statusText) override;
    bool SendChat(const QString &bareJid, const QString &body) override;

    // The wait before the next connection attempt (grows after each failed one); for tests and logs.
    int ReconnectDelayMs() const { return ReconnectTimer.interval(); }

private:
    friend struct TStropheCallbacks;

    void Connect();
    void Pump();
    void Send(_xmpp_stanza_t *stanza); // takes the stanza
    void WatchSocket(int fd);
    void DropSocket();
    void SetState(TXmppConnState state);

    void Connected();
    void Disconnected(bool authFailed);
    void SendOwnPresence();
    void RequestRoster();
    void TakeRosterItems(_xmpp_stanza_t *query, bool wholeRoster);
    void TakePresence(_xmpp_stanza_t *presence);
    void TakeMessage(_xmpp_stanza_t *message);
    void AnswerIq(_xmpp_stanza_t *iq);
    void UpdateShow(const QString &bareJid);

    TXmppAccount Account;
    QString Own;
    std::unique_ptr<_xmpp_log_t> Logger;
    _xmpp_ctx_t *Ctx = nullptr;
    _xmpp_conn_t *Conn = nullptr;
    TXmppConnState ConnState = TXmppConnState::Offline;
    bool Pumping = false;
    bool Received = false;   // libstrophe took a stanza in during the current turn
    bool TcpPending = false; // the socket's TCP connection is still being made
    int BackoffMs = 0;
    bool Destroying = false;
    bool AuthFailed = false;   // set from libstrophe's log while the current attempt runs
    bool PresenceSent = false; // an available presence went out on this connection

    TXmppShow OwnShow = TXmppShow::Available;
    QString OwnStatus;
    QMap<QString, TXmppRosterItem> RosterItems;          // by bare JID
    QHash<QString, QHash<QString, TXmppShow>> Resources; // bare JID -> resource -> show
    QHash<QString, TXmppShow> Shows;                     // the best show of each bare JID

    QTimer Tick;           // libstrophe's own time-outs (connect, handshake)
    QTimer ReconnectTimer; // single shot, the backoff
    std::unique_ptr<QSocketNotifier> ReadNotifier;
    std::unique_ptr<QSocketNotifier> WriteNotifier;
};
