/*
 * Builds and runs the two-list picker from a TGroupPickRequest. Each item shows a label and a
 * status image and carries its Skype name and image index as item data, so ChoiceOf can rebuild
 * the full choice when an item is copied to the right. The add buttons copy left rows to the right
 * list and skip Skype names already there. The remove buttons delete only from the right, so the
 * left list never changes. Pick runs the form and reads the right list, the message field and the
 * check box into a TGroupPickResult.
 */
#include "extras/GroupIMingfrm.h"

#include "extras/ModalScreen.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr QSize FormSize(520, 480);
// The Skype name rides in this role, and the status image index in the role after it.
constexpr int HandleRole = Qt::UserRole;

// Extended selection lets Add take several rows at once. Sorting places every added item by its
// label, so the right list, and therefore the order of handles in Result, follows the labels
// rather than the order of adding.
QListWidget *ContactList(QWidget *parent, const char *name) {
    auto *list = Named<QListWidget>(parent, name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSortingEnabled(true);
    return list;
}

void AddItem(QListWidget *list, const TContactChoice &choice) {
    auto *item = new QListWidgetItem(OrviIcons::StatusImage(choice.imageIndex), choice.label);
    item->setData(HandleRole, choice.handle);
    item->setData(Qt::UserRole + 1, choice.imageIndex);
    list->addItem(item);
}

TContactChoice ChoiceOf(const QListWidgetItem *item) {
    return {item->text(), item->data(HandleRole).toByteArray(), item->data(Qt::UserRole + 1).toInt()};
}

// A linear scan that compares bytes exactly, so two names that differ only in letter case count as
// different here.
bool Holds(const QListWidget *list, const QByteArray &handle) {
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->data(HandleRole).toByteArray() == handle) return true;
    return false;
}

