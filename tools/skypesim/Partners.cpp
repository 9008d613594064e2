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

QString TSimPartners::Name(const QString &handle) {
    const TSimProperties *person = World.FindUser(handle);
    return person ? person->value(QStringLiteral("HANDLE")) : handle;
}

void TSimPartners::Heard(const QString &handle, const QString &text) {
    // Orvi reads a marker only at the start of a message; so does the partner.
    const auto starts = [&text](const QString &marker) {
        return text.startsWith(marker, Qt::CaseInsensitive);
    };
    if (!starts(QStringLiteral("[URLSYNC"))) return;
    const QString key = handle.toLower();
    TSession &session = Sessions[key];
    if (starts(InviteMarker)) {
        Invited(key, handle);
    } else if (starts(TerminateMarker)) {
        session = {TState::Idle, session.Generation + 1};
    } else if (starts(AcceptMarker)) {
        if (session.State == TState::Inviting) Start(key, handle);
    } else if (starts(AddressMarker) && session.State == TState::On && Rule(key).Echo) {
        Later(key, [this, handle, text] { Write(handle, text); });
    }
}

void TSimPartners::Invited(const QString &key, const QString &handle) {
    TSession &session = Sessions[key];
    // A contact without a rule has no Orvi to answer; one already browsing with the user ignores it.
    if (!World.BrowsingPartners.contains(key) || session.State == TState::On) return;
    session = {TState::Invited, session.Generation + 1};
    Later(key, [this, key, handle] { Answer(key, handle); });
}

void TSimPartners::Answer(const QString &key, const QString &handle) {
    const QString invitation = Rule(key).Invitation;
    if (invitation == QLatin1String("accept")) {
        Write(handle, AcceptMarker + Name(handle));
        Start(key, handle);
        return;
    }
    TSession &session = Sessions[key];
    session = {TState::Idle, session.Generation + 1};
    if (invitation == QLatin1String("decline")) Write(handle, TerminateMarker + Name(handle));
}

void TSimPartners::Start(const QString &key, const QString &handle) {
    TSession &session = Sessions[key];
    session = {TState::On, session.Generation + 1};
    SendAddress(key, handle, 0);
}

void TSimPartners::SendAddress(const QString &key, const QString &handle, qsizetype index) {
    if (index >= Rule(key).Addresses.size()) return;
    Later(key, [this, key, handle, index] {
        Write(handle, AddressMarker + Rule(key).Addresses.at(index));
        SendAddress(key, handle, index + 1);
    });
}

void TSimPartners::Later(const QString &key, const std::function<void()> &step) {
    const int generation = Sessions[key].Generation;
    QTimer::singleShot(Rule(key).AfterMs, this, [this, key, generation, step] {
        if (Sessions[key].Generation == generation) step();
    });
}

TSimResult TSimPartners::Invites(const QString &handle) {
    const TSimResult result = Write(handle, InviteMarker + Name(handle));
    if (result.Error.isEmpty()) {
        TSession &session = Sessions[handle.toLower()];
        session = {TState::Inviting, session.Generation + 1};
    }
    return result;
}

TSimResult TSimPartners::SendsAddress(const QString &handle, const QString &address) {
    return Write(handle, AddressMarker + address);
}

TSimResult TSimPartners::Terminates(const QString &handle) {
    const TSimResult result = Write(handle, TerminateMarker + Name(handle));
    if (result.Error.isEmpty()) {
        TSession &session = Sessions[handle.toLower()];
        session = {TState::Idle, session.Generation + 1};
    }
    return result;
}
