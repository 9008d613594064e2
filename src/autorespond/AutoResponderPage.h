#pragma once
// The Auto Responder page: the master switch, the six rules with their message pickers, and the
// editing of the list of response messages. The page only holds the controls: it reports what the
// user did and shows what the auto-responder hands it. Message texts are shown as plain text.

#include "autorespond/AutoResponder.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <array>

class QActionGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class TElidedLabel;

class TAutoResponderPage : public QWidget {
    Q_OBJECT
public:
    explicit TAutoResponderPage(QWidget *parent = nullptr);

    // Fills the message menu shared by the seven pickers: one item per text, in list order.
    void SetResponseMessages(const QStringList &texts);
    // The menu, the seven check boxes (without running their click handling) and the texts.
    void Show(const TAutoResponderPageState &shown);
    // The rules can be switched only while the master switch is on; a rule's text and picker only
    // while the rule is on, too.
    void EnableRules(bool master);
    // The seven check boxes as they stand.
    TAutoResponderChecks Checks() const;

    QCheckBox *chkAutoResponderON;

    QGroupBox *grpWhenAway;
    QCheckBox *chkARIM_NOTonCall;
    QToolButton *PopARIM_NOTonCall;
    TElidedLabel *lblARIM_NOTonCall;
    QCheckBox *chkARCall_NOTonCall;
    QToolButton *PopARCall_NOTonCall;
    TElidedLabel *lblARCall_NOTonCall;

    QGroupBox *grpWhenOnCall;
    QCheckBox *chkARIM_onCall;
    QToolButton *PopARIM_onCall;
    TElidedLabel *lblARIM_onCall;
    QCheckBox *chkARCall_onCall;
    QToolButton *PopARCall_onCall;
    TElidedLabel *lblARCall_onCall;

    QGroupBox *grpNotOnContacts;
    QCheckBox *chkARIM_NotOnContacts;
    QToolButton *PopARIM_NotOnContacts;
    TElidedLabel *lblARIM_NotOnContacts;
    QCheckBox *chkARCall_NotOnContacts;
    QToolButton *PopARCall_NotOnContacts;
    TElidedLabel *lblARCall_NotOnContacts;

    QGroupBox *grpEditMessages;
    QToolButton *PopARMsgs;
    QLabel *lblMessage;
    TElidedLabel *lblCurrentSelectedARMsg;
    QPushButton *btnEditARMsg;
    QPushButton *btnAddARMsg;
    QPushButton *btnDeleteARMsg;
    QPushButton *elResetMessages;

    // One menu for all seven pickers; its items are the response messages.
    QMenu *ElPopMnuAutoResponder;

Q_SIGNALS:
    // A picker was opened; emitted with the picker's component name before the menu shows.
    void MessagePickerDropped(const QString &pickerName);
    // A message was chosen from the menu: its index in the list.
    void ResponseMessageChosen(int index);
    // One of the seven check boxes was clicked.
    void CheckClicked();

private:
    QGroupBox *MakeRuleGroup(QWidget *parent, const char *name, const QString &title);
    void AddRule(QGroupBox *group, int row, const QString &rule, const QString &caption, QCheckBox *&check,
                 QToolButton *&picker, TElidedLabel *&label);
    QToolButton *MakePicker(QWidget *parent, const QString &name);
    void BuildMessageEditor(QWidget *parent);
    // By TAutoRespondRule.
    std::array<QCheckBox *, AutoRespondRuleCount> RuleChecks() const;
    std::array<TElidedLabel *, AutoRespondRuleCount> RuleLabels() const;
    std::array<QToolButton *, AutoRespondRuleCount> RulePickers() const;
    // Ticks the message that the picker now uses, so that its menu shows the current choice.
    void MarkCurrentMessage(const QString &pickerName);

    QActionGroup *messageChoices;
    // The index of the message each picker uses, by the picker's component name.
    QHash<QString, int> currentMessages;
};
