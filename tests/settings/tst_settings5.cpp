// The typed views over Settings.xml: reading, writing, lists, lookups, loading and saving.

#include "settings/Settings5.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {
using TReader = std::function<QString(const TXMLSettingsType &)>;

// Aborts the whole run with qFatal on a parse error, so a mistake in fixture XML shows its message
// at once instead of turning up later as a failing comparison on a null root.
TXMLSettingsType Fixture(const QByteArray &xml) {
    const TSettingsLoad load = ParseSettings(xml);
    if (!load.error.isEmpty()) qFatal("bad fixture: %s", qPrintable(load.error));
    return load.root;
}

QString Xml(const TXMLSettingsType &root) {
    return QString::fromUtf8(SerializeSettings(root));
}
// Callers pass only roots that hold at least one Owner element, since value() has nothing to give
// otherwise.
TXMLOwnerType FirstOwner(const TXMLSettingsType &root) {
    return root.Owner().Item(0).value();
}

// The reproducer: elements nested that many levels inside the root.
QByteArray Nested(int levels, const QByteArray &inside = QByteArray()) {
    // Example: Nested(2, "<b/>") gives <Settings><a><a><b/></a></a></Settings>; the levels count
    // only the a elements, not Settings or the inside part.
    return "<Settings>" + QByteArray("<a>").repeated(levels) + inside + QByteArray("</a>").repeated(levels) +
           "</Settings>";
}

// B and N turn bool and int reads into text, so that reads of every property type fit one
// expected-text column.
QString B(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
QString N(int value) {
    return QString::number(value);
}
} // namespace

// Lets a std::function reader be stored in a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(TReader)

class TestSettings5 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scalarReads_data();
    void scalarReads();
    void readingAddsMissingElementsInOrder();
    void writingReplacesTheWholeContent();
    void textsTheFileCannotHoldAreRefused();
    void textsRoundTrip();
    void blankTextsRoundTrip_data();
    void blankTextsRoundTrip();
    void savedOnceSavesBackTheSame_data();
    void savedOnceSavesBackTheSame();
    void textListOperations();
    void recordListOperations();
    void unknownContentSurvivesLoadAndSave();
    void lookups_data();
    void lookups();
    void integerIndexFollowsEveryChange();
    void loadErrors_data();
    void loadErrors();
    void newDocumentAndEncoding();
};

