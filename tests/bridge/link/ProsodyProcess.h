#pragma once
// The private Prosody server of tests/bridge/prosody.py for the length of a test, with accounts
// that are friends of each other; it can be stopped and started again on the same port.

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <sys/prctl.h>

class TProsodyProcess {
public:
    // users: "name:password"; all of them are friends of each other. False if the server did not come up.
    bool Start(const QStringList &users) {
        QStringList arguments{QStringLiteral(ORVI_PROSODY_FIXTURE), QStringLiteral("serve"), dir.path()};
        QStringList names;
        for (const QString &user : users) {
            arguments << QStringLiteral("--user") << user;
            names << user.section(u':', 0, 0);
        }
        arguments << QStringLiteral("--friends") << names.join(u',');
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A test that crashes must not leave a server behind; the fixture stops Prosody on SIGTERM.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process.start(QStringLiteral("python3"), arguments);
        return process.waitForStarted(30000) && AwaitLine("ready");
    }

    // Takes the server away from its clients, and brings it back on the same port.
    bool Stop() { return Say("stop\n", "stopped"); }
    bool Restart() { return Say("start\n", "ready"); }

    quint16 Port() const { return port; }

    ~TProsodyProcess() {
        process.terminate();
        if (!process.waitForFinished(20000)) process.kill();
        process.waitForFinished(5000);
    }

private:
    bool Say(const char *command, const char *answer) {
        process.write(command);
        return AwaitLine(answer);
    }

    bool AwaitLine(const QByteArray &word) {
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(60000)) return false; // generous: CI shares its cores
            const QList<QByteArray> line = process.readLine().trimmed().split(' ');
            if (line.value(0) != word) continue;
            if (line.size() > 1) port = line.value(1).toUShort();
            return true;
        }
    }

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
};
