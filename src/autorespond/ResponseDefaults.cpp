/*
 * Seeds an owner's empty response-message list with the seven default texts and points each rule
 * at its default, then pulls every rule's message pointer back into the list. RulesOf gathers the
 * six rule records from the three rule pairs in TAutoRespondRule order, and Prepare relies on that
 * order when it indexes DefaultPointers by rule. A failed write becomes an exception through
 * RequireWritten.
 */
#include "autorespond/ResponseDefaults.h"

#include <stdexcept>

namespace {
// The text each rule starts with, by TAutoRespondRule; text 0 belongs to no rule.
constexpr std::array<int, AutoRespondRuleCount> DefaultPointers = {3, 4, 1, 2, 5, 6};
} // namespace

void RequireWritten(bool written) {
    if (!written) throw std::runtime_error("a settings value was not written");
}

// The array order must match TAutoRespondRule: on-call pair first, then away, then
// not-on-contacts, with IM before call in each pair.
TAutoRespondRules RulesOf(const TXMLAutoRespondType &autoRespond) {
    const TXMLRulePairType onCall = autoRespond.When_Im_on_Call();
    const TXMLRulePairType away = autoRespond.When_Im_NOT_on_Call();
    const TXMLRulePairType stranger = autoRespond.When_Person_Not_on_contactlist();
    return {onCall.RespondToIM(), onCall.RespondToCall(), away.RespondToIM(),
            away.RespondToCall(), stranger.RespondToIM(), stranger.RespondToCall()};
}

QStringList ResponseDefaults::Messages() {
    return {QStringLiteral("I am currently unavailable"),
            QStringLiteral("I am currently away from my computer, I will return your IM"),
            QStringLiteral("I am currently away from my computer, I will return your call"),
            QStringLiteral("I am currently on a Call, I will return your IM"),
            QStringLiteral("I am currently on a Call, I will return your call"),
            QStringLiteral("Hello, please tell me why you would like to get in contact with me"),
            QStringLiteral("Hello, please send me an Instant Message before you call")};
}

void ResponseDefaults::Prepare(const TXMLAutoRespondType &autoRespond) {
    const TXMLResponseMessagesType messages = autoRespond.ResponseMessages();
    const TAutoRespondRules rules = RulesOf(autoRespond);
    // Defaults are written only into an empty list. A list holding even one message keeps its
    // texts and pointers, while a later Prepare on an emptied list writes all seven texts again.
    if (messages.Count() == 0) {
        for (const QString &text : Messages())
            RequireWritten(messages.Add(text));
        for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
            RequireWritten(rules[rule].SetMessagePointer(DefaultPointers[rule]));
    }
    // Any pointer outside the list, not only the -1 a deletion leaves: an edited file can hold any.
    const int count = messages.Count();
    // The count is read after any seeding, so on a fresh list it is 7 and the default pointers
    // stay as set. On a list of 3 messages, a pointer of 5 or -1 becomes 0.
    for (const TXMLRespondRuleType &rule : rules) {
        const int index = rule.MessagePointer();
        if (index < 0 || index >= count) RequireWritten(rule.SetMessagePointer(0));
    }
}
