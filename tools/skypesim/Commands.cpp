/*
 * Answers each text command an attached client sends to the simulated Skype, and plays the moves
 * of the other people, all against the shared TSimWorld. Handle splits off the first word and
 * sends the rest to Get, Set, Search and the other handlers, which return the reply text. Anything
 * Skype says unprompted goes out through the Notify function given at construction. Calls move
 * from status to status through Advance, mostly from single-shot timers set by AdvanceLater, so a
 * placed call reaches ROUTING, then ringing, then its rule's outcome after the reply has been
 * returned. Chat messages take ids from the world's counter and are reported as CHATMESSAGE or
 * MESSAGE according to the negotiated protocol.
 */
#include "Commands.h"

#include "CommandWords.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>

namespace {
using CommandWords::List;
using CommandWords::TakeNumber;
using CommandWords::TakeWord;

// Collects the Id of each item that keep accepts, as decimal strings, in the map's iteration
// order. It serves both the call map and the chat message map, because both item types have an Id
// member. An empty map gives an empty list.
template <typename Map, typename Keep> QStringList IdsWhere(const Map &map, Keep keep) {
    QStringList ids;
    for (const auto &item : map)
        if (keep(item)) ids.append(QString::number(item.Id));
    return ids;
}

// A call counts as active from UNPLACED until it reaches a final status. ONHOLD is included, so a
// held call can still be hung up and still ends its conference. FINISHED, CANCELLED, MISSED,
// REFUSED, FAILED and BUSY fall outside.
bool IsActive(const QString &status) {
    return QStringList{"UNPLACED", "ROUTING", "RINGING", "EARLYMEDIA", "INPROGRESS", "ONHOLD"}.contains(
        status);
}

// These are the statuses in which the other side has not answered yet. EARLYMEDIA is the ringing
// state that PlaceCall gives a call to a phone number.
bool IsRinging(const QString &status) {
    return QStringList{"ROUTING", "RINGING", "EARLYMEDIA"}.contains(status);
}

// UnknownCommand also answers unmatched SET words and ALTER CHAT without SETTOPIC. InvalidCallId
// is used only by SetCall, while GetCall answers a missing call with its own code 11.
const QString UnknownCommand = QStringLiteral("ERROR 2 Unknown command");
const QString InvalidCallId = QStringLiteral("ERROR 19 Invalid call id");
} // namespace

// The partners object gets a callback into ContactWrites, so its messages pass the same logged-in
// and friend checks and the same RECEIVED notification as any contact's. It is parented to this
// object.
TSimCommands::TSimCommands(TSimWorld &world, TNotify notify, QObject *parent)
    : QObject(parent), World(world), Notify(std::move(notify)),
      BrowsingPartners(
          world, [this](const QString &handle, const QString &text) { return ContactWrites(handle, text); },
          this) {}

// TakeWord removes the first word from rest, so each branch sees only the remaining arguments.
// CHAT and ALTER consume a second word inside the condition; if that word does not match, the
// command falls through to UnknownCommand. OPEN also gets the untouched command, because its reply
// echoes it.
QString TSimCommands::Handle(const QString &command) {
    QString rest = command;
    const QString word = TakeWord(rest);
    if (word == "PING") return QStringLiteral("PONG");
    if (word == "PROTOCOL") {
        const int asked = TakeNumber(rest);
        // The requested protocol is clamped to 1..4. For example, PROTOCOL 7 answers PROTOCOL 4
        // and PROTOCOL 0 answers PROTOCOL 1. The stored value later decides ChatMessageWord.
        World.Protocol = asked < 1 ? 1 : qMin(asked, 4);
        return QStringLiteral("PROTOCOL %1").arg(World.Protocol);
    }
    if (word == "GET") return Get(rest);
    if (word == "SET") return Set(rest);
    if (word == "SEARCH") return Search(rest);
    if (word == "CALL") return PlaceCall(rest);
    if (word == "MESSAGE") return SendMessage(rest);
    if (word == "CHAT" && TakeWord(rest) == "CREATE") return CreateChat(rest);
    if (word == "ALTER" && TakeWord(rest) == "CHAT") return AlterChat(rest);
    if (word == "OPEN") return Open(command, rest);
    if (word == "VOICEMAIL")
        return rest.isEmpty() ? QStringLiteral("ERROR 4 Empty target not allowed")
                              : QStringLiteral("VOICEMAIL %1 STATUS RECORDING").arg(World.NextCallId++);
    if (word == "FOCUS" && rest.isEmpty()) return QStringLiteral("FOCUS");
    return UnknownCommand;
}

