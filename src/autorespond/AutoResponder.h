#pragma once
// The auto-responder: the intake of Skype's chat-message notifications (recorded, completed by asking
// Skype for sender and text, offered to synchronized browsing), the rules that answer instant messages
// and calls with the owner's stored texts, and the editing of those texts and rules on the Auto
// Responder page. The main window forwards events and clicks here; the page shows PageState().

#include "autorespond/ResponseDefaults.h"
#include "autorespond/SentMessages.h"
#include "skype/SkypeControlConst.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

class TClock;
class TContactBook;
class TPrompts;
class TSettingsStore;
class TSkypeControl;
class TTraceLog;
struct TSharedState;

// What the main window does for the auto-responder.
class TAutoResponderView {
public:
    virtual ~TAutoResponderView() = default;
    // The window refresh after a settings change (the page then shows PageState()).
    virtual void RefreshWindow() = 0;
    virtual void SaveSettings() = 0;
    // Puts the container window in its normal state (not minimized).
    virtual void ShowWindowNormal() = 0;
};

// A chat message from someone else, once its sender and text are known. The sender is Skype's
// FROM_HANDLE, the only name a message can be judged by: a name written in its text proves nothing.
struct TSyncMessage {
    int chatMsgId = 0;
    QByteArray sender;
    QByteArray body;
};

// Synchronized browsing's part of the intake. Each is empty until that feature assigns it; an empty
// one finds nothing and consumes nothing.
struct TSyncHooks {
    // The address an Address message carries, or empty.
    std::function<QByteArray(const QByteArray &body)> ExtractSyncURL;
    // Each returns true when the message carried its marker: the message is then consumed.
    std::function<bool(const TSyncMessage &message)> HandleSyncInvite;
    std::function<bool(const TSyncMessage &message)> HandleSyncTerminate;
    std::function<bool(const TSyncMessage &message)> HandleSyncAccept;
    std::function<void(const TSyncMessage &message, const QByteArray &address)> ApplySyncURL;
};

// The states of the page's seven check boxes: the master switch and the rules by TAutoRespondRule.
struct TAutoResponderChecks {
    bool master = false;
    std::array<bool, AutoRespondRuleCount> rules{};
    friend bool operator==(const TAutoResponderChecks &, const TAutoResponderChecks &) = default;
};

// What the Auto Responder page shows.
struct TAutoResponderPageState {
    QStringList messages; // the message menu, in list order
    TAutoResponderChecks checks;
    std::array<QString, AutoRespondRuleCount> ruleTexts;  // the text each rule sends
    std::array<int, AutoRespondRuleCount> rulePointers{}; // the index of that text
    QString selectedText;                                 // the message being edited
    int selectedIndex = 0;                                // and its index
};

class TAutoResponder {
public:
    static constexpr int AnswerWindowMs = 60000;
    static constexpr int HoldSeconds = 60;
    static constexpr char Prefix[] = "[Auto Response]: ";
    // The name of the master list's picker; the six rules' pickers are "Pop" + the rule's control name.
    static constexpr char MasterListPicker[] = "PopARMsgs";

    // Every reference must outlive the auto-responder.
    TAutoResponder(TSettingsStore &settings, TSharedState &state, const TContactBook &contacts,
                   TSkypeControl &skype, TTraceLog &log, TSentMessages &sentMessages, const TClock &clock,
                   TPrompts &prompts, TAutoResponderView &view);
    ~TAutoResponder();
    TAutoResponder(const TAutoResponder &) = delete;
    TAutoResponder &operator=(const TAutoResponder &) = delete;

    TSyncHooks Sync;

    // Handler of OnChatMsgInfo, after the window wrote its trace line. Sender and text are asked for
    // once per message, and a message is answered at most once, whatever notifications follow.
    void SkypeControl1ChatMsgInfo(int chatMsgId, TSkypeChatMsgProperty property, const QByteArray &value);
    // The last step of the call handler for every CALL notification no other feature took: answers a
    // caller by the call rules and ends the call. Record is the call's record in the CallStack.
    void AnswerCall(int callId, const TXMLCallType &record, TSkypeCallProperty property,
                    const QByteArray &value);
    // Whether the user is in a call in progress with that person.
    bool IsInCallWith(const QByteArray &name) const;
    // Messages and calls whose judgement waits for the friends list.
    int HeldJudgements() const { return int(held.size()); }

