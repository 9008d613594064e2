/*
 * Answers the text commands of the Skype API against an XMPP account. Handle takes the first word
 * and hands the rest to Get, Set, Search or the message and chat commands; call-related commands
 * go to TBridgeCalls, which is null when calls are unavailable. Link signals keep a lowercased
 * copy of the roster, the last status word told for each contact and the last user status told, so
 * notifications go out only on a change. Chat messages live in a bounded map with rising ids, and
 * each dialog has a name derived from a hash of both JIDs, which DialogPeer parses and checks
 * again.
 */
#include "BridgeCommands.h"

#include "BridgeCalls.h"
#include "CommandWords.h"

#include "XmppNames.h"
#include "XmppPresence.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTimer>

namespace {
using CommandWords::List;
using CommandWords::TakeNumber;
using CommandWords::TakeWord;

bool IsFriend(const TXmppRosterItem &item) {
    // The user sees their presence: they agreed. "from" and "none" are still waiting for that.
    return item.Subscription == QLatin1String("both") || item.Subscription == QLatin1String("to");
}

// BUDDYSTATUS: 0 never on the list, 1 deleted, 2 waiting for authorisation, 3 a friend.
QString BuddyStatus(const TXmppRosterItem *item) {
    // Null means the JID is not on the roster. Status 1 is never returned here; RosterItemRemoved
    // announces it directly.
    if (!item) return QStringLiteral("0");
    return IsFriend(*item) ? QStringLiteral("3") : QStringLiteral("2");
}

const QString UnknownCommand = QStringLiteral("ERROR 2 Unknown command");
const QString InvalidUser = QStringLiteral("ERROR 26 Invalid user handle");
const QString InvalidProperty = QStringLiteral("ERROR 13 Invalid property");
const QString InvalidChat = QStringLiteral("ERROR 105 Invalid chat name");
} // namespace

// OwnJid is lowercased once so it compares equal with the lowercased contact JIDs stored
// everywhere else; OwnDomain and OwnHandle follow from it.
TBridgeCommands::TBridgeCommands(TXmppLink &link, TBridgeCalls *calls, QObject *parent)
    : QObject(parent), Link(link), Calls(calls), OwnJid(link.OwnJid().toLower()),
      OwnDomain(XmppNames::DomainOf(OwnJid)), OwnHandle(XmppNames::NameOf(OwnJid, OwnDomain)) {
    // The told user status starts as the current one, so a later connection change notifies only
    // if the effective status differs. The first roster is loaded through the same path as later
    // pushes.
    ToldUserStatus = UserStatus();
    for (const TXmppRosterItem &item : link.Roster())
        RosterItemChanged(item);
    connect(&link, &TXmppLink::StateChanged, this, &TBridgeCommands::StateChanged);
    connect(&link, &TXmppLink::RosterItemChanged, this, &TBridgeCommands::RosterItemChanged);
    connect(&link, &TXmppLink::RosterItemRemoved, this, &TBridgeCommands::RosterItemRemoved);
    connect(&link, &TXmppLink::ShowChanged, this, &TBridgeCommands::ShowChanged);
    connect(&link, &TXmppLink::ChatReceived, this, &TBridgeCommands::ChatReceived);
    // Call notifications are forwarded to this object's Notification, so clients get one stream.
    if (calls) connect(calls, &TBridgeCalls::Notification, this, &TBridgeCommands::Notification);
}

// Each line matches what the matching GET would return at this moment.
QStringList TBridgeCommands::Announcements() const {
    return {"CONNSTATUS " + XmppPresence::ConnStatusWordOf(Link.State()), "CURRENTUSERHANDLE " + OwnHandle,
            "USERSTATUS " + UserStatus()};
}

