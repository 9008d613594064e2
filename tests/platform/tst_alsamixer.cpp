// The ALSA speaker mixer against a test sound card (an ALSA control plugin built beside this test),
// with an ALSA configuration of the test's own: the machine's sound setup is neither read nor changed.

#include "FakeSkypeTransport.h"
#include "TestDoubles.h"

#include "calls/MuteKeeper.h"
#include "platform/linux/AlsaMixer.h"
#include "settings/SettingsStore.h"
#include "skype/SkypeControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// Every expected state ends with this fixed volume line, so each whole-file comparison also shows
// that only the switch changed and the volumes were left alone.
const QByteArray Volume = "volume 57 43\n";

// Builds the card's state file text; for example State("1 0") gives "switch 1 0" followed by the
// volume line, and the rows treat "0 0" as muted and any 1 as not muted.
QByteArray State(const QByteArray &switches) {
    return "switch " + switches + "\n" + Volume;
}

// The default control device is the test card, its state in a file of a temporary folder. ALSA reads
// its configuration again when the path changes, so each card gets a fresh one.
struct TTestCard {
    QTemporaryDir dir;
    // Initialised after dir because members are built in declaration order; the file is removed
    // with the folder when the card goes.
    QString state = dir.filePath(QStringLiteral("mixer"));

    // The options text goes inside the control definition, as "switch false" does below; a null
    // start writes no state file at all, which gives the missing-card case.
    explicit TTestCard(const QByteArray &start, const QByteArray &options = {}) {
        QFile config(dir.filePath(QStringLiteral("asound.conf")));
        if (!config.open(QIODevice::WriteOnly)) qFatal("cannot write the ALSA configuration");
        config.write("ctl_type.orvitest { lib \"" ORVI_ALSA_TEST_CARD "\" }\n"
                     "ctl.!default { type orvitest; file \"" +
                     state.toUtf8() + "\"; " + options + " }\n");
        config.close();
        if (!start.isNull()) Write(start);
        // Set only after the configuration is complete, so the mixer opened afterwards reads the
        // finished file.
        qputenv("ALSA_CONFIG_PATH", config.fileName().toUtf8());
    }
    // Unset so that a later test, or a mixer made after this card, cannot reach a configuration in
    // a deleted folder.
    ~TTestCard() { qunsetenv("ALSA_CONFIG_PATH"); }

    void Write(const QByteArray &text) const {
        QFile file(state);
        // A short write aborts the run, since a partial state would make every later comparison
        // meaningless.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write the state");
    }
    QByteArray Read() const {
        QFile file(state);
        // A missing file reads as empty, which compares equal to the null start of the
        // missing-card row.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// What the work printed on stderr.
template <typename Work> QByteArray StderrOf(Work work) {
    QTemporaryFile errors;
    if (!errors.open()) qFatal("cannot open a temporary file");
    // Flushed first so output buffered earlier is not caught in the capture, and again after the
    // work so its output lands in the file before stderr is put back.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    // Redirecting the descriptor, not the stream, also catches anything the ALSA library itself
    // writes to stderr.
    dup2(errors.handle(), STDERR_FILENO);
    work();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    return errors.readAll();
}
} // namespace

class TestAlsaMixer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setsTheSwitchOnly_data();
    void setsTheSwitchOnly();
    void keeperLeavesTheUserSettings_data();
    void keeperLeavesTheUserSettings();
    void missingCardOrElementDoesNothingQuietly_data();
    void missingCardOrElementDoesNothingQuietly();
};

void TestAlsaMixer::setsTheSwitchOnly_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("mute");
    QTest::addColumn<bool>("readMuted");
    QTest::addColumn<QByteArray>("end");
    // readMuted is what the mixer reports before the change: "1 0" reads as not muted, and muting
    // then clears both channels, not just the one that was on.
    QTest::newRow("mute") << QByteArray("1 1") << true << false << QByteArray("0 0");
    QTest::newRow("un-mute") << QByteArray("0 0") << false << true << QByteArray("1 1");
    QTest::newRow("one channel on: both follow") << QByteArray("1 0") << true << false << QByteArray("0 0");
    QTest::newRow("already muted") << QByteArray("0 0") << true << true << QByteArray("0 0");
}

void TestAlsaMixer::setsTheSwitchOnly() {
    QFETCH(QByteArray, start);
    QFETCH(bool, mute);
    QFETCH(bool, readMuted);
    QFETCH(QByteArray, end);
    TTestCard card(State(start));
    TAlsaMixer mixer;
    QCOMPARE(mixer.SpeakersMuted(), std::optional<bool>(readMuted));
    // Returns true on success; the whole state file is then compared, so the volume line must come
    // through unchanged.
    QVERIFY(mixer.SetSpeakersMuted(mute));
    QCOMPARE(card.Read(), State(end));
    QCOMPARE(mixer.SpeakersMuted(), std::optional<bool>(mute));
}