// PRIVILEGE and PROFILE only answer for keys already present in the world's maps. Nothing is added
// on a GET.
QString TSimCommands::Get(QString rest) {
    const QString what = TakeWord(rest);
    if (what == "USERSTATUS") return "USERSTATUS " + World.CurrentUserStatus();
    if (what == "CONNSTATUS") return "CONNSTATUS " + World.ConnStatus;
    if (what == "CURRENTUSERHANDLE") return "CURRENTUSERHANDLE " + World.Handle();
    if (what == "SKYPEVERSION") return "SKYPEVERSION " + World.Version;
    if (what == "MUTE") return World.Mute ? QStringLiteral("MUTE ON") : QStringLiteral("MUTE OFF");
    if (what == "USER") return GetUser(rest);
    if (what == "CALL") return GetCall(rest);
    if (what == "CHATMESSAGE") return GetChatMessage(rest);
    if (what == "CHAT") return GetChat(rest);
    if (what == "PRIVILEGE") {
        const QString privilege = TakeWord(rest);
        if (!World.Privileges.contains(privilege)) return QStringLiteral("ERROR 40 Unknown privilege");
        return QStringLiteral("PRIVILEGE %1 %2")
            .arg(privilege, World.Privileges.value(privilege) ? "TRUE" : "FALSE");
    }
    if (what == "PROFILE") {
        const QString property = TakeWord(rest);
        if (!World.Profile.contains(property)) return QStringLiteral("ERROR 551 Unknown profile property");
        return QStringLiteral("PROFILE %1 %2").arg(property, World.Profile.value(property));
    }
    return QStringLiteral("ERROR 7 GET: invalid WHAT");
}

// The handle is echoed as the client wrote it, not as stored. The user must be found before the
// property is checked, so an unknown handle answers ERROR 26 even when the property is also bad.
QString TSimCommands::GetUser(QString rest) {
    const QString handle = TakeWord(rest);
    const QString property = TakeWord(rest);
    const TSimProperties *user = World.FindUser(handle);
    if (!user) return QStringLiteral("ERROR 26 Invalid user handle");
    if (!TSimWorld::UserProperties.contains(property)) return QStringLiteral("ERROR 10 Invalid property");
    return QStringLiteral("USER %1 %2 %3").arg(handle, property, user->value(property));
}

// All values are rebuilt on every query, so DURATION is measured now. A call answered 90500 ms ago
// reports 90, and an unanswered one reports 0. CONF_PARTICIPANTS_COUNT is 2 for any call with a
// conference id, however many calls joined.
QString TSimCommands::GetCall(QString rest) {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    if (!World.Calls.contains(id)) return QStringLiteral("ERROR 11 Invalid call id");
    const TSimCall &call = World.Calls[id];
    // The partner's kind picks the TYPE suffix, PSTN or P2P, and fills PSTN_NUMBER only for phone
    // numbers.
    const bool phone = TSimWorld::IsPhoneNumber(call.Partner);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QMap<QString, QString> values = {
        {"TIMESTAMP", QString::number(call.StartedMs / 1000)},
        {"PARTNER_HANDLE", call.Partner},
        {"PARTNER_DISPNAME", World.DisplayName(call.Partner)},
        {"CONF_ID", QString::number(call.ConfId)},
        {"CONF_PARTICIPANTS_COUNT", call.ConfId ? QStringLiteral("2") : QStringLiteral("0")},
        {"TYPE",
         QStringLiteral("%1_%2").arg(call.Incoming ? "INCOMING" : "OUTGOING", phone ? "PSTN" : "P2P")},
        {"STATUS", call.Status},
        {"FAILUREREASON", QStringLiteral("0")},
        {"SUBJECT", QString()},
        {"PSTN_NUMBER", phone ? call.Partner : QString()},
        {"DURATION", QString::number(call.AnsweredMs ? (now - call.AnsweredMs) / 1000 : 0)},
        {"PSTN_STATUS", QString()},
        {"SEEN", call.Seen ? QStringLiteral("TRUE") : QStringLiteral("FALSE")}};
    if (!values.contains(property)) return QStringLiteral("ERROR 13 Invalid property");
    return QStringLiteral("CALL %1 %2 %3").arg(id).arg(property, values.value(property));
}

