/*
 * Tests the Linux default-browser launcher against a throwaway XDG tree built fresh for each test
 * case. In that tree, shell-script recorders stand in for browsers, with desktop entries and
 * mimeinfo.cache files pointing at them. The launcher itself runs in a child copy of this same
 * executable: main switches on the --open option, and the child prints Launched, NoBrowser or
 * Failed for Open to read back. Each recorder writes the arguments it was given to a .args file,
 * which ArgumentsOf polls for, so a case checks both the reported outcome and what the browser
 * really received. init must run before any helper, because every path hangs off the temporary
 * root it creates.
 */
#include "platform/linux/XdgDefaultBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {
// main compares argv[1] with this. Open passes it together with the address, so the child runs the
// launcher instead of the test runner.
const char *const OpenOption = "--open";

// Child mode: opens one address with the real launcher and prints how it went. Every case runs in a
// process of its own, because GIO reads the XDG folders once per process.
int OpenInChild(const char *url) {
    const TDefaultBrowserSource::TLaunchResult result =
        TXdgDefaultBrowser().OpenInBrowser(QString::fromUtf8(url));
    // Any result other than Launched or NoBrowser prints Failed, so the parent only ever compares
    // against these three words.
    const char *word = result == TDefaultBrowserSource::TLaunchResult::Launched    ? "Launched"
                       : result == TDefaultBrowserSource::TLaunchResult::NoBrowser ? "NoBrowser"
                                                                                   : "Failed";
    std::printf("%s\n", word);
    // The outcome travels through standard output, not the exit code, which is 0 in every case.
    return 0;
}
} // namespace

