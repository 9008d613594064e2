// The contact book over the D-Bus link against skypesim, and the people skypesim plays for the
// contacts and the auto-responder: friends added and removed, strangers, group chats, messages the
// user types, raw notifications.

#include "SkypeSimProcess.h"

#include "TestDoubles.h"
#include "contacts/ContactBook.h"
#include "platform/linux/DBusSkypeTransport.h"
#include "settings/SettingsStore.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Orvi's side of the link: the component on the D-Bus transport, the contact book on it, and every
// text Skype sent (replies and notifications) in order.
struct TLink {
    // Members are built in declaration order, so dir exists before settings and log take their
    // file paths from it, and logSwitch exists before log; reordering the fields below would hand
    // them an unbuilt object.
    TLink()
        : transport("OrviTest"), skype(transport),
          settings(TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")}),
          log(logSwitch, dir.filePath("Debug.log")) {
        // Settings are loaded before the contact book is made, so the book starts from the loaded
        // settings; this is why book is a pointer filled in here rather than a plain member.
        settings.Load();
        book = std::make_unique<TContactBook>(settings, skype, log);
        // Every text from Skype is appended in arrival order; Ask and the Received checks read
        // this list. The lambdas capture this, so a TLink must stay where it was built.
        skype.OnCopyData = [this](const QByteArray &text) { received.append(text); };
        // Search results and user answers from the component go straight to the contact book, as
        // the main window would route them.
        skype.OnSearchResult = [this](TSkypeSearchType type, QList<QByteArray> list) {
            book->SearchResult(type, list);
        };
        skype.OnUserInfo = [this](const QByteArray &user, TSkypeUserProperty property,
                                  const QByteArray &data) { book->UserInfo(user, property, data); };
    }
    // Sends a command and returns the reply Skype gave while taking it.
    QByteArray Ask(const QByteArray &command) {
        // Ask counts the texts before sending; the tests expect Skype's answer to arrive during
        // SendCommand, so it lands at that index. For example, with 5 texts already held the reply
        // is received[5]; a failed send or no new text gives "no reply", which fails the
        // comparison.
        const qsizetype before = received.size();
        return skype.SendCommand(command) && received.size() > before ? received.at(before) : "no reply";
    }
    // A handle not in the cache gives -1, as the removal test expects.
    int Find(const QString &handle) const { return book->FindContactByHandle(handle); }
    TXMLUserType Entry(const QString &handle) const {
        // An unknown handle yields a default-built entry, so a field check on it fails as a
        // mismatch.
        return settings.ContactCache().Item(Find(handle)).value_or(TXMLUserType());
    }

    QTemporaryDir dir;
    TDBusSkypeTransport transport;
    TSkypeControl skype;
    TSettingsStore settings;
    TMemoryLogSwitch logSwitch;
    TTraceLog log;
    std::unique_ptr<TContactBook> book;
    QByteArrayList received;
};
} // namespace

class TestContactsSkypeSim : public QObject {
    Q_OBJECT

private:
    // The private session bus is started once for the whole run; the simulator and the link are
    // rebuilt for each test.
    TPrivateSessionBus Bus;
    std::unique_ptr<TSkypeSimProcess> Sim;
    std::unique_ptr<TLink> Link;

    // An error reply becomes "error: " plus its message, which the tests match with startsWith;
    // success gives the first returned argument as text, or an empty string when nothing is
    // returned.
    QString Control(const QString &method, const QVariantList &arguments = {}) {
        const QDBusMessage reply = Sim->Control(method, arguments);
        if (reply.type() != QDBusMessage::ReplyMessage) return "error: " + reply.errorMessage();
        return reply.arguments().isEmpty() ? QString() : reply.arguments().constFirst().toString();
    }
    bool Received(const QByteArray &text) const { return Link->received.contains(text); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(Bus.Start()); }

    // Each test gets a fresh simulator with 40 generated friends, started before the link so that
    // attaching can reach it.
    void init() {
        QJsonObject scenario = TSkypeSimProcess::Scenario();
        scenario["generateContacts"] = 40;
        Sim = std::make_unique<TSkypeSimProcess>();
        QVERIFY(Sim->Start(scenario));
        Link = std::make_unique<TLink>();
        // Attach must answer 1 at once, but Attached only turns true later over the bus, hence the
        // QTRY wait before the protocol handshake.
        QCOMPARE(Link->skype.Attach(4), 1);
        QTRY_VERIFY(Link->skype.Attached);
        QCOMPARE(Link->Ask("PROTOCOL 4"), "PROTOCOL 4");
    }
    // The link is released first, while the simulator it talks to is still running.
    void cleanup() {
        Link.reset();
        Sim.reset();
    }

