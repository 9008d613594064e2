/*
 * Runs Tell a Friend. It offers the contact cache in the two-list picker together with an
 * invitation text, then sends the final text as an IM to each picked friend after a confirmation.
 * TellAFriend and the reminder both go through the screen queue, so the picker waits its turn
 * behind other windows. ReminderStep keeps a call count in the current owner's settings and shows
 * the reminder picker only once the count reaches ReminderEvery, then starts again from zero.
 * Contacts, IsContact and BringToFront are callbacks set from outside, and an unset one is
 * skipped.
 */
#include "extras/GroupMessaging.h"

#include "extras/ExtrasPrompts.h"
#include "extras/ScreenQueue.h"
#include "extras/SplashScreens.h"
#include "presence/SiteDefaults.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/SharedState.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"

#include <QSet>
#include <QUrl>

namespace {
const QString Caption = QStringLiteral("Tell your Friends");
} // namespace

const QString TGroupMessaging::ConfirmText =
    QStringLiteral("Your Message will now be sent to your selected contacts, would you like to proceed?");
const QString TGroupMessaging::EmptyMessageText =
    QStringLiteral("The message is empty. Please write the message to send to your friends.");

TGroupMessaging::TGroupMessaging(TSettingsStore &store, TSharedState &shared, TTraceLog &log,
                                 TPrompts &prompts, TSkypeControl &skype, TScreenQueue &screens)
    : store(store), shared(shared), log(log), prompts(prompts), skype(skype), screens(screens) {}

// Only the host part of the product site's address is used, both in the invitation and to tell
// whether a message already names the site.
QString TGroupMessaging::ProductHost() {
    return QUrl(SiteDefaults::ProductSiteUrl()).host();
}

QString TGroupMessaging::InvitationText() {
    return QStringLiteral("Hello Everybody, help build the Skype Community. Come join me at ") +
           ProductHost() + QStringLiteral(". You will also need to download the Orvi web plugin for skype ") +
           QUrl(QString::fromLatin1(SiteDefaults::PluginSiteUrl)).host();
}

// Empty when no Contacts callback is set. Handles containing '+' are left out. Labels are lowered,
// so the picker's label sort ignores letter case.
TContactChoices TGroupMessaging::Offered() const {
    TContactChoices offered;
    if (!Contacts) return offered;
    for (TContactChoice choice : Contacts()) {
        if (choice.handle.contains('+')) continue;
        choice.label = choice.label.toLower();
        offered.append(choice);
    }
    return offered;
}

TGroupPickResult TGroupMessaging::Pick(bool reminder) {
    TGroupPickRequest request;
    request.caption = Caption;
    request.header =
        QStringLiteral("Help organize the Skype community. Tell your friends about Skype and Orvi.");
    request.description =
        QStringLiteral("Select the friends to whom you would like to send the following message:");
    request.contacts = Offered();
    request.message = InvitationText();
    request.showPoweredBy = !reminder;
    request.poweredByCaption = QStringLiteral("Powered by ") + ProductHost();
    request.poweredByClicked = OpenProductSite;
    request.showDontShowAgain = reminder;
    const TGroupPickResult result = prompts.PickContacts(request);
    // Set on every answer; GroupMessageText changes only on OK.
    DialogCancelled = !result.accepted;
    if (result.accepted) GroupMessageText = result.message;
    return result;
}

void TGroupMessaging::SendToPicked(const TGroupPickResult &result) {
    // Cancel or an empty right list sends nothing and asks nothing.
    if (!result.accepted || result.handles.isEmpty()) return;
    QString text = result.message;
    if (text.trimmed().isEmpty()) {
        prompts.Inform(Caption, EmptyMessageText, TPrompts::TIcon::Warning);
        return;
    }
    // The text is appended unless the host already appears in it; this check is case-sensitive.
    if (!text.contains(ProductHost())) text += QStringLiteral(" Powered by ") + ProductHost();
    if (!prompts.Confirm(Caption, ConfirmText)) return;
    // Keys are lower-cased names, so names that differ only in case get a single message.
    QSet<QString> sent;
    for (const QByteArray &handle : result.handles) {
        Guarded(log, [&] {
            const QString key = QString::fromUtf8(handle).toLower();
            // Picked twice, or under two labels: the friend still gets one message.
            if (sent.contains(key)) return;
            // A name is recorded as sent only after it passes both the contact test and the
            // command-name check, so a rejected duplicate is logged again each time it appears.
            if (!IsContact || !IsContact(handle)) {
                log.WriteLog(QStringLiteral("Tell a Friend: not a contact: ") + QString::fromUtf8(handle));
                return;
            }
            if (const QString problem = CommandNameProblem(handle); !problem.isEmpty()) {
                log.WriteLog(QStringLiteral("Tell a Friend: not sent, ") + problem);
                return;
            }
            sent.insert(key);
            skype.SendIM(handle, text.toUtf8());
        });
    }
}

void TGroupMessaging::TellAFriend() {
    screens.Show([this] { SendToPicked(Pick(false)); });
}

// The count is raised and saved on each call below ReminderEvery. With ReminderEvery at 3, for
// example, counts 0, 1 and 2 are raised; the fourth call finds 3, resets it to 0 and queues the
// picker, so the reminder appears on every fourth call.
void TGroupMessaging::ReminderStep() {
    const TXMLOwnerType owner = store.CurrentOwner();
    const int count = owner.TellAFriendReminderCount();
    if (count < ReminderEvery) {
        owner.SetTellAFriendReminderCount(count + 1);
        SaveSettings();
        return;
    }
    owner.SetTellAFriendReminderCount(0);
    SaveSettings();
    screens.Show([this] {
        if (BringToFront) BringToFront();
        // Cleared before the picker opens, then set from the form's check box; the answer is
        // stored and saved whether or not the user pressed OK.
        shared.DontShowAgain = false;
        const TGroupPickResult result = Pick(true);
        shared.DontShowAgain = result.dontShowAgain;
        SplashScreen::StoreAnswer(store, SplashScreen::TellAFriendReminder, shared.DontShowAgain);
        SaveSettings();
        SendToPicked(result);
    });
}

void TGroupMessaging::SaveSettings() {
    // A non-empty answer from the store means the save failed; only a fixed word is logged, not
    // the store's text.
    if (!store.SaveSettings().isEmpty()) Guarded(log, [&] { log.WriteLog(QStringLiteral("Exception")); });
}