// Each row reads one property from a stored text and shows whether that text is accepted or
// replaced by the property's default.
void TestSettings5::scalarReads_data() {
    QTest::addColumn<QByteArray>("owner");
    QTest::addColumn<TReader>("read");
    QTest::addColumn<QString>("expected");

    const TReader advanced = [](const TXMLSettingsType &r) { return B(FirstOwner(r).AdvancedMode()); };
    const TReader broadcast = [](const TXMLSettingsType &r) {
        return B(FirstOwner(r).Presence().BroadcastPresenceOn());
    };
    const TReader reminder = [](const TXMLSettingsType &r) {
        return N(FirstOwner(r).TellAFriendReminderCount());
    };
    const TReader pointer = [](const TXMLSettingsType &r) {
        return N(FirstOwner(r).AutoRespond().When_Im_on_Call().RespondToIM().MessagePointer());
    };
    const TReader rings = [](const TXMLSettingsType &r) {
        return N(FirstOwner(r).CallForwarding().ForwardToPSTN().RingsBeforeHangup());
    };
    const TReader number = [](const TXMLSettingsType &r) {
        return FirstOwner(r).CallForwarding().ForwardToPSTN().Number();
    };
    const TReader skypeUser = [](const TXMLSettingsType &r) {
        return FirstOwner(r).CallForwarding().ForwardToSkypeUser().SkypeUser();
    };
    const TReader logFile = [](const TXMLSettingsType &r) { return B(r.LogFile()); };
    const TReader launch = [](const TXMLSettingsType &r) { return B(r.LaunchOnStartUp()); };

    auto row = [](const char *name, const char *owner, const TReader &read, const char *expected) {
        QTest::newRow(name) << QByteArray(owner) << read << QString::fromUtf8(expected);
    };
    // "yes" is not read as a boolean word: each property falls back to its own default, false for
    // AdvancedMode and true for BroadcastPresenceOn, which these two rows tell apart.
    row("bool yes: default false", "<AdvancedMode>yes</AdvancedMode>", advanced, "false");
    row("bool yes: default true", "<Presence><BroadcastPresenceOn>yes</BroadcastPresenceOn></Presence>",
        broadcast, "true");
    row("bool true", "<AdvancedMode>true</AdvancedMode>", advanced, "true");
    row("bool FALSE", "<Presence><BroadcastPresenceOn>FALSE</BroadcastPresenceOn></Presence>", broadcast,
        "false");
    // Numeric texts count by value: any nonzero integer, negative too, reads true, and 00 reads
    // false.
    row("bool 1", "<AdvancedMode>1</AdvancedMode>", advanced, "true");
    row("bool -1", "<AdvancedMode>-1</AdvancedMode>", advanced, "true");
    row("bool 00", "<Presence><BroadcastPresenceOn>00</BroadcastPresenceOn></Presence>", broadcast, "false");
    // An empty element and a missing one both give the default.
    row("bool empty", "<Presence><BroadcastPresenceOn/></Presence>", broadcast, "true");
    row("bool missing", "", broadcast, "true");
    // Surrounding blanks are not trimmed, and a child element next to the text makes it
    // unreadable, so both fall to the default false.
    row("bool padded", "<AdvancedMode> True</AdvancedMode>", advanced, "false");
    row("bool beside an element", "<AdvancedMode>True<x/></AdvancedMode>", advanced, "false");
    // An integer must be the whole text: trailing letters give the default, 0 for
    // TellAFriendReminderCount, while leading zeros are accepted, so 007 reads 7.
    row("int digits then letters", "<TellAFriendReminderCount>12abc</TellAFriendReminderCount>", reminder,
        "0");
    row("int 007", "<TellAFriendReminderCount>007</TellAFriendReminderCount>", reminder, "7");
    row("int minus one",
        "<AutoRespond><When_Im_on_Call><RespondToIM><MessagePointer>-1</MessagePointer></RespondToIM>"
        "</When_Im_on_Call></AutoRespond>",
        pointer, "-1");
    // RingsBeforeHangup defaults to 5, and a plus sign or a value beyond the int range falls back
    // to it as well.
    row("int missing", "", rings, "5");
    row("int plus sign",
        "<CallForwarding><ForwardToPSTN><RingsBeforeHangup>+3</RingsBeforeHangup>"
        "</ForwardToPSTN></CallForwarding>",
        rings, "5");
    row("int too large",
        "<CallForwarding><ForwardToPSTN><RingsBeforeHangup>99999999999</RingsBeforeHangup>"
        "</ForwardToPSTN></CallForwarding>",
        rings, "5");
    // A Number holding an element, or text plus a comment, is replaced by the default; an empty or
    // missing Number reads as empty text instead, so for text the default applies only to
    // unreadable content.
    row("text holding an element",
        "<CallForwarding><ForwardToPSTN><Number><a/></Number></ForwardToPSTN>"
        "</CallForwarding>",
        number, "+15554442222");
    row("text holding text and a comment",
        "<CallForwarding><ForwardToPSTN><Number>+1<!--c--></Number>"
        "</ForwardToPSTN></CallForwarding>",
        number, "+15554442222");
    row("text empty", "<CallForwarding><ForwardToPSTN><Number/></ForwardToPSTN></CallForwarding>", number,
        "");
    row("text missing", "", number, "");
    // CDATA content is read as plain text, so the angle brackets inside come back literally.
    row("text CDATA",
        "<CallForwarding><ForwardToPSTN><Number><![CDATA[<+1>]]></Number></ForwardToPSTN>"
        "</CallForwarding>",
        number, "<+1>");
    // SkypeUser follows the same rule with its own default: text followed by an element is dropped
    // in favour of the default.
    row("skype user holding an element",
        "<CallForwarding><ForwardToSkypeUser><SkypeUser>bob<b/></SkypeUser>"
        "</ForwardToSkypeUser></CallForwarding>",
        skypeUser, "Skypeusername");
    // Root-level properties read by the same rules; the Owner is left empty here, so only the root
    // defaults show.
    row("root LogFile missing", "", logFile, "false");
    row("root LaunchOnStartUp missing", "", launch, "true");
}

void TestSettings5::scalarReads() {
    QFETCH(QByteArray, owner);
    QFETCH(TReader, read);
    QFETCH(QString, expected);
    // The row's XML becomes the content of the only Owner, so FirstOwner finds it.
    const TXMLSettingsType root = Fixture("<Settings><Owner>" + owner + "</Owner></Settings>");
    QCOMPARE(read(root), expected);
    QCOMPARE(read(root), expected); // the second read sees the element the first may have added
}

