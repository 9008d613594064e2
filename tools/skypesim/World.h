#pragma once
// The simulated Skype client's world: who is logged in, the contacts, the account, and the calls,
// chats and chat messages that come and go while it runs. Loaded from a JSON scenario file.

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

using TSimProperties = QMap<QString, QString>; // property word -> value

// A world event's outcome: the new object's id, or why it could not happen.
struct TSimResult {
    int Id = 0;
    QString Error;
};

struct TSimCallRule {
    QString Outcome = QStringLiteral("none"); // "answer", "refuse", "fail", "busy" or "none" (rings on)
    int AfterMs = 2000;                       // from ringing to the outcome
};

// A contact who runs Orvi too and answers synchronized-browsing messages by a script.
struct TSimBrowsingRule {
    QString Invitation = QStringLiteral("accept"); // "accept", "decline" or "ignore"
    int AfterMs = 1000;                            // before the answer, and between two addresses
    QStringList Addresses;                         // sent one by one once a session is on
    bool Echo = false;                             // an address from the user is sent back
};

struct TSimCall {
    int Id = 0;
    QString Partner;
    bool Incoming = false;
    QString Status;
    int ConfId = 0;
    qint64 StartedMs = 0;  // epoch milliseconds
    qint64 AnsweredMs = 0; // 0 while unanswered
    bool Seen = false;
};

struct TSimChat {
    QString Name;
    QStringList Members; // without the user
    QString Topic;
    qint64 CreatedMs = 0;
};

struct TSimChatMessage {
    int Id = 0;
    QString Chat;
    QString From;
    QString Body;
    QString Status;
    qint64 SentMs = 0;
};

class TSimWorld {
public:
    static const QStringList UserProperties;
    static const QStringList UserStatuses;

    // Reads a scenario; on failure returns nothing and says why in *error.
    static std::optional<TSimWorld> Load(const QString &path, QString *error);
    // The world without a scenario: user "alice", nobody else.
    static TSimWorld Default();

    static bool IsPhoneNumber(const QString &target);

    QString Handle() const { return User.value(QStringLiteral("HANDLE")); }
    // The user's own record or a known person's (friend or not), found without regard to letter case.
    TSimProperties *FindUser(const QString &handle);
    // On the friends list: BUDDYSTATUS 3 (0 never on it, 1 deleted, 2 pending authorisation).
    static bool IsFriend(const TSimProperties &person);
    QStringList FriendHandles() const;
    // A person the user does not know yet, with the given properties; BUDDYSTATUS defaults to 0.
    TSimProperties &AddPerson(const TSimProperties &properties);
    QString DisplayName(const QString &handle);
    QString CurrentUserStatus() const { return LoggedIn ? UserStatus : QStringLiteral("LOGGEDOUT"); }
    TSimCallRule RuleFor(const QString &target) const;
    TSimChat &DialogWith(const QString &handle);
    TSimChat &NewChat(const QStringList &members);

    TSimProperties User;
    // Everyone the client knows besides the user: friends and the people who are not (or no longer).
    QList<TSimProperties> Contacts;
    QString UserStatus = QStringLiteral("ONLINE");
    QString ConnStatus = QStringLiteral("ONLINE");
    bool LoggedIn = true;
    QString Authorization = QStringLiteral("allow"); // "allow", "refuse" or "ask"
    QString Version = QStringLiteral("2.0.0.81");
    TSimProperties Profile; // PSTN_BALANCE, PSTN_BALANCE_CURRENCY
    QMap<QString, bool> Privileges;
    bool Mute = false;
    QMap<QString, TSimCallRule> CallRules; // by target, lower case
    TSimCallRule DefaultCallRule;
    QMap<QString, TSimBrowsingRule> BrowsingPartners; // by handle, lower case
    int Protocol = 1;

    QMap<int, TSimCall> Calls;
    QMap<QString, TSimChat> Chats;
    QMap<int, TSimChatMessage> ChatMessages;
    int NextCallId = 12;
    int NextChatMessageId = 864;

private:
    static TSimProperties Completed(TSimProperties properties);
    // Contacts named friend1 to friendN, for load tests.
    void GenerateContacts(int count);
    void Reindex();

    QHash<QString, qsizetype> ContactIndex; // case-folded HANDLE -> position in Contacts
};
