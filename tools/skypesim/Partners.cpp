/*
 * Plays a contact's own Orvi in the synchronized-browsing exchange. Heard gets each text the
 * client sends to a contact, reads the marker at its start and moves that contact's session
 * between Idle, Invited, Inviting and On. Replies go out through the Write callback after the
 * rule's AfterMs pause, scheduled by Later, which remembers the session's generation so that a
 * step queued before a later Enter is dropped. Invites, SendsAddress and Terminates let a test
 * make the contact act first.
 */
#include "Partners.h"

#include <QTimer>

const QString TSimPartners::InviteMarker = QStringLiteral("[URLSYNCInvite]");
const QString TSimPartners::AcceptMarker = QStringLiteral("[URLSYNCAccept]");
const QString TSimPartners::TerminateMarker = QStringLiteral("[URLSYNCTerminate]");
const QString TSimPartners::AddressMarker = QStringLiteral("[URLSYNC]");

TSimPartners::TSimPartners(TSimWorld &world, TWrite write, QObject *parent)
    : QObject(parent), World(world), Write(std::move(write)) {}

TSimBrowsingRule TSimPartners::Rule(const QString &key) const {
    return World.BrowsingPartners.value(key);
}

// Gives the HANDLE as stored in the record, so its letter case; a handle nobody knows comes back
// as given.
QString TSimPartners::Name(const QString &handle) {
    const TSimProperties *person = World.FindUser(handle);
    return person ? person->value(QStringLiteral("HANDLE")) : handle;
}

void TSimPartners::Heard(const QString &handle, const QString &text) {
    // Orvi reads a marker only at the start of a message; so does the partner.
    const auto starts = [&text](const QString &marker) {
        return text.startsWith(marker, Qt::CaseInsensitive);
    };
    // Returning here, before Sessions[key] is touched, keeps ordinary chat from adding a session
    // entry to the map.
    if (!starts(QStringLiteral("[URLSYNC"))) return;
    const QString key = handle.toLower();
    const TState state = Sessions[key].State;
    if (starts(InviteMarker)) {
        Invited(key, handle);
    } else if (starts(TerminateMarker)) {
        Enter(key, TState::Idle);
    } else if (starts(AcceptMarker)) {
        // An accept counts only as the reply to the contact's own Invites; an accept heard in any
        // other state is ignored.
        if (state == TState::Inviting) Start(key, handle);
    } else if (starts(AddressMarker) && state == TState::On && Rule(key).Echo) {
        Later(key, [this, handle, text] { Write(handle, text); });
    }
}

void TSimPartners::Invited(const QString &key, const QString &handle) {
    // A contact without a rule has no Orvi to answer; one already browsing with the user ignores it.
    if (!World.BrowsingPartners.contains(key) || Sessions[key].State == TState::On) return;
    Enter(key, TState::Invited);
    Later(key, [this, key, handle] { Answer(key, handle); });
}

// Any invitation other than "accept" or "decline" (Load only lets "ignore" through) just returns
// to Idle without a reply.
void TSimPartners::Answer(const QString &key, const QString &handle) {
    const QString invitation = Rule(key).Invitation;
    if (invitation == QLatin1String("accept")) {
        Write(handle, AcceptMarker + Name(handle));
        Start(key, handle);
        return;
    }
    Enter(key, TState::Idle);
    if (invitation == QLatin1String("decline")) Write(handle, TerminateMarker + Name(handle));
}

void TSimPartners::Start(const QString &key, const QString &handle) {
    Enter(key, TState::On);
    SendAddress(key, handle, 0);
}

// Each address is written one pause after the one before, and the next is scheduled only after
// that: with AfterMs 1000 and two addresses they go out at about 1000 and 2000 ms after Start. The
// rule is read again at each step.
void TSimPartners::SendAddress(const QString &key, const QString &handle, qsizetype index) {
    if (index >= Rule(key).Addresses.size()) return;
    Later(key, [this, key, handle, index] {
        Write(handle, AddressMarker + Rule(key).Addresses.at(index));
        SendAddress(key, handle, index + 1);
    });
}

void TSimPartners::Enter(const QString &key, TState state) {
    TSession &session = Sessions[key];
    // For example, generation 3 becomes 4, and a step that Later queued with 3 then finds 4 and
    // does nothing.
    session = {state, session.Generation + 1};
}

void TSimPartners::Later(const QString &key, const std::function<void()> &step) {
    const int generation = Sessions[key].Generation;
    // With AfterMs 0 the step still runs later from the event loop, never inside this call.
    QTimer::singleShot(Rule(key).AfterMs, this, [this, key, generation, step] {
        if (Sessions[key].Generation == generation) step();
    });
}

TSimResult TSimPartners::Invites(const QString &handle) {
    const TSimResult result = Write(handle, InviteMarker + Name(handle));
    // Only a write that succeeded starts the wait for the accept; the key is lower-cased to match
    // the one Heard uses.
    if (result.Error.isEmpty()) Enter(handle.toLower(), TState::Inviting);
    return result;
}

// Leaves the session state as it is.
TSimResult TSimPartners::SendsAddress(const QString &handle, const QString &address) {
    return Write(handle, AddressMarker + address);
}

TSimResult TSimPartners::Terminates(const QString &handle) {
    const TSimResult result = Write(handle, TerminateMarker + Name(handle));
    if (result.Error.isEmpty()) Enter(handle.toLower(), TState::Idle);
    return result;
}
