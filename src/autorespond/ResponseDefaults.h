#pragma once
// The six auto-response rules in the order they are always walked, the response messages every owner
// starts with, and the repair of the rules' message pointers, so that the auto-responder page always
// has texts to show and every rule points into the list.

#include "settings/Settings5.h"

#include <QStringList>

#include <array>

// The order in which the rules are checked, saved and shown.
enum TAutoRespondRule : int {
    arIMOnCall,
    arCallOnCall,
    arIMAway,
    arCallAway,
    arIMNotOnContacts,
    arCallNotOnContacts,
};
constexpr int AutoRespondRuleCount = 6;
using TAutoRespondRules = std::array<TXMLRespondRuleType, AutoRespondRuleCount>;

// Throws when a settings value could not be written, so that the handler's guard takes it.
void RequireWritten(bool written);

// The owner's six rule records, indexed by TAutoRespondRule.
TAutoRespondRules RulesOf(const TXMLAutoRespondType &autoRespond);

namespace ResponseDefaults {
// The seven default texts, in list order.
QStringList Messages();
// When the owner's list is empty: the seven texts, and each of the six rules pointed at its text.
// Then any pointer outside the list is set to 0. Throws when a value cannot be written.
void Prepare(const TXMLAutoRespondType &autoRespond);
} // namespace ResponseDefaults
