// Call forwarding through the bridge over real SIP on loopback: a private Kamailio that leaves only
// G.711 (PCMU) in every offer, two phones on liblinphone with tones for sound (bob calls at 440 Hz;
// the phone gateway, the target, answers at 1000 Hz), and the bridge program (SIP account alone, its
// "microphone" a 700 Hz tone) with a minimal client that forwards as Orvi does: on an incoming call's
// ringing it asks the call's type and partner, answers, mutes, sends the caller a message and calls
// the target; 3 s after the target answers it joins the two calls; when the caller hangs up it ends
// the other leg.
//
// Figures, from one run:
//  - Forwarding: the server stamps each new INVITE as it arrives. From bob's INVITE that the server
//    relays to the bridge (the authenticated one) to the bridge's first INVITE to the target, less
//    the client's own time between the ringing notification and its CALL (its waits for the bridge's
//    replies are the bridge's): the bridge's share. A notification that waits in the bench's event
//    loop behind the phones counts as the bridge's too.
//  - The join: from the client's JOIN_CONFERENCE to the CONF_ID notification of the host call; and
//    when each far end first hears the other's tone, found in its recording, which is placed in time
//    by the moment that phone's call was answered (an estimate within about one 20 ms block).
//  - The bridge's CPU over a window of a joined pair (/proc/<pid>/stat), and its VmRSS and VmHWM.
// Run under dbus-run-session:
//   dbus-run-session -- build/bench/bench_sipbridge [rounds]

#include "ApiClient.h"
#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <numbers>
#include <unistd.h>
#include <vector>

namespace {
constexpr double ForwardTargetMs = 50;
constexpr double JoinTargetMs = 500;
constexpr double CpuTargetPercent = 5;
constexpr double MemoryTargetMb = 90;
constexpr int JoinWaitMs = 3000; // Orvi's wait between the target's answer and the join
constexpr int CpuWindowMs = 10000;
const QString Target = QStringLiteral("+15551234567");

int Fail(const QString &message) {
    std::fprintf(stderr, "bench_sipbridge: %s\n", qPrintable(message));
    return 1;
}

double Now() { // seconds since the epoch, as the server stamps its log
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool WaitUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The amplitude of one frequency in a stretch of samples (Goertzel).
double Amplitude(const std::vector<double> &samples, size_t from, size_t count, int rate, double hertz) {
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * hertz / rate);
    double previous = 0, before = 0;
    for (size_t i = from; i < from + count; ++i) {
        const double current = samples[i] + coefficient * previous - before;
        before = previous;
        previous = current;
    }
    const double power = previous * previous + before * before - coefficient * previous * before;
    return 2 * std::sqrt(std::max(0.0, power)) / double(count);
}

// Seconds into the recording at which the tone first stands out (20 ms blocks), -1 when it never does.
double OnsetOf(const ToneFiles::TRecording &heard, double hertz, double other) {
    const size_t block = size_t(heard.Rate / 50);
    if (!block || heard.Samples.size() < block) return -1;
    for (size_t at = 0; at + block <= heard.Samples.size(); at += block) {
        const double tone = Amplitude(heard.Samples, at, block, heard.Rate, hertz);
        if (tone > 500 && tone > 4 * Amplitude(heard.Samples, at, block, heard.Rate, other))
            return double(at) / heard.Rate;
    }
    return -1;
}

// User and system time of a process, in seconds.
double CpuSecondsOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double StatusMbOf(qint64 pid, const QByteArray &key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// The times of the new INVITEs in the server's log so far, from one user to another.
std::vector<double> InviteTimes(const QByteArray &log, const QString &from, const QString &to) {
    static const QRegularExpression line(
        QStringLiteral("INVITE at ([0-9.]+) call \\S+ from (\\S+) to (\\S+)"));
    std::vector<double> times;
    for (auto it = line.globalMatch(QString::fromUtf8(log)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(2) == from && match.captured(3) == to)
            times.push_back(match.captured(1).toDouble());
    }
    return times;
}

// One forwarded call, as the client sees it.
struct TRound {
    int Incoming = 0;
    int Outgoing = 0;
    double RingingAt = 0;  // the ringing notification reached the client
    double WaitedS = 0;    // the client's waits for the bridge's replies before its CALL
    double CallAt = 0;     // the CALL went out
    double ClientOwnS = 0; // between the ringing notification and the CALL, less its waits for replies
    double JoinAt = 0;
    double ConfAt = 0;
    bool Ended = false;
};
} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (!QDBusConnection::sessionBus().isConnected())
        return Fail(QStringLiteral("no session bus; run it under dbus-run-session"));
    if (TKamailioProcess::Program().isEmpty()) return Fail(QStringLiteral("kamailio is not installed"));
    QTemporaryDir dir;
    const auto file = [&](const QString &name) { return dir.filePath(name); };
    if (!ToneFiles::WriteTone(file("bob.wav"), 440, 60) ||
        !ToneFiles::WriteTone(file("gateway.wav"), 1000, 60) ||
        !ToneFiles::WriteTone(file("alice.wav"), 700, 60))
        return Fail(QStringLiteral("cannot write the tones"));

