#pragma once
// Limits in front of the HTTP server. QtHttpServer 6.4 keeps every byte of an unfinished request in
// memory and has no limits or time-outs of its own, so each connection passes through a guard first: it
// runs the same HTTP parser over the bytes as they arrive, answers 414, 431 or 413 and closes when the
// request line, the headers or the body grow past their caps, and drops a connection whose next request
// is not complete in time (idle or sending slowly).

#include <QTcpServer>

struct TRequestLimits {
    qint64 maxTarget = 8 * 1024;   // the request target (path and query)
    qint64 maxHeaders = 16 * 1024; // names and values of all header fields together
    qint64 maxBody = 64 * 1024;
    int requestTimeoutMs = 10000; // from connecting, or from the previous request, to a complete request
};

class TGuardedTcpServer final : public QTcpServer {
public:
    explicit TGuardedTcpServer(TRequestLimits limits, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr handle) override;

private:
    TRequestLimits limits;
};
