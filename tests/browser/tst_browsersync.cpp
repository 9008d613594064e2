// Synchronized browsing through the chat-message intake, on the fake Skype transport (replies inside the
// send; every message the program sends comes back as one of the user's own) and a fake browser view:
// what a message from a peer does to the session, what goes out, and which addresses are followed.

#include "../autorespond/AutoResponderFixture.h"
#include "FakeBrowserView.h"

#include "browser/BrowserNavigation.h"
#include "browser/BrowserSync.h"
#include "sysutil/pvlUrl.h"

#include <QTest>

using TSyncState = TSharedState::TSyncState;
// Lets QTest data columns hold the sync state.
Q_DECLARE_METATYPE(TSyncState)

namespace {
// Short names for the states, to keep the table rows readable.
constexpr TSyncState Idle = TSyncState::Idle;
constexpr TSyncState Inviting = TSyncState::Inviting;
constexpr TSyncState On = TSyncState::On;

// Joins the responder's message intake, navigation and sync: each completed page goes to
// SendSyncURL, and received chat messages reach the sync through AssignTo.
struct TSyncFixture {
    TSyncFixture() {
        browsing.MakeView = [this] { return &view; };
        // Every completed page is offered to the sync, which decides whether it goes to the
        // partner.
        browsing.Hooks.AddressVisited = [this](const QString &address) { sync.SendSyncURL(address); };
        browsing.Hooks.ShowBrowserTab = [this] { ++tabShows; };
        sync.AssignTo(f.responder.Sync);
        sync.Hooks.ShowSyncButton = [this](const TSyncButtonLook &look) { button = look; };
        sync.Hooks.ShowPartner = [this](const QString &name, int image) { partnerShown = {name, image}; };
        sync.Hooks.BringToFront = [this] { ++fronts; };
    }

    // Sets the state and partner directly, without sending anything.
    void Begin(TSyncState state, const QByteArray &partner) {
        f.state.SyncState = state;
        f.state.SyncPartner = partner;
    }
    // Keeps only the MESSAGE commands sent to the transport.
    QList<QByteArray> Messages() const { return f.Sent({"MESSAGE "}); }
    // Questions and pickers; the notices the user only reads are not counted.
    int Questions() const { return int(f.prompts.shown.size() - Shown("inform").size()); }
    // Texts of the prompts of one kind, in the order they were shown.
    QStringList Shown(const QString &kind) const {
        QStringList texts;
        for (const TShownPrompt &prompt : f.prompts.shown)
            if (prompt.kind == kind) texts.append(prompt.text);
        return texts;
    }
    QStringList SyncLog() const { return f.LogLines().filter(QStringLiteral("Browser sync: ")); }

    // Declared first because every member below is built from its settings, state, prompts or log,
    // and members are built in declaration order.
    TAutoResponderFixture f;
    TNoBrowser desktop;
    TpvlUrl launcher{desktop, f.prompts};
    // Built before sync, which takes it by reference.
    TBrowserNavigation browsing{f.settings, f.state, f.log, launcher};
    TFakeBrowserView view;
    TBrowserSync sync{f.settings, f.state, f.contacts, f.sentMessages, browsing, f.prompts, f.log};
    TSyncButtonLook button;
    QPair<QString, int> partnerShown;
    int tabShows = 0;
    int fronts = 0;
};

// A Skype whose partner answers an invitation inside its send, before the send returns.
void AnswerInvitationsInsideTheSend(TSyncFixture &s, const QByteArray &answer) {
    const auto skype = s.f.transport.autoReply;
    // Keeps the transport's own replies and, after sending an invitation to bob, feeds the given
    // answer into the intake before the send returns; s is captured by reference, so the fixture
    // must outlive the transport.
    s.f.transport.autoReply = [&s, skype, answer](const QByteArray &command) {
        const QList<QByteArray> replies = skype(command);
        if (command.startsWith("MESSAGE bob [URLSYNCInvite]")) s.f.Receive("bob", answer);
        return replies;
    };
}

// Prompts whose invitation question stays open while more messages arrive.
class TOpenQuestion final : public TPrompts {
public:
    // Runs only during the first Confirm, while that question is still open; later questions run
    // nothing.
    std::function<void()> whileOpen;
    bool answer = false;
    int asked = 0;
    int informed = 0;
    void Inform(const QString &, const QString &, TIcon) override { ++informed; }
    // Counts every question and returns the same answer each time.
    bool Confirm(const QString &, const QString &, TIcon) override {
        if (++asked == 1 && whileOpen) whileOpen();
        return answer;
    }
    // Never answers a text question or a contact picker.
    std::optional<QString> AskText(const QString &, const QString &, const QString &) override { return {}; }
    std::optional<QByteArray> PickContact(const QString &, const QString &,
                                          const TContactChoices &) override {
        return {};
    }
    bool ShowNewVersion(const TNewVersionRequest &) override { return false; }
    bool ShowSplash(const TSplashRequest &) override { return false; }
    void ShowSkypeProfile(const TProfileWindow &) override {}
    TGroupPickResult PickContacts(const TGroupPickRequest &) override { return {}; }
};

// Built from MaxAddressLength letters plus a 20-character prefix, so it is always 20 characters
// over the limit.
const QByteArray LongAddress = "https://example.org/" + QByteArray(TBrowserSync::MaxAddressLength, 'a');
} // namespace

class TestBrowserSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageFromPeer_data();
    void messageFromPeer();
    void syncButton_data();
    void syncButton();
    void pickerHandsBackSkypeNames();
    void addressesGoBothWaysWithoutEcho();
    void oneInvitationQuestionAtATime();
    void withdrawnInvitationIsNotAnswered();
    void partnerAnswersInsideTheSend();
    void declinedInvitationIsTold();
};

// Each row: the sync state and partner before, who sends what, the answer to a question if one may
// be asked, the view's address, and the state, partner, messages sent and address followed that
// must result.
void TestBrowserSync::messageFromPeer_data() {
    QTest::addColumn<TSyncState>("state");
    QTest::addColumn<QByteArray>("partner");
    QTest::addColumn<QByteArray>("sender");
    QTest::addColumn<QByteArray>("body");
    // The answer to the invitation question: "yes", "no", or empty when no question may be asked.
    QTest::addColumn<QString>("answer");
    // The view's address before the message; empty: no view made yet.
    QTest::addColumn<QString>("location");
    QTest::addColumn<TSyncState>("wantState");
    QTest::addColumn<QByteArray>("wantPartner");
    QTest::addColumn<QByteArrayList>("wantSent");
    QTest::addColumn<QString>("wantFollowed"); // empty: the view goes nowhere

    const QByteArrayList none;
    // Optional arguments come last in the lambda, but location is streamed sixth to match the
    // column order above.
    const auto row = [](const char *name, TSyncState state, const char *partner, const char *sender,
                        const QByteArray &body, const char *answer, TSyncState wantState,
                        const char *wantPartner, const QByteArrayList &wantSent, const char *followed = "",
                        const char *location = "") {
        QTest::newRow(name) << state << QByteArray(partner) << QByteArray(sender) << body
                            << QString::fromLatin1(answer) << QString::fromLatin1(location) << wantState
                            << QByteArray(wantPartner) << wantSent << QString::fromLatin1(followed);
    };
    const QByteArrayList acceptBob{"MESSAGE bob [URLSYNCAccept]alice"};

    // Invitations.
    row("invite accepted", Idle, "", "bob", "[URLSYNCInvite]bob", "yes", On, "bob", acceptBob);
    // Declining keeps the state and the old partner carol, but tells the inviter bob.
    row("invite declined: the inviter hears", Idle, "carol", "bob", "[URLSYNCInvite]bob", "no", Idle, "carol",
        {"MESSAGE bob [URLSYNCTerminate]alice"});
    // The partner is taken from the sender, bob, not from the name carol in the body.
    row("invite judged by its sender, not its text", Idle, "", "bob", "[URLSYNCInvite]carol", "yes", On,
        "bob", acceptBob);
    row("invite marker in any letter case", Idle, "", "bob", "[urlsyncINVITE]bob", "yes", On, "bob",
        acceptBob);
    // A marker only counts at the start of the body.
    row("invite marker inside a text is none", Idle, "", "bob", "hello [URLSYNCInvite]bob", "", Idle, "",
        none);
    // An invitation from the partner of a session already on asks nothing and sends nothing.
    row("invite from the partner while on: no question", On, "bob", "bob", "[URLSYNCInvite]bob", "", On,
        "bob", none);
    // The old partner hears the termination before the new one hears the acceptance.
    row("invite while on with another ends that session", On, "carol", "bob", "[URLSYNCInvite]bob", "yes", On,
        "bob", {"MESSAGE carol [URLSYNCTerminate]alice", "MESSAGE bob [URLSYNCAccept]alice"});
    row("invite while inviting another ends that invitation", Inviting, "carol", "bob", "[URLSYNCInvite]bob",
        "yes", On, "bob", {"MESSAGE carol [URLSYNCTerminate]alice", "MESSAGE bob [URLSYNCAccept]alice"});
    row("invite from the one being invited", Inviting, "bob", "bob", "[URLSYNCInvite]bob", "yes", On, "bob",
        acceptBob);
    // A sender whose name holds a blank is ignored without a question.
    row("invite from a sender no command may name", Idle, "", "bob carol", "[URLSYNCInvite]bob", "", Idle, "",
        none);

    // Acceptances count only while inviting, and only from the one invited.
    row("accept from the invited partner", Inviting, "bob", "bob", "[URLSYNCAccept]bob", "", On, "bob", none);
    row("accept from someone else", Inviting, "bob", "carol", "[URLSYNCAccept]carol", "", Inviting, "bob",
        none);
    // Only the sender counts, so a body naming the partner from someone else changes nothing.
    row("accept naming the partner from someone else", Inviting, "bob", "carol", "[URLSYNCAccept]bob", "",
        Inviting, "bob", none);
    // An acceptance while idle leaves the state and partner as they were.
    row("accept while not inviting", Idle, "bob", "bob", "[URLSYNCAccept]bob", "", Idle, "bob", none);
    row("accept marker inside a text is none", Inviting, "bob", "bob", "ok [URLSYNCAccept]bob", "", Inviting,
        "bob", none);

    // Terminations count only from the partner.
    row("terminate from the partner while on", On, "bob", "bob", "[URLSYNCTerminate]bob", "", Idle, "bob",
        none);
    row("terminate from the partner while inviting", Inviting, "bob", "bob", "[URLSYNCTerminate]bob", "",
        Idle, "bob", none);
    row("terminate naming the partner from someone else", On, "bob", "carol", "[URLSYNCTerminate]bob", "", On,
        "bob", none);

    // Addresses are followed only from the partner of a session that is on, and only to the web.
    row("address from the partner", On, "bob", "bob", "[URLSYNC]https://example.org/page", "", On, "bob",
        none, "https://example.org/page");
    // The sender is matched to the partner ignoring case; the followed address has its scheme and
    // host lower-cased but keeps the path's case.
    row("address in other letter case", On, "bob", "BOB", "[URLSYNC]HTTP://Example.ORG/Page", "", On, "bob",
        none, "http://example.org/Page");
    // The view already shows the address, so it does not navigate.
    row("address of the page shown", On, "bob", "bob", "[URLSYNC]https://example.org/page", "", On, "bob",
        none, "", "https://example.org/page");
    row("address from someone else", On, "bob", "carol", "[URLSYNC]https://example.org/", "", On, "bob",
        none);
    row("address while inviting", Inviting, "bob", "bob", "[URLSYNC]https://example.org/", "", Inviting,
        "bob", none);
    row("address marker inside a text", On, "bob", "bob", "see [URLSYNC]https://example.org/", "", On, "bob",
        none);
    row("file address", On, "bob", "bob", "[URLSYNC]file:///etc/passwd", "", On, "bob", none);
    row("script address", On, "bob", "bob", "[URLSYNC]javascript:alert(1)", "", On, "bob", none);
    // Too long, without a host, with a blank, or malformed: none of these is followed.
    row("overlong address", On, "bob", "bob", "[URLSYNC]" + LongAddress, "", On, "bob", none);
    row("address without a host", On, "bob", "bob", "[URLSYNC]http://", "", On, "bob", none);
    row("address with a blank", On, "bob", "bob", "[URLSYNC]http://example.org/a b", "", On, "bob", none);
    row("malformed address", On, "bob", "bob", "[URLSYNC]http://exa<mple.org/", "", On, "bob", none);
}

