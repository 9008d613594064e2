#include "shell/AboutBox.h"

#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int LogoSize = 64;
constexpr int TextWidth = 280;
// The widest the text column grows for a line that reads best unbroken; past it, the line wraps.
constexpr int WidestText = 480;
} // namespace

TAboutBox::TAboutBox(const TAboutRequest &request, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(request.caption);

    auto *logo = Named<QLabel>(this, "imgLogo");
    // Drawn for the screen's scale: sharp on a HiDPI screen too.
    logo->setPixmap(OrviIcons::ProgramIcon().pixmap(QSize(LogoSize, LogoSize), devicePixelRatio()));
    logo->setAccessibleName(tr("Orvi logo"));
    auto *name = Named<QLabel>(this, "lblProductName", tr("Orvi"));
    QFont large = name->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.6);
    name->setFont(large);
    // The Skype version comes from Skype: plain text, and the program's "\n\r" read as one line end.
    lblVersion = Named<QLabel>(this, "lblVersion", QString(request.versionText).remove(QLatin1Char('\r')));
    lblVersion->setTextFormat(Qt::PlainText);
    lblVersion->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lblVersion->setFocusPolicy(Qt::StrongFocus); // Tab reaches the version, so it can be read and copied
    lblVersion->setMinimumWidth(TextWidth);
    lblLicence = Named<QLabel>(this, "lblLicence", QStringLiteral(ORVI_LICENSE_TEXT));
    lblLicence->setTextFormat(Qt::PlainText);
    lblLicence->setWordWrap(true);
    // A wrapping label takes a narrow width of its own choice: it is given room for its one line.
    const int licenceLine = lblLicence->fontMetrics().horizontalAdvance(lblLicence->text()) + 1;
    lblLicence->setMinimumWidth(std::clamp(licenceLine, TextWidth, WidestText));
    lblLicence->setMaximumWidth(WidestText);
    lblAddress = Named<TLinkLabel>(this, "lblAddress", request.address);
    connect(lblAddress, &TLinkLabel::Clicked, this, [this] {
        AddressClicked = true;
        accept();
    });

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btnsAbout"));
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setDefault(true);
    // The style's stock picture would be the one icon of a set other than the program's.
    close->setIcon(QIcon());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first focus is on the button: on the version it would show a text caret there. Tab still
    // reaches the texts.
    close->setFocus();

    auto *texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(lblVersion);
    texts->addWidget(lblAddress);
    texts->addWidget(lblLicence);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TAboutBox::Ask(const TAboutRequest &request, QWidget *parent) {
    TAboutBox box(request, parent);
    box.exec();
    return box.AddressClicked;
}
