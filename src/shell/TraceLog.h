#pragma once
// The trace log: one line per call, "time : message", opened and closed per line so that every
// line that returned is on disk. Whether anything is written is read anew for every line.

#include <QString>

#include <utility>

class QFile;

// The LogFile switch of the settings root, seen through the little the log needs of it.
class TLogSwitch {
public:
    virtual ~TLogSwitch() = default;
    virtual bool LogFile() const = 0;
    virtual void SetLogFile(bool on) = 0;
};

class TTraceLog {
public:
    // Debug.log never grows past this while the program runs: beyond it, only the newest half of
    // the file is kept (10 MB: days of a busy run, and small enough to read and send).
    static constexpr qint64 DefaultMaxBytes = 10 * 1024 * 1024;
    // A longer message is cut there, with the count of what was cut: a chat message of any size,
    // or a peer's nonsense, keeps its line readable and the log small.
    static constexpr qsizetype MaxMessageChars = 2000;
    // What stands in the log for the password of an address ("http://user:***@host/").
    static inline const QString HiddenPassword = QStringLiteral("***");

    TTraceLog(TLogSwitch &logSwitch, QString path, qint64 maxBytes = DefaultMaxBytes);

    const QString &LogFilePath() const { return path; }

    // Start of a run: makes the LogFile element present (false when it reads false) and empties the file.
    void Start();
    // Appends one line when logging is on. Never throws: when a write fails (a full disk, say), one
    // line goes to standard error and nothing more is logged in this run.
    void WriteLog(const QString &message);

    // "-1" and "0", the way the trace shows Booleans.
    static QString Bool(bool value) { return value ? QStringLiteral("-1") : QStringLiteral("0"); }
    // The message with line breaks, other control characters and invisible format characters written
    // as escapes ("\n", "\x1b", "\u202e"), so that a logged value can never start a line of its own
    // or change how the line reads.
    static QString Escaped(const QString &message);
    // The message with the password of every address in it replaced by HiddenPassword.
    static QString WithoutPasswords(const QString &message);
    // What a line shows of a message: without passwords, cut at MaxMessageChars, escaped.
    static QString LineText(const QString &message);

private:
    bool KeepNewestHalf(QFile &file);
    void GiveUp(const QString &reason);

    TLogSwitch &logSwitch;
    QString path;
    qint64 maxBytes;
    bool failed = false; // a write failed: logging is off for the rest of the run
};

// The exception guard of every handler: a caught exception writes its line and the handler goes on.
template <class Work>
void Guarded(TTraceLog &log, Work &&work, const QString &line = QStringLiteral("Exception")) {
    try {
        std::forward<Work>(work)();
    } catch (...) {
        log.WriteLog(line);
    }
}