QString TBridgeCommands::Handle(const QString &command) {
    QString rest = command;
    // TakeWord removes the first word from rest, so each branch receives only its arguments.
    const QString word = TakeWord(rest);
    if (word == QLatin1String("PING")) return QStringLiteral("PONG");
    if (word == QLatin1String("GET")) return Get(rest);
    if (word == QLatin1String("SET")) return Set(rest);
    if (word == QLatin1String("SEARCH")) return Search(rest);
    if (word == QLatin1String("MESSAGE")) return SendMessage(rest);
    // CHAT CREATE and ALTER CHAT consume a second word. ALTER CHAT on a valid dialog name answers
    // that a dialog has nothing to change, and on any other name that the chat is invalid.
    if (word == QLatin1String("CHAT") && TakeWord(rest) == QLatin1String("CREATE")) return CreateChat(rest);
    if (word == QLatin1String("ALTER") && TakeWord(rest) == QLatin1String("CHAT"))
        return DialogPeer(TakeWord(rest)).isEmpty()
                   ? InvalidChat
                   : QStringLiteral("ERROR 2 A dialog has no settings to change");
    if (word == QLatin1String("CALL"))
        return Calls ? Calls->Place(rest) : QStringLiteral("ERROR 92 Calls are not available");
    if (word == QLatin1String("VOICEMAIL")) return QStringLiteral("ERROR 110 Voicemail is not available");
    if (word == QLatin1String("OPEN") || word == QLatin1String("FOCUS"))
        return QStringLiteral("ERROR 69 There are no windows to open");
    return UnknownCommand;
}

QString TBridgeCommands::Get(QString rest) const {
    const QString what = TakeWord(rest);
    if (what == QLatin1String("CURRENTUSERHANDLE")) return "CURRENTUSERHANDLE " + OwnHandle;
    if (what == QLatin1String("USERSTATUS")) return "USERSTATUS " + UserStatus();
    if (what == QLatin1String("CONNSTATUS"))
        return "CONNSTATUS " + XmppPresence::ConnStatusWordOf(Link.State());
    if (what == QLatin1String("SKYPEVERSION")) return QStringLiteral("SKYPEVERSION ") + SkypeVersion;
    if (what == QLatin1String("USER")) return GetUser(rest);
    if (what == QLatin1String("CHATMESSAGE") || what == QLatin1String("MESSAGE")) return GetChatMessage(rest);
    if (what == QLatin1String("CHAT")) return GetChat(rest);
    if (what == QLatin1String("CALL"))
        return Calls ? Calls->Get(rest) : QStringLiteral("ERROR 11 Invalid call id");
    // Without calls, the microphone always reports MUTE OFF.
    if (what == QLatin1String("MUTE"))
        return Calls && Calls->IsMuted() ? QStringLiteral("MUTE ON") : QStringLiteral("MUTE OFF");
    if (what == QLatin1String("PRIVILEGE")) {
        // SkypeOut is the phone gateway; no SkypeIn or voicemail.
        const QString privilege = TakeWord(rest);
        // Only SKYPEOUT can be TRUE, and only when calls exist and a gateway is set. The other two
        // known privileges always answer FALSE, and unknown ones an error.
        if (!QStringList{"SKYPEOUT", "SKYPEIN", "VOICEMAIL"}.contains(privilege))
            return QStringLiteral("ERROR 40 Unknown privilege");
        const bool granted = privilege == QLatin1String("SKYPEOUT") && Calls && Calls->HasGateway();
        return QStringLiteral("PRIVILEGE %1 %2").arg(privilege, granted ? "TRUE" : "FALSE");
    }
    if (what == QLatin1String("PROFILE")) {
        const QString property = TakeWord(rest);
        // Calls through the gateway are billed by the SIP provider: there is no balance to show.
        if (property == QLatin1String("PSTN_BALANCE"))
            return QStringLiteral("PROFILE PSTN_BALANCE ") +
                   QLatin1String(Calls && Calls->HasGateway() ? "PROVIDER" : "0");
        // The currency is always empty.
        if (property == QLatin1String("PSTN_BALANCE_CURRENCY"))
            return QStringLiteral("PROFILE PSTN_BALANCE_CURRENCY ");
        return QStringLiteral("ERROR 551 Unknown profile property");
    }
    return QStringLiteral("ERROR 7 GET: invalid WHAT");
}