// Reading a missing property inserts an empty element for it at the end of its parent, in the
// order of the reads, and those empty elements survive save and load unchanged.
void TestSettings5::readingAddsMissingElementsInOrder() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.xml"));
    const TXMLSettingsType root = Fixture("<Settings><Owner><SkypeHandle>a</SkypeHandle></Owner></Settings>");
    const TXMLOwnerType owner = FirstOwner(root);
    QCOMPARE(owner.AutoRespond().AutoRespond_Enabled(), false);
    QCOMPARE(owner.Presence().WebStatus(), QString());
    // Count alone creates the empty FavoritesList container.
    QCOMPARE(owner.FavoritesList().Count(), 0);
    const QString expected =
        QStringLiteral("<Settings><Owner><SkypeHandle>a</SkypeHandle><AutoRespond>"
                       "<AutoRespond_Enabled/></AutoRespond><Presence><WebStatus/></Presence>"
                       "<FavoritesList/></Owner></Settings>");
    QCOMPARE(Xml(root), expected);
    QCOMPARE(SaveSettingsFile(root, path), QString());
    QCOMPARE(Xml(LoadSettings(path).root), expected);
}

// Setters replace all content of the element, child elements included, create missing parent
// elements at the end of their parent, and write booleans as True and False with a capital letter.
void TestSettings5::writingReplacesTheWholeContent() {
    const TXMLSettingsType root =
        Fixture("<Settings><Owner><AdvancedMode>False</AdvancedMode>"
                "<AdvancedMode>True</AdvancedMode><CallForwarding><ForwardToPSTN>"
                "<Number>x<a/>y</Number></ForwardToPSTN></CallForwarding></Owner></Settings>");
    const TXMLOwnerType owner = FirstOwner(root);
    QVERIFY(owner.CallForwarding().ForwardToPSTN().SetNumber(QStringLiteral("+44")));
    QVERIFY(owner.SetAdvancedMode(true)); // the first element of the name is the property
    // The whole AutoRespond path is created on the way, after CallForwarding, which was already in
    // Owner.
    QVERIFY(owner.AutoRespond().When_Im_NOT_on_Call().RespondToCall().SetMessagePointer(-12));
    QCOMPARE(Xml(root),
             QStringLiteral("<Settings><Owner><AdvancedMode>True</AdvancedMode>"
                            "<AdvancedMode>True</AdvancedMode><CallForwarding><ForwardToPSTN>"
                            "<Number>+44</Number></ForwardToPSTN></CallForwarding><AutoRespond>"
                            "<When_Im_NOT_on_Call><RespondToCall><MessagePointer>-12</MessagePointer>"
                            "</RespondToCall></When_Im_NOT_on_Call></AutoRespond></Owner></Settings>"));
    // The root's own properties write and read back the same way.
    QVERIFY(root.SetFirstTime(false));
    QCOMPARE(root.FirstTime(), false);
}

// Control characters below 0x20 and lone surrogates cannot be written as XML 1.0 text, so setters
// and Add return false and leave the existing value and list as they were.
void TestSettings5::textsTheFileCannotHoldAreRefused() {
    const TXMLSettingsType root = Fixture("<Settings><Owner><SkypeHandle>a</SkypeHandle></Owner></Settings>");
    const TXMLOwnerType owner = FirstOwner(root);
    const QString before = Xml(root);
    QVERIFY(!owner.SetSkypeHandle(QStringLiteral("b\x01")));
    QVERIFY(!owner.SetSkypeHandle(QString(QChar(0xD800)))); // a lone surrogate
    QVERIFY(!owner.FavoritesList().Add(QStringLiteral("\x1f")));
    QCOMPARE(owner.FavoritesList().Count(), 0);
    QCOMPARE(owner.SkypeHandle(), QStringLiteral("a"));
    QVERIFY(!TXMLOwnerType().SetSkypeHandle(QStringLiteral("x"))); // a view of nothing
    // The reads above may append elements to Owner, so only the part before the closing tags must
    // match the serialization taken before the refused writes.
    QVERIFY(Xml(root).startsWith(before.chopped(QStringLiteral("</Owner></Settings>").size())));
}

