/*
 * Tests the system utilities against hand-set doubles: a browser source that records every address
 * it is asked to open and returns a chosen result, a process source whose list is set or left as
 * nothing, and TScriptedPrompts, which records every message shown. Each test calls one function,
 * then checks its return value and the prompts that appeared. The Skype name test changes the
 * process environment.
 */
#include "ScriptedPrompts.h"
#include "sysutil/enumStuff.h"
#include "sysutil/pvlUrl.h"

#include <QtTest>

namespace {
class TFixedProcesses final : public TProcessSource {
public:
    // Left as nothing, the list stands for a process table that could not be read.
    std::optional<TProcessList> list;
    std::optional<TProcessList> ReadProcesses() const override { return list; }
};

class TFixedBrowser final : public TDefaultBrowserSource {
public:
    TLaunchResult result = TLaunchResult::Launched;
    // Mutable because OpenInBrowser is const but still records each call.
    mutable QStringList opened;
    TLaunchResult OpenInBrowser(const QString &url) const override {
        opened.append(url);
        return result;
    }
};
} // namespace

class TstSysUtil : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Only a browser that is there but cannot be started is worth telling the user about.
    void launcherTellsOnlyOfAFailedStart_data() {
        QTest::addColumn<TpvlUrl::TLaunchResult>("result");
        QTest::addColumn<int>("messages");
        QTest::newRow("launched") << TpvlUrl::TLaunchResult::Launched << 0;
        QTest::newRow("no browser") << TpvlUrl::TLaunchResult::NoBrowser << 0;
        // Only the Failed row expects a prompt; a missing browser and a successful launch stay
        // silent.
        QTest::newRow("failed") << TpvlUrl::TLaunchResult::Failed << 1;
    }
    void launcherTellsOnlyOfAFailedStart() {
        QFETCH(TpvlUrl::TLaunchResult, result);
        QFETCH(int, messages);
        TFixedBrowser source;
        source.result = result;
        TScriptedPrompts prompts;
        TpvlUrl launcher(source, prompts);
        launcher.Url = QStringLiteral("http://example.com/a page?q=x y");
        QCOMPARE(launcher.LaunchDefaultBrowser(), result);
        // The address, spaces included, must reach the browser source exactly as it was set.
        QCOMPARE(source.opened, QStringList{launcher.Url});
        QCOMPARE(prompts.shown.size(), messages);
        if (messages == 0) return;
        QCOMPARE(prompts.shown[0].kind, QStringLiteral("inform"));
        QCOMPARE(prompts.shown[0].caption, QStringLiteral("Orvi"));
        QCOMPARE(prompts.shown[0].text, QStringLiteral("Couldn't launch default browser"));
        QCOMPARE(prompts.shown[0].icon, TPrompts::TIcon::Error);
    }

    void unreadableProcessListIsReportedAndEmpty() {
        // With no list set, GetProcessList must return an empty list and show one error message.
        TFixedProcesses source;
        TScriptedPrompts prompts;
        QVERIFY(GetProcessList(source, prompts).isEmpty());
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, QStringLiteral("inform"));
        QCOMPARE(prompts.shown[0].caption, QStringLiteral("Error..."));
        QCOMPARE(prompts.shown[0].text, QStringLiteral("Error reading Performace Data."));
        QCOMPARE(prompts.shown[0].icon, TPrompts::TIcon::None);
    }

    void processFoundAnywhereInTheList() {
        TFixedProcesses source;
        source.list = TProcessList();
        for (quint32 id = 1; id <= 700; ++id) // far beyond the 501 entries once looked at
            source.list->append({id, QStringLiteral("proc%1").arg(id)});
        // The only match is entry 701, and it is spelled "Skype" while the search asks for
        // "skype": finding it shows the whole list is searched, ignoring case. The "skyp" check
        // shows a prefix does not count.
        source.list->append({701, QStringLiteral("Skype")});
        TScriptedPrompts prompts;
        const TProcessList list = GetProcessList(source, prompts);
        QCOMPARE(list.size(), 701);
        QVERIFY(prompts.shown.isEmpty());
        QVERIFY(ContainsProcess(list, QStringLiteral("skype")));
        QVERIFY(!ContainsProcess(list, QStringLiteral("skyp")));
        QVERIFY(!ContainsProcess(TProcessList(), QStringLiteral("skype")));
    }

    void skypeNamesFollowTheEnvironment_data() {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("expectedExe");
        QTest::addColumn<QString>("expectedPath");
        QTest::newRow("defaults") << QByteArray() << QByteArray() << "skype"
                                  << "/usr/bin/skype";
        QTest::newRow("overridden") << QByteArray("skypesim") << QByteArray("/opt/sim/skypesim") << "skypesim"
                                    << "/opt/sim/skypesim";
    }
    void skypeNamesFollowTheEnvironment() {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, path);
        QFETCH(QString, expectedExe);
        QFETCH(QString, expectedPath);
        // Both rows set both variables, so the order of the rows does not matter; the empty values
        // of "defaults" must give the built-in names.
        qputenv("ORVI_SKYPE_EXE", exe);
        qputenv("ORVI_SKYPE_PATH", path);
        QCOMPARE(SkypeProcessName(), expectedExe);
        QCOMPARE(SkypeProgramPath(), expectedPath);
    }
};

QTEST_GUILESS_MAIN(TstSysUtil)
#include "tst_sysutil.moc"
