/*
 * Tests the Linux autostart entry and the start-hidden setting, each test in fresh temporary
 * folders. init() points XDG_CONFIG_HOME at a new folder before every test, which is where
 * TXdgAutostart::UserEntryPath() resolves, and a second folder takes the machine entry and test
 * programs. CommandOfEntry reads the written entry back through GIO, the library a desktop session
 * uses, so quoting in the Exec line is checked against real parsing rather than against the text.
 * SetRunEntry is judged by the files left behind and the exceptions logged, and StartHidden by
 * settings files written under a redirected QSettings path.
 */
#include "TestDoubles.h"
#include "platform/linux/Autostart.h"
#include "shell/TraceLog.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// GLib names a structure member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

class TstAutostart : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> config;
    // Recreated in each init(), which deletes the previous test's folder with everything in it.
    std::unique_ptr<QTemporaryDir> machine;

    QString MachineEntry() const { return machine->filePath(QStringLiteral("orvi.desktop")); }

    // Succeeds only if the folder exists and a desktop-entry header was written; used to make test
    // programs and to put a file where a folder is needed.
    static bool Touch(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("[Desktop Entry]\n") > 0;
    }

    // The command a desktop session would run from the user's entry, split as GIO splits it; empty when
    // GIO does not take the entry.
    static QStringList CommandOfEntry() {
        // Returns null when GIO rejects the entry, for example when its program is not there to
        // run, and then the result is empty.
        GDesktopAppInfo *app = g_desktop_app_info_new_from_filename(
            QFile::encodeName(TXdgAutostart::UserEntryPath()).constData());
        if (!app) return {};
        QStringList command;
        gchar **argv = nullptr;
        // Split with shell rules; if parsing fails argv stays null and the list stays empty, and
        // g_strfreev accepts null.
        if (g_shell_parse_argv(g_app_info_get_commandline(G_APP_INFO(app)), nullptr, &argv, nullptr))
            for (gchar **arg = argv; *arg; ++arg)
                command.append(QFile::decodeName(*arg));
        g_strfreev(argv);
        g_object_unref(app);
        return command;
    }

