#pragma once
// A client of the Skype desktop API on a D-Bus connection of its own, as Orvi attaches: its commands,
// and each notification it hears, kept and signalled as it comes, with a log of both in order.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QRegularExpression>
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
        const QString text = reply.type() == QDBusMessage::ReplyMessage
                                 ? reply.arguments().value(0).toString()
                                 : "D-Bus error: " + reply.errorMessage();
        Log << "> " + command << "< " + text;
        return text;
    }
    bool HeardStatus(const QString &status) const {
        return !Heard.filter(QRegularExpression("^CALL \\d+ STATUS " + status + "$")).isEmpty();
    }
    int LastCallId() const {
        const QStringList calls = Heard.filter(QRegularExpression("^CALL \\d+ "));
        return calls.isEmpty() ? 0 : calls.constLast().section(' ', 1, 1).toInt();
    }
    // The call commands, their replies and the call notifications in the order the client had them,
    // each call's id replaced by its place among the calls ("#1").
    QStringList CallSequence() const {
        static const QRegularExpression callId(QStringLiteral("^([<>!] (SET |GET )?CALL )(\\d+)( .*)$"));
        QStringList ids, sequence;
        for (const QString &line : Log) {
            const QRegularExpressionMatch match = callId.match(line);
            if (!match.hasMatch()) continue;
            if (!ids.contains(match.captured(3))) ids.append(match.captured(3));
            sequence.append(match.captured(1) + '#' + QString::number(ids.indexOf(match.captured(3)) + 1) +
                            match.captured(4));
        }
        return sequence;
    }
    QStringList Heard;
    QStringList Log; // "> command", "< reply", "! notification"

Q_SIGNALS:
    void Notified(const QString &text);

public Q_SLOTS:
    Q_NOREPLY void Notify(const QString &text) {
        Heard.append(text);
        Log.append("! " + text);
        Q_EMIT Notified(text);
    }

private:
    QDBusConnection Bus;
};