    void friendsListFillsTheCache() {
        QSignalSpy requested(Link->book.get(), &TContactBook::FriendsRequested);
        Link->skype.Search(stFriends, {});
        // The contact book signals FriendsRequested once it has asked for the list; the wait
        // allows up to ten seconds.
        QVERIFY(requested.wait(10000));
        // 43 is the 40 generated friends plus the three the SEARCH FRIENDS list shows besides
        // them: carol, bob and a phone number.
        QCOMPARE(Link->settings.ContactCache().Count(), 43);
        // Every answer came back inside its own send.
        QCOMPARE(Link->Entry("carol").DISPLAYNAME(), "Caro");
        QCOMPARE(Link->Entry("bob").FULLNAME(), "Bob Smith");
        QCOMPARE(Link->Entry("bob").ONLINESTATUS(), "OFFLINE");
        QCOMPARE(Link->Entry("friend40").DISPLAYNAME(), "Friend 40");
        // Looking up "FRIEND7" finds friend7's entry, so handle lookup ignores case.
        QCOMPARE(Link->Entry("FRIEND7").FULLNAME(), "Generated Friend 7");
        QCOMPARE(Link->Entry("friend6").ONLINESTATUS(), "ONLINE");
        QCOMPARE(Link->Entry("friend7").ONLINESTATUS(), "AWAY");
    }

    void friendsAddedAndRemovedDuringTheRun() {
        QSignalSpy requested(Link->book.get(), &TContactBook::FriendsRequested);
        Link->skype.Search(stFriends, {});
        QVERIFY(requested.wait(10000));
        // Success returns nothing, so the empty string is the expected answer; the cache change
        // arrives later, hence QTRY.
        QCOMPARE(Control("AddFriend", {"dave", "Dave Brown"}), QString());
        QTRY_COMPARE(Link->Entry("dave").FULLNAME(), "Dave Brown");
        QCOMPARE(Control("RemoveFriend", {"bob"}), QString());
        QTRY_COMPARE(Link->Find("bob"), -1);
        // Removing a friend twice and adding an existing friend are both refused by the simulator.
        QVERIFY(Control("RemoveFriend", {"bob"}).startsWith("error: "));
        QVERIFY(Control("AddFriend", {"carol", ""}).startsWith("error: "));
        // Skype's own list agrees; a removed friend is still a known user.
        QVERIFY(Link->Ask("SEARCH FRIENDS").startsWith("USERS carol, +15551234567, friend1, "));
        QVERIFY(Link->Ask("SEARCH FRIENDS").endsWith(", friend40, dave"));
        QCOMPARE(Link->Ask("GET USER bob BUDDYSTATUS"), "USER bob BUDDYSTATUS 1");
        // Added again: known at once.
        QCOMPARE(Control("AddFriend", {"bob", ""}), QString());
        QTRY_COMPARE(Link->Entry("bob").FULLNAME(), "Bob Smith");
    }