void TestBrowserSync::messageFromPeer() {
    QFETCH(TSyncState, state);
    QFETCH(QByteArray, partner);
    QFETCH(QByteArray, sender);
    QFETCH(QByteArray, body);
    QFETCH(QString, answer);
    QFETCH(QString, location);
    QFETCH(TSyncState, wantState);
    QFETCH(QByteArray, wantPartner);
    QFETCH(QByteArrayList, wantSent);
    QFETCH(QString, wantFollowed);

    TSyncFixture s;
    s.Begin(state, partner);
    // A view is made only for rows that give its current address.
    if (!location.isEmpty()) {
        s.browsing.Realize();
        s.view.location = QUrl(location);
    }
    // Something is queued even when no question may be asked, so an unwanted question would get no
    // and would still be counted.
    s.f.prompts.confirmAnswers.enqueue(answer == QLatin1String("yes"));
    const int id = s.f.Receive(sender, body);
    // Skype tells of the same message again once it is read: nothing happens twice.
    s.f.Notify("CHATMESSAGE " + QByteArray::number(id) + " STATUS READ");

    QCOMPARE(s.f.state.SyncState, wantState);
    QCOMPARE(s.f.state.SyncPartner, wantPartner);
    QCOMPARE(s.Messages(), wantSent);
    QCOMPARE(s.view.navigated, wantFollowed.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(wantFollowed)});
    // Exactly one question when the row gives an answer, else none; informs are not counted.
    QCOMPARE(s.Questions(), answer.isEmpty() ? 0 : 1);
    if (!answer.isEmpty())
        QCOMPARE(s.f.prompts.shown.first().text,
                 QString::fromUtf8(sender) +
                     " is inviting you to a Synchronized browser session. Do you accept?");
    // Only for a move into On: the button shows On, and the tab is shown only when the user
    // accepted a question, not for an acceptance from the partner.
    if (wantState == On && state != On) {
        QCOMPARE(s.button, SyncButtonLook(On));
        QCOMPARE(s.tabShows, answer.isEmpty() ? 0 : 1);
    }
    // No exception text reached the log for any row.
    QVERIFY(!s.f.LogLines().contains(QStringLiteral("Exception")));
}

