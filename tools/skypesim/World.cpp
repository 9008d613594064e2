/*
 * Builds the simulated client's world from a JSON scenario on top of Default, fills every person's
 * record out to the full UserProperties set, and keeps ContactIndex, a map from case-folded handle
 * to position in Contacts, for FindUser. Load parses and checks the scenario and returns either
 * the world or nothing, with the reason in *error. Reindex must run after all contacts are in and
 * before the browsingPartners are checked, since that check finds them with FindUser. AddPerson
 * keeps the index up to date for one new person, and DialogWith and NewChat add chats under the
 * names they make up.
 */
#include "World.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

const QStringList TSimWorld::UserProperties = {
    "HANDLE",     "FULLNAME",         "BIRTHDAY",     "SEX",
    "LANGUAGE",   "COUNTRY",          "PROVINCE",     "CITY",
    "PHONE_HOME", "PHONE_OFFICE",     "PHONE_MOBILE", "HOMEPAGE",
    "ABOUT",      "HASCALLEQUIPMENT", "BUDDYSTATUS",  "ISAUTHORIZED",
    "ISBLOCKED",  "DISPLAYNAME",      "ONLINESTATUS", "LASTONLINETIMESTAMP"};

const QStringList TSimWorld::UserStatuses = {"UNKNOWN", "ONLINE",    "OFFLINE",   "AWAY",   "NA",
                                             "DND",     "INVISIBLE", "LOGGEDOUT", "SKYPEME"};

namespace {
TSimProperties PropertiesOf(const QJsonObject &object) {
    TSimProperties properties;
    // Keys are upper-cased so that "handle" in the file matches "HANDLE"; values that are not
    // strings go through QVariant, so the JSON number 3 becomes "3".
    for (auto it = object.begin(); it != object.end(); ++it)
        properties.insert(it.key().toUpper(),
                          it.value().isString() ? it.value().toString() : it.value().toVariant().toString());
    return properties;
}

TSimCallRule RuleOf(const QJsonObject &object) {
    TSimCallRule rule;
    rule.Outcome = object.value("outcome").toString(rule.Outcome);
    // "after" is in seconds: 1.5 gives 1500 ms, and without it 2000 / 1000.0 * 1000 keeps the
    // default 2000.
    rule.AfterMs = qRound(object.value("after").toDouble(rule.AfterMs / 1000.0) * 1000);
    return rule;
}

// An empty error when the object is a valid browsing rule.
QString BrowsingRuleOf(const QJsonObject &object, TSimBrowsingRule *rule) {
    // Each field missing from the object keeps the value the rule already had; the first bad
    // address ends the check with its error.
    rule->Invitation = object.value("invitation").toString(rule->Invitation);
    rule->AfterMs = qRound(object.value("after").toDouble(rule->AfterMs / 1000.0) * 1000);
    rule->Echo = object.value("echo").toBool(rule->Echo);
    for (const QJsonValue address : object.value("addresses").toArray()) {
        if (!address.isString() || address.toString().isEmpty())
            return QStringLiteral("browsing addresses are non-empty strings");
        rule->Addresses.append(address.toString());
    }
    if (!QStringList{"accept", "decline", "ignore"}.contains(rule->Invitation))
        return QStringLiteral("a browsing partner's invitation is accept, decline or ignore");
    return rule->AfterMs < 0 ? QStringLiteral("a browsing partner's after is >= 0") : QString();
}

bool ValidRule(const TSimCallRule &rule) {
    return QStringList{"answer", "refuse", "fail", "busy", "none"}.contains(rule.Outcome) &&
           rule.AfterMs >= 0;
}
} // namespace

TSimProperties TSimWorld::Completed(TSimProperties properties) {
    // A property absent from this map and from the record is filled in as an empty string, for
    // example FULLNAME; a value the record already has always wins.
    static const TSimProperties defaults = {{"SEX", "UNKNOWN"},           {"HASCALLEQUIPMENT", "TRUE"},
                                            {"BUDDYSTATUS", "3"},         {"ISAUTHORIZED", "TRUE"},
                                            {"ISBLOCKED", "FALSE"},       {"ONLINESTATUS", "OFFLINE"},
                                            {"LASTONLINETIMESTAMP", "0"}, {"BIRTHDAY", "0"}};
    for (const QString &property : UserProperties)
        if (!properties.contains(property)) properties.insert(property, defaults.value(property));
    return properties;
}

TSimWorld TSimWorld::Default() {
    TSimWorld world;
    world.User = Completed({{"HANDLE", "alice"}, {"ONLINESTATUS", "ONLINE"}});
    world.Profile = {{"PSTN_BALANCE", "0"}, {"PSTN_BALANCE_CURRENCY", "EUR"}};
    world.Privileges = {{"SKYPEOUT", false}};
    return world;
}

