/*
 * Builds named dialogs that are constructed but not shown, each held by a unique_ptr next to the
 * short name a caller picks it by, so the returned vector owns them all. SampleContacts feeds the
 * same four entries to the contact picker and both group forms, so every list looks alike. The
 * caller decides whether to open, render or drop each dialog.
 */
#pragma once
// Every dialog of the program, filled with sample content as a user would see it, for the tests and
// the shot tool that look at them.

#include "browser/FavoritesDialog.h"
#include "contacts/ContactPickerDialog.h"
#include "extras/GroupIMingfrm.h"
#include "extras/NewVersion.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "shell/AboutBox.h"
#include "shell/MessageEditor.h"

#include <QMessageBox>

#include <memory>
#include <utility>
#include <vector>

using TSampleDialogs = std::vector<std::pair<QString, std::unique_ptr<QDialog>>>;

// The display name differs from the handle for alice and carol, matches it for bob, and the last
// entry uses a phone number as both.
inline TContactChoices SampleContacts() {
    return {{QStringLiteral("Alice Liddell"), "alice", 6},
            {QStringLiteral("bob"), "bob", 7},
            {QStringLiteral("Carol from the office"), "carol", 1},
            {QStringLiteral("+15554442222"), "+15554442222", 10}};
}

// Dialogs come back in the order they are added below, and each is built with the given parent.
inline TSampleDialogs SampleDialogs(QWidget *parent) {
    TSampleDialogs dialogs;
    // add takes ownership of the raw pointer at once, which is why every dialog is made with new
    // inside the call that hands it over.
    const auto add = [&dialogs](const char *name, QDialog *dialog) {
        dialogs.emplace_back(QLatin1String(name), std::unique_ptr<QDialog>(dialog));
    };
    add("message-editor",
        new TMessageEditor(QStringLiteral("Edit Auto-Respond Message"), QStringLiteral("Enter new message"),
                           QStringLiteral("I am away from my computer right now, I will answer when I am "
                                          "back. If it is urgent, call my mobile."),
                           parent));
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Orvi Call Forwarding"),
                                QStringLiteral("To use Call Forwarding, you must have Skype version 1.3 or "
                                               "higher, Please download the latest version of Skype"),
                                QMessageBox::Ok, parent);
    // Plain text makes the message box show the text literally instead of letting Qt guess whether
    // it is rich text.
    box->setTextFormat(Qt::PlainText);
    add("message-box", box);
    add("picker", new TContactPickerDialog(QStringLiteral("Call Forwarding"),
                                           QStringLiteral("Select Skype User to forward to:"),
                                           SampleContacts(), parent));
    // This request turns on every optional part: a message, a pre-picked entry, the powered-by
    // line and the don't-show-again box.
    TGroupPickRequest tell;
    tell.caption = QStringLiteral("Tell your Friends");
    tell.header =
        QStringLiteral("Help organize the Skype community. Tell your friends about Skype and Orvi.");
    tell.description =
        QStringLiteral("Select the friends to whom you would like to send the following message:");
    tell.contacts = SampleContacts();
    // Picking SampleContacts().at(1), bob, opens the form with one entry already chosen.
    tell.picked = {SampleContacts().at(1)};
    tell.message = QStringLiteral("Hello Everybody, help build the Skype Community. Come join me at "
                                  "orvi.example. You will also need to download the Orvi web plugin.");
    tell.showPoweredBy = true;
    tell.poweredByCaption = QStringLiteral("Powered by orvi.example");
    tell.showDontShowAgain = true;
    add("tell-a-friend", new TGroupIMingForm(tell, parent));
    // This request leaves the message, the picked list and the optional lines unset, showing the
    // same form in its plainest state.
    TGroupPickRequest forward;
    forward.caption = QStringLiteral("Call Forwarding");
    forward.header = QStringLiteral("Select contacts to forward calls from");
    forward.contacts = SampleContacts();
    add("group-picker", new TGroupIMingForm(forward, parent));
    add("update", new TNewVersionBox({QStringLiteral("Orvi Version update"), QStringLiteral("Orvi"),
                                      QStringLiteral("A new version of Orvi is available: 2.1"),
                                      QStringLiteral("https://orvi.example/download"), true},
                                     parent));
    // Each row gives a label, a name and a value; the homepage and phone rows add a link kind, and
    // the other two keep the default.
    TProfileWindow profile;
    profile.caption = QStringLiteral("Skype Profile for: alice");
    profile.rows = {
        {QStringLiteral("FULL NAME: "), QStringLiteral("lblFullName2"), QStringLiteral("Alice Liddell")},
        {QStringLiteral("HOMEPAGE: "), QStringLiteral("lblHomePage2"),
         QStringLiteral("https://alice.example"), TProfileRow::TLink::Web},
        {QStringLiteral("PHONE HOME: "), QStringLiteral("lblPhoneHome2"), QStringLiteral("+15554442222"),
         TProfileRow::TLink::Phone},
        {QStringLiteral("ABOUT: "), QStringLiteral("lblAbout2"),
         QStringLiteral("Likes long walks and longer chats.")}};
    add("profile", new TSkypeProfileForm(profile, parent));
    // The notice text is only used by the notice splash; the welcome and help splashes pass an
    // empty text.
    const QString notice = QStringLiteral("The presence server could not be reached.");
    add("splash-welcome", new TStartUpSplashForm({TSplashKind::Welcome, QStringLiteral("Orvi"), {}}, parent));
    add("splash-help",
        new TStartUpSplashForm({TSplashKind::BrowserSyncHelp, QStringLiteral("Orvi"), {}}, parent));
    add("splash-notice",
        new TStartUpSplashForm({TSplashKind::Notice, QStringLiteral("Orvi"), notice}, parent));
    add("favorites",
        new TRemoveFavoritesForm(
            {QStringLiteral("https://orvi.example/"), QStringLiteral("https://www.skype.com/")}, parent));
    add("about", new TAboutBox({QStringLiteral("About Orvi"), QStringLiteral("Orvi 2.0\nSkype 8.1"),
                                QStringLiteral("https://orvi.example/")},
                               parent));
    return dialogs;
}
