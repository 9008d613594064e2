#include "shell/TraceLog.h"

#include "sysutil/SaveFile.h"

#include <QFile>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
bool NeedsEscape(QChar c) {
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

QString EscapeOf(QChar c) {
    switch (c.unicode()) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        return c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                   : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
}
} // namespace

TTraceLog::TTraceLog(TLogSwitch &logSwitch, QString path, qint64 maxBytes)
    : logSwitch(logSwitch), path(std::move(path)), maxBytes(maxBytes) {}

QString TTraceLog::Escaped(const QString &message) {
    if (std::none_of(message.begin(), message.end(), NeedsEscape)) return message;
    QString escaped;
    escaped.reserve(message.size() + 16);
    for (const QChar c : message)
        if (NeedsEscape(c))
            escaped += EscapeOf(c);
        else
            escaped += c;
    return escaped;
}

void TTraceLog::Start() {
    if (!logSwitch.LogFile()) logSwitch.SetLogFile(false);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate); // a failure here is passed over
}

void TTraceLog::WriteLog(const QString &message) {
    if (failed || !logSwitch.LogFile()) return;
    // Opened for appending by the system rather than by Qt, which would seek and warn on a device.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0) ::close(fd);
        return; // missing folder or no access: this line is dropped, the next one tries again
    }
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                             QStringLiteral(" : ") + Escaped(message) + QStringLiteral("\r\n"))
                                .toLocal8Bit();
    if (file.write(line) != line.size() || !file.flush()) return GiveUp(file.errorString());
    if (file.size() > maxBytes && !KeepNewestHalf(file)) GiveUp(QStringLiteral("it could not be shortened"));
}

// Replaces the file by its newest half, cut at a line start.
bool TTraceLog::KeepNewestHalf(QFile &file) {
    file.close();
    QFile old(path);
    if (!old.open(QIODevice::ReadOnly) || !old.seek(old.size() - maxBytes / 2)) return false;
    const QByteArray tail = old.readAll();
    const qsizetype cut = tail.indexOf('\n'); // the line cut in two goes
    return SaveFileAtomically(path, cut < 0 ? QByteArray() : tail.mid(cut + 1)).isEmpty();
}

// The program goes on without its log; this is the one place left to say so.
void TTraceLog::GiveUp(const QString &reason) {
    failed = true;
    std::fprintf(stderr, "Orvi: %s could not be written (%s); the trace log is off for this run.\n",
                 qPrintable(path), qPrintable(reason));
    std::fflush(stderr);
}
