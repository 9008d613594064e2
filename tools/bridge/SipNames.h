#pragma once
// Skype names for SIP addresses and back, and how a SIP call's end reads in the Skype API. A user of
// the account's own domain is its user part, anyone else is named the way the XMPP side names a
// foreign contact ("carol#other.org"), and a phone number ("+" and digits in the user part) stays a
// "+" number; a phone number is dialled through the configured phone gateway.

#include <QString>

namespace SipNames {
// The host of a SIP address ("sip:alice@example.org:5060;transport=tcp" gives "example.org"),
// lower case; empty when the text is no SIP address with a user part.
QString DomainOf(const QString &address);
// "user@host" of a SIP address, the host lower case; empty when it has no user part.
QString BareOf(const QString &address);
// The Skype name of a SIP address; empty when it has none.
QString NameOf(const QString &address, const QString &ownDomain);
// The SIP address a Skype name stands for ("sip:bob@example.org", "sip:+15551234567@gateway");
// empty when the name stands for nobody, or is a phone number and there is no gateway.
QString AddressOf(const QString &name, const QString &ownDomain, const QString &gateway);
bool IsPhoneNumber(const QString &name);
// A display name from the network made safe for one line of the API: no control characters, blanks
// folded, at most MaxDisplayName characters. Markup stays as text: Orvi shows it as plain text.
constexpr qsizetype MaxDisplayName = 100;
QString DisplayNameOf(const QString &fromNetwork);
} // namespace SipNames

// The Skype status and failure reason a call ends in.
struct TSipCallEnd {
    QString Status;
    int FailureReason = 0; // Skype's: 1 miscellaneous, 2 no such user or number, 3 user offline
    bool operator==(const TSipCallEnd &) const = default;
};

namespace SipCallEnds {
// sipCode: the final response, 0 for none; answered: the call was in progress; byRemote: the far end
// or the network ended it, not the user.
TSipCallEnd EndOf(int sipCode, bool incoming, bool answered, bool byRemote);
} // namespace SipCallEnds
