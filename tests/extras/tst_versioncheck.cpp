// The version check: the version file read into what is shown and opened, the Skype client's version
// into SkypeVersionOK and the tray switch's answer, the unreachable site, and one fetch from a real
// presence server.

#include "ExtrasFixture.h"
#include "PresenceServerProcess.h"

#include "extras/VersionFile.h"
#include "presence/SiteDefaults.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>

namespace {
// A web server on loopback that writes a fixed answer per path, byte for byte, and closes the
// connection only when the answer says "Connection: close".
class TRawWebServer : public QObject {
public:
    TRawWebServer() {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting sockets, so the loop drains
            // them all; the handlers are connected before listen() at the end of the constructor.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(socket); });
                // Each socket's readyRead handler uses the socket itself as context, so the
                // connection ends when the socket is deleted.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // With no port given, listen() takes any free port on loopback, and BaseUrl reads it back,
        // so parallel runs do not collide.
        server.listen(QHostAddress::LocalHost);
    }

    // Maps a request path, the second space-separated word of the request line, to the exact bytes
    // written back. A path with no entry gets an empty array, so nothing is written and the socket
    // stays open.
    QHash<QByteArray, QByteArray> answers;

    QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()); }

private:
    // Bytes are gathered per socket in pending, because a request can arrive over several reads.
    // For "GET /moved HTTP/1.1\r\nHost: ...\r\n\r\n", split(' ') gives "GET", "/moved", ..., and
    // value(1) picks "/moved".
    void Answer(QTcpSocket *socket) {
        QByteArray &request = pending[socket];
        request += socket->readAll();
        // Only the end of the headers is waited for; a request body is never read.
        if (!request.contains("\r\n\r\n")) return;
        const QByteArray answer = answers.value(request.split(' ').value(1));
        // The buffer is dropped before writing, so a further request on a socket left open starts
        // from empty.
        pending.remove(socket);
        socket->write(answer);
        // An answer without this header leaves the socket open. The "2 GB declared" row depends on
        // that: a few bytes arrive and then nothing, so the client must stop on its own.
        if (answer.contains("Connection: close")) socket->disconnectFromHost();
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

const QByteArray NewerVersion = "99.0.0.0^ x^ http://127.0.0.1/orvi-99.deb~\r\n";

// A whole answer with its length.
QByteArray Answer(const QByteArray &body) {
    // The length counts only the body. For NewerVersion, 44 bytes, the header reads
    // "Content-Length: 44"; for ten megabytes it reads 10485760, the number the size rows expect
    // in the log.
    return "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\n\r\n" + body;
}
} // namespace

