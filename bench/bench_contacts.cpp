// Loading a long friends list: skypesim with generated contacts, the contact book on the D-Bus link.
// Prints the time from the friends search to a full cache, the longest stretch of work the event
// loop did between two events meanwhile, and a bare D-Bus round trip from the same run; beside them
// the one stretch that asking every friend's properties inside the result handler would take.
// Run under dbus-run-session:
//   dbus-run-session -- build/bench/bench_contacts [contacts]

#include "SkypeSimProcess.h"
#include "TestDoubles.h"

#include "contacts/ContactBook.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "settings/SettingsStore.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
constexpr int Rounds = 5;

qint64 ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times every event the loop delivers at the top level: the longest is the longest the window could
// not react.
class TTimedApplication : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject *receiver, QEvent *event) override {
        if (depth++ > 0) {
            const bool handled = QCoreApplication::notify(receiver, event);
            --depth;
            return handled;
        }
        QElapsedTimer clock;
        clock.start();
        const qint64 cpuBefore = ThreadCpuNs();
        const bool handled = QCoreApplication::notify(receiver, event);
        const qint64 wall = clock.nsecsElapsed();
        if (wall > longestNs) {
            longestNs = wall;
            longestCpuNs = ThreadCpuNs() - cpuBefore;
        }
        --depth;
        return handled;
    }
    qint64 longestNs = 0;
    qint64 longestCpuNs = 0; // of that event, the time this thread itself ran

private:
    int depth = 0;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Filled(const TSettingsStore &settings, int count) {
    const TXMLContactsListType cache = settings.ContactCache();
    return cache.Count() == count && !cache.Item(count - 1)->ONLINESTATUS().isEmpty();
}

int Fail(const char *message) {
    std::fprintf(stderr, "bench_contacts: %s\n", message);
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    TTimedApplication app(argc, argv);
    const int contacts = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    if (!QDBusConnection::sessionBus().isConnected())
        return Fail("no session bus; run it under dbus-run-session");
    QJsonObject scenario = TSkypeSimProcess::Scenario();
    scenario["contacts"] = QJsonArray();
    scenario["generateContacts"] = contacts;
    TSkypeSimProcess sim;
    if (!sim.Start(scenario)) return Fail("skypesim did not start");

    QTemporaryDir dir;
    TSettingsStore settings(
        TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")});
    settings.Load();
    TMemoryLogSwitch logSwitch(false);
    TTraceLog log(logSwitch, dir.filePath("Debug.log"));
    TDBusSkypeTransport transport("OrviBench");
    TSkypeControl skype(transport);
    TContactBook book(settings, skype, log);
    skype.OnSearchResult = [&](TSkypeSearchType type, QList<QByteArray> list) {
        book.SearchResult(type, list);
    };
    skype.OnUserInfo = [&](const QByteArray &user, TSkypeUserProperty property, const QByteArray &data) {
        book.UserInfo(user, property, data);
    };
    skype.Attach(4);
    QElapsedTimer waited;
    waited.start();
    while (!skype.Attached && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!skype.Attached) return Fail("skypesim did not attach the bench");

    // A 0 ms timer beside the loading: the longest gap between two of its ticks is the longest time
    // the loop did not get round to a waiting event.
    QTimer watchdog;
    watchdog.setInterval(0);
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    std::vector<double> fillMs, longestEventMs, longestEventCpuMs, longestGapMs;
    for (int round = 0; round < Rounds; ++round) {
        settings.ContactCache().Clear();
        QCoreApplication::processEvents();
        app.longestNs = app.longestCpuNs = longestGapNs = 0;
        watchdog.start();
        sinceTick.start();
        QElapsedTimer fill;
        fill.start();
        QTimer::singleShot(0, [&] { skype.Search(stFriends, {}); }); // from the loop, like the Pong handler
        while (!Filled(settings, contacts) && fill.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 ns = fill.nsecsElapsed();
        watchdog.stop();
        if (!Filled(settings, contacts)) return Fail("the cache was not filled within a minute");
        fillMs.push_back(ns / 1e6);
        longestEventMs.push_back(app.longestNs / 1e6);
        longestEventCpuMs.push_back(app.longestCpuNs / 1e6);
        longestGapMs.push_back(longestGapNs / 1e6);
    }

    // Every friend's three requests inside one handler: the stall the loading in steps avoids.
    QElapsedTimer blocking;
    blocking.start();
    for (int i = 1; i <= contacts; ++i)
        for (const TSkypeUserProperty property : TContactBook::FriendProperties)
            skype.GetUserProperty("friend" + QByteArray::number(i), property);
    const double blockingMs = blocking.nsecsElapsed() / 1e6;

    // A bare D-Bus round trip to skypesim from the same run.
    const QDBusMessage ping =
        QDBusMessage::createMethodCall(sim.Owner(), "/", "org.freedesktop.DBus.Peer", "Ping");
    const int pings = 3000;
    QElapsedTimer bare, one;
    bare.start();
    qint64 longestPingNs = 0;
    for (int i = 0; i < pings; ++i) {
        one.start();
        if (QDBusConnection::sessionBus().call(ping, QDBus::Block, 2000).type() != QDBusMessage::ReplyMessage)
            return Fail("a bare D-Bus call failed");
        longestPingNs = std::max(longestPingNs, one.nsecsElapsed());
    }
    const double bareUs = bare.nsecsElapsed() / 1e3 / pings;
    // A command round trip through the link ("PING" answered "PONG"), for the share of the link itself.
    QElapsedTimer linkClock;
    linkClock.start();
    for (int i = 0; i < pings; ++i)
        if (!skype.Ping()) return Fail("a PING through the link failed");
    const double linkUs = linkClock.nsecsElapsed() / 1e3 / pings;

    const double fill = Median(fillMs), event = Median(longestEventMs), gap = Median(longestGapMs);
    const int requests = 3 * contacts;
    std::printf("Friends list of %d contacts from skypesim (%d property requests), %d rounds\n", contacts,
                requests, Rounds);
    std::printf("  round: fill ms, longest event ms (its own CPU ms), longest 0 ms timer gap ms\n");
    for (int round = 0; round < Rounds; ++round)
        std::printf("  %5d: %7.1f %7.1f (%5.1f) %7.1f\n", round + 1, fillMs[round], longestEventMs[round],
                    longestEventCpuMs[round], longestGapMs[round]);
    std::printf("  search to full cache, median                  : %9.1f ms\n", fill);
    std::printf("  longest single event on the loop, median      : %9.1f ms\n", event);
    std::printf("  longest gap between 0 ms timer ticks, median  : %9.1f ms\n", gap);
    std::printf("  all requests inside one handler instead       : %9.1f ms (one stretch)\n", blockingMs);
    std::printf("  bare D-Bus round trip (Peer.Ping)             : %9.1f us\n", bareUs);
    std::printf("  PING through the D-Bus link                   : %9.1f us\n", linkUs);
    std::printf("  fill time per request / bare round trip       : %9.2f\n", fill * 1e3 / requests / bareUs);
    std::printf("  fill time per request / PING through the link : %9.2f\n", fill * 1e3 / requests / linkUs);
    // On a shared machine a single round trip can wait for a core far longer than the mean.
    std::printf("  longest single bare D-Bus round trip          : %9.1f ms\n", longestPingNs / 1e6);
    return 0;
}