// TYPE is always SAID, and USERS and LEAVEREASON are always empty, because only plain chat
// messages are kept.
QString TSimCommands::GetChatMessage(QString rest) {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    if (!World.ChatMessages.contains(id)) return QStringLiteral("ERROR 14 Invalid message id");
    const TSimChatMessage &message = World.ChatMessages[id];
    const QMap<QString, QString> values = {
        {"CHATNAME", message.Chat},       {"TIMESTAMP", QString::number(message.SentMs / 1000)},
        {"FROM_HANDLE", message.From},    {"FROM_DISPNAME", World.DisplayName(message.From)},
        {"TYPE", QStringLiteral("SAID")}, {"USERS", QString()},
        {"LEAVEREASON", QString()},       {"BODY", message.Body},
        {"STATUS", message.Status}};
    if (!values.contains(property)) return QStringLiteral("ERROR 13 Invalid property");
    return QStringLiteral("CHATMESSAGE %1 %2 %3").arg(id).arg(property, values.value(property));
}

// MEMBERS and ACTIVEMEMBERS put the user's own handle first, then the stored members. POSTERS
// lists each sender once, in the order of their first message in this chat, which takes a walk
// over every message on each query. A chat with more than one stored member reads as a group:
// STATUS MULTI_SUBSCRIBED and ADDER the user. Otherwise it reads as DIALOG with an empty ADDER.
// For example, members bob and carol with no topic give FRIENDLYNAME "bob, carol".
QString TSimCommands::GetChat(QString rest) {
    const QString name = TakeWord(rest);
    const QString property = TakeWord(rest);
    if (!World.Chats.contains(name)) return QStringLiteral("ERROR 105 Invalid chat name");
    const TSimChat &chat = World.Chats[name];
    const QString members = (QStringList{World.Handle()} + chat.Members).join(' ');
    QStringList posters, messages;
    for (const TSimChatMessage &message : std::as_const(World.ChatMessages)) {
        if (message.Chat != name) continue;
        messages.append(QString::number(message.Id));
        if (!posters.contains(message.From)) posters.append(message.From);
    }
    const QMap<QString, QString> values = {
        {"NAME", chat.Name},
        {"TIMESTAMP", QString::number(chat.CreatedMs / 1000)},
        {"ADDER", chat.Members.size() > 1 ? World.Handle() : QString()},
        {"STATUS", chat.Members.size() > 1 ? QStringLiteral("MULTI_SUBSCRIBED") : QStringLiteral("DIALOG")},
        {"POSTERS", posters.join(' ')},
        {"MEMBERS", members},
        {"TOPIC", chat.Topic},
        {"CHATMESSAGES", messages.join(QStringLiteral(", "))},
        {"ACTIVEMEMBERS", members},
        {"FRIENDLYNAME", chat.Topic.isEmpty() ? chat.Members.join(QStringLiteral(", ")) : chat.Topic}};
    if (!values.contains(property)) return QStringLiteral("ERROR 13 Invalid property");
    return QStringLiteral("CHAT %1 %2 %3").arg(name, property, values.value(property));
}

// Logged out and unchoosable statuses get the same error. The short-circuit means SetUserStatus
// runs only when logged in, and its empty result means success. No notification is sent here; the
// reply itself carries the new status.
QString TSimCommands::Set(QString rest) {
    const QString what = TakeWord(rest);
    if (what == "USERSTATUS") {
        const QString status = TakeWord(rest);
        if (!World.LoggedIn || !SetUserStatus(status).isEmpty())
            return QStringLiteral("ERROR 28 Unknown userstatus");
        return "USERSTATUS " + status;
    }
    if (what == "MUTE") {
        const QString value = TakeWord(rest);
        // Only the exact words ON and OFF are accepted.
        if (value != "ON" && value != "OFF") return QStringLiteral("ERROR 1 Invalid MUTE value");
        World.Mute = value == "ON";
        return "MUTE " + value;
    }
    if (what == "CALL") return SetCall(rest);
    return UnknownCommand;
}

