#pragma once
// A small web server on loopback for browser tests: it serves fixed pages by path; any other path
// is "404". A page may ask to be downloaded rather than shown.

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>

class TLoopbackWebServer : public QObject {
public:
    struct TPage {
        QByteArray body;
        bool attachment = false;
    };

    TLoopbackWebServer() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // The socket is the context object, so the lambda is dropped once deleteLater
                // removes it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        server.listen(QHostAddress::LocalHost);
    }

    QHash<QByteArray, TPage> pages;
    QList<QByteArray> requested;

    QString Url(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path);
    }

private:
    void Answer(QTcpSocket *socket) {
        // A request may arrive over several readyRead signals, so its bytes build up here until
        // the blank line.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        // For "GET /a?x=1 HTTP/1.1" this yields "/a?x=1", so page keys must include any query
        // string.
        const QByteArray path = buffer.split(' ').value(1);
        // Forgetting the buffer here means a later read on the same socket starts a new request.
        pending.remove(socket);
        requested.append(path);
        const auto page = pages.constFind(path);
        QByteArray head = page == pages.cend() ? "HTTP/1.1 404 Not Found\r\n" : "HTTP/1.1 200 OK\r\n";
        const QByteArray body =
            page == pages.cend() ? QByteArray("<html><body>none</body></html>") : page->body;
        head += "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n";
        if (page != pages.cend() && page->attachment)
            head += "Content-Disposition: attachment; filename=x.bin\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        socket->write(head + body);
        socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};