void TestBrowserSync::syncButton_data() {
    QTest::addColumn<TSyncState>("state");
    QTest::addColumn<QByteArray>("partner");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<TSyncState>("wantState");
    QTest::addColumn<QByteArrayList>("wantSent");
    QTest::addColumn<int>("wantQuestions"); // the picker included

    // The question counts toward wantQuestions; no invites nobody, and no partner means the picker
    // opens and is cancelled, which counts as one.
    QTest::newRow("idle, partner known, yes") << Idle << QByteArray("bob") << true << Inviting
                                              << QByteArrayList{"MESSAGE bob [URLSYNCInvite]alice"} << 1;
    QTest::newRow("idle, partner known, no")
        << Idle << QByteArray("bob") << false << Idle << QByteArrayList{} << 1;
    // The picker is cancelled: nobody to ask.
    QTest::newRow("idle, no partner") << Idle << QByteArray() << true << Idle << QByteArrayList{} << 1;
    // While inviting or on, the click ends things without a question.
    QTest::newRow("inviting") << Inviting << QByteArray("bob") << true << Idle
                              << QByteArrayList{"MESSAGE bob [URLSYNCTerminate]alice"} << 0;
    QTest::newRow("on") << On << QByteArray("bob") << true << Idle
                        << QByteArrayList{"MESSAGE bob [URLSYNCTerminate]alice"} << 0;
}