void TestSettings5::textsRoundTrip() {
    // Markup characters, a CDATA end marker, a tab, a character outside the BMP and both kinds of
    // line break must all come back unchanged; an XML parser turns a raw CR LF into LF, so the
    // round trip holds only if the carriage return is written escaped.
    const QString text = QStringLiteral("<&>\"' ]]> \t é \U0001F600 a\r\nb\nc");
    const TXMLSettingsType root = NewSettings();
    QVERIFY(root.Owner().Add().SetSkypeHandle(text));
    const TSettingsLoad again = ParseSettings(SerializeSettings(root));
    QCOMPARE(again.error, QString());
    QCOMPARE(FirstOwner(again.root).SkypeHandle(), text);
}

// Each text consists only of blanks, the kind of text a DOM parser can take for layout between
// elements.
void TestSettings5::blankTextsRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("one blank") << QStringLiteral(" ");
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("tab") << QStringLiteral("\t");
    QTest::newRow("line breaks") << QStringLiteral(" \r\n \n");
}

void TestSettings5::blankTextsRoundTrip() {
    QFETCH(QString, text);
    const TXMLSettingsType root = NewSettings();
    const TXMLOwnerType owner = root.Owner().Add();
    // Email is written after the blank-only elements, so its check below shows the blanks neither
    // swallowed nor shifted the elements that follow.
    QVERIFY(owner.SetSkypeHandle(text) && owner.FavoritesList().Add(text) &&
            owner.SetEmail(QStringLiteral("e")));
    const QByteArray saved = SerializeSettings(root);
    const TSettingsLoad again = ParseSettings(saved);
    QCOMPARE(again.error, QString());
    QCOMPARE(FirstOwner(again.root).SkypeHandle(), text);
    QCOMPARE(FirstOwner(again.root).FavoritesList().Item(0), text);
    QCOMPARE(FirstOwner(again.root).Email(), QStringLiteral("e")); // the elements after it are still in place
    // The second serialization must be byte-identical to the first, so the blanks settle after one
    // save.
    QCOMPARE(SerializeSettings(again.root), saved);

    // Blanks between elements are layout, not values: they stay out of the document.
    const TXMLSettingsType indented = Fixture("<Settings>\n  <Owner>\n    <SkypeHandle> </SkypeHandle>\n"
                                              "    <Email/>\n  </Owner>\n</Settings>\n");
    QCOMPARE(Xml(indented),
             QStringLiteral("<Settings><Owner><SkypeHandle> </SkypeHandle><Email/></Owner></Settings>"));
}

// Layout blanks, blank values, stray text in the root and in a list, CDATA sections and comments:
// each must reach a fixed form after one load, use and save.
void TestSettings5::savedOnceSavesBackTheSame_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty root over two lines") << QByteArray("<?xml version=\"1.0\"?>\n<Settings>\n</Settings>\n");
    QTest::newRow("empty owner and list of blanks")
        << QByteArray("<Settings> <Owner>\t\r\n </Owner><Owner><FavoritesList>  </FavoritesList></Owner></Settings>");
    QTest::newRow("blank values") << QByteArray("<Settings><Owner><SkypeHandle> </SkypeHandle>\n</Owner></Settings>");
    QTest::newRow("mixed text") << QByteArray("<Settings>\nbefore <Owner>in</Owner> after\n</Settings>");
    QTest::newRow("text where a list goes")
        << QByteArray("<Settings><Owner><FavoritesList> a </FavoritesList></Owner></Settings>");
    QTest::newRow("cdata") << QByteArray("<Settings><![CDATA[ ]]><Owner><SkypeHandle><![CDATA[ <a> ]]>"
                                         "</SkypeHandle><Email><![CDATA[\n]]></Email></Owner></Settings>");
    QTest::newRow("comments") << QByteArray("<Settings>\n<!-- kept -->\n<Owner> <!--x--> </Owner></Settings>");
    QTest::newRow("indented") << QByteArray("<Settings>\n  <Owner>\n    <SkypeHandle>a</SkypeHandle>\n"
                                            "    <Email/>\n  </Owner>\n</Settings>\n");
}

