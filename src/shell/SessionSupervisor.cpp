/*
 * Keeps the program attached to Skype using two timers and the shared state. StartAttachCycle arms
 * attachTimer. Each tick sends an attach request and starts pingTimer, whose single tick sends a
 * ping. The first PONG sets SkypeConnected, stops both timers, and asks Skype for the user,
 * friends, version and SkypeOut privilege. CurrentUserHandle checks the reported name and selects
 * that owner in the settings. A log-out or loss of the API marks the link down and publishes
 * offline. SkypeConnected also keeps StartAttachCycle from starting while a link works.
 */
#include "shell/SessionSupervisor.h"

#include "presence/WebStatus.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <stdexcept>

namespace {
// The protocol number sent with every attach request, including the one in Close.
constexpr int SkypeProtocol = 4;
} // namespace

TSessionSupervisor::TSessionSupervisor(TSkypeControl &skype, TSettingsStore &settings, TTraceLog &log,
                                       TPrompts &prompts, TSharedState &state, QTimer &attachTimer,
                                       QTimer &pingTimer, TSessionView &view)
    : skype(skype), settings(settings), log(log), prompts(prompts), state(state), attachTimer(attachTimer),
      pingTimer(pingTimer), view(view) {}

void TSessionSupervisor::Reset() {
    AttachAttempts = 0;
    RefusalShown = false;
}

void TSessionSupervisor::StartAttachCycle() {
    // An active cycle or a working link leaves everything as it is, so repeated calls never reset
    // the count.
    if (attachTimer.isActive() || state.SkypeConnected) return;
    AttachAttempts = 0;
    attachTimer.start(AttachIntervalMs);
    pingTimer.stop();
    // Only the interval is set here. Each attach tick starts the ping timer, so a ping follows its
    // attach by 1000 ms.
    pingTimer.setInterval(PingDelayMs);
}

void TSessionSupervisor::AttachTimerTimer() {
    ++AttachAttempts;
    // With MaxAttachAttempts at 15, the 16th tick shows the not-connected caption, stops the cycle
    // and zeroes the count. That tick still sends one last attach and ping below.
    if (AttachAttempts > MaxAttachAttempts) {
        view.SetContainerCaption(QStringLiteral("Orvi - Not Connected to Skype"));
        attachTimer.stop();
        AttachAttempts = 0;
    }
    skype.Attach(SkypeProtocol);
    pingTimer.start();
    log.WriteLog(QStringLiteral("5.0- AttachTimerTimer triggered"));
}

void TSessionSupervisor::PingTimerTimer() {
    skype.Ping();
    // Stopping here makes each ping a single shot per attach tick.
    pingTimer.stop();
    log.WriteLog(QStringLiteral("5.0- PingTimerTimer triggered"));
}

void TSessionSupervisor::AttachSuccess() {
    // A successful attach alone is not a working link. The cycle keeps going until a PONG arrives.
    if (!state.SkypeConnected) StartAttachCycle();
}

void TSessionSupervisor::AttachRefused() {
    // The instructions appear at most once until Reset clears the flag.
    if (RefusalShown) return;
    RefusalShown = true;
    prompts.Inform(QStringLiteral("Orvi"), RefusalInstructions(), TPrompts::TIcon::Information);
}

QString TSessionSupervisor::RefusalInstructions() {
    return QStringList{
        QStringLiteral("Skype is currently blocking Orvi from communicating with it. You must change the "
                       "setting in Skype:"),
        QStringLiteral("1- In Skype, go to the \"Tools\" menu and select \"Options\""),
        QStringLiteral("2- Select the \"Privacy\" icon on the left."),
        QStringLiteral("3- Click the \"Manage other programs access to Skype\" link at the bottom"),
        QStringLiteral("4- Select the Orvi.exe program and click \"Change\""),
        QStringLiteral("5- Select \"Allow this Program to connect to Skype\" and click \"OK\" twice, then "
                       "click \"Save\"")}
        .join(QStringLiteral("\r\r"));
}

