// Resident memory of the running program through two storms that skypesim plays: missed calls one
// after another (each one rings and is ended by the caller), and a burst of USER ONLINESTATUS
// notifications (a client syncing its contacts at login). Each storm runs on a fresh orvi; the figures
// are its resident memory before, at the peak, once the storm is drained and ten seconds later, with
// the commands it sent to Skype and the presence updates that reached the server.
// Run under dbus-run-session:
//   dbus-run-session -- build/bench/bench_storms [calls] [notifications]
// ORVI_BENCH_PROGRAM names another orvi binary to measure (an older build, to compare).

#include "PresenceServerProcess.h"
#include "SkypeSimProcess.h"

#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {
int Fail(const char *message) {
    std::fprintf(stderr, "bench_storms: %s\n", message);
    return 1;
}

bool WaitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QThread::msleep(50);
    return done();
}

// A field of /proc/<pid>/status in kB, e.g. VmRSS or VmHWM.
long StatusKb(qint64 pid, const QByteArray &field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ')[0].toLong();
    return -1;
}

// Clock ticks of CPU the process has used.
long CpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 13 ? fields[11].toLong() + fields[12].toLong() : -1;
}

// Waits until the process has used (almost) no CPU for a second and a half: it has drained its queue.
bool WaitForQuiet(qint64 pid, int ms) {
    QElapsedTimer clock;
    clock.start();
    long last = CpuTicks(pid);
    int quietSamples = 0;
    while (clock.elapsed() < ms) {
        QThread::msleep(500);
        const long now = CpuTicks(pid);
        quietSamples = now - last <= 1 ? quietSamples + 1 : 0;
        last = now;
        if (quietSamples >= 3) return true;
    }
    return false;
}

double Mb(long kb) {
    return kb / 1024.0;
}

int AcceptedUpdates(const TPresenceServerProcess &server) {
    return QJsonDocument::fromJson(server.Get(QStringLiteral("/control/state")))
        .object()
        .value(QLatin1String("accepted"))
        .toInt(-1);
}

class TOrviRun {
public:
    bool Start(const TPresenceServerProcess &server) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *folder : {"home", "config", "state", "run"}) {
            const QString path = dir.filePath(QString::fromLatin1(folder));
            if (!QDir().mkpath(path)) return false;
            QFile::setPermissions(path,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        // The trace log on, as when a user runs it for support.
        const QString settingsPath = dir.filePath(QStringLiteral("home/Settings.xml"));
        TSettingsStore settings({settingsPath, settingsPath});
        settings.Load();
        settings.SettingsRoot().SetLogFile(true);
        if (!settings.SaveSettings().isEmpty()) return false;
        env.insert(QStringLiteral("ORVI_HOME"), dir.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("ORVI_PRESENCE_URL"), server.BaseUrl());
        env.insert(QStringLiteral("ORVI_SITE_URL"), server.BaseUrl());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        const QString program = qEnvironmentVariable("ORVI_BENCH_PROGRAM", QStringLiteral(ORVI_PATH));
        process.start(program, {});
        return process.waitForStarted(30000);
    }
    ~TOrviRun() {
        process.terminate();
        if (!process.waitForFinished(10000)) process.kill();
        process.waitForFinished(5000);
    }
    qint64 Pid() const { return process.processId(); }

private:
    QTemporaryDir dir;
    QProcess process;
};

// One storm on a fresh orvi, skypesim and presence server.
using TStorm = std::function<void(const TSkypeSimProcess &, int count, qint64 orviPid)>;

