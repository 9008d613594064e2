#include "shell/QtPrompts.h"

#include "extras/GroupIMingfrm.h"
#include "extras/NewVersion.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "shell/AboutBox.h"
#include "shell/Icons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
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

// The desktop theme's picture for the box, else the program's own: never Qt's built-in fallback.
void SetThemedIcon(QMessageBox &box, TPrompts::TIcon icon) {
    const QIcon picture = MessageBoxIcon(icon);
    if (picture.isNull()) return;
    const int side = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    box.setIconPixmap(picture.pixmap(QSize(side, side), box.devicePixelRatio()));
}
} // namespace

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

void TQtPrompts::Inform(const QString &caption, const QString &text, TIcon icon) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Ok, parent);
    SetThemedIcon(box, icon);
    box.exec();
}

bool TQtPrompts::Confirm(const QString &caption, const QString &text, TIcon icon) {
    QMessageBox box(ToQt(icon), caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    SetThemedIcon(box, icon);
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
    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto *text = new QLabel(prompt, &dialog);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    // Item texts are plain text; the row, not the label, says which contact was chosen.
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstPickContact"));
    for (const TContactChoice &choice : choices)
        list->addItem(new QListWidgetItem(OrviIcons::StatusImage(choice.imageIndex), choice.label));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    QObject::connect(list, &QListWidget::currentRowChanged, ok, [ok](int row) { ok->setEnabled(row >= 0); });
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(list);
    layout->addWidget(buttons);
    const int row = dialog.exec() == QDialog::Accepted ? list->currentRow() : -1;
    if (row < 0 || row >= choices.size()) return std::nullopt;
    return choices.at(row).handle;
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
