#pragma once
// The program's HTTP requests: one GET each, redirects followed, with a transfer time-out. A request
// never blocks the caller: it runs on the event loop of the thread that made it, records the outcome in
// its own fields, emits Finished once and then deletes itself (connect to Finished before Start).
//
// Every network access manager runs its own worker thread (and the allocator gives each new thread
// memory of its own): a feature that makes many requests passes one manager to all of them. A request
// given none makes its own, for the rare one-off.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <utility>

class THTTPRequestThread : public QObject {
    Q_OBJECT

public:
    static constexpr int DefaultTimeoutMs = 30000;
    // A larger answer is cut off and counts as a failure; the answers we expect are a few bytes.
    static constexpr qint64 MaxResponseBytes = 1024 * 1024;

    ~THTTPRequestThread() override;

    const QByteArray URL; // the complete address, percent-encoded
    QByteArray Response;  // body of a successful answer
    bool Failed = false;  // no connection, time-out, or an answer that is not a 2xx success

    void Start();

Q_SIGNALS:
    void Finished();

protected:
    THTTPRequestThread(QByteArray url, int timeoutMs, QObject *parent, QNetworkAccessManager *manager);

private:
    void Done();

    // The shared one, or a child of this request, so that it goes only after this object's
    // connections are cut.
    QNetworkAccessManager *manager;
    QPointer<QNetworkReply> reply; // while the answer is awaited
    int timeoutMs;
};

// Publishes one web status code to the presence server.
class THTTPStatusUpdateThread final : public THTTPRequestThread {
    Q_OBJECT

public:
    THTTPStatusUpdateThread(QByteArray url, int code, int timeoutMs = DefaultTimeoutMs,
                            QObject *parent = nullptr, QNetworkAccessManager *manager = nullptr)
        : THTTPRequestThread(std::move(url), timeoutMs, parent, manager), Code(code) {}

    const int Code; // the web status code this request publishes
};

// Fetches the version file of the product site; its body is in Response.
class THTTPCheckLatestVersionThread final : public THTTPRequestThread {
    Q_OBJECT

public:
    explicit THTTPCheckLatestVersionThread(QByteArray url, int timeoutMs = DefaultTimeoutMs,
                                           QObject *parent = nullptr,
                                           QNetworkAccessManager *manager = nullptr)
        : THTTPRequestThread(std::move(url), timeoutMs, parent, manager) {}
};
