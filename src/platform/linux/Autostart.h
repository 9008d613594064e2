#pragma once
// Launch on start-up through XDG autostart: the user's entry in $XDG_CONFIG_HOME/autostart, and the
// machine-wide one in /etc/xdg/autostart that is only ever removed.

#include "shell/Autostart.h"

class TXdgAutostart final : public TAutostart {
public:
    // The entry starts the given program: by default the one running, which is the installed one when the
    // program was installed. Taken at construction, so a package upgrade while it runs changes nothing.
    explicit TXdgAutostart(QString program = RunningProgram(),
                           QString machineFolder = QStringLiteral("/etc/xdg/autostart"));

    QString SetUserEntry(bool launch) override;
    QString RemoveMachineEntry() override;

    // $XDG_CONFIG_HOME/autostart/orvi.desktop (~/.config when the variable is unset or relative).
    static QString UserEntryPath();
    // The running program's absolute path, links resolved.
    static QString RunningProgram();

private:
    QString program;
    QString machineFolder;
};
