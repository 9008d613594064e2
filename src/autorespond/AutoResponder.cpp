// The chat-message intake and the rules that answer messages and calls.

#include "autorespond/AutoResponder.h"

#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"
#include "sysutil/Clock.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {
bool SameName(const QByteArray &a, const QString &b) {
    return SameText(QString::fromUtf8(a), b);
}

// Skype's words for a user who is there; every other status counts as away, an empty one included.
bool IsAway(const QByteArray &status) {
    return !SameName(status, QStringLiteral("ONLINE")) && !SameName(status, QStringLiteral("SKYPEME"));
}
} // namespace

TAutoResponder::TAutoResponder(TSettingsStore &settings, TSharedState &state, const TContactBook &contacts,
                               TSkypeControl &skype, TTraceLog &log, TSentMessages &sentMessages,
                               const TClock &clock, TPrompts &prompts, TAutoResponderView &view)
    : settings(settings), state(state), contacts(contacts), skype(skype), log(log),
      sentMessages(sentMessages), clock(clock), prompts(prompts), view(view) {
    friendsListArrival =
        QObject::connect(&contacts, &TContactBook::FriendsListArrived, [this] { FriendsListArrived(); });
}

TAutoResponder::~TAutoResponder() {
    QObject::disconnect(friendsListArrival);
}

TXMLAutoRespondType TAutoResponder::AutoRespond() const {
    return settings.CurrentOwner().AutoRespond();
}

// Every message the program sends comes back as a chat message from the user, who is on no contact
// list of their own: without this the user would be answered.
bool TAutoResponder::IsCurrentUser(const QByteArray &name) const {
    return SameName(name, settings.CurrentOwner().SkypeHandle()) ||
           (!state.CurrentUserHandle.isEmpty() && SameName(name, QString::fromUtf8(state.CurrentUserHandle)));
}

void TAutoResponder::SkypeControl1ChatMsgInfo(int chatMsgId, TSkypeChatMsgProperty property,
                                              const QByteArray &value) {
    // A word Skype's table does not know (it arrives as CHATNAME) says nothing this intake can use.
    if (!skype.PropertyWordKnown()) return;
    if (settled.contains(chatMsgId)) {
        // RECEIVED is said of a message that has just come: under a number heard before, it is a new
        // message (a Skype started afresh numbers its messages anew). Anything else is old news.
        if (property != cmStatus || value != "RECEIVED") return;
        settled.remove(chatMsgId);
        settledOrder.removeOne(chatMsgId);
    }
    std::optional<TXMLCHATMSGType> found;
    Guarded(log, [&] { found = TakeRecord(chatMsgId); });
    if (!found) return;
    const TXMLCHATMSGType record = *found;
    // Only these two are kept. Another text under the same number is news for browsing.
    if (property == cmFromHandle) record.SetFROM_HANDLE(QString::fromUtf8(value));
    if (property == cmBody && record.BODY() != QString::fromUtf8(value)) {
        record.SetBODY(QString::fromUtf8(value));
        intake[chatMsgId].offeredToSync = false;
    }
    // An empty sender is Skype's answer all the same: there is nobody to answer or to browse with.
    if (property == cmFromHandle && value.isEmpty()) {
        log.WriteLog(QStringLiteral("Chat message %1 has no sender: not answered").arg(chatMsgId));
        return;
    }
    if (record.FROM_HANDLE().isEmpty() && record.BODY().isEmpty()) {
        AskSenderAndText(chatMsgId);
        return;
    }
    Guarded(log, [&] {
        if (!Sync.ExtractSyncURL) return;
        const QByteArray address = Sync.ExtractSyncURL(record.BODY().toUtf8());
        if (!address.isEmpty()) record.SetOrviSyncURL(QString::fromUtf8(address));
    });
    bool consumed = false;
    Guarded(log, [&] { consumed = OfferToSync(chatMsgId, record); });
    if (consumed || property != cmFromHandle) return;
    if (IsInCallWith(record.FROM_HANDLE().toUtf8())) return;
    Guarded(log, [&] { AnswerMessage(record, value); });
}

TXMLCHATMSGType TAutoResponder::TakeRecord(int chatMsgId) {
    DropOldRecords();
    const TXMLIMStackType stack = settings.WorkingDocument().IMStack();
    const std::optional<TXMLCHATMSGType> known = stack.Item(stack.IndexOfChatMessage(chatMsgId));
    // A record that is gone without being dropped here went with the stores of the user before.
    if (!known) intake.remove(chatMsgId);
    intake[chatMsgId].touched = clock.NowMs();
    if (known) return *known;
    const TXMLCHATMSGType record = stack.Add();
    RequireWritten(record.SetChatMsgID(chatMsgId));
    return record;
}

