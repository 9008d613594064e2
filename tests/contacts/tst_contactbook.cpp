// The contact cache through the fake Skype link: friends results, user properties into the cache and
// the profile record, friends added and removed during the run, the lookups, the status images and
// the choices every picker offers.

#include "FakeSkypeTransport.h"
#include "ScriptedPrompts.h"
#include "TestDoubles.h"

#include "contacts/ContactBook.h"
#include "settings/SettingsStore.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Every attach and notification in these tests is delivered for this one window, so the link sees
// a single session throughout.
const TSkypeWindow Window = QStringLiteral(":1.7");

// Builds the exact request sequence the book is expected to send: for each name in order, three
// GET USER commands, DISPLAYNAME, then FULLNAME, then ONLINESTATUS. For example, {"bob"} gives
// "GET USER bob DISPLAYNAME", "GET USER bob FULLNAME", "GET USER bob ONLINESTATUS".
QList<QByteArray> PropertyRequests(const QList<QByteArray> &names) {
    QList<QByteArray> requests;
    for (const QByteArray &name : names)
        for (const char *property : {"DISPLAYNAME", "FULLNAME", "ONLINESTATUS"})
            requests.append("GET USER " + name + ' ' + property);
    return requests;
}

// The contact book on an attached Skype link over the fake transport, with its events wired the way
// the main window wires them.
struct TBookFixture {
    // Members are built in declaration order, not initializer order. The initializers here use
    // dir, transport and logSwitch, which are all declared before the members that take them.
    TBookFixture()
        : settings(TSettingsLocations{dir.filePath("Settings.xml"), dir.filePath("bare/Settings.xml")}),
          skype(transport), log(logSwitch, dir.filePath("Debug.log")) {
        // The store is loaded before the book is made, so the book starts on the loaded settings.
        settings.Load();
        book = std::make_unique<TContactBook>(settings, skype, log);
        // These two callbacks route the link's parsed friends results and user properties into the
        // book. Without them the book would see only what it polls itself.
        skype.OnSearchResult = [this](TSkypeSearchType type, QList<QByteArray> list) {
            book->SearchResult(type, list);
        };
        skype.OnUserInfo = [this](const QByteArray &user, TSkypeUserProperty property,
                                  const QByteArray &data) { book->UserInfo(user, property, data); };
        // Attach plus the protocol notification put the link in use. Anything the handshake sent
        // is then cleared, so each test compares only the commands its own steps cause.
        transport.DeliverAttach(Window, SkypeAttachStatus::Success);
        Notify("PROTOCOL 4");
        transport.sent.clear();
    }
    void Notify(const QByteArray &text) { transport.DeliverNotification(Window, text); }
    // Delivers a friends result and waits until every property request has gone out.
    bool Friends(const QByteArray &result) {
        // The spy exists before the notification, so an emission made inside Notify is counted.
        // count() covers requests sent synchronously, and wait() covers ones sent later, as with
        // the long list. The result is false after a 10 s timeout.
        QSignalSpy requested(book.get(), &TContactBook::FriendsRequested);
        Notify(result);
        return requested.count() > 0 || requested.wait(10000);
    }
    // Used only with indices the test has already made sure exist in the cache.
    TXMLUserType Entry(int index) const { return settings.ContactCache().Item(index).value(); }
    // Lists handles in the order Choices gives them, which the tests treat as the cache's order.
    QStringList Handles() const {
        QStringList handles;
        for (const TContactChoice &choice : book->Choices())
            handles.append(QString::fromUtf8(choice.handle));
        return handles;
    }
    // Reads the whole debug log written by the trace log. It yields an empty string if the file
    // cannot be opened.
    QString LogText() const {
        QFile file(dir.filePath("Debug.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    TSettingsStore settings;
    FakeSkypeTransport transport;
    TSkypeControl skype;
    TMemoryLogSwitch logSwitch;
    TTraceLog log;
    std::unique_ptr<TContactBook> book;
};

// Skype's answers to the property requests, given while each request is being taken.
QList<QByteArray> AnswerFromWorld(const QByteArray &command) {
    // Answers are handed back by the transport while the command is still being sent, so they
    // reach the book inside its own send.
    static const QHash<QByteArray, QByteArray> world = {
        {"bob DISPLAYNAME", ""},           {"bob FULLNAME", "Bob Smith"},
        {"bob ONLINESTATUS", "ONLINE"},    {"carol DISPLAYNAME", "Caro"},
        {"carol FULLNAME", "Carol Jones"}, {"carol ONLINESTATUS", "AWAY"},
        {"dave DISPLAYNAME", ""},          {"dave FULLNAME", ""},
        {"dave ONLINESTATUS", "OFFLINE"}};
    // Commands other than GET USER get no answer. The key drops the 9 characters of "GET USER ",
    // e.g. "GET USER carol FULLNAME" becomes "carol FULLNAME" and is answered "USER carol FULLNAME
    // Carol Jones". An empty value gives "USER bob DISPLAYNAME" with no trailing space, and an
    // unknown key gets an error line.
    if (!command.startsWith("GET USER ")) return {};
    const QByteArray key = command.mid(9);
    if (!world.contains(key)) return {"ERROR 26 Invalid user handle"};
    const QByteArray value = world.value(key);
    return {"USER " + key + (value.isEmpty() ? QByteArray() : ' ' + value)};
}
} // namespace

// Each slot builds its own fixture, so no cache, settings or sent list carries over between tests.
class TestContactBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Nothing answers here, so the cache holds the three handles without properties. Requests
    // follow the result's order, and PendingRequests being 0 means all nine were sent.
    void friendsResultAsksThreePropertiesOfEachInOrder() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob, carol, dave"));
        QCOMPARE(f.transport.SentTexts(), PropertyRequests({"bob", "carol", "dave"}));
        QCOMPARE(f.Handles(), (QStringList{"bob", "carol", "dave"}));
        QCOMPARE(f.book->PendingRequests(), 0);
    }

