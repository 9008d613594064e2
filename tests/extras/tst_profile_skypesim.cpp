// The Skype profile window for bob over the D-Bus link against skypesim playing the demo world: the
// twenty requests answered inside their sends, the contact book storing the answers in the profile
// record, and the window showing them (saved as a picture for a person to look at).

#include "SkypeSimProcess.h"
#include "TestDoubles.h"

#include "contacts/ContactBook.h"
#include "extras/ProfileDisplay.h"
#include "extras/ScreenQueue.h"
#include "extras/SkypeProfilefrm.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "settings/SettingsStore.h"
#include "shell/PageKit.h"
#include "shell/QtPrompts.h"
#include "skype/SkypeControl.h"
#include "sysutil/pvlUrl.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Reads the demo world from a path fixed at build time. If the file cannot be opened, an empty
// object goes to the simulator, and the check on Start is what catches that.
QJsonObject DemoScenario() {
    QFile file(QStringLiteral(ORVI_DEMO_SCENARIO));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}
} // namespace

// Bus is one private session bus, started once before any test. The D-Bus transport and skypesim
// meet each other on it.
class TestProfileSkypeSim : public QObject {
    Q_OBJECT

private:
    TPrivateSessionBus Bus;

private Q_SLOTS:
    void initTestCase() { QVERIFY(Bus.Start()); }

    // OnUserInfo is wired to the contact book before attaching, so that each reply is stored in
    // bob's profile record as it arrives. The timer stands in for the application's display timer
    // and calls DisplaySkypeProfile when it fires.
    void bobsProfileFromTheDemoWorld() {
        TSkypeSimProcess sim;
        QVERIFY(sim.Start(DemoScenario()));
        QTemporaryDir dir;
        TDBusSkypeTransport transport("OrviTest");
        TSkypeControl skype(transport);
        TSettingsStore settings(
            TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")});
        settings.Load();
        TMemoryLogSwitch logSwitch;
        TTraceLog log(logSwitch, dir.filePath("Debug.log"));
        TContactBook book(settings, skype, log);
        skype.OnUserInfo = [&book](const QByteArray &user, TSkypeUserProperty property,
                                   const QByteArray &data) { book.UserInfo(user, property, data); };
        TQtPrompts prompts;
        TNoBrowser browser;
        TpvlUrl launcher(browser, prompts);
        TScreenQueue screens(log);
        QTimer timer;
        TProfileDisplay profile(settings, log, prompts, skype, screens, launcher, timer);
        connect(&timer, &QTimer::timeout, this, [&profile] { profile.DisplaySkypeProfile(); });
        // Attach returns 1 at once, but the link only comes up later. That is why Attached is
        // polled with QTRY before PROTOCOL 4 is sent.
        QCOMPARE(skype.Attach(4), 1);
        QTRY_VERIFY(skype.Attached);
        skype.SendCommand("PROTOCOL 4");

        QMap<QString, QString> shown;
        QStringList links;
        bool seen = false;
        // The profile form is modal and runs its own event loop. This timer polls every 50 ms for
        // it and reads it from inside that loop. Calling accept at the end closes the form, so the
        // outer QTRY can see seen become true.
        QTimer look;
        connect(&look, &QTimer::timeout, this, [&] {
            auto *form = qobject_cast<TSkypeProfileForm *>(QApplication::activeModalWidget());
            if (!form) return;
            look.stop();
            seen = true;
            shown.insert(QStringLiteral("caption"), form->windowTitle());
            for (const QLabel *label : form->findChildren<QLabel *>()) {
                // Hidden labels are recorded as "(hidden)" rather than by their text.
                shown.insert(label->objectName(),
                             label->isHidden() ? QStringLiteral("(hidden)") : label->text());
                if (const auto *link = qobject_cast<const TLinkLabel *>(label)) {
                    // For link labels, the entry is overwritten with Caption() and the label's
                    // name is collected. The checks below therefore compare the caption, not the
                    // label's raw text.
                    shown.insert(label->objectName(), link->Caption());
                    links.append(label->objectName());
                }
            }
            // The form is sized to its contents before grab, so the saved picture shows every row.
            form->adjustSize();
            const QString shots = QStringLiteral(ORVI_SCREENSHOTS_DIR);
            QDir().mkpath(shots);
            form->grab().save(shots + QStringLiteral("/profile-bob.png"));
            form->accept();
        });
        look.start(50);
        profile.ShowSkypeProfile("bob");
        // The 20-second limit covers the wait for the display timer and the simulator's replies.
        QTRY_VERIFY_WITH_TIMEOUT(seen, 20000);

        QCOMPARE(shown.value("caption"), QStringLiteral("Skype Profile for: bob"));
        QCOMPARE(shown.value("lblHandle2"), QStringLiteral("bob"));
        QCOMPARE(shown.value("lblFullName2"), QStringLiteral("Bob Smith"));
        QCOMPARE(shown.value("lblBirthday2"), QStringLiteral("1970/04/12"));
        QCOMPARE(shown.value("lblSex2"), QStringLiteral("MALE"));
        QCOMPARE(shown.value("lblProvince2"), QStringLiteral("California"));
        QCOMPARE(shown.value("lblCity2"), QStringLiteral("San Jose"));
        QCOMPARE(shown.value("lblPhone_Home2"), QStringLiteral("+14085550100"));
        QCOMPARE(shown.value("lblHomePage2"), QStringLiteral("http://bob.example.org"));
        QCOMPARE(shown.value("lblAbout2"), QStringLiteral("Coffee first."));
        QCOMPARE(shown.value("lblIsBlocked2"), QStringLiteral("(hidden)"));
        // findChildren gives no order that can be relied on, so the link names are sorted before
        // they are compared.
        links.sort();
        QCOMPARE(links,
                 QStringList({"lblHomePage2", "lblPhone_Home2", "lblPhone_Mobile2", "lblPhone_Office2"}));
    }
};

QTEST_MAIN(TestProfileSkypeSim)
#include "tst_profile_skypesim.moc"
