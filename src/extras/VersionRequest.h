#pragma once
// The request for the product site's version file. The file is a few bytes from outside, so the
// answer is read only up to a small cap and redirects are followed only to web addresses. A site that
// answers with something unusable (too large, sent elsewhere) is told apart from one that does not
// answer at all: only the second means the site cannot be reached.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

class THTTPCheckLatestVersionRequest final : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 30000;
    // A version file is one short line; anything larger is not one.
    static constexpr qint64 MaxFileBytes = 16 * 1024;
    static constexpr int MaxRedirects = 5;

    enum class TOutcome {
        Pending,
        Answered,    // the body is in Response
        Unreachable, // no connection, time-out, or an answer that is not a 2xx success
        Unusable     // the site answered, but not with something that can be a version file
    };

    explicit THTTPCheckLatestVersionRequest(QUrl address, int timeoutMs = DefaultTimeoutMs,
                                            QObject *parent = nullptr);

    const QUrl Address;
    TOutcome Outcome = TOutcome::Pending;
    QByteArray Response;
    QString Problem; // what went wrong, for the trace log; empty when answered

    // Sends the request; Finished follows once, then the request deletes itself.
    void Start();

Q_SIGNALS:
    void Finished();

private:
    void CheckDeclaredLength(QNetworkReply *reply);
    void CheckRedirect(QNetworkReply *reply, const QUrl &target);
    void Read(QNetworkReply *reply);
    // The answer is not used; the transfer stops here.
    void Refuse(QNetworkReply *reply, const QString &problem);
    // How the transfer ended, when nothing was refused on the way.
    void Judge(const QNetworkReply *reply);
    void Done(QNetworkReply *reply);

    QNetworkAccessManager *manager; // a child
    int timeoutMs;
    int redirects = 0;
    bool finished = false;
};