// The call must exist before any property is judged, so an unknown id always answers
// InvalidCallId, whatever the property.
QString TSimCommands::SetCall(QString rest) {
    const int id = TakeNumber(rest);
    const QString property = TakeWord(rest);
    // The value may come with extra blanks in front ("STATUS  FINISHED"); Skype reads the word.
    const QString value = rest.trimmed();
    if (!World.Calls.contains(id)) return InvalidCallId;
    TSimCall &call = World.Calls[id];
    // An active call ends as FINISHED if it was ever answered and as CANCELLED otherwise. A call
    // already in a final status is left alone, and its status is simply reported. The change
    // appears only in the reply; a conference host also schedules the end of its joined calls.
    if (property == "STATUS" && value == "FINISHED") {
        if (IsActive(call.Status)) {
            call.Status = call.AnsweredMs ? QStringLiteral("FINISHED") : QStringLiteral("CANCELLED");
            if (call.ConfId == id) EndConference(id);
        }
        return CallStatusText(id);
    }
    // Answering is allowed for an incoming RINGING call, and resuming for any held call.
    // AnsweredMs keeps its first value on resume, so DURATION still counts from the first answer.
    if (property == "STATUS" && value == "INPROGRESS" &&
        ((call.Incoming && call.Status == "RINGING") || call.Status == "ONHOLD")) {
        call.Status = value;
        call.AnsweredMs = call.AnsweredMs ? call.AnsweredMs : QDateTime::currentMSecsSinceEpoch();
        return CallStatusText(id);
    }
    // Only a call in progress can be put on hold; any other STATUS request falls through to ERROR
    // 21.
    if (property == "STATUS" && value == "ONHOLD" && call.Status == "INPROGRESS") {
        call.Status = value;
        return CallStatusText(id);
    }
    // The value names the host call. Both this call and the host get the host's id as ConfId, and
    // a call whose ConfId equals its own id is treated as host by Advance and SetCall. A
    // non-numeric value or an unknown host answers InvalidCallId and changes nothing.
    if (property == "JOIN_CONFERENCE") {
        bool ok = false;
        const int host = value.toInt(&ok);
        if (!ok || !World.Calls.contains(host)) return InvalidCallId;
        call.ConfId = host;
        World.Calls[host].ConfId = host;
        // The host call reports its conference after the reply.
        QTimer::singleShot(0, this, [this, host] { Notify(QStringLiteral("CALL %1 CONF_ID %1").arg(host)); });
        return QStringLiteral("CALL %1 CONF_ID %2").arg(id).arg(host);
    }
    // SEEN becomes TRUE whatever value is given.
    if (property == "SEEN") {
        call.Seen = true;
        return QStringLiteral("CALL %1 SEEN TRUE").arg(id);
    }
    // Any non-empty DTMF value is echoed back. Every other property and value pair ends in ERROR
    // 21, for example STATUS ONHOLD on a ringing call.
    if (property == "DTMF" && !value.isEmpty()) return QStringLiteral("CALL %1 DTMF %2").arg(id).arg(value);
    return QStringLiteral("ERROR 21 Cannot set call property %1 to %2").arg(property, value);
}

// Only USERS uses the search text. It matches a case-insensitive substring of the handle or the
// full name, so an empty text lists every contact.
QString TSimCommands::Search(QString rest) {
    const QString type = TakeWord(rest);
    const QString text = rest.trimmed();
    if (type == "FRIENDS") return List(QStringLiteral("USERS"), World.FriendHandles());
    if (type == "USERS") {
        QStringList handles;
        for (const TSimProperties &contact : std::as_const(World.Contacts))
            if (contact.value("HANDLE").contains(text, Qt::CaseInsensitive) ||
                contact.value("FULLNAME").contains(text, Qt::CaseInsensitive))
                handles.append(contact.value("HANDLE"));
        return List(QStringLiteral("USERS"), handles);
    }
    // CALLS and CHATMESSAGES answer under their own word. The filtered searches answer under CALLS
    // or CHATMESSAGES.
    if (type == "CALLS") return List(type, IdsWhere(World.Calls, [](const TSimCall &) { return true; }));
    if (type == "ACTIVECALLS")
        return List("CALLS",
                    IdsWhere(World.Calls, [](const TSimCall &call) { return IsActive(call.Status); }));
    if (type == "MISSEDCALLS")
        return List("CALLS",
                    IdsWhere(World.Calls, [](const TSimCall &call) { return call.Status == "MISSED"; }));
    // Messages of the old kind are never kept: every instant message here is a chat message.
    if (type == "MESSAGES" || type == "MISSEDMESSAGES") return QStringLiteral("MESSAGES");
    // These four chat searches all return every chat name; no chat is filtered out.
    if (QStringList{"CHATS", "ACTIVECHATS", "RECENTCHATS", "BOOKMARKEDCHATS"}.contains(type))
        return List("CHATS", World.Chats.keys());
    // A chat is listed once, in the order of its first RECEIVED message, if any message in it
    // still has that status.
    if (type == "MISSEDCHATS") {
        QStringList chats;
        for (const TSimChatMessage &message : std::as_const(World.ChatMessages))
            if (message.Status == "RECEIVED" && !chats.contains(message.Chat)) chats.append(message.Chat);
        return List("CHATS", chats);
    }
    if (type == "CHATMESSAGES")
        return List(type, IdsWhere(World.ChatMessages, [](const TSimChatMessage &) { return true; }));
    if (type == "MISSEDCHATMESSAGES")
        return List("CHATMESSAGES", IdsWhere(World.ChatMessages, [](const TSimChatMessage &message) {
                        return message.Status == "RECEIVED";
                    }));
    return QStringLiteral("ERROR 3 Search: unknown WHAT");
}

