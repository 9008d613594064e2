#include "XmppNames.h"

#include "skype/SkypeNames.h"

#include <QList>
#include <QStringDecoder>
#include <QStringList>

namespace {
constexpr QChar Separator = QLatin1Char('#');
constexpr QChar Escape = QLatin1Char('%');

bool IsPlain(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    // Lower-case letters and digits of other scripts stay readable; upper case cannot occur after
    // the address has been lower-cased, and would not survive Orvi's own lower-casing.
    return QChar::isLetterOrNumber(c) && QChar::toLower(c) == c;
}

QString Encode(const QString &part) {
    QString out;
    for (const char32_t c : part.toUcs4()) { // whole code points, not UTF-16 halves
        if (IsPlain(c)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        for (const char byte : QString::fromUcs4(&c, 1).toUtf8())
            out += Escape + QString::number(static_cast<unsigned char>(byte), 16).rightJustified(2, '0');
    }
    return out;
}

// Undoes Encode; empty for a malformed escape or bytes that are not UTF-8. Lenient otherwise: the
// caller accepts only names that encode back to themselves.
QString Decode(const QString &part) {
    QByteArray bytes;
    qsizetype plainFrom = 0;
    for (qsizetype i = part.indexOf(Escape); i >= 0; i = part.indexOf(Escape, plainFrom)) {
        bytes += part.mid(plainFrom, i - plainFrom).toUtf8();
        bool ok = false;
        const int byte = part.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok || i + 2 >= part.size()) return {};
        bytes += char(byte);
        plainFrom = i + 3;
    }
    bytes += part.mid(plainFrom).toUtf8();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    return utf8.hasError() ? QString() : text;
}
} // namespace

namespace XmppNames {

QString DomainOf(const QString &bareJid) {
    const qsizetype at = bareJid.indexOf(QLatin1Char('@'));
    const QString domain = bareJid.mid(at + 1).toLower();
    if (domain.isEmpty() || domain.contains(QLatin1Char('@')) || domain.contains(QLatin1Char('/'))) return {};
    return domain;
}

QString NameOf(const QString &bareJid, const QString &ownDomain) {
    const qsizetype at = bareJid.indexOf(QLatin1Char('@'));
    const QString domain = DomainOf(bareJid);
    if (at <= 0 || domain.isEmpty() || bareJid.left(at).contains(QLatin1Char('/'))) return {};
    QString name = Encode(bareJid.left(at).toLower());
    if (domain != ownDomain.toLower()) name += Separator + Encode(domain);
    // The name goes into commands next to other names; Orvi's check has the last word.
    return IsCommandSafeName(name.toUtf8(), TNameUse::Joined) ? name : QString();
}

QString JidOf(const QString &name, const QString &ownDomain) {
    const QString lower = name.toLower();
    const QStringList parts = lower.split(Separator);
    if (parts.size() > 2) return {};
    const QString local = Decode(parts.constFirst());
    const QString domain = parts.size() == 2 ? Decode(parts.constLast()) : ownDomain.toLower();
    if (local.isEmpty() || domain.isEmpty()) return {};
    const QString jid = local + QLatin1Char('@') + domain;
    return NameOf(jid, ownDomain) == lower ? jid : QString();
}

} // namespace XmppNames
