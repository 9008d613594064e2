#pragma once
// Call forwarding: an incoming call is answered, a second call goes to the user's regular phone or to
// another Skype user, and when that one answers the incoming call joins its conference. When either
// call ends, the other ends too; a target that does not answer in its rings, is busy or fails ends the
// forwarding, and the caller is told. Also the SkypeOut balance that forwarding to a phone needs, and the
// controls of the Call Forwarding page.

#include "calls/CallTracker.h"
#include "contacts/ContactChoice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <optional>

class TMuteKeeper;
class TPrompts;
class TSentMessages;
class TpvlUrl;

// A phone number as typed, without its blanks, dashes, dots and brackets: "+1 555-123 4567" gives
// "+15551234567". None when what is left is not "+" and digits, or only digits.
std::optional<QString> NormalisedPhoneNumber(const QString &typed);

class TCallForwarding final : public QObject {
    Q_OBJECT
public:
    static constexpr int ReminderMs = 10000;
    static constexpr int JoinDelayMs = 3000;
    static constexpr int MuteAgainMs = 1000;
    static constexpr int MessageHoldSeconds = 10;
    static inline const QString LineBusyText = QStringLiteral("[Line busy, Please call back in a minute]");
    static inline const QString ForwardedText =
        QStringLiteral("[Automated Response]: Your call is being forwarded");
    static inline const QString ReminderText = QStringLiteral(
        "[Automated Response]: Please wait a few seconds, while your call is being forwarded to: ");
    static inline const QString NoAnswerText =
        QStringLiteral("[Automated Response]: Your call could not be forwarded: there was no answer. Please "
                       "call back later");
    static inline const QString FailedText =
        QStringLiteral("[Automated Response]: Your call could not be forwarded. Please call back later");

    struct TTimers {
        QTimer &tmrSendCallForwardResponse;
        QTimer &tmrMuteStuff;
    };

    // Connects the two timers' timeouts and its own join timer; the window owns the two timers.
    TCallForwarding(TSettingsStore &settings, TSharedState &state, TSkypeControl &skype, TTraceLog &log,
                    TCallTracker &tracker, TSentMessages &sentMessages, TMuteKeeper &mutes, TPrompts &prompts,
                    TpvlUrl &launcher, TTimers timers, QObject *parent = nullptr);

    // The window's refresh, and the settings save.
    std::function<void()> RefreshWindow;
    std::function<void()> SaveSettings;
    // The Skype names that a picker may offer, with their labels and status images.
    std::function<TContactChoices()> ContactChoices;

    // Forwarding is on and can work: a target of the right form and, for a phone, SkypeOut credit.
    bool ForwardingActive() const;
    bool IsForwardContact(const QString &handle) const;
    // The call tracker's forwarding step: true when forwarding took the notification.
    bool Branch(const TCallEvent &event);
    void EndForwardedPair(int callId);
    bool ForwardingUnderWay() const { return !ForwardedCaller.isEmpty(); }
    bool IsPairCall(int callId) const {
        return callId > 0 && (callId == IncomingCallId || callId == OutgoingCallId);
    }

    void tmrSendCallForwardResponseTimer();
    void tmrJoinConferenceTimer();
    void tmrMuteStuffTimer();
    void tmrTargetNoAnswerTimer();

    // SkypeOut: the privilege asks for the balance; the balance and its currency come from Skype.
    void SkypeControl1PrivilegeInfo(TSkypePrivilege privilege, bool granted);
    void SkypeControl1ProfileInfo(TSkypeProfile profile, const QByteArray &value);
    // "2.07 EUR"; "0.00" and the currency with no credit; empty until Skype reported a balance. A
    // client whose phone calls go through a SIP provider answers the word PROVIDER in place of a
    // balance: phone calls work, and the caption says who bills them.
    QString BalanceCaption() const;

    // Clicks of the Call Forwarding page.
    void chkrdoForwardCallsClick();
    void ElRdoEnableFwrdPSTNClick(bool pstnChecked);
    void ElRdoFwrdAllCallsClick(bool allChecked);
    void btnChangePSTNClick(const QString &shown);
    void btnChangeSkypeUsernameClick();
    void ElURLLabel2Click();
    // The forwarding contacts, picked in the two-list picker. Stored names that are not contacts (yet)
    // are offered as picked, by name, and stay unless the user removes them.
    void btnAddContactsClick();

    QString ForwardedCaller;
    QString ForwardTarget;
    int IncomingCallId = 0;
    int OutgoingCallId = 0;
    // The 3-second wait before the join.
    QTimer tmrJoinConference;
    // The target's rings (RingsBeforeHangup of the target in force); runs until the target answers.
    QTimer tmrTargetNoAnswer;

private:
    QString ConfiguredTarget() const;
    void StartForwarding(const TCallEvent &event);
    int TargetRingsMs() const;
    // What the caller is told when the target's call ended unanswered in this state.
    static QString UnansweredText(const QString &status);
    void TellCaller(const QString &text);
    // Clears the forwarding, ends the given calls and gives back the mutes.
    void EndLegs(std::initializer_list<int> legs);
    void Rules(const TCallEvent &event);
    void MuteBoth();
    void Reset();
    void Changed();
    void OpenPage(const QString &path);

    TSettingsStore &settings;
    TSharedState &state;
    TSkypeControl &skype;
    TTraceLog &log;
    TCallTracker &tracker;
    TSentMessages &sentMessages;
    TMuteKeeper &mutes;
    TPrompts &prompts;
    TpvlUrl &launcher;
    TTimers timers;
    QString currency;
    bool skypeOutGranted = false;
};

// A number asked for with an input box and stored when it differs: normalised, or refused with a
// message. True when it was stored.
bool AskPhoneNumber(TPrompts &prompts, const QString &caption, const QString &prompt, const QString &shown,
                    const std::function<void(const QString &)> &store);
