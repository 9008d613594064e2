#include "contacts/ContactBook.h"

#include "settings/SettingsStore.h"
#include "shell/TraceLog.h"
#include "skype/SkypeNames.h"

#include <QElapsedTimer>

#include <array>
#include <optional>

namespace {
// How long one step of property requests may keep the event loop waiting: well under what a person
// notices, and each step ends with at least one friend asked.
constexpr qint64 RequestStepBudgetNs = 8'000'000;

// The values of BUDDYSTATUS: 0 never on the list, 1 deleted, 2 waiting for authorisation (still on the
// list), 3 added.
constexpr QByteArrayView BuddyNever = "0";
constexpr QByteArrayView BuddyDeleted = "1";
constexpr QByteArrayView BuddyAdded = "3";

// The element of a user entry that stores each property, in the order of TSkypeUserProperty.
using TSetter = bool (TXMLUserType::*)(const QString &) const;
constexpr std::array<TSetter, std::size_t(upLastOnlineTimeStamp) + 1> Setters = {
    &TXMLUserType::SetHANDLE,       &TXMLUserType::SetFULLNAME,
    &TXMLUserType::SetBIRTHDAY,     &TXMLUserType::SetSEX,
    &TXMLUserType::SetLANGUAGE,     &TXMLUserType::SetCOUNTRY,
    &TXMLUserType::SetPROVINCE,     &TXMLUserType::SetCITY,
    &TXMLUserType::SetPHONE_HOME,   &TXMLUserType::SetPHONE_OFFICE,
    &TXMLUserType::SetPHONE_MOBILE, &TXMLUserType::SetHOMEPAGE,
    &TXMLUserType::SetABOUT,        &TXMLUserType::SetHASCALLEQUIPMENT,
    &TXMLUserType::SetBUDDYSTATUS,  &TXMLUserType::SetISAUTHORIZED,
    &TXMLUserType::SetISBLOCKED,    &TXMLUserType::SetDISPLAYNAME,
    &TXMLUserType::SetONLINESTATUS, &TXMLUserType::SetLASTONLINETIMESTAMP};

void Store(const TXMLUserType &entry, TSkypeUserProperty property, const QString &value) {
    const auto ordinal = std::size_t(property);
    if (ordinal < Setters.size()) (entry.*Setters[ordinal])(value);
}

QString Key(const QString &handle) {
    return handle.toCaseFolded();
}
} // namespace

QString ContactLabel(const TXMLUserType &entry) {
    const QString displayName = entry.DISPLAYNAME();
    if (!displayName.isEmpty()) return displayName;
    const QString fullName = entry.FULLNAME();
    return fullName.isEmpty() ? entry.HANDLE() : fullName;
}

int StatusImageIndex(const QString &word) {
    static const std::array<std::pair<QLatin1StringView, int>, 7> images = {
        {{QLatin1StringView("SkypeMe"), 0},
         {QLatin1StringView("DND"), 1},
         {QLatin1StringView("NA"), 4},
         {QLatin1StringView("Offline"), 5},
         {QLatin1StringView("Online"), 6},
         {QLatin1StringView("Away"), 7},
         {QLatin1StringView("Pending"), 8}}};
    for (const auto &[status, index] : images)
        if (word.compare(status, Qt::CaseInsensitive) == 0) return index;
    return 10;
}

TContactChoice ContactChoiceOf(const TXMLUserType &entry) {
    return {ContactLabel(entry), entry.HANDLE().toUtf8(), StatusImageIndex(entry.ONLINESTATUS())};
}

TContactBook::TContactBook(TSettingsStore &settings, TSkypeControl &skype, TTraceLog &log, QObject *parent)
    : QObject(parent), settings(settings), skype(skype), log(log) {
    requestStep.setObjectName(QStringLiteral("requestStep"));
    requestStep.setInterval(0);
    connect(&requestStep, &QTimer::timeout, this,
            [this] { Guarded(this->log, [this] { SendPendingRequests(); }); });
}

void TContactBook::SearchResult(TSkypeSearchType searchType, const QList<QByteArray> &list) {
    if (searchType == stCalls) {
        if (OnCallsResult) OnCallsResult(list);
        return;
    }
    if (searchType != stUsers) return;
    const TXMLContactsListType cache = settings.ContactCache();
    cache.Clear();
    for (const QByteArray &name : list)
        cache.Add().SetHANDLE(QString::fromUtf8(name));
    ReindexHandles();
    listOwner = settings.CurrentOwner().SkypeHandle();
    // A new list replaces the requests of an older one that were not sent yet.
    queue = list;
    next = 0;
    ++listGeneration;
    requestStep.start();
    Q_EMIT FriendsListArrived();
}

bool TContactBook::FriendsListKnown() const {
    return listOwner && SameText(*listOwner, settings.CurrentOwner().SkypeHandle());
}