    TKamailioProcess server;
    server.KeptCodecs = QStringLiteral("PCMU");
    if (!server.Start({"alice:alice-secret", "bob:bob-secret", "gateway:gateway-secret"}))
        return Fail(QStringLiteral("kamailio did not start: ") + QString::fromUtf8(server.Log()));
    QByteArray serverLog;

    QFile config(file("bridge.conf"));
    if (!config.open(QIODevice::WriteOnly)) return Fail(QStringLiteral("cannot write the config"));
    config.write(
        QStringLiteral("allow=OrviBench\nsip_address=sip:alice@127.0.0.1\nsip_password=alice-secret\n"
                       "sip_proxy=%1\nsip_gateway=%1\nsip_play_file=%2\nsip_record_file=%3\n")
            .arg(server.Host(), file("alice.wav"), file("alice-heard.wav"))
            .toUtf8());
    config.close();
    config.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess bridge;
    bridge.setStandardErrorFile(file("bridge.log"));
    bridge.start(QStringLiteral(ORVI_BRIDGE_PROGRAM), {"--config", file("bridge.conf")});
    if (!bridge.waitForReadyRead(30000) || bridge.readLine().trimmed() != "ready")
        return Fail(QStringLiteral("the bridge did not start"));

    const auto phone = [&](const QString &name) {
        TSipAccount account;
        account.Address = QStringLiteral("sip:%1@127.0.0.1").arg(name);
        account.Password = name + QStringLiteral("-secret");
        account.Proxy = server.Host();
        account.PlayFile = file(name + ".wav");
        account.RecordFile = file(name + "-heard.wav");
        return std::make_unique<TLinphoneLink>(account);
    };
    const auto bob = phone(QStringLiteral("bob"));
    const auto gateway = phone(QStringLiteral("gateway"));
    double bobAnsweredAt = 0, gatewayAnsweredAt = 0;
    int gatewayCall = 0;
    QObject::connect(bob.get(), &TCallLink::CallAnswered, [&] { bobAnsweredAt = Now(); });
    QObject::connect(gateway.get(), &TCallLink::CallAnswered, [&] { gatewayAnsweredAt = Now(); });
    QObject::connect(gateway.get(), &TCallLink::CallArrived, [&](int id) {
        gatewayCall = id;
        QTimer::singleShot(0, gateway.get(), [&, id] { gateway->Answer(id); });
    });
    QObject::connect(gateway.get(), &TCallLink::CallEnded, [&] { gatewayCall = 0; });
    bob->Start();
    gateway->Start();

    TApiClient client;
    if (client.Invoke(QStringLiteral("NAME OrviBench")) != QLatin1String("OK") ||
        client.Invoke(QStringLiteral("PROTOCOL 8")) != QLatin1String("PROTOCOL 8"))
        return Fail(QStringLiteral("the bench could not attach to the bridge"));
    if (!WaitUntil(
            [&] {
                return client.Invoke(QStringLiteral("GET CONNSTATUS")) ==
                           QLatin1String("CONNSTATUS ONLINE") &&
                       bob->IsRegistered() && gateway->IsRegistered();
            },
            30000))
        return Fail(QStringLiteral("the bridge and the phones did not register"));

