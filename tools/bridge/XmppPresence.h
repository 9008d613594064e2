#pragma once
// Skype's status words for XMPP presence and connection state, both ways.

#include "XmppLink.h"

#include <QString>

#include <optional>

namespace XmppPresence {
// The presence a user status the user can choose puts out: ONLINE available, SKYPEME "free for
// chat", AWAY away, NA extended away, DND do not disturb; INVISIBLE and OFFLINE send none, so that
// contacts see the user offline. Nothing for other words (UNKNOWN, LOGGEDOUT, anything else).
std::optional<TXmppShow> ShowOf(const QString &userStatus);
// The status word a contact's presence shows as (their ONLINESTATUS): no presence is OFFLINE.
QString StatusWordOf(TXmppShow show);
// The CONNSTATUS word of the connection's state.
QString ConnStatusWordOf(TXmppConnState state);
} // namespace XmppPresence
