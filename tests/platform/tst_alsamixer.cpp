// The ALSA speaker mixer on a machine without the card asked for: nothing happens and nothing is
// printed on the terminal.

#include "platform/linux/AlsaMixer.h"

#include <QTemporaryFile>
#include <QtTest>

#include <unistd.h>

class TestAlsaMixer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void missingDeviceOrElementDoesNothingQuietly_data();
    void missingDeviceOrElementDoesNothingQuietly();
};

void TestAlsaMixer::missingDeviceOrElementDoesNothingQuietly_data() {
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<QByteArray>("element");
    QTest::newRow("no such card") << QByteArray("hw:97") << QByteArray("Master");
    QTest::newRow("no such device") << QByteArray("orvi_no_such_device") << QByteArray("Master");
    QTest::newRow("no such element") << QByteArray("default") << QByteArray("Orvi No Such Element");
}

void TestAlsaMixer::missingDeviceOrElementDoesNothingQuietly() {
    QFETCH(QByteArray, device);
    QFETCH(QByteArray, element);
    QTemporaryFile errors;
    QVERIFY(errors.open());
    // stderr goes to the file while the mixer works.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    QVERIFY(dup2(errors.handle(), STDERR_FILENO) >= 0);
    TAlsaMixer mixer(device, element);
    const std::optional<bool> muted = mixer.SpeakersMuted();
    const bool set = mixer.SetSpeakersMuted(true);
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    QVERIFY(!muted.has_value());
    QVERIFY(!set);
    QCOMPARE(errors.readAll(), QByteArray());
}

QTEST_GUILESS_MAIN(TestAlsaMixer)
#include "tst_alsamixer.moc"