    // The client: what Orvi sends for a forwarded call, in its order.
    TRound round;
    static const QRegularExpression status(QStringLiteral("^CALL (\\d+) STATUS (\\w+)$"));
    QObject::connect(&client, &TApiClient::Notified, [&](const QString &text) {
        const QRegularExpressionMatch match = status.match(text);
        const int id = match.hasMatch() ? match.captured(1).toInt() : 0;
        if (match.hasMatch() && match.captured(2) == QLatin1String("RINGING") && !round.Incoming &&
            id != round.Outgoing) {
            const double ringingAt = Now();
            double waited = 0;
            const auto invoke = [&](const QString &command) {
                const double sent = Now();
                const QString reply = client.Invoke(command);
                waited += Now() - sent;
                return reply;
            };
            if (!invoke(QStringLiteral("GET CALL %1 TYPE").arg(id)).endsWith(QLatin1String("INCOMING_P2P")))
                return;
            round.Incoming = id;
            invoke(QStringLiteral("GET CALL %1 PARTNER_HANDLE").arg(id));
            invoke(QStringLiteral("SET CALL %1 STATUS INPROGRESS").arg(id));
            invoke(QStringLiteral("SET MUTE ON"));
            invoke(QStringLiteral("MESSAGE bob Your call is forwarded"));
            round.RingingAt = ringingAt;
            round.WaitedS = waited;
            round.CallAt = Now();
            round.ClientOwnS = round.CallAt - ringingAt - waited;
            const QString reply = client.Invoke(QStringLiteral("CALL ") + Target);
            round.Outgoing = status.match(reply).captured(1).toInt();
        } else if (match.hasMatch() && id == round.Outgoing &&
                   match.captured(2) == QLatin1String("INPROGRESS")) {
            QTimer::singleShot(JoinWaitMs, &client, [&] {
                round.JoinAt = Now();
                client.Invoke(
                    QStringLiteral("SET CALL %1 JOIN_CONFERENCE %2").arg(round.Incoming).arg(round.Outgoing));
            });
        } else if (text == QStringLiteral("CALL %1 CONF_ID %1").arg(round.Outgoing) && round.Outgoing) {
            round.ConfAt = Now();
        } else if (match.hasMatch() && id == round.Incoming &&
                   match.captured(2) == QLatin1String("FINISHED")) {
            // The caller hung up: the other leg goes too.
            client.Invoke(QStringLiteral("SET CALL %1 STATUS FINISHED").arg(round.Outgoing));
            round.Ended = true;
        }
    });

