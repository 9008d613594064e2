// The settings store: start-up load, saving, owner selection and the working document.

#include "settings/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Creates the parent folders first, then writes the bytes. A failed open or a short write stops
// the whole run with qFatal instead of failing one check, because every row depends on the files
// being exactly as given.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// A missing or unreadable file reads as an empty array. The check on the bare file relies on this
// for rows that write no bare file.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists, by name only and relative to the file's folder, the copies set aside next to the file:
// its file name followed by ".bad-" and anything.
QStringList AsideCopies(const QString &path) {
    const QFileInfo info(path);
    return info.dir().entryList({info.fileName() + QStringLiteral(".bad-*")}, QDir::Files);
}

// Gives the owners' handles in document order. An owner with no handle gives an empty string, so a
// fresh document gives {""}.
QStringList Handles(const TXMLSettingsType &root) {
    QStringList handles;
    for (int i = 0; i < root.Owner().Count(); ++i)
        handles << root.Owner().Item(i)->SkypeHandle();
    return handles;
}

// Row marker meaning "write no file here". It is compared with the byte column, so no row can use
// a file whose whole content is this text.
const char *const None = "-";
} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and every data row. Reassigning the pointer destroys the
    // previous QTemporaryDir, which removes its files, so each case starts with empty folders.
    void init();
    void startUpLoad_data();
    void startUpLoad();
    void ownersOfSeveralUsers();
    void switchingEmptiesTheWorkingStores();
    void failedSaveIsToldOnceAndRetried_data();
    void failedSaveIsToldOnceAndRetried();
    void logSwitchIsTheRootsLogFile();

private:
    // Each call builds a new store over the same two paths, the fixed one first. Several stores in
    // turn check what a fresh start-up loads from what an earlier store saved.
    TSettingsStore Store() const { return TSettingsStore({fixedPath, barePath}); }

    std::unique_ptr<QTemporaryDir> dir;
    QString fixedPath;
    QString barePath;
};

void TestSettingsStore::init() {
    dir = std::make_unique<QTemporaryDir>();
    fixedPath = dir->filePath(QStringLiteral("home/Settings.xml"));
    barePath = dir->filePath(QStringLiteral("cwd/Settings.xml"));
    // The home folder is not made here. WriteFile makes it when a row writes a fixed file;
    // otherwise the store's first save must create it.
    QDir().mkpath(dir->filePath(QStringLiteral("cwd"))); // the current directory always exists
}

void TestSettingsStore::startUpLoad_data() {
    QTest::addColumn<QByteArray>("fixed");
    QTest::addColumn<QByteArray>("bare");
    QTest::addColumn<QString>("owner");      // SkypeHandle of the owner in force
    QTest::addColumn<QString>("from");       // "fixed", "bare" or "" for a new document
    QTest::addColumn<QStringList>("owners"); // every owner of the document in force
    QTest::addColumn<QString>("aside");      // the location whose file is copied aside by the first save

    // The last owner is "B" in capitals, yet the rows expect "b" in force, so owner matching
    // ignores case.
    const QByteArray ab =
        "<Settings><LastOwnerSkypeUsername>B</LastOwnerSkypeUsername>"
        "<Owner><SkypeHandle>a</SkypeHandle></Owner><Owner><SkypeHandle>b</SkypeHandle></Owner>"
        "</Settings>";
    // The last owner named here matches neither owner in the file.
    const QByteArray unmatched =
        "<Settings><LastOwnerSkypeUsername>zed</LastOwnerSkypeUsername>"
        "<Owner><SkypeHandle>a</SkypeHandle></Owner><Owner><SkypeHandle>b</SkypeHandle>"
        "</Owner></Settings>";
    const QByteArray c = "<Settings><LastOwnerSkypeUsername>c</LastOwnerSkypeUsername>"
                         "<Owner><SkypeHandle>c</SkypeHandle></Owner></Settings>";
    // Cut off inside a tag, so the load fails.
    const QByteArray damaged = "<Settings><Owner><SkypeHandle>a</SkypeHandle></Owner";
    // The owner list of a new document: one owner with an empty handle.
    const QStringList none{QString()};

    QTest::newRow("no file anywhere") << QByteArray(None) << QByteArray(None) << ""
                                      << "" << none << "";
    QTest::newRow("fixed matches: the bare file is never touched") << ab << c << "b"
                                                                   << "fixed" << QStringList{"a", "b"} << "";
    QTest::newRow("fixed missing, bare matches") << QByteArray(None) << ab << "b"
                                                 << "bare" << QStringList{"a", "b"} << "";
    QTest::newRow("fixed damaged") << damaged << QByteArray(None) << ""
                                   << "" << none << "fixed";
    // A well-formed file nested 6000 levels deep is still rejected like damage: a new document is
    // used and the file is set aside.
    QTest::newRow("fixed nested too deep")
        << "<Settings>" + QByteArray("<a>").repeated(6000) + QByteArray("</a>").repeated(6000) + "</Settings>"
        << QByteArray(None) << ""
        << "" << none << "fixed";
    QTest::newRow("fixed damaged, bare matches") << damaged << c << "c"
                                                 << "bare" << QStringList{"c"} << "fixed";
    QTest::newRow("no owner matches: the first is kept in force") << unmatched << QByteArray(None) << "a"
                                                                  << "fixed" << QStringList{"a", "b"} << "";
    QTest::newRow("no owner at all: a new one")
        << QByteArray("<Settings><LastOwnerSkypeUsername>q</LastOwnerSkypeUsername></Settings>")
        << QByteArray(None) << ""
        << "fixed" << none << "";
    // The bare file wins when the fixed one names no matching owner. The first save replaces the
    // fixed file, so its old bytes are kept aside first.
    QTest::newRow("fixed unmatched, bare matches: fixed kept aside") << unmatched << c << "c"
                                                                     << "bare" << QStringList{"c"} << "fixed";
    // With no last owner named, the owner in force is the one with the empty handle, here the
    // second.
    QTest::newRow("no LastOwner: the owner with no name")
        << QByteArray("<Settings><Owner><SkypeHandle>a</SkypeHandle></Owner><Owner/></Settings>")
        << QByteArray(None) << ""
        << "fixed" << QStringList{"a", ""} << "";
}

