#include "shell/TraceLog.h"

#include "sysutil/SaveFile.h"

#include <QFile>
#include <QTime>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Line breaks and other control characters, and the invisible format characters (bidirectional
// overrides and isolates, marks, zero-width ones, the byte order mark, tag characters): written raw,
// any of them could make a line read other than it is.
bool NeedsEscape(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

QString EscapeOf(char32_t c) {
    switch (c) {
    case '\n':
        return QStringLiteral("\\n");
    case '\r':
        return QStringLiteral("\\r");
    case '\t':
        return QStringLiteral("\\t");
    default:
        if (c < 0x100) return QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        if (c < 0x10000) return QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        return QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0'));
    }
}

// The message up to maxChars, never splitting a surrogate pair, and what was left out.
QString Shortened(const QString &message, qsizetype maxChars) {
    if (message.size() <= maxChars) return message;
    qsizetype keep = maxChars;
    if (message.at(keep - 1).isHighSurrogate()) --keep;
    return message.left(keep) + QStringLiteral(" ... (%1 more characters)").arg(message.size() - keep);
}

// The end of the authority of an address that starts at `from` (after "://").
qsizetype AuthorityEnd(const QString &text, qsizetype from) {
    qsizetype end = from;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.isSpace()) break;
        ++end;
    }
    return end;
}
} // namespace

TTraceLog::TTraceLog(TLogSwitch &logSwitch, QString path, qint64 maxBytes)
    : logSwitch(logSwitch), path(std::move(path)), maxBytes(maxBytes) {}

QString TTraceLog::Escaped(const QString &message) {
    // Most lines have nothing to escape; a character beyond 16 bits is looked at whole.
    if (std::none_of(message.begin(), message.end(),
                     [](QChar c) { return c.isSurrogate() || NeedsEscape(c.unicode()); }))
        return message;
    QString escaped;
    escaped.reserve(message.size() + 16);
    for (const char32_t c : message.toUcs4())
        if (NeedsEscape(c))
            escaped += EscapeOf(c);
        else
            escaped += QString::fromUcs4(&c, 1);
    return escaped;
}

QString TTraceLog::WithoutPasswords(const QString &message) {
    static const QString schemeEnd = QStringLiteral("://");
    QString text = message;
    for (qsizetype at = text.indexOf(schemeEnd); at >= 0; at = text.indexOf(schemeEnd, at + 1)) {
        const qsizetype start = at + schemeEnd.size();
        const qsizetype end = AuthorityEnd(text, start);
        // The user part ends at the last "@" of the authority; its password follows the first ":".
        const qsizetype userEnd = text.lastIndexOf(QLatin1Char('@'), end - 1);
        if (userEnd < start) continue;
        const qsizetype colon = text.indexOf(QLatin1Char(':'), start);
        if (colon < 0 || colon > userEnd) continue;
        text.replace(colon + 1, userEnd - colon - 1, HiddenPassword);
        at = colon;
    }
    return text;
}

QString TTraceLog::LineText(const QString &message) {
    // Passwords go before the cut, which could otherwise leave the start of one without its end.
    return Escaped(Shortened(WithoutPasswords(message), MaxMessageChars));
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
                             QStringLiteral(" : ") + LineText(message) + QStringLiteral("\r\n"))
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
