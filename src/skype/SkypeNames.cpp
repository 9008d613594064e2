/*
 * Checks a name before it goes into a command text: CommandNameProblem returns the first reason it
 * finds, and SkypeUserNameProblem runs that check and then refuses phone numbers.
 */
#include "skype/SkypeNames.h"

#include <QObject>

namespace {
// No Skype name or phone number comes anywhere near this; a longer text is not a name.
constexpr qsizetype MaxNameLength = 256;
} // namespace

QString CommandNameProblem(const QByteArray &name, TNameUse use) {
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name.size() > MaxNameLength)
        return QStringLiteral("the name is longer than %1 characters").arg(MaxNameLength);
    // The first offending byte decides the message; bytes from 0x80 up pass, so UTF-8 names are
    // taken.
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ')
            return QStringLiteral("the name \"%1\" holds a blank").arg(QString::fromUtf8(name));
        if (byte < 0x20 || byte == 0x7f)
            return QStringLiteral("the name holds a line break or another control character");
        // "a,b" passes when it stands alone but is refused when joined or taken from a page.
        if (byte == ',' && use != TNameUse::Alone)
            return QStringLiteral("the name \"%1\" holds a comma").arg(QString::fromUtf8(name));
        if ((byte == '<' || byte == '>' || byte == '&') && use == TNameUse::FromPage)
            return QStringLiteral("the name \"%1\" holds \"%2\"").arg(QString::fromUtf8(name), QChar(byte));
    }
    return {};
}

QString SkypeUserNameProblem(const QByteArray &name) {
    if (const QString problem = CommandNameProblem(name); !problem.isEmpty()) return problem;
    // This runs after the general check, so "+1 555" is refused for its blank, not as a phone
    // number.
    if (name.startsWith('+'))
        return QStringLiteral("\"%1\" is a phone number, not a Skype user").arg(QString::fromUtf8(name));
    return {};
}
