#pragma once
// Small doubles shared by the tests: a clock set by hand, a LogFile switch held in memory and a desktop
// without a web browser.

#include "shell/TraceLog.h"
#include "sysutil/Clock.h"
#include "sysutil/pvlUrl.h"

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