void TestSettingsStore::startUpLoad() {
    QFETCH(QByteArray, fixed);
    QFETCH(QByteArray, bare);
    QFETCH(QString, owner);
    QFETCH(QString, from);
    QFETCH(QStringList, owners);
    QFETCH(QString, aside);
    // A None cell leaves that location without a file.
    if (fixed != None) WriteFile(fixedPath, fixed);
    if (bare != None) WriteFile(barePath, bare);

    TSettingsStore store = Store();
    store.Load();
    QCOMPARE(store.CurrentOwner().SkypeHandle(), owner);
    QCOMPARE(store.LoadedFrom(), from == "fixed" ? fixedPath : from == "bare" ? barePath : QString());
    QCOMPARE(Handles(store.SettingsRoot()), owners);
    // The owner in force must be a node inside the loaded document, not a detached copy; otherwise
    // changes through it would not reach the saved file.
    QVERIFY(store.CurrentOwner().Element().parentNode() == store.SettingsRoot().Element());
    QVERIFY(!QFileInfo::exists(fixedPath) || ReadFile(fixedPath) == fixed); // loading writes nothing

    // Saves always go to the fixed path, even when the document came from the bare file. A copy is
    // set aside only in rows whose fixed file was damaged or replaced.
    QCOMPARE(store.SaveSettings(), QString());
    const QStringList copies = AsideCopies(fixedPath);
    QCOMPARE(copies.size(), aside == "fixed" ? 1 : 0);
    // The copy holds the fixed file's original bytes.
    if (!copies.isEmpty()) QCOMPARE(ReadFile(QFileInfo(fixedPath).dir().filePath(copies[0])), fixed);
    // Reloading what was saved gives the same owners.
    QCOMPARE(Handles(LoadSettings(fixedPath).root), owners);
    QCOMPARE(store.SaveSettings(), QString()); // later saves make no further copies
    QCOMPARE(AsideCopies(fixedPath).size(), copies.size());
    QCOMPARE(ReadFile(barePath),
             bare == None ? QByteArray() : bare); // saves never go to the current directory
    QVERIFY(AsideCopies(barePath).isEmpty());
}

