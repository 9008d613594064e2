// The auto-responder's events and the Auto Responder page wired to the feature object: each handler
// writes its trace line, if it has one, and hands over.

#include "shell/Mainfrm.h"

#include "autorespond/AutoResponderPage.h"
#include "shell/PageKit.h"

#include <QPushButton>
#include <QTabWidget>

// This must run after the page has been built, because it dereferences ElTabAutoresponder. Each
// page signal and button is routed to a TMainForm handler that passes it on to AutoResponder.
void TMainForm::ConnectAutoResponderControls() {
    TAutoResponderPage &page = *ElTabAutoresponder;
    connect(&page, &TAutoResponderPage::CheckClicked, this, &TMainForm::SaveAutoRespondSettings);
    connect(&page, &TAutoResponderPage::MessagePickerDropped, this, &TMainForm::MessagePickerDrop);
    connect(&page, &TAutoResponderPage::ResponseMessageChosen, this, &TMainForm::ResponseMessageClick);
    connect(page.btnEditARMsg, &QPushButton::clicked, this, &TMainForm::btnEditARMsgClick);
    connect(page.btnAddARMsg, &QPushButton::clicked, this, &TMainForm::btnAddARMsgClick);
    connect(page.btnDeleteARMsg, &QPushButton::clicked, this, &TMainForm::btnDeleteARMsgClick);
    connect(page.elResetMessages, &QPushButton::clicked, this, &TMainForm::elResetMessagesClick);
    // currentChanged gives the new index. The widget at that index is compared with the page, so
    // the show handler runs only when the Auto Responder tab becomes current, whatever its
    // position among the tabs.
    connect(ElPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (ElPageControl1->widget(index) == ElTabAutoresponder) ElTabAutoresponderShow();
    });
}

void TMainForm::SkypeControl1ChatMsgInfo(int chatMsgId, TSkypeChatMsgProperty property,
                                         const QByteArray &data) {
    // Only the logging is wrapped in Guarded; the hand-over to AutoResponder follows outside it.
    Guarded(log, [&] {
        log.WriteLog(
            QStringLiteral("SkypeControl1ChatMsgInfo:  ChatMsgID: %1  ChatMsgProperty: %2   data: %3")
                .arg(chatMsgId)
                .arg(QString::fromUtf8(SkypeWordOf(property)), QString::fromUtf8(data)));
    });
    AutoResponder.SkypeControl1ChatMsgInfo(chatMsgId, property, data);
}

void TMainForm::SkypeControl1MessageInfo(int messageId, TSkypeMessageProperty property,
                                         const QByteArray &data) {
    // Unlike chat message events, message events are only logged here and are not passed on.
    Guarded(log, [&] {
        log.WriteLog(
            QStringLiteral("SkypeControl1MessageInfo:  MessageID: %1  MessageProperty: %2   data: %3")
                .arg(messageId)
                .arg(QString::fromUtf8(SkypeWordOf(property)), QString::fromUtf8(data)));
    });
}

void TMainForm::SaveAutoRespondSettings() {
    // The page's current check states go with every save, so the responder stores what the page
    // shows at the moment of the click.
    AutoResponder.SaveAutoRespondSettings(ElTabAutoresponder->Checks());
}

void TMainForm::MessagePickerDrop(const QString &pickerName) {
    AutoResponder.MessagePickerDrop(pickerName);
}

void TMainForm::ResponseMessageClick(int index) {
    // The chosen index is applied to whichever message picker the responder reports as active,
    // together with the page's current checks.
    AutoResponder.ChooseResponseMessage(index, AutoResponder.ActiveMessagePicker(),
                                        ElTabAutoresponder->Checks());
}

void TMainForm::btnEditARMsgClick() {
    AutoResponder.btnEditARMsgClick();
}

void TMainForm::btnAddARMsgClick() {
    AutoResponder.btnAddARMsgClick();
}

void TMainForm::btnDeleteARMsgClick() {
    AutoResponder.btnDeleteARMsgClick();
}

void TMainForm::elResetMessagesClick() {
    AutoResponder.elResetMessagesClick();
}

void TMainForm::ElTabAutoresponderShow() {
    AutoResponder.ElTabAutoresponderShow();
}