    // With answers given inside each send, all 9 requests (3 names × 3 properties) are done when
    // Friends returns. Labels prefer the display name, then the full name, then the handle: bob's
    // display name is empty, so he shows as "Bob Smith", and dave has both empty, so he shows as
    // "dave". ONLINE, AWAY and OFFLINE map to 6, 7 and 5.
    void answersGivenInsideTheSendFillTheCache() {
        TBookFixture f;
        f.transport.autoReply = AnswerFromWorld;
        QVERIFY(f.Friends("USERS bob, carol, dave"));
        QCOMPARE(f.transport.sent.size(), 9);
        QCOMPARE(f.Entry(0).FULLNAME(), "Bob Smith");
        QCOMPARE(f.Entry(1).DISPLAYNAME(), "Caro");
        QCOMPARE(f.Entry(1).ONLINESTATUS(), "AWAY");
        const TContactChoices choices = f.book->Choices();
        QCOMPARE(choices.at(0).label, "Bob Smith");
        QCOMPARE(choices.at(0).imageIndex, 6);
        QCOMPARE(choices.at(1).label, "Caro");
        QCOMPARE(choices.at(1).imageIndex, 7);
        QCOMPARE(choices.at(2).label, "dave");
        QCOMPARE(choices.at(2).imageIndex, 5);
    }

    // The reply to bob's first request is a new list. The book drops the old one, so bob's two
    // other requests and dave's three never go out, and only carol's three follow. QTRY allows
    // carol's requests to go out after Friends returns.
    void aNewFriendsResultWhileAnsweringReplacesTheCache() {
        TBookFixture f;
        // Skype reports a changed friends list while it takes the first request of the old one.
        f.transport.autoReply = [](const QByteArray &command) {
            return command == "GET USER bob DISPLAYNAME" ? QList<QByteArray>{"USERS carol"}
                                                         : AnswerFromWorld(command);
        };
        QVERIFY(f.Friends("USERS bob, dave"));
        QTRY_COMPARE(f.book->PendingRequests(), 0);
        QCOMPARE(f.Handles(), QStringList{"carol"});
        QCOMPARE(f.Entry(0).FULLNAME(), "Carol Jones");
        QCOMPARE(f.transport.SentTexts(),
                 QList<QByteArray>{"GET USER bob DISPLAYNAME"} + PropertyRequests({"carol"}));
    }

