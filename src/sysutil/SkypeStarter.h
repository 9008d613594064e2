#pragma once
// Starting the Skype client for a page command when it is not running: the process list tells whether
// it runs, and a launcher starts its program detached. A client that cannot be started is logged and
// told once in the status line, so that a waiting command is not a silent mystery.

#include "sysutil/enumStuff.h"

#include <QString>

#include <functional>

class TPrompts;
class TTraceLog;

class TProgramLauncher {
public:
    virtual ~TProgramLauncher() = default;
    // Starts the program with no arguments, detached and without a shell; false when it did not start.
    virtual bool StartDetached(const QString &program) = 0;
};

class TDetachedLauncher final : public TProgramLauncher {
public:
    bool StartDetached(const QString &program) override;
};

class TSkypeStarter {
public:
    TSkypeStarter(const TProcessSource &processes, TProgramLauncher &launcher, TPrompts &prompts,
                  TTraceLog &log);

    // Shows a text in the window's status line.
    std::function<void(const QString &text)> ShowStatus;

    // A process of the Skype client's name runs; a list that cannot be read counts as "not running".
    bool IsSkypeRunning();
    // Starts the Skype client's program, unless it is missing or will not start (logged, and told once).
    void StartSkypeHidden();
    void StartSkypeIfNotRunning();

private:
    void CannotStart(const QString &problem);

    const TProcessSource &processes;
    TProgramLauncher &launcher;
    TPrompts &prompts;
    TTraceLog &log;
    bool told = false;
};