QString TBridgeCommands::GetUser(QString rest) const {
    const QString jid = JidOf(TakeWord(rest));
    const QString property = TakeWord(rest);
    // A handle that resolves to no JID fails before the property is looked at.
    if (jid.isEmpty()) return InvalidUser;
    const auto found = Roster.constFind(jid); // the user is never on their own roster
    const TXmppRosterItem *item = found == Roster.cend() ? nullptr : &*found;
    // ISAUTHORIZED takes "both" or "from", where the contact sees the user's presence, whereas
    // IsFriend takes "both" or "to".
    const bool authorized =
        item && (item->Subscription == QLatin1String("both") || item->Subscription == QLatin1String("from"));
    QString online = QStringLiteral("UNKNOWN"); // presence is shared with contacts only
    // The user's own status follows UserStatus. A roster contact reads its show from the link only
    // while connected, and as Unavailable otherwise; anyone else stays UNKNOWN.
    if (jid == OwnJid)
        online = UserStatus();
    else if (item)
        online = XmppPresence::StatusWordOf(Link.State() == TXmppConnState::Online ? Link.ShowOf(jid)
                                                                                   : TXmppShow::Unavailable);
    // XMPP has no profile: the roster name stands for both names, the rest is empty or "none".
    const QMap<QString, QString> values = {
        {"HANDLE", NameOf(jid)},
        {"FULLNAME", item ? item->Name : QString()},
        {"BIRTHDAY", QStringLiteral("0")},
        {"SEX", QStringLiteral("UNKNOWN")},
        {"LANGUAGE", QString()},
        {"COUNTRY", QString()},
        {"PROVINCE", QString()},
        {"CITY", QString()},
        {"PHONE_HOME", QString()},
        {"PHONE_OFFICE", QString()},
        {"PHONE_MOBILE", QString()},
        {"HOMEPAGE", QString()},
        {"ABOUT", QString()},
        {"HASCALLEQUIPMENT", QStringLiteral("FALSE")},
        {"BUDDYSTATUS", BuddyStatus(item)},
        {"ISAUTHORIZED", authorized ? QStringLiteral("TRUE") : QStringLiteral("FALSE")},
        {"ISBLOCKED", QStringLiteral("FALSE")},
        {"DISPLAYNAME", item ? item->Name : QString()},
        {"ONLINESTATUS", online},
        {"LASTONLINETIMESTAMP", QStringLiteral("0")}};
    if (!values.contains(property)) return QStringLiteral("ERROR 10 Invalid property");
    return QStringLiteral("USER %1 %2 %3").arg(NameOf(jid), property, values.value(property));
}

QString TBridgeCommands::GetChatMessage(QString rest) const {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    if (!ChatMessages.contains(id)) return QStringLiteral("ERROR 14 Invalid message id");
    const TBridgeChatMessage &message = ChatMessages[id];
    // CHATNAME comes from the stored peer, so sent and received messages of one dialog report the
    // same name.
    const QMap<QString, QString> values = {
        {"CHATNAME", DialogName(message.PeerJid)},
        {"TIMESTAMP", QString::number(message.StampUtc.toSecsSinceEpoch())},
        {"FROM_HANDLE", NameOf(message.FromJid)},
        {"FROM_DISPNAME", RosterName(message.FromJid)},
        {"TYPE", QStringLiteral("SAID")},
        {"USERS", QString()},
        {"LEAVEREASON", QString()},
        {"BODY", message.Body},
        {"STATUS", message.Status}};
    if (!values.contains(property)) return InvalidProperty;
    return QStringLiteral("CHATMESSAGE %1 %2 %3").arg(id).arg(property, values.value(property));
}

