#pragma once
// The single-contact picker (the synchronized-browsing partner, the Skype user that calls are
// forwarded to): the contacts in a sorted list, and a field for the Skype name, so that someone who is
// not in the contact list can be chosen too. Choosing a row puts that contact's Skype name in the
// field; OK hands back what the field holds once it passes the one check for names in commands.

#include "contacts/ContactChoice.h"

#include <QByteArray>
#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TContactPickerDialog : public QDialog {
    Q_OBJECT

public:
    TContactPickerDialog(const QString &caption, const QString &prompt, const TContactChoices &choices,
                         QWidget *parent = nullptr);

    // Shows the picker modally: the Skype name chosen or typed, nothing when the user cancels.
    static std::optional<QByteArray> Pick(const QString &caption, const QString &prompt,
                                          const TContactChoices &choices, QWidget *parent);

    // The field's name, without blanks around it.
    QByteArray SelectedUsername() const;

    QLabel *lblHeader;
    QListWidget *lstBoxContacts;
    QLineEdit *edtSelectedUsername;
    QLabel *lblNameProblem; // why the field's text cannot be taken
    QDialogButtonBox *buttons;

private:
    void ChooseRow(int row);
    void CheckName();
};
