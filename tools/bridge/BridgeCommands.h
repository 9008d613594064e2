#pragma once
// What the bridge answers to one command of an attached client, and what it tells the clients when
// the XMPP side changes: the account as the Skype user, the roster as the friends list, chat as chat
// messages. Features XMPP has no counterpart for (calls, voicemail, SkypeOut, windows, group chats)
// are answered the way a Skype client without them answers. Replies are returned; everything else
// goes out as Notification, synchronously.

#include "XmppLink.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QStringList>

// Who hears a notification: every attached client, or all but the one whose command caused it (it
// has the same news in its reply).
enum class TAudience { All, OthersThanCaller };

struct TBridgeChatMessage {
    QString PeerJid; // the other side of the dialog
    QString FromJid;
    QString Body;
    QDateTime StampUtc;
    QString Status; // SENDING, SENT, FAILED, RECEIVED, READ
};

class TBridgeCalls;

class TBridgeCommands : public QObject {
    Q_OBJECT
public:
    // Chat messages kept for GET CHATMESSAGE; the oldest go first. A client asks about a message
    // right after its notification, so this covers any burst a person can read.
    static constexpr int KeptChatMessages = 1000;
    // And at most this much text, so that long messages cannot fill the memory either.
    static constexpr qsizetype KeptChatText = 4 * 1024 * 1024;
    // Longer messages are refused: XMPP servers end a connection that sends an oversized stanza
    // (Prosody's limit is 256 KiB), which would cut the user off rather than fail one message.
    static constexpr qsizetype MaxMessageLength = 32 * 1024;
    static constexpr const char *SkypeVersion = "2.2.0.35";

    // calls: the call side, none without a SIP account.
    explicit TBridgeCommands(TXmppLink &link, TBridgeCalls *calls = nullptr, QObject *parent = nullptr);

    QString Handle(const QString &command);
    // What a client hears right after it has attached.
    QStringList Announcements() const;
    QString OwnName() const { return OwnHandle; }
    int ChatMessageCount() const { return int(ChatMessages.size()); }

Q_SIGNALS:
    void Notification(const QString &text, TAudience audience);

private:
    QString Get(QString rest) const;
    QString GetUser(QString rest) const;
    QString GetChatMessage(QString rest) const;
    QString GetChat(QString rest) const;
    QString Set(QString rest);
    QString Search(QString rest) const;
    QString SendMessage(QString rest);
    QString CreateChat(const QString &members) const;

    QString UserStatus() const;
    void TellUserStatus(TAudience audience);
    void StateChanged(TXmppConnState state);
    void SyncRoster();
    void RosterItemChanged(const TXmppRosterItem &item);
    void RosterItemRemoved(const QString &jid);
    void ShowChanged(const QString &jid, TXmppShow show);
    void TellOnlineStatus(const QString &jid, const QString &word);
    void ChatReceived(const QString &from, const QString &body, const QDateTime &stampUtc);

    int Keep(const TBridgeChatMessage &message);
    QString ChatMessageStatusText(int id) const;
    QString NameOf(const QString &jid) const;
    QString JidOf(const QString &name) const;
    QString DialogName(const QString &peerJid) const;
    QString DialogPeer(const QString &chatName) const;
    QString RosterName(const QString &jid) const;
    QStringList FriendNames(const QString &containing, bool friendsOnly) const;

    void Notify(const QString &text, TAudience audience) { Q_EMIT Notification(text, audience); }

    TXmppLink &Link;
    TBridgeCalls *Calls;
    QString OwnJid;
    QString OwnDomain;
    QString OwnHandle;
    QString ChosenStatus = QStringLiteral("ONLINE");
    QString ToldUserStatus;                 // the user status the clients know
    QHash<QString, TXmppRosterItem> Roster; // by JID, as the clients know it
    QHash<QString, QString> ToldOnline;     // ONLINESTATUS words the clients know, by JID
    QMap<int, TBridgeChatMessage> ChatMessages;
    qsizetype KeptText = 0; // the characters of the bodies in ChatMessages
    int NextChatMessageId = 1;
};