QString TBridgeCommands::GetChat(QString rest) const {
    const QString name = TakeWord(rest);
    const QString property = TakeWord(rest);
    const QString peer = DialogPeer(name);
    if (peer.isEmpty()) return InvalidChat;
    QStringList ids, posters;
    // Walks the kept messages in id order. Posters are listed once each, in the order they first
    // posted; ids are joined with ", " while the member lists use spaces.
    for (auto it = ChatMessages.cbegin(); it != ChatMessages.cend(); ++it) {
        if (it->PeerJid != peer) continue;
        ids.append(QString::number(it.key()));
        if (!posters.contains(NameOf(it->FromJid))) posters.append(NameOf(it->FromJid));
    }
    // A dialog always has two members, the user and the peer, even when no message exists.
    const QString members = OwnHandle + QLatin1Char(' ') + NameOf(peer);
    const QString label = RosterName(peer);
    // FRIENDLYNAME falls back to the peer's handle when the roster has no name for it.
    const QMap<QString, QString> values = {{"NAME", name},
                                           {"TIMESTAMP", QStringLiteral("0")},
                                           {"ADDER", QString()},
                                           {"STATUS", QStringLiteral("DIALOG")},
                                           {"POSTERS", posters.join(QLatin1Char(' '))},
                                           {"MEMBERS", members},
                                           {"TOPIC", QString()},
                                           {"CHATMESSAGES", ids.join(QStringLiteral(", "))},
                                           {"ACTIVEMEMBERS", members},
                                           {"FRIENDLYNAME", label.isEmpty() ? NameOf(peer) : label}};
    if (!values.contains(property)) return InvalidProperty;
    return QStringLiteral("CHAT %1 %2 %3").arg(name, property, values.value(property));
}

QString TBridgeCommands::Set(QString rest) {
    const QString what = TakeWord(rest);
    if (what == QLatin1String("USERSTATUS")) {
        const QString status = TakeWord(rest);
        // ShowOf accepts only words it can map to a presence. The chosen word is kept even while
        // offline, and UserStatus reports OFFLINE until the account is online.
        const std::optional<TXmppShow> show = XmppPresence::ShowOf(status);
        if (!show) return QStringLiteral("ERROR 28 Unknown userstatus");
        ChosenStatus = status;
        Link.SetOwnPresence(*show, QString());
        // Other clients hear of it only if the effective status changed; the caller learns it from
        // the reply.
        TellUserStatus(TAudience::OthersThanCaller);
        return "USERSTATUS " + UserStatus();
    }
    if (what == QLatin1String("CHATMESSAGE") || what == QLatin1String("MESSAGE")) {
        const int id = TakeNumber(rest);
        if (!ChatMessages.contains(id)) return QStringLiteral("ERROR 14 Invalid message id");
        if (TakeWord(rest) != QLatin1String("SEEN"))
            return QStringLiteral("ERROR 21 Cannot set this property");
        TBridgeChatMessage &message = ChatMessages[id];
        // Only a RECEIVED message becomes READ; SEEN on any other status leaves it as it is and
        // still replies with its status.
        if (message.Status == QLatin1String("RECEIVED")) message.Status = QStringLiteral("READ");
        return ChatMessageStatusText(id);
    }
    if (what == QLatin1String("MUTE"))
        return Calls ? Calls->SetMute(TakeWord(rest)) : QStringLiteral("MUTE OFF"); // no microphone
    if (what == QLatin1String("CALL"))
        return Calls ? Calls->Set(rest) : QStringLiteral("ERROR 19 Invalid call id");
    return QStringLiteral("ERROR 18 SET: invalid WHAT");
}

