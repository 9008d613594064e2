// The splash screens: one at a time whatever the timers do, the "Don't show this screen again"
// answers, the browser-sync help once per run, the reminder every fifth start, and the reset.

#include "ExtrasFixture.h"

#include <QTest>

#include <map>

namespace {
// Timers of the run, fired by hand as a test clock passes their time.
class TTimeline {
public:
    explicit TTimeline(TTestClock &clock) : clock(clock) {}
    void At(qint64 ms, std::function<void()> event) { events.emplace(ms, std::move(event)); }
    // Moves the clock on, firing what comes due in order.
    void AdvanceTo(qint64 ms) {
        while (!events.empty() && events.begin()->first <= ms) {
            auto due = events.extract(events.begin());
            clock.now = due.key();
            due.mapped()();
        }
        clock.now = ms;
    }

private:
    TTestClock &clock;
    std::multimap<qint64, std::function<void()>> events;
};

const QString NoticeCaption = QStringLiteral("Unable to communicate with Presence Server");
} // namespace

class TestSplashScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The version box is open when the welcome screen's and the notice's times come: they wait, and
    // follow one after the other once it closes.
    void oneScreenAtATime() {
        TExtrasFixture f;
        f.extras.Version.OwnVersion = QStringLiteral("1.0.0.0");
        f.clock.now = 0;
        TTimeline timeline(f.clock);
        bool noticeTicked = true;
        timeline.At(8000, [&] { f.extras.Version.OfferNewVersion("1.0.0.1^ x^ http://example.org/orvi~"); });
        timeline.At(20000, [&] { f.extras.Splash.TimerShowStartSplash(); });
        timeline.At(30000, [&] {
            noticeTicked = f.extras.Splash.PresenceNotice([&] {
                return f.prompts.ShowSplash({TSplashKind::Notice, NoticeCaption, QStringLiteral("A")});
            });
        });
        // The user leaves the version box open for a minute.
        int openWhileVersionBox = -1;
        f.prompts.whileOpen = [&] {
            timeline.AdvanceTo(68000);
            openWhileVersionBox = int(f.prompts.shown.size());
        };
        f.prompts.splashAnswers << true << true; // the welcome's box and the notice's box ticked

        timeline.AdvanceTo(10000);

        QCOMPARE(openWhileVersionBox, 1);
        QVERIFY(!noticeTicked); // it waited: its answer is stored when it comes
        QStringList order;
        for (const TShownPrompt &shown : f.prompts.shown)
            order.append(shown.kind + QLatin1Char(':') + shown.caption);
        QCOMPARE(order, QStringList({QStringLiteral("newVersion:Orvi Version update"),
                                     QStringLiteral("splash:Orvi - Welcome New User!"),
                                     QStringLiteral("splash:") + NoticeCaption}));
        QVERIFY(!f.SplashEnabled(SplashScreen::Welcome));
        QVERIFY(!f.SplashEnabled(SplashScreen::PresenceNotice));
        QVERIFY(!f.extras.Screens.Busy());
        QCOMPARE(f.extras.Screens.Waiting(), 0);
    }

    // Shown while no other screen is open, the notice answers at once.
    void noticeAloneAnswersAtOnce() {
        TExtrasFixture f;
        f.prompts.splashAnswers.enqueue(true);
        const bool ticked = f.extras.Splash.PresenceNotice([&] {
            return f.prompts.ShowSplash({TSplashKind::Notice, NoticeCaption, QStringLiteral("A")});
        });
        QVERIFY(ticked);
    }

    void welcomeAnswerIsKept_data() {
        QTest::addColumn<bool>("ticked");
        QTest::newRow("box ticked") << true;
        QTest::newRow("box left") << false;
    }
    void welcomeAnswerIsKept() {
        QFETCH(bool, ticked);
        TExtrasFixture f;
        f.prompts.splashAnswers.enqueue(ticked);
        f.extras.Splash.TimerShowStartSplash();
        QCOMPARE(f.prompts.splashes.size(), 1);
        QCOMPARE(f.prompts.splashes.first().kind, TSplashKind::Welcome);
        QCOMPARE(f.state.DontShowAgain, ticked);
        QVERIFY(f.broughtToFront > 0);
        // The next start.
        f.extras.Splash.TimerShowStartSplash();
        QCOMPARE(f.prompts.splashes.size(), ticked ? 1 : 2);
        QVERIFY(QFile::exists(f.dir.filePath(QStringLiteral("Settings.xml"))));
    }

    void browserSyncHelpOncePerRun() {
        TExtrasFixture f;
        f.extras.Splash.ShowBrowserSyncHelp();
        f.extras.Splash.ShowBrowserSyncHelp();
        QCOMPARE(f.prompts.splashes.size(), 1);
        QCOMPARE(f.prompts.splashes.first().caption,
                 QStringLiteral("Synchronized Web surfing with a friend!"));
        QVERIFY(f.SplashEnabled(SplashScreen::BrowserSyncHelp));
    }

    // Every fifth start the reminder shows; ticking its box ends it until the reset, which turns every
    // screen on again.
    void reminderEveryFifthStartAndReset() {
        TExtrasFixture f;
        f.SetContacts({QStringLiteral("bob")});
        const TXMLOwnerType owner = f.settings.CurrentOwner();
        owner.SetTellAFriendReminderCount(3);
        f.prompts.splashAnswers << true; // the welcome screen goes for good
        f.extras.Splash.TimerShowStartSplash();
        QCOMPARE(owner.TellAFriendReminderCount(), 4);
        QVERIFY(f.prompts.groupPicks.isEmpty());

        TGroupPickResult ticked;
        ticked.dontShowAgain = true;
        f.prompts.groupPickAnswers.enqueue(ticked);
        f.extras.Splash.TimerShowStartSplash();
        QCOMPARE(f.prompts.groupPicks.size(), 1);
        const TGroupPickRequest reminder = f.prompts.groupPicks.first();
        QVERIFY(reminder.showDontShowAgain);
        QVERIFY(!reminder.showPoweredBy);
        QCOMPARE(owner.TellAFriendReminderCount(), 0);
        QVERIFY(!f.SplashEnabled(SplashScreen::TellAFriendReminder));

        for (int start = 0; start < 6; ++start)
            f.extras.Splash.TimerShowStartSplash();
        QCOMPARE(f.prompts.groupPicks.size(), 1);

        f.prompts.splashAnswers.enqueue(true);
        f.extras.Splash.PresenceNotice([&] { return f.prompts.ShowSplash({TSplashKind::Notice, {}, {}}); });
        f.extras.Splash.ResetHelpScreens();
        for (int index : {SplashScreen::Welcome, SplashScreen::TellAFriendReminder,
                          SplashScreen::PresenceNotice, SplashScreen::BrowserSyncHelp})
            QVERIFY(f.SplashEnabled(index));
    }

    void firstStartAppliesTheMode() {
        TExtrasFixture f;
        f.settings.CurrentOwner().SetAdvancedMode(true);
        bool shownAdvanced = false;
        f.modes.OnAdvancedModeShown = [&](bool advanced) { shownAdvanced = advanced; };
        f.extras.Splash.Tmrfirsttime();
        QVERIFY(shownAdvanced);
        QVERIFY(f.broughtToFront > 0);
    }
};

QTEST_GUILESS_MAIN(TestSplashScreens)
#include "tst_splashscreens.moc"
