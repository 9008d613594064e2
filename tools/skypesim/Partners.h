#pragma once
// Contacts who run Orvi too and browse together with the user: they answer the synchronized-browsing
// messages the client sends them by their scenario rule, and send addresses of their own. Everything
// they say arrives as a chat message from them.

#include "World.h"

#include <QObject>

#include <functional>

class TSimPartners : public QObject {
    Q_OBJECT
public:
    static const QString InviteMarker;
    static const QString AcceptMarker;
    static const QString TerminateMarker;
    static const QString AddressMarker;

    // A contact's chat message to the user.
    using TWrite = std::function<TSimResult(const QString &handle, const QString &text)>;

    TSimPartners(TSimWorld &world, TWrite write, QObject *parent = nullptr);

    // The client sent this text to the contact.
    void Heard(const QString &handle, const QString &text);
    // The contact, at their own Orvi, invites the user, sends an address or ends the session now.
    TSimResult Invites(const QString &handle);
    TSimResult SendsAddress(const QString &handle, const QString &address);
    TSimResult Terminates(const QString &handle);

private:
    enum class TState { Idle, Invited, Inviting, On };
    struct TSession {
        TState State = TState::Idle;
        // Bumped whenever the session changes, so that answers and addresses still scheduled for an
        // earlier one are dropped.
        int Generation = 0;
    };

    TSimBrowsingRule Rule(const QString &key) const;
    // A new state drops whatever the one before had scheduled.
    void Enter(const QString &key, TState state);
    QString Name(const QString &handle);
    void Invited(const QString &key, const QString &handle);
    void Answer(const QString &key, const QString &handle);
    void Start(const QString &key, const QString &handle);
    void SendAddress(const QString &key, const QString &handle, qsizetype index);
    // Runs step after the rule's pause unless the session has changed in the meantime.
    void Later(const QString &key, const std::function<void()> &step);

    TSimWorld &World;
    TWrite Write;
    QMap<QString, TSession> Sessions; // by handle, lower case
};
