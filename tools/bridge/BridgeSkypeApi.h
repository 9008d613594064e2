#pragma once
// The bridge on the session bus, the way Skype for Linux offered its desktop API: com.Skype.API at
// /com/Skype answers Invoke(command) with the reply; notifications go to every attached client's
// /com/Skype/Client Notify as no-reply calls, so the bridge never waits for a client. A client
// attaches with "NAME application" (allowed by name, or refused "ERROR 68"), picks its protocol,
// and is forgotten when it leaves the bus.

#include "BridgeCommands.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QStringList>

class QDBusServiceWatcher;

class TBridgeSkypeApi : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.Skype.API")
public:
    static constexpr const char *Service = "com.Skype.API";
    // The protocol of the Skype version modelled; a client asking for more gets this.
    static constexpr int HighestProtocol = 8;

    TBridgeSkypeApi(TBridgeCommands &commands, const QStringList &allowed, const QDBusConnection &bus,
                    QObject *parent = nullptr);

    // Exports the object, then takes the service name; false when either fails (the name is taken).
    bool Start();
    QStringList Clients() const { return Protocols.keys(); }

public Q_SLOTS:
    QString Invoke(const QString &command);

private:
    void Attach(const QString &application);
    void Notify(const QString &text, TAudience audience);
    void Send(const QString &client, const QString &text);
    QString InProtocol(const QString &client, const QString &text) const;
    void ClientLeft(const QString &client);

    TBridgeCommands &Commands;
    QStringList Allowed;
    QDBusConnection Bus;
    QDBusServiceWatcher *Watcher;
    QHash<QString, int> Protocols; // the attached clients' unique names, with the protocol in force
    QString Caller;                // whose command is being handled
};