// Whatever Skype answers, empty values included, is the answer: sender and text are asked for once. The
// mark is set before the sends, whose replies are handled inside them.
void TAutoResponder::AskSenderAndText(int chatMsgId) {
    TIntake &entry = intake[chatMsgId];
    if (entry.asked) return;
    entry.asked = true;
    skype.GetChatMessageProperty(chatMsgId, cmFromHandle);
    skype.GetChatMessageProperty(chatMsgId, cmBody);
}

// A record whose last notification and answer lie more than the answer window back is done with:
// nothing reads it any more, and a busy day would otherwise fill the list. A message waiting for the
// friends list stays.
void TAutoResponder::DropOldRecords() {
    const qint64 now = clock.NowMs();
    const TXMLIMStackType stack = settings.WorkingDocument().IMStack();
    for (auto it = intake.begin(); it != intake.end();) {
        if (now - it->touched <= AnswerWindowMs || IsHeldMessage(it.key())) {
            ++it;
            continue;
        }
        stack.Delete(stack.IndexOfChatMessage(it.key()));
        Settle(it.key());
        it = intake.erase(it);
    }
}

void TAutoResponder::Settle(int chatMsgId) {
    if (settled.contains(chatMsgId)) return;
    settled.insert(chatMsgId);
    settledOrder.enqueue(chatMsgId);
    if (settledOrder.size() > MaxSettledMessages) settled.remove(settledOrder.dequeue());
}

// Synchronized browsing sees a message once, when both sender and text are known; true when it took it.
bool TAutoResponder::OfferToSync(int chatMsgId, const TXMLCHATMSGType &record) {
    const TSyncMessage message{chatMsgId, record.FROM_HANDLE().toUtf8(), record.BODY().toUtf8()};
    if (message.sender.isEmpty() || message.body.isEmpty() || IsCurrentUser(message.sender)) return false;
    // Marked before the handlers run: they send, and a notification of this message may come inside.
    bool &offered = intake[chatMsgId].offeredToSync;
    if (offered) return false;
    offered = true;
    for (const auto &handler : {Sync.HandleSyncInvite, Sync.HandleSyncTerminate, Sync.HandleSyncAccept})
        if (handler && handler(message)) return true;
    const QByteArray address = record.OrviSyncURL().toUtf8();
    if (address.isEmpty()) return false;
    if (Sync.ApplySyncURL) Sync.ApplySyncURL(message, address);
    RequireWritten(record.SetOrviSyncURL(QString()));
    return true;
}

void TAutoResponder::AnswerMessage(const TXMLCHATMSGType &record, const QByteArray &sender) {
    if (!AutoRespond().AutoRespond_Enabled() || Answered(record) || IsCurrentUser(sender)) return;
    // The partner of a synchronized browsing session is never answered.
    if (state.SyncState == TSharedState::TSyncState::On &&
        SameName(sender, QString::fromUtf8(state.SyncPartner)))
        return;
    if (WaitsForFriendsList(TKind::IM, sender)) {
        Hold({TKind::IM, record.ChatMsgID(), sender});
        return;
    }
    const std::optional<TXMLRespondRuleType> rule = ChooseRule(TKind::IM, sender);
    if (!rule) return;
    const QString text = ResponseText(*rule);
    // Marked before the send, whose reply is handled inside it; taken back when nothing went out.
    const QString before = record.TIMESTAMP();
    RequireWritten(record.SetTIMESTAMP(QString::number(clock.NowMs())));
    if (!Answer(sender, text)) record.SetTIMESTAMP(before);
}

void TAutoResponder::AnswerCall(int callId, const TXMLCallType &record, TSkypeCallProperty property,
                                const QByteArray &value) {
    if (!AutoRespond().AutoRespond_Enabled() || property != cpPartnerHandle) return;
    // Calls the user placed, and telephone numbers, are never answered.
    if (record.Orvi_Str1() == QLatin1String("OUTGOING") || value.contains('+')) return;
    Guarded(log, [&] {
        if (IsCurrentUser(value)) return;
        if (WaitsForFriendsList(TKind::Call, value)) {
            Hold({TKind::Call, callId, value});
            return;
        }
        const std::optional<TXMLRespondRuleType> rule = ChooseRule(TKind::Call, value);
        if (!rule) return;
        Answer(value, ResponseText(*rule));
        // The value's own blank comes on top of the separating one: "STATUS  FINISHED".
        skype.SetCallProperty(callId, cpStatus, " FINISHED");
    });
}

// Only someone known not to be a friend gets the stranger text: until the friends list is in, a name
// missing from the cache proves nothing.
bool TAutoResponder::WaitsForFriendsList(TKind kind, const QByteArray &name) const {
    const TAutoRespondRules rules = RulesOf(AutoRespond());
    return rules[kind == TKind::IM ? arIMNotOnContacts : arCallNotOnContacts].Enabled() &&
           !contacts.FriendsListKnown() && contacts.FindContactByHandle(QString::fromUtf8(name)) < 0;
}

