#pragma once
// What the extras show in their modal windows and what the user answers there: the update box, the
// splash screens, the Skype profile window and the two-list contact picker. The prompts interface
// shows them; the feature objects fill and read these plain records.

#include "contacts/ContactChoice.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The update box: a newer Orvi, or a Skype client too old for call forwarding.
struct TNewVersionRequest {
    QString caption;     // the window's caption
    QString productName; // "Orvi" or "Skype"
    QString message;     // lblVersion
    QString address;     // shown as plain text; a link only when linkAllowed
    bool linkAllowed = false;
};

// The splash window's screens.
enum class TSplashKind {
    Welcome,         // picture and the three texts about advanced mode
    BrowserSyncHelp, // picture of synchronized web surfing
    Notice           // no picture, one text (the presence server notice)
};

struct TSplashRequest {
    TSplashKind kind = TSplashKind::Welcome;
    QString caption;
    QString text; // the notice's text; the other screens bring their own
};

// One row of the profile window: a caption label and its value label.
struct TProfileRow {
    enum class TLink { None, Web, Phone };
    QString caption;   // "FULL NAME: "
    QString valueName; // objectName of the value label, "lblFullName2"
    QString value;     // shown as plain text
    TLink link = TLink::None;
    bool visible = true;
};

struct TProfileWindow {
    QString caption;
    QList<TProfileRow> rows;
    // A click on a link row; the feature decides what happens (ask, call, open).
    std::function<void(const TProfileRow &row)> follow;
};

// The two-list picker: Tell a Friend, its reminder, and the forwarding contacts.
struct TGroupPickRequest {
    QString caption;
    QString header;
    QString description;
    TContactChoices contacts;       // offered, in this order
    TContactChoices picked;         // already picked when the picker opens
    std::optional<QString> message; // the message field and its text; none: no message field
    bool showPoweredBy = false;     // the link to the product site
    QString poweredByCaption;
    std::function<void()> poweredByClicked;
    bool showDontShowAgain = false;
};

struct TGroupPickResult {
    bool accepted = false;     // OK (false: Cancel or the window closed)
    QList<QByteArray> handles; // the Skype names picked, in list order
    QString message;           // the message field's text (empty without one)
    bool dontShowAgain = false;
};
