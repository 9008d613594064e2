#pragma once
// Synchronized browsing: two users of the program browse together. While a session is on, every page
// this side reaches goes to the partner as a chat message, and the pages the partner sends are
// followed. A session is set up and ended with invitation, acceptance and termination messages.
// All of it comes from a chat peer, so a message is judged by its real sender (never by a name in
// its text), a marker counts only at the start of a message, each message is judged once, one
// invitation question is open at a time, and only a well-formed web address is followed.

#include "autorespond/AutoResponder.h"
#include "shell/SharedState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class TBrowserNavigation;
class TContactBook;
class TPrompts;
class TSentMessages;
class TSettingsStore;
class TTraceLog;

// How btnSyncBrowser shows a state.
struct TSyncButtonLook {
    QString caption;
    bool checked = false;
    int imageIndex = 0;
    friend bool operator==(const TSyncButtonLook &, const TSyncButtonLook &) = default;
};
TSyncButtonLook SyncButtonLook(TSharedState::TSyncState state);

// An address from a partner read for the browser: the address, or why it may not be followed.
struct TSyncAddress {
    QUrl url;
    QString problem; // empty when the address may be followed
};
TSyncAddress ReadSyncAddress(const QByteArray &address);

// What the Browser Sync page and the main window show and do for synchronized browsing.
struct TBrowserSyncHooks {
    std::function<void(const TSyncButtonLook &look)> ShowSyncButton;
    // The partner box: the partner's name (plain text) and status image.
    std::function<void(const QString &name, int imageIndex)> ShowPartner;
    // The program's window restored and in front, before an invitation is asked.
    std::function<void()> BringToFront;
};

class TBrowserSync {
public:
    static constexpr char InviteMarker[] = "[URLSYNCInvite]";
    static constexpr char AcceptMarker[] = "[URLSYNCAccept]";
    static constexpr char TerminateMarker[] = "[URLSYNCTerminate]";
    static constexpr char AddressMarker[] = "[URLSYNC]";
    // The same protocol message to the same partner goes out once within this time.
    static constexpr int HoldSeconds = 5;
    // Longer addresses are not followed: no page a person shares needs more.
    static constexpr int MaxAddressLength = 2048;

    // Every reference must outlive the object.
    TBrowserSync(TSettingsStore &settings, TSharedState &state, const TContactBook &contacts,
                 TSentMessages &sentMessages, TBrowserNavigation &browsing, TPrompts &prompts,
                 TTraceLog &log);

    TBrowserSyncHooks Hooks;

    // Hands the chat-message intake the handlers below.
    void AssignTo(TSyncHooks &intake);

    // btnSyncBrowser: ends a session that is on or being set up; otherwise proposes one, picking a
    // partner first when there is none.
    void btnSyncBrowserClick();
    // btnChangeUsername: the partner picker.
    void btnChangeUsernameClick();
    // A navigation completed at this address: sent to the partner while a session is on, unless the
    // partner sent it or it was just sent.
    void SendSyncURL(const QString &address);

    // The intake's handlers (each message is from someone other than the user).
    static QByteArray ExtractSyncURL(const QByteArray &body);
    bool HandleSyncInvite(const TSyncMessage &message);
    bool HandleSyncTerminate(const TSyncMessage &message);
    bool HandleSyncAccept(const TSyncMessage &message);
    void ApplySyncURL(const TSyncMessage &message, const QByteArray &address);

    const QString &LastSyncURLReceived() const { return lastSyncURLReceived; }
    const QString &LastSyncURLSent() const { return lastSyncURLSent; }

private:
    using TSyncState = TSharedState::TSyncState;

    // True the first time a chat message is judged; Skype notifies the same message again (read,
    // for instance), and an invitation must not be asked twice or an old address followed again.
    bool FirstJudgement(const TSyncMessage &message);
    bool IsPartner(const QByteArray &name) const;
    // Sends marker and payload through the guarded sender; false (logged) when it did not go out.
    bool Send(const QByteArray &recipient, const char *marker, const QString &payload);
    bool SendOwnName(const QByteArray &recipient, const char *marker);
    void SetState(TSyncState syncState);
    void StartSession(const QByteArray &partner);
    void EndSession();
    void ProposeSession();
    void PickSyncPartner();
    void ShowPartner();
    void JudgeInvitation(const QByteArray &inviter);
    void AcceptInvitation(const QByteArray &inviter);
    void FollowAddress(const QByteArray &sender, const QByteArray &address);

    TSettingsStore &settings;
    TSharedState &state;
    const TContactBook &contacts;
    TSentMessages &sentMessages;
    TBrowserNavigation &browsing;
    TPrompts &prompts;
    TTraceLog &log;

    QString lastSyncURLReceived;
    QString lastSyncURLSent;
    // The inviter whose question is open (empty: none), and whether they withdrew while it was.
    QByteArray askedInviter;
    bool invitationWithdrawn = false;
    // The chat messages judged lately, oldest first. Sender and text are part of the key: a Skype
    // started afresh, or another user's, numbers its messages anew.
    struct TJudged {
        int chatMsgId = 0;
        QByteArray sender;
        size_t bodyHash = 0;
        friend bool operator==(const TJudged &, const TJudged &) = default;
    };
    QList<TJudged> judged;
};
