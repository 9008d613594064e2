// The handlers of SkypeControl1's events and of the attach and ping timers. Each writes its trace line
// first and then hands over to the feature that owns the event.

#include "shell/Mainfrm.h"

namespace {
// The protocol number handed to Attach by the reconnect menu item.
constexpr int SkypeProtocol = 4;

// Notification bytes are read as UTF-8 for the trace lines.
QString Text(const QByteArray &bytes) {
    return QString::fromUtf8(bytes);
}
// An enum value is logged as the word SkypeWordOf gives for it.
template <typename E> QString Word(E member) {
    return QString::fromUtf8(SkypeWordOf(member));
}

// A raw notification as its trace line shows it. A message body is written once, by the message
// handler's line that follows; here only its length.
QString RawText(const QByteArray &rawData) {
    // "CHATMESSAGE 12 BODY text" or "MESSAGE 12 BODY text"
    const bool message = rawData.startsWith("CHATMESSAGE ") || rawData.startsWith("MESSAGE ");
    // Position of the second blank. Example: for "CHATMESSAGE 12 BODY hello" the first blank is at
    // 11 and the second at 14; the next five bytes are "BODY ", so the text starts at 20 and the
    // line reads "CHATMESSAGE 12 BODY (5 bytes, in the next line)".
    const qsizetype idEnd = rawData.indexOf(' ', rawData.indexOf(' ') + 1);
    // Other notifications, a message notification about another property, and one with no second
    // blank are logged whole.
    if (!message || idEnd < 0 || rawData.mid(idEnd + 1, 5) != "BODY ") return Text(rawData);
    const qsizetype bodyStart = idEnd + 6;
    // The count is in bytes, not characters.
    return Text(rawData.first(bodyStart)) +
           QStringLiteral("(%1 bytes, in the next line)").arg(rawData.size() - bodyStart);
}
} // namespace

// Gives each SkypeControl1 callback a lambda that captures this and passes the event's data on to
// the member handler of the same name; arguments that carry only the component itself are dropped.
void TMainForm::ConnectSkypeEvents() {
    TSkypeControl &s = SkypeControl1;
    s.OnAttachSuccess = [this](TSkypeControl &) { SkypeControl1AttachSuccess(); };
    s.OnAttachPending = [this](TSkypeControl &) { SkypeControl1AttachPending(); };
    s.OnAttachRefused = [this](TSkypeControl &) { SkypeControl1AttachRefused(); };
    s.OnAPINotAvailable = [this](TSkypeControl &) { SkypeControl1APINotAvailable(); };
    s.OnAPIAvailable = [this](TSkypeControl &) { SkypeControl1APIAvailable(); };
    s.OnError = [this](int code, const QByteArray &text) { SkypeControl1Error(code, text); };
    s.OnUserStatus = [this](TSkypeUserStatus status) { SkypeControl1UserStatus(status); };
    s.OnUserInfo = [this](const QByteArray &user, TSkypeUserProperty property, const QByteArray &data) {
        SkypeControl1UserInfo(user, property, data);
    };
    s.OnName = [this](const QByteArray &name) { SkypeControl1Name(name); };
    s.OnProtocol = [this](int protocol) { SkypeControl1Protocol(protocol); };
    s.OnPong = [this](TSkypeControl &) { SkypeControl1Pong(); };
    s.OnCallInfo = [this](int id, TSkypeCallProperty property, const QByteArray &data) {
        SkypeControl1CallInfo(id, property, data);
    };
    s.OnMessageInfo = [this](int id, TSkypeMessageProperty property, const QByteArray &data) {
        SkypeControl1MessageInfo(id, property, data);
    };
    s.OnConnStatus = [this](TSkypeConnStatus status) { SkypeControl1ConnStatus(status); };
    s.OnCurrentUserHandle = [this](const QByteArray &user) { SkypeControl1CurrentUserHandle(user); };
    s.OnSearchResult = [this](TSkypeSearchType type, QList<QByteArray> list) {
        SkypeControl1SearchResult(type, list);
    };
    s.OnCallHistoryChanged = [this](TSkypeControl &) { SkypeControl1CallHistoryChanged(); };
    s.OnIMHistoryChanged = [this](TSkypeControl &) { SkypeControl1IMHistoryChanged(); };
    s.OnAudioInInfo = [this](const QByteArray &device) { SkypeControl1AudioInInfo(device); };
    s.OnAudioOutInfo = [this](const QByteArray &device) { SkypeControl1AudioOutInfo(device); };
    s.OnMuteInfo = [this](bool muted) { SkypeControl1MuteInfo(muted); };
    s.OnPrivilegeInfo = [this](TSkypePrivilege privilege, bool granted) {
        SkypeControl1PrivilegeInfo(privilege, granted);
    };
    s.OnProfileInfo = [this](TSkypeProfile property, const QByteArray &data) {
        SkypeControl1ProfileInfo(property, data);
    };
    s.OnVersionInfo = [this](const QByteArray &version) { SkypeControl1VersionInfo(version); };
    s.OnChatInfo = [this](const QByteArray &chat, TSkypeChatProperty property, const QByteArray &data) {
        SkypeControl1ChatInfo(chat, property, data);
    };
    s.OnChatMsgInfo = [this](int id, TSkypeChatMsgProperty property, const QByteArray &data) {
        SkypeControl1ChatMsgInfo(id, property, data);
    };
    s.OnNotSupportedError = [this](const QByteArray &message) { SkypeControl1NotSupportedError(message); };
    s.OnCopyData = [this](const QByteArray &raw) { SkypeControl1CopyData(raw); };
}