private Q_SLOTS:
    void init() {
        config = std::make_unique<QTemporaryDir>();
        machine = std::make_unique<QTemporaryDir>();
        // Read by UserEntryPath, so the user entry lands in this test's own folder.
        qputenv("XDG_CONFIG_HOME", config->path().toLocal8Bit());
    }

    // The installed program, when it is the one running; whichever runs otherwise, never a path that
    // nothing created.
    void entryStartsTheRunningProgram() {
        TXdgAutostart autostart;
        // An empty return counts as success throughout these tests.
        QCOMPARE(autostart.SetUserEntry(true), QString());
        QCOMPARE(TXdgAutostart::UserEntryPath(), config->filePath(QStringLiteral("autostart/orvi.desktop")));
        // The default constructor uses the running executable, here the test binary itself.
        QCOMPARE(CommandOfEntry(), QStringList{QCoreApplication::applicationFilePath()});
    }

    void execLineQuotesWhatNeedsIt_data() {
        QTest::addColumn<QString>("folder");
        // Each folder must come back from GIO as a single argument equal to the program path,
        // blanks, quotes, dollars, backslashes and the rest included.
        QTest::newRow("plain") << QStringLiteral("bin");
        QTest::newRow("blank") << QStringLiteral("My Programs");
        QTest::newRow("quote, dollar, backslash, grave") << QStringLiteral("a\"b$c\\d`e");
        QTest::newRow("semicolon, apostrophe, parenthesis") << QStringLiteral("x;it's (1)");
    }
    void execLineQuotesWhatNeedsIt() {
        QFETCH(QString, folder);
        // GIO takes only an entry whose program is there to run.
        const QString program = machine->filePath(folder + QStringLiteral("/orvi"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        QVERIFY(Touch(program));
        // Owner read and execute only, enough for GIO to take the entry.
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        TXdgAutostart autostart(program, machine->path());
        QCOMPARE(autostart.SetUserEntry(true), QString());
        QCOMPARE(CommandOfEntry(), QStringList{program});
    }

    void switchingOffRemovesTheEntry() {
        TXdgAutostart autostart(QStringLiteral("/usr/bin/orvi"), machine->path());
        QCOMPARE(autostart.SetUserEntry(true), QString());
        QVERIFY(QFile::exists(TXdgAutostart::UserEntryPath()));
        QCOMPARE(autostart.SetUserEntry(false), QString());
        QVERIFY(!QFile::exists(TXdgAutostart::UserEntryPath()));
        QCOMPARE(autostart.SetUserEntry(false), QString()); // nothing there is not a failure
    }

    void runEntryStepsStandAlone_data() {
        QTest::addColumn<bool>("userFails");
        QTest::addColumn<bool>("machineFails");
        QTest::addColumn<int>("exceptions");
        // Each failing step logs one exception, and a failure in one step does not keep the other
        // from running.
        QTest::newRow("both steps succeed") << false << false << 0;
        QTest::newRow("machine step refused") << false << true << 1;
        QTest::newRow("user step fails") << true << false << 1;
        QTest::newRow("both fail") << true << true << 2;
    }
    void runEntryStepsStandAlone() {
        QFETCH(bool, userFails);
        QFETCH(bool, machineFails);
        QFETCH(int, exceptions);
        if (userFails) // a file where the autostart folder should go
            QVERIFY(Touch(config->filePath(QStringLiteral("autostart"))));
        QVERIFY(Touch(MachineEntry()));
        // A missing folder leaves the real machine entry in place; with false, a successful run
        // keeps the user entry and deletes the machine entry.
        const QString machineFolder =
            machineFails ? machine->filePath(QStringLiteral("missing")) : machine->path();
        TXdgAutostart autostart(QStringLiteral("/usr/bin/orvi"), machineFolder);
        TMemoryLogSwitch logSwitch(true);
        TTraceLog log(logSwitch, config->filePath(QStringLiteral("Debug.log")));

        SetRunEntry(autostart, log, false);

        QFile logFile(log.LogFilePath());
        const QString text =
            logFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(logFile.readAll()) : QString();
        // Log lines end in CRLF, so this counts one per logged exception.
        QCOMPARE(text.count(QStringLiteral(" : Exception\r\n")), exceptions);
        QCOMPARE(QFile::exists(TXdgAutostart::UserEntryPath()), !userFails);
        QCOMPARE(QFile::exists(MachineEntry()), machineFails);
    }

    void removingTurnsStartupOff() {
        TXdgAutostart autostart(QStringLiteral("/usr/bin/orvi"), machine->path());
        QCOMPARE(autostart.SetUserEntry(true), QString());
        TMemoryLogSwitch logSwitch(true);
        TTraceLog log(logSwitch, config->filePath(QStringLiteral("Debug.log")));
        // With true the user entry written just above is deleted.
        SetRunEntry(autostart, log, true);
        QVERIFY(!QFile::exists(TXdgAutostart::UserEntryPath()));
    }

    void startHiddenWhenValueIsNotZero_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("hidden");
        // The value is read as a number: any non-zero value means hidden, while a missing file or
        // a value that is not a number gives false.
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("1") << QByteArray("[General]\nStartHidden=1\n") << true;
        QTest::newRow("0") << QByteArray("[General]\nStartHidden=0\n") << false;
        QTest::newRow("7") << QByteArray("[General]\nStartHidden=7\n") << true;
        QTest::newRow("not a number") << QByteArray("[General]\nStartHidden=yes\n") << false;
    }
    void startHiddenWhenValueIsNotZero() {
        QFETCH(QByteArray, file);
        QFETCH(bool, hidden);
        // Each row gets a fresh folder, so no cached settings file carries over.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config->path());
        if (!file.isEmpty()) {
            // Written in the folder and file name under the redirected path where StartHidden
            // looks for them.
            QVERIFY(QDir().mkpath(config->filePath(QStringLiteral("CoolTrayIcon"))));
            QFile conf(config->filePath(QStringLiteral("CoolTrayIcon/StartOrviPro.conf")));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(file);
        }
        QCOMPARE(StartHidden(), hidden);
    }
};

QTEST_GUILESS_MAIN(TstAutostart)
#include "tst_autostart.moc"
