#pragma once
// Help > About: the logo, the program's name, the version lines, the product's site and the licence.
// Clicking the site's address closes the box and says so; the caller opens it.

#include "shell/Prompts.h"

#include <QDialog>

class QLabel;
class TLinkLabel;

class TAboutBox final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(const TAboutRequest &request, QWidget *parent = nullptr);

    // Shows the box until it is closed; whether the user clicked the address.
    static bool Ask(const TAboutRequest &request, QWidget *parent);

    QLabel *lblVersion;
    QLabel *lblLicence;
    TLinkLabel *lblAddress;
    bool AddressClicked = false;
};
