/*
 * Carries the Skype desktop API between D-Bus clients and TBridgeCommands. Invoke attaches a
 * client on NAME, records its protocol on PROTOCOL, and passes every other command of an attached
 * client to Commands.Handle. Notification signals from Commands go to the attached clients through
 * Notify. Protocols is the only record of attachment, and ClientLeft drops a client when its bus
 * name disappears. Replies and notifications alike pass through InProtocol.
 */
#include "BridgeSkypeApi.h"

#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace {
// Skype speaks protocol 1 to a client until it asks for another.
constexpr int FirstProtocol = 1;
// Chat messages replaced the instant messages of protocols 1 and 2.
constexpr int ChatMessageProtocol = 3;
} // namespace

TBridgeSkypeApi::TBridgeSkypeApi(TBridgeCommands &commands, const QStringList &allowed,
                                 const QDBusConnection &bus, QObject *parent)
    : QObject(parent), Commands(commands), Allowed(allowed), Bus(bus),
      Watcher(new QDBusServiceWatcher(this)) {
    Watcher->setConnection(Bus);
    Watcher->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(Watcher, &QDBusServiceWatcher::serviceUnregistered, this, &TBridgeSkypeApi::ClientLeft);
    connect(&Commands, &TBridgeCommands::Notification, this, &TBridgeSkypeApi::Notify);
}

bool TBridgeSkypeApi::Start() {
    // The object first: whoever sees the name appear finds it in place.
    return Bus.registerObject(QStringLiteral("/com/Skype"), this, QDBusConnection::ExportAllSlots) &&
           Bus.registerService(QLatin1String(Service));
}

QString TBridgeSkypeApi::Invoke(const QString &command) {
    const QString client = message().service();
    if (command.startsWith(QLatin1String("NAME ")) || command == QLatin1String("NAME")) {
        Attach(command.mid(5).trimmed());
        // This empty return is not sent: Attach has already marked the reply as delayed and sent
        // it itself.
        return {};
    }
    // A client that has not attached, including a refused one, gets ERROR 68 for everything but
    // NAME.
    if (!Protocols.contains(client)) return QStringLiteral("ERROR 68");
    if (command == QLatin1String("PROTOCOL") || command.startsWith(QLatin1String("PROTOCOL "))) {
        bool ok = false;
        // "PROTOCOL 9" gives 8 and "PROTOCOL 5" gives 5, while "PROTOCOL", "PROTOCOL 0" or
        // "PROTOCOL x" give 1.
        const int asked = command.mid(8).trimmed().toInt(&ok);
        Protocols.insert(client, ok && asked >= 1 ? qMin(asked, HighestProtocol) : FirstProtocol);
        return QStringLiteral("PROTOCOL %1").arg(Protocols.value(client));
    }
    // Caller is set only around Handle, because notifications are emitted synchronously inside it.
    // Notify then skips this client for OthersThanCaller, while notifications from later events,
    // with Caller empty, reach every client.
    Caller = client;
    const QString reply = Commands.Handle(command);
    Caller.clear();
    return InProtocol(client, reply);
}

void TBridgeSkypeApi::Attach(const QString &application) {
    const QString client = message().service();
    const bool allowed = Allowed.contains(application);
    // Answered by hand, so that the answer reaches the client before the announcements.
    setDelayedReply(true);
    Bus.send(message().createReply(allowed ? QStringLiteral("OK") : QStringLiteral("ERROR 68")));
    if (!allowed) {
        qWarning("Application \"%s\" refused: it is not in the allow list", qPrintable(application));
        return;
    }
    // A repeated NAME is answered OK again, but the client keeps its protocol and gets no second
    // round of announcements.
    if (Protocols.contains(client)) return; // announced once per client
    Protocols.insert(client, FirstProtocol);
    Watcher->addWatchedService(client);
    for (const QString &text : Commands.Announcements())
        Send(client, text);
}

void TBridgeSkypeApi::Notify(const QString &text, TAudience audience) {
    for (auto it = Protocols.cbegin(); it != Protocols.cend(); ++it)
        if (audience == TAudience::All || it.key() != Caller) Send(it.key(), text);
}

void TBridgeSkypeApi::Send(const QString &client, const QString &text) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(client, QStringLiteral("/com/Skype/Client"),
                                       QStringLiteral("com.Skype.API.Client"), QStringLiteral("Notify"));
    call << InProtocol(client, text);
    Bus.send(call); // send() marks a method call as expecting no reply
}

QString TBridgeSkypeApi::InProtocol(const QString &client, const QString &text) const {
    // A client below protocol 3 gets "CHATMESSAGE 5 STATUS READ" as "MESSAGE 5 STATUS READ". An
    // unknown client counts as protocol 1.
    if (Protocols.value(client, FirstProtocol) >= ChatMessageProtocol ||
        !text.startsWith(QLatin1String("CHATMESSAGE ")))
        return text;
    return text.mid(4); // "MESSAGE n ..."
}

void TBridgeSkypeApi::ClientLeft(const QString &client) {
    Protocols.remove(client);
    Watcher->removeWatchedService(client);
}
