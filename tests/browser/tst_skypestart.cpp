// A page command while Skype is not attached: the Skype client's process is looked for in the whole
// list, its program started when it is missing, and the command waits for the attachment either way.
// A program that is missing or will not start is logged and told once in the status line.

#include "MainFormFixture.h"

#include "shell/PageKit.h"

#include <QTemporaryDir>

namespace {
TProcessList Processes(const QStringList &names) {
    TProcessList list;
    for (const QString &name : names)
        list.append({quint32(list.size() + 1), name});
    return list;
}

bool Sent(const FakeSkypeTransport &transport, const QByteArray &command) {
    return std::any_of(transport.sent.cbegin(), transport.sent.cend(),
                       [&](const auto &sent) { return sent.text == command; });
}

// What ORVI_SKYPE_PATH names for the test: a program that exists, or one that does not.
class TSkypeProgram {
public:
    explicit TSkypeProgram(bool exists) : path(dir.filePath(QStringLiteral("skype"))) {
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("#!/bin/sh\n") > 0);
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        }
        qputenv("ORVI_SKYPE_PATH", path.toLocal8Bit());
    }
    ~TSkypeProgram() { qunsetenv("ORVI_SKYPE_PATH"); }
    QTemporaryDir dir;
    QString path;
};

QStringList Far(const QString &name) {
    QStringList names;
    for (int i = 0; i < 600; ++i)
        names.append(QStringLiteral("p%1").arg(i));
    names.append(name);
    return names;
}
} // namespace

class TestSkypeStart : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { qunsetenv("ORVI_SKYPE_EXE"); }

    void startedWhenNotRunning_data() {
        QTest::addColumn<std::optional<TProcessList>>("processes");
        QTest::addColumn<bool>("programExists");
        QTest::addColumn<bool>("launchSucceeds");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QString>("problem"); // logged and in the status line; empty: none

        const auto list = [](const QStringList &names) { return std::optional(Processes(names)); };
        QTest::newRow("running") << list({"init", "skype"}) << true << true << false << "";
        QTest::newRow("running, other case") << list({"Skype"}) << true << true << false << "";
        QTest::newRow("running, after 600 others") << list(Far("skype")) << true << true << false << "";
        QTest::newRow("not running") << list({"init", "skypesim", "skype-helper"}) << true << true << true
                                     << "";
        QTest::newRow("list unreadable") << std::optional<TProcessList>() << true << true << true << "";
        QTest::newRow("program missing") << list({"init"}) << false << true << false << "was not found";
        QTest::newRow("program will not start")
            << list({"init"}) << true << false << true << "could not be started";
    }
    void startedWhenNotRunning() {
        QFETCH(std::optional<TProcessList>, processes);
        QFETCH(bool, programExists);
        QFETCH(bool, launchSucceeds);
        QFETCH(bool, started);
        QFETCH(QString, problem);
        TSkypeProgram program(programExists);
        TMainFormFixture f([](TSettingsStore &settings) { settings.SelectOwner(QStringLiteral("alice")); });
        f.processes.list = processes;
        f.launcher.succeeds = launchSucceeds;

        f.form->AcceptWebCommand(QStringLiteral("IMTO://bob/"));
        QCOMPARE(f.launcher.started, started ? QStringList{program.path} : QStringList{});
        const QString status = f.form->TBXStatusBarPanels[2]->Text();
        const QStringList log = f.LogLines();
        if (problem.isEmpty()) {
            QCOMPARE(status, QString());
            QCOMPARE(log.contains("Starting Skype: " + program.path), started);
        } else {
            QVERIFY2(status.contains(problem) && status.contains(program.path), qPrintable(status));
            QVERIFY(log.contains(status));
        }
        // Only an unreadable list is told in a message box, the way it always was.
        QCOMPARE(f.prompts.shown.size(), processes ? 0 : 1);

        // Whatever happened, the command waits for Skype and runs once attached.
        QCOMPARE(f.form->PageCommands->WebCommands, (QStringList{"IMTO", "bob"}));
        QVERIFY(!Sent(f.transport, "OPEN IM bob "));
        f.Connect();
        QVERIFY(Sent(f.transport, "OPEN IM bob "));
    }

    void processNameFromTheEnvironment() {
        TSkypeProgram program(true);
        qputenv("ORVI_SKYPE_EXE", "skypesim");
        TMainFormFixture f;
        f.processes.list = Processes({"init", "skype", "SkypeSim"});
        f.form->AcceptWebCommand(QStringLiteral("IMTO://bob/"));
        QCOMPARE(f.launcher.started, QStringList{});
        f.processes.list = Processes({"init", "skype"});
        f.form->AcceptWebCommand(QStringLiteral("IMTO://bob/"));
        QCOMPARE(f.launcher.started, QStringList{program.path});
        qunsetenv("ORVI_SKYPE_EXE");
    }

    // The status line says it once; the log has every time.
    void missingProgramToldOnce() {
        TSkypeProgram program(false);
        TMainFormFixture f;
        f.processes.list = Processes({"init"});
        f.form->AcceptWebCommand(QStringLiteral("IMTO://bob/"));
        const QString told = f.form->TBXStatusBarPanels[2]->Text();
        QVERIFY(!told.isEmpty());
        f.form->TBXStatusBarPanels[2]->SetText(QStringLiteral("something else since"));
        f.form->AcceptWebCommand(QStringLiteral("IMTO://carol/"));
        QCOMPARE(f.form->TBXStatusBarPanels[2]->Text(), QStringLiteral("something else since"));
        QCOMPARE(f.LogLines().count(told), 2);
    }

    // Attached means running, whatever the process is called; a text without a command starts nothing.
    void notStarted_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("text");
        QTest::newRow("attached") << true << "IMTO://bob/";
        QTest::newRow("no command") << false << "ADDCONTACT:///";
        QTest::newRow("not a command") << false << "--help";
    }
    void notStarted() {
        QFETCH(bool, connected);
        QFETCH(QString, text);
        TSkypeProgram program(true);
        TMainFormFixture f([](TSettingsStore &settings) { settings.SelectOwner(QStringLiteral("alice")); });
        f.processes.list = Processes({"init"});
        if (connected) f.Connect();
        f.form->AcceptWebCommand(text);
        QCOMPARE(f.launcher.started, QStringList{});
        QCOMPARE(Sent(f.transport, "OPEN IM bob "), connected);
    }
};

QTEST_MAIN(TestSkypeStart)
#include "tst_skypestart.moc"
