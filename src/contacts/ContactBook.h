#pragma once
// The contact cache: who is on the user's Skype contact list and how each contact is shown. It is
// refilled from every friends search result, kept up to date by Skype's USER notifications (a friend
// added or removed during the run included), and fills the profile record that the profile window
// shows. Every picker builds its choices here.

#include "contacts/ContactChoice.h"
#include "settings/Settings5.h"
#include "skype/SkypeControl.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class TSettingsStore;
class TTraceLog;

// What a contact is shown as: its display name if not empty, else its full name, else its Skype name.
QString ContactLabel(const TXMLUserType &entry);
// The index in the status image list of an online-status word, letter case ignored: SkypeMe 0, DND 1,
// NA 4, Offline 5, Online 6, Away 7, Pending 8; any other word (INVISIBLE, empty, the placeholders for
// people who are not contacts) 10.
int StatusImageIndex(const QString &word);
// The choice a picker offers for a cache entry.
TContactChoice ContactChoiceOf(const TXMLUserType &entry);

class TContactBook : public QObject {
    Q_OBJECT
public:
    // The three properties asked of every friend, in this order.
    static constexpr TSkypeUserProperty FriendProperties[] = {upDisplayname, upFullname, upOnlineStatus};

    TContactBook(TSettingsStore &settings, TSkypeControl &skype, TTraceLog &log, QObject *parent = nullptr);

    // The handler of OnSearchResult after its trace line. A USERS result (the friends list) refills the
    // cache and asks Skype for the three properties of each friend; the requests go out in short
    // steps from the event loop, so the window stays responsive with a long list. A CALLS result goes
    // to OnCallsResult; other results change nothing.
    void SearchResult(TSkypeSearchType searchType, const QList<QByteArray> &list);
    // The handler of OnUserInfo after its trace line: the value into the profile record and into the
    // cache entry of that user. A BUDDYSTATUS of 3 makes the user a friend (added to the cache, its
    // properties asked for); 0 (never on the list) and 1 (deleted) remove one; 2 (waiting for
    // authorisation) and any other value change nothing. A HANDLE that names someone else is not
    // stored: the name is the entry's key.
    void UserInfo(const QByteArray &username, TSkypeUserProperty property, const QByteArray &data);
    // Whether the cache holds the friends list of the owner in force: false until the first friends
    // result, and again after a change of Skype user until that user's list arrives.
    bool FriendsListKnown() const;

    // The call tracker's part of the search results: the answer to the active-calls search. Empty
    // until the call tracker takes it.
    std::function<void(const QList<QByteArray> &callIds)> OnCallsResult;

    // Index of the first cache entry whose HANDLE, DISPLAYNAME or FULLNAME equals the text, letter
    // case ignored; -1 when none.
    int FindContactByHandle(const QString &handle) const;
    int FindContactByDisplayName(const QString &displayName) const;
    int FindContactByFullName(const QString &fullName) const;
    // By display name, then full name, then Skype name; -1 when none matches.
    int ResolveContact(const QString &text) const;

    // Every contact of the cache as a picker offers it, in cache order.
    TContactChoices Choices() const;

    // Property requests of friends not sent yet.
    int PendingRequests() const { return int(queue.size() - next) * int(std::size(FriendProperties)); }

Q_SIGNALS:
    // A friends result has filled the cache (its properties are asked for after this).
    void FriendsListArrived();
    // The last request for the friends' properties has gone out.
    void FriendsRequested();

private:
    void SendPendingRequests();
    void RequestProperties(const QByteArray &handle);
    void AddFriend(const QByteArray &handle);
    void RemoveFriend(const QByteArray &handle);
    void ReindexHandles() const;
    using TField = QString (TXMLUserType::*)() const;
    int FindByField(TField field, const QString &text) const;

    TSettingsStore &settings;
    TSkypeControl &skype;
    TTraceLog &log;
    // Friends whose properties are still to be asked, and the first of them not asked yet.
    QList<QByteArray> queue;
    qsizetype next = 0;
    quint64 listGeneration = 0; // counts the friends results
    // The owner whose friends list the cache holds; unset until the first list.
    std::optional<QString> listOwner;
    QTimer requestStep;
    // Handle (case folded) to cache index, checked against the cache on every use; rebuilt when stale.
    mutable QHash<QString, int> handleIndex;
};
