#pragma once
// A client of the Skype desktop API on a D-Bus connection of its own, as Orvi attaches: its commands,
// and each notification it hears, kept and signalled as it comes.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>

class TApiClient : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.Skype.API.Client")
public:
    TApiClient() : Bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client")) {
        Bus.registerObject("/com/Skype/Client", this, QDBusConnection::ExportAllSlots);
    }
    ~TApiClient() override {
        Bus.unregisterObject("/com/Skype/Client");
        QDBusConnection::disconnectFromBus("client");
    }
    QString Invoke(const QString &command) {
        QDBusMessage call =
            QDBusMessage::createMethodCall("com.Skype.API", "/com/Skype", "com.Skype.API", "Invoke");
        call << command;
        const QDBusMessage reply = Bus.call(call, QDBus::Block, 10000);
        return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().value(0).toString()
                                                          : "D-Bus error: " + reply.errorMessage();
    }
    QStringList Heard;

Q_SIGNALS:
    void Notified(const QString &text);

public Q_SLOTS:
    Q_NOREPLY void Notify(const QString &text) {
        Heard.append(text);
        Q_EMIT Notified(text);
    }

private:
    QDBusConnection Bus;
};
