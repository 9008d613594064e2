// Several presence server processes over one PostgreSQL store: they agree on every status, answer 503
// while the database is gone and recover by themselves once it is back.

#include "PostgresCluster.h"
#include "PresenceServerProcess.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

class TstPresencePostgres : public QObject {
    Q_OBJECT

    TPostgresCluster cluster;
    QTemporaryDir folder;
    TPresenceServerProcess first;  // given the password in PGPASSWORD
    TPresenceServerProcess second; // given it in a file

    // Polls until the server answers an update with 200; false when it never does.
    static bool Recovers(const TPresenceServerProcess &server, const QString &user, int code) {
        return QTest::qWaitFor([&] { return server.Update(user, code) == 200; }, 60000);
    }

private Q_SLOTS:
    void initTestCase() {
        if (TPostgresCluster::Programs().isEmpty())
            QSKIP("PostgreSQL's programs are not installed (Debian package postgresql)");
        const QString error = cluster.Create();
        QVERIFY2(error.isEmpty(), qPrintable(error));

        qputenv("PGPASSWORD", TPostgresCluster::Password);
        QVERIFY(first.Start({QStringLiteral("--database"), cluster.Url()}));
        qunsetenv("PGPASSWORD");
        const QString passwordFile = folder.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(TPostgresCluster::Password) + '\n');
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(second.Start(
            {QStringLiteral("--database"), cluster.Url(), QStringLiteral("--password-file"), passwordFile}));
    }

    void withoutThePasswordTheServerStops() {
        QProcess server;
        server.start(QStringLiteral(PRESENCESERVER_PATH), {QStringLiteral("--port"), QStringLiteral("0"),
                                                           QStringLiteral("--database"), cluster.Url()});
        QVERIFY(server.waitForFinished(60000));
        QCOMPARE(server.exitCode(), 1);
        const QByteArray error = server.readAllStandardError();
        QVERIFY2(error.startsWith("presenceserver: cannot use the store postgresql://orvi@127.0.0.1:"),
                 error.constData());
        QVERIFY2(error.contains("password"), error.constData());
    }

    void anUpdateThroughOneIsReadThroughTheOther() {
        QCOMPARE(first.Update(QStringLiteral("Alice"), 2), 200);
        QCOMPARE(second.CodeOf(QStringLiteral("alice")), 2);
        QCOMPARE(second.Update(QStringLiteral("ALICE"), 5), 200);
        QCOMPARE(first.CodeOf(QStringLiteral("Alice")), 5);
        QCOMPARE(first.CodeOf(QStringLiteral("nobody")), -1);
    }

    void whileTheDatabaseIsGoneServersAnswer503AndRecover() {
        QCOMPARE(first.Update(QStringLiteral("bob"), 3), 200);
        // The database stops while updates of many users are coming in through both servers.
        QNetworkAccessManager manager;
        std::vector<std::unique_ptr<QNetworkReply>> burst;
        const auto userOf = [](int i) { return QStringLiteral("burst%1").arg(i); };
        for (int i = 0; i < 500; ++i) {
            const TPresenceServerProcess &server = i % 2 ? first : second;
            burst.emplace_back(manager.get(QNetworkRequest(QUrl::fromEncoded(
                PresenceUpdateAddress(server.BaseUrl(), userOf(i), 1 + i % 7, SiteDefaults::PresenceSalt)))));
        }
        QTest::qWait(20); // some are answered, most are still to go out
        QVERIFY2(cluster.Stop(), qPrintable(cluster.Log()));
        for (int round = 0; round < 20; ++round) {
            for (const TPresenceServerProcess *server : {&first, &second}) {
                QCOMPARE(server->Update(QStringLiteral("bob"), 4), 503);
                QCOMPARE(server->StatusOf(QStringLiteral("/status?username=bob")), 503);
                QCOMPARE(server->StatusOf(QStringLiteral("/badge?username=bob")), 503);
            }
        }
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::all_of(burst.begin(), burst.end(),
                                   [](const auto &reply) { return reply->isFinished(); });
            },
            60000));
        QVERIFY2(cluster.Start(), qPrintable(cluster.Log()));
        QVERIFY(Recovers(first, QStringLiteral("carol"), 6));
        QVERIFY(Recovers(second, QStringLiteral("dave"), 7));
        for (const TPresenceServerProcess *server : {&first, &second}) {
            QCOMPARE(server->CodeOf(QStringLiteral("bob")), 3);
            QCOMPARE(server->CodeOf(QStringLiteral("carol")), 6);
            QCOMPARE(server->CodeOf(QStringLiteral("dave")), 7);
            QCOMPARE(server->CodeOf(QStringLiteral("alice")), 5);
        }
        // An update answered 200 was kept; one answered 503 left nothing behind.
        int kept = 0;
        for (int i = 0; i < int(burst.size()); ++i) {
            const int status = burst[i]->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            QVERIFY2(status == 200 || status == 503, qPrintable(QString::number(status)));
            kept += status == 200;
            QCOMPARE(second.CodeOf(userOf(i)), status == 200 ? 1 + i % 7 : -1);
        }
        qInfo("updates of the burst kept: %d of %d", kept, int(burst.size()));
    }
};

QTEST_GUILESS_MAIN(TstPresencePostgres)
#include "tst_presencepostgres.moc"
