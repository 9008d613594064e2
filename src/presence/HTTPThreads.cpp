/*
 * Sends one GET per object on the shared or own manager: Start sends it with a time-out and a size
 * cap, and Done records the outcome, emits Finished and schedules deletion.
 */
#include "presence/HTTPThreads.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

THTTPRequestThread::THTTPRequestThread(QByteArray url, int timeoutMs, QObject *parent,
                                       QNetworkAccessManager *manager)
    : QObject(parent), URL(std::move(url)), manager(manager ? manager : new QNetworkAccessManager(this)),
      timeoutMs(timeoutMs) {}

THTTPRequestThread::~THTTPRequestThread() {
    // A request that goes before its answer cancels it, also on a manager that lives on.
    delete reply;
}

void THTTPRequestThread::Start() {
    QNetworkRequest request(QUrl::fromEncoded(URL));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    reply = manager->get(request);
    connect(reply, &QNetworkReply::readyRead, this, [this] {
        // Nothing is read before finished, so unread bytes are all bytes received; the abort ends
        // the reply with an error, which Done counts as failed.
        if (reply->bytesAvailable() > MaxResponseBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, &THTTPRequestThread::Done);
}

void THTTPRequestThread::Done() {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer without HTTP status reads as 0 and fails: 204 succeeds, 304 fails.
    Failed = reply->error() != QNetworkReply::NoError || status < 200 || status > 299;
    if (!Failed) Response = reply->readAll();
    reply->deleteLater();
    // Cleared before Finished, so the destructor's delete no longer reaches the reply.
    reply = nullptr;
    Q_EMIT Finished();
    deleteLater();
}
