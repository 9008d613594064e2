// presenceserver: run a presence server for the program's web presence updates.

#include "PresenceServer.h"
#include "platform/linux/UnixSignals.h"
#include "presence/SiteDefaults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStandardPaths>

#include <cstdio>

namespace {

// The data folder comes from the application name, so this must run after setApplicationName;
// SqliteConnection makes the folder if it is missing.
QString DefaultDatabase() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/presence.db");
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // Set before the options are built, because the default of --database at the option below
    // calls DefaultDatabase, which depends on this name.
    QCoreApplication::setApplicationName(QStringLiteral("presenceserver"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Accepts web presence updates and serves each user's status as JSON and as a badge."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Port to listen on; 0 picks a free one (default 8462)."),
                                  QStringLiteral("N"), QStringLiteral("8462"));
    const QCommandLineOption address(QStringLiteral("address"),
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("IP"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption salt(QStringLiteral("salt"), QStringLiteral("Salt of the update token."),
                                  QStringLiteral("TEXT"), QString::fromLatin1(SiteDefaults::PresenceSalt));
    const QCommandLineOption versionFile(QStringLiteral("version-file"),
                                         QStringLiteral("File served as /orviversion.txt."),
                                         QStringLiteral("PATH"));
    const QCommandLineOption failFirst(QStringLiteral("fail-first"),
                                       QStringLiteral("Test control: answer the first N updates with 503."),
                                       QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption requestTimeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("Seconds a connection may take to send its next whole request (default 10)."),
        QStringLiteral("S"), QStringLiteral("10"));
    const QCommandLineOption database(
        QStringLiteral("database"),
        QStringLiteral("Where statuses are kept: an SQLite file (default: presence.db in the data folder), "
                       ":memory: to keep them for this run only, or postgresql://user@host:port/database."),
        QStringLiteral("PATH|URL"), DefaultDatabase());
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("File whose first line is the PostgreSQL password; only its owner may read it. "
                       "Otherwise PGPASSWORD or libpq's own password file."),
        QStringLiteral("PATH"));
    const QCommandLineOption testControls(
        QStringLiteral("test-controls"),
        QStringLiteral("Serve the test controls /control/fail and /control/state to this machine."));
    parser.addOptions(
        {port, address, salt, versionFile, failFirst, requestTimeout, database, passwordFile, testControls});
    // On --help or an unknown option, QCommandLineParser prints its message and ends the process
    // here.
    parser.process(app);

    bool portOk = false;
    // toUInt fails on empty or non-numeric text, and 70000 parses but is refused below as over
    // 65535.
    const uint portNumber = parser.value(port).toUInt(&portOk);
    bool failOk = false;
    const int failCount = parser.value(failFirst).toInt(&failOk);
    bool timeoutOk = false;
    const int timeoutSeconds = parser.value(requestTimeout).toInt(&timeoutOk);
    // An address that does not parse gives a null QHostAddress, which is refused below.
    const QHostAddress host(parser.value(address));
    // The 1 to 3600 second range keeps timeoutSeconds * 1000 within int: at most 3600000 ms.
    if (!portOk || portNumber > 65535 || !failOk || failCount < 0 || host.isNull() || !timeoutOk ||
        timeoutSeconds < 1 || timeoutSeconds > 3600) {
        std::fprintf(stderr, "presenceserver: bad --port, --address, --fail-first or --request-timeout\n");
        // Exit code 2 is for bad arguments; a store or listening failure exits with 1.
        return 2;
    }

    // Only the time-out comes from the command line; the caps on target, headers and body keep
    // their defaults of 8, 16 and 64 KiB.
    TRequestLimits limits;
    limits.requestTimeoutMs = timeoutSeconds * 1000;
    QString error;
    // The store is opened, and its schema made or checked, before listening, so a store that
    // cannot be used stops the start with its reason.
    std::unique_ptr<TPresenceStore> store =
        OpenPresenceStore({parser.value(database), parser.value(passwordFile)}, error);
    if (!store) {
        // ShownDatabase strips any password from a PostgreSQL address before it reaches the log.
        std::fprintf(stderr, "presenceserver: cannot use the store %s: %s\n",
                     qPrintable(ShownDatabase(parser.value(database))), qPrintable(error));
        return 1;
    }
    // An absent --version-file gives an empty path, which the server takes as not serving
    // /orviversion.txt.
    TPresenceServer server({parser.value(salt).toUtf8(), parser.value(versionFile), failCount,
                            parser.isSet(testControls), limits},
                           std::move(store));
    // Port 0 returns the free port actually chosen; 0 back means listening failed.
    const quint16 listening = server.Listen(host, quint16(portNumber));
    if (listening == 0) {
        std::fprintf(stderr, "presenceserver: cannot listen on %s port %u\n", qPrintable(host.toString()),
                     portNumber);
        return 1;
    }
    // A service manager's stop closes the store cleanly (SQLite folds its write-ahead log into the file).
    TUnixSignals termination;
    // quit makes app.exec return, so main ends and destroys the server, which owns the store; the
    // store's destructor closes the database.
    QObject::connect(&termination, &TUnixSignals::TerminationRequested, &app, &QCoreApplication::quit);
    // The first line of output is the port, so that whoever started us can read it.
    std::printf("%u\n", unsigned(listening));
    // Output to a pipe is fully buffered, so without this flush a parent reading the port would
    // wait until exit.
    std::fflush(stdout);
    return app.exec();
}
