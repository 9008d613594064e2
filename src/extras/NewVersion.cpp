/*
 * Builds and runs the update box: the program icon beside the product name in larger bold, then
 * the message and the address, then OK and Cancel. Every text from the request is shown as plain
 * text, and the address is a clickable link only when the request allows it. Ask runs the box
 * through ExecOnScreen and reports whether it was accepted.
 */
#include "extras/NewVersion.h"

#include "extras/ModalScreen.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int BoxWidth = 420;
constexpr int PictureSize = 48;

// Texts from outside, and the program's own "\r\n" line ends, as plain lines.
QLabel *PlainLabel(QWidget *parent, const char *name, const QString &text) {
    // Dropping every '\r' turns each "\r\n" into "\n", leaving one line break per line end.
    auto *label = Named<QLabel>(parent, name, QString(text).remove(QLatin1Char('\r')));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

TNewVersionBox::TNewVersionBox(const TNewVersionRequest &request, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("NewVersionBox"));
    // Modal to the program's window only: the tray menu (and its Exit) stays usable meanwhile.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(request.caption);
    setFixedWidth(BoxWidth);

    auto *picture = Named<QLabel>(this, "ProgramIcon");
    picture->setPixmap(OrviIcons::ProgramIcon().pixmap(PictureSize, PictureSize));
    lblProductName = PlainLabel(this, "lblProductName", request.productName);
    QFont large = lblProductName->font();
    large.setBold(true);
    // For example, a 9-point font becomes 12.6 points.
    large.setPointSizeF(large.pointSizeF() * 1.4);
    lblProductName->setFont(large);
    lblVersion = PlainLabel(this, "lblVersion", request.message);
    if (request.linkAllowed) {
        auto *link = Named<TLinkLabel>(this, "ElURLLabel1", request.address);
        // A click on the link closes the box as accepted, so Ask returns true just as for OK.
        connect(link, &TLinkLabel::Clicked, this, &QDialog::accept);
        ElURLLabel1 = link;
    } else {
        ElURLLabel1 = PlainLabel(this, "ElURLLabel1", request.address);
        ElURLLabel1->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    OKButton = Named<QPushButton>(this, "OKButton", tr("OK"));
    Button1 = Named<QPushButton>(this, "Button1", tr("Cancel"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);

    auto *texts = new QVBoxLayout;
    texts->addWidget(lblProductName);
    texts->addWidget(lblVersion);
    texts->addWidget(ElURLLabel1);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // The height is fixed to what the layout needs at the fixed width, so wrapped texts get the
    // lines they take at 420 pixels.
    setFixedHeight(layout->totalHeightForWidth(BoxWidth));
}

bool TNewVersionBox::Ask(const TNewVersionRequest &request, QWidget *parent) {
    TNewVersionBox box(request, parent);
    return ExecOnScreen(box) == QDialog::Accepted;
}
