/*
 * Builds the profile dialog from a prepared window description: a two-column grid with a
 * right-aligned caption and a value label per row, then a Close button. Values are plain,
 * selectable text, and a click on a link row is handed to the window's follow function. Show runs
 * the dialog through ExecOnScreen.
 */
#include "extras/SkypeProfilefrm.h"

#include "extras/ModalScreen.h"
#include "shell/PageKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int FormWidth = 440;

QLabel *ValueLabel(QWidget *parent, const TProfileWindow &window, const TProfileRow &row) {
    const QByteArray name = row.valueName.toLatin1();
    if (row.link != TProfileRow::TLink::None) {
        auto *link = Named<TLinkLabel>(parent, name.constData(), row.value);
        // The function and the row are copied into the click handler, so clicks do not depend on
        // the window description after the constructor returns. An empty function makes the click
        // do nothing.
        const std::function<void(const TProfileRow &)> follow = window.follow;
        QObject::connect(link, &TLinkLabel::Clicked, link, [follow, row] {
            if (follow) follow(row);
        });
        return link;
    }
    auto *label = Named<QLabel>(parent, name.constData(), row.value);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus); // Tab reaches the value, so it can be read and copied
    return label;
}
} // namespace

TSkypeProfileForm::TSkypeProfileForm(const TProfileWindow &window, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SkypeProfileForm"));
    // Modal to the program's window only: the tray menu (and its Exit) stays usable meanwhile.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(window.caption.isEmpty() ? tr("Skype Profile for:") : window.caption);
    setMinimumWidth(FormWidth);

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const TProfileRow &row : window.rows) {
        auto *caption = new QLabel(row.caption, this);
        // The caption's name is the value's name with its last character replaced: "lblHandle2"
        // gives "lblHandle1".
        caption->setObjectName(row.valueName.chopped(1) + QLatin1Char('1'));
        caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
        QLabel *value = ValueLabel(this, window, row);
        // A screen reader gets the caption and the value together, such as "CITY: Paris".
        value->setAccessibleName(row.caption + row.value);
        // Hidden rows are still built and placed in the grid, only not shown.
        caption->setVisible(row.visible);
        value->setVisible(row.visible);
        grid->addWidget(caption, line, 0);
        grid->addWidget(value, line, 1);
        ++line;
    }
    btnClose = Named<QPushButton>(this, "btnClose", tr("Close"));
    btnClose->setDefault(true);
    // The first focus is on the button: on a value it would show a text caret there. Tab still
    // reaches the values.
    btnClose->setFocus();
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addLayout(buttons);
}

void TSkypeProfileForm::Show(const TProfileWindow &window, QWidget *parent) {
    TSkypeProfileForm form(window, parent);
    // A dialog that does not come up on a screen throws TScreenNotShown out of Show.
    ExecOnScreen(form);
}