void TestBrowserSync::syncButton() {
    QFETCH(TSyncState, state);
    QFETCH(QByteArray, partner);
    QFETCH(bool, yes);
    QFETCH(TSyncState, wantState);
    QFETCH(QByteArrayList, wantSent);
    QFETCH(int, wantQuestions);

    TSyncFixture s;
    s.Begin(state, partner);
    s.f.prompts.confirmAnswers.enqueue(yes);
    s.sync.btnSyncBrowserClick();
    QCOMPARE(s.f.state.SyncState, wantState);
    // The click never changes the partner.
    QCOMPARE(s.f.state.SyncPartner, partner);
    QCOMPARE(s.Messages(), wantSent);
    QCOMPARE(s.Questions(), wantQuestions);
    // The button shows the state, whatever the click did to its check mark.
    QCOMPARE(s.button, SyncButtonLook(wantState));
    // The question names the partner only when one was known while idle.
    if (!partner.isEmpty() && state == Idle)
        QCOMPARE(s.f.prompts.shown.first().text,
                 QStringLiteral("Would you like to launch a Browser Session with: bob?"));
}

void TestBrowserSync::pickerHandsBackSkypeNames() {
    TSyncFixture s;
    const TXMLContactsListType cache = s.f.settings.ContactCache();
    cache.Item(0)->SetDISPLAYNAME(QStringLiteral("Robert"));
    cache.Item(0)->SetONLINESTATUS(QStringLiteral("ONLINE"));
    // A contact known by a phone number handle is also offered; it sits between the others.
    cache.Add().SetHANDLE(QStringLiteral("+15551234567"));
    // A contact whose label reads like another contact's Skype name is still itself.
    const TXMLUserType impostor = cache.Add();
    impostor.SetHANDLE(QStringLiteral("mallory"));
    impostor.SetDISPLAYNAME(QStringLiteral("carol"));

    // Chosen with no partner yet, from the button: the choices are the Skype users, labels in lower case.
    s.f.prompts.pickAnswers.enqueue(2);
    s.f.prompts.confirmAnswers.enqueue(true);
    s.sync.btnSyncBrowserClick();
    const TContactChoices offered = s.f.prompts.offeredChoices.first();
    QCOMPARE(offered.size(), 3);
    // Labels are lower-cased, while the partner shown below keeps the stored display name.
    QCOMPARE(offered.at(0).label, QStringLiteral("robert"));
    QCOMPARE(offered.at(2).label, QStringLiteral("carol"));
    // The chosen contact's handle becomes the partner, not its label.
    QCOMPARE(s.f.state.SyncPartner, QByteArray("mallory"));
    QCOMPARE(s.partnerShown, (QPair<QString, int>{QStringLiteral("carol"), 10}));
    QCOMPARE(s.Messages(), QByteArrayList{"MESSAGE mallory [URLSYNCInvite]alice"});

    // Another partner while inviting: the invitation is withdrawn first.
    s.f.prompts.pickAnswers.enqueue(0);
    s.sync.btnChangeUsernameClick();
    QCOMPARE(s.f.state.SyncPartner, QByteArray("bob"));
    QCOMPARE(s.f.state.SyncState, Idle);
    QCOMPARE(s.partnerShown, (QPair<QString, int>{QStringLiteral("Robert"), 6}));
    QCOMPARE(s.Messages().last(), QByteArray("MESSAGE mallory [URLSYNCTerminate]alice"));

    // Cancelled: the partner stays.
    s.sync.btnChangeUsernameClick();
    QCOMPARE(s.f.state.SyncPartner, QByteArray("bob"));
}