// The call is stored as UNPLACED, and that status is the reply. Every later status comes from
// timers that all count from now, not from each other: ROUTING at 100 ms, ringing at 300 ms, and
// the outcome at 300 ms plus the rule's delay. Each timer is guarded by the status expected at
// that moment, so a call hung up in between is not moved on.
QString TSimCommands::PlaceCall(const QString &target) {
    // A conference target ("bob, carol") is played as a call to its first name.
    QString rest = target;
    const QString partner = TakeWord(rest).remove(',');
    if (partner.isEmpty()) return QStringLiteral("ERROR 34 Invalid target");
    TSimCall call;
    call.Id = World.NextCallId++;
    call.Partner = partner;
    call.Status = QStringLiteral("UNPLACED");
    call.StartedMs = QDateTime::currentMSecsSinceEpoch();
    World.Calls.insert(call.Id, call);

    // A phone number rings as EARLYMEDIA, any other partner as RINGING. The later guards must use
    // the same word.
    const bool phone = TSimWorld::IsPhoneNumber(partner);
    const QString ringing = phone ? QStringLiteral("EARLYMEDIA") : QStringLiteral("RINGING");
    AdvanceLater(call.Id, RoutingAfterMs, {"UNPLACED"}, QStringLiteral("ROUTING"));
    // A SkypeOut call without the privilege or without credit fails once it is routed.
    if (phone && (!World.Privileges.value(QStringLiteral("SKYPEOUT")) ||
                  World.Profile.value(QStringLiteral("PSTN_BALANCE")).toLongLong() <= 0)) {
        AdvanceLater(call.Id, RingingAfterMs, {"ROUTING"}, QStringLiteral("FAILED"));
        return CallStatusText(call.Id);
    }
    AdvanceLater(call.Id, RingingAfterMs, {"ROUTING"}, ringing);
    const TSimCallRule rule = World.RuleFor(partner);
    // A rule outcome missing from this map leaves the call ringing until someone ends it. For
    // example, the rule "answer" after 2000 ms gives INPROGRESS at 2300 ms, and Advance stamps
    // AnsweredMs at that moment.
    static const QMap<QString, QString> outcomes = {
        {"answer", "INPROGRESS"}, {"refuse", "REFUSED"}, {"fail", "FAILED"}, {"busy", "BUSY"}};
    if (outcomes.contains(rule.Outcome))
        AdvanceLater(call.Id, RingingAfterMs + rule.AfterMs, {ringing}, outcomes.value(rule.Outcome));
    return CallStatusText(call.Id);
}

// No client asked for this call, so its UNPLACED reply is sent as a notification. The new id is
// NextCallId - 1, because PlaceCall took the last id and nothing runs in between. A failed target
// comes back as the error text with id 0.
TSimResult TSimCommands::UserCalls(const QString &target) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    const QString reply = PlaceCall(target);
    if (!reply.startsWith(QLatin1String("CALL "))) return {0, reply};
    Notify(reply);
    return {World.NextCallId - 1, {}};
}

// The balance is stored as a decimal string in hundredths. 0 is allowed, and PlaceCall treats it
// as no credit for phone calls.
QString TSimCommands::SetBalance(qint64 hundredths) {
    if (hundredths < 0) return QStringLiteral("the balance is not negative");
    World.Profile.insert(QStringLiteral("PSTN_BALANCE"), QString::number(hundredths));
    Notify(QStringLiteral("PROFILE PSTN_BALANCE %1").arg(hundredths));
    return {};
}

// Only existing privileges can be changed; this never adds a new one.
QString TSimCommands::SetPrivilege(const QString &privilege, bool granted) {
    if (!World.Privileges.contains(privilege)) return QStringLiteral("unknown privilege %1").arg(privilege);
    World.Privileges.insert(privilege, granted);
    Notify(QStringLiteral("PRIVILEGE %1 %2").arg(privilege, granted ? "TRUE" : "FALSE"));
    return {};
}