// Load, use, save, load, use, save: the two saves are the same bytes. Using the settings reads them,
// which adds the elements that are missing, as the running program does.
void TestSettings5::savedOnceSavesBackTheSame() {
    QFETCH(QByteArray, file);
    // The reads may add missing elements, so the first save can differ from the input, but a
    // second pass over that output must add and lose nothing.
    const auto loadUseSave = [](const QByteArray &bytes) {
        const TXMLSettingsType root = Fixture(bytes);
        (void)root.LaunchOnStartUp();
        const TXMLOwnerTypeList owners = root.Owner();
        for (int i = 0; i < owners.Count(); ++i) {
            const TXMLOwnerType owner = *owners.Item(i);
            (void)(owner.SkypeHandle() + owner.Email());
            (void)owner.FavoritesList().Item(0);
            (void)owner.AutoRespond().ResponseMessages().Count();
        }
        return SerializeSettings(root);
    };
    const QByteArray first = loadUseSave(file);
    QCOMPARE(loadUseSave(first), first);
}

// Only ARMsg children are list items: the Note between them is skipped by indexes and kept by
// every operation, Clear included, and an ARMsg holding an element still counts as an item.
void TestSettings5::textListOperations() {
    const TXMLSettingsType root =
        Fixture("<Settings><Owner><AutoRespond><ResponseMessages><ARMsg>a</ARMsg>"
                "<Note>keep</Note><ARMsg>b</ARMsg><ARMsg><i/></ARMsg></ResponseMessages>"
                "</AutoRespond></Owner></Settings>");
    const TXMLResponseMessagesType list = FirstOwner(root).AutoRespond().ResponseMessages();
    QCOMPARE(list.Count(), 3);
    // Out-of-range indexes give nullopt rather than an empty text, which is what the non-text item
    // at 2 gives.
    QCOMPARE(list.Item(-1), std::nullopt);
    QCOMPARE(list.Item(3), std::nullopt);
    QCOMPARE(list.Item(1), QStringLiteral("b"));
    QCOMPARE(list.Item(2), QString()); // not a text item: empty
    // Insert puts the new item right before the current item at that index, so x lands after the
    // Note and before b; indexes run 0 to Count, so with 4 items, 4 appends and 6 is refused.
    QVERIFY(list.Insert(1, QStringLiteral("x")));
    QVERIFY(list.Insert(4, QStringLiteral("end")));
    QVERIFY(!list.Insert(6, QStringLiteral("beyond")));
    QVERIFY(!list.Delete(5));
    QVERIFY(!list.SetItem(-1, QStringLiteral("y")));
    QVERIFY(list.SetItem(0, QStringLiteral("A")));
    // Remove returns the index the text had, here 2 after A and x, and -1 when no item matches.
    QCOMPARE(list.Remove(QStringLiteral("b")), 2);
    QCOMPARE(list.Remove(QStringLiteral("missing")), -1);
    QVERIFY(list.Add(QStringLiteral("z")));
    QCOMPARE(Xml(root),
             QStringLiteral("<Settings><Owner><AutoRespond><ResponseMessages><ARMsg>A</ARMsg>"
                            "<Note>keep</Note><ARMsg>x</ARMsg><ARMsg><i/></ARMsg><ARMsg>end</ARMsg>"
                            "<ARMsg>z</ARMsg></ResponseMessages></AutoRespond></Owner></Settings>"));
    list.Clear();
    QCOMPARE(list.Count(), 0);
    QCOMPARE(Xml(root), QStringLiteral("<Settings><Owner><AutoRespond><ResponseMessages><Note>keep</Note>"
                                       "</ResponseMessages></AutoRespond></Owner></Settings>"));
}

// Owner elements are the records; the Extra element between them is not counted but keeps its
// place through every change.
void TestSettings5::recordListOperations() {
    const TXMLSettingsType root = Fixture("<Settings><Owner><SkypeHandle>a</SkypeHandle></Owner><Extra/>"
                                          "<Owner><SkypeHandle>b</SkypeHandle></Owner></Settings>");
    const TXMLOwnerTypeList owners = root.Owner();
    QCOMPARE(owners.Count(), 2);
    QVERIFY(!owners.Item(2));
    QVERIFY(!owners.Insert(3));
    QVERIFY(!owners.Delete(-1));
    // Insert(1) places a new Owner before the second one and returns a view of it; positions past
    // Count are refused, as with text lists.
    const auto inserted = owners.Insert(1);
    QVERIFY(inserted);
    QVERIFY(inserted->SetSkypeHandle(QStringLiteral("mid")));
    // Two views of one element see the same data.
    QCOMPARE(root.Owner().Item(1)->SkypeHandle(), QStringLiteral("mid"));
    QCOMPARE(root.Owner().Item(2)->SkypeHandle(), QStringLiteral("b"));

    const TXMLSettingsType other = NewSettings();
    // An element from another document is not found, so Remove returns -1 and changes nothing;
    // removing the first owner returns its index 0 and leaves Extra first.
    QCOMPARE(owners.Remove(other.Owner().Add()), -1);
    QCOMPARE(owners.Remove(*owners.Item(0)), 0);
    QCOMPARE(owners.Count(), 2);
    QCOMPARE(Xml(root), QStringLiteral("<Settings><Extra/><Owner><SkypeHandle>mid</SkypeHandle></Owner>"
                                       "<Owner><SkypeHandle>b</SkypeHandle></Owner></Settings>"));
}

