#include "SipNames.h"

#include "XmppNames.h"

#include <QRegularExpression>

namespace {
// "sip:user@host:port;params" (maybe in "<...>") as user and host; both empty when it is not one.
std::pair<QString, QString> UserAndHost(const QString &address) {
    static const QRegularExpression form(QStringLiteral("^<?sips?:([^@;<>]+)@([^:;>?]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(address.trimmed());
    if (!match.hasMatch()) return {};
    return {match.captured(1), match.captured(2).toLower()};
}
} // namespace

namespace SipNames {

bool IsPhoneNumber(const QString &name) {
    static const QRegularExpression number(QStringLiteral("^\\+[0-9]{2,20}$"));
    return number.match(name).hasMatch();
}

QString DomainOf(const QString &address) {
    return UserAndHost(address).second;
}

QString BareOf(const QString &address) {
    const auto [user, host] = UserAndHost(address);
    return user.isEmpty() ? QString() : user + QLatin1Char('@') + host;
}

QString NameOf(const QString &address, const QString &ownDomain) {
    const auto [user, host] = UserAndHost(address);
    if (user.isEmpty()) return {};
    if (IsPhoneNumber(user)) return user;
    return XmppNames::NameOf(user + QLatin1Char('@') + host, ownDomain.toLower());
}

QString AddressOf(const QString &name, const QString &ownDomain, const QString &gateway) {
    if (IsPhoneNumber(name))
        return gateway.isEmpty() ? QString() : QStringLiteral("sip:%1@%2").arg(name, gateway);
    const QString bare = XmppNames::JidOf(name, ownDomain.toLower());
    return bare.isEmpty() ? QString() : QStringLiteral("sip:") + bare;
}

QString DisplayNameOf(const QString &fromNetwork) {
    QString safe;
    for (const QChar c : fromNetwork) {
        const bool control = c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
                             c.category() == QChar::Separator_Line ||
                             c.category() == QChar::Separator_Paragraph;
        safe.append(control || c.isSpace() ? QChar(u' ') : c);
    }
    safe = safe.simplified();
    if (safe.size() > MaxDisplayName) safe = safe.left(MaxDisplayName).trimmed();
    return safe;
}

} // namespace SipNames

namespace SipCallEnds {

TSipCallEnd EndOf(int sipCode, bool incoming, bool answered, bool byRemote) {
    if (answered) return {QStringLiteral("FINISHED")};
    // Hung up by the user before anyone answered: declined or given up.
    if (!byRemote) return {QStringLiteral("CANCELLED")};
    // The caller gave up (CANCEL), or the call was taken elsewhere: the user missed it.
    if (incoming) return {QStringLiteral("MISSED")};
    switch (sipCode) {
    case 486:
    case 600:
        return {QStringLiteral("BUSY")};
    case 403:
    case 603:
        return {QStringLiteral("REFUSED")};
    case 408: // nobody answered in time: what Skype shows when the other side lets it ring out
    case 487:
        return {QStringLiteral("REFUSED")};
    case 404:
    case 484:
    case 604:
        return {QStringLiteral("FAILED"), 2};
    case 480:
        return {QStringLiteral("FAILED"), 3};
    default:
        return {QStringLiteral("FAILED"), 1};
    }
}

} // namespace SipCallEnds