// Joined calls are not changed in this loop. Each gets a zero-delay AdvanceLater guarded by its
// current status, so every Advance runs later and the map is not changed while it is being walked.
// The host is skipped by its own id.
void TSimCommands::EndConference(int host) {
    // The host call ended: every call joined into it ends as well.
    for (auto it = World.Calls.cbegin(); it != World.Calls.cend(); ++it)
        if (it->Id != host && it->ConfId == host && IsActive(it->Status))
            AdvanceLater(it->Id, 0, {it->Status}, QStringLiteral("FINISHED"));
}

// The message goes into the dialog chat that World.DialogWith returns for the handle. The reply
// shows SENDING, and SENT follows by notification after SentAfterMs. The partners hear the text
// only after the reply is built, so whatever Heard does cannot change the reply.
QString TSimCommands::SendMessage(QString rest) {
    const QString handle = TakeWord(rest);
    if (handle.isEmpty()) return QStringLiteral("ERROR 26 Invalid user handle");
    const QString reply = ChatMessageStatusText(Send(World.DialogWith(handle).Name, rest));
    BrowsingPartners.Heard(handle, rest);
    return reply;
}

// Handles are split on blanks and commas, so "bob, carol" and "bob carol" give the same two
// members. One handle gives its dialog chat; more are passed to World.NewChat.
QString TSimCommands::CreateChat(const QString &members) {
    const QStringList handles =
        members.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
    if (handles.isEmpty()) return QStringLiteral("ERROR 4 Empty target not allowed");
    if (handles.size() == 1)
        return QStringLiteral("CHAT %1 STATUS DIALOG").arg(World.DialogWith(handles.constFirst()).Name);
    return QStringLiteral("CHAT %1 STATUS MULTI_SUBSCRIBED").arg(World.NewChat(handles).Name);
}

// Only SETTOPIC is understood. The rest of the line becomes the topic as given, so an empty rest
// clears it, and FRIENDLYNAME then falls back to the member list.
QString TSimCommands::AlterChat(QString rest) {
    const QString name = TakeWord(rest);
    if (TakeWord(rest) != "SETTOPIC") return UnknownCommand;
    if (!World.Chats.contains(name)) return QStringLiteral("ERROR 105 Invalid chat name");
    World.Chats[name].Topic = rest;
    return QStringLiteral("ALTER CHAT SETTOPIC");
}

// Only the kind of window is checked. The reply is the full original command, unchanged.
QString TSimCommands::Open(const QString &command, QString rest) {
    // Skype answers an OPEN command by echoing it once the window is up.
    const QString what = TakeWord(rest);
    if (!QStringList{"IM", "CHAT", "FILETRANSFER", "ADDAFRIEND"}.contains(what))
        return QStringLiteral("ERROR 69 OPEN: invalid WHAT");
    return command;
}

// An incoming call starts directly at RINGING and is notified at once. No timer moves it, so it
// rings until AnswerCall, EndCall or the client's SET CALL changes it.
TSimResult TSimCommands::Ring(const QString &handle) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    TSimCall call;
    call.Id = World.NextCallId++;
    call.Partner = handle;
    call.Incoming = true;
    call.Status = QStringLiteral("RINGING");
    call.StartedMs = QDateTime::currentMSecsSinceEpoch();
    World.Calls.insert(call.Id, call);
    Notify(CallStatusText(call.Id));
    return {call.Id, {}};
}

// AnsweredMs is stamped before Advance. The from list is the call's current status, so the move to
// INPROGRESS always goes through.
QString TSimCommands::AnswerCall(int id) {
    if (!World.Calls.contains(id) || !IsRinging(World.Calls[id].Status))
        return QStringLiteral("call %1 is not ringing").arg(id);
    World.Calls[id].AnsweredMs = QDateTime::currentMSecsSinceEpoch();
    Advance(id, {World.Calls[id].Status}, QStringLiteral("INPROGRESS"));
    return {};
}

// For example, an outgoing call still RINGING becomes REFUSED, an unanswered incoming call becomes
// MISSED, and any answered call becomes FINISHED. Advance also ends the conference if this call
// hosts one.
QString TSimCommands::EndCall(int id) {
    if (!World.Calls.contains(id) || !IsActive(World.Calls[id].Status))
        return QStringLiteral("call %1 is not active").arg(id);
    const TSimCall &call = World.Calls[id];
    // The other person hangs up: a call that was never answered was missed (theirs) or refused (ours).
    const QString status = call.AnsweredMs ? QStringLiteral("FINISHED")
                           : call.Incoming ? QStringLiteral("MISSED")
                                           : QStringLiteral("REFUSED");
    Advance(id, {call.Status}, status);
    return {};
}