QLabel *WrappedLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = Named<QLabel>(parent, name, text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

TGroupIMingForm::TGroupIMingForm(const TGroupPickRequest &request, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GroupIMingForm"));
    // Modal to the program's window only: the tray menu (and its Exit) stays usable meanwhile.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(request.caption);
    resize(FormSize);

    lblHeader = WrappedLabel(this, "lblHeader", request.header);
    QFont bold = lblHeader->font();
    bold.setBold(true);
    lblHeader->setFont(bold);
    lbldescription = WrappedLabel(this, "lbldescription", request.description);
    ElMemo1 = Named<QPlainTextEdit>(this, "ElMemo1");
    ElMemo1->setAccessibleName(tr("Message"));
    // The message field shows only when the request brings a message; Result reads it only while
    // it is not hidden.
    ElMemo1->setPlainText(request.message.value_or(QString()));
    ElMemo1->setVisible(request.message.has_value());
    ElMemo1->setMaximumHeight(90);
    lstBoxContacts = ContactList(this, "lstBoxContacts");
    lstBoxToIM = ContactList(this, "lstBoxToIM");
    lstBoxContacts->setAccessibleName(tr("Contacts"));
    lstBoxToIM->setAccessibleName(tr("Chosen contacts"));
    for (const TContactChoice &choice : request.contacts)
        AddItem(lstBoxContacts, choice);
    // Already-picked entries need not be among the offered contacts, and duplicate handles among
    // them are listed once.
    for (const TContactChoice &choice : request.picked)
        if (!Holds(lstBoxToIM, choice.handle)) AddItem(lstBoxToIM, choice);

    btnAdd = Named<QPushButton>(this, "btnAdd", tr("Add >>"));
    btnRemove = Named<QPushButton>(this, "btnRemove", tr("<< Remove"));
    btnAddAll = Named<QPushButton>(this, "btnAddAll", tr("Add All >>"));
    btnRemoveAll = Named<QPushButton>(this, "btnRemoveAll", tr("<< Remove All"));
    connect(btnAdd, &QPushButton::clicked, this, &TGroupIMingForm::btnAddClick);
    connect(btnRemove, &QPushButton::clicked, this, &TGroupIMingForm::btnRemoveClick);
    connect(btnAddAll, &QPushButton::clicked, this, &TGroupIMingForm::btnAddAllClick);
    connect(btnRemoveAll, &QPushButton::clicked, this, &TGroupIMingForm::btnRemoveAllClick);

    ElURLLabel1 = Named<TLinkLabel>(this, "ElURLLabel1", request.poweredByCaption);
    ElURLLabel1->setVisible(request.showPoweredBy);
    // A copy of the callback, so the connection does not depend on how long the request lives;
    // when the callback is empty, a click does nothing.
    const std::function<void()> poweredBy = request.poweredByClicked;
    connect(ElURLLabel1, &TLinkLabel::Clicked, this, [poweredBy] {
        if (poweredBy) poweredBy();
    });
    chkSpashDoNotShowAgain =
        Named<QCheckBox>(this, "chkSpashDoNotShowAgain", tr("Don't show this screen again"));
    chkSpashDoNotShowAgain->setVisible(request.showDontShowAgain);
    OKButton = Named<QPushButton>(this, "OKButton", tr("OK"));
    Button1 = Named<QPushButton>(this, "Button1", tr("Cancel"));
    // Enter sends; without this Qt would make "Add >>", the first button, the default.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    for (QPushButton *button : {btnAdd, btnRemove, btnAddAll, btnRemoveAll})
        middle->addWidget(button);
    middle->addStretch();
    auto *lists = new QHBoxLayout;
    lists->addWidget(lstBoxContacts, 1);
    lists->addLayout(middle);
    lists->addWidget(lstBoxToIM, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(ElURLLabel1);
    bottom->addWidget(chkSpashDoNotShowAgain);
    bottom->addStretch();
    bottom->addWidget(OKButton);
    bottom->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader);
    layout->addWidget(lbldescription);
    layout->addWidget(ElMemo1);
    layout->addLayout(lists, 1);
    layout->addLayout(bottom);
}

// Each row is an index into the left list and must name an existing item.
void TGroupIMingForm::AddPicked(const QList<int> &rows) {
    for (const int row : rows) {
        const TContactChoice choice = ChoiceOf(lstBoxContacts->item(row));
        // Listed once: a friend picked twice would still get one message.
        if (!Holds(lstBoxToIM, choice.handle)) AddItem(lstBoxToIM, choice);
    }
}

void TGroupIMingForm::btnAddClick() {
    QList<int> rows;
    for (int row = 0; row < lstBoxContacts->count(); ++row)
        if (lstBoxContacts->item(row)->isSelected()) rows.append(row);
    AddPicked(rows);
    // Clearing the selection means a second click on Add does not copy the same rows again.
    lstBoxContacts->clearSelection();
}

// Repeated clicks add nothing new, because AddPicked skips names already on the right.
void TGroupIMingForm::btnAddAllClick() {
    QList<int> rows;
    for (int row = 0; row < lstBoxContacts->count(); ++row)
        rows.append(row);
    AddPicked(rows);
}

void TGroupIMingForm::btnRemoveClick() {
    // Deleting a list item also takes it out of its list.
    qDeleteAll(lstBoxToIM->selectedItems());
}

void TGroupIMingForm::btnRemoveAllClick() {
    lstBoxToIM->clear();
}

TGroupPickResult TGroupIMingForm::Result() const {
    TGroupPickResult result;
    // Always true here; Pick overwrites it with the dialog's real outcome.
    result.accepted = true;
    for (int row = 0; row < lstBoxToIM->count(); ++row)
        result.handles.append(lstBoxToIM->item(row)->data(HandleRole).toByteArray());
    if (!ElMemo1->isHidden()) result.message = ElMemo1->toPlainText();
    result.dontShowAgain = chkSpashDoNotShowAgain->isChecked();
    return result;
}

TGroupPickResult TGroupIMingForm::Pick(const TGroupPickRequest &request, QWidget *parent) {
    TGroupIMingForm form(request, parent);
    const bool accepted = ExecOnScreen(form) == QDialog::Accepted;
    TGroupPickResult result = form.Result();
    result.accepted = accepted;
    // On Cancel only the handles are cleared: the message and the check box still carry what the
    // form held, so a reminder's "don't show again" answer counts even then.
    if (!accepted) result.handles.clear();
    return result;
}
