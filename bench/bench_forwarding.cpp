// Call forwarding on the D-Bus link against skypesim: the time from bob's ringing to the program's
// "CALL" to the target, beside a command round trip through the same link from the same run.
// Run under dbus-run-session:
//   dbus-run-session -- build/bench/bench_forwarding [rounds]

#include "ScriptedPrompts.h"
#include "SkypeSimProcess.h"
#include "TestDoubles.h"

#include "autorespond/SentMessages.h"
#include "calls/CallForwarding.h"
#include "calls/CallTracker.h"
#include "calls/MuteKeeper.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "settings/SettingsStore.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "sysutil/pvlUrl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Prints the reason on stderr with the bench's name and returns 1, so that main can return it
// straight away as the exit status.
int Fail(const char *message) {
    std::fprintf(stderr, "bench_forwarding: %s\n", message);
    return 1;
}

// Runs the event loop in slices of at most 1 ms until done holds or ms has passed; D-Bus
// notifications reach skype's handlers only while this runs. done is asked once more at the end,
// so a condition met in the last slice still counts.
bool WaitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return done();
}
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, which std::max raises to one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    if (!QDBusConnection::sessionBus().isConnected())
        return Fail("no session bus; run it under dbus-run-session");
    TSkypeSimProcess sim;
    if (!sim.Start(TSkypeSimProcess::Scenario())) return Fail("skypesim did not start");

    QTemporaryDir dir;
    TSettingsStore settings(
        TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")});
    settings.Load();
    // The forwarding target's number is matched letter for letter in skypesim's command list at
    // the end, so the two strings must stay equal.
    const TXMLCallForwardingType forwardingSettings = settings.CurrentOwner().CallForwarding();
    forwardingSettings.SetCallForwarding_Enabled(true);
    forwardingSettings.ForwardToPSTN().SetNumber(QStringLiteral("+15551234567"));
    TMemoryLogSwitch logSwitch(false);
    TTraceLog log(logSwitch, dir.filePath("Debug.log"));
    TTestClock clock;
    TSharedState state;
    state.SkypeOutAvailable = true;
    TDBusSkypeTransport transport("OrviBench");
    TSkypeControl skype(transport);
    TSentMessages sent(clock,
                       [&](const QByteArray &to, const QByteArray &text) { return skype.SendIM(to, text); });
    TScriptedPrompts prompts; // nothing is asked while forwarding
    TNoBrowser noBrowser;
    TpvlUrl launcher(noBrowser, prompts);
    TNoMixer mixer;
    TMuteKeeper mutes(settings, skype, mixer, log);
    // These are declared before the tracker and forwarding, so they are destroyed after both
    // objects that hold them.
    QTimer tmrOnCall, tmrResponse, tmrMute;
    TCallTracker tracker(settings, state, skype, log, clock, tmrOnCall);
    TCallForwarding forwarding(settings, state, skype, log, tracker, sent, mutes, prompts, launcher,
                               {tmrResponse, tmrMute});
    // The path from skypesim into forwarding: call notifications go to the tracker, the tracker
    // asks forwarding which branch each event takes, and it tells forwarding when a call has
    // ended.
    tracker.ForwardingBranch = [&](const TCallEvent &event) { return forwarding.Branch(event); };
    tracker.OnCallEnded = [&](int callId) { forwarding.EndForwardedPair(callId); };
    skype.OnCallInfo = [&](int id, TSkypeCallProperty property, const QByteArray &value) {
        tracker.CallInfo(id, property, value);
    };
    skype.Attach(4);
    if (!WaitUntil([&] { return skype.Attached; }, 5000)) return Fail("skypesim did not attach the bench");

    // Empties skypesim's command record, so the list read after the rounds holds only commands
    // from the rounds and the first CALL in it belongs to round one.
    sim.Control(QStringLiteral("ClearCommands"));
    std::vector<double> forwardMs;
    for (int round = 0; round < rounds; ++round) {
        clock.Advance(60000); // the forwarding messages go out every round
        QElapsedTimer ringing;
        ringing.start();
        // The timer starts before Ring, so each figure includes the control call's own round trip.
        // The reply's first argument is bob's call id, which EndCall needs.
        const QDBusMessage reply = sim.Control(QStringLiteral("Ring"), {QStringLiteral("bob")});
        if (reply.type() != QDBusMessage::ReplyMessage) return Fail("Ring failed");
        const int bob = reply.arguments().value(0).toInt();
        // A positive OutgoingCallId marks the point where the program has placed its call to the
        // target.
        if (!WaitUntil([&] { return forwarding.OutgoingCallId > 0; }, 10000))
            return Fail("the target was not called");
        forwardMs.push_back(ringing.nsecsElapsed() / 1e6);
        sim.Control(QStringLiteral("EndCall"), {bob});
        // The next round waits until the pair is gone and OnCall is clear, so that no two rounds
        // overlap.
        if (!WaitUntil([&] { return !forwarding.ForwardingUnderWay() && !state.OnCall; }, 10000))
            return Fail("the pair did not end");
    }

    const QStringList commands = sim.Control(QStringLiteral("Commands")).arguments().value(0).toStringList();
    // Counts the CALLs to the target over all rounds. Below, indexOf gives -1 when no such CALL
    // exists, and the +1 turns that into 0.
    const qsizetype placed = commands.count(QStringLiteral("CALL +15551234567"));
    // The commands up to and including the CALL in the first round: what lies between ringing and CALL.
    const qsizetype beforeCall = commands.indexOf(QStringLiteral("CALL +15551234567")) + 1;

    const int pings = 500;
    QElapsedTimer link;
    link.start();
    for (int i = 0; i < pings; ++i)
        if (!skype.Ping()) return Fail("a PING through the link failed");
    // The mean per PING: total nanoseconds / 1e6 / 500.
    const double linkMs = link.nsecsElapsed() / 1e6 / pings;

    // After sorting, the median is the element at size/2. With 20 rounds that is index 10, the
    // upper of the two middle values. The front and back are the fastest and slowest rounds.
    std::sort(forwardMs.begin(), forwardMs.end());
    const double median = forwardMs[forwardMs.size() / 2];
    std::printf("Forwarding bob's call to +15551234567 through skypesim, %d rounds\n", rounds);
    std::printf("  Ring control call to the program's CALL to the target, median : %8.2f ms\n", median);
    std::printf("  the same, fastest / slowest                                   : %8.2f / %.2f ms\n",
                forwardMs.front(), forwardMs.back());
    std::printf("  commands up to the CALL in a round (%lld calls placed)         : %8lld\n",
                qlonglong(placed), qlonglong(beforeCall));
    std::printf("  PING through the D-Bus link                                   : %8.3f ms\n", linkMs);
    // For example, a 2 ms median over a 0.1 ms link round trip prints 20.0.
    std::printf("  ratio: ringing to CALL / link round trip                      : %8.1f\n", median / linkMs);
    return 0;
}