// The sender must be a friend and not the user. The stored HANDLE is used as the sender rather
// than the handle passed in.
TSimResult TSimCommands::ContactWrites(const QString &handle, const QString &text) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    const TSimProperties *contact = World.FindUser(handle);
    if (!contact || contact == &World.User || !TSimWorld::IsFriend(*contact))
        return {0, QStringLiteral("%1 is not a contact").arg(handle)};
    const QString from = contact->value("HANDLE");
    return {Receive(World.DialogWith(from).Name, from, text), {}};
}

// Empty handles and handles with a blank are refused, as are the user and any friend. An unknown
// handle is added as a person with only a HANDLE; a known non-friend keeps their existing record.
TSimResult TSimCommands::StrangerWrites(const QString &handle, const QString &text) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    if (handle.isEmpty() || handle.contains(' '))
        return {0, QStringLiteral("%1 is not a Skype name").arg(handle)};
    const TSimProperties *person = World.FindUser(handle);
    if (person == &World.User || (person && TSimWorld::IsFriend(*person)))
        return {0, QStringLiteral("%1 is on the contact list").arg(handle)};
    const QString from =
        person ? person->value("HANDLE") : World.AddPerson({{"HANDLE", handle}}).value("HANDLE");
    return {Receive(World.DialogWith(from).Name, from, text), {}};
}

// Membership is matched without regard to case, and the stored spelling of the member becomes the
// sender.
TSimResult TSimCommands::ChatWrites(const QString &chat, const QString &handle, const QString &text) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    if (!World.Chats.contains(chat)) return {0, QStringLiteral("there is no chat %1").arg(chat)};
    const QStringList &members = World.Chats[chat].Members;
    const auto member = std::find_if(members.begin(), members.end(), [&](const QString &name) {
        return name.compare(handle, Qt::CaseInsensitive) == 0;
    });
    if (member == members.end()) return {0, QStringLiteral("%1 is not a member of %2").arg(handle, chat)};
    return {Receive(chat, *member, text), {}};
}

// Unlike the client's MESSAGE command, the SENDING status is notified here, because no command
// reply carries it. SENT follows like any sent message. No friend check is made.
TSimResult TSimCommands::UserTypes(const QString &handle, const QString &text) {
    if (!World.LoggedIn) return {0, QStringLiteral("nobody is logged in")};
    if (handle.isEmpty() || handle.contains(' '))
        return {0, QStringLiteral("%1 is not a Skype name").arg(handle)};
    const int id = Send(World.DialogWith(handle).Name, text);
    Notify(ChatMessageStatusText(id));
    return {id, {}};
}

// The error is written in every case, and an empty error means success; the caller must pass a
// valid pointer. A member list that contains an empty string is refused.
QString TSimCommands::CreateGroupChat(const QStringList &members, QString *error) {
    *error = members.size() < 2 || members.contains(QString()) || !World.LoggedIn
                 ? QStringLiteral("a group chat needs two or more members and a logged-in user")
                 : QString();
    return error->isEmpty() ? World.NewChat(members).Name : QString();
}

// An unknown handle is first created with the given full name. BUDDYSTATUS 3 here and 1 in
// RemoveFriend are the values this file writes to add and drop a friend, each followed by a
// notification.
QString TSimCommands::AddFriend(const QString &handle, const QString &fullName) {
    if (handle.isEmpty() || handle.contains(' ')) return QStringLiteral("%1 is not a Skype name").arg(handle);
    TSimProperties *person = World.FindUser(handle);
    if (person == &World.User) return QStringLiteral("the user cannot be a friend of theirs");
    if (person && TSimWorld::IsFriend(*person)) return QStringLiteral("%1 is a friend already").arg(handle);
    if (!person) person = &World.AddPerson({{"HANDLE", handle}, {"FULLNAME", fullName}});
    person->insert(QStringLiteral("BUDDYSTATUS"), QStringLiteral("3"));
    Notify(QStringLiteral("USER %1 BUDDYSTATUS 3").arg(person->value("HANDLE")));
    return {};
}

// The person's record is kept; only BUDDYSTATUS changes. Later lookups still find them as a
// non-friend.
QString TSimCommands::RemoveFriend(const QString &handle) {
    TSimProperties *person = World.FindUser(handle);
    if (!person || person == &World.User || !TSimWorld::IsFriend(*person))
        return QStringLiteral("%1 is not a friend").arg(handle);
    person->insert(QStringLiteral("BUDDYSTATUS"), QStringLiteral("1"));
    Notify(QStringLiteral("USER %1 BUDDYSTATUS 1").arg(person->value("HANDLE")));
    return {};
}