    std::vector<double> totalMs, shareMs, clientMs, joinMs, hearMs, toRingingMs, repliesMs, toInviteMs;
    double cpuPercent = -1, rssMb = -1, hwmMb = -1;
    for (int r = 0; r < rounds; ++r) {
        round = {};
        serverLog += server.Log();
        const qsizetype logFrom = serverLog.size();
        bobAnsweredAt = gatewayAnsweredAt = 0;
        const int bobCall = bob->Place(QStringLiteral("sip:alice@127.0.0.1"));
        if (!bobCall) return Fail(QStringLiteral("bob could not call"));
        if (!WaitUntil([&] { return round.ConfAt > 0; }, 30000))
            return Fail(QStringLiteral("round %1: the pair was not joined").arg(r + 1));
        serverLog += server.Log();
        const std::vector<double> in = InviteTimes(serverLog.mid(logFrom), "bob", "alice");
        const std::vector<double> out = InviteTimes(serverLog.mid(logFrom), "alice", Target);
        if (in.empty() || out.empty()) return Fail(QStringLiteral("the server logged no INVITEs"));
        const double total = (out.front() - in.back()) * 1000;
        totalMs.push_back(total);
        clientMs.push_back(round.ClientOwnS * 1000);
        shareMs.push_back(total - round.ClientOwnS * 1000);
        toRingingMs.push_back((round.RingingAt - in.back()) * 1000);
        repliesMs.push_back(round.WaitedS * 1000);
        toInviteMs.push_back((out.front() - round.CallAt) * 1000);
        joinMs.push_back((round.ConfAt - round.JoinAt) * 1000);

        const bool last = r == rounds - 1;
        // Let the joined pair talk; in the last round, measure the bridge over a window of it.
        const qint64 pid = bridge.processId();
        const double cpuBefore = CpuSecondsOf(pid);
        QElapsedTimer window;
        window.start();
        WaitUntil([] { return false; }, last ? CpuWindowMs : 1500);
        if (last) {
            cpuPercent = (CpuSecondsOf(pid) - cpuBefore) / (window.nsecsElapsed() / 1e9) * 100;
            rssMb = StatusMbOf(pid, "VmRSS");
            hwmMb = StatusMbOf(pid, "VmHWM");
        }
        bob->End(bobCall);
        if (!WaitUntil([&] { return round.Ended && !gatewayCall; }, 30000))
            return Fail(QStringLiteral("round %1: hanging up did not end both legs").arg(r + 1));
        WaitUntil([] { return false; }, 500); // the recorders close their files

        // Each far end hears the other after the join, and never the user's 700 Hz.
        const ToneFiles::TRecording bobHeard = ToneFiles::Read(file("bob-heard.wav"));
        const ToneFiles::TRecording gatewayHeard = ToneFiles::Read(file("gateway-heard.wav"));
        const double bobOnset = OnsetOf(bobHeard, 1000, 440);
        const double gatewayOnset = OnsetOf(gatewayHeard, 440, 1000);
        if (bobOnset < 0 || gatewayOnset < 0 || !bobAnsweredAt || !gatewayAnsweredAt)
            return Fail(QStringLiteral("round %1: a far end never heard the other").arg(r + 1));
        const double heardAt = std::max(bobAnsweredAt + bobOnset, gatewayAnsweredAt + gatewayOnset);
        hearMs.push_back((heardAt - round.JoinAt) * 1000);
        if (last) {
            // The user's own sound (700 Hz) is no part of a forwarded pair.
            const auto above = [](const ToneFiles::TRecording &heard, double tone) {
                const ToneFiles::TRecording tail = ToneFiles::Tail(heard, 5);
                return 10 *
                       std::log10(ToneFiles::Power(tail, tone) / std::max(ToneFiles::Power(tail, 700), 1.0));
            };
            std::printf(
                "In the last pair's final 5 s, above the user's 700 Hz: bob hears the target's tone by "
                "%.0f dB, the target bob's by %.0f dB\n",
                above(bobHeard, 1000), above(gatewayHeard, 440));
        }
    }
    bridge.terminate();
    bridge.waitForFinished(20000);
    serverLog += server.Log();
    // Only answers carry SDP in the log: every one chose PCMU (payload 0) alone.
    static const QRegularExpression audioLine(QStringLiteral("m=audio \\d+ RTP/AVP ([0-9 ]+)"));
    int answers = 0, pcmu = 0;
    for (auto it = audioLine.globalMatch(QString::fromUtf8(serverLog)); it.hasNext(); ++answers)
        pcmu += it.next().captured(1).trimmed() == QLatin1String("0");
    if (answers < 2 * rounds || pcmu != answers)
        return Fail(QStringLiteral("%1 of %2 answers chose PCMU alone").arg(pcmu).arg(answers));

    const auto line = [](const char *what, double value, const char *unit, double target) {
        std::printf("  %-62s: %8.1f %-2s ratio to %.0f %s: %.2f\n", what, value, unit, target, unit,
                    value / target);
    };
    std::printf("Forwarding through orvi-bridge over SIP, %d rounds (%d answers, each PCMU), medians\n",
                rounds, answers);
    std::printf("  %-62s: %8.1f ms (slowest %.1f)\n",
                "bob's INVITE to the bridge's INVITE to the target, at the server", Median(totalMs),
                *std::max_element(totalMs.begin(), totalMs.end()));
    std::printf("  %-62s: %8.3f ms\n", "the client's own work between ringing and CALL", Median(clientMs));
    line("the bridge's share of the forwarding", Median(shareMs), "ms", ForwardTargetMs);
    std::printf("  %-62s: %8.1f ms\n", "  of it: bob's INVITE to the ringing notification",
                Median(toRingingMs));
    std::printf("  %-62s: %8.1f ms\n", "  the bridge's replies to the client's 5 commands before CALL",
                Median(repliesMs));
    std::printf("  %-62s: %8.1f ms\n", "  the CALL to the bridge's INVITE at the server", Median(toInviteMs));
    line("JOIN_CONFERENCE to the host call's CONF_ID", Median(joinMs), "ms", JoinTargetMs);
    line("JOIN_CONFERENCE to both far ends hearing the other (estimate)", Median(hearMs), "ms", JoinTargetMs);
    line("the bridge's CPU over 10 s of a joined pair, % of one core", cpuPercent, "%", CpuTargetPercent);
    line("the bridge's peak resident memory (VmHWM)", hwmMb, "MB", MemoryTargetMb);
    std::printf("  %-62s: %8.1f MB\n", "its resident memory in the joined pair (VmRSS)", rssMb);
    return 0;
}
