/*
 * Keeps a list of recent sends, each with its own hold, and refuses to repeat the same text to the
 * same recipient while a matching entry is within its hold. SendMessageOnce checks the name, drops
 * expired entries, checks the hold, records the entry and only then calls the injected sender. A
 * send that did not reach Skype removes its entry again.
 */
#include "autorespond/SentMessages.h"

#include "skype/SkypeNames.h"

#include <algorithm>
#include <utility>

namespace {

// Both sides are decoded from UTF-8 and compared ignoring case, so names and texts that differ
// only in letter case count as the same.
bool SameText(const QByteArray &a, const QByteArray &b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

} // namespace

TSentMessages::TSentMessages(const TClock &clock, TSendIM sendIM) : clock(clock), sendIM(std::move(sendIM)) {}

void TSentMessages::Expire(qint64 now) {
    // An entry stays while now minus its tick is at most its hold: with a 60000 ms hold sent at
    // tick 1000, it is still held at 61000 and dropped at 61001.
    items.removeIf([now](const TSentMessageItem &item) { return now - item.SentTick > item.HoldMs; });
}

bool TSentMessages::IsHeld(const QByteArray &recipient, const QByteArray &text) const {
    return std::any_of(items.cbegin(), items.cend(), [&](const TSentMessageItem &item) {
        return SameText(item.Recipient, recipient) && SameText(item.MessageText, text);
    });
}

TSentMessages::TResult TSentMessages::SendMessageOnce(const QByteArray &Recipient, const QString &Text,
                                                      int HoldSeconds) {
    if (!IsCommandSafeName(Recipient)) return TResult::Refused;
    const qint64 now = clock.NowMs();
    Expire(now);
    const QByteArray text = Text.toUtf8();
    if (IsHeld(Recipient, text)) return TResult::Held;
    // Entered before the send: Skype's reply is handled inside it, and a send from there must find
    // this text held already.
    items.append({Recipient, text, now, qint64(HoldSeconds) * 1000});
    bool reached = false;
    try {
        reached = sendIM(Recipient, text);
    } catch (...) {
        // A failed send must never break the handler that asked for it.
    }
    if (reached) return TResult::Sent;
    // Searching from the end with the exact tick and bytes picks the entry appended above, even
    // when other entries were added during the send.
    RemoveEntry(Recipient, text, now);
    return TResult::Failed;
}

void TSentMessages::RemoveEntry(const QByteArray &recipient, const QByteArray &text, qint64 sentTick) {
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const TSentMessageItem &item = items.at(i);
        if (item.SentTick == sentTick && item.Recipient == recipient && item.MessageText == text) {
            items.removeAt(i);
            return;
        }
    }
}