QString TBridgeCommands::Search(QString rest) const {
    const QString type = TakeWord(rest);
    // FRIENDS lists only entries IsFriend accepts. USERS lists every roster entry whose handle or
    // roster name contains the rest of the command, ignoring case, and an empty search matches
    // all; both come sorted from FriendNames.
    if (type == QLatin1String("FRIENDS")) return List(QStringLiteral("USERS"), FriendNames(QString(), true));
    if (type == QLatin1String("USERS"))
        return List(QStringLiteral("USERS"), FriendNames(rest.trimmed(), false));
    if (QStringList{"CALLS", "ACTIVECALLS", "MISSEDCALLS"}.contains(type))
        return Calls ? Calls->Search(type) : QStringLiteral("CALLS");
    // No voice messages exist, so both searches give an empty list.
    if (type == QLatin1String("MESSAGES") || type == QLatin1String("MISSEDMESSAGES"))
        return QStringLiteral("MESSAGES");
    // The message walk runs for every remaining type. Any type starting with MISSED counts only
    // messages still RECEIVED, that is, not yet marked seen.
    const bool missed = type.startsWith(QLatin1String("MISSED"));
    QStringList chats, ids;
    for (auto it = ChatMessages.cbegin(); it != ChatMessages.cend(); ++it) {
        if (missed && it->Status != QLatin1String("RECEIVED")) continue;
        ids.append(QString::number(it.key()));
        if (!chats.contains(DialogName(it->PeerJid))) chats.append(DialogName(it->PeerJid));
    }
    // Chats come in the order of their oldest kept message, and no chat is ever bookmarked.
    if (QStringList{"CHATS", "ACTIVECHATS", "RECENTCHATS", "BOOKMARKEDCHATS", "MISSEDCHATS"}.contains(type))
        return List(QStringLiteral("CHATS"),
                    type == QLatin1String("BOOKMARKEDCHATS") ? QStringList() : chats);
    if (type == QLatin1String("CHATMESSAGES") || type == QLatin1String("MISSEDCHATMESSAGES"))
        return List(QStringLiteral("CHATMESSAGES"), ids);
    // Any other word reaches this error only after the walk.
    return QStringLiteral("ERROR 3 Search: unknown WHAT");
}

QString TBridgeCommands::SendMessage(QString rest) {
    const QString jid = JidOf(TakeWord(rest));
    if (jid.isEmpty()) return InvalidUser;
    // Checks run in this order: unknown handle, empty text, then length over MaxMessageLength,
    // counted in UTF-16 units by QString::size.
    if (rest.isEmpty()) return QStringLiteral("ERROR 43 Cannot send empty message");
    if (rest.size() > MaxMessageLength)
        return QStringLiteral("ERROR 1 The message is longer than %1 characters").arg(MaxMessageLength);
    // The message is stored as SENDING, with the peer as its dialog and the user as sender; its id
    // is what the reply reports.
    const int id = Keep({jid, OwnJid, rest, QDateTime::currentDateTimeUtc(), QStringLiteral("SENDING")});
    // The send result is taken now but announced only after the reply.
    const bool sent = Link.SendChat(jid, rest);
    // Other clients hear of SENDING at once; the caller has it in the reply.
    Notify(ChatMessageStatusText(id), TAudience::OthersThanCaller);
    // After the reply, as Skype does: the client learns the id before the outcome.
    QTimer::singleShot(0, this, [this, id, sent] {
        // Keep may have pruned the message before this runs, in which case nothing is told.
        if (!ChatMessages.contains(id)) return;
        ChatMessages[id].Status = sent ? QStringLiteral("SENT") : QStringLiteral("FAILED");
        Notify(ChatMessageStatusText(id), TAudience::All);
    });
    return ChatMessageStatusText(id);
}

QString TBridgeCommands::CreateChat(const QString &members) const {
    // Empty entries and blanks are dropped, so " , bob ," is a dialog with bob, while two or more
    // names are refused. No record is made; the reply only names the dialog.
    QStringList names = members.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &name : names)
        name = name.trimmed();
    names.removeAll(QString());
    if (names.isEmpty()) return QStringLiteral("ERROR 4 Empty target not allowed");
    if (names.size() > 1) return QStringLiteral("ERROR 112 Group chats are not available");
    const QString jid = JidOf(names.constFirst());
    if (jid.isEmpty()) return InvalidUser;
    return QStringLiteral("CHAT %1 STATUS DIALOG").arg(DialogName(jid));
}

QString TBridgeCommands::UserStatus() const {
    // Nobody can reach the user while the account is not connected.
    return Link.State() == TXmppConnState::Online ? ChosenStatus : QStringLiteral("OFFLINE");
}

void TBridgeCommands::TellUserStatus(TAudience audience) {
    // Compares against the last status told, so setting the same status again, or a connection
    // change that leaves the effective status as it was, sends nothing.
    if (UserStatus() == ToldUserStatus) return;
    ToldUserStatus = UserStatus();
    Notify("USERSTATUS " + ToldUserStatus, audience);
}

