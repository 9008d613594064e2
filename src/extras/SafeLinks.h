#pragma once
// When a text from someone else (a profile field, the version file) may become something to click:
// a web address only for http and https, a phone number only when it is one.

#include <QByteArray>
#include <QString>

#include <optional>

namespace SafeLinks {

// An absolute http or https address with a host.
bool IsWebAddress(const QString &text);

// The number to call for a phone number: "+" and its digits, the blanks, dashes, dots and brackets
// between them dropped; nothing when the text is not a phone number.
std::optional<QByteArray> PhoneTarget(const QString &text);

} // namespace SafeLinks
