#pragma once
// Small doubles shared by the tests: a clock set by hand, a LogFile switch held in memory and a desktop
// without a web browser.

#include "shell/TraceLog.h"
#include "sysutil/Clock.h"
#include "sysutil/SkypeStarter.h"
#include "sysutil/pvlUrl.h"

#include <QFile>
#include <QStringList>

class TTestClock final : public TClock {
public:
    qint64 now = 1000;
    qint64 NowMs() const override { return now; }
    void Advance(qint64 ms) { now += ms; }
};

class TMemoryLogSwitch final : public TLogSwitch {
public:
    explicit TMemoryLogSwitch(bool on = true) : on(on) {}
    bool on;
    int stores = 0;
    bool LogFile() const override { return on; }
    void SetLogFile(bool value) override {
        on = value;
        ++stores;
    }
};

class TNoBrowser final : public TDefaultBrowserSource {
public:
    TLaunchResult OpenInBrowser(const QString &) const override { return TLaunchResult::NoBrowser; }
};

// A process list set by hand (nothing: it cannot be read). Skype runs unless a test says not.
class TFakeProcesses final : public TProcessSource {
public:
    std::optional<TProcessList> list =
        TProcessList{{1, QStringLiteral("systemd")}, {42, QStringLiteral("skype")}};
    std::optional<TProcessList> ReadProcesses() const override { return list; }
};

// Records the programs it is asked to start; starts nothing.
class TRecordingLauncher final : public TProgramLauncher {
public:
    QStringList started;
    bool succeeds = true;
    bool StartDetached(const QString &program) override {
        started.append(program);
        return succeeds;
    }
};

// The messages of a trace log file, one per line, without their time stamps.
inline QStringList ReadTraceLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList lines;
    for (const QString &line :
         QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines.append(line.section(QStringLiteral(" : "), 1));
    return lines;
}
