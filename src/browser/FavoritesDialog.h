#pragma once
// "Edit Favorites": the favorites in a sorted list, "Remove" for the selected ones, "Remove All", and
// OK or Cancel. OK hands back what is left, in the list's sorted order.

#include <QDialog>
#include <QStringList>

#include <optional>

class QListWidget;

class TRemoveFavoritesForm final : public QDialog {
    Q_OBJECT
public:
    explicit TRemoveFavoritesForm(const QStringList &favorites, QWidget *parent = nullptr);

    // The favorites left, in sorted order.
    QStringList Remaining() const;
    void RemoveSelected();
    void RemoveAll();

    // Shows the dialog modally: the favorites kept, or nothing when cancelled.
    static std::optional<QStringList> Ask(const QStringList &favorites, QWidget *parent);

    QListWidget *lstBoxFavorites;
};