void TestBrowserSync::addressesGoBothWaysWithoutEcho() {
    TSyncFixture s;
    // While inviting, a completed page is not sent.
    s.Begin(Inviting, "bob");
    s.browsing.Realize();
    s.view.Complete(QStringLiteral("https://example.org/mine"));
    QCOMPARE(s.Messages(), QByteArrayList{}); // not while inviting
    s.f.Receive("bob", "[URLSYNCAccept]bob");
    QCOMPARE(s.f.state.SyncState, On);

    // The partner's page is followed and, once reached, not sent back.
    const int first = s.f.Receive("bob", "[URLSYNC]https://example.org/p");
    QCOMPARE(s.view.navigated, QList<QUrl>{QUrl("https://example.org/p")});
    QCOMPARE(s.sync.LastSyncURLReceived(), QStringLiteral("https://example.org/p"));
    // Completing the followed address sends nothing back.
    s.view.Complete(QStringLiteral("https://example.org/p"));
    QCOMPARE(s.Messages(), QByteArrayList{});

    // The user's own page goes to the partner once, however many times it completes.
    s.view.Complete(QStringLiteral("https://example.org/q"));
    // Differs from the page before only in letter case, so nothing more is sent.
    s.view.Complete(QStringLiteral("https://example.org/Q"));
    QCOMPARE(s.Messages(), QByteArrayList{"MESSAGE bob [URLSYNC]https://example.org/q"});

    // A followed address that redirects: the address reached goes back once; going back later to the
    // address received is the user's own navigation, and is sent.
    s.f.Receive("bob", "[URLSYNC]http://example.org/r");
    s.view.Complete(QStringLiteral("https://example.org/r"));
    s.view.Complete(QStringLiteral("https://example.org/r"));
    QCOMPARE(s.Messages().mid(1), QByteArrayList{"MESSAGE bob [URLSYNC]https://example.org/r"});
    // After 6000 on the clock, reaching the received address itself counts as the user's own
    // navigation.
    s.f.clock.Advance(6000);
    s.view.Complete(QStringLiteral("http://example.org/r"));
    QCOMPARE(s.Messages().last(), QByteArray("MESSAGE bob [URLSYNC]http://example.org/r"));

    // P, Q and back to P within the hold: the second P is held.
    s.f.clock.Advance(6000);
    s.f.transport.sent.clear();
    s.view.Complete(QStringLiteral("https://example.org/p"));
    s.view.Complete(QStringLiteral("https://example.org/q"));
    s.view.Complete(QStringLiteral("https://example.org/p"));
    QCOMPARE(s.Messages(), (QByteArrayList{"MESSAGE bob [URLSYNC]https://example.org/p",
                                           "MESSAGE bob [URLSYNC]https://example.org/q"}));
    // The held second p leaves p as the last address sent.
    QCOMPARE(s.sync.LastSyncURLSent(), QStringLiteral("https://example.org/p"));

    // A refused address is logged with its reason.
    s.f.Receive("bob", "[URLSYNC]file:///etc/passwd");
    QVERIFY(s.SyncLog().contains(
        "Browser sync: address from bob ignored (not an http or https address): file:///etc/passwd"));
    // The refused address adds nothing, so only p and r were followed.
    QCOMPARE(s.view.navigated.size(), 2);

    // A Skype started afresh numbers its messages anew: the same number with another text is news.
    s.f.Notify("CHATMESSAGE " + QByteArray::number(first) + " BODY [URLSYNC]https://example.org/again");
    QCOMPARE(s.view.navigated.last(), QUrl("https://example.org/again"));
}

void TestBrowserSync::oneInvitationQuestionAtATime() {
    TOpenQuestion prompts;
    TSyncFixture s;
    // A second sync on the open-question prompts is assigned to the same intake slot.
    TBrowserSync sync{s.f.settings, s.f.state, s.f.contacts, s.f.sentMessages, s.browsing, prompts, s.f.log};
    sync.AssignTo(s.f.responder.Sync);
    int carol = 0;
    // carol's invitation arrives while bob's question is open; its number is kept for the later
    // notification.
    prompts.whileOpen = [&] { carol = s.f.Receive("carol", "[URLSYNCInvite]carol"); };

    const int bob = s.f.Receive("bob", "[URLSYNCInvite]bob");
    QCOMPARE(prompts.asked, 1);
    QVERIFY(s.SyncLog().contains("Browser sync: invitation from carol ignored: another one is being asked"));
    // Declined: bob hears; carol, never asked, hears nothing.
    QCOMPARE(s.Messages(), QByteArrayList{"MESSAGE bob [URLSYNCTerminate]alice"});
    // Later notifications of both messages ask nothing.
    s.f.Notify("CHATMESSAGE " + QByteArray::number(bob) + " STATUS READ");
    s.f.Notify("CHATMESSAGE " + QByteArray::number(carol) + " STATUS READ");
    QCOMPARE(prompts.asked, 1);
    // A new invitation is asked again.
    s.f.Receive("carol", "[URLSYNCInvite]carol");
    QCOMPARE(prompts.asked, 2);
}

