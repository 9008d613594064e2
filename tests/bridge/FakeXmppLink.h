/*
 * Lets bridge tests play the XMPP side: tests set ConnState, Items and Shows directly, or call
 * GoTo, PutOnRoster, TakeOffRoster, Show and Writes to change them and emit the matching signal.
 * SendChat records into Sent only while ConnState is Online and otherwise returns false, and
 * SetOwnPresence records just the show. ShowOf looks the JID up exactly as given and answers
 * Unavailable for any JID it does not hold.
 */
#pragma once
// An XMPP link the test drives: its state, roster and presences are set directly, its signals
// emitted on request, and what the bridge asks of it is recorded.

#include "XmppLink.h"

#include <QHash>

class TFakeXmppLink : public TXmppLink {
    Q_OBJECT
public:
    struct TSentChat {
        QString Jid;
        QString Body;
        // Defaulted equality lets tests compare Sent with expected lists directly.
        bool operator==(const TSentChat &) const = default;
    };

    explicit TFakeXmppLink(const QString &ownJid = QStringLiteral("alice@example.org"),
                           QObject *parent = nullptr)
        : TXmppLink(parent), Jid(ownJid) {}

    QString OwnJid() const override { return Jid; }
    TXmppConnState State() const override { return ConnState; }
    QList<TXmppRosterItem> Roster() const override { return Items; }
    TXmppShow ShowOf(const QString &bareJid) const override {
        return Shows.value(bareJid, TXmppShow::Unavailable);
    }
    void SetOwnPresence(TXmppShow show, const QString &) override { OwnShows.append(show); }
    bool SendChat(const QString &bareJid, const QString &body) override {
        if (ConnState != TXmppConnState::Online) return false;
        Sent.append({bareJid, body});
        return true;
    }

    void GoTo(TXmppConnState state) {
        ConnState = state;
        Q_EMIT StateChanged(state);
    }
    void PutOnRoster(const TXmppRosterItem &item) {
        // Drops any entry with the same Jid first, so putting a contact on again updates it rather
        // than duplicating it.
        Items.removeIf([&](const TXmppRosterItem &old) { return old.Jid == item.Jid; });
        Items.append(item);
        Q_EMIT RosterItemChanged(item);
    }
    void TakeOffRoster(const QString &jid) {
        Items.removeIf([&](const TXmppRosterItem &old) { return old.Jid == jid; });
        // Emitted even when no entry had that Jid.
        Q_EMIT RosterItemRemoved(jid);
    }
    void Show(const QString &jid, TXmppShow show) {
        Shows.insert(jid, show);
        Q_EMIT ShowChanged(jid, show);
    }
    void Writes(const QString &jid, const QString &body) {
        // A fixed UTC time keeps received messages independent of the wall clock.
        Q_EMIT ChatReceived(jid, body, QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    }

    QString Jid;
    TXmppConnState ConnState = TXmppConnState::Online;
    QList<TXmppRosterItem> Items;
    QHash<QString, TXmppShow> Shows;
    QList<TXmppShow> OwnShows;
    QList<TSentChat> Sent;
};
