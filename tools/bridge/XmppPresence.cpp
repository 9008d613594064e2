/*
 * Translates between the API's user-status words and XMPP shows through one shared table, and
 * turns a connection state into its word. ShowOf takes the first exact, case-sensitive match.
 * StatusWordOf takes the first word listed for a show, so Unavailable reads back as OFFLINE and
 * never as INVISIBLE.
 */
#include "XmppPresence.h"

#include <array>
#include <utility>

namespace {
// Each show's word first, so that a word read back from a show is the one listed with it.
constexpr std::array<std::pair<const char *, TXmppShow>, 7> Statuses = {{
    {"OFFLINE", TXmppShow::Unavailable},
    {"ONLINE", TXmppShow::Available},
    {"SKYPEME", TXmppShow::Chat},
    {"AWAY", TXmppShow::Away},
    {"NA", TXmppShow::ExtendedAway},
    {"DND", TXmppShow::DoNotDisturb},
    {"INVISIBLE", TXmppShow::Unavailable},
}};
} // namespace

namespace XmppPresence {

std::optional<TXmppShow> ShowOf(const QString &userStatus) {
    for (const auto &[word, show] : Statuses)
        if (userStatus == QLatin1String(word)) return show;
    return std::nullopt;
}

// Every TXmppShow value is in the table, so UNKNOWN comes back only for a value outside the enum.
QString StatusWordOf(TXmppShow show) {
    for (const auto &[word, shown] : Statuses)
        if (shown == show) return QLatin1String(word);
    return QStringLiteral("UNKNOWN");
}

QString ConnStatusWordOf(TXmppConnState state) {
    switch (state) {
    case TXmppConnState::Online:
        return QStringLiteral("ONLINE");
    case TXmppConnState::Connecting:
        return QStringLiteral("CONNECTING");
    case TXmppConnState::Offline:
        break;
    }
    // Offline, and any value outside the enum, fall through to OFFLINE.
    return QStringLiteral("OFFLINE");
}

} // namespace XmppPresence
