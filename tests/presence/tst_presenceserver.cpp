#include "PresenceServerProcess.h"
#include "presence/PresenceAddress.h"
#include "presence/SiteDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

class TstPresenceServer : public QObject {
    Q_OBJECT

    TPresenceServerProcess server;
    QNetworkAccessManager manager;

    struct TAnswer {
        int status = 0;
        QByteArray body;
        QByteArray type;
        QByteArray etag;
        QByteArray cacheControl;
    };

    TAnswer Get(const QByteArray &pathAndQuery, const QByteArray &ifNoneMatch = {}) {
        QNetworkRequest request(QUrl::fromEncoded(server.BaseUrl().toUtf8() + pathAndQuery));
        if (!ifNoneMatch.isEmpty()) request.setRawHeader("If-None-Match", ifNoneMatch);
        QNetworkReply *reply = manager.get(request);
        if (!QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) reply->abort();
        TAnswer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                       reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                       reply->rawHeader("ETag"), reply->rawHeader("Cache-Control")};
        delete reply;
        return answer;
    }

    TAnswer Update(const QString &user, const QByteArray &status) {
        const QByteArray address = PresenceUpdateAddress(QString(), user, 0, SiteDefaults::PresenceSalt);
        return Get(QByteArray(address).replace("&status=0&", "&status=" + status + "&"));
    }

    struct TRawExchange {
        QByteArray answer;
        qint64 sent = 0;
        bool closed = false;
    };

    // Sends a head and then a body of bodySize bytes over a plain connection, a slice at a time, and
    // stops sending once an answer comes, as a client would. Waits (generously) for the server to end the
    // connection.
    static TRawExchange Raw(quint16 port, const QByteArray &head, qint64 bodySize = 0) {
        TRawExchange result;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(10000)) return result;
        socket.write(head);
        const QByteArray slice(1024 * 1024, 'x');
        QDeadlineTimer limit(60000);
        while (socket.state() == QAbstractSocket::ConnectedState && !limit.hasExpired()) {
            result.answer += socket.readAll();
            if (result.answer.isEmpty() && result.sent < bodySize && socket.bytesToWrite() < slice.size()) {
                const qint64 size = qMin(qint64(slice.size()), bodySize - result.sent);
                socket.write(slice.constData(), size);
                result.sent += size;
            }
            socket.waitForReadyRead(50);
        }
        result.answer += socket.readAll();
        result.closed = socket.state() == QAbstractSocket::UnconnectedState;
        return result;
    }

    static QByteArray StatusLine(const QByteArray &answer) { return answer.left(answer.indexOf("\r\n")); }

