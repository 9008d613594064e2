/*
 * Decides whether someone else's text may become a link. It accepts an absolute http or https
 * address, or a phone number turned into the "+digits" form that a call takes.
 */
#include "extras/SafeLinks.h"

#include <QUrl>

namespace SafeLinks {

namespace {
// Enough for any international number with its country code and an extension.
constexpr int MaxDigits = 20;
constexpr int MinDigits = 3;
} // namespace

bool IsWebAddress(const QString &text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

std::optional<QByteArray> PhoneTarget(const QString &text) {
    const QString trimmed = text.trimmed();
    QByteArray digits;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // Only ASCII digits are kept. A "+" is allowed only as the first character, the six
        // separators are dropped, and anything else refuses the text.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(char(c.unicode()));
        else if (c == QLatin1Char('+') && i == 0)
            continue;
        else if (!QStringLiteral(" -.()/").contains(c))
            return std::nullopt;
    }
    // For example, "+1 (555) 123-4567" gives "+15551234567" with 11 digits, while "12" is too
    // short.
    if (digits.size() < MinDigits || digits.size() > MaxDigits) return std::nullopt;
    return "+" + digits;
}

} // namespace SafeLinks
