/*
 * Builds the one modal dialog used for the welcome screen, the browser-sync help and the presence
 * notice, and reports whether its "Don't show this screen again" box was ticked. The request's
 * kind decides the width, the picture, which texts are visible and Label1's text from FirstText.
 * Ask constructs the dialog, runs it through ExecOnScreen and reads the box after it closes.
 */
#include "extras/StartUpSplashfrm.h"

#include "extras/ModalScreen.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The width of the welcome screen and the help; the notice uses the wider NoticeWidth instead.
constexpr int SplashWidth = 420;
// Side lengths in pixels of the square picture: 96 for the welcome screen's program icon and 160
// for the help's page picture. The notice shows no picture.
constexpr int WelcomePicture = 96;
constexpr int HelpPicture = 160;

QLabel *TextLabel(QWidget *parent, const char *name, const QString &text) {
    // The notice's lines end in "\n\r"; the carriage returns would show as nothing or as boxes.
    auto *label = Named<QLabel>(parent, name, QString(text).remove(QLatin1Char('\r')));
    // Plain text, so any markup in a notice's text shows as written instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

TStartUpSplashForm::TStartUpSplashForm(const TSplashRequest &request, QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("StartUpSplashForm"));
    // Modal to the program's window only: the tray menu (and its Exit) stays usable meanwhile.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(request.caption);
    const bool notice = request.kind == TSplashKind::Notice;
    const bool help = request.kind == TSplashKind::BrowserSyncHelp;
    const int width = notice ? NoticeWidth : SplashWidth;
    setFixedWidth(width);

    Image1 = Named<QLabel>(this, "Image1");
    const int pictureSize = help ? HelpPicture : WelcomePicture;
    Image1->setPixmap((help ? OrviIcons::Named(QStringLiteral("page_browsersync")) : OrviIcons::ProgramIcon())
                          .pixmap(pictureSize, pictureSize));
    Image1->setAlignment(Qt::AlignCenter);
    Label1 = TextLabel(this, "Label1", FirstText(request));
    Label2 = TextLabel(this, "Label2", tr("Please use the \"Advanced Mode\" Button:"));
    Label3 =
        TextLabel(this, "Label3", tr("- Call Forwarding\n- Synchronized Web Browsing\n- Auto Responder"));
    chkSpashDoNotShowAgain =
        Named<QCheckBox>(this, "chkSpashDoNotShowAgain", tr("Don't show this screen again"));
    OKButton = Named<QPushButton>(this, "OKButton", tr("OK"));
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // Label3's list sits between Label1 and Label2, so the welcome screen reads as the lead-in,
    // then the feature list, then the pointer to the button.
    auto *texts = new QVBoxLayout;
    texts->addWidget(Label1);
    texts->addWidget(Label3);
    texts->addWidget(Label2);
    texts->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(chkSpashDoNotShowAgain);
    bottom->addStretch();
    bottom->addWidget(OKButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addLayout(bottom);

    // Visibility is set before the height is computed below, because hidden widgets take no room
    // in the layout. The notice keeps only Label1, and the help also keeps its picture.
    Image1->setVisible(!notice);
    Label2->setVisible(!notice && !help);
    Label3->setVisible(!notice && !help);
    // The wrapped text needs the height that goes with the fixed width, or its lines are cut.
    setFixedHeight(layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                               : layout->totalSizeHint().height());
}

QString TStartUpSplashForm::FirstText(const TSplashRequest &request) {
    switch (request.kind) {
    case TSplashKind::Notice:
        return request.text;
    case TSplashKind::BrowserSyncHelp:
        return tr("Browse the web together with a friend who also uses Orvi: while synchronized browsing "
                  "is on, every page that one of you opens in this tab opens for the other too.\n\n"
                  "Press \"Change\" to choose the Skype user to browse with, then \"Start SYNC\" to "
                  "invite them.");
    // Welcome falls out of the switch to the lead-in line at the end, as would any other kind
    // value.
    case TSplashKind::Welcome:
        break;
    }
    return tr("For advanced mode features such as: ");
}

bool TStartUpSplashForm::Ask(const TSplashRequest &request, QWidget *parent) {
    TStartUpSplashForm splash(request, parent);
    ExecOnScreen(splash);
    // Read after the dialog has closed, whether by OK or otherwise, so closing the window still
    // reports the box's state.
    return splash.chkSpashDoNotShowAgain->isChecked();
}
