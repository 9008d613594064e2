#pragma once
// Tell a Friend: an invitation sent as a Skype message to the contacts the user picks in the two-list
// picker, and the reminder that brings the same picker back every fifth start until the user ticks
// "Don't show this screen again". Each friend is messaged once, under the Skype name picked.

#include "contacts/ContactChoice.h"

#include <QByteArray>
#include <QString>

#include <functional>

class TPrompts;
class TScreenQueue;
class TSettingsStore;
class TSkypeControl;
class TTraceLog;
struct TGroupPickResult;
struct TSharedState;

class TGroupMessaging {
public:
    // Starts before the reminder shows: the count runs 0, 1, 2, 3, 4, then the reminder.
    static constexpr int ReminderEvery = 4;
    static const QString ConfirmText;
    static const QString EmptyMessageText;

    TGroupMessaging(TSettingsStore &store, TSharedState &shared, TTraceLog &log, TPrompts &prompts,
                    TSkypeControl &skype, TScreenQueue &screens);

    // The contacts offered, from the contact cache, and whether a Skype name is a contact.
    std::function<TContactChoices()> Contacts;
    std::function<bool(const QByteArray &handle)> IsContact;
    // Restores the program's window from the tray and brings it to the front.
    std::function<void()> BringToFront;
    // Opens the product site (the picker's "Powered by" link).
    std::function<void()> OpenProductSite;

    // The message of the last picker closed with OK.
    QString GroupMessageText;
    // The last picker was cancelled.
    bool DialogCancelled = false;

    // The toolbar's "Tell a Friend".
    void TellAFriend();
    // The start-up timer's step while the reminder is enabled: count, and every fifth start show it.
    void ReminderStep();

    // "Hello Everybody, ..." with the product site's and the plugin site's host names.
    static QString InvitationText();
    static QString ProductHost();
    // The contacts offered: no phone numbers, labels in lower case.
    TContactChoices Offered() const;

private:
    TGroupPickResult Pick(bool reminder);
    void SendToPicked(const TGroupPickResult &result);
    void SaveSettings();

    TSettingsStore &store;
    TSharedState &shared;
    TTraceLog &log;
    TPrompts &prompts;
    TSkypeControl &skype;
    TScreenQueue &screens;
};