    // The Auto Responder page.
    // The window refresh's part: puts defaults into an empty list, repairs the pointers and the
    // selection, and returns what the page shows. Throws when the settings cannot be written.
    TAutoResponderPageState RefreshResponseMessages();
    // A check box was clicked: all seven states go to the settings.
    void SaveAutoRespondSettings(const TAutoResponderChecks &checks);
    // A picker's menu opens (the picker's component name).
    void MessagePickerDrop(const QString &pickerName);
    // A message was chosen from the menu of that picker (ActiveMessagePicker() for a menu click).
    void ChooseResponseMessage(int index, const QString &pickerName, const TAutoResponderChecks &checks);
    void btnEditARMsgClick();
    void btnAddARMsgClick();
    void btnDeleteARMsgClick();
    void elResetMessagesClick();
    void ElTabAutoresponderShow();

    int SelectedMessage() const { return selectedMessage; }
    const QString &ActiveMessagePicker() const { return activeMessagePicker; }

    // How many judgements may wait for a friends list that does not come, and how many ids of
    // dropped chat messages are remembered.
    static constexpr int MaxHeldJudgements = 200;
    static constexpr int MaxSettledMessages = 10000;

private:
    enum class TKind { IM, Call };

    // A chat message being taken in.
    struct TIntake {
        qint64 touched = 0;         // its last notification or answer
        bool asked = false;         // sender and text were asked for
        bool offeredToSync = false; // browsing has seen it
    };
    // A message or call from someone not in the cache while the friends list is not in yet.
    struct THeldJudgement {
        TKind kind;
        int id; // the chat message's or the call's
        QByteArray name;
    };

    TXMLAutoRespondType AutoRespond() const;
    // Whether the chat message has had its answer.
    static bool Answered(const TXMLCHATMSGType &record);
    bool IsCurrentUser(const QByteArray &name) const;
    // The rule that answers this person now, if any; the caller has checked the master switch.
    std::optional<TXMLRespondRuleType> ChooseRule(TKind kind, const QByteArray &name) const;
    // "[Auto Response]: " and the rule's text; throws when its pointer is outside the list.
    QString ResponseText(const TXMLRespondRuleType &rule) const;
    // Sends the text; false when it neither went out nor was held (not reached, or refused).
    bool Answer(const QByteArray &recipient, const QString &text);

    // Intake steps.
    TXMLCHATMSGType TakeRecord(int chatMsgId);
    void AskSenderAndText(int chatMsgId);
    void DropOldRecords();
    void Settle(int chatMsgId);
    bool OfferToSync(int chatMsgId, const TXMLCHATMSGType &record);
    void AnswerMessage(const TXMLCHATMSGType &record, const QByteArray &sender);

    // The stranger rule's wait for the friends list.
    bool WaitsForFriendsList(TKind kind, const QByteArray &name) const;
    void Hold(const THeldJudgement &judgement);
    bool IsHeldMessage(int chatMsgId) const;
    void FriendsListArrived();
    void JudgeHeld(const THeldJudgement &judgement);

    // Page steps.
    void RefreshAndSave();
    QString MessageAt(int index) const;

    TSettingsStore &settings;
    TSharedState &state;
    const TContactBook &contacts;
    TSkypeControl &skype;
    TTraceLog &log;
    TSentMessages &sentMessages;
    const TClock &clock;
    TPrompts &prompts;
    TAutoResponderView &view;

    // The chat messages recorded, so that records past the answer window can be dropped.
    QHash<int, TIntake> intake;
    // Ids of dropped records, the oldest first: a later notification about one (the user reading it
    // in Skype) is no new message.
    QSet<int> settled;
    QQueue<int> settledOrder;
    QList<THeldJudgement> held;
    QMetaObject::Connection friendsListArrival;
    // The message shown for editing, and the picker whose menu opened last.
    int selectedMessage = 0;
    QString activeMessagePicker;
};