void TestAlsaMixer::keeperLeavesTheUserSettings_data() {
    // The program mutes the speakers when a forwarded pair connects, un-mutes at the pair's end and
    // again at close; without the pair's end, close alone.
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<bool>("muteWanted");
    QTest::addColumn<bool>("pairEnds");
    QTest::addColumn<QByteArray>("during");
    QTest::addColumn<QByteArray>("end");
    // The rows expect the keeper to put back exactly what it found: a card the user had already
    // muted stays muted after RestoreAll, and with muteWanted false the card is never touched.
    QTest::newRow("on: muted, then restored")
        << QByteArray("1 1") << true << true << QByteArray("0 0") << QByteArray("1 1");
    QTest::newRow("on: restored at close")
        << QByteArray("1 1") << true << false << QByteArray("0 0") << QByteArray("1 1");
    QTest::newRow("user muted: stays muted")
        << QByteArray("0 0") << true << true << QByteArray("0 0") << QByteArray("0 0");
    QTest::newRow("user muted: stays muted at close")
        << QByteArray("0 0") << true << false << QByteArray("0 0") << QByteArray("0 0");
    QTest::newRow("mute not wanted") << QByteArray("1 1") << false << true << QByteArray("1 1")
                                     << QByteArray("1 1");
}

void TestAlsaMixer::keeperLeavesTheUserSettings() {
    QFETCH(QByteArray, start);
    QFETCH(bool, muteWanted);
    QFETCH(bool, pairEnds);
    QFETCH(QByteArray, during);
    QFETCH(QByteArray, end);
    TTestCard card(State(start));
    QTemporaryDir dir;
    TSettingsStore settings(
        TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")});
    // Loaded before the mute preference is set, so the setting is applied on top of the loaded
    // values.
    settings.Load();
    settings.CurrentOwner().CallForwarding().SetMuteSpeakers(muteWanted);
    FakeSkypeTransport transport;
    TSkypeControl skype(transport);
    TMemoryLogSwitch logSwitch;
    TTraceLog log(logSwitch, dir.filePath("Debug.log"));
    TAlsaMixer mixer;
    TMuteKeeper keeper(settings, skype, mixer, log);

    keeper.SetSpeakerMute(true);
    QCOMPARE(card.Read(), State(during));
    // With pairEnds false the un-mute is skipped, so RestoreAll alone has to restore the switches.
    if (pairEnds) keeper.SetSpeakerMute(false);
    keeper.RestoreAll();
    QCOMPARE(card.Read(), State(end));
    QVERIFY(transport.SentTexts().isEmpty()); // the speakers only: the microphone was not muted
}

void TestAlsaMixer::missingCardOrElementDoesNothingQuietly_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("element");
    const QByteArray on = State("1 1");
    // A null start leaves no state file, the device name is absent from the configuration, the
    // element does not exist, or the card gives the element a volume but no switch.
    QTest::newRow("no card") << QByteArray() << QByteArray() << QByteArray("default") << QByteArray("Master");
    QTest::newRow("no such device") << on << QByteArray() << QByteArray("orvi_no_such_device")
                                    << QByteArray("Master");
    QTest::newRow("no such element") << on << QByteArray() << QByteArray("default")
                                     << QByteArray("Headphone");
    QTest::newRow("volume without a switch")
        << on << QByteArray("switch false") << QByteArray("default") << QByteArray("Master");
}

void TestAlsaMixer::missingCardOrElementDoesNothingQuietly() {
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, options);
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, element);
    TTestCard card(start, options);
    std::optional<bool> muted;
    // Starts true so that only a false return from SetSpeakersMuted passes the check below.
    bool set = true;
    const QByteArray printed = StderrOf([&] {
        // Built inside the capture so that messages from opening the device or finding the element
        // are caught too.
        TAlsaMixer mixer(device, element);
        muted = mixer.SpeakersMuted();
        set = mixer.SetSpeakersMuted(true);
    });
    QVERIFY(!muted.has_value());
    QVERIFY(!set);
    // Nothing printed and the state file unchanged, byte for byte.
    QCOMPARE(printed, QByteArray());
    QCOMPARE(card.Read(), start);
}

QTEST_GUILESS_MAIN(TestAlsaMixer)
#include "tst_alsamixer.moc"