// Elements unknown to the typed views, attributes, and non-item children of lists are saved
// exactly as read, and a list's Add appends after the last child, unknown ones included.
void TestSettings5::unknownContentSurvivesLoadAndSave() {
    const QByteArray file = "<Settings><FromNewerVersion><Deep>1</Deep></FromNewerVersion>"
                            "<Owner><SkypeHandle>a</SkypeHandle><Odd kind=\"x\">t</Odd><AutoRespond>"
                            "<ResponseMessages><ARMsg>one</ARMsg><Other>two</Other></ResponseMessages>"
                            "</AutoRespond><Empty/></Owner></Settings>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.xml"));
    const TXMLSettingsType root = Fixture(file);
    QCOMPARE(SaveSettingsFile(root, path), QString());
    const TXMLSettingsType loaded = LoadSettings(path).root;
    // The loaded document serializes back to the exact input bytes.
    QCOMPARE(SerializeSettings(loaded), file);
    QCOMPARE(FirstOwner(loaded).AutoRespond().ResponseMessages().Count(), 1);
    QVERIFY(FirstOwner(loaded).AutoRespond().ResponseMessages().Add(QStringLiteral("three")));
    QVERIFY(Xml(loaded).contains(QStringLiteral("<ARMsg>one</ARMsg><Other>two</Other><ARMsg>three</ARMsg>")));
    // Instructions are dropped: Qt would add a line break after each on every save.
    QCOMPARE(Xml(Fixture("<Settings><Owner/><?pi x?>text</Settings>")),
             QStringLiteral("<Settings><Owner/>text</Settings>"));
}

// Lookups ignore case in names, return the position of the first match counting only the list's
// own items, and return -1 when nothing matches.
void TestSettings5::lookups_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<std::function<int(const TXMLSettingsType &)>>("lookup");
    QTest::addColumn<int>("expected");

    using TLookup = std::function<int(const TXMLSettingsType &)>;
    const QByteArray owners = "<Settings><Owner><SkypeHandle>Alice</SkypeHandle></Owner>"
                              "<Owner><SkypeHandle>ALICE</SkypeHandle></Owner>"
                              "<Owner><SkypeHandle>bob</SkypeHandle></Owner></Settings>";
    QTest::newRow("owner, case ignored, first")
        << owners << TLookup([](auto r) { return r.Owner().IndexOfOwner(QStringLiteral("alice")); }) << 0;
    QTest::newRow("owner missing") << owners << TLookup([](auto r) {
        return r.Owner().IndexOfOwner(QStringLiteral("carol"));
    }) << -1;
    // The first OrviTab has no TabName, so the match skips it but still counts it, and the named
    // tab is found at 1.
    const QByteArray owner =
        "<Settings><Owner><ContactsList><User><HANDLE>x</HANDLE></User>"
        "<User><HANDLE>Bob</HANDLE></User></ContactsList><CallForwarding><ForwardcontactsList>"
        "<FrwContact>carol</FrwContact><FrwContact>Dave</FrwContact></ForwardcontactsList>"
        "</CallForwarding><SplashScreens><SplashScreen><SSText>Hello</SSText></SplashScreen>"
        "</SplashScreens><OrviTabs><OrviTab/><OrviTab><TabName>ElTabPresence</TabName>"
        "</OrviTab></OrviTabs></Owner></Settings>";
    QTest::newRow("contact") << owner << TLookup([](auto r) {
        return FirstOwner(r).ContactsList().FindContactByHandle(QStringLiteral("bob"));
    }) << 1;
    QTest::newRow("forward contact") << owner << TLookup([](auto r) {
        return FirstOwner(r).CallForwarding().ForwardcontactsList().IndexOfForwardContact(
            QStringLiteral("DAVE"));
    }) << 1;
    QTest::newRow("splash screen") << owner << TLookup([](auto r) {
        return FirstOwner(r).SplashScreens().IndexOfSplashScreen(QStringLiteral("hello"));
    }) << 0;
    QTest::newRow("tab") << owner << TLookup([](auto r) {
        return FirstOwner(r).OrviTabs().IndexOfTab(QStringLiteral("eltabpresence"));
    }) << 1;
    QTest::newRow("tab missing") << owner << TLookup([](auto r) {
        return FirstOwner(r).OrviTabs().IndexOfTab(QStringLiteral("ElTabAutoresponder"));
    }) << -1;
    // CallID x9 reads as 0, so a lookup of 0 finds the second call, and the duplicate 7 at
    // position 2 never wins over the first. The Junk element is not counted, so the second CHATMSG
    // sits at 1, and the first, without a ChatMsgID, reads 0.
    const QByteArray stacks =
        "<Settings><CallStack><Call><CallID>7</CallID></Call><Call><CallID>x9</CallID></Call>"
        "<Call><CallID>7</CallID></Call></CallStack><IMStack><CHATMSG/><Junk/>"
        "<CHATMSG><ChatMsgID>-3</ChatMsgID></CHATMSG></IMStack></Settings>";
    QTest::newRow("call, first of two")
        << stacks << TLookup([](auto r) { return r.CallStack().IndexOfCall(7); }) << 0;
    QTest::newRow("call with an unreadable id reads 0")
        << stacks << TLookup([](auto r) { return r.CallStack().IndexOfCall(0); }) << 1;
    QTest::newRow("call missing") << stacks << TLookup([](auto r) { return r.CallStack().IndexOfCall(9); })
                                  << -1;
    QTest::newRow("chat message negative id")
        << stacks << TLookup([](auto r) { return r.IMStack().IndexOfChatMessage(-3); }) << 1;
    QTest::newRow("chat message without id element")
        << stacks << TLookup([](auto r) { return r.IMStack().IndexOfChatMessage(0); }) << 0;
}

