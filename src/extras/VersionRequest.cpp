/*
 * Runs one GET for the version file and keeps the result in Outcome, Response and Problem. The
 * reply's signals feed the checks: the headers are checked against the size cap, each redirect
 * against the count and the web-address rule, and each read against the cap. Refuse aborts on the
 * first violation and fixes the outcome as Unusable. Done, run once on finished, judges any
 * transfer that nothing refused, emits Finished and deletes both the reply and the request.
 */
#include "extras/VersionRequest.h"

#include "extras/SafeLinks.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <utility>

namespace {
// The site answered with a redirect that is not followed: too many, or to another kind of address.
bool IsRedirectError(QNetworkReply::NetworkError error) {
    return error == QNetworkReply::TooManyRedirectsError || error == QNetworkReply::InsecureRedirectError ||
           error == QNetworkReply::ProtocolUnknownError;
}

bool IsSuccess(const QNetworkReply *reply) {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status <= 299;
}
} // namespace

THTTPCheckLatestVersionRequest::THTTPCheckLatestVersionRequest(QUrl address, int timeoutMs, QObject *parent)
    : QObject(parent), Address(std::move(address)), manager(new QNetworkAccessManager(this)),
      timeoutMs(timeoutMs) {}

void THTTPCheckLatestVersionRequest::Start() {
    QNetworkRequest request(Address);
    // With this policy Qt waits at each redirect until redirectAllowed is emitted, and
    // CheckRedirect emits it only for allowed targets.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    // The count is kept here (one more for Qt, so that this one decides).
    request.setMaximumRedirectsAllowed(MaxRedirects + 1);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager->get(request);
    // What waits unread stays within the cap too, however fast the site sends.
    reply->setReadBufferSize(MaxFileBytes + 1);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] { CheckDeclaredLength(reply); });
    connect(reply, &QNetworkReply::redirected, this,
            [this, reply](const QUrl &target) { CheckRedirect(reply, target); });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { Read(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Done(reply); });
}

void THTTPCheckLatestVersionRequest::CheckDeclaredLength(QNetworkReply *reply) {
    const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
    // Only a success answer's declared length matters, since an error answer's body is skipped in
    // Read.
    if (IsSuccess(reply) && declared.isValid() && declared.toLongLong() > MaxFileBytes)
        Refuse(reply, QStringLiteral("the site declares %1 bytes, more than a version file's %2")
                          .arg(declared.toLongLong())
                          .arg(MaxFileBytes));
}

void THTTPCheckLatestVersionRequest::CheckRedirect(QNetworkReply *reply, const QUrl &target) {
    // Counted before the check, so redirects one to five are weighed by the address rule and the
    // sixth is refused.
    if (++redirects > MaxRedirects) {
        Refuse(reply, QStringLiteral("the site redirects more than %1 times").arg(MaxRedirects));
        return;
    }
    if (SafeLinks::IsWebAddress(target.toString())) {
        Q_EMIT reply->redirectAllowed();
        return;
    }
    Refuse(reply, QStringLiteral("the site redirects to an address that is not http or https: ") +
                      target.toString(QUrl::RemoveUserInfo));
}

void THTTPCheckLatestVersionRequest::Read(QNetworkReply *reply) {
    if (Outcome != TOutcome::Pending) return;
    // The body of an error answer is not looked at.
    if (!IsSuccess(reply)) {
        reply->skip(reply->bytesAvailable());
        return;
    }
    // Reads at most one byte past the cap in total. With 16000 bytes kept, one read takes at most
    // 385, and reaching 16385 refuses the file.
    Response += reply->read(MaxFileBytes + 1 - Response.size());
    if (Response.size() > MaxFileBytes)
        Refuse(reply, QStringLiteral("the file is larger than a version file's %1 bytes").arg(MaxFileBytes));
}

void THTTPCheckLatestVersionRequest::Refuse(QNetworkReply *reply, const QString &problem) {
    // Only the first problem is kept; abort then ends the transfer, which leads to Done.
    if (Outcome != TOutcome::Pending) return;
    Outcome = TOutcome::Unusable;
    Problem = problem;
    Response.clear();
    reply->abort();
}

void THTTPCheckLatestVersionRequest::Judge(const QNetworkReply *reply) {
    // A reply without an HTTP status reads as 0 and so is no success.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::NoError && IsSuccess(reply)) {
        Outcome = TOutcome::Answered;
    } else if (redirects > 0 || IsRedirectError(reply->error())) {
        // The site did answer, with a redirect; where it led is no version file.
        Outcome = TOutcome::Unusable;
        Problem =
            QStringLiteral("the site redirects where no version file can come from: ") + reply->errorString();
    } else {
        // Qt's errorString is preferred; the bare status is named only when Qt reported no error.
        Outcome = TOutcome::Unreachable;
        Problem = reply->error() != QNetworkReply::NoError ? reply->errorString()
                                                           : QStringLiteral("HTTP status %1").arg(status);
    }
}

void THTTPCheckLatestVersionRequest::Done(QNetworkReply *reply) {
    // The flag makes Done run its work only once, even if finished arrives again.
    if (std::exchange(finished, true)) return;
    // Data that arrived with the end is read first, so the cap still applies to it.
    Read(reply);
    if (Outcome == TOutcome::Pending) Judge(reply);
    // After a refusal or a failure Response stays empty, so only an Answered request carries a
    // body.
    if (Outcome != TOutcome::Answered) Response.clear();
    reply->deleteLater();
    Q_EMIT Finished();
    // Both deletions are deferred, so handlers of Finished can still read the request.
    deleteLater();
}
