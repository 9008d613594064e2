#include "RequestGuard.h"

#include <QTcpSocket>
#include <QTimer>

#include <http_parser.h>
#include <sys/socket.h>

namespace {

// Watches one connection. It is connected to readyRead before the HTTP server is, so it sees each new
// piece before the server reads it, and can drop a piece that breaks a limit before the server keeps it.
class TConnectionGuard final : public QObject {
public:
    TConnectionGuard(QTcpSocket *socket, const TRequestLimits &limits)
        : QObject(socket), socket(socket), limits(limits) {
        http_parser_init(&parser, HTTP_REQUEST);
        parser.data = this;
        http_parser_settings_init(&settings);
        settings.on_message_begin = [](http_parser *p) { return Of(p).Begin(); };
        settings.on_url = [](http_parser *p, const char *, size_t n) {
            return Of(p).Count(Of(p).target, n, Of(p).limits.maxTarget, HTTP_STATUS_URI_TOO_LONG);
        };
        settings.on_header_field = [](http_parser *p, const char *, size_t n) { return Of(p).Header(n); };
        settings.on_header_value = [](http_parser *p, const char *, size_t n) { return Of(p).Header(n); };
        settings.on_headers_complete = [](http_parser *p) { return Of(p).HeadersComplete(); };
        settings.on_body = [](http_parser *p, const char *, size_t n) {
            return Of(p).Count(Of(p).body, n, Of(p).limits.maxBody, HTTP_STATUS_PAYLOAD_TOO_LARGE);
        };
        settings.on_message_complete = [](http_parser *p) { return Of(p).MessageComplete(); };

        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, socket, &QTcpSocket::abort);
        deadline.start(limits.requestTimeoutMs);
        connect(socket, &QTcpSocket::readyRead, this, &TConnectionGuard::Inspect);
    }

private:
    static TConnectionGuard &Of(http_parser *p) { return *static_cast<TConnectionGuard *>(p->data); }

    int Begin() {
        target = headers = body = 0;
        return 0;
    }

    // Adds n bytes to a part of the request; past its cap the request is refused with the given status.
    int Count(qint64 &part, size_t n, qint64 cap, http_status status) {
        part += qint64(n);
        if (part <= cap) return 0;
        verdict = status;
        return 1; // stops the parser
    }

    int Header(size_t n) {
        return Count(headers, n, limits.maxHeaders, HTTP_STATUS_REQUEST_HEADER_FIELDS_TOO_LARGE);
    }

    int HeadersComplete() {
        // A declared length over the cap is refused before a byte of the body is read.
        if ((parser.flags & F_CONTENTLENGTH) && parser.content_length > quint64(limits.maxBody)) {
            verdict = HTTP_STATUS_PAYLOAD_TOO_LARGE;
            return -1;
        }
        return 0;
    }

    int MessageComplete() {
        deadline.start(limits.requestTimeoutMs); // the next request gets its own time
        return 0;
    }

    void Inspect() {
        if (refused) {
            Discard();
            return;
        }
        const QByteArray piece = socket->peek(socket->bytesAvailable());
        // In slices: the parser reports a part of the request only at the end of what it is given, and by
        // itself gives up at 80 kB of head, before the caps here could say which part was too long.
        constexpr qsizetype Slice = 4096;
        for (qsizetype at = 0; at < piece.size(); at += Slice) {
            const size_t size = size_t(qMin(Slice, piece.size() - at));
            const size_t parsed = http_parser_execute(&parser, &settings, piece.constData() + at, size);
            if (parser.upgrade) {
                disconnect(socket, &QTcpSocket::readyRead, this, &TConnectionGuard::Inspect);
                return; // another protocol from here on; the request time-out still applies
            }
            if (parsed != size || HTTP_PARSER_ERRNO(&parser) != HPE_OK) {
                Refuse(verdict == HTTP_STATUS_OK ? HTTP_STATUS_BAD_REQUEST : verdict);
                return;
            }
        }
    }

    // Drops what arrived, so that the server never holds it.
    void Discard() {
        if (socket->isTransactionStarted()) socket->commitTransaction();
        socket->skip(socket->bytesAvailable());
    }

    // Answers with the status and ends the connection. A peer that is still sending would make a plain
    // close reset the connection, and the answer could be lost with it: so the sending side is shut once
    // the answer is out, and what still comes is read and dropped until the peer closes or time runs out.
    void Refuse(http_status status) {
        refused = true;
        Discard();
        const QByteArray reason = http_status_str(status);
        socket->write(
            "HTTP/1.1 " + QByteArray::number(int(status)) + ' ' + reason +
            "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(reason.size() + 1) +
            "\r\nConnection: close\r\n\r\n" + reason + '\n');
        deadline.start(limits.requestTimeoutMs);
        connect(socket, &QTcpSocket::bytesWritten, this, &TConnectionGuard::ShutWhenWritten);
        ShutWhenWritten();
    }

    void ShutWhenWritten() {
        socket->flush();
        if (socket->bytesToWrite() == 0) ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    }

    QTcpSocket *socket;
    const TRequestLimits limits;
    http_parser parser{};
    http_parser_settings settings{};
    QTimer deadline;
    qint64 target = 0;
    qint64 headers = 0;
    qint64 body = 0;
    http_status verdict = HTTP_STATUS_OK;
    bool refused = false;
};

} // namespace

TGuardedTcpServer::TGuardedTcpServer(TRequestLimits limits, QObject *parent)
    : QTcpServer(parent), limits(limits) {}

void TGuardedTcpServer::incomingConnection(qintptr handle) {
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    new TConnectionGuard(socket, limits);
    addPendingConnection(socket);
}