// Each test builds its own TExtrasFixture and checks what it recorded: version boxes, exits,
// browser launches, the launched address and log lines.
class TestVersionCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // shown means a version box appears. linked means the box allows the link, so OK opens the
    // browser and exits. An empty logged means no "Version file" line may be logged at all.
    void versionFile_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("logged");
        const QString fewer = QStringLiteral("fewer parts");
        const QString notNumbers = QStringLiteral("not dot-separated numbers");
        const QString scheme = QStringLiteral("not an http or https address");
        // The program's own version in these rows is 0.8.9.91.
        QTest::newRow("newer, CR LF ended")
            << QByteArray("0.8.10.0^ x^ http://example.org/orvi.deb~\r\n") << true << true << QString();
        QTest::newRow("newer, https")
            << QByteArray("0.9.0.0^ x^ https://example.org/get~") << true << true << QString();
        QTest::newRow("same") << QByteArray("0.8.9.91^ x^ http://example.org/~") << false << false
                              << QString();
        // The first part that differs decides, 7 against 8 here, even though the later parts 99.99
        // are larger.
        QTest::newRow("older, first part decides")
            << QByteArray("0.7.99.99^ x^ http://example.org/~") << false << false << QString();
        // Only four parts count: 0.8.9.91.5 matches the own version in its first four, so it is
        // not newer.
        QTest::newRow("more parts, the fifth not compared")
            << QByteArray("0.8.9.91.5^ x^ http://example.org/~") << false << false << QString();
        QTest::newRow("more parts, newer")
            << QByteArray("0.8.9.92.1^ x^ http://example.org/~") << true << true << QString();
        // Too few parts is rejected with a log, even though 0.9 would be newer than 0.8.
        QTest::newRow("fewer parts") << QByteArray("0.9^ x^ http://example.org/~") << false << false << fewer;
        QTest::newRow("no field separator")
            << QByteArray("0.9.0.0") << false << false << QStringLiteral("no \"^\"");
        QTest::newRow("no address field")
            << QByteArray("0.9.0.0^ x") << false << false << QStringLiteral("address field is missing");
        QTest::newRow("no address end")
            << QByteArray("0.9.0.0^ x^ http://example.org/") << false << false << QStringLiteral("no \"~\"");
        QTest::newRow("empty address")
            << QByteArray("0.9.0.0^ x^ ~") << false << false << QStringLiteral("address is empty");
        QTest::newRow("empty version") << QByteArray("^ x^ http://example.org/~") << false << false
                                       << QStringLiteral("version is empty");
        QTest::newRow("letter in a part")
            << QByteArray("0.9.a.0^ x^ http://example.org/~") << false << false << notNumbers;
        QTest::newRow("empty part") << QByteArray("0.9..0^ x^ http://example.org/~") << false << false
                                    << notNumbers;
        // A minus sign fails the same number check as a letter or an empty part, with the same log
        // text.
        QTest::newRow("negative part")
            << QByteArray("-1.0.0.0^ x^ http://example.org/~") << false << false << notNumbers;
        QTest::newRow("part too long for a number")
            << QByteArray("99999999999.0.0.0^ x^ http://example.org/~") << false << false << notNumbers;
        // A page served in place of the file is rejected at the first field check, for having no
        // "^".
        QTest::newRow("an HTML page") << QByteArray("<html><body>Not found</body></html>") << false << false
                                      << QStringLiteral("no \"^\"");
        // A newer version with a non-web address still shows the box, but the link is not allowed,
        // so OK neither opens the browser nor ends the program; the scheme is logged.
        QTest::newRow("file address")
            << QByteArray("0.9.0.0^ x^ file:///etc/passwd~") << true << false << scheme;
        QTest::newRow("script address")
            << QByteArray("0.9.0.0^ x^ javascript:alert(1)~") << true << false << scheme;
        QTest::newRow("ftp address") << QByteArray("0.9.0.0^ x^ ftp://example.org/orvi~") << true << false
                                     << scheme;
        // An empty body shows nothing and logs nothing with "Version file" in it.
        QTest::newRow("empty answer") << QByteArray() << false << false << QString();
    }

    // OK in the box opens the address and ends the program, only for a web address.
    void versionFile() {
        QFETCH(QByteArray, body);
        QFETCH(bool, shown);
        QFETCH(bool, linked);
        QFETCH(QString, logged);
        TExtrasFixture f;
        f.extras.Version.OwnVersion = QStringLiteral("0.8.9.91");
        // The queued true presses OK in the first box; in rows where no box appears it is never
        // taken.
        f.prompts.newVersionAnswers.enqueue(true);

        f.extras.Version.OfferNewVersion(body);

        QCOMPARE(f.prompts.newVersionBoxes.size(), shown ? 1 : 0);
        if (shown) {
            const TNewVersionRequest box = f.prompts.newVersionBoxes.first();
            QCOMPARE(box.caption, QStringLiteral("Orvi Version update"));
            QCOMPARE(box.productName, QStringLiteral("Orvi"));
            QVERIFY(box.message.startsWith(QStringLiteral("You currently have Orvi version: 0.8.9.91\r\n"
                                                          "Please download the latest version: ")));
            QCOMPARE(box.linkAllowed, linked);
        }
        // Exit and browser must both happen exactly when the link is allowed, never one without
        // the other.
        QCOMPARE(f.exits, linked ? 1 : 0);
        QCOMPARE(f.browser.asked, linked ? 1 : 0);
        // "http" as a prefix covers both http and https addresses.
        if (linked) QVERIFY(f.launcher.Url.startsWith(QStringLiteral("http")));
        // On failure the message prints every log line; when no log is expected, a valid row must
        // leave no "Version file" line.
        if (!logged.isEmpty()) QVERIFY2(f.Logged(logged), qPrintable(f.LogLines().join(QLatin1Char('\n'))));
        if (logged.isEmpty()) QVERIFY(!f.Logged(QStringLiteral("Version file")));
    }

    // Cancel (false) still shows the box but neither exits nor opens the browser; the program is
    // brought to the front instead.
    void cancelKeepsTheProgramRunning() {
        TExtrasFixture f;
        f.extras.Version.OwnVersion = QStringLiteral("1.0.0.0");
        f.prompts.newVersionAnswers.enqueue(false);
        f.extras.Version.OfferNewVersion("1.0.0.1^ x^ http://example.org/orvi.deb~");
        QCOMPARE(f.prompts.newVersionBoxes.size(), 1);
        QCOMPARE(f.exits, 0);
        QCOMPARE(f.browser.asked, 0);
        QVERIFY(f.broughtToFront > 0);
    }

    void skypeVersion_data() {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("ok");
        QTest::newRow("1.2.0.38") << QByteArray("1.2.0.38") << false;
        QTest::newRow("1.3.0.1") << QByteArray("1.3.0.1") << true;
        QTest::newRow("1.10.0.5") << QByteArray("1.10.0.5") << true;
        QTest::newRow("2.1.2.0") << QByteArray("2.1.2.0") << true;
        QTest::newRow("8.0") << QByteArray("8.0") << true;
        QTest::newRow("11.2") << QByteArray("11.2") << true;
        QTest::newRow("0.99") << QByteArray("0.99") << false;
        // What cannot be read leaves SkypeVersionOK as it was: true at start.
        QTest::newRow("garbage") << QByteArray("garbage") << true;
        QTest::newRow("one number") << QByteArray("1") << true;
        QTest::newRow("letters after the numbers") << QByteArray("1.2beta") << true;
    }

    // In advanced mode: SkypeVersionOK and the tray's call-forwarding switch, which refuses exactly when
    // it is false.
    void skypeVersion() {
        QFETCH(QByteArray, version);
        QFETCH(bool, ok);
        TExtrasFixture f;
        f.settings.CurrentOwner().SetAdvancedMode(true);
        f.extras.Version.SkypeControl1VersionInfo(version);
        // The raw text is stored whatever it holds, even when it cannot be read as a version.
        QCOMPARE(f.state.SkypeVersion, version);
        QCOMPARE(f.state.SkypeVersionOK, ok);

        // Call forwarding is switched on only when the version is OK; otherwise the "Orvi web
        // buttons" prompt refuses and forwarding stays off.
        f.modes.ToggleCallForwarding();
        const bool on = f.settings.CurrentOwner().CallForwarding().CallForwarding_Enabled();
        QCOMPARE(on, ok);
        const bool refused =
            std::any_of(f.prompts.shown.cbegin(), f.prompts.shown.cend(),
                        [](const TShownPrompt &shown) { return shown.caption == "Orvi web buttons"; });
        QCOMPARE(refused, !ok);
    }

    // In advanced mode an old Skype is pointed at a newer one, once per run.
    void oldSkypeBoxOncePerRun() {
        TExtrasFixture f;
        f.settings.CurrentOwner().SetAdvancedMode(true);
        f.prompts.newVersionAnswers.enqueue(true);
        // The two reports and the later switch to advanced mode together give one box. OK opens
        // the browser for the newer Skype but, unlike the Orvi box, does not end the program.
        f.extras.Version.SkypeControl1VersionInfo("1.2.0.38");
        f.extras.Version.SkypeControl1VersionInfo("1.2.0.38");
        f.modes.SetAdvancedMode();
        QCOMPARE(f.prompts.newVersionBoxes.size(), 1);
        const TNewVersionRequest box = f.prompts.newVersionBoxes.first();
        QCOMPARE(box.caption, QStringLiteral("Orvi- Skype Version update"));
        QCOMPARE(box.productName, QStringLiteral("Skype"));
        QVERIFY(box.message.startsWith(QStringLiteral("You currently have Skype version: 1.2.0.38\r\n")));
        QCOMPARE(f.browser.asked, 1);
        QCOMPARE(f.exits, 0);
        QVERIFY(!f.state.SkypeVersionOK);
    }

    // Basic mode does not judge the Skype version; the first switch to advanced mode does.
    void basicModeJudgesNothingUntilAdvanced() {
        TExtrasFixture f;
        // In basic mode the version is only stored: SkypeVersionOK keeps its starting true.
        // SetAdvancedMode then judges the stored 1.2.0.38.
        f.extras.Version.SkypeControl1VersionInfo("1.2.0.38");
        QVERIFY(f.prompts.newVersionBoxes.isEmpty());
        QVERIFY(f.state.SkypeVersionOK);
        f.modes.SetAdvancedMode();
        QCOMPARE(f.prompts.newVersionBoxes.size(), 1);
        QVERIFY(!f.state.SkypeVersionOK);
    }

    // Help > Check for Updates opens the site that ORVI_SITE_URL names, else the plugin site.
    void checkForUpdatesFollowsTheSiteVariable() {
        TExtrasFixture f;
        // The variable is read on each click, not once. It is unset before the first compare, so a
        // failed compare cannot leave it set for later tests.
        qputenv("ORVI_SITE_URL", "http://127.0.0.1:8462/");
        f.extras.Version.CheckForUpdateClick();
        qunsetenv("ORVI_SITE_URL");
        QCOMPARE(f.launcher.Url, QStringLiteral("http://127.0.0.1:8462/"));
        f.extras.Version.CheckForUpdateClick();
        // The site variable is used as given, while the default gets a "/" appended.
        QCOMPARE(f.launcher.Url, QString::fromLatin1(SiteDefaults::PluginSiteUrl) + QLatin1Char('/'));
        QCOMPARE(f.browser.asked, 2);
    }

    void siteAnswers_data() {
        QTest::addColumn<QByteArray>("answer"); // the site's answer to the version file's request
        QTest::addColumn<QString>("expected");  // "box", "relay" or "nothing"
        QTest::addColumn<QString>("logged");
        const QByteArray ok = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        const QByteArray tenMegabytes(10 * 1024 * 1024, '9');
        QTest::newRow("newer version") << Answer(NewerVersion) << "box" << QString();
        // The 302 points to /moved, which serves NewerVersion, so following a redirect to a web
        // address on the same site still shows the box.
        QTest::newRow("redirect to a web address")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /moved\r\nContent-Length: 0\r\n\r\n") << "box"
            << QString();
        // 10 * 1024 * 1024 = 10485760 bytes is refused from the header alone; the row without a
        // length is refused while reading, once the body grows larger.
        QTest::newRow("10 MB, length declared") << Answer(tenMegabytes) << "nothing"
                                                << "Version file not used: the site declares 10485760 bytes";
        QTest::newRow("10 MB, no length declared") << ok + "\r\n" + tenMegabytes << "nothing"
                                                   << "Version file not used: the file is larger";
        // The site declares 2 GB and sends a few bytes, then nothing more.
        QTest::newRow("2 GB declared")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n") + NewerVersion << "nothing"
            << "Version file not used: the site declares 2147483648 bytes";
        // A redirect away from http is refused without being followed.
        QTest::newRow("redirect to a file address")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: file:///etc/passwd\r\nContent-Length: 0\r\n\r\n")
            << "nothing"
            << "Version file not used: the site redirects";
        // /orviversion.txt redirects to itself; the check gives up with the redirect log instead
        // of looping.
        QTest::newRow("redirect loop")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /orviversion.txt\r\nConnection: close\r\n"
                          "Content-Length: 0\r\n\r\n")
            << "nothing"
            << "Version file not used: the site redirects";
        // An error status counts as not fetched, even with a large body after it, so it takes the
        // relay path.
        QTest::newRow("not found") << QByteArray("HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n") +
                                          tenMegabytes
                                   << "relay"
                                   << "Version file not fetched";
        QTest::newRow("no server") << QByteArray() << "relay"
                                   << "Version file not fetched";
    }

    // A site that does not answer is unreachable, and the relay learns the version (Skype is connected);
    // a site that answers with what cannot be a version file offers nothing and relays nothing.
    void siteAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, expected);
        QFETCH(QString, logged);
        TRawWebServer server;
        // /moved is always served so that the redirect row has somewhere to land.
        server.answers.insert("/orviversion.txt", answer);
        server.answers.insert("/moved", Answer(NewerVersion));
        // An empty answer selects a loopback port where nothing is expected to listen. The
        // variable is set before the fixture is built.
        qputenv("ORVI_SITE_URL", answer.isEmpty() ? "http://127.0.0.1:9" : server.BaseUrl().toUtf8());
        TExtrasFixture f;
        // The relay message is sent only when Skype is connected, so that case is what the relay
        // rows can observe.
        f.state.SkypeConnected = true;
        QSignalSpy done(&f.extras.Version, &TVersionCheck::VersionCheckDone);
        f.extras.Version.CheckLatestVersion();
        // 60 s leaves room for the ten-megabyte rows and the unanswered 2 GB row.
        const bool finished = done.wait(60000);
        qunsetenv("ORVI_SITE_URL");
        QVERIFY(finished);

        const bool relayed = f.transport.SentTexts() ==
                             QList<QByteArray>{"MESSAGE orvi-presence-relay-server " ORVI_VERSION_TEXT};
        // VersionCheckDone's first argument is true only when the site was unreachable, which is
        // also when ServerUnreachable is set and the relay message is sent.
        QCOMPARE(done.first().first().toBool(), expected == "relay");
        QCOMPARE(f.state.ServerUnreachable, expected == "relay");
        QCOMPARE(relayed, expected == "relay");
        // When not relaying, nothing at all may be sent over the transport.
        QVERIFY(relayed || f.transport.SentTexts().isEmpty());
        QCOMPARE(f.prompts.newVersionBoxes.size(), expected == "box" ? 1 : 0);
        if (!logged.isEmpty()) QVERIFY2(f.Logged(logged), qPrintable(f.LogLines().join(QLatin1Char('\n'))));
    }

    // The real request: the presence server serves a newer version file; the box shows once per run.
    void newerVersionFromTheServer() {
        QTemporaryFile file;
        QVERIFY(file.open());
        file.write("99.0.0.0^ x^ http://127.0.0.1/orvi-99.deb~\r\n");
        // Flushing makes the whole line readable to the server process before it starts.
        file.flush();
        TPresenceServerProcess server;
        QVERIFY(server.Start({QStringLiteral("--version-file"), file.fileName()}));
        qputenv("ORVI_SITE_URL", server.BaseUrl().toUtf8());
        TExtrasFixture f;
        // Starts true so a successful fetch must be seen to clear it.
        f.state.ServerUnreachable = true;
        QSignalSpy done(&f.extras.Version, &TVersionCheck::VersionCheckDone);
        f.extras.Version.CheckLatestVersion();
        // A second check right away is logged too (two log lines at the end) but gives no second
        // box or second done signal; the 200 ms wait gives a late signal time to show.
        f.extras.Version.CheckLatestVersion();
        QVERIFY(done.wait(20000));
        qunsetenv("ORVI_SITE_URL");
        QCOMPARE(done.first().first().toBool(), false);
        QVERIFY(!f.state.ServerUnreachable);
        QCOMPARE(f.prompts.newVersionBoxes.size(), 1);
        QCOMPARE(f.prompts.newVersionBoxes.first().address, QStringLiteral("http://127.0.0.1/orvi-99.deb"));
        QTest::qWait(200);
        QCOMPARE(done.size(), 1);
        QCOMPARE(f.LogLines().count(QStringLiteral("Check_For_LatestVersion of Orvi")), 2);
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
