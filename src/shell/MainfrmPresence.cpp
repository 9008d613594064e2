// The Web Presence page and the tray's presence entries wired to the presence model, and what the
// model shows through the window.

#include "shell/Mainfrm.h"

#include "presence/WebPresencePage.h"
#include "shell/Icons.h"
#include "shell/PageKit.h"

#include <QAction>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

// Connects the page's radios, the web-status items and the link directly to the model. The model
// is the receiver, so these connections end when the model is destroyed.
void TMainForm::ConnectPresenceControls() {
    TWebPresencePage &page = *ElTabPresence;
    TPresenceModel *model = &Presence;
    connect(page.ElRdoEnablePresence, &QRadioButton::clicked, model,
            &TPresenceModel::ElRdoEnablePresenceClick);
    connect(page.ElRdoDisablePresence, &QRadioButton::clicked, model,
            &TPresenceModel::ElRdoDisablePresenceClick);
    connect(page.ElRdoUseSkypePresence, &QRadioButton::clicked, model,
            &TPresenceModel::ElRdoUseSkypePresenceClick);
    connect(page.ElRdoUseSeperatePresence, &QRadioButton::clicked, model,
            &TPresenceModel::ElRdoUseSeperatePresenceClick);
    // The tray's "Change Web Status" submenu holds these same items.
    const QList<QAction *> items = page.WebStatusActions();
    // Each menu-item description is matched to a page action by object name. Descriptions with no
    // matching action are skipped.
    for (const WebStatus::TMenuItem &item : WebStatus::MenuItems()) {
        const auto action = std::find_if(items.begin(), items.end(), [&](const QAction *candidate) {
            return candidate->objectName() == QLatin1String(item.name);
        });
        if (action == items.end()) continue;
        // The word is copied into a QByteArray that each lambda keeps, so every action passes its
        // own word to TBmnuWebStatusClick.
        const QByteArray word(item.word);
        connect(*action, &QAction::triggered, model, [model, word] { model->TBmnuWebStatusClick(word); });
    }
    connect(page.ElURLLabel1, &TLinkLabel::Clicked, model, &TPresenceModel::ElURLLabel1Click);
    // The model is the receiver here too. Only a switch to the Web Presence page runs
    // ElTabPresenceShow.
    connect(ElPageControl1, &QTabWidget::currentChanged, model, [this](int index) {
        if (ElPageControl1->widget(index) == ElTabPresence) Presence.ElTabPresenceShow();
    });
}

// Copies the model's page state onto the widgets. The two choice radios share one enable flag, and
// the web-status button shares another with its label.
void TMainForm::RefreshPresencePage() {
    const TPresencePageState shown = Presence.PageState();
    TWebPresencePage &page = *ElTabPresence;
    page.ElRdoEnablePresence->setChecked(shown.ElRdoEnablePresenceChecked);
    page.ElRdoDisablePresence->setChecked(shown.ElRdoDisablePresenceChecked);
    page.ElRdoUseSeperatePresence->setChecked(shown.ElRdoUseSeperatePresenceChecked);
    page.ElRdoUseSkypePresence->setChecked(shown.ElRdoUseSkypePresenceChecked);
    page.ElRdoUseSeperatePresence->setEnabled(shown.choiceRadiosEnabled);
    page.ElRdoUseSkypePresence->setEnabled(shown.choiceRadiosEnabled);
    page.TBbtnWebStatus->setEnabled(shown.webStatusEnabled);
    page.ElLabel3->setEnabled(shown.webStatusEnabled);
    // The stored status on the button; its picture is cleared while the button is disabled.
    ShowWebStatusButton(shown.webStatusButton);
}

void TMainForm::ShowWebStatusButton(const WebStatus::TLook &look) {
    ElTabPresence->TBbtnWebStatus->setText(look.text);
    ElTabPresence->TBbtnWebStatus->setIcon(OrviIcons::StatusImage(look.imageIndex));
}

void TMainForm::ShowPublishedStatus(const WebStatus::TLook &look) {
    TImageLabel *label = ElTabPresence->JvLblShowCurrentPresence;
    label->SetText(look.text);
    label->SetImage(OrviIcons::StatusImage(look.imageIndex));
    // The image index is stored for the tray before TrayStatusChanged is emitted, so whatever
    // handles the signal sees the new value.
    trayStatus.publishedImage = look.imageIndex;
    Q_EMIT TrayStatusChanged();
    // The box hugs the label.
    const QMargins margins = ElTabPresence->grpCurrentStatusBox->contentsMargins() +
                             ElTabPresence->grpCurrentStatusBox->layout()->contentsMargins();
    // Width is the label's hint plus the left and right margins of both the box and its layout,
    // plus 4. For example, a label of 120 with margins 9+9 and 6+6 gives 154.
    ElTabPresence->grpCurrentStatusBox->setFixedWidth(label->sizeHint().width() + margins.left() +
                                                      margins.right() + 4);
}

bool TMainForm::ShowPresenceServerError(const QString &caption, const QString &text) {
    // A notice while closing would keep the program from ending until someone answers it.
    if (closing) return false;
    // Shown on the splash window, after any other screen that is open.
    return Extras.Splash.PresenceNotice([this, caption, text] {
        Q_EMIT ContainerFrontRequested();
        // When AskPresenceNotice is unset, the notice counts as unanswered and false is returned.
        return AskPresenceNotice ? AskPresenceNotice(caption, text) : false;
    });
}

void TMainForm::ShowWindowNormal() {
    Q_EMIT ContainerNormalRequested();
}

void TMainForm::PublishPresence(int code, bool forced) {
    Presence.PublishPresence(code, forced);
}

// Waits until the model's pending updates reach zero or ClosingUpdateWaitMs passes, running a
// local event loop. It returns at once when nothing is pending.
void TMainForm::WaitForPresenceUpdates() {
    if (Presence.PendingUpdates() == 0) return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Each finished update re-checks the count, and the loop quits only when it reaches zero.
    connect(&Presence, &TPresenceModel::UpdateFinished, &loop, [this, &loop] {
        if (Presence.PendingUpdates() == 0) loop.quit();
    });
    // The deadline starts before exec, so the wait ends even if updates never finish.
    deadline.start(ClosingUpdateWaitMs);
    // User input is excluded, so clicks and keys made during the wait are not handled while the
    // loop runs.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
