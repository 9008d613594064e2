/*
 * A small HTTP presence service. Clients report a status through /updatepresence.php with a user
 * name, a status code and a uniqid token that must equal PresenceToken(user, salt). Statuses go
 * into a TPresenceStore keyed by the case-folded name. /status answers with JSON and /badge with
 * an SVG, and both go through Cacheable for an ETag and a short max-age. When the store fails the
 * answer is 503, and NoteStore logs only the moments when saving or reading stops and starts
 * working. The /control routes exist only with options.testControls and let a loopback client
 * force failures and read the accepted and refused counters.
 */
#include "PresenceServer.h"

#include "presence/PresenceAddress.h"
#include "presence/WebStatus.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonObject>
#include <QUrlQuery>

#include <utility>

namespace {

using Status = QHttpServerResponse::StatusCode;

// A missing key and an empty value both come back as an empty string, fully percent-decoded.
QString QueryValue(const QHttpServerRequest &request, const char *key) {
    return request.query().queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

// Every plain-text reply ends with a newline appended to the given text.
QHttpServerResponse Text(const char *text, Status status) {
    return QHttpServerResponse("text/plain", QByteArray(text) + '\n', status);
}

// Used for update replies and 503s, so that neither a refusal nor a passing store failure is kept
// by a cache.
QHttpServerResponse Uncached(QHttpServerResponse response) {
    response.setHeader("Cache-Control", "no-store");
    return response;
}

QHttpServerResponse StoreUnavailable() {
    return Uncached(Text("The status store is not available; try again later", Status::ServiceUnavailable));
}

// The values of a request's header field, every line of it, found without regard to case.
QByteArray HeaderValues(const QHttpServerRequest &request, const QByteArray &name) {
    // Several lines of the same field are joined with commas into one list; for example,
    // If-None-Match lines "a" and "b" become "a,b".
    QByteArrayList values;
    for (const auto &[key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) values << value;
    return values.join(',');
}

// If-None-Match compares weakly: W/"x" matches "x".
bool AlreadyHeld(const QHttpServerRequest &request, const QByteArray &tag) {
    // Each entry is trimmed and a W/ prefix is removed before comparing, so W/"abc" matches the
    // tag "abc"; "*" matches any tag.
    for (QByteArray candidate : HeaderValues(request, "If-None-Match").split(',')) {
        candidate = candidate.trimmed();
        if (candidate.startsWith("W/")) candidate.remove(0, 2);
        if (candidate == tag || candidate == "*") return true;
    }
    return false;
}

// A page shows many badges: each may be kept for a few seconds, so that they do not all come here on
// every view. A status that was found has an ETag of its content, and a client that holds it already
// gets 304 and no body.
constexpr int CacheSeconds = 10;

// Only a 200 gets an ETag, which is the MD5 hex of the body in quotes. Every response, 404
// included, gets public max-age=10.
QHttpServerResponse Cacheable(const QHttpServerRequest &request, QHttpServerResponse response) {
    if (response.statusCode() == Status::Ok) {
        const QByteArray tag =
            '"' + QCryptographicHash::hash(response.data(), QCryptographicHash::Md5).toHex() + '"';
        if (AlreadyHeld(request, tag)) {
            response = QHttpServerResponse(Status::NotModified);
            // A 304 carries no body, so it gets no content type.
            response.clearHeader("Content-Type");
        }
        // The tag is set after any swap to 304, so the 304 still carries it.
        response.setHeader("ETag", tag);
    }
    response.setHeader("Cache-Control", "public, max-age=" + QByteArray::number(CacheSeconds));
    return response;
}

struct BadgeLook {
    const char *label;
    const char *colour;
};

// Offline, Invisible and LoggedOut all show as Offline. Any other code, including the -1 that
// Badge passes for an unknown user, shows as Unknown in grey.
BadgeLook LookOf(int code) {
    switch (code) {
    case WebStatus::Online:
        return {"Online", "#4c1"};
    case WebStatus::SkypeMe:
        return {"Skype Me", "#4c1"};
    case WebStatus::Away:
        return {"Away", "#dfb317"};
    case WebStatus::NA:
        return {"Not Available", "#fe7d37"};
    case WebStatus::DND:
        return {"Do Not Disturb", "#e05d44"};
    case WebStatus::OnCall:
        return {"On a Call", "#e05d44"};
    case WebStatus::Offline:
    case WebStatus::Invisible:
    case WebStatus::LoggedOut:
        return {"Offline", "#9f9f9f"};
    default:
        return {"Unknown", "#9f9f9f"};
    }
}

// For example, "Skype" (5 characters) is 10+35=45 px wide and "Away" (4) is 38 px, so the badge is
// 83 px wide and "Away" is centred at 45+19=64.
QByteArray BadgeSvg(const QString &user, const BadgeLook &look) {
    // Widths from a rough 7 px per character; the text is centred in each half.
    const QByteArray left = "Skype";
    const QByteArray right = look.label;
    const int leftWidth = 10 + 7 * int(left.size());
    const int rightWidth = 10 + 7 * int(right.size());
    // The user name is HTML-escaped because it comes from the request or the store; the label
    // comes from LookOf's fixed table.
    const QByteArray title = (user.toHtmlEscaped() + QStringLiteral(": ")).toUtf8() + right;
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(leftWidth + rightWidth) +
           "\" height=\"20\" role=\"img\" aria-label=\"" + title + "\"><title>" + title + "</title>" +
           "<rect width=\"" + QByteArray::number(leftWidth) + "\" height=\"20\" fill=\"#555\"/>" +
           "<rect x=\"" + QByteArray::number(leftWidth) + "\" width=\"" + QByteArray::number(rightWidth) +
           "\" height=\"20\" fill=\"" + look.colour + "\"/>" +
           "<g fill=\"#fff\" text-anchor=\"middle\" font-family=\"DejaVu Sans,Verdana,sans-serif\" "
           "font-size=\"11\"><text x=\"" +
           QByteArray::number(leftWidth / 2) + "\" y=\"14\">" + left + "</text><text x=\"" +
           QByteArray::number(leftWidth + rightWidth / 2) + "\" y=\"14\">" + right + "</text></g></svg>\n";
}

} // namespace

TPresenceServer::TPresenceServer(Options options, std::unique_ptr<TPresenceStore> store)
    : options(std::move(options)), store(std::move(store)) {
    server.route("/updatepresence.php", [this](const QHttpServerRequest &r) { return Update(r); });
    server.route("/status", [this](const QHttpServerRequest &r) { return Status(r); });
    server.route("/badge", [this](const QHttpServerRequest &r) { return Badge(r); });
    server.route("/orviversion.txt", [this] { return Version(); });
    // Behind a reverse proxy on this machine every request comes from loopback: the controls are there
    // only when asked for.
    if (!this->options.testControls) return;
    server.route("/control/fail", [this](const QHttpServerRequest &r) { return Control(r); });
    server.route("/control/state", [this](const QHttpServerRequest &r) {
        return r.remoteAddress().isLoopback() ? ControlState() : Text("Forbidden", Status::Forbidden);
    });
}

quint16 TPresenceServer::Listen(const QHostAddress &address, quint16 port) {
    // On a failed listen the server is deleted and 0 is returned. With port 0 the system picks a
    // port, and serverPort() gives the one actually taken.
    auto *tcp = new TGuardedTcpServer(options.limits);
    if (!tcp->listen(address, port)) {
        delete tcp;
        return 0;
    }
    // From here the HTTP server owns the TCP server.
    server.bind(tcp); // the HTTP server takes it over
    return tcp->serverPort();
}

QHttpServerResponse TPresenceServer::Update(const QHttpServerRequest &request) {
    const QUrlQuery query = request.query();
    // All three keys must be present even when empty; an empty user name is caught just below.
    for (const char *key : {"username", "status", "uniqid"})
        if (!query.hasQueryItem(QString::fromLatin1(key)))
            return Uncached(Text("Missing key", Status::BadRequest));
    const QString user = QueryValue(request, "username");
    bool isNumber = false;
    const int code = QueryValue(request, "status").toInt(&isNumber);
    // The status must be an integer for which WebStatus::ToWord has a word.
    if (user.isEmpty() || !isNumber || WebStatus::ToWord(code).isEmpty())
        return Uncached(Text("Bad user name or status", Status::BadRequest));
    // The token is computed from the user name as sent, not case-folded, and compared byte for
    // byte.
    if (QueryValue(request, "uniqid").toLatin1() != PresenceToken(user, options.salt)) {
        ++refused;
        return Uncached(Text("Wrong token", Status::Forbidden));
    }
    // This runs only after the token check, so a bad token never uses up failFirst. With failFirst
    // 2, the first two valid updates get 503 and the third is saved.
    if (failing || options.failFirst > 0) {
        options.failFirst = qMax(0, options.failFirst - 1);
        ++refused;
        return Uncached(Text("Failing on purpose", Status::ServiceUnavailable));
    }
    // Folding makes "Alice" and "alice" the same entry; the entry keeps the spelling last sent and
    // the current UTC time.
    const bool saved = store->Save(user.toCaseFolded(), {user, code, QDateTime::currentDateTimeUtc()});
    NoteStore(saving, "saving statuses", saved);
    if (!saved) {
        ++refused;
        return StoreUnavailable();
    }
    ++accepted;
    return Uncached(Text("OK", Status::Ok));
}

TPresenceLookup TPresenceServer::Find(const QHttpServerRequest &request) {
    // Only Failed counts against the store: an unknown user is a working read.
    TPresenceLookup lookup = store->Find(QueryValue(request, "username").toCaseFolded());
    NoteStore(reading, "reading statuses", lookup.result != TPresenceLookup::Failed);
    return lookup;
}

// Logs when saving or reading stops working and when it works again, not every request in between.
void TPresenceServer::NoteStore(StoreHealth &health, const char *what, bool worked) {
    // Each failure is counted, but a message is logged only when works flips. For example, three
    // failures after success log once, and the next success logs "works again; 3 requests failed"
    // and resets the count.
    if (!worked) ++health.failures;
    if (worked == health.works) return;
    health.works = worked;
    if (worked) {
        qWarning("presenceserver: %s works again; %d requests failed", what, health.failures);
        health.failures = 0;
    } else {
        qWarning("presenceserver: %s failed, answering 503: %s", what, qPrintable(store->LastError()));
    }
}

QHttpServerResponse TPresenceServer::Status(const QHttpServerRequest &request) {
    const TPresenceLookup found = Find(request);
    if (found.result == TPresenceLookup::Failed) return StoreUnavailable();
    // The 404 names the user as asked and is cacheable for 10 seconds, but it has no ETag.
    if (found.result == TPresenceLookup::Absent)
        return Cacheable(request,
                         QHttpServerResponse(QJsonObject{{"username", QueryValue(request, "username")},
                                                         {"error", "unknown user"}},
                                             Status::NotFound));
    const TPresenceEntry &entry = found.entry;
    // The stored spelling of the name is returned, with the numeric code, its word and the time in
    // ISO form.
    return Cacheable(request, QHttpServerResponse(QJsonObject{
                                  {"username", entry.name},
                                  {"code", entry.code},
                                  {"status", QString::fromLatin1(WebStatus::ToWord(entry.code))},
                                  {"time", entry.time.toString(Qt::ISODate)},
                              }));
}

QHttpServerResponse TPresenceServer::Badge(const QHttpServerRequest &request) {
    const TPresenceLookup found = Find(request);
    if (found.result == TPresenceLookup::Failed) return StoreUnavailable();
    const bool known = found.result == TPresenceLookup::Found;
    // An unknown user still gets a 200 badge reading Unknown, showing the name as asked.
    const QString user = known ? found.entry.name : QueryValue(request, "username");
    return Cacheable(
        request, QHttpServerResponse("image/svg+xml", BadgeSvg(user, LookOf(known ? found.entry.code : -1))));
}

QHttpServerResponse TPresenceServer::Version() const {
    QFile file(options.versionFile);
    // An empty option and an unreadable file both answer 404; otherwise the file is served as it
    // is.
    if (options.versionFile.isEmpty() || !file.open(QIODevice::ReadOnly))
        return Text("Not Found", Status::NotFound);
    return QHttpServerResponse("text/plain", file.readAll());
}

// A test control: only a process on this machine may make the server fail.
QHttpServerResponse TPresenceServer::Control(const QHttpServerRequest &request) {
    // Only a loopback client may switch failing. on=0 also clears any remaining failFirst, so
    // updates succeed again at once.
    if (!request.remoteAddress().isLoopback()) return Text("Forbidden", Status::Forbidden);
    const QString on = QueryValue(request, "on");
    if (on != QLatin1String("1") && on != QLatin1String("0"))
        return Text("Use on=1 or on=0", Status::BadRequest);
    failing = on == QLatin1String("1");
    if (!failing) options.failFirst = 0;
    return ControlState();
}

QHttpServerResponse TPresenceServer::ControlState() const {
    // failing is reported as true while either the switch or a failFirst countdown is active.
    return QHttpServerResponse(QJsonObject{{"failing", failing || options.failFirst > 0},
                                           {"failFirst", options.failFirst},
                                           {"accepted", accepted},
                                           {"refused", refused}});
}