// Every slot starts from a new temporary root made by init. A second Install into the same folder
// rewrites mimeinfo.cache with the earlier types as well, taken from mimeCache.
class TstXdgDefaultBrowser : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    // The key is "data" or "sysdata". The value gathers one "type=name.desktop;" line per declared
    // type across the Install calls of one case, and init clears it.
    QHash<QString, QByteArray> mimeCache;

    QString Path(const QString &relative) const { return root->filePath(relative); }
    // For example, ArgsFile("web") is <root>/web.args, at the top of the root and outside "my
    // bin".
    QString ArgsFile(const QString &browser) const { return Path(QStringLiteral("%1.args").arg(browser)); }

    // Creates the parent folders first. Returns true only when every byte was written; the file
    // closes when it goes out of scope.
    bool Write(const QString &relative, const QByteArray &contents) const {
        const QString path = Path(relative);
        QFile file(path);
        return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
               file.write(contents) == contents.size();
    }

    // A browser that writes each argument it gets on its own line to <name>.args; its folder has a blank
    // in its name.
    QString MakeRecorder(const QString &name, const QByteArray &interpreter = "/bin/sh") const {
        // Install puts this path in double quotes in Exec, so the blank checks that the path
        // reaches the launcher as one program name.
        const QString relative = QStringLiteral("my bin/%1").arg(name);
        const QByteArray out = ArgsFile(name).toUtf8();
        // The script writes to a .tmp file and then renames it, so ArgumentsOf, which waits for
        // the final name to exist, never reads a half-written list. On a write failure the empty
        // return makes Install return false.
        if (!Write(relative, "#!" + interpreter + "\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                 out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\n"))
            return QString();
        // Owner read, write and execute only. Without the execute bit the recorder could not be
        // started.
        QFile::setPermissions(Path(relative),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return Path(relative);
    }

    // A desktop entry for a program, in the user's or the system's applications folder, declaring the
    // given types. The folder's mimeinfo.cache lists them too, as the package manager's trigger
    // (update-desktop-database) would: that cache, not the entries, is what GIO reads.
    bool Install(const QString &name, const QString &program, const QList<QByteArray> &types,
                 const QByteArray &extra = {}, bool system = true) {
        // Open exports "sysdata" as XDG_DATA_DIRS and "data" as XDG_DATA_HOME, so system picks
        // between the system's and the user's applications folder.
        const QString folder = system ? QStringLiteral("sysdata") : QStringLiteral("data");
        QByteArray declared;
        for (const QByteArray &type : types) {
            declared += type + ';';
            // For example, installing "web" with text/html and x-scheme-handler/http adds
            // "text/html=web.desktop;" and "x-scheme-handler/http=web.desktop;" as two lines.
            mimeCache[folder] += type + '=' + name.toUtf8() + ".desktop;\n";
        }
        // The empty check comes first, so no entry is written when the recorder could not be made.
        // Exec passes "--new-window" and then %u, which is why the tests expect that word as the
        // first argument and the address as the second.
        return !program.isEmpty() &&
               Write(QStringLiteral("%1/applications/%2.desktop").arg(folder, name),
                     "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=\"" +
                         program.toUtf8() + "\" --new-window %u\nMimeType=" + declared + "\n" + extra) &&
               Write(folder + QStringLiteral("/applications/mimeinfo.cache"),
                     "[MIME Cache]\n" + mimeCache[folder]);
    }
    bool InstallRecorder(const QString &name, const QList<QByteArray> &types, const QByteArray &extra = {},
                         bool system = true) {
        return Install(name, MakeRecorder(name), types, extra, system);
    }

    // Opens the address in a fresh process that sees only this test's folders.
    QString Open(const QString &url, const QHash<QString, QString> &extra = {}) const {
        // Extra variables go in before the XDG ones, so a caller's extra cannot override HOME or
        // the test's folders, while PATH and the rest still come from the parent.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), Path(QStringLiteral("sysconfig")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), Path(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), Path(QStringLiteral("sysdata")));
        // Removed so that no desktop-specific association list, chosen by this variable, takes
        // part in the lookup.
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Any file that a shell might make from the address under a relative name would land in
        // home, where addressArrivesAsOneArgumentWithoutAShell looks for it.
        child.setWorkingDirectory(Path(QStringLiteral("home")));
        // The child's error output goes to ours, so only what it prints on standard output is read
        // back.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(OpenOption), url});
        // After 60 s "no answer" is returned; it matches none of the expected words, so the
        // comparison fails and shows it.
        if (!child.waitForFinished(60000)) return QStringLiteral("no answer");
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    }

    // The arguments a recorder was started with, once it has written them.
    QStringList ArgumentsOf(const QString &browser) const {
        // The recorder runs on its own, so its file can appear after Open has returned. The wait
        // is up to 30 s, and a timeout yields an empty list.
        if (!QTest::qWaitFor([&] { return QFile::exists(ArgsFile(browser)); }, 30000)) return {};
        QFile file(ArgsFile(browser));
        if (!file.open(QIODevice::ReadOnly)) return {};
        // SkipEmptyParts drops the empty piece left after the final newline; it would drop an
        // empty argument too.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    // Runs before every test function and every data row, so no files or cache lines carry over
    // between cases. home must exist because Open makes it the child's working folder.
    void init() {
        root = std::make_unique<QTemporaryDir>();
        mimeCache.clear();
        QVERIFY(QDir().mkpath(Path(QStringLiteral("home"))));
    }

    // A plain system: one browser, no default chosen by anyone.
    void theOnlyBrowserIsFound_data() {
        QTest::addColumn<QList<QByteArray>>("types");
        QTest::addColumn<QByteArray>("mimeapps");
        QTest::newRow("declares http")
            << QList<QByteArray>{"text/html", "x-scheme-handler/http"} << QByteArray();
        QTest::newRow("declares only text/html") << QList<QByteArray>{"text/html"} << QByteArray();
        // Here the entry declares no types at all, and only the system mimeapps.list's added
        // association links http to web.desktop.
        QTest::newRow("added association")
            << QList<QByteArray>{}
            << QByteArray("[Added Associations]\nx-scheme-handler/http=web.desktop;\n");
    }
    void theOnlyBrowserIsFound() {
        QFETCH(QList<QByteArray>, types);
        QFETCH(QByteArray, mimeapps);
        QVERIFY(InstallRecorder(QStringLiteral("web"), types));
        if (!mimeapps.isEmpty())
            QVERIFY(Write(QStringLiteral("sysdata/applications/mimeapps.list"), mimeapps));
        QCOMPARE(Open(QStringLiteral("http://example.com/")), QStringLiteral("Launched"));
        QCOMPARE(ArgumentsOf(QStringLiteral("web")),
                 (QStringList{QStringLiteral("--new-window"), QStringLiteral("http://example.com/")}));
    }

    // "second" is installed in the user's folder and the others in the system's. The user's
    // default list names absent.desktop first, which has no entry, so the launcher has to go on to
    // third.desktop instead of picking either of the other two.
    void theUsersDefaultWins() {
        const QList<QByteArray> types{"text/html", "x-scheme-handler/http"};
        QVERIFY(InstallRecorder(QStringLiteral("first"), types));
        QVERIFY(InstallRecorder(QStringLiteral("second"), types, {}, false));
        QVERIFY(InstallRecorder(QStringLiteral("third"), types));
        QVERIFY(Write(QStringLiteral("config/mimeapps.list"),
                      "[Default Applications]\nx-scheme-handler/http=absent.desktop;third.desktop;\n"));
        QCOMPARE(Open(QStringLiteral("http://example.com/")), QStringLiteral("Launched"));
        // Index 0 holds "--new-window", so value(1) is the address.
        QCOMPARE(ArgumentsOf(QStringLiteral("third")).value(1), QStringLiteral("http://example.com/"));
        QVERIFY(!QFile::exists(ArgsFile(QStringLiteral("first"))));
        QVERIFY(!QFile::exists(ArgsFile(QStringLiteral("second"))));
    }

    void addressArrivesAsOneArgumentWithoutAShell() {
        QVERIFY(InstallRecorder(QStringLiteral("web"), {"x-scheme-handler/http"}));
        const QString url =
            QStringLiteral("http://example.com/a page?x=1 2;touch pwned&y=$(touch pwned)`id`'\"|>x");
        QCOMPARE(Open(url), QStringLiteral("Launched"));
        QCOMPARE(ArgumentsOf(QStringLiteral("web")), (QStringList{QStringLiteral("--new-window"), url}));
        // If a shell had read the address, touch would have made home/pwned, or the trailing ">x"
        // would have made home/x, in the child's working folder.
        QVERIFY(!QFile::exists(Path(QStringLiteral("home/pwned"))));
        QVERIFY(!QFile::exists(Path(QStringLiteral("home/x"))));
    }

    void withoutABrowserNothingStarts_data() {
        QTest::addColumn<QList<QByteArray>>("types");
        QTest::addColumn<QByteArray>("entryExtra");
        QTest::newRow("nothing for http or text/html") << QList<QByteArray>{"text/plain"} << QByteArray();
        // This entry declares http, but its TryExec names a program that does not exist, so the
        // launcher must pass it over and report NoBrowser.
        QTest::newRow("its program is not installed")
            << QList<QByteArray>{"x-scheme-handler/http"} << QByteArray("TryExec=/nonexistent/browser\n");
    }
    void withoutABrowserNothingStarts() {
        QFETCH(QList<QByteArray>, types);
        QFETCH(QByteArray, entryExtra);
        QVERIFY(InstallRecorder(QStringLiteral("web"), types, entryExtra));
        QCOMPARE(Open(QStringLiteral("http://example.com/")), QStringLiteral("NoBrowser"));
        // No .args file means the recorder never ran.
        QVERIFY(!QFile::exists(ArgsFile(QStringLiteral("web"))));
    }

    // GIO cannot start the program (here: its launch helper is missing).
    void browserThatCannotStartIsAFailure() {
        QVERIFY(InstallRecorder(QStringLiteral("web"), {"x-scheme-handler/http"}));
        // The entry exists and handles http, so the expected word is Failed and not NoBrowser: a
        // handler was found but could not be started.
        QCOMPARE(Open(QStringLiteral("http://example.com/"),
                      {{QStringLiteral("GIO_LAUNCH_DESKTOP"), Path(QStringLiteral("nowhere/helper"))}}),
                 QStringLiteral("Failed"));
        QVERIFY(!QFile::exists(ArgsFile(QStringLiteral("web"))));
    }
};

// Given exactly "--open <address>", the program acts as the child and returns before any
// QCoreApplication or test is made. Otherwise it runs the test class.
int main(int argc, char *argv[]) {
    if (argc == 3 && std::strcmp(argv[1], OpenOption) == 0) return OpenInChild(argv[2]);
    QCoreApplication app(argc, argv);
    TstXdgDefaultBrowser test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_xdgdefaultbrowser.moc"
