// A SIP test phone and the kit around it, for test runs written in other languages. It reuses the
// C++ tests' own server and tone helpers, so every test starts the same server and reads sound the
// same way.
//
//   sipphone server USER:PASSWORD...
//       a private Kamailio on loopback; prints "ready HOST:PORT" and runs until its input ends
//   sipphone tone FILE HERTZ SECONDS
//       writes a WAV file of one tone
//   sipphone power FILE TAIL_SECONDS HERTZ...
//       prints "HERTZ POWER" for each frequency over the last seconds of a recording (0: all of it)
//   sipphone phone ADDRESS PASSWORD PROXY PLAY_FILE RECORD_FILE [ANSWER]
//       a phone with files for sound; ANSWER is "auto" (the default), a number of seconds to let it
//       ring first, "busy" (486), "decline" (603) or "never". It reads the lines "call ADDRESS",
//       "hangup" and "quit", and prints "registered", "unregistered", "placed ID", "incoming ID FROM",
//       "ringing ID", "answered ID" and "ended ID SIPCODE remote|local".

#include "KamailioProcess.h"
#include "LinphoneLink.h"
#include "ToneFiles.h"

#include <QCoreApplication>
#include <QSet>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

void Say(const QString &line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Calls onLine for each line of the standard input, and onEnd once it ends.
void ReadLines(QObject *owner, std::function<void(const QString &)> onLine, std::function<void()> onEnd) {
    auto *notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, owner);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [=] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            notifier->setEnabled(false);
            onEnd();
            return;
        }
        buffer->append(chunk, got);
        for (qsizetype end; (end = buffer->indexOf('\n')) >= 0; buffer->remove(0, end + 1))
            onLine(QString::fromUtf8(buffer->left(end)).trimmed());
    });
}

int Server(QCoreApplication &app, const QStringList &users) {
    TKamailioProcess server;
    if (users.isEmpty() || !server.Start(users)) {
        std::fprintf(stderr, "sipphone: the server did not start\n%s", server.Log().constData());
        return 1;
    }
    Say(QStringLiteral("ready ") + server.Host());
    ReadLines(
        &app, [](const QString &) {}, [&app] { app.quit(); });
    return app.exec();
}

int Power(const QStringList &args) {
    if (args.size() < 3) return 2;
    const ToneFiles::TRecording whole = ToneFiles::Read(args[0]);
    const int tail = args[1].toInt();
    const ToneFiles::TRecording recording = tail > 0 ? ToneFiles::Tail(whole, tail) : whole;
    Say(QStringLiteral("seconds %1")
            .arg(recording.Rate ? double(recording.Samples.size()) / recording.Rate : 0));
    for (const QString &hertz : args.mid(2))
        Say(QStringLiteral("%1 %2").arg(hertz).arg(ToneFiles::Power(recording, hertz.toDouble()), 0, 'g', 6));
    return 0;
}

int Phone(QCoreApplication &app, const QStringList &args) {
    if (args.size() < 5) return 2;
    TSipAccount account;
    account.Address = args[0];
    account.Password = args[1];
    account.Proxy = args[2];
    account.PlayFile = args[3];
    account.RecordFile = args[4];
    const QString answer = args.value(5, QStringLiteral("auto"));
    TLinphoneLink link(account);
    QSet<int> calls;

    QObject::connect(&link, &TCallLink::RegistrationChanged, &app, [](bool on) {
        Say(on ? QStringLiteral("registered") : QStringLiteral("unregistered"));
    });
    QObject::connect(&link, &TCallLink::CallArrived, &app, [&](int id, const QString &from) {
        calls.insert(id);
        Say(QStringLiteral("incoming %1 %2").arg(id).arg(from));
        if (answer == QLatin1String("busy"))
            link.Decline(id, true);
        else if (answer == QLatin1String("decline"))
            link.Decline(id, false);
        else if (answer == QLatin1String("auto"))
            link.Answer(id);
        else if (answer != QLatin1String("never"))
            QTimer::singleShot(answer.toInt() * 1000, &link, [&link, id] { link.Answer(id); });
    });
    QObject::connect(&link, &TCallLink::CallRinging, &app,
                     [](int id) { Say(QStringLiteral("ringing %1").arg(id)); });
    QObject::connect(&link, &TCallLink::CallAnswered, &app,
                     [](int id) { Say(QStringLiteral("answered %1").arg(id)); });
    QObject::connect(&link, &TCallLink::CallEnded, &app, [&](int id, int code, bool byRemote) {
        calls.remove(id);
        Say(QStringLiteral("ended %1 %2 %3").arg(id).arg(code).arg(byRemote ? "remote" : "local"));
    });
    ReadLines(
        &app,
        [&](const QString &line) {
            if (line.startsWith(QLatin1String("call "))) {
                const int id = link.Place(line.mid(5));
                if (id) calls.insert(id);
                Say(id ? QStringLiteral("placed %1").arg(id) : QStringLiteral("error not placed"));
            } else if (line == QLatin1String("hangup")) {
                for (const int id : QSet<int>(calls))
                    link.End(id);
            } else if (line == QLatin1String("quit")) {
                app.quit();
            }
        },
        [&app] { app.quit(); });
    link.Start();
    return app.exec();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(2);
    const QString mode = app.arguments().value(1);
    int result = 2;
    if (mode == QLatin1String("server"))
        result = Server(app, args);
    else if (mode == QLatin1String("tone") && args.size() == 3)
        result = ToneFiles::WriteTone(args[0], args[1].toDouble(), args[2].toInt()) ? 0 : 1;
    else if (mode == QLatin1String("power"))
        result = Power(args);
    else if (mode == QLatin1String("phone"))
        result = Phone(app, args);
    if (result == 2) std::fprintf(stderr, "sipphone: see the head of sipphone.cpp for its use\n");
    return result;
}
