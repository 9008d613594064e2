#include "TestDoubles.h"
#include "shell/TraceLog.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {
// Standard error of this process, caught in a file while the object lives.
class TCaughtStderr {
public:
    TCaughtStderr() {
        QVERIFY(file.open());
        std::fflush(stderr);
        saved = ::dup(2);
        ::dup2(file.handle(), 2);
    }
    ~TCaughtStderr() { Release(); }
    QByteArray Text() {
        Release();
        file.seek(0);
        return file.readAll();
    }

private:
    void Release() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
    }
    QTemporaryFile file;
    int saved = -1;
};
} // namespace

class TstTraceLog : public QObject {
    Q_OBJECT

    static QByteArray Read(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void startEmptiesFileAndStoresFalseWhenOff() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Debug.log"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last run\r\n");
        old.close();

        TMemoryLogSwitch sw(false);
        TTraceLog log(sw, path);
        log.Start();
        QCOMPARE(sw.stores, 1); // the element is made present as false
        QCOMPARE(Read(path), QByteArray());
        log.WriteLog(QStringLiteral("1.0- made it to Main. create"));
        QCOMPARE(Read(path), QByteArray());
    }

    void startLeavesSwitchOnUntouched() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.Start();
        QCOMPARE(sw.stores, 0);
    }

    void lineHasTimePrefixAndCrLf() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.Start();
        log.WriteLog(QStringLiteral("SkypeControl1Pong"));
        log.WriteLog(QStringLiteral("two\r\n10:00:00 : forged"));
        const QString text = QString::fromLocal8Bit(Read(log.LogFilePath()));
        static const QRegularExpression shape(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d : SkypeControl1Pong\r\n"
                           "\\d\\d:\\d\\d:\\d\\d : two\\\\r\\\\n10:00:00 : forged\r\n$"));
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
    }

    void switchIsReadForEveryLine() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.Start();
        log.WriteLog(QStringLiteral("a"));
        sw.on = false;
        log.WriteLog(QStringLiteral("b"));
        sw.on = true;
        log.WriteLog(QStringLiteral("c"));
        const QByteArray text = Read(log.LogFilePath());
        QVERIFY(text.contains(" : a\r\n") && !text.contains(" : b") && text.contains(" : c\r\n"));
    }

    void deletedFileIsCreatedAgain() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.Start();
        log.WriteLog(QStringLiteral("first"));
        QVERIFY(QFile::remove(log.LogFilePath()));
        log.WriteLog(QStringLiteral("second"));
        const QByteArray text = Read(log.LogFilePath());
        QVERIFY(!text.contains("first") && text.endsWith(" : second\r\n"));
    }

    void missingFolderIsSilent() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("no/such/folder/Debug.log")));
        log.Start();
        log.WriteLog(QStringLiteral("dropped"));
        QVERIFY(!QFile::exists(log.LogFilePath()));
    }

    void valuesCannotBreakTheLine_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << QStringLiteral("IMTO://bob/ é") << QStringLiteral("IMTO://bob/ é");
        QTest::newRow("line breaks") << QStringLiteral("a\nb\rc\r\n") << QStringLiteral("a\\nb\\rc\\r\\n");
        QTest::newRow("tab, escape, NUL")
            << QString::fromUtf16(u"\t\x1b[2J\0!", 7) << QStringLiteral("\\t\\x1b[2J\\x00!");
        QTest::newRow("other line ends")
            << QString::fromUtf16(u"\x85\u2028\u2029") << QStringLiteral("\\x85\\u2028\\u2029");
        // Each of these would make the rest of the line read in another order, or hide text.
        QTest::newRow("bidi embeddings and overrides")
            << QString::fromUtf16(u"a\u202ab\u202bc\u202cd\u202ee\u202d")
            << QStringLiteral("a\\u202ab\\u202bc\\u202cd\\u202ee\\u202d");
        QTest::newRow("bidi isolates") << QString::fromUtf16(u"\u2066x\u2067y\u2068z\u2069")
                                       << QStringLiteral("\\u2066x\\u2067y\\u2068z\\u2069");
        QTest::newRow("marks and byte order mark") << QString::fromUtf16(u"\u200eL\u200fR\ufeffB\u061cA")
                                                   << QStringLiteral("\\u200eL\\u200fR\\ufeffB\\u061cA");
        QTest::newRow("zero width space, soft hyphen")
            << QString::fromUtf16(u"pay\u200bpal\xad") << QStringLiteral("pay\\u200bpal\\xad");
        QTest::newRow("tag characters beyond 16 bits")
            << QString::fromUtf16(u"hi\U000e0041\U000e0042") << QStringLiteral("hi\\U000e0041\\U000e0042");
        QTest::newRow("emoji beyond 16 bits stays")
            << QString::fromUtf16(u"ok \U0001f600") << QString::fromUtf16(u"ok \U0001f600");
    }
    void valuesCannotBreakTheLine() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(TTraceLog::Escaped(value), shown);
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.WriteLog(QStringLiteral("AcceptWebCommand: ") + value);
        const QList<QByteArray> lines = Read(log.LogFilePath()).split('\n');
        QCOMPARE(lines.size(), 2); // one line and the empty rest after its end
        QVERIFY(lines[0].endsWith(" : AcceptWebCommand: " + shown.toLocal8Bit() + '\r'));
    }

    // Addresses keep their user and host, never their password.
    void passwordsAreNotLogged_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << QStringLiteral("[URLSYNC]http://user:secret@host/page")
                                           << QStringLiteral("[URLSYNC]http://user:***@host/page");
        QTest::newRow("no path, port") << QStringLiteral("https://bob:pw@example.org:8080")
                                       << QStringLiteral("https://bob:***@example.org:8080");
        QTest::newRow("password with @ and :")
            << QStringLiteral("ftp://u:p@ss:w@rd@host/x") << QStringLiteral("ftp://u:***@host/x");
        QTest::newRow("two addresses") << QStringLiteral("from http://a:1@h1/ to http://b:2@h2?q=x:y@z")
                                       << QStringLiteral("from http://a:***@h1/ to http://b:***@h2?q=x:y@z");
        QTest::newRow("user without password")
            << QStringLiteral("http://user@host/") << QStringLiteral("http://user@host/");
        QTest::newRow("@ only after the authority")
            << QStringLiteral("http://host:80/a:b@c") << QStringLiteral("http://host:80/a:b@c");
        QTest::newRow("not an address")
            << QStringLiteral("time 10:00 me@x") << QStringLiteral("time 10:00 me@x");
    }
    void passwordsAreNotLogged() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.WriteLog(QStringLiteral("Browser sync: ") + value);
        QVERIFY(Read(log.LogFilePath()).endsWith(" : Browser sync: " + shown.toUtf8() + "\r\n"));
    }

    // A long message keeps its start and says how much was cut; the line stays one line.
    void longMessageIsCut_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        const int max = int(TTraceLog::MaxMessageChars);
        QTest::newRow("at the limit") << QString(max, QLatin1Char('a')) << QString(max, QLatin1Char('a'));
        QTest::newRow("100,000 characters")
            << QString(100000, QLatin1Char('b'))
            << QString(max, QLatin1Char('b')) + QStringLiteral(" ... (%1 more characters)").arg(100000 - max);
        // The cut never splits a character beyond 16 bits, and escapes come after the cut.
        QTest::newRow("cut at a surrogate pair")
            << QString(max - 1, QLatin1Char('c')) + QString::fromUtf16(u"\U0001f600\n") + QString(10, 'd')
            << QString(max - 1, QLatin1Char('c')) + QStringLiteral(" ... (13 more characters)");
        QTest::newRow("escaped after the cut")
            << QString(max - 1, QLatin1Char('e')) + QStringLiteral("\nxyz")
            << QString(max - 1, QLatin1Char('e')) + QStringLiteral("\\n ... (3 more characters)");
    }
    void longMessageIsCut() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(TTraceLog::LineText(value), shown);
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.WriteLog(value);
        const QList<QByteArray> lines = Read(log.LogFilePath()).split('\n');
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].endsWith(" : " + shown.toUtf8() + '\r'));
    }

    void failedWriteStopsTheLogNotTheProgram() {
        if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full on this system");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Debug.log"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path)); // a disk that is full
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, path);
        TCaughtStderr caught;
        log.Start();
        log.WriteLog(QStringLiteral("first"));
        Guarded(log, [] { throw std::runtime_error("boom"); });
        log.WriteLog(QStringLiteral("third"));
        const QList<QByteArray> said = caught.Text().split('\n');
        QCOMPARE(said.size(), 2); // one line, said once
        QVERIFY2(said[0].contains(path.toLocal8Bit()), said[0].constData());

        // Logging stays off for the run even once the disk has room again.
        QVERIFY(QFile::remove(path));
        log.WriteLog(QStringLiteral("later"));
        QVERIFY(!QFile::exists(path));
    }

    void sizeIsCappedKeepingTheNewestLines() {
        constexpr qint64 Cap = 4000;
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")), Cap);
        log.Start();
        for (int i = 0; i < 1000; ++i)
            log.WriteLog(QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0')));
        const QByteArray text = Read(log.LogFilePath());
        QVERIFY2(text.size() <= Cap && text.size() >= Cap / 2 - 40,
                 QByteArray::number(text.size()).constData());
        // Whole lines only, in order, up to the last one written.
        const QList<QByteArray> lines = text.chopped(1).split('\n');
        static const QRegularExpression shape(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d : line (\\d{4})\r$"));
        int expected = 1000 - int(lines.size());
        for (const QByteArray &line : lines) {
            const QRegularExpressionMatch match = shape.match(QString::fromLatin1(line));
            QVERIFY2(match.hasMatch(), line.constData());
            QCOMPARE(match.captured(1).toInt(), expected++);
        }
        QCOMPARE(expected, 1000);
    }

    void guardWritesException() {
        QTemporaryDir dir;
        TMemoryLogSwitch sw(true);
        TTraceLog log(sw, dir.filePath(QStringLiteral("Debug.log")));
        log.Start();
        Guarded(log, [] { throw std::runtime_error("boom"); });
        Guarded(
            log, [] { throw 1; }, QStringLiteral("Exception in ContainerForm >> TrayIcon1Click"));
        const QByteArray text = Read(log.LogFilePath());
        QVERIFY(text.contains(" : Exception\r\n"));
        QVERIFY(text.contains(" : Exception in ContainerForm >> TrayIcon1Click\r\n"));
        QVERIFY(!text.contains("boom"));
    }
};

QTEST_GUILESS_MAIN(TstTraceLog)
#include "tst_tracelog.moc"