void TestSettingsStore::ownersOfSeveralUsers() {
    {
        TSettingsStore store = Store();
        store.Load();
        // With no files, the document holds only the empty-handle owner. Selecting "alice" adds a
        // new owner, and she becomes the current one.
        const TOwnerSelection alice = store.SelectOwner(QStringLiteral("alice"));
        QCOMPARE(int(alice.change), int(TOwnerChange::Created));
        QCOMPARE(alice.error, QString());
        const TXMLOrviTabsType tabs = store.CurrentOwner().OrviTabs();
        // A created owner gets these four tabs in this order, all visible, with no Enabled element
        // written.
        QCOMPARE(tabs.Count(), 4);
        const QStringList names{"ElTabPresence", "ElTabAutoresponder", "ElTabCallForwarding",
                                "ElTabOrviCommunity"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(tabs.Item(i)->TabName(), names[i]);
            QCOMPARE(tabs.Item(i)->Visible(), true);
            QVERIFY(tabs.Item(i)->Element().firstChildElement(QStringLiteral("Enabled")).isNull());
        }
        QCOMPARE(store.SettingsRoot().LastOwnerSkypeUsername(), QStringLiteral("alice"));
        QCOMPARE(Handles(store.SettingsRoot()), (QStringList{"", "alice"})); // the empty owner stays
        QCOMPARE(store.SaveSettings(), QString());
        store.ExitSave();
    }
    {
        TSettingsStore store = Store();
        store.Load();
        QCOMPARE(store.CurrentOwner().SkypeHandle(), QStringLiteral("alice"));
        // Handles are matched without regard to case, so "ALICE" keeps alice.
        QCOMPARE(int(store.SelectOwner(QStringLiteral("ALICE")).change), int(TOwnerChange::Kept));
        QCOMPARE(int(store.SelectOwner(QStringLiteral("bob")).change), int(TOwnerChange::Created));
        store.ExitSave();
    }
    TSettingsStore store = Store();
    store.Load();
    // Creating bob set the last owner name, and ExitSave wrote it, so bob is in force after the
    // next load.
    QCOMPARE(store.CurrentOwner().SkypeHandle(), QStringLiteral("bob")); // created last
    QCOMPARE(int(store.SelectOwner(QStringLiteral("Alice")).change), int(TOwnerChange::Switched));
    QCOMPARE(store.CurrentOwner().SkypeHandle(), QStringLiteral("alice"));
    // Switching to an existing owner leaves the stored last owner name at bob.
    QCOMPARE(store.SettingsRoot().LastOwnerSkypeUsername(), QStringLiteral("bob"));
    QCOMPARE(Handles(store.SettingsRoot()), (QStringList{"", "alice", "bob"}));

    // A handle with a control character still creates an owner, but the selection reports an
    // error. The next save must still write a file that loads without error.
    const TOwnerSelection bad = store.SelectOwner(QStringLiteral("c\x01"));
    QCOMPARE(int(bad.change), int(TOwnerChange::Created));
    QVERIFY(!bad.error.isEmpty());
    QCOMPARE(store.SaveSettings(), QString()); // the file stays loadable
    QVERIFY(LoadSettings(fixedPath).error.isEmpty());
}

void TestSettingsStore::switchingEmptiesTheWorkingStores() {
    TSettingsStore store = Store();
    store.Load();
    // The call stack and message stack live in this working document, which is separate from the
    // saved settings root.
    const TXMLSettingsType working = store.WorkingDocument();
    // Puts one entry in each of the three working stores: contact cache, call stack and message
    // stack.
    auto fill = [&] {
        store.ContactCache().Add().SetHANDLE(QStringLiteral("friend"));
        working.CallStack().Add().SetCallID(12);
        working.IMStack().Add().SetChatMsgID(34);
    };
    fill();
    // The second contact list is distinct from the contact cache, and emptying must leave it
    // alone; its count stays 1.
    QVERIFY(store.SecondContactList().Add().SetHANDLE(QStringLiteral("me")));
    QVERIFY(!(store.ContactCache() == store.SecondContactList()));

    // Selecting the owner already in force empties nothing.
    QCOMPARE(int(store.SelectOwner(QString()).change),
             int(TOwnerChange::Kept)); // the empty owner is in force
    QCOMPARE(store.ContactCache().Count(), 1);

    QCOMPARE(int(store.SelectOwner(QStringLiteral("alice")).change), int(TOwnerChange::Created));
    // Emptied only once the new owner's settings are applied.
    QCOMPARE(store.ContactCache().Count(), 1);
    // Selection alone never clears the working stores; this separate call does.
    store.EmptyWorkingStores();
    QCOMPARE(store.ContactCache().Count(), 0);
    QCOMPARE(working.CallStack().Count(), 0);
    QCOMPARE(working.IMStack().IndexOfChatMessage(34), -1);
    QCOMPARE(store.SecondContactList().Count(), 1);

    // Refilled so the save and the switch back are checked with data present.
    fill();
    QCOMPARE(store.SaveSettings(), QString());
    QVERIFY(!ReadFile(fixedPath).contains("CHATMSG")); // the working document is never saved
    // The empty-handle owner already exists, so returning to it is a switch, not a creation.
    QCOMPARE(int(store.SelectOwner(QString()).change), int(TOwnerChange::Switched));
    store.EmptyWorkingStores();
    QCOMPARE(working.CallStack().IndexOfCall(12), -1);
}