void TestSettings5::lookups() {
    QFETCH(QByteArray, xml);
    QFETCH(std::function<int(const TXMLSettingsType &)>, lookup);
    QFETCH(int, expected);
    // Each lookup parses its own fixture, so no row sees elements added by another.
    QCOMPARE(lookup(Fixture(xml)), expected);
}

// The chat-message index against a plain walk of the document, over a long run of random changes
// made through two views of the same list.
void TestSettings5::integerIndexFollowsEveryChange() {
    const TXMLSettingsType root = NewSettings();
    // Changes go through a randomly chosen view while lookups go through a and b, so each lookup
    // must reflect changes made through the other view.
    const TXMLIMStackType a = root.IMStack();
    const TXMLIMStackType b = root.IMStack();
    // A fixed seed gives every run the same 4000 steps, so a failure repeats.
    QRandomGenerator random(42);
    // The reference result: the position among CHATMSG children of the first one whose ChatMsgID
    // reads as key, where a missing or unreadable id reads 0, as toInt gives.
    auto walk = [&](int key) {
        int position = 0;
        for (QDomElement e = a.Element().firstChildElement(QStringLiteral("CHATMSG")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("CHATMSG")), ++position)
            if (e.firstChildElement(QStringLiteral("ChatMsgID")).text().toInt() == key) return position;
        return -1;
    };
    for (int step = 0; step < 4000; ++step) {
        const TXMLIMStackType &list = random.bounded(2) ? a : b;
        const int count = list.Count();
        const int key = random.bounded(40);
        // Of the twelve outcomes, cases 0 to 5 each get one and the other six fall to the default
        // add, which adds only a key not yet present, so the list grows over the run.
        switch (random.bounded(12)) {
        case 0:
            QVERIFY(list.Insert(random.bounded(count + 1))->SetChatMsgID(key));
            break;
        case 1: {
            const int position = random.bounded(count + 1);
            // Any position up to count may be drawn, and position count is out of range, so Delete
            // must return false exactly then.
            QCOMPARE(list.Delete(position), position < count);
            break;
        }
        case 2:
            if (count > 0) QVERIFY(list.Remove(*list.Item(random.bounded(count))) >= 0);
            break;
        case 3:
            if (count > 0) QVERIFY(list.Item(random.bounded(count))->SetChatMsgID(key));
            break;
        case 4:
            if (random.bounded(20) == 0) list.Clear();
            break;
        case 5:
            list.Add(); // reads 0 until its id is written
            break;
        default:
            if (list.IndexOfChatMessage(key) < 0) QVERIFY(list.Add().SetChatMsgID(key));
        }
        const int probe = random.bounded(40);
        QCOMPARE(b.IndexOfChatMessage(probe), walk(probe));
        // Key 0 is probed on every step because items from case 5 read 0, so 0 often has several
        // matches and the first must be returned.
        QCOMPARE(a.IndexOfChatMessage(0), walk(0));
    }
    // Adds outnumber removals, so the list ends with more than 20 items and the lookups were
    // tested on a list of real length.
    QVERIFY(a.Count() > 20);
}

