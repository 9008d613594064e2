#include "shell/QtPrompts.h"

#include "contacts/ContactPickerDialog.h"
#include "extras/GroupIMingfrm.h"
#include "extras/NewVersion.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "shell/Icons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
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
} // namespace

void TQtPrompts::Inform(const QString &caption, const QString &text, TIcon icon) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TQtPrompts::Confirm(const QString &caption, const QString &text, TIcon icon) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> TQtPrompts::AskText(const QString &caption, const QString &prompt,
                                           const QString &initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QByteArray> TQtPrompts::PickContact(const QString &caption, const QString &prompt,
                                                  const TContactChoices &choices) {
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