std::optional<TSimWorld> TSimWorld::Load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is not a JSON object: %2").arg(path, parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    // Starting from Default leaves every setting the scenario omits as it was; "user" replaces the
    // whole record, so a user without ONLINESTATUS gets Completed's OFFLINE, not Default's ONLINE.
    TSimWorld world = Default();
    if (root.contains("user")) world.User = Completed(PropertiesOf(root.value("user").toObject()));
    if (world.Handle().isEmpty()) {
        *error = QStringLiteral("the user has no HANDLE");
        return std::nullopt;
    }
    for (const QJsonValue contact : root.value("contacts").toArray()) {
        TSimProperties properties = Completed(PropertiesOf(contact.toObject()));
        if (properties.value("HANDLE").isEmpty()) {
            *error = QStringLiteral("a contact has no HANDLE");
            return std::nullopt;
        }
        world.Contacts.append(properties);
    }
    // A missing or non-integer value counts as 0 contacts to generate.
    const int generated = root.value("generateContacts").toInt(0);
    if (generated < 0 || generated > 1000000) {
        *error = QStringLiteral("generateContacts must be between 0 and 1000000");
        return std::nullopt;
    }
    // Generated contacts come after the scenario's; if a scenario contact is already called
    // friend1, the index keeps the scenario one, since Reindex keeps the first position of a
    // handle.
    world.GenerateContacts(generated);
    world.Reindex();
    world.UserStatus = root.value("userStatus").toString(world.UserStatus);
    world.LoggedIn = root.value("loggedIn").toBool(world.LoggedIn);
    // The connection status is not read from the file; it follows loggedIn.
    world.ConnStatus = world.LoggedIn ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE");
    world.Authorization = root.value("authorization").toString(world.Authorization);
    world.Version = root.value("version").toString(world.Version);
    world.Mute = root.value("mute").toBool(world.Mute);
    const TSimProperties profile = PropertiesOf(root.value("profile").toObject());
    // The profile is merged key by key, so a scenario that gives only PSTN_BALANCE keeps Default's
    // currency.
    for (auto it = profile.begin(); it != profile.end(); ++it)
        world.Profile.insert(it.key(), it.value());
    const QJsonObject privileges = root.value("privileges").toObject();
    for (auto it = privileges.begin(); it != privileges.end(); ++it)
        world.Privileges.insert(it.key().toUpper(), it.value().toBool());
    const QJsonObject rules = root.value("callRules").toObject();
    // Lower-cased keys match the lookup in RuleFor.
    for (auto it = rules.begin(); it != rules.end(); ++it)
        world.CallRules.insert(it.key().toLower(), RuleOf(it.value().toObject()));
    if (root.contains("defaultCallRule"))
        world.DefaultCallRule = RuleOf(root.value("defaultCallRule").toObject());
    const QJsonObject partners = root.value("browsingPartners").toObject();
    for (auto it = partners.begin(); it != partners.end(); ++it) {
        TSimBrowsingRule rule;
        QString problem = BrowsingRuleOf(it.value().toObject(), &rule);
        const TSimProperties *partner = world.FindUser(it.key());
        // A rule's own error is reported first; otherwise the key must name a contact on the
        // friends list, never the user.
        if (problem.isEmpty() && (!partner || partner == &world.User || !IsFriend(*partner)))
            problem = QStringLiteral("browsing partner %1 is not a contact").arg(it.key());
        if (!problem.isEmpty()) {
            *error = problem;
            return std::nullopt;
        }
        world.BrowsingPartners.insert(it.key().toLower(), rule);
    }

    // These checks run after everything is read, so with several problems the browsing and contact
    // errors above are the ones reported.
    if (!UserStatuses.contains(world.UserStatus)) {
        *error = QStringLiteral("unknown userStatus %1").arg(world.UserStatus);
        return std::nullopt;
    }
    if (!QStringList{"allow", "refuse", "ask"}.contains(world.Authorization)) {
        *error = QStringLiteral("authorization must be allow, refuse or ask");
        return std::nullopt;
    }
    // The default rule and every per-target rule must pass; one bad rule fails the whole load.
    bool rulesValid = ValidRule(world.DefaultCallRule);
    for (const TSimCallRule &rule : std::as_const(world.CallRules))
        rulesValid = rulesValid && ValidRule(rule);
    if (!rulesValid) {
        *error =
            QStringLiteral("a call rule needs outcome answer, refuse, fail, busy or none and after >= 0");
        return std::nullopt;
    }
    return world;
}

