/*
 * Implements the prompts with Qt dialogs. Inform and Confirm share ShowMessageBox, which builds a
 * modal QMessageBox in plain-text mode and swaps in the picture from MessageBoxIcon. AskText uses
 * a QInputDialog, AskMessage uses TMessageEditor, and the remaining prompts pass straight to each
 * dialog class's own static call. Every window gets the stored parent, which SetParent can change
 * between calls.
 */
#include "shell/QtPrompts.h"

#include "contacts/ContactPickerDialog.h"
#include "extras/GroupIMingfrm.h"
#include "extras/NewVersion.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "shell/AboutBox.h"
#include "shell/Icons.h"
#include "shell/MessageEditor.h"

#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

namespace {
// None and any value outside the enum leave the switch and end at NoIcon.
QMessageBox::Icon ToQt(TPrompts::TIcon icon) {
    switch (icon) {
    case TPrompts::TIcon::Information:
        return QMessageBox::Information;
    case TPrompts::TIcon::Warning:
        return QMessageBox::Warning;
    case TPrompts::TIcon::Error:
        return QMessageBox::Critical;
    case TPrompts::TIcon::Question:
        return QMessageBox::Question;
    case TPrompts::TIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The desktop theme's picture for the box, else the program's own: never Qt's built-in fallback.
void SetThemedIcon(QMessageBox &box, TPrompts::TIcon icon) {
    const QIcon picture = MessageBoxIcon(icon);
    // A null picture returns early, leaving whatever icon the box's constructor set.
    if (picture.isNull()) return;
    // The size comes from the style's own message-box metric. Passing the box's device pixel ratio
    // keeps the pixmap sharp on high-DPI screens.
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    box.setIconPixmap(picture.pixmap(QSize(side, side), box.devicePixelRatio()));
}
} // namespace

// Themed gets the desktop theme's icon name first and the program's own picture name second.
QIcon MessageBoxIcon(TPrompts::TIcon icon) {
    switch (icon) {
    case TPrompts::TIcon::Information:
        return OrviIcons::Themed(QStringLiteral("dialog-information"), QStringLiteral("msg_information"));
    case TPrompts::TIcon::Warning:
        return OrviIcons::Themed(QStringLiteral("dialog-warning"), QStringLiteral("msg_warning"));
    case TPrompts::TIcon::Error:
        return OrviIcons::Themed(QStringLiteral("dialog-error"), QStringLiteral("msg_error"));
    case TPrompts::TIcon::Question:
        return OrviIcons::Themed(QStringLiteral("dialog-question"), QStringLiteral("msg_question"));
    case TPrompts::TIcon::None:
        break;
    }
    return {};
}

int TQtPrompts::ShowMessageBox(TIcon icon, const QString &caption, const QString &text, int buttons) {
    // The buttons value is OR'd StandardButton flags. exec returns the StandardButton that was
    // pressed, which Confirm compares with Yes.
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::StandardButtons(buttons), parent);
    // Messages carry names and texts from pages and peers: what they say is shown, never rendered.
    box.setTextFormat(Qt::PlainText);
    SetThemedIcon(box, icon);
    return box.exec();
}

void TQtPrompts::Inform(const QString &caption, const QString &text, TIcon icon) {
    ShowMessageBox(icon, caption, text, QMessageBox::Ok);
}

bool TQtPrompts::Confirm(const QString &caption, const QString &text, TIcon icon) {
    // Any result other than Yes counts as no.
    return ShowMessageBox(icon, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

std::optional<QString> TQtPrompts::AskText(const QString &caption, const QString &prompt,
                                           const QString &initial) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(initial);
    // This runs after setLabelText, so the prompt label already exists. Markup in a prompt from a
    // page is then shown literally.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
    // Cancel or closing the dialog gives nothing. An accepted empty field gives an empty string.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.textValue();
}

std::optional<QString> TQtPrompts::AskMessage(const QString &caption, const QString &prompt,
                                              const QString &initial) {
    TMessageEditor editor(caption, prompt, initial, parent);
    // A rejected editor gives nothing, the same as AskText.
    if (editor.exec() != QDialog::Accepted) return std::nullopt;
    return editor.Text();
}

std::optional<QByteArray> TQtPrompts::PickContact(const QString &caption, const QString &prompt,
                                                  const TContactChoices &choices) {
    // Returns the chosen contact's Skype name, or nothing on cancel, as the picker gives it.
    return TContactPickerDialog::Pick(caption, prompt, choices, parent);
}

bool TQtPrompts::ShowNewVersion(const TNewVersionRequest &request) {
    return TNewVersionBox::Ask(request, parent);
}

bool TQtPrompts::ShowSplash(const TSplashRequest &request) {
    return TStartUpSplashForm::Ask(request, parent);
}

void TQtPrompts::ShowSkypeProfile(const TProfileWindow &window) {
    TSkypeProfileForm::Show(window, parent);
}

TGroupPickResult TQtPrompts::PickContacts(const TGroupPickRequest &request) {
    return TGroupIMingForm::Pick(request, parent);
}

bool TQtPrompts::ShowAbout(const TAboutRequest &request) {
    return TAboutBox::Ask(request, parent);
}