    void strangersAndGroupChatsWrite() {
        // StrangerWrites refuses a friend and ContactWrites refuses a non-friend; each successful
        // call returns the new message id.
        QVERIFY(Control("StrangerWrites", {"bob", "hi"}).startsWith("error: "));
        QVERIFY(Control("ContactWrites", {"zed", "hi"}).startsWith("error: "));
        const QString stranger = Control("StrangerWrites", {"zed", "who is this?"});
        // The RECEIVED notification comes over the bus after the call returns, so it is awaited.
        QTRY_VERIFY(Received("CHATMESSAGE " + stranger.toUtf8() + " STATUS RECEIVED"));
        const QByteArray id = stranger.toUtf8();
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + id + " FROM_HANDLE"),
                 "CHATMESSAGE " + id + " FROM_HANDLE zed");
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + id + " BODY"), "CHATMESSAGE " + id + " BODY who is this?");
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + id + " STATUS"), "CHATMESSAGE " + id + " STATUS RECEIVED");
        // Only the leading digit of the timestamp is checked, not its value.
        QVERIFY(Link->Ask("GET CHATMESSAGE " + id + " TIMESTAMP")
                    .startsWith("CHATMESSAGE " + id + " TIMESTAMP 1"));
        QCOMPARE(Link->Ask("GET USER zed BUDDYSTATUS"), "USER zed BUDDYSTATUS 0");
        QVERIFY(!Link->Ask("SEARCH FRIENDS").contains("zed"));

        // A group chat with only one other member is refused; with two its name starts with
        // "#alice/$".
        QVERIFY(Control("CreateGroupChat", {QStringList{"bob"}}).startsWith("error: "));
        const QByteArray chat = Control("CreateGroupChat", {QStringList{"bob", "carol"}}).toUtf8();
        QVERIFY(chat.startsWith("#alice/$"));
        QVERIFY(Control("ChatWrites", {QString(chat), "dave", "hi"}).startsWith("error: "));
        // The writer is given as "Carol" yet FROM_HANDLE reports "carol", so the simulator matches
        // chat members ignoring case; "dave" is no member and is refused.
        const QByteArray said = Control("ChatWrites", {QString(chat), "Carol", "hello all"}).toUtf8();
        QTRY_VERIFY(Received("CHATMESSAGE " + said + " STATUS RECEIVED"));
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + said + " CHATNAME"),
                 "CHATMESSAGE " + said + " CHATNAME " + chat);
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + said + " FROM_HANDLE"),
                 "CHATMESSAGE " + said + " FROM_HANDLE carol");
        QCOMPARE(Link->Ask("GET CHAT " + chat + " MEMBERS"), "CHAT " + chat + " MEMBERS alice bob carol");
        QCOMPARE(Link->Ask("GET CHAT " + chat + " STATUS"), "CHAT " + chat + " STATUS MULTI_SUBSCRIBED");
        QCOMPARE(Link->Ask("GET CHAT #nochat MEMBERS"), "ERROR 105 Invalid chat name");
    }

    void theUsersOwnMessagesWalkFromSendingToSent() {
        // UserTypes plays the user typing in Skype itself; the message must report SENDING before
        // SENT and come from alice.
        const QByteArray typed = Control("UserTypes", {"bob", "typed at Skype"}).toUtf8();
        QTRY_VERIFY(Received("CHATMESSAGE " + typed + " STATUS SENT"));
        QVERIFY(Link->received.indexOf("CHATMESSAGE " + typed + " STATUS SENDING") <
                Link->received.indexOf("CHATMESSAGE " + typed + " STATUS SENT"));
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + typed + " FROM_HANDLE"),
                 "CHATMESSAGE " + typed + " FROM_HANDLE alice");

        // A MESSAGE command is answered at once with SENDING; SENT follows as a separate
        // notification.
        const QByteArray reply = Link->Ask("MESSAGE bob [Auto Response]: away");
        QVERIFY(reply.startsWith("CHATMESSAGE ") && reply.endsWith(" STATUS SENDING"));
        // The id is the second word: from "CHATMESSAGE 12 STATUS SENDING" it takes "12".
        const QByteArray sent = reply.split(' ').at(1);
        QTRY_VERIFY(Received("CHATMESSAGE " + sent + " STATUS SENT"));
        QCOMPARE(Link->Ask("GET CHATMESSAGE " + sent + " BODY"),
                 "CHATMESSAGE " + sent + " BODY [Auto Response]: away");
        // The simulator's Commands list records what it was sent, proving the MESSAGE text reached
        // it unchanged.
        const QDBusMessage commands = Sim->Control("Commands");
        QVERIFY(commands.arguments().value(0).toStringList().contains("MESSAGE bob [Auto Response]: away"));
    }

    void rawNotificationsArriveAsGiven() {
        // The same notification twice must arrive twice, not merged into one.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(Control("RawNotify", {"USER bob NROF_AUTHED_BUDDIES 3"}), QString());
        QCOMPARE(Control("RawNotify", {"CHATMESSAGE 999 STATUS RECEIVED"}), QString());
        // Waiting on the last notification is enough; the two sent before it are counted
        // afterwards, relying on delivery in order.
        QTRY_COMPARE(Link->received.count("CHATMESSAGE 999 STATUS RECEIVED"), 1);
        QCOMPARE(Link->received.count("USER bob NROF_AUTHED_BUDDIES 3"), 2);
    }

    void callEndedWithTwoBlanks() {
        const QByteArray id = Control("Ring", {"bob"}).toUtf8();
        QCOMPARE(Link->Ask("SET CALL " + id + " STATUS INPROGRESS"), "CALL " + id + " STATUS INPROGRESS");
        // Two blanks before FINISHED still give a reply with one blank.
        QCOMPARE(Link->Ask("SET CALL " + id + " STATUS  FINISHED"), "CALL " + id + " STATUS FINISHED");
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestContactsSkypeSim)
#include "tst_contacts_skypesim.moc"
