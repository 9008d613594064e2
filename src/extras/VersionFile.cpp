/*
 * Parses the version file's text into the latest version and the download address, turns
 * dot-separated versions into numbers, and compares them. Read rejects anything malformed with a
 * problem text, and both Compare and SkypeVersionNewEnough build on Numbers.
 */
#include "extras/VersionFile.h"

#include <QStringList>

namespace VersionFile {

namespace {
constexpr QChar FieldEnd = QLatin1Char('^');
constexpr QChar AddressEnd = QLatin1Char('~');
// A version part longer than this is not a version number (and would not fit an int).
constexpr qsizetype MaxPartDigits = 9;
constexpr int MinimumSkypeMajor = 1;
constexpr int MinimumSkypeMinor = 3;

// The start of the field after the "^" at `separator`: the character after the "^" is skipped.
std::optional<qsizetype> NextField(const QString &text, qsizetype separator) {
    // At least one character must follow the '^', namely the skipped one. A '^' at the very end,
    // or a missing one (-1), gives no field.
    if (separator < 0 || separator + 2 > text.size()) return std::nullopt;
    return separator + 2;
}

TReadResult Problem(const QString &problem) {
    return {std::nullopt, problem};
}
} // namespace

TReadResult Read(const QByteArray &body) {
    const QString text = QString::fromUtf8(body);
    const qsizetype first = text.indexOf(FieldEnd);
    if (first < 0) return Problem(QStringLiteral("no \"^\" after the version"));
    const std::optional<qsizetype> second = NextField(text, first);
    const qsizetype secondEnd = second ? text.indexOf(FieldEnd, *second) : -1;
    const std::optional<qsizetype> third = NextField(text, secondEnd);
    if (!third) return Problem(QStringLiteral("the download address field is missing"));
    const qsizetype thirdEnd = text.indexOf(AddressEnd, *third);
    if (thirdEnd < 0) return Problem(QStringLiteral("no \"~\" after the download address"));

    TContents contents{text.left(first).trimmed(), text.mid(*third, thirdEnd - *third).trimmed()};
    if (contents.latest.isEmpty()) return Problem(QStringLiteral("the version is empty"));
    if (!Numbers(contents.latest)) return Problem(QStringLiteral("the version is not dot-separated numbers"));
    if (contents.downloadAddress.isEmpty()) return Problem(QStringLiteral("the download address is empty"));
    return {contents, {}};
}

std::optional<QList<int>> Numbers(const QString &version) {
    QList<int> numbers;
    for (const QString &part : version.split(QLatin1Char('.'))) {
        // Each part must be one to nine ASCII digits. Nine digits (at most 999999999) always fit
        // an int, so toInt cannot fail here.
        if (part.isEmpty() || part.size() > MaxPartDigits) return std::nullopt;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        numbers.append(part.toInt());
    }
    return numbers;
}

TNews Compare(const QString &own, const QString &latest) {
    const std::optional<QList<int>> ownParts = Numbers(own);
    const std::optional<QList<int>> latestParts = Numbers(latest);
    if (!ownParts || !latestParts || latestParts->size() < ownParts->size()) return TNews::Unreadable;
    for (qsizetype i = 0; i < ownParts->size(); ++i) {
        if (ownParts->at(i) < latestParts->at(i)) return TNews::Newer;
        if (latestParts->at(i) < ownParts->at(i)) return TNews::UpToDate;
    }
    return TNews::UpToDate;
}

std::optional<bool> SkypeVersionNewEnough(const QByteArray &version) {
    const QStringList parts = QString::fromUtf8(version).trimmed().split(QLatin1Char('.'));
    if (parts.size() < 2) return std::nullopt;
    // Only the first two parts are checked, so later parts need not be numeric. For example, 2.5
    // gives true and 1.2 gives false.
    const std::optional<QList<int>> majorMinor = Numbers(parts.at(0) + QLatin1Char('.') + parts.at(1));
    if (!majorMinor) return std::nullopt;
    const int major = majorMinor->at(0);
    const int minor = majorMinor->at(1);
    return major > MinimumSkypeMajor || (major == MinimumSkypeMajor && minor >= MinimumSkypeMinor);
}

} // namespace VersionFile