void TAutoResponder::Hold(const THeldJudgement &judgement) {
    // A later notification of the same message or call is already in hand.
    const auto same = [&](const THeldJudgement &other) {
        return other.kind == judgement.kind && other.id == judgement.id;
    };
    if (std::any_of(held.cbegin(), held.cend(), same)) return;
    log.WriteLog(QStringLiteral("Auto response waits for the friends list: ") +
                 QString::fromUtf8(judgement.name));
    held.append(judgement);
    if (held.size() <= MaxHeldJudgements) return;
    log.WriteLog(QStringLiteral("Auto response given up, the friends list did not come: ") +
                 QString::fromUtf8(held.first().name));
    held.removeFirst();
}

bool TAutoResponder::IsHeldMessage(int chatMsgId) const {
    return std::any_of(held.cbegin(), held.cend(), [chatMsgId](const THeldJudgement &judgement) {
        return judgement.kind == TKind::IM && judgement.id == chatMsgId;
    });
}

void TAutoResponder::FriendsListArrived() {
    // Taken first: the answers send, and a friends result handled inside a send may come here again.
    const QList<THeldJudgement> waiting = std::exchange(held, {});
    for (const THeldJudgement &judgement : waiting)
        Guarded(log, [&] { JudgeHeld(judgement); });
}

// The judgement as it would have gone with the list in: the message's record must still be there, the
// call must still be ringing.
void TAutoResponder::JudgeHeld(const THeldJudgement &judgement) {
    const TXMLSettingsType working = settings.WorkingDocument();
    if (judgement.kind == TKind::IM) {
        const TXMLIMStackType stack = working.IMStack();
        const std::optional<TXMLCHATMSGType> record = stack.Item(stack.IndexOfChatMessage(judgement.id));
        if (record && !IsInCallWith(judgement.name)) AnswerMessage(*record, judgement.name);
        return;
    }
    const TXMLCallStackType calls = working.CallStack();
    const std::optional<TXMLCallType> call = calls.Item(calls.IndexOfCall(judgement.id));
    if (call && call->STATUS() == QLatin1String("RINGING"))
        AnswerCall(judgement.id, *call, cpPartnerHandle, judgement.name);
}

std::optional<TXMLRespondRuleType> TAutoResponder::ChooseRule(TKind kind, const QByteArray &name) const {
    const TAutoRespondRules rules = RulesOf(AutoRespond());
    const bool im = kind == TKind::IM;
    const TXMLRespondRuleType &stranger = rules[im ? arIMNotOnContacts : arCallNotOnContacts];
    const TXMLRespondRuleType &onCall = rules[im ? arIMOnCall : arCallOnCall];
    const TXMLRespondRuleType &away = rules[im ? arIMAway : arCallAway];
    if (stranger.Enabled() && contacts.FindContactByHandle(QString::fromUtf8(name)) < 0) return stranger;
    if (onCall.Enabled() && state.OnCall) return onCall;
    if (away.Enabled() && IsAway(state.LastSkypeStatus)) return away;
    return std::nullopt;
}

QString TAutoResponder::ResponseText(const TXMLRespondRuleType &rule) const {
    return QLatin1String(Prefix) + MessageAt(rule.MessagePointer());
}

bool TAutoResponder::Answer(const QByteArray &recipient, const QString &text) {
    switch (sentMessages.SendMessageOnce(recipient, text, HoldSeconds)) {
    case TSentMessages::TResult::Sent:
    case TSentMessages::TResult::Held:
        return true;
    case TSentMessages::TResult::Refused:
        log.WriteLog(QStringLiteral("Auto response not sent: ") + CommandNameProblem(recipient));
        return false;
    case TSentMessages::TResult::Failed:
        log.WriteLog(QStringLiteral("Auto response not sent: Skype could not be reached"));
        return false;
    }
    return false;
}

bool TAutoResponder::IsInCallWith(const QByteArray &name) const {
    try {
        const TXMLCallStackType calls = settings.WorkingDocument().CallStack();
        for (int i = 0; i < calls.Count(); ++i) {
            const TXMLCallType call = *calls.Item(i);
            if (SameName(name, call.PARTNER_HANDLE()) &&
                SameText(call.STATUS(), QStringLiteral("INPROGRESS")))
                return true;
        }
    } catch (...) {
        Guarded(log, [&] { log.WriteLog(QStringLiteral("Exception")); });
    }
    return false;
}

// TIMESTAMP is written by the answer only (and taken back when nothing went out).
bool TAutoResponder::Answered(const TXMLCHATMSGType &record) {
    return !record.TIMESTAMP().isEmpty();
}

QString TAutoResponder::MessageAt(int index) const {
    const std::optional<QString> text = AutoRespond().ResponseMessages().Item(index);
    if (!text) throw std::out_of_range("no such response message");
    return *text;
}
