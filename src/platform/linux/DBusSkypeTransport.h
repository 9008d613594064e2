#pragma once
// The Skype link over the D-Bus session bus, the way Skype for Linux offered its desktop API:
// Skype owns com.Skype.API and answers Invoke(command) with the reply text; it calls Notify on the
// client's unique name at /com/Skype/Client. The attach statuses of the Windows API are made from
// the answer to "NAME" and from the owner changes of com.Skype.API. The NAME command is the attach
// request itself, so it goes out once per attachment: not while Skype has yet to answer one, and
// not again to a Skype that accepted the program and has neither left nor logged its user out.

#include "skype/SkypeTransport.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

#include <functional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class TDBusNotifyReceiver;

class TDBusSkypeTransport : public QObject, public TSkypeTransport {
    Q_OBJECT
public:
    static constexpr const char *SkypeService = "com.Skype.API";
    static constexpr const char *ClientPath = "/com/Skype/Client";
    // How long a NAME call may stay unanswered before it counts as waiting for the user.
    static constexpr int PendingAfterMs = 500;
    // How long a command waits for Skype to take it, unless set otherwise.
    static constexpr int DefaultSendTimeLimitMs = 2000;

    explicit TDBusSkypeTransport(const QByteArray &appName,
                                 const QDBusConnection &bus = QDBusConnection::sessionBus(),
                                 QObject *parent = nullptr);
    ~TDBusSkypeTransport() override;

    bool Register() override;
    // Returns 1 when a NAME call went out, 0 when nobody owns the Skype service.
    int Broadcast() override;
    bool Send(const TSkypeWindow &skypeWindow, const QByteArray &text) override;
    void SetSendTimeLimit(int ms) override { SendTimeLimitMs = ms; }
    int SendTimeLimit() const { return SendTimeLimitMs; }
    bool AttachNamesApplication() const override { return true; }

    // A burst of notifications (a client syncing its contacts at login sends thousands) passes through
    // the bus thread's queue; the allocator keeps what the burst freed, often for the rest of the run.
    // Once at least this many notifications came and then none for two quiet periods, the memory is
    // given back.
    static constexpr int GiveBackAfterNotifications = 1000;
    static constexpr int QuietPeriodMs = 250;
    // Gives freed memory back to the system (malloc_trim); a test may count the calls instead.
    std::function<void()> GiveBackMemory;

private:
    friend class TDBusNotifyReceiver;
    void Notified(const QString &sender, const QString &text);
    void OwnerChanged(const QString &oldOwner, const QString &newOwner);
    void TakeNameAnswer(QDBusPendingCallWatcher *call);
    void NameAnswered(const QString &sender, const QString &answer);
    void Report(const TSkypeWindow &sender, quint32 status);
    bool AskingOwner() const;
    void CountNotification();
    void QuietCheck();

    struct TNameCall {
        QDBusPendingCallWatcher *Watcher;
        QString Owner; // the Skype it went to
    };

    QByteArray AppName;
    QDBusConnection Bus;
    TDBusNotifyReceiver *Receiver = nullptr;
    QDBusServiceWatcher *Watcher = nullptr;
    QList<TNameCall> NameCalls; // NAME calls whose answer is not taken yet
    QString Owner;              // unique name of the current owner of com.Skype.API; empty when none
    // The owner that accepted the program and still holds that acceptance; empty when none.
    QString AttachedOwner;
    int SendTimeLimitMs = DefaultSendTimeLimitMs;
    bool Registered = false;
    QTimer QuietTimer;
    int NotifiedSinceCheck = 0;    // since the quiet timer last looked
    int NotifiedSinceGiveBack = 0; // since the last quiet period
};