// Three ways to make the fixed file impossible to write.
void TestSettingsStore::failedSaveIsToldOnceAndRetried_data() {
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("the settings folder is a file") << "file for folder";
    QTest::newRow("a folder stands where the file goes") << "folder for file";
    QTest::newRow("read-only settings folder") << "read-only folder";
}

void TestSettingsStore::failedSaveIsToldOnceAndRetried() {
    QFETCH(QString, obstacle);
    const QString folder = QFileInfo(fixedPath).absolutePath();
    // The root user is not stopped by folder permissions, so the read-only row is skipped.
    if (obstacle == "read-only folder" && ::geteuid() == 0)
        QSKIP("permissions do not stop root; the other rows fail for root as well");
    TSettingsStore store = Store();
    // Records each report together with whether the user is to be told.
    QList<std::pair<QString, bool>> heard;
    store.OnSaveFailed = [&](const QString &problem, bool tellUser) { heard.append({problem, tellUser}); };
    // Before Load, saving returns no error and reports nothing, so heard is still empty here.
    QCOMPARE(store.SaveSettings(), QString()); // nothing loaded: nothing to do
    store.Load();
    // A change that must survive the failed saves in memory and then reach the file once a save
    // works.
    QVERIFY(store.SettingsRoot().SetLaunchOnStartUp(false));

    if (obstacle == "file for folder") {
        QVERIFY(QDir(folder).removeRecursively());
        WriteFile(dir->filePath(QStringLiteral("home.tmp")), "not a folder");
        QVERIFY(QFile::rename(dir->filePath(QStringLiteral("home.tmp")), folder));
    } else if (obstacle == "folder for file") {
        // Makes a folder named Settings.xml, so the file cannot be written at that path.
        QVERIFY(QDir().mkpath(fixedPath));
    } else {
        // Leaves the home folder readable and enterable but not writable.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QString error = store.SaveSettings();
    // The error is the file path, ": ", and a reason that is not empty.
    QVERIFY2(error.startsWith(fixedPath + QStringLiteral(": ")) && error.size() > fixedPath.size() + 2,
             qPrintable(error)); // which file, and why
    // A repeated failure returns the same text.
    QCOMPARE(store.SaveSettings(), error);
    // The first failure is reported with the user to be told, the repeat without, so the user
    // hears it once.
    QCOMPARE(heard,
             (QList<std::pair<QString, bool>>{{error, true}, {error, false}})); // the user hears it once
    QCOMPARE(store.SettingsRoot().LaunchOnStartUp(), false);                    // the change stays in memory
    QVERIFY(QDir(dir->filePath(QStringLiteral("cwd"))).isEmpty()); // nothing went to the current directory

    // Once the obstacle is gone, the next save writes the file.
    if (obstacle == "read-only folder")
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner));
    else
        QVERIFY(QFile::remove(folder) || QDir(fixedPath).removeRecursively());
    // Restores the folder for the two rows that removed it. For the read-only row it already
    // exists.
    QVERIFY(QDir().mkpath(folder));
    // This is the retry: the same store, with the change it still holds in memory.
    QCOMPARE(store.SaveSettings(), QString());
    QCOMPARE(LoadSettings(fixedPath).root.LaunchOnStartUp(), false);
    // A successful save adds no report.
    QCOMPARE(heard.size(), 2);
    store.ExitSave();
    // After ExitSave the store holds no document and no owner.
    QVERIFY(store.SettingsRoot().IsNull() && store.CurrentOwner().IsNull());
}

void TestSettingsStore::logSwitchIsTheRootsLogFile() {
    TSettingsStore store = Store();
    store.Load();
    // The store can be used as a TLogSwitch; the switch reads and writes the root's LogFile.
    TLogSwitch &logSwitch = store;
    // A new document starts with LogFile false.
    QCOMPARE(logSwitch.LogFile(), false);
    QVERIFY(store.SettingsRoot().SetLogFile(true));
    QCOMPARE(logSwitch.LogFile(), true);
    logSwitch.SetLogFile(false);
    // Clearing through the switch writes the text "False" into the root's LogFile element.
    QCOMPARE(store.SettingsRoot().Element().firstChildElement(QStringLiteral("LogFile")).text(),
             QStringLiteral("False"));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