void TSessionSupervisor::Pong() {
    // PONG is the proof of a working link.
    state.SkypeConnected = true;
    view.ShowConnection(true);
    attachTimer.stop();
    pingTimer.stop();
    // Page commands that waited for the connection run here once that list exists.
    skype.GetCurrentUserHandle();
    skype.Search(stFriends, QByteArray());
    skype.GetSkypeVersion();
    skype.GetPrivilege(spSkypeOut);
}

void TSessionSupervisor::ConnStatus(TSkypeConnStatus status) {
    // Statuses other than logged out are ignored.
    if (status == csLoggedOut) SkypeLost();
}

void TSessionSupervisor::APINotAvailable() {
    // Skype left the bus (or shut its API) under a working link: as good as a log-out. While the
    // program is still searching, Skype's "nobody logged in" answers change nothing.
    if (state.SkypeConnected) SkypeLost();
}

void TSessionSupervisor::SkypeLost() {
    // Offline is published while SkypeConnected is still true; the flag drops afterwards.
    view.PublishPresence(WebStatus::Offline, true);
    state.SkypeConnected = false;
    view.ShowConnection(false);
}

QString TSessionSupervisor::UserHandleProblem(const QByteArray &userHandle) {
    const QString name = QString::fromUtf8(userHandle);
    if (name.isEmpty()) return QStringLiteral("empty");
    // Size counts UTF-16 units. A 300-unit name gives "300 characters, more than 256".
    if (name.size() > MaxUserHandleLength)
        return QStringLiteral("%1 characters, more than %2").arg(name.size()).arg(MaxUserHandleLength);
    if (std::any_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("holds a control character");
    return {};
}

void TSessionSupervisor::CurrentUserHandle(const QByteArray &userHandle) {
    // A name no Skype user could have never becomes an owner (and never reaches the settings file).
    if (const QString problem = UserHandleProblem(userHandle); !problem.isEmpty()) {
        log.WriteLog(QStringLiteral("CURRENTUSERHANDLE refused, not a Skype name: ") + problem);
        return;
    }
    state.CurrentUserHandle = userHandle;
    view.SetContainerCaption(QStringLiteral("Orvi - ") + QString::fromUtf8(userHandle));
    Guarded(log, [&] {
        const TOwnerSelection selection = settings.SelectOwner(QString::fromUtf8(userHandle));
        // Throwing here ends the lambda before the view or the stores change.
        if (!selection.error.isEmpty())
            throw std::runtime_error("owner selection: " + selection.error.toStdString());
        // Kept means the same owner is still in force, so nothing is reloaded.
        if (selection.change == TOwnerChange::Kept) return;
        // The owner's settings first, then the records of the user before; the friends list refills
        // the contact cache.
        view.ApplyOwnerSettings();
        settings.EmptyWorkingStores();
        skype.Search(stFriends, QByteArray());
    });
    skype.GetUserStatus();
}

void TSessionSupervisor::Close() {
    attachTimer.stop();
    pingTimer.stop();
    skype.Attach(SkypeProtocol);
    SendSyncTerminate();
}

void TSessionSupervisor::SendSyncTerminate() {
    // Nothing is sent when no session exists or no partner is named.
    if (state.SyncState == TSharedState::TSyncState::Idle || state.SyncPartner.isEmpty()) return;
    // A partner name that CommandNameProblem rejects is logged and never spliced into the command
    // text.
    if (const QString problem = CommandNameProblem(state.SyncPartner); !problem.isEmpty()) {
        log.WriteLog(QStringLiteral("[URLSYNCTerminate] not sent: ") + problem);
        return;
    }
    // With partner "bob" and owner "alice", this sends "MESSAGE bob [URLSYNCTerminate]alice".
    skype.SendCommand("MESSAGE " + state.SyncPartner + " [URLSYNCTerminate]" +
                      settings.CurrentOwner().SkypeHandle().toUtf8());
}
