#pragma once
// A PostgreSQL server of the test's own: a new cluster in a temporary folder, listening on a free loopback
// port, with one user "orvi" who signs in with a password. PostgreSQL refuses to run as root, so under
// root its programs run as the user nobody.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class TPostgresCluster {
public:
    static constexpr const char *Password = "presence-test-password";

    ~TPostgresCluster() {
        if (started) Control({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("immediate")});
    }

    // The folder of initdb and pg_ctl from Debian's postgresql package; empty when it is not installed.
    static QString Programs() {
        const QStringList versions =
            QDir(QStringLiteral("/usr/lib/postgresql"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
        for (const QString &version : versions) {
            const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(version);
            if (QFile::exists(bin + QStringLiteral("/initdb")) &&
                QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }

    // Makes the cluster and starts it; empty when it runs, or what went wrong.
    QString Create() {
        QTcpServer probe; // a free port, given back at once for the database server to take
        if (!probe.listen(QHostAddress::LocalHost)) return QStringLiteral("no free port");
        port = probe.serverPort();
        probe.close();
        const QString passwordFile = folder.filePath(QStringLiteral("password"));
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(Password) < 0) return file.errorString();
        file.close();
        if (!HandToServerUser(folder.path()) || !HandToServerUser(passwordFile))
            return QStringLiteral("cannot hand the folder to the user nobody");
        const QString output =
            Run(QStringLiteral("initdb"),
                {QStringLiteral("-D"), Data(), QStringLiteral("-U"), QStringLiteral("orvi"),
                 QStringLiteral("--auth=scram-sha-256"), QStringLiteral("--pwfile=") + passwordFile,
                 QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-sync")});
        if (!output.isEmpty()) return output;
        return Start() ? QString() : QStringLiteral("pg_ctl start failed: ") + Log();
    }

    bool Start() {
        started = Control({QStringLiteral("start"), QStringLiteral("-l"),
                           folder.filePath(QStringLiteral("log")), QStringLiteral("-o"),
                           QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                               .arg(port)
                               .arg(folder.path())});
        return started;
    }

    // Stops at once, as a crash or a restart would: connections are cut.
    bool Stop() {
        started = !Control({QStringLiteral("stop"), QStringLiteral("-m"), QStringLiteral("fast")});
        return !started;
    }

    QString Url() const { return QStringLiteral("postgresql://orvi@127.0.0.1:%1/postgres").arg(port); }

    QString Log() const {
        QFile file(folder.filePath(QStringLiteral("log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QString Data() const { return folder.filePath(QStringLiteral("data")); }

    bool Control(QStringList arguments) {
        return Run(QStringLiteral("pg_ctl"),
                   QStringList{QStringLiteral("-D"), Data(), QStringLiteral("-w")} + arguments)
            .isEmpty();
    }

    // Runs one of the server's programs and waits for it; empty when it succeeded, else what it said.
    QString Run(const QString &program, const QStringList &arguments) const {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        const QString path = Programs() + QLatin1Char('/') + program;
        if (::geteuid() == 0)
            process.start(
                QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), path} +
                    arguments);
        else
            process.start(path, arguments);
        // The event loop runs meanwhile: a test's requests go on while the database stops or starts.
        if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 120000))
            return program + QStringLiteral(" did not finish");
        if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
        return program + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAll());
    }

    static bool HandToServerUser(const QString &path) {
        if (::geteuid() != 0) return true;
        const passwd *nobody = ::getpwnam("nobody");
        return nobody && ::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) == 0;
    }

    QTemporaryDir folder;
    quint16 port = 0;
    bool started = false;
};
