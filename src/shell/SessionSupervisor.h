#pragma once
// Keeps the program attached to Skype: the retry cycle of discover broadcasts and pings, PONG as the
// proof of a working link, the owner selection when Skype names its user, Skype logging out or
// going away, the attach-refused instructions, and the Skype side of closing.

#include "skype/SkypeControlConst.h"

#include <QByteArray>
#include <QString>

class QTimer;
class TPrompts;
class TSettingsStore;
class TSkypeControl;
class TTraceLog;
struct TSharedState;

// What the supervisor asks of the main window.
class TSessionView {
public:
    virtual ~TSessionView() = default;
    // Status bar: "Connected to Skype" or "Not Connected to Skype" with its image.
    virtual void ShowConnection(bool connected) = 0;
    virtual void SetContainerCaption(const QString &caption) = 0;
    // Brings the window in line with the owner in force and saves.
    virtual void ApplyOwnerSettings() = 0;
    virtual void PublishPresence(int code, bool forced) = 0;
};

class TSessionSupervisor {
public:
    // Ticks of AttachTimer after which a cycle gives up.
    static constexpr int MaxAttachAttempts = 15;
    static constexpr int AttachIntervalMs = 2000;
    static constexpr int PingDelayMs = 1000;
    // How long a command sent while the program closes may wait for Skype.
    static constexpr int ClosingSendTimeLimitMs = 300;
    // No Skype name is longer.
    static constexpr int MaxUserHandleLength = 256;

    TSessionSupervisor(TSkypeControl &skype, TSettingsStore &settings, TTraceLog &log, TPrompts &prompts,
                       TSharedState &state, QTimer &attachTimer, QTimer &pingTimer, TSessionView &view);

    int AttachAttempts = 0;
    bool RefusalShown = false;

    // Start of a run: no attempts, nothing shown.
    void Reset();

    void StartAttachCycle();
    void AttachTimerTimer();
    void PingTimerTimer();

    // Event work after the handler's trace line.
    void AttachSuccess();
    void AttachRefused();
    void APINotAvailable();
    void Pong();
    void ConnStatus(TSkypeConnStatus status);
    void CurrentUserHandle(const QByteArray &userHandle);

    // The Skype side of closing: no further attach cycle, a fresh attach request, and the end of a
    // synchronized-browsing session that is on or being set up.
    void Close();

    static QString RefusalInstructions();
    // Empty when Skype could have a user of that name; otherwise why not.
    static QString UserHandleProblem(const QByteArray &userHandle);

private:
    // Skype logged its user out or went away: offline on the web, not connected.
    void SkypeLost();
    void SendSyncTerminate();

    TSkypeControl &skype;
    TSettingsStore &settings;
    TTraceLog &log;
    TPrompts &prompts;
    TSharedState &state;
    QTimer &attachTimer;
    QTimer &pingTimer;
    TSessionView &view;
};
