/*
 * Starts the Skype client for a page command when no process of its name runs; a program that is
 * missing or will not start is logged on each try but shown in the status line only the first
 * time.
 */
#include "sysutil/SkypeStarter.h"

#include "shell/TraceLog.h"

#include <QFileInfo>
#include <QProcess>

bool TDetachedLauncher::StartDetached(const QString &program) {
    return QProcess::startDetached(program, {});
}

TSkypeStarter::TSkypeStarter(const TProcessSource &processes, TProgramLauncher &launcher, TPrompts &prompts,
                             TTraceLog &log)
    : processes(processes), launcher(launcher), prompts(prompts), log(log) {}

bool TSkypeStarter::IsSkypeRunning() {
    bool running = false;
    // running stays false unless the lookup sets it, so a list that cannot be read counts as not
    // running.
    Guarded(log, [&] { running = ContainsProcess(GetProcessList(processes, prompts), SkypeProcessName()); });
    return running;
}

void TSkypeStarter::StartSkypeHidden() {
    // No Linux client takes a "start hidden" switch: it comes up the way its user set it.
    const QString program = SkypeProgramPath();
    // A missing file is never handed to the launcher.
    const char *failure = !QFileInfo(program).isFile()       ? "was not found"
                          : !launcher.StartDetached(program) ? "could not be started"
                                                             : nullptr;
    if (failure)
        return CannotStart(QStringLiteral("Skype is not running and %1 %2; start Skype to carry out the web "
                                          "page's command")
                               .arg(program, QLatin1String(failure)));
    log.WriteLog(QStringLiteral("Starting Skype: ") + TTraceLog::Escaped(program));
}

void TSkypeStarter::StartSkypeIfNotRunning() {
    if (!IsSkypeRunning()) StartSkypeHidden();
}

// Logs every time; told turns true on the first call even without ShowStatus, so later failures
// only reach the log.
void TSkypeStarter::CannotStart(const QString &problem) {
    log.WriteLog(TTraceLog::Escaped(problem));
    // Every page command would say the same again.
    if (!std::exchange(told, true) && ShowStatus) ShowStatus(problem);
}
