#include "platform/linux/Autostart.h"

#include "sysutil/SaveFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include <unistd.h>

namespace {
const QString EntryName = QStringLiteral("orvi.desktop");

QString RemoveEntry(const QString &path) {
    QFile file(path);
    if (!file.exists() || file.remove()) return QString();
    return file.errorString();
}

// The Exec value, as written in the file, that runs exactly this program: quoted when it holds a reserved
// character, with the escapes inside quotes, and every backslash doubled again because the value itself is
// an escaped string; a literal percent sign is doubled so it is no field code.
QString ExecLine(QString program) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#`()");
    program.replace(QLatin1Char('%'), QStringLiteral("%%"));
    const bool quote = program.isEmpty() || std::any_of(program.cbegin(), program.cend(),
                                                        [](QChar c) { return reserved.contains(c); });
    if (quote) {
        QString quoted = QStringLiteral("\"");
        for (const QChar c : program) {
            if (QStringLiteral("\"`$\\").contains(c)) quoted += QLatin1Char('\\');
            quoted += c;
        }
        program = quoted + QLatin1Char('"');
    }
    return program.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}
} // namespace

QString TXdgAutostart::RunningProgram() {
    return QCoreApplication::applicationFilePath();
}

TXdgAutostart::TXdgAutostart(QString program, QString machineFolder)
    : program(std::move(program)), machineFolder(std::move(machineFolder)) {}

QString TXdgAutostart::UserEntryPath() {
    QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + EntryName;
}

QString TXdgAutostart::SetUserEntry(bool launch) {
    const QString path = UserEntryPath();
    if (!launch) return RemoveEntry(path);
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
    const QString entry =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Orvi\n"
                       "Comment=Web presence, auto-responder and call forwarding for Skype\n"
                       "Exec=%1\n"
                       "Terminal=false\n")
            .arg(ExecLine(program));
    return SaveFileAtomically(path, entry.toUtf8());
}

QString TXdgAutostart::RemoveMachineEntry() {
    // Like a machine-wide registry key opened for writing: without the right to change the folder the
    // step fails, whether or not an entry is there.
    if (::access(QFile::encodeName(machineFolder).constData(), W_OK) != 0)
        return QStringLiteral("no right to change %1").arg(machineFolder);
    return RemoveEntry(machineFolder + QLatin1Char('/') + EntryName);
}
