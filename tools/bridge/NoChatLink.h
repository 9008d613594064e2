#pragma once
// The chat side of a user with a SIP account alone: nobody on a roster, no one's presence, and every
// chat message fails as it does for a Skype client that cannot reach its network. The account is the
// SIP one: the user is connected, and reachable, exactly while the call link is registered.

#include "CallLink.h"
#include "XmppLink.h"

class TNoChatLink : public TXmppLink {
    Q_OBJECT
public:
    explicit TNoChatLink(TCallLink &calls, QObject *parent = nullptr);

    QString OwnJid() const override; // "user@host" of the SIP address
    TXmppConnState State() const override;
    QList<TXmppRosterItem> Roster() const override { return {}; }
    TXmppShow ShowOf(const QString &) const override { return TXmppShow::Unavailable; }
    void SetOwnPresence(TXmppShow, const QString &) override {} // nobody to tell
    bool SendChat(const QString &, const QString &) override { return false; }

private:
    TCallLink &Calls;
};