void TBridgeCommands::StateChanged(TXmppConnState state) {
    // CONNSTATUS goes out on every state report, USERSTATUS only when it changes as a result.
    Notify("CONNSTATUS " + XmppPresence::ConnStatusWordOf(state), TAudience::All);
    TellUserStatus(TAudience::All);
    // On coming online the roster and presence are fetched afresh. On any other state every
    // contact told before is reported OFFLINE, each only if it was not so already.
    if (state == TXmppConnState::Online) {
        SyncRoster();
        return;
    }
    // Contacts' presence ends with the connection, whether or not the link reports each one.
    for (const QString &jid : ToldOnline.keys())
        TellOnlineStatus(jid, QStringLiteral("OFFLINE"));
}

void TBridgeCommands::SyncRoster() {
    // The roster fetched on connecting may differ from the one before in ways no push reported.
    const QList<TXmppRosterItem> current = Link.Roster();
    QSet<QString> present;
    for (const TXmppRosterItem &item : current) {
        present.insert(item.Jid.toLower());
        RosterItemChanged(item);
    }
    // Entries the fresh roster lacks are removed after the updates. keys() returns a copy, so
    // removals inside the loop do not disturb the walk.
    for (const QString &jid : Roster.keys())
        if (!present.contains(jid)) RosterItemRemoved(jid);
    // Presence comes last, once the roster holds every current contact.
    for (const TXmppRosterItem &item : current)
        ShowChanged(item.Jid, Link.ShowOf(item.Jid));
}

void TBridgeCommands::RosterItemChanged(const TXmppRosterItem &changed) {
    TXmppRosterItem item = changed;
    item.Jid = item.Jid.toLower();
    const QString name = NameOf(item.Jid);
    // The own JID and JIDs without a handle never enter Roster, so every entry there has a handle.
    if (name.isEmpty() || item.Jid == OwnJid) {
        qWarning("Roster entry %s left out: it has no Skype name", qPrintable(item.Jid));
        return;
    }
    const auto before = Roster.constFind(item.Jid);
    const QString buddyBefore = BuddyStatus(before == Roster.cend() ? nullptr : &*before);
    // A new entry counts as renamed only if it carries a name; otherwise the names are compared,
    // so a push with the same name sends no FULLNAME or DISPLAYNAME.
    const bool renamed = before == Roster.cend() ? !item.Name.isEmpty() : before->Name != item.Name;
    Roster.insert(item.Jid, item);
    if (renamed) {
        Notify(QStringLiteral("USER %1 FULLNAME %2").arg(name, item.Name), TAudience::All);
        Notify(QStringLiteral("USER %1 DISPLAYNAME %2").arg(name, item.Name), TAudience::All);
    }
    // A subscription change from "from" to "both" moves BUDDYSTATUS from 2 to 3 and is announced;
    // a change within the same class is not.
    if (BuddyStatus(&item) != buddyBefore)
        Notify(QStringLiteral("USER %1 BUDDYSTATUS %2").arg(name, BuddyStatus(&item)), TAudience::All);
}

void TBridgeCommands::RosterItemRemoved(const QString &jid) {
    // Only a JID on the roster gives the removal notice; its ToldOnline entry stays.
    if (!Roster.remove(jid.toLower())) return;
    Notify(QStringLiteral("USER %1 BUDDYSTATUS 1").arg(NameOf(jid.toLower())), TAudience::All);
}

void TBridgeCommands::ShowChanged(const QString &jid, TXmppShow show) {
    const QString contact = jid.toLower();
    // The user's own presence and JIDs without a handle are not reported as contacts.
    if (contact == OwnJid || NameOf(contact).isEmpty()) return;
    TellOnlineStatus(contact, XmppPresence::StatusWordOf(show));
}

void TBridgeCommands::TellOnlineStatus(const QString &jid, const QString &word) {
    // A JID never told before reads as empty, so its first status always goes out.
    if (ToldOnline.value(jid) == word) return;
    ToldOnline.insert(jid, word);
    Notify(QStringLiteral("USER %1 ONLINESTATUS %2").arg(NameOf(jid), word), TAudience::All);
}

