#pragma once
// The XMPP side of the bridge as the Skype side sees it: one account's connection, its roster, the
// presence of its contacts and one-to-one chat. Addresses here are bare JIDs ("bob@example.org");
// turning them into Skype names is the Skype side's business. A fake stands in for it in tests.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

enum class TXmppConnState { Offline, Connecting, Online };

// What a contact (or the account itself) shows: no presence at all is Unavailable.
enum class TXmppShow { Unavailable, Available, Chat, Away, ExtendedAway, DoNotDisturb };

// How to reach the account: Host empty means the JID's domain (with the usual SRV lookup), Port 0
// the default port. Plain connections are for loopback test servers only.
enum class TXmppTls { Required, Optional, Off };

struct TXmppAccount {
    QString Jid; // bare
    QString Password;
    QString Host;
    quint16 Port = 0;
    TXmppTls Tls = TXmppTls::Required;
};

struct TXmppRosterItem {
    QString Jid;          // bare
    QString Name;         // the roster name, may be empty
    QString Subscription; // "none", "to", "from", "both" (a pending "ask" is not a friend yet)
    bool operator==(const TXmppRosterItem &) const = default;
};

class TXmppLink : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TXmppLink() override = default;

    virtual QString OwnJid() const = 0; // bare, known before the first connection
    virtual TXmppConnState State() const = 0;
    virtual QList<TXmppRosterItem> Roster() const = 0;
    virtual TXmppShow ShowOf(const QString &bareJid) const = 0; // Unavailable when unknown

    // The account's own presence; Unavailable while online means "appear offline" (no presence sent,
    // or an unavailable one). Kept and sent again after every reconnection.
    virtual void SetOwnPresence(TXmppShow show, const QString &statusText) = 0;
    // A chat message (type "chat"); false when it could not be handed to the connection (offline).
    virtual bool SendChat(const QString &bareJid, const QString &body) = 0;

Q_SIGNALS:
    void StateChanged(TXmppConnState state);
    void RosterItemChanged(const TXmppRosterItem &item); // added or changed
    void RosterItemRemoved(const QString &bareJid);
    void ShowChanged(const QString &bareJid, TXmppShow show);
    void ChatReceived(const QString &fromBareJid, const QString &body, const QDateTime &stampUtc);
};
