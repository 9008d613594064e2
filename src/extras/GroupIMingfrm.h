#pragma once
// TGroupIMingForm: the two-list contact picker. The contacts on the left are copied to the list on
// the right; OK hands back the Skype names on the right, in their order. Items show labels, carry
// Skype names: two contacts with the same label stay two items.

#include "extras/ExtrasPrompts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TLinkLabel;

class TGroupIMingForm : public QDialog {
    Q_OBJECT
public:
    explicit TGroupIMingForm(const TGroupPickRequest &request, QWidget *parent = nullptr);

    static TGroupPickResult Pick(const TGroupPickRequest &request, QWidget *parent);
    // What the dialog holds now, as OK would hand it back.
    TGroupPickResult Result() const;

    // List buttons.
    void btnAddClick();
    void btnAddAllClick();
    void btnRemoveClick();
    void btnRemoveAllClick();

    QLabel *lblHeader;
    QLabel *lbldescription;
    QPlainTextEdit *ElMemo1;
    QListWidget *lstBoxContacts;
    QListWidget *lstBoxToIM;
    QPushButton *btnAdd;
    QPushButton *btnRemove;
    QPushButton *btnAddAll;
    QPushButton *btnRemoveAll;
    TLinkLabel *ElURLLabel1;
    QCheckBox *chkSpashDoNotShowAgain;
    QPushButton *OKButton;
    QPushButton *Button1;

private:
    void AddPicked(const QList<int> &rows);
};