    // The second, empty result clears the cache. Every lookup then returns -1 for every text, the
    // empty string included. The only requests sent are bob's, from the first result.
    void emptyResultLeavesAnEmptyCache() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob"));
        QVERIFY(f.Friends("USERS"));
        QCOMPARE(f.settings.ContactCache().Count(), 0);
        for (const QString text : {"bob", "Bob Smith", ""}) {
            QCOMPARE(f.book->FindContactByHandle(text), -1);
            QCOMPARE(f.book->FindContactByDisplayName(text), -1);
            QCOMPARE(f.book->FindContactByFullName(text), -1);
            QCOMPARE(f.book->ResolveContact(text), -1);
        }
        QCOMPARE(f.transport.SentTexts(), PropertyRequests({"bob"}));
    }

    // A CALLS result is split into ids and handed to OnCallsResult. A CHATS result is handled too,
    // but neither touches the cache. The short wait gives any deferred send a chance to appear
    // before asserting none did.
    void callsResultLeavesTheCacheAndGoesToTheCallTracker() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob, carol"));
        QList<QByteArray> calls;
        f.book->OnCallsResult = [&](const QList<QByteArray> &ids) { calls = ids; };
        f.transport.sent.clear();
        f.Notify("CALLS 12, 13");
        f.Notify("CHATS #alice/$bob;1");
        QCOMPARE(calls, (QList<QByteArray>{"12", "13"}));
        QCOMPARE(f.Handles(), (QStringList{"bob", "carol"}));
        QTest::qWait(20);
        QVERIFY(f.transport.sent.isEmpty());
    }

    // The handle match ignores case, so "BOB" updates bob. The value after the property word is
    // kept verbatim, double space included.
    void userNotificationsUpdateByHandleInAnyCase() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob, carol"));
        f.Notify("USER BOB ONLINESTATUS ONLINE");
        f.Notify("USER carol FULLNAME Carol  Jones-Smith");
        QCOMPARE(f.Entry(0).ONLINESTATUS(), "ONLINE");
        QCOMPARE(StatusImageIndex(f.Entry(0).ONLINESTATUS()), 6);
        QCOMPARE(f.Entry(1).FULLNAME(), "Carol  Jones-Smith");
        // Someone who is not a contact: the cache never grows from property notifications.
        f.Notify("USER zed FULLNAME Zed");
        QCOMPARE(f.Handles(), (QStringList{"bob", "carol"}));
        QCOMPARE(f.book->FindContactByHandle("CAROL"), 1);
    }

    // NROF_AUTHED_BUDDIES is unknown, and FULLNAMES is not FULLNAME. Neither changes the cache
    // entry or the profile record, and the value "3" never becomes a handle.
    void unknownPropertyWordIsStoredNowhere() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob"));
        f.settings.SecondContactList().Add().SetHANDLE("bob");
        f.Notify("USER bob NROF_AUTHED_BUDDIES 3");
        f.Notify("USER bob FULLNAMES Robert");
        QCOMPARE(f.Entry(0).HANDLE(), "bob");
        QCOMPARE(f.Entry(0).FULLNAME(), QString());
        QCOMPARE(f.settings.SecondContactList().Item(0)->HANDLE(), "bob");
        QCOMPARE(f.book->FindContactByHandle("bob"), 0);
        QCOMPARE(f.book->FindContactByHandle("3"), -1);
        // The word HANDLE itself is the property's own word and is stored, but only as a name of the
        // same user: the name is the entry's key, and an empty answer or another name would lose it.
        f.Notify("USER bob HANDLE Bob");
        QCOMPARE(f.Entry(0).HANDLE(), "Bob");
        // An empty value and another user's name both leave "Bob" in the cache and the profile
        // record. Lookup by "bob" still finds index 0 because handle lookups ignore case.
        f.Notify("USER bob HANDLE ");
        f.Notify("USER bob HANDLE carol");
        QCOMPARE(f.Entry(0).HANDLE(), "Bob");
        QCOMPARE(f.settings.SecondContactList().Item(0)->HANDLE(), "Bob");
        QCOMPARE(f.book->FindContactByHandle("bob"), 0);
    }

    // The stranger rule trusts the cache only once it holds the friends list of the user in force.
    void friendsListKnownOnlyForTheOwnerInForce() {
        TBookFixture f;
        // With owner alice, neither a BUDDYSTATUS addition nor a CALLS result marks the list
        // known. Only a USERS result does, and it emits FriendsListArrived once.
        f.settings.SelectOwner("alice");
        QSignalSpy arrived(f.book.get(), &TContactBook::FriendsListArrived);
        QVERIFY(!f.book->FriendsListKnown());
        f.Notify("USER dave BUDDYSTATUS 3"); // a friend added before the list is no list
        QVERIFY(!f.book->FriendsListKnown());
        f.Notify("CALLS 12");
        QVERIFY(!f.book->FriendsListKnown());
        QCOMPARE(arrived.count(), 0);
        f.Notify("USERS");
        QVERIFY(f.book->FriendsListKnown()); // an empty list is a list
        QCOMPARE(arrived.count(), 1);
        // The owner comparison ignores case. Switching to bob and emptying the working stores
        // makes the list unknown until bob's own result arrives, which emits a second time.
        f.settings.SelectOwner("ALICE");
        QVERIFY(f.book->FriendsListKnown());
        f.settings.SelectOwner("bob");
        f.settings.EmptyWorkingStores();
        QVERIFY(!f.book->FriendsListKnown());
        QVERIFY(f.Friends("USERS carol"));
        QVERIFY(f.book->FriendsListKnown());
        QCOMPARE(arrived.count(), 2);
    }

    void propertyWordKnownHoldsAcrossNestedNotifications() {
        TBookFixture f;
        // While the handler of a known word sends, Skype answers with an unknown word.
        f.transport.autoReply = [](const QByteArray &) {
            return QList<QByteArray>{"USER bob NROF_AUTHED_BUDDIES 3"};
        };
        QList<bool> seen;
        f.skype.OnUserInfo = [&](const QByteArray &, TSkypeUserProperty property, const QByteArray &) {
            seen.append(f.skype.PropertyWordKnown());
            if (property == upFullname) {
                f.skype.SendCommand("GET USER bob NROF_AUTHED_BUDDIES");
                seen.append(f.skype.PropertyWordKnown());
            }
        };
        f.Notify("USER bob FULLNAME Bob");
        // Known for FULLNAME, unknown inside the nested notification, and known again once the
        // nested send has returned to the FULLNAME handler.
        QCOMPARE(seen, (QList<bool>{true, false, true}));
    }

    void profileRecordTakesPropertiesOfItsUser() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS bob"));
        // No profile record yet: nothing happens.
        f.Notify("USER carol CITY Munich");
        QCOMPARE(f.settings.SecondContactList().Count(), 0);
        f.settings.SecondContactList().Add().SetHANDLE("Carol");
        // The record's handle "Carol" matches carol and CAROL, since matching ignores case. bob's
        // CITY goes to his cache entry rather than the record, and carol never enters the cache.
        f.Notify("USER carol CITY Munich");
        f.Notify("USER CAROL LASTONLINETIMESTAMP 1765430000");
        f.Notify("USER bob CITY San Jose");
        const TXMLUserType profile = f.settings.SecondContactList().Item(0).value();
        QCOMPARE(profile.CITY(), "Munich");
        QCOMPARE(profile.LASTONLINETIMESTAMP(), "1765430000");
        QCOMPARE(f.Entry(0).CITY(), "San Jose");
        QCOMPARE(f.Handles(), QStringList{"bob"});
    }

    void buddyStatusAddsAndRemovesFriends() {
        TBookFixture f;
        f.transport.autoReply = AnswerFromWorld;
        QVERIFY(f.Friends("USERS bob, carol"));
        f.transport.sent.clear();
        QSignalSpy requested(f.book.get(), &TContactBook::FriendsRequested);
        // Status 3 appends dave at index 2 at once. His three property requests go out later,
        // hence the wait on FriendsRequested, and the answers give him OFFLINE.
        f.Notify("USER dave BUDDYSTATUS 3");
        QCOMPARE(f.book->FindContactByHandle("dave"), 2);
        QVERIFY(requested.wait(10000));
        QCOMPARE(f.transport.SentTexts(), PropertyRequests({"dave"}));
        QCOMPARE(f.Entry(2).ONLINESTATUS(), "OFFLINE");
        QCOMPARE(f.Entry(2).BUDDYSTATUS(), "3");
        // A friend already known is not added twice nor asked again.
        f.Notify("USER BOB BUDDYSTATUS 3");
        QCOMPARE(f.Handles(), (QStringList{"bob", "carol", "dave"}));
        // Waiting for authorisation is still on the list (the profile window asks every contact's
        // BUDDYSTATUS), and a value that is no status changes nothing either.
        f.Notify("USER DAVE BUDDYSTATUS 2");
        f.Notify("USER carol BUDDYSTATUS ");
        f.Notify("USER carol BUDDYSTATUS 7");
        QCOMPARE(f.Handles(), (QStringList{"bob", "carol", "dave"}));
        QCOMPARE(f.Entry(2).BUDDYSTATUS(), "2");
        // Deleted or never on the list: not a friend.
        f.Notify("USER bob BUDDYSTATUS 1");
        f.Notify("USER DAVE BUDDYSTATUS 0");
        QCOMPARE(f.Handles(), QStringList{"carol"});
        QCOMPARE(f.book->FindContactByHandle("carol"), 0);
        QCOMPARE(f.book->FindContactByHandle("bob"), -1);
        f.Notify("USER zed BUDDYSTATUS 0");
        f.Notify("USER zed BUDDYSTATUS 2"); // nor does waiting make a friend of someone not on the list
        QCOMPARE(f.Handles(), QStringList{"carol"});
        QTest::qWait(20);
        // Only dave's three requests were sent since the clear. Repeats, removals, unknown values
        // and strangers ask nothing.
        QCOMPARE(f.transport.sent.size(), 3);
    }

    void aNameWithAControlCharacterIsNotAskedFor() {
        TBookFixture f;
        // The \x01 name is skipped while bob and carol, on either side, are still asked for. The
        // skip is written to the debug log.
        QVERIFY(f.Friends("USERS bob, ev\x01il, carol"));
        QCOMPARE(f.transport.SentTexts(), PropertyRequests({"bob", "carol"}));
        QVERIFY(f.LogText().contains("Contact properties not asked for: the name holds a line break"));
    }

    void lookupsAndLabels() {
        TBookFixture f;
        // All three lookups ignore case.
        QVERIFY(f.Friends("USERS bob, carol, dave, erin"));
        f.Notify("USER bob FULLNAME Bob Smith");
        f.Notify("USER carol DISPLAYNAME Bob Smith");
        f.Notify("USER carol FULLNAME Carol Jones");
        f.Notify("USER dave FULLNAME carol");
        QCOMPARE(f.book->FindContactByDisplayName("bob smith"), 1);
        QCOMPARE(f.book->FindContactByFullName("BOB SMITH"), 0);
        QCOMPARE(f.book->FindContactByHandle("Dave"), 2);
        // Display name first, then full name, then Skype name.
        QCOMPARE(f.book->ResolveContact("Bob Smith"), 1);
        QCOMPARE(f.book->ResolveContact("carol jones"), 1);
        QCOMPARE(f.book->ResolveContact("carol"), 2);
        QCOMPARE(f.book->ResolveContact("erin"), 3);
        QCOMPARE(f.book->ResolveContact("nobody"), -1);
        // carol's display name shadows her full name, so two entries share the label "Bob Smith".
        QCOMPARE(ContactLabel(f.Entry(0)), "Bob Smith");
        QCOMPARE(ContactLabel(f.Entry(1)), "Bob Smith");
        QCOMPARE(ContactLabel(f.Entry(3)), "erin");
    }

    // Case is ignored ("online", "Online", "SkypeMe"), but any other word falls to 10, including
    // "ONLINE " with a trailing space and the empty word. newRow needs a non-empty name, so the
    // empty word's row is named "empty".
    void statusImageIndex_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("index");
        for (const auto &[word, index] :
             std::initializer_list<std::pair<const char *, int>>{{"SKYPEME", 0},
                                                                 {"SkypeMe", 0},
                                                                 {"dnd", 1},
                                                                 {"NA", 4},
                                                                 {"OFFLINE", 5},
                                                                 {"online", 6},
                                                                 {"ONLINE", 6},
                                                                 {"Online", 6},
                                                                 {"AWAY", 7},
                                                                 {"PENDING", 8},
                                                                 {"INVISIBLE", 10},
                                                                 {"", 10},
                                                                 {"Not on caontact List", 10},
                                                                 {"do not know", 10},
                                                                 {"Do not know", 10},
                                                                 {"ONLINE ", 10}})
            QTest::newRow(*word ? word : "empty") << QString(word) << index;
    }
    void statusImageIndex() {
        QFETCH(QString, word);
        QFETCH(int, index);
        QCOMPARE(StatusImageIndex(word), index);
    }

    // Two contacts share the label "Sam". The picker returns the handle by position rather than by
    // label, and a nullopt answer means no pick. sam1 has no status and shows 10, while DND shows
    // 1.
    void pickerReturnsEachOfTwoContactsWithTheSameLabel() {
        TBookFixture f;
        QVERIFY(f.Friends("USERS sam1, sam2"));
        f.Notify("USER sam1 DISPLAYNAME Sam");
        f.Notify("USER sam2 DISPLAYNAME Sam");
        f.Notify("USER sam2 ONLINESTATUS DND");
        TScriptedPrompts prompts;
        prompts.pickAnswers << 0 << 1 << std::nullopt;
        const TContactChoices choices = f.book->Choices();
        QCOMPARE(prompts.PickContact("Pick", "Whom?", choices).value_or("none"), "sam1");
        QCOMPARE(prompts.PickContact("Pick", "Whom?", choices).value_or("none"), "sam2");
        QVERIFY(!prompts.PickContact("Pick", "Whom?", choices));
        // Each of the three calls records the choices it offered, including the one that was
        // cancelled.
        QCOMPARE(prompts.offeredChoices.size(), 3);
        const TContactChoices offered = prompts.offeredChoices.constFirst();
        QCOMPARE(offered.at(0).label, "Sam");
        QCOMPARE(offered.at(1).label, "Sam");
        QCOMPARE(offered.at(0).imageIndex, 10);
        QCOMPARE(offered.at(1).imageIndex, 1);
    }

    void aLongFriendsListIsAskedForAfterTheResultHandler() {
        TBookFixture f;
        QList<QByteArray> names;
        // Builds "USERS friend0, friend1, …", with a space before the first name and a comma
        // before each later one.
        QByteArray result = "USERS";
        for (int i = 0; i < 3000; ++i) {
            names.append("friend" + QByteArray::number(i));
            result += (i ? ", " : " ") + names.last();
        }
        // Each property is answered "x", e.g. "GET USER friend0 DISPLAYNAME" gets "USER friend0
        // DISPLAYNAME x".
        f.transport.autoReply = [](const QByteArray &command) {
            return QList<QByteArray>{"USER " + command.mid(9) + " x"};
        };
        QSignalSpy requested(f.book.get(), &TContactBook::FriendsRequested);
        f.Notify(result);
        // Nothing is sent inside the handler of the result itself.
        QVERIFY(f.transport.sent.isEmpty());
        // All 9000 requests go out after the handler returns and keep list order. The 60 s wait
        // covers the deferred sending.
        QVERIFY(requested.wait(60000));
        QCOMPARE(f.transport.SentTexts(), PropertyRequests(names));
        QCOMPARE(f.Entry(2999).ONLINESTATUS(), "x");
    }
};

// Runs the slots with a core application and no GUI. The moc include is needed because the
// Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TestContactBook)
#include "tst_contactbook.moc"
