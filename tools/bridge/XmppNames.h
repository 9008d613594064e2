#pragma once
// Skype names for bare XMPP addresses, and back. Skype names have no "@", Orvi lower-cases names from
// web pages and compares them without regard to case, and treats a name with "+" as a phone number;
// so a name is lower case and made of letters, digits, ".", "-" and "_", with every other character
// written as "%" and two hex digits per UTF-8 byte. A contact on the account's own server is its
// local part alone ("bob"); anyone else is local part, "#" and server ("carol#other.org"). Each
// address has exactly one name: a name in any other form ("bob#own.server", "%62ob") stands for nobody.

#include <QString>

namespace XmppNames {
// The server part of a bare JID, lower case; empty when the text is not a bare JID with one.
QString DomainOf(const QString &bareJid);
// The Skype name of a bare JID; empty when it has none (no local part, a resource, too long).
QString NameOf(const QString &bareJid, const QString &ownDomain);
// The bare JID (lower case) a Skype name stands for; empty when the name is not one NameOf gives.
QString JidOf(const QString &name, const QString &ownDomain);
} // namespace XmppNames