int RunStorm(const char *name, int count, const TStorm &storm) {
    TPresenceServerProcess server;
    if (!server.Start()) return Fail("the presence server did not start");
    TSkypeSimProcess sim;
    if (!sim.Start(TSkypeSimProcess::Scenario())) return Fail("skypesim did not start");
    TOrviRun orvi;
    if (!orvi.Start(server)) return Fail("orvi did not start");
    const qint64 pid = orvi.Pid();
    auto commands = [&sim] {
        const QDBusMessage reply = sim.Control(QStringLiteral("Commands"));
        return reply.arguments().isEmpty() ? QStringList() : reply.arguments().constFirst().toStringList();
    };
    if (!WaitUntil([&] { return commands().contains(QStringLiteral("GET CURRENTUSERHANDLE")); }, 60000))
        return Fail("orvi did not attach to skypesim");
    // The start-up settles: friends, versions, the first presence update, the first-run screens.
    QThread::sleep(6);
    if (!WaitForQuiet(pid, 60000)) return Fail("orvi did not settle after attaching");
    sim.Control(QStringLiteral("ClearCommands"));
    const int acceptedBefore = AcceptedUpdates(server);
    const long before = StatusKb(pid, "VmRSS");
    // The peak is counted from here.
    QFile clearRefs(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    if (clearRefs.open(QIODevice::WriteOnly)) clearRefs.write("5");
    clearRefs.close();

    QElapsedTimer clock;
    clock.start();
    storm(sim, count, pid);
    if (!WaitForQuiet(pid, 600000)) return Fail("orvi did not drain the storm");
    const double drainedS = clock.elapsed() / 1000.0 - 1.5;
    const long peak = StatusKb(pid, "VmHWM");
    const long drained = StatusKb(pid, "VmRSS");
    const qsizetype sent = commands().size();
    const int updates = AcceptedUpdates(server) - acceptedBefore;
    QThread::sleep(10);
    const long later = StatusKb(pid, "VmRSS");

    std::printf("%s: %d, sent and drained in %.1f s\n", name, count, drainedS);
    std::printf("  resident memory: before %.1f MB, peak %.1f MB, drained %.1f MB, 10 s later %.1f MB\n",
                Mb(before), Mb(peak), Mb(drained), Mb(later));
    std::printf("  ratios to before: peak %.2f, drained %.2f, 10 s later %.2f\n", double(peak) / before,
                double(drained) / before, double(later) / before);
    std::printf("  commands to Skype: %lld (%.2f each); presence updates accepted: %d (%.3f each)\n",
                static_cast<long long>(sent), double(sent) / count, updates, double(updates) / count);
    return 0;
}

// Each caller rings and hangs up before the user answers: a missed call.
void MissedCalls(const TSkypeSimProcess &sim, int count, qint64) {
    for (int i = 0; i < count; ++i) {
        const QDBusMessage reply = sim.Control(QStringLiteral("Ring"), {QStringLiteral("bob")});
        if (!reply.arguments().isEmpty())
            sim.Control(QStringLiteral("EndCall"), {reply.arguments()[0].toInt()});
    }
}

// They all arrive at once: orvi is stopped while skypesim sends them (in batches, since the bus limits
// the replies one connection awaits) and the bus holds them, then it goes on and finds them all.
void StatusBurst(const TSkypeSimProcess &sim, int count, qint64 orviPid) {
    ::kill(pid_t(orviPid), SIGSTOP);
    constexpr int Batch = 5000;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("USER bob ONLINESTATUS ") +
                             (i % 2 ? QStringLiteral("AWAY") : QStringLiteral("ONLINE"));
        if ((i + 1) % Batch == 0 || i + 1 == count) {
            sim.Control(QStringLiteral("RawNotify"), {text}); // waits for the batch before it too
            continue;
        }
        QDBusMessage call =
            QDBusMessage::createMethodCall(TSkypeSimProcess::Service, QStringLiteral("/org/orvi/SkypeSim"),
                                           QStringLiteral("org.orvi.SkypeSim"), QStringLiteral("RawNotify"));
        call << text;
        bus.send(call);
    }
    ::kill(pid_t(orviPid), SIGCONT);
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int calls = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int notifications = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;
    if (!QDBusConnection::sessionBus().isConnected())
        return Fail("no session bus; run it under dbus-run-session");
    if (const int failed = RunStorm("missed calls", calls, MissedCalls)) return failed;
    return RunStorm("USER ONLINESTATUS notifications", notifications, StatusBurst);
}
