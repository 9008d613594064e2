/*
 * Builds the single-contact picker and runs it modally. The dialog holds a sorted list of contacts
 * with status images, a Skype-name field, a problem label, and OK and Cancel. Choosing a row
 * copies that row's Skype name into the field, and each change of the field reruns the name check.
 * Pick hands back the trimmed field text, or nothing on Cancel or when the name fails the command
 * check.
 */
#include "contacts/ContactPickerDialog.h"

#include "shell/Icons.h"
#include "skype/SkypeNames.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The item data role that carries the Skype name; the label is only shown, never read back.
constexpr int HandleRole = Qt::UserRole;

// Plain text keeps a prompt or problem text from being taken as rich text, and word wrap keeps
// long prompts within the dialog's width.
QLabel *PlainLabel(QWidget *parent, const char *name, const QString &text) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

TContactPickerDialog::TContactPickerDialog(const QString &caption, const QString &prompt,
                                           const TContactChoices &choices, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ContactPickerDialog"));
    setWindowTitle(caption);
    lblHeader = PlainLabel(this, "lblHeader", prompt);
    // Item texts are plain text; the row's Skype name, not its label, says who was chosen.
    lstBoxContacts = new QListWidget(this);
    lstBoxContacts->setObjectName(QStringLiteral("lstBoxContacts"));
    lstBoxContacts->setAccessibleName(tr("Contacts"));
    for (const TContactChoice &choice : choices) {
        auto *item = new QListWidgetItem(OrviIcons::StatusImage(choice.imageIndex), choice.label);
        item->setData(HandleRole, choice.handle);
        lstBoxContacts->addItem(item);
    }
    // Rows end up in label order, not in the order of the choices, so the row index says nothing
    // about the choice and the handle travels in each item's data instead.
    lstBoxContacts->sortItems();
    edtSelectedUsername = new QLineEdit(this);
    edtSelectedUsername->setObjectName(QStringLiteral("edtSelectedUsername"));
    edtSelectedUsername->setPlaceholderText(tr("Skype name"));
    edtSelectedUsername->setAccessibleName(tr("Skype name"));
    lblNameProblem = PlainLabel(this, "lblNameProblem", QString());
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    // With no current row the signal gives -1; ChooseRow then finds no item and leaves the field
    // untouched.
    connect(lstBoxContacts, &QListWidget::currentRowChanged, this, &TContactPickerDialog::ChooseRow);
    // Activating a row accepts only while OK is enabled, so a double click or Enter cannot get
    // past the name check.
    connect(lstBoxContacts, &QListWidget::itemActivated, this, [this] {
        if (buttons->button(QDialogButtonBox::Ok)->isEnabled()) accept();
    });
    connect(edtSelectedUsername, &QLineEdit::textChanged, this, &TContactPickerDialog::CheckName);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeader);
    layout->addWidget(lstBoxContacts);
    layout->addWidget(edtSelectedUsername);
    layout->addWidget(lblNameProblem);
    layout->addWidget(buttons);
    // Checks the empty field once, so OK starts disabled and the problem label starts hidden.
    CheckName();
}

QByteArray TContactPickerDialog::SelectedUsername() const {
    // Trimming means blanks typed around a name affect neither the check nor the result.
    return edtSelectedUsername->text().trimmed().toUtf8();
}

void TContactPickerDialog::ChooseRow(int row) {
    if (const QListWidgetItem *item = lstBoxContacts->item(row))
        edtSelectedUsername->setText(QString::fromUtf8(item->data(HandleRole).toByteArray()));
}

void TContactPickerDialog::CheckName() {
    const QByteArray name = SelectedUsername();
    // An empty field gets no problem text; it only keeps OK disabled.
    const QString problem = name.isEmpty() ? QString() : SkypeUserNameProblem(name);
    lblNameProblem->setText(problem.isEmpty() ? QString() : tr("Not a Skype name: %1").arg(problem));
    lblNameProblem->setVisible(!problem.isEmpty());
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!name.isEmpty() && problem.isEmpty());
}

std::optional<QByteArray> TContactPickerDialog::Pick(const QString &caption, const QString &prompt,
                                                     const TContactChoices &choices, QWidget *parent) {
    TContactPickerDialog dialog(caption, prompt, choices, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // OK is only enabled for a name that passes the check; Enter in the field may still come here.
    const QByteArray name = dialog.SelectedUsername();
    // A name that fails here gives nothing, the same answer as Cancel.
    if (!IsCommandSafeName(name)) return std::nullopt;
    return name;
}
