#pragma once
// A presence server on loopback for storm tests: it records the status code of every update in the
// order the updates came, accepts them all, and points the program's presence address at itself while
// it lives. ThreadCount() counts the threads of the test process.

#include <QDir>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>

class TRecordingPresenceServer : public QObject {
public:
    QList<int> codes;

    TRecordingPresenceServer() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server.listen(QHostAddress::LocalHost);
        previous = qgetenv("ORVI_PRESENCE_URL");
        qputenv("ORVI_PRESENCE_URL", QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()).toUtf8());
    }
    ~TRecordingPresenceServer() override {
        if (previous.isEmpty())
            qunsetenv("ORVI_PRESENCE_URL");
        else
            qputenv("ORVI_PRESENCE_URL", previous);
    }

    static int ThreadCount() {
        return int(
            QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    }

private:
    void Answer(QTcpSocket *socket) {
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QUrlQuery query(QUrl(QString::fromLatin1(buffer.split(' ').value(1))));
        codes.append(query.queryItemValue(QStringLiteral("status")).toInt());
        pending.remove(socket);
        socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nOK");
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
    QByteArray previous;
};