bool TSimWorld::IsPhoneNumber(const QString &target) {
    // "+491234" and "0800" count as numbers, "bob" and the empty string do not.
    return !target.isEmpty() && (target.front() == '+' || target.front().isDigit());
}

TSimProperties *TSimWorld::FindUser(const QString &handle) {
    // The user's own handle is checked before the contacts, so a contact with the same handle is
    // never found.
    if (handle.compare(Handle(), Qt::CaseInsensitive) == 0) return &User;
    const qsizetype found = ContactIndex.value(handle.toCaseFolded(), -1);
    return found < 0 ? nullptr : &Contacts[found];
}

bool TSimWorld::IsFriend(const TSimProperties &person) {
    return person.value(QStringLiteral("BUDDYSTATUS")) == QLatin1String("3");
}

QStringList TSimWorld::FriendHandles() const {
    QStringList handles;
    for (const TSimProperties &contact : Contacts)
        if (IsFriend(contact)) handles.append(contact.value(QStringLiteral("HANDLE")));
    return handles;
}

TSimProperties &TSimWorld::AddPerson(const TSimProperties &properties) {
    TSimProperties person = properties;
    // BUDDYSTATUS is set before Completed, whose default of 3 would otherwise put the new person
    // on the friends list.
    if (!person.contains(QStringLiteral("BUDDYSTATUS"))) person.insert(QStringLiteral("BUDDYSTATUS"), "0");
    Contacts.append(Completed(person));
    // The returned reference points into Contacts and is only good until Contacts next grows.
    ContactIndex.insert(person.value(QStringLiteral("HANDLE")).toCaseFolded(), Contacts.size() - 1);
    return Contacts.last();
}

void TSimWorld::GenerateContacts(int count) {
    static const QStringList statuses = {"ONLINE", "AWAY", "OFFLINE", "DND", "NA", "SKYPEME"};
    // Statuses cycle with i % 6: friend1 is AWAY, friend5 SKYPEME, friend6 ONLINE again.
    for (int i = 1; i <= count; ++i) {
        const QString number = QString::number(i);
        Contacts.append(Completed({{"HANDLE", "friend" + number},
                                   {"FULLNAME", "Generated Friend " + number},
                                   {"DISPLAYNAME", "Friend " + number},
                                   {"ONLINESTATUS", statuses.at(i % statuses.size())}}));
    }
}

void TSimWorld::Reindex() {
    ContactIndex.clear();
    for (qsizetype i = 0; i < Contacts.size(); ++i) {
        const QString key = Contacts.at(i).value(QStringLiteral("HANDLE")).toCaseFolded();
        // A handle that appears twice is always found at its first position.
        if (!ContactIndex.contains(key)) ContactIndex.insert(key, i); // the first of a handle
    }
}

QString TSimWorld::DisplayName(const QString &handle) {
    const TSimProperties *user = FindUser(handle);
    if (!user) return handle;
    const QString shown = user->value("DISPLAYNAME");
    // An empty DISPLAYNAME falls back to FULLNAME; an unknown handle is shown as itself.
    return shown.isEmpty() ? user->value("FULLNAME") : shown;
}

TSimCallRule TSimWorld::RuleFor(const QString &target) const {
    // The target is lower-cased like the keys Load stores; a target without its own rule gets
    // DefaultCallRule.
    return CallRules.value(target.toLower(), DefaultCallRule);
}

TSimChat &TSimWorld::DialogWith(const QString &handle) {
    // Only a chat with exactly one member counts as the dialog; a group chat that includes the
    // handle is passed over, and a new dialog is made when none exists.
    for (TSimChat &chat : Chats)
        if (chat.Members.size() == 1 && chat.Members.constFirst().compare(handle, Qt::CaseInsensitive) == 0)
            return chat;
    return NewChat({handle});
}

TSimChat &TSimWorld::NewChat(const QStringList &members) {
    // Skype's own naming: a dialog carries the partner's name, a group chat only a random tag.
    const QString tag =
        QStringLiteral("%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    TSimChat chat;
    // With user alice, a dialog with bob is named "#alice/$bob;" plus the tag, and a group chat
    // "#alice/$" plus the tag.
    chat.Name = members.size() == 1 ? QStringLiteral("#%1/$%2;%3").arg(Handle(), members.constFirst(), tag)
                                    : QStringLiteral("#%1/$%2").arg(Handle(), tag);
    chat.Members = members;
    chat.CreatedMs = QDateTime::currentMSecsSinceEpoch();
    // The reference returned points at the copy stored in Chats, not at the local chat.
    return Chats.insert(chat.Name, chat).value();
}
