#pragma once
// TNewVersionBox: the update box, for a newer Orvi or a Skype client too old for call forwarding.

#include "extras/ExtrasPrompts.h"

#include <QDialog>

class QLabel;
class QPushButton;

class TNewVersionBox : public QDialog {
    Q_OBJECT
public:
    explicit TNewVersionBox(const TNewVersionRequest &request, QWidget *parent = nullptr);

    // Shows the box modally; true for OK or the link, false for Cancel.
    static bool Ask(const TNewVersionRequest &request, QWidget *parent);

    QLabel *lblProductName;
    QLabel *lblVersion;
    // A link only for a web address; otherwise the address as plain text.
    QLabel *ElURLLabel1;
    QPushButton *OKButton;
    QPushButton *Button1;
};
