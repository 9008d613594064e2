#pragma once
// The one check for a Skype name or phone number that goes into a command text. Names come from
// chat peers, web pages, the settings file and the user; a blank, a line break or a comma where
// names are joined would add an argument or a target to the command, so such a name is refused.

#include <QByteArray>
#include <QString>

enum class TNameUse {
    Alone,  // the name stands alone: "MESSAGE name text", "CALL name"
    Joined, // the name is one of several joined with commas: "CALL a, b", "CHAT CREATE a, b"
    // A web page's name, joined like the above. No Skype name or phone number holds "<", ">" or "&";
    // a page would use them to shape the very question that shows the user what it asks for.
    FromPage,
};

// Empty when the name may go into a command; otherwise why it may not (for a message or a log line).
QString CommandNameProblem(const QByteArray &name, TNameUse use = TNameUse::Alone);
// The same for a name that must be a Skype user (a browsing partner, a Skype user to forward to): a
// phone number there would turn a free call into a paid one, and a number cannot browse.
QString SkypeUserNameProblem(const QByteArray &name);

inline bool IsCommandSafeName(const QByteArray &name, TNameUse use = TNameUse::Alone) {
    return CommandNameProblem(name, use).isEmpty();
}
