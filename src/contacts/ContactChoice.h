#pragma once
// A contact as every picker offers it: the label and status image that are shown, and the Skype name
// that is handed back when it is chosen. A picker never turns a shown label back into a contact, so
// two contacts with the same label each stay reachable.

#include <QByteArray>
#include <QList>
#include <QString>

struct TContactChoice {
    QString label;      // shown as plain text
    QByteArray handle;  // the Skype name handed back
    int imageIndex = 10; // the status image (10: not on the contact list)
};

using TContactChoices = QList<TContactChoice>;