void TContactBook::SendPendingRequests() {
    QElapsedTimer step;
    step.start();
    // A handler inside a send may replace the queue; `next` then starts the new one from 0.
    while (next < queue.size()) {
        const QByteArray handle = queue.at(next++);
        RequestProperties(handle);
        if (step.nsecsElapsed() > RequestStepBudgetNs) return;
    }
    requestStep.stop();
    queue.clear();
    next = 0;
    Q_EMIT FriendsRequested();
}

void TContactBook::RequestProperties(const QByteArray &handle) {
    const QString problem = CommandNameProblem(handle);
    if (!problem.isEmpty()) {
        log.WriteLog(QStringLiteral("Contact properties not asked for: ") + problem);
        return;
    }
    // A friends result handled inside one of these sends replaces the list: the old one is not asked on.
    const quint64 asked = listGeneration;
    for (const TSkypeUserProperty property : FriendProperties)
        if (asked == listGeneration) skype.GetUserProperty(handle, property);
}

void TContactBook::UserInfo(const QByteArray &username, TSkypeUserProperty property, const QByteArray &data) {
    // An unknown property word arrives as HANDLE: storing it would put its value in the wrong element.
    if (!skype.PropertyWordKnown()) return;
    const QString name = QString::fromUtf8(username);
    const QString value = QString::fromUtf8(data);
    if (property == upHandle && !SameText(value, name)) return;
    const std::optional<TXMLUserType> profile = settings.SecondContactList().Item(0);
    if (profile && SameText(profile->HANDLE(), name)) Store(*profile, property, value);

    if (property == upBuddyStatus) {
        if (data == BuddyAdded)
            AddFriend(username);
        else if (data == BuddyNever || data == BuddyDeleted)
            RemoveFriend(username);
    }
    const TXMLContactsListType cache = settings.ContactCache();
    const int found = FindContactByHandle(name);
    if (found < 0) return;
    Store(*cache.Item(found), property, value);
    if (property == upHandle) ReindexHandles();
}

void TContactBook::AddFriend(const QByteArray &handle) {
    const QString name = QString::fromUtf8(handle);
    if (FindContactByHandle(name) >= 0) return;
    const TXMLContactsListType cache = settings.ContactCache();
    cache.Add().SetHANDLE(name);
    handleIndex.insert(Key(name), cache.Count() - 1);
    queue.append(handle);
    requestStep.start();
}

void TContactBook::RemoveFriend(const QByteArray &handle) {
    const int found = FindContactByHandle(QString::fromUtf8(handle));
    if (found < 0) return;
    settings.ContactCache().Delete(found);
    ReindexHandles();
}

void TContactBook::ReindexHandles() const {
    handleIndex.clear();
    const TXMLContactsListType cache = settings.ContactCache();
    const int count = cache.Count();
    handleIndex.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString key = Key(cache.Item(i)->HANDLE());
        if (!handleIndex.contains(key)) handleIndex.insert(key, i); // the first entry of a handle
    }
}

int TContactBook::FindContactByHandle(const QString &handle) const {
    // The index answers in constant time; the cache is the truth, so an answer it does not confirm,
    // or a miss while the cache has another size than the index, rebuilds the index first.
    const TXMLContactsListType cache = settings.ContactCache();
    const auto confirmed = [&](int index) {
        const std::optional<TXMLUserType> entry = cache.Item(index);
        return entry && SameText(entry->HANDLE(), handle);
    };
    const auto hit = handleIndex.constFind(Key(handle));
    if (hit != handleIndex.cend() ? !confirmed(*hit) : handleIndex.size() != cache.Count()) ReindexHandles();
    const int index = handleIndex.value(Key(handle), -1);
    return index >= 0 && confirmed(index) ? index : -1;
}

int TContactBook::FindByField(TField field, const QString &text) const {
    const TXMLContactsListType cache = settings.ContactCache();
    const int count = cache.Count();
    for (int i = 0; i < count; ++i)
        if (SameText(((*cache.Item(i)).*field)(), text)) return i;
    return -1;
}

int TContactBook::FindContactByDisplayName(const QString &displayName) const {
    return FindByField(&TXMLUserType::DISPLAYNAME, displayName);
}

int TContactBook::FindContactByFullName(const QString &fullName) const {
    return FindByField(&TXMLUserType::FULLNAME, fullName);
}

int TContactBook::ResolveContact(const QString &text) const {
    int found = FindContactByDisplayName(text);
    if (found < 0) found = FindContactByFullName(text);
    return found < 0 ? FindContactByHandle(text) : found;
}

TContactChoices TContactBook::Choices() const {
    const TXMLContactsListType cache = settings.ContactCache();
    const int count = cache.Count();
    TContactChoices choices;
    choices.reserve(count);
    for (int i = 0; i < count; ++i)
        choices.append(ContactChoiceOf(*cache.Item(i)));
    return choices;
}
