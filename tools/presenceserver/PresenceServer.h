#pragma once
// A small presence server: keeps the latest web status code of each user who sent a valid update in its
// store and shows it as JSON and as a badge. It can be told to fail, for tests of the program's fallback.

#include "PresenceStore.h"
#include "RequestGuard.h"

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QString>

class QHttpServerRequest;
class QHttpServerResponse;

class TPresenceServer {
public:
    struct Options {
        QByteArray salt;
        QString versionFile;       // served as /orviversion.txt; empty: not served
        int failFirst = 0;         // answer this many updates with 503 before accepting any
        bool testControls = false; // serve /control/... (to loopback only)
        TRequestLimits limits;
    };

    TPresenceServer(Options options, std::unique_ptr<TPresenceStore> store);

    // The port listened on (the free one chosen for port 0), or 0 when listening failed.
    quint16 Listen(const QHostAddress &address, quint16 port);

private:
    QHttpServerResponse Update(const QHttpServerRequest &request);
    QHttpServerResponse Status(const QHttpServerRequest &request);
    QHttpServerResponse Badge(const QHttpServerRequest &request);
    QHttpServerResponse Version() const;
    QHttpServerResponse Control(const QHttpServerRequest &request);
    QHttpServerResponse ControlState() const;
    TPresenceLookup Find(const QHttpServerRequest &request);
    struct StoreHealth {
        bool works = true;
        int failures = 0; // requests failed since it last worked
    };
    void NoteStore(StoreHealth &health, const char *what, bool worked);

    Options options;
    std::unique_ptr<TPresenceStore> store;
    QHttpServer server;
    StoreHealth saving;
    StoreHealth reading;
    bool failing = false;
    int accepted = 0;
    int refused = 0;
};
