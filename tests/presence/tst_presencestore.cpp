// The presence server's store: statuses kept in an SQLite file across restarts, a store that cannot be
// used stopping the server, and a full disk answered with 503 while reads go on.

#include "PresenceServerProcess.h"
#include "SmallDisk.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QStringList Database(const QString &path) {
    return {QStringLiteral("--database"), path};
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TstPresenceStore : public QObject {
    Q_OBJECT

    QTemporaryDir home; // the servers' data folder

private Q_SLOTS:
    void initTestCase() {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    }

    // The server is killed, not stopped: every update it answered 200 is in the file.
    void statusesSurviveARestart_data() {
        QTest::addColumn<bool>("defaultLocation");
        QTest::newRow("--database PATH") << false;
        QTest::newRow("the data folder") << true;
    }
    void statusesSurviveARestart() {
        QFETCH(bool, defaultLocation);
        QTemporaryDir dir;
        const QString path = defaultLocation
                                 ? home.filePath(QStringLiteral("data/presenceserver/presence.db"))
                                 : dir.filePath(QStringLiteral("new folder/presence.db"));
        const QStringList arguments = defaultLocation ? QStringList() : Database(path);
        {
            TPresenceServerProcess first;
            first.inMemory = false;
            QVERIFY(first.Start(arguments));
            QCOMPARE(first.Update(QStringLiteral("Alice"), 2), 200);
            QCOMPARE(first.Update(QStringLiteral("bob"), 3), 200);
            QCOMPARE(first.Update(QStringLiteral("bob"), 5), 200);
        }
        TPresenceServerProcess second;
        second.inMemory = false;
        QVERIFY(second.Start(arguments));
        QVERIFY(QFile::exists(path));
        QCOMPARE(second.CodeOf(QStringLiteral("alice")), 2);
        QCOMPARE(second.CodeOf(QStringLiteral("bob")), 5);
        const QJsonObject alice =
            QJsonDocument::fromJson(second.Get(QStringLiteral("/status?username=ALICE"))).object();
        QCOMPARE(alice.value(QLatin1String("username")).toString(), QStringLiteral("Alice"));
        const QDateTime time =
            QDateTime::fromString(alice.value(QLatin1String("time")).toString(), Qt::ISODate);
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    }

    void unusableStoreStopsTheServer_data() {
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("message");
        QTest::newRow("damaged file") << "damaged"
                                      << "file is not a database";
        QTest::newRow("read-only file") << "read-only"
                                        << "readonly database";
        QTest::newRow("folder under a file") << "folder under a file"
                                             << "cannot make the folder";
        QTest::newRow("schema of a newer server") << "newer schema"
                                                  << "schema version 99";
        QTest::newRow("password in the address") << "password in the address"
                                                 << "PGPASSWORD";
        QTest::newRow("password file others may read") << "loose password file"
                                                       << "chmod 600";
    }
    void unusableStoreStopsTheServer() {
        QFETCH(QString, problem);
        QFETCH(QString, message);
        TSmallDisk disk; // the read-only case needs a read-only disk: root writes to any file
        const QString path = disk.FilePath(QStringLiteral("presence.db"));
        QString database = path;
        QStringList more;
        if (problem == QLatin1String("damaged")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("not a store\n").repeated(1000));
        } else if (problem == QLatin1String("read-only")) {
            if (::geteuid() == 0) {
                const QString why = disk.Mount(1024 * 1024);
                if (!why.isEmpty()) QSKIP(qPrintable(why));
            }
            TPresenceServerProcess maker;
            QVERIFY(maker.Start(Database(path)));
            QCOMPARE(maker.Update(QStringLiteral("alice"), 2), 200);
            maker.Stop();
            QVERIFY(::geteuid() == 0 ? disk.MakeReadOnly() : QFile::setPermissions(path, QFile::ReadOwner));
        } else if (problem == QLatin1String("folder under a file")) {
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
            database = path + QStringLiteral("/presence.db");
        } else if (problem == QLatin1String("newer schema")) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(
                QStringLiteral("CREATE TABLE presence_schema (version INTEGER NOT NULL)")));
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO presence_schema (version) VALUES (99)")));
            db.close();
        } else if (problem == QLatin1String("password in the address")) {
            database = QStringLiteral("postgresql://orvi:secret@127.0.0.1:1/presence");
        } else if (problem == QLatin1String("loose password file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("secret\n");
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
            database = QStringLiteral("postgresql://orvi@127.0.0.1:1/presence");
            more << QStringLiteral("--password-file") << path;
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));

        QProcess server;
        server.start(QStringLiteral(PRESENCESERVER_PATH),
                     QStringList{QStringLiteral("--port"), QStringLiteral("0")} + Database(database) + more);
        QVERIFY(server.waitForFinished(60000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 1);
        QCOMPARE(server.readAllStandardOutput(), QByteArray()); // never listened
        const QString error = QString::fromLocal8Bit(server.readAllStandardError());
        QVERIFY2(error.startsWith(QLatin1String("presenceserver: cannot use the store ")), qPrintable(error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("secret")), "the password was shown");
    }

    // Updates fail with 503 once the disk is full; what was stored stays, reads go on, and updates work
    // again once there is room, all without a restart.
    void fullDiskAnswers503AndKeepsStatuses() {
        TSmallDisk disk;
        const QString why = disk.Mount(2 * 1024 * 1024);
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        QTemporaryDir logs;
        TPresenceServerProcess server;
        server.errorFile = logs.filePath(QStringLiteral("errors"));
        const QStringList arguments = Database(disk.FilePath(QStringLiteral("presence.db")));
        QVERIFY(server.Start(arguments));
        QStringList kept{QStringLiteral("alice"), QStringLiteral("bob")};
        QCOMPARE(server.Update(kept[0], 2), 200);
        QCOMPARE(server.Update(kept[1], 3), 200);

        QVERIFY(disk.Fill());
        // Long new names need new pages, which a full disk cannot give.
        int refusedAt = -1;
        for (int i = 0; i < 2000 && refusedAt < 0; ++i) {
            const QString user = QStringLiteral("user %1 ").arg(i) + QString(2000, QLatin1Char('x'));
            const int status = server.Update(user, 1);
            QVERIFY2(status == 200 || status == 503, qPrintable(QString::number(status)));
            if (status == 200)
                kept << user;
            else
                refusedAt = i;
        }
        QVERIFY2(refusedAt >= 0, "no update failed on a full disk");
        QCOMPARE(server.CodeOf(QStringLiteral("alice")), 2);
        QCOMPARE(server.CodeOf(QStringLiteral("bob")), 3);
        QVERIFY2(ReadAll(server.errorFile).contains("saving statuses failed"),
                 ReadAll(server.errorFile).constData());

        QVERIFY(disk.MakeRoom());
        QCOMPARE(server.Update(QStringLiteral("alice"), 7), 200);
        QVERIFY(ReadAll(server.errorFile).contains("saving statuses works again"));
        server.Stop();

        TPresenceServerProcess again;
        QVERIFY(again.Start(arguments));
        QCOMPARE(again.CodeOf(QStringLiteral("alice")), 7);
        for (const QString &user : kept.mid(1))
            QVERIFY2(again.CodeOf(user) > 0, qPrintable(user.left(20)));
    }
};

QTEST_GUILESS_MAIN(TstPresenceStore)
#include "tst_presencestore.moc"
