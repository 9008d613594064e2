#pragma once
// Runs the presence server tool on a free loopback port for the length of a test.

#include "presence/PresenceAddress.h"
#include "presence/SiteDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <memory>
#include <utility>

#include <csignal>
#include <sys/prctl.h>

class TPresenceServerProcess {
public:
    // Starts the server and waits for the port on its first output line; false if it did not come. The
    // server keeps its statuses in memory unless the arguments name a database, and serves its test
    // controls.
    bool Start(const QStringList &arguments = {}) {
        QStringList all{QStringLiteral("--port"), QStringLiteral("0")};
        if (inMemory && !arguments.contains(QLatin1String("--database")))
            all << QStringLiteral("--database") << QStringLiteral(":memory:");
        if (testControls) all << QStringLiteral("--test-controls");
        process.setProgram(QStringLiteral(PRESENCESERVER_PATH));
        process.setArguments(all + arguments);
        if (errorFile.isEmpty())
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            process.setStandardErrorFile(errorFile, QIODevice::Append);
        // A test that crashes must not leave a server behind.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start();
        if (!process.waitForStarted(30000)) return false;
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000)) return false; // generous: a sanitizer build starts slowly
        port = process.readLine().trimmed().toUShort();
        return port != 0;
    }

    // Starts the server and points the program's presence address at it until the server is gone.
    bool StartForOrvi(const QStringList &arguments = {}) {
        if (!Start(arguments)) return false;
        qputenv("ORVI_PRESENCE_URL", BaseUrl().toUtf8());
        pointedAt = true;
        return true;
    }

    void Stop() {
        process.kill();
        process.waitForFinished(5000);
    }

    ~TPresenceServerProcess() {
        Stop();
        if (pointedAt) qunsetenv("ORVI_PRESENCE_URL");
    }

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

    // One GET to the server, waited for; the body, or nothing when no answer came.
    QByteArray Get(const QString &pathAndQuery) const { return Fetch(QUrl(BaseUrl() + pathAndQuery)).second; }
    // The HTTP status of a GET, 0 when no answer came.
    int StatusOf(const QString &pathAndQuery) const { return Fetch(QUrl(BaseUrl() + pathAndQuery)).first; }
    // Sends a valid update; the HTTP status of the answer, 0 when none came.
    int Update(const QString &user, int code) const {
        return Fetch(QUrl::fromEncoded(
                         PresenceUpdateAddress(BaseUrl(), user, code, SiteDefaults::PresenceSalt)))
            .first;
    }
    // The code the server keeps for a user; -1 when it has never heard of them.
    int CodeOf(const QString &user) const {
        const QString query = QString::fromLatin1(QUrl::toPercentEncoding(user));
        return QJsonDocument::fromJson(Get(QStringLiteral("/status?username=") + query))
            .object()
            .value(QLatin1String("code"))
            .toInt(-1);
    }
    void SetFailing(bool on) const {
        Get(on ? QStringLiteral("/control/fail?on=1") : QStringLiteral("/control/fail?on=0"));
    }

    quint16 port = 0;
    QString errorFile;    // where the server's error output goes; empty: to the test's own
    bool inMemory = true; // false: the server's default store when the arguments name none
    bool testControls = true;

private:
    static std::pair<int, QByteArray> Fetch(const QUrl &url) {
        QNetworkAccessManager manager;
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(url)));
        if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000)) return {};
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    }

    QProcess process;
    bool pointedAt = false;
};