private Q_SLOTS:
    void initTestCase() { QVERIFY(server.Start({QStringLiteral("--fail-first"), QStringLiteral("1")})); }

    // Runs first: the one failure asked for on the command line, then normal service.
    void failFirstThenAccept() {
        QCOMPARE(Update(QStringLiteral("dave"), "1").status, 503);
        QCOMPARE(Update(QStringLiteral("dave"), "1").status, 200);
    }

    void updateAnswers_data() {
        const QByteArray token = PresenceToken(QStringLiteral("alice"), SiteDefaults::PresenceSalt);
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<int>("status");
        QTest::newRow("valid") << "username=alice&status=3&uniqid=" + token << 200;
        QTest::newRow("upper-case token") << "username=alice&status=3&uniqid=" + token.toUpper() << 403;
        QTest::newRow("token of another name") << "username=Alice&status=3&uniqid=" + token << 403;
        QTest::newRow("no token") << QByteArray("username=alice&status=3") << 400;
        QTest::newRow("no status") << "username=alice&uniqid=" + token << 400;
        QTest::newRow("status not a number") << "username=alice&status=x1&uniqid=" + token << 400;
        QTest::newRow("code 8 has no word") << "username=alice&status=8&uniqid=" + token << 400;
        QTest::newRow("code 11") << "username=alice&status=11&uniqid=" + token << 400;
        QTest::newRow("empty name") << "username=&status=1&uniqid=" +
                                           PresenceToken({}, SiteDefaults::PresenceSalt)
                                    << 400;
    }
    void updateAnswers() {
        QFETCH(QByteArray, query);
        QFETCH(int, status);
        QCOMPARE(Get("/updatepresence.php?" + query).status, status);
    }

    void statusIsLatestCodeFoundWithoutCase() {
        QCOMPARE(Update(QStringLiteral("Erin O'Neil"), "9").status, 200);
        QCOMPARE(Update(QStringLiteral("Erin O'Neil"), "10").status, 200);
        const TAnswer answer = Get("/status?username=erin%20o'neil");
        QCOMPARE(answer.status, 200);
        const QJsonObject json = QJsonDocument::fromJson(answer.body).object();
        QCOMPARE(json.value(QLatin1String("username")).toString(), QStringLiteral("Erin O'Neil"));
        QCOMPARE(json.value(QLatin1String("code")).toInt(), 10);
        QCOMPARE(json.value(QLatin1String("status")).toString(), QStringLiteral("ONCALL"));
        const QDateTime time =
            QDateTime::fromString(json.value(QLatin1String("time")).toString(), Qt::ISODate);
        QVERIFY(qAbs(time.secsTo(QDateTime::currentDateTimeUtc())) < 60);
        QCOMPARE(Get("/status?username=nobody").status, 404);
    }

    void badgeShowsStatusAndEscapesName() {
        QCOMPARE(Update(QStringLiteral("<b>&frank"), "5").status, 200);
        const TAnswer answer = Get("/badge?username=%3Cb%3E%26frank");
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.type, QByteArray("image/svg+xml"));
        QVERIFY(answer.body.contains(">Do Not Disturb<"));
        QVERIFY(answer.body.contains("&lt;b&gt;&amp;frank"));
        QVERIFY(!answer.body.contains("<b>"));
        QVERIFY(Get("/badge?username=nobody").body.contains(">Unknown<"));
    }

    // A status or badge may be kept for a few seconds and is revalidated by its ETag; an update is never
    // kept, and a new status has a new ETag.
    void statusAndBadgeAreCacheable_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("status") << QByteArray("/status?username=Ivan");
        QTest::newRow("badge") << QByteArray("/badge?username=Ivan");
    }
    void statusAndBadgeAreCacheable() {
        QFETCH(QByteArray, path);
        QCOMPARE(Update(QStringLiteral("ivan"), "1").status, 200);
        const TAnswer first = Get(path);
        QCOMPARE(first.status, 200);
        QCOMPARE(first.cacheControl, QByteArray("public, max-age=10"));
        QVERIFY(first.etag.startsWith('"') && first.etag.endsWith('"') && first.etag.size() > 2);
        QCOMPARE(Get(path).etag, first.etag);

        for (const QByteArray &held :
             {first.etag, "W/" + first.etag, "\"other\", " + first.etag, QByteArray("*")}) {
            const TAnswer again = Get(path, held);
            QVERIFY2(again.status == 304, held.constData());
            QCOMPARE(again.body, QByteArray());
            QCOMPARE(again.etag, first.etag);
            QCOMPARE(again.cacheControl, first.cacheControl);
        }
        QCOMPARE(Get(path, "\"other\"").status, 200);

        const TAnswer update = Update(QStringLiteral("ivan"), "2");
        QCOMPARE(update.status, 200);
        QCOMPARE(update.cacheControl, QByteArray("no-store"));
        QCOMPARE(Get("/updatepresence.php?username=ivan").cacheControl, QByteArray("no-store"));
        const TAnswer changed = Get(path, first.etag);
        QCOMPARE(changed.status, 200);
        QVERIFY(changed.etag != first.etag);
    }

    // An unknown user may be kept as briefly, but has no ETag to match.
    void unknownUserIsCachedBriefly() {
        const TAnswer answer = Get("/status?username=nobody", "*");
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.cacheControl, QByteArray("public, max-age=10"));
        QCOMPARE(answer.etag, QByteArray());
    }

    void failControlFromLoopback() {
        QCOMPARE(Get("/control/fail?on=1").status, 200);
        QCOMPARE(Update(QStringLiteral("gina"), "1").status, 503);
        QCOMPARE(Get("/control/fail?on=maybe").status, 400);
        QCOMPARE(Get("/control/fail?on=0").status, 200);
        QCOMPARE(Update(QStringLiteral("gina"), "1").status, 200);
        const QJsonObject state = QJsonDocument::fromJson(Get("/control/state").body).object();
        QCOMPARE(state.value(QLatin1String("failing")).toBool(true), false);
        QVERIFY(state.value(QLatin1String("accepted")).toInt() >= 2);
    }

    // Behind a reverse proxy every request would come from loopback.
    void noControlsUnlessAskedFor() {
        TPresenceServerProcess plain;
        plain.testControls = false;
        QVERIFY(plain.Start());
        QCOMPARE(plain.StatusOf(QStringLiteral("/control/fail?on=1")), 404);
        QCOMPARE(plain.StatusOf(QStringLiteral("/control/state")), 404);
        QCOMPARE(plain.Update(QStringLiteral("hank"), 1), 200);
    }

    // Oversized requests are answered and the connection ends, without the server keeping what came.
    void oversizedRequestsAreRefusedAndClosed_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<qint64>("body");
        QTest::addColumn<QByteArray>("status");
        const QByteArray host = "Host: 127.0.0.1\r\n";
        QTest::newRow("1 MB query") << "GET /status?username=" + QByteArray(1024 * 1024, 'a') +
                                           " HTTP/1.1\r\n" + host + "\r\n"
                                    << qint64(0) << QByteArray("HTTP/1.1 414 URI Too Long");
        QTest::newRow("200 kB header")
            << "GET /status?username=a HTTP/1.1\r\n" + host + "X-Big: " + QByteArray(200 * 1024, 'b') +
                   "\r\n\r\n"
            << qint64(0) << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        QTest::newRow("many small headers")
            << "GET /status?username=a HTTP/1.1\r\n" + host + QByteArray("X-A: b\r\n").repeated(20000) +
                   "\r\n"
            << qint64(0) << QByteArray("HTTP/1.1 431 Request Header Fields Too Large");
        const qint64 huge = 200LL * 1024 * 1024;
        QTest::newRow("200 MB upload, length declared")
            << "POST /updatepresence.php HTTP/1.1\r\n" + host +
                   "Content-Length: " + QByteArray::number(huge) + "\r\n\r\n"
            << huge << QByteArray("HTTP/1.1 413 Payload Too Large");
        // Without a declared length the body is counted as it comes.
        QTest::newRow("200 MB upload, one chunk")
            << "POST /updatepresence.php HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n" +
                   QByteArray::number(huge, 16) + "\r\n"
            << huge << QByteArray("HTTP/1.1 413 Payload Too Large");
        QTest::newRow("not HTTP") << QByteArray("HELLO\r\n\r\n") << qint64(0)
                                  << QByteArray("HTTP/1.1 400 Bad Request");
    }
    void oversizedRequestsAreRefusedAndClosed() {
        QFETCH(QByteArray, head);
        QFETCH(qint64, body);
        QFETCH(QByteArray, status);
        const TRawExchange exchange = Raw(server.port, head, body);
        QCOMPARE(StatusLine(exchange.answer), status);
        QVERIFY(exchange.closed);
        if (body > 0) QVERIFY2(exchange.sent < body, "the server read the whole upload");
        // The server is still there and answers others.
        QCOMPARE(Get("/status?username=nobody").status, 404);
    }

    void requestsWithinTheLimitsPass() {
        const TRawExchange exchange =
            Raw(server.port, "GET /status?username=" + QByteArray(4000, 'a') +
                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + QByteArray(8000, 'p') +
                                 "\r\nConnection: close\r\n\r\n");
        QCOMPARE(StatusLine(exchange.answer), QByteArray("HTTP/1.1 404 Not Found"));
    }

    // A connection that sends nothing, or never finishes its request, is dropped; one that sent a whole
    // request gets its answer first.
    void stalledConnectionsAreDropped_data() {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("idle") << QByteArray() << QByteArray();
        QTest::newRow("headers never finished")
            << QByteArray("GET /status?username=a HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ") << QByteArray();
        QTest::newRow("idle after a request")
            << QByteArray("GET /status?username=a HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
            << QByteArray("HTTP/1.1 404 Not Found");
    }
    void stalledConnectionsAreDropped() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, status);
        TPresenceServerProcess quick;
        QVERIFY(quick.Start({QStringLiteral("--request-timeout"), QStringLiteral("1")}));
        const TRawExchange exchange = Raw(quick.port, head);
        QVERIFY(exchange.closed);
        QCOMPARE(StatusLine(exchange.answer), status);
    }

    void versionFileAbsent() { QCOMPARE(Get("/orviversion.txt").status, 404); }
};

QTEST_GUILESS_MAIN(TstPresenceServer)
#include "tst_presenceserver.moc"