// HANDLE is excluded because users are looked up by it. The user's own record is not excluded
// here, so its properties can be set too.
QString TSimCommands::SetContactProperty(const QString &handle, const QString &property,
                                         const QString &value) {
    TSimProperties *user = World.FindUser(handle);
    if (!user) return QStringLiteral("%1 is not known").arg(handle);
    if (!TSimWorld::UserProperties.contains(property) || property == "HANDLE")
        return QStringLiteral("%1 is not a settable user property").arg(property);
    user->insert(property, value);
    Notify(QStringLiteral("USER %1 %2 %3").arg(user->value("HANDLE"), property, value));
    return {};
}

// LOGGEDOUT and UNKNOWN are refused. Nothing is notified here: the SET reply or
// TSimControl::SetUserStatus reports the change.
QString TSimCommands::SetUserStatus(const QString &status) {
    if (!TSimWorld::UserStatuses.contains(status) || status == "LOGGEDOUT" || status == "UNKNOWN")
        return QStringLiteral("%1 is not a status the user can choose").arg(status);
    World.UserStatus = status;
    return {};
}

// The status is not checked here; TSimControl::SetConnStatus validates it before calling.
void TSimCommands::SetConnStatus(const QString &status) {
    World.ConnStatus = status;
    Notify("CONNSTATUS " + status);
}

// Ids come from the world's counter, so they grow in order of creation, and they are shared by
// sent and received messages.
int TSimCommands::NewChatMessage(const QString &chat, const QString &from, const QString &body,
                                 const QString &status) {
    TSimChatMessage message;
    message.Id = World.NextChatMessageId++;
    message.Chat = chat;
    message.From = from;
    message.Body = body;
    message.Status = status;
    message.SentMs = QDateTime::currentMSecsSinceEpoch();
    World.ChatMessages.insert(message.Id, message);
    return message.Id;
}

int TSimCommands::Receive(const QString &chat, const QString &from, const QString &text) {
    const int id = NewChatMessage(chat, from, text, "RECEIVED");
    Notify(ChatMessageStatusText(id));
    return id;
}

// The timer is tied to this object, so the SENT change is dropped if the commands object is
// destroyed first.
int TSimCommands::Send(const QString &chat, const QString &text) {
    const int id = NewChatMessage(chat, World.Handle(), text, "SENDING");
    QTimer::singleShot(SentAfterMs, this, [this, id] {
        World.ChatMessages[id].Status = QStringLiteral("SENT");
        Notify(ChatMessageStatusText(id));
    });
    return id;
}

// For example, message 12 in status SENT reads "CHATMESSAGE 12 STATUS SENT" at protocol 3 or
// higher, and "MESSAGE 12 STATUS SENT" below that.
QString TSimCommands::ChatMessageStatusText(int id) const {
    return QStringLiteral("%1 %2 STATUS %3")
        .arg(ChatMessageWord())
        .arg(id)
        .arg(World.ChatMessages.value(id).Status);
}

QString TSimCommands::ChatMessageWord() const {
    // Chat messages replaced the old instant messages with protocol 3.
    return World.Protocol >= 3 ? QStringLiteral("CHATMESSAGE") : QStringLiteral("MESSAGE");
}

// For example, call 5 ringing gives "CALL 5 STATUS RINGING".
QString TSimCommands::CallStatusText(int id) const {
    return QStringLiteral("CALL %1 STATUS %2").arg(id).arg(World.Calls.value(id).Status);
}

// The from list guards every timer: a timer set for a status the call has already left does
// nothing. Reaching INPROGRESS for the first time stamps AnsweredMs, so later hang-ups see the
// call as answered. A host call that enters a final status ends its conference after its own
// notification.
void TSimCommands::Advance(int id, const QStringList &from, const QString &status) {
    if (!World.Calls.contains(id) || !from.contains(World.Calls[id].Status)) return;
    World.Calls[id].Status = status;
    if (status == "INPROGRESS" && !World.Calls[id].AnsweredMs)
        World.Calls[id].AnsweredMs = QDateTime::currentMSecsSinceEpoch();
    Notify(CallStatusText(id));
    if (!IsActive(status) && World.Calls[id].ConfId == id) EndConference(id);
}

// The id, states and target status are captured by value. A zero delay still runs only after the
// current event finishes.
void TSimCommands::AdvanceLater(int id, int afterMs, const QStringList &from, const QString &status) {
    QTimer::singleShot(afterMs, this, [this, id, from, status] { Advance(id, from, status); });
}
