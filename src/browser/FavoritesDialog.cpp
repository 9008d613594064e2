/*
 * A modal dialog shows the favorites it is given in a sorted list, lets the user delete the
 * selected entries or all of them, and on OK hands back what is left. Ask builds the dialog on the
 * stack, runs it with exec and reads Remaining only after an accepted close. The two remove
 * buttons change only the list widget, so nothing outside the dialog changes until the caller
 * stores the returned list.
 */
#include "browser/FavoritesDialog.h"

#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TRemoveFavoritesForm::TRemoveFavoritesForm(const QStringList &favorites, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("RemoveFavoritesForm"));
    setWindowTitle(tr("Edit Favorites"));
    auto *header = new QLabel(tr("Edit Favorites:"), this);
    lstBoxFavorites = new QListWidget(this);
    lstBoxFavorites->setObjectName(QStringLiteral("lstBoxFavorites"));
    lstBoxFavorites->setAccessibleName(tr("Favorites"));
    // Extended selection lets one Remove click drop several entries at once.
    lstBoxFavorites->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting is switched on before the items are added, so the rows, and with them Remaining,
    // follow the sorted order rather than the order passed in.
    lstBoxFavorites->setSortingEnabled(true);
    // Addresses come from pages the user visited: shown as plain text, never as markup.
    lstBoxFavorites->addItems(favorites);

    auto *remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName(QStringLiteral("btnRemove"));
    auto *removeAll = new QPushButton(tr("Remove All"), this);
    removeAll->setObjectName(QStringLiteral("btnRemoveAll"));
    connect(remove, &QPushButton::clicked, this, &TRemoveFavoritesForm::RemoveSelected);
    connect(removeAll, &QPushButton::clicked, this, &TRemoveFavoritesForm::RemoveAll);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *links = new QHBoxLayout;
    links->addWidget(remove);
    links->addWidget(removeAll);
    links->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(lstBoxFavorites, 1);
    layout->addLayout(links);
    layout->addWidget(buttons);
}

// Reads the rows top to bottom, so an emptied list gives an empty QStringList, which the caller
// can still tell apart from the nullopt of a cancelled Ask.
QStringList TRemoveFavoritesForm::Remaining() const {
    QStringList left;
    for (int row = 0; row < lstBoxFavorites->count(); ++row)
        left.append(lstBoxFavorites->item(row)->text());
    return left;
}

void TRemoveFavoritesForm::RemoveSelected() {
    // Deleting a QListWidgetItem takes it out of its list, so freeing the selected items is the
    // removal; with nothing selected nothing changes.
    qDeleteAll(lstBoxFavorites->selectedItems());
}

void TRemoveFavoritesForm::RemoveAll() {
    lstBoxFavorites->clear();
}

std::optional<QStringList> TRemoveFavoritesForm::Ask(const QStringList &favorites, QWidget *parent) {
    TRemoveFavoritesForm dialog(favorites, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Remaining();
}
