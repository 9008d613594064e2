// Saving under a kill -9 and on a full disk: the file on disk is always one whole version.

#include "settings/Settings5.h"

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {
const QString Writer = QStringLiteral(ORVI_SETTINGS_WRITER);

// The version number of a whole file, or -1 when the file is damaged or mixes versions.
int VersionOf(const QString &path) {
    const TSettingsLoad load = LoadSettings(path);
    if (!load.error.isEmpty()) return -1;
    const QString name = load.root.LastOwnerSkypeUsername();
    const TXMLFavoritesListType favorites = load.root.Owner().Item(0)->FavoritesList();
    for (int i = 0; i < favorites.Count(); ++i)
        if (favorites.Item(i) != QStringLiteral("%1-%2").arg(name).arg(i)) return -1;
    return favorites.Count() == 2000 || name == QLatin1String("v0") ? name.mid(1).toInt() : -1;
}

// What the writer said: the last save it began and the last it finished.
struct TReports {
    int started = 0;
    int saved = 0;
    void Read(QProcess &writer) {
        while (writer.canReadLine()) {
            const QList<QByteArray> words = writer.readLine().trimmed().split(' ');
            const int version = words.value(1).toInt();
            (words.value(0) == "start" ? started : saved) = version;
        }
    }
};

void WriteVersionZero(const QString &path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const TXMLSettingsType root = NewSettings();
    root.SetLastOwnerSkypeUsername(QStringLiteral("v0"));
    root.Owner().Add().SetSkypeHandle(QStringLiteral("v0"));
    QCOMPARE(SaveSettingsFile(root, path), QString());
}
} // namespace

class TestSettingsSaveCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killDuringSaveNeverDamagesTheFile();
    void fullDiskLeavesTheOldFileWhole();
};

void TestSettingsSaveCrash::killDuringSaveNeverDamagesTheFile() {
    // Rounds go on until this many kills have come between a "start" and its "saved"; the round
    // limit only ends a run in which the kills keep missing the saves.
    constexpr int WantedKillsDuringSave = 20;
    constexpr int RoundLimit = 400;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.xml"));
    WriteVersionZero(path);
    QRandomGenerator random(7);
    int previous = 0; // the version on disk before the round
    int duringSave = 0;
    int round = 0;
    for (; round < RoundLimit && duringSave < WantedKillsDuringSave; ++round) {
        QProcess writer;
        writer.start(Writer, {QStringLiteral("loop"), path});
        QVERIFY(writer.waitForStarted());
        // Killed as soon as the chosen save has begun, now and then a little later.
        const int target = random.bounded(1, 4);
        TReports reports;
        while (reports.started < target) {
            QVERIFY2(writer.canReadLine() || writer.waitForReadyRead(60000), "the writer stopped reporting");
            reports.Read(writer);
        }
        if (random.bounded(2) == 0) QThread::usleep(random.bounded(3000));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
        reports.Read(writer); // all it said before it died

        const int version = VersionOf(path);
        QVERIFY2(version >= 0, qPrintable(QStringLiteral("damaged after round %1").arg(round)));
        // The file holds the last save that finished, or the one under way when the kill came.
        const int finished = reports.saved > 0 ? reports.saved : previous;
        QVERIFY2(version == finished || version == reports.started,
                 qPrintable(QStringLiteral("round %1: version %2 on disk, last finished %3, last started %4")
                                .arg(round)
                                .arg(version)
                                .arg(finished)
                                .arg(reports.started)));
        duringSave += reports.started > reports.saved ? 1 : 0;
        previous = version;
    }
    const int leftovers = QDir(dir.path()).entryList({QStringLiteral("Settings.xml.*")}, QDir::Files).size();
    qInfo("kills during a save: %d in %d rounds; temporary files of killed saves: %d", duringSave, round,
          leftovers);
    QVERIFY2(duringSave > 0, "no kill came during a save: this run proved nothing");
}

void TestSettingsSaveCrash::fullDiskLeavesTheOldFileWhole() {
    QTemporaryDir dir;
    const QString fixed = dir.filePath(QStringLiteral("home/Settings.xml"));
    WriteVersionZero(fixed);
    QDir().mkpath(dir.filePath(QStringLiteral("cwd")));
    QFile file(fixed);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();

    QProcess writer;
    writer.start(Writer, {QStringLiteral("limited"), dir.path(), QString::number(16 * 1024)});
    QVERIFY(writer.waitForFinished());
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(writer.exitCode() == 0, writer.readAllStandardOutput().constData()); // the error was reported
    QFile again(fixed);
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll(), before);
    QCOMPARE(QDir(dir.filePath(QStringLiteral("home"))).entryList(QDir::Files), QStringList{"Settings.xml"});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("cwd"))).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestSettingsSaveCrash)
#include "tst_settingssave_crash.moc"