void TestBrowserSync::withdrawnInvitationIsNotAnswered() {
    TOpenQuestion prompts;
    // The user's yes comes after bob's withdrawal, so no acceptance goes out and the tab is not
    // shown.
    prompts.answer = true; // the user says yes after bob has given up
    TSyncFixture s;
    TBrowserSync sync{s.f.settings, s.f.state, s.f.contacts, s.f.sentMessages, s.browsing, prompts, s.f.log};
    sync.AssignTo(s.f.responder.Sync);
    prompts.whileOpen = [&] {
        s.f.Receive("carol", "[URLSYNCTerminate]carol"); // not the inviter: changes nothing
        s.f.Receive("bob", "[URLSYNCTerminate]bob");
    };

    s.f.Receive("bob", "[URLSYNCInvite]bob");
    QCOMPARE(prompts.asked, 1);
    QVERIFY(s.SyncLog().contains("Browser sync: bob withdrew the invitation"));
    QCOMPARE(s.Messages(), QByteArrayList{});
    QCOMPARE(s.f.state.SyncState, Idle);
    QCOMPARE(s.tabShows, 0);
}

void TestBrowserSync::partnerAnswersInsideTheSend() {
    TSyncFixture s;
    // The acceptance is received during the click's send; the final On shows it is not lost when
    // the click finishes.
    AnswerInvitationsInsideTheSend(s, "[URLSYNCAccept]bob");
    s.Begin(Idle, "bob");
    s.f.prompts.confirmAnswers.enqueue(true);
    s.sync.btnSyncBrowserClick();
    QCOMPARE(s.f.state.SyncState, On);
    QCOMPARE(s.button, SyncButtonLook(On));

    TSyncFixture declined;
    // A decline received during the send leaves the state Idle.
    AnswerInvitationsInsideTheSend(declined, "[URLSYNCTerminate]bob");
    declined.Begin(Idle, "bob");
    declined.f.prompts.confirmAnswers.enqueue(true);
    declined.sync.btnSyncBrowserClick();
    QCOMPARE(declined.f.state.SyncState, Idle);
    QCOMPARE(declined.button, SyncButtonLook(Idle));
}

// The inviter hears of a decline; an ended session or a decline while another invitation is being
// asked is only logged, so no second question opens.
void TestBrowserSync::declinedInvitationIsTold() {
    // Expected text of the notice telling the user that bob declined.
    const QString told = QStringLiteral("bob declined your invitation to a Synchronized browser session.");
    TSyncFixture inviting;
    inviting.Begin(Inviting, "bob");
    inviting.f.Receive("bob", "[URLSYNCTerminate]bob");
    QCOMPARE(inviting.f.state.SyncState, Idle);
    QCOMPARE(inviting.Shown("inform"), QStringList{told});
    QVERIFY(inviting.SyncLog().contains(QStringLiteral("Browser sync: bob declined the invitation")));

    // Ending a session that was on tells the user nothing.
    TSyncFixture ended;
    ended.Begin(On, "bob");
    ended.f.Receive("bob", "[URLSYNCTerminate]bob");
    QCOMPARE(ended.f.state.SyncState, Idle);
    QCOMPARE(ended.Shown("inform"), QStringList{});

    TSyncFixture asked;
    asked.Begin(Inviting, "bob");
    TOpenQuestion question;
    TBrowserSync sync{asked.f.settings, asked.f.state, asked.f.contacts, asked.f.sentMessages,
                      asked.browsing,   question,      asked.f.log};
    sync.AssignTo(asked.f.responder.Sync);
    question.whileOpen = [&] { asked.f.Receive("bob", "[URLSYNCTerminate]bob"); };
    // bob's termination arrives while carol's question is open, so it is only logged: no notice,
    // and the state goes to Idle.
    asked.f.Receive("carol", "[URLSYNCInvite]carol");
    QCOMPARE(question.asked, 1);
    QCOMPARE(question.informed, 0);
    QCOMPARE(asked.f.state.SyncState, Idle);

    TSyncFixture inside;
    // A decline received during the click's send is still told once.
    AnswerInvitationsInsideTheSend(inside, "[URLSYNCTerminate]bob");
    inside.Begin(Idle, "bob");
    inside.f.prompts.confirmAnswers.enqueue(true);
    inside.sync.btnSyncBrowserClick();
    QCOMPARE(inside.Shown("inform"), QStringList{told});
}

QTEST_GUILESS_MAIN(TestBrowserSync)
#include "tst_browsersync.moc"