// With create false no file exists at all; loads says whether LoadSettings must give a root and no
// error.
void TestSettings5::loadErrors_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("loads");
    QTest::newRow("missing file") << QByteArray() << false << false;
    QTest::newRow("empty file") << QByteArray() << true << false;
    QTest::newRow("not well-formed") << QByteArray("<Settings><Owner></Settings>") << true << false;
    QTest::newRow("other root") << QByteArray("<Preferences/>") << true << false;
    // The explicit length keeps the leading NUL byte in the data.
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe<", 4) << true << false;
    // The length 31 keeps the embedded NUL inside the processing instruction.
    QTest::newRow("NUL in an instruction")
        << QByteArray("<Settings><?pi a\0b?></Settings>", 31) << true << false;
    // Deeper than the format could ever be: refused before a document is built.
    QTest::newRow("nested 6,000 deep") << Nested(6000) << true << false;
    QTest::newRow("nested 100,000 deep") << Nested(100000) << true << false;
    // Chopping 20 bytes cuts off closing tags, so a file that is both too deep and broken must
    // fail the same way.
    QTest::newRow("nested 100,000 deep, not well-formed") << Nested(100000).chopped(20) << true << false;
    // Forty a elements around an inner Owner, plus one Owner directly under Settings: the depth is
    // within the limit, so it loads, and Count sees only the direct Owner, 1.
    QTest::newRow("nested deeper than the format, within the limit")
        << Nested(40, "<Owner/>").replace("<Settings>", "<Settings><Owner/>") << true << true;
    QTest::newRow("well-formed") << QByteArray(
                                        "<?xml version=\"1.0\"?>\n<Settings>\n <Owner/>\n</Settings>\n")
                                 << true << true;
}

void TestSettings5::loadErrors() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, create);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Settings.xml"));
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    const TSettingsLoad load = LoadSettings(path);
    QCOMPARE(load.error.isEmpty(), loads);
    // The root must be null exactly when loading failed.
    QCOMPARE(load.root.IsNull(), !loads);
    // Each file that loads holds one direct Owner, so the root is usable and not just non-null.
    if (loads) QCOMPARE(load.root.Owner().Count(), 1);
}

void TestSettings5::newDocumentAndEncoding() {
    // A new document serializes as a UTF-8 declaration and an empty root element, with no line
    // break at the end.
    QCOMPARE(SerializeSettings(NewSettings()),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings/>"));

    // A file in another encoding is read right and written back as UTF-8 under a declaration that says so.
    const TXMLSettingsType latin =
        Fixture("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                "<Settings><Owner><SkypeHandle>Jos\xe9</SkypeHandle></Owner></Settings>");
    // The fixture holds a single Latin-1 byte for é, which is only read right if the declared
    // encoding is honoured.
    QCOMPARE(FirstOwner(latin).SkypeHandle(), QStringLiteral("José"));
    const QByteArray saved = SerializeSettings(latin);
    QVERIFY(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The saved bytes parse back to the same name under their new declaration.
    QCOMPARE(FirstOwner(ParseSettings(saved).root).SkypeHandle(), QStringLiteral("José"));

    // A declared encoding that Qt cannot write is no reason for a warning at every load.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    const TSettingsLoad foreign =
        ParseSettings("<?xml version=\"1.0\" encoding=\"UTF-7\"?><Settings><Owner/></Settings>");
    QCOMPARE(foreign.error, QString());
    // The UTF-7 declaration is replaced by UTF-8 on save, the same as for Latin-1.
    QVERIFY(SerializeSettings(foreign.root).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
}

// Creates a QCoreApplication rather than a QApplication, since these checks need no widgets.
QTEST_GUILESS_MAIN(TestSettings5)
#include "tst_settings5.moc"