// The attach outcome goes to supervisor after the trace line is written.
void TMainForm::SkypeControl1AttachSuccess() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1AttachSuccess"));
        supervisor.AttachSuccess();
    });
}

// Only logged: nothing is done until the attach succeeds or is refused.
void TMainForm::SkypeControl1AttachPending() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1AttachPending")); });
}

void TMainForm::SkypeControl1AttachRefused() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1AttachRefused"));
        supervisor.AttachRefused();
    });
}

void TMainForm::SkypeControl1APINotAvailable() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1APINotAvailable"));
        supervisor.APINotAvailable();
    });
}

void TMainForm::SkypeControl1APIAvailable() {
    // The component re-attaches by itself.
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1APIAvailable")); });
}

void TMainForm::SkypeControl1Error(int code, const QByteArray &description) {
    Guarded(log, [&] {
        log.WriteLog(
            QStringLiteral("SkypeControl1Error: %1   Description: %2").arg(code).arg(Text(description)));
    });
}

void TMainForm::SkypeControl1UserStatus(TSkypeUserStatus userStatus) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1UserStatus: ") + Word(userStatus)); });
    // The status goes to Presence after the trace line, in a call of its own.
    Presence.SkypeControl1UserStatus(userStatus);
}

void TMainForm::SkypeControl1Name(const QByteArray &name) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1Name: ") + Text(name)); });
}

void TMainForm::SkypeControl1Protocol(int protocolNumber) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1Protocol: %1").arg(protocolNumber)); });
}

// A pong reaches both supervisor and PageCommands, supervisor first.
void TMainForm::SkypeControl1Pong() {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1Pong"));
        supervisor.Pong();
        PageCommands->Pong();
    });
}

// Connection changes are decided by supervisor; this only logs and passes the status on.
void TMainForm::SkypeControl1ConnStatus(TSkypeConnStatus connStatus) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1ConnStatus: ") + Word(connStatus));
        supervisor.ConnStatus(connStatus);
    });
}

void TMainForm::SkypeControl1CurrentUserHandle(const QByteArray &userHandle) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1CurrentUserHandle: ") + Text(userHandle));
        supervisor.CurrentUserHandle(userHandle);
    });
}

void TMainForm::SkypeControl1CallHistoryChanged() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1CallHistoryChanged")); });
}

void TMainForm::SkypeControl1IMHistoryChanged() {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1IMHistoryChanged")); });
}

void TMainForm::SkypeControl1AudioInInfo(const QByteArray &device) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1AudioInInfo: ") + Text(device)); });
}

void TMainForm::SkypeControl1AudioOutInfo(const QByteArray &device) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1AudioOutInfo: ") + Text(device)); });
}

void TMainForm::SkypeControl1ChatInfo(const QByteArray &chatName, TSkypeChatProperty,
                                      const QByteArray &data) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1ChatInfo:  Chatname: ") + Text(chatName) +
                     QStringLiteral("  ChatProperty: ??") + QStringLiteral("   data: ") + Text(data));
    });
}

void TMainForm::SkypeControl1NotSupportedError(const QByteArray &message) {
    Guarded(log, [&] { log.WriteLog(QStringLiteral("SkypeControl1NotSupportedError: ") + Text(message)); });
}

// The log gets the shortened form from RawText, while PageCommands always gets the raw bytes
// whole, body included.
void TMainForm::SkypeControl1CopyData(const QByteArray &rawData) {
    Guarded(log, [&] {
        log.WriteLog(QStringLiteral("SkypeControl1CopyData: ") + RawText(rawData));
        PageCommands->RawMessage(rawData);
    });
}

// Both timers only hand their tick to supervisor.
void TMainForm::AttachTimerTimer() {
    Guarded(log, [&] { supervisor.AttachTimerTimer(); });
}

void TMainForm::PingTimerTimer() {
    Guarded(log, [&] { supervisor.PingTimerTimer(); });
}

// A manual reconnect asks for a new attach at once, without waiting for the attach timer.
void TMainForm::TBMnuReconnectSkypeClick() {
    Guarded(log, [&] { SkypeControl1.Attach(SkypeProtocol); });
}
