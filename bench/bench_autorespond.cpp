// How long a chat message takes to be answered: from the call that makes a friend write in skypesim
// (which sends the message's first notification) to the reply to the auto-response reaching the
// program, beside bare D-Bus round trips to the same skypesim in the same run. The auto-responder runs
// on the real D-Bus transport, as in the program. Run under dbus-run-session:
//   dbus-run-session -- build/bench/bench_autorespond [messages]

#include "ScriptedPrompts.h"
#include "SkypeSimProcess.h"
#include "TestDoubles.h"

#include "autorespond/AutoResponder.h"
#include "contacts/ContactBook.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "skype/SkypeControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
class TNoView final : public TAutoResponderView {
public:
    void RefreshWindow() override {}
    void SaveSettings() override {}
    void ShowWindowNormal() override {}
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds of one bare method call to skypesim's control interface.
double BareCallMicros(const QString &destination) {
    QElapsedTimer clock;
    clock.start();
    const QDBusMessage call =
        QDBusMessage::createMethodCall(destination, QStringLiteral("/org/orvi/SkypeSim"),
                                       QStringLiteral("org.orvi.SkypeSim"), QStringLiteral("ClearCommands"));
    if (QDBusConnection::sessionBus().call(call, QDBus::Block, 2000).type() != QDBusMessage::ReplyMessage)
        return -1;
    return double(clock.nsecsElapsed()) / 1000;
}

bool WaitFor(const std::function<bool()> &done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

int Fail(const char *why) {
    std::fprintf(stderr, "bench_autorespond: %s\n", why);
    return 1;
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    if (!QDBusConnection::sessionBus().isConnected())
        return Fail("no session bus; run it under dbus-run-session");
    TSkypeSimProcess sim;
    // alice and her friend bob.
    if (!sim.Start(TSkypeSimProcess::Scenario())) return Fail("skypesim did not start");

    QTemporaryDir dir;
    TSettingsStore settings(TSettingsLocations{dir.filePath(QStringLiteral("Settings.xml")),
                                               dir.filePath(QStringLiteral("b.xml"))});
    settings.Load();
    settings.SelectOwner(QStringLiteral("alice"));
    settings.ContactCache().Add().SetHANDLE(QStringLiteral("bob"));
    const TXMLAutoRespondType autoRespond = settings.CurrentOwner().AutoRespond();
    ResponseDefaults::Prepare(autoRespond);
    autoRespond.SetAutoRespond_Enabled(true);
    autoRespond.When_Im_NOT_on_Call().RespondToIM().SetEnabled(true);
    TMemoryLogSwitch logOff(false);
    TTraceLog log(logOff, dir.filePath(QStringLiteral("Debug.log")));
    TSharedState state;
    TTestClock clock; // moved on a minute per message, so that each one is answered
    TScriptedPrompts prompts;
    TNoView view;

    qint64 notifiedAt = -1, answeredAt = -1;
    QElapsedTimer timer;
    TDBusSkypeTransport transport("OrviBench");
    TSkypeControl skype(transport);
    TSentMessages sent(clock,
                       [&](const QByteArray &to, const QByteArray &text) { return skype.SendIM(to, text); });
    TContactBook contacts(settings, skype, log);
    TAutoResponder responder(settings, state, contacts, skype, log, sent, clock, prompts, view);
    skype.OnChatMsgInfo = [&](int id, TSkypeChatMsgProperty property, const QByteArray &data) {
        responder.SkypeControl1ChatMsgInfo(id, property, data);
    };
    // The message's first notification reaching the program, and Skype's reply to the auto-response's
    // "MESSAGE": the answer has reached skypesim.
    skype.OnCopyData = [&](const QByteArray &data) {
        if (notifiedAt < 0 && data.endsWith(" STATUS RECEIVED")) notifiedAt = timer.nsecsElapsed();
        if (answeredAt < 0 && data.endsWith(" STATUS SENDING")) answeredAt = timer.nsecsElapsed();
    };
    if (!skype.Hooked || skype.Attach(4) != 1) return Fail("cannot reach skypesim");
    if (!WaitFor([&] { return skype.Attached && skype.Protocol == 4; }, 5000))
        return Fail("skypesim did not attach the bench");
    state.LastSkypeStatus = "AWAY";

    // The answer starts after a pause, like a bare call made after the same pause ("cold"); a burst of
    // calls right after it gives the "warm" round trip. The answer is compared with both.
    std::vector<double> latencies, own, cold, warm;
    for (int i = 0; i < messages + 5; ++i) {
        clock.Advance(61000);
        notifiedAt = answeredAt = -1;
        timer.start();
        sim.Control(QStringLiteral("ContactWrites"),
                    {QStringLiteral("bob"), QStringLiteral("hello %1").arg(i)});
        if (!WaitFor([&] { return answeredAt >= 0; }, 5000)) return Fail("a message was not answered");
        // Skype's later SENT notifications go before the next message and the bare calls.
        WaitFor([] { return false; }, 60);
        std::vector<double> burst;
        for (int call = 0; call < 10; ++call)
            burst.push_back(BareCallMicros(sim.Owner()));
        if (std::ranges::count(burst, -1.0) > 0) return Fail("a bare call failed");
        if (i < 5) continue; // warm-up
        latencies.push_back(double(answeredAt) / 1000);
        own.push_back(double(answeredAt - notifiedAt) / 1000);
        cold.push_back(burst.front());
        warm.push_back(Median(burst));
        WaitFor([] { return false; }, 60);
    }
    const double latency = Median(latencies), ownPart = Median(own), coldTrip = Median(cold),
                 warmTrip = Median(warm);
    std::printf("Chat message to auto-response through skypesim, %d messages, medians\n", messages);
    std::printf("  ContactWrites call -> reply to the answer's MESSAGE : %9.1f us\n", latency);
    std::printf("  of it, first notification in -> that reply          : %9.1f us\n", ownPart);
    std::printf("  bare call ClearCommands after the same pause (cold) : %9.1f us\n", coldTrip);
    std::printf("  bare call ClearCommands in a burst (warm)           : %9.1f us\n", warmTrip);
    std::printf("  answer time in cold round trips (goal at most 6)    : %9.2f\n", latency / coldTrip);
    std::printf("  answer time in warm round trips (goal at most 6)    : %9.2f\n", latency / warmTrip);
    std::printf("  from the first notification, in warm round trips    : %9.2f\n", ownPart / warmTrip);
    std::printf("  chat-message records kept at the end                : %9d\n",
                settings.WorkingDocument().IMStack().Count());
    return 0;
}