void TBridgeCommands::ChatReceived(const QString &from, const QString &body, const QDateTime &stampUtc) {
    const QString jid = from.toLower();
    if (NameOf(jid).isEmpty()) {
        qWarning("Chat message from %s left out: the address has no Skype name", qPrintable(jid));
        return;
    }
    if (body.isEmpty()) return; // typing notices and the like carry no text
    // A message without a valid stamp is dated on arrival. It is stored as RECEIVED, with the
    // sender as both peer and author.
    const int id = Keep({jid, jid, body, stampUtc.isValid() ? stampUtc : QDateTime::currentDateTimeUtc(),
                         QStringLiteral("RECEIVED")});
    Notify(ChatMessageStatusText(id), TAudience::All);
}

int TBridgeCommands::Keep(const TBridgeChatMessage &message) {
    const int id = NextChatMessageId++;
    ChatMessages.insert(id, message);
    // KeptText holds the total body length of the kept messages and must move with every insert
    // and erase.
    KeptText += message.Body.size();
    // The newest message stays whatever its size: its notification is on the way.
    while (ChatMessages.size() > 1 && (ChatMessages.size() > KeptChatMessages || KeptText > KeptChatText)) {
        // The oldest message, the one with the lowest id, goes first: with room for 3 messages and
        // a fourth kept, the first is dropped.
        KeptText -= ChatMessages.first().Body.size();
        ChatMessages.erase(ChatMessages.begin());
    }
    return id;
}

QString TBridgeCommands::ChatMessageStatusText(int id) const {
    return QStringLiteral("CHATMESSAGE %1 STATUS %2").arg(id).arg(ChatMessages.value(id).Status);
}

QString TBridgeCommands::NameOf(const QString &jid) const {
    return XmppNames::NameOf(jid, OwnDomain);
}

QString TBridgeCommands::JidOf(const QString &name) const {
    return XmppNames::JidOf(name, OwnDomain);
}

QString TBridgeCommands::DialogName(const QString &peerJid) const {
    // Skype's form for a dialog, "#me/$them;" and 16 hex digits, the digits fixed for the pair.
    const QByteArray digest =
        QCryptographicHash::hash((OwnJid + QLatin1Char(' ') + peerJid).toUtf8(), QCryptographicHash::Sha1);
    // The digits are the first 8 bytes of a SHA-1 over "ownjid peerjid", so the pair always gives
    // the same name.
    return QStringLiteral("#%1/$%2;%3")
        .arg(OwnHandle, NameOf(peerJid), QString::fromLatin1(digest.left(8).toHex()));
}

QString TBridgeCommands::DialogPeer(const QString &chatName) const {
    const QString prefix = QStringLiteral("#%1/$").arg(OwnHandle);
    // lastIndexOf gives -1 when there is no semicolon, and the check against the prefix length
    // also rejects a semicolon inside the prefix. With the prefix "#me/$" of length 5,
    // "#me/$bob;..." gives the handle "bob".
    const qsizetype semicolon = chatName.lastIndexOf(QLatin1Char(';'));
    if (!chatName.startsWith(prefix) || semicolon < prefix.size()) return {};
    const QString jid = JidOf(chatName.mid(prefix.size(), semicolon - prefix.size()));
    // The name is recomputed and compared whole, so a name whose digits do not match the pair is
    // rejected.
    return !jid.isEmpty() && DialogName(jid) == chatName ? jid : QString();
}

QString TBridgeCommands::RosterName(const QString &jid) const {
    // An unknown JID gives a default entry, hence an empty name.
    return Roster.value(jid).Name;
}

QStringList TBridgeCommands::FriendNames(const QString &containing, bool friendsOnly) const {
    QStringList names;
    for (const TXmppRosterItem &item : Roster) {
        const QString name = NameOf(item.Jid);
        if (friendsOnly && !IsFriend(item)) continue;
        if (!name.contains(containing, Qt::CaseInsensitive) &&
            !item.Name.contains(containing, Qt::CaseInsensitive))
            continue;
        names.append(name);
    }
    // The result is sorted by handle, whatever the roster's order.
    names.sort();
    return names;
}
