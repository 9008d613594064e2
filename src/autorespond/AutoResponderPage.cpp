/*
 * Builds the Auto Responder page: a master check box, three groups of two rules each (a check box,
 * a picker button and a label showing the rule's text), and an editor for the master list. One
 * popup menu serves all seven pickers. A picker click emits MessagePickerDropped with its object
 * name, checks that picker's current item and opens the menu, and choosing an item emits
 * ResponseMessageChosen with its index. Show fills the menu, boxes and labels from a
 * TAutoResponderPageState and records each picker's current index; Checks reads the seven boxes
 * back.
 */
#include "autorespond/AutoResponderPage.h"

#include "shell/PageKit.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The minimum width of each rule group's first grid column: rule labels start in column 1, so they
// sit indented under their check boxes, which span columns 0 and 1.
constexpr int LabelIndent = 22;
// Width in pixels at which menu captions are elided on the right.
constexpr int MenuTextWidth = 420;

QString Quoted(const QString &text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A tool tip that looks like rich text is shown as rich text; escaped, a message shows as written.
QString PlainToolTip(const QString &text) {
    // Plain text is returned unchanged; otherwise the escaped text goes in a pre-wrap paragraph,
    // so its spaces and line breaks still show.
    if (!Qt::mightBeRichText(text)) return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

// The quoted text on the label, and the text that goes out in its tool tip.
void ShowMessage(TElidedLabel *label, const QString &text) {
    label->SetFullText(Quoted(text));
    label->setToolTip(PlainToolTip(QLatin1String(TAutoResponder::Prefix) + Quoted(text)));
}

// A menu caption: "&" would mark a shortcut and a tab would start the shortcut column.
QString MenuCaption(const QString &text) {
    // The copy leaves the caller's string untouched. Example: "Tom & Jerry<tab>later" becomes "Tom
    // && Jerry later", which the menu shows as "Tom & Jerry later".
    return QString(text)
        .replace(QLatin1Char('&'), QStringLiteral("&&"))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
}
} // namespace

TAutoResponderPage::TAutoResponderPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ElTabAutoresponder"));
    QWidget *content = MakeScrollingPage(this);
    ElPopMnuAutoResponder = Named<QMenu>(this, "ElPopMnuAutoResponder");
    // QMenu hides item tool tips unless told otherwise, and the items carry each message's full
    // text there.
    ElPopMnuAutoResponder->setToolTipsVisible(true);
    // One text per picker: the menu marks it as one choice among the others.
    messageChoices = new QActionGroup(ElPopMnuAutoResponder);
    // ExclusiveOptional lets MarkCurrentMessage leave every item unchecked when a picker's index
    // matches none of them. The group is a child of the menu, so it is deleted with the menu.
    messageChoices->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    chkAutoResponderON = Named<QCheckBox>(content, "chkAutoResponderON", tr("Turn on Auto Responder  "));

    grpWhenAway = MakeRuleGroup(content, "grpWhenAway", tr(" When I am away: "));
    // Rows 0 and 2: each rule takes two grid rows, its check box and picker on the first and its
    // label on the second.
    AddRule(grpWhenAway, 0, QStringLiteral("ARIM_NOTonCall"), tr("Auto Respond to Instant Messages"),
            chkARIM_NOTonCall, PopARIM_NOTonCall, lblARIM_NOTonCall);
    AddRule(grpWhenAway, 2, QStringLiteral("ARCall_NOTonCall"), tr("Auto Respond to Calls"),
            chkARCall_NOTonCall, PopARCall_NOTonCall, lblARCall_NOTonCall);

    grpWhenOnCall = MakeRuleGroup(content, "grpWhenOnCall", tr(" When I am on a call:  "));
    AddRule(grpWhenOnCall, 0, QStringLiteral("ARIM_onCall"), tr("Auto Respond to Instant Messages"),
            chkARIM_onCall, PopARIM_onCall, lblARIM_onCall);
    AddRule(grpWhenOnCall, 2, QStringLiteral("ARCall_onCall"), tr("Auto Respond to Calls"), chkARCall_onCall,
            PopARCall_onCall, lblARCall_onCall);

    grpNotOnContacts =
        MakeRuleGroup(content, "grpNotOnContacts", tr("For somebody that is not on my contact list: "));
    AddRule(grpNotOnContacts, 0, QStringLiteral("ARIM_NotOnContacts"),
            tr("Auto Respond to their Instant Message"), chkARIM_NotOnContacts, PopARIM_NotOnContacts,
            lblARIM_NotOnContacts);
    AddRule(grpNotOnContacts, 2, QStringLiteral("ARCall_NotOnContacts"), tr("Auto Respond to their Call"),
            chkARCall_NotOnContacts, PopARCall_NotOnContacts, lblARCall_NotOnContacts);

    BuildMessageEditor(content);

    auto *layout = new QVBoxLayout(content);
    layout->addWidget(chkAutoResponderON);
    layout->addWidget(grpWhenAway);
    layout->addWidget(grpWhenOnCall);
    layout->addWidget(grpNotOnContacts);
    layout->addWidget(grpEditMessages);
    layout->addStretch();

    // A click, not a change: the refresh sets the boxes without this.
    for (QCheckBox *check : RuleChecks())
        connect(check, &QCheckBox::clicked, this, &TAutoResponderPage::CheckClicked);
    connect(chkAutoResponderON, &QCheckBox::clicked, this, &TAutoResponderPage::CheckClicked);
}

// Used for all seven pickers, so the shared menu only learns which picker opened it from the name
// emitted here.
QToolButton *TAutoResponderPage::MakePicker(QWidget *parent, const QString &name) {
    auto *picker = new QToolButton(parent);
    picker->setObjectName(name);
    picker->setText(tr("Select Message"));
    picker->setArrowType(Qt::DownArrow);
    picker->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The picker's name is reported before the shared menu opens, so the choice goes to this picker.
    connect(picker, &QToolButton::clicked, this, [this, picker] {
        Q_EMIT MessagePickerDropped(picker->objectName());
        MarkCurrentMessage(picker->objectName());
        // Opens at the picker's bottom-left corner, mapped to screen coordinates.
        ElPopMnuAutoResponder->popup(picker->mapToGlobal(QPoint(0, picker->height())));
    });
    return picker;
}

QGroupBox *TAutoResponderPage::MakeRuleGroup(QWidget *parent, const char *name, const QString &title) {
    auto *group = Named<QGroupBox>(parent, name, title);
    auto *grid = new QGridLayout(group);
    grid->setColumnMinimumWidth(0, LabelIndent);
    // Column 1 takes the spare width, which pushes the picker in column 2 to the right edge.
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(2);
    return group;
}

// One rule: its check box and picker on a line, the text it sends on the line below.
void TAutoResponderPage::AddRule(QGroupBox *group, int row, const QString &rule, const QString &caption,
                                 QCheckBox *&check, QToolButton *&picker, TElidedLabel *&label) {
    // The out-parameters bind these widgets to the page's members. Names are built from rule:
    // "ARIM_onCall" gives chkARIM_onCall, PopARIM_onCall and lblARIM_onCall, and the responder
    // matches that picker name when a message is chosen.
    check = new QCheckBox(caption, group);
    check->setObjectName(QStringLiteral("chk") + rule);
    picker = MakePicker(group, QStringLiteral("Pop") + rule);
    // Placeholder until Show puts the rule's text here.
    label = new TElidedLabel(Quoted(tr("Change Messages")), group);
    label->setObjectName(QStringLiteral("lbl") + rule);
    // MakeRuleGroup installed a QGridLayout on the group, which makes this cast hold.
    auto *grid = static_cast<QGridLayout *>(group->layout());
    grid->addWidget(check, row, 0, 1, 2);
    grid->addWidget(picker, row, 2, Qt::AlignRight);
    grid->addWidget(label, row + 1, 1, 1, 2);
}

void TAutoResponderPage::BuildMessageEditor(QWidget *parent) {
    grpEditMessages =
        Named<QGroupBox>(parent, "grpEditMessages", tr(" Edit your Master list of Auto-Response Messages "));
    // Its name matches TAutoResponder::MasterListPicker, so a choice from this picker changes the
    // selected message rather than a rule.
    PopARMsgs = MakePicker(grpEditMessages, QStringLiteral("PopARMsgs"));
    lblMessage = Named<QLabel>(grpEditMessages, "lblMessage", tr("Message: "));
    lblCurrentSelectedARMsg =
        Named<TElidedLabel>(grpEditMessages, "lblCurrentSelectedARMsg", tr("Change Messages"));
    // These change the list: buttons, not links.
    btnEditARMsg = Named<QPushButton>(grpEditMessages, "btnEditARMsg", tr("Edit"));
    btnAddARMsg = Named<QPushButton>(grpEditMessages, "btnAddARMsg", tr("Add"));
    btnDeleteARMsg = Named<QPushButton>(grpEditMessages, "btnDeleteARMsg", tr("Delete"));
    elResetMessages = Named<QPushButton>(grpEditMessages, "elResetMessages", tr("Reset Messages"));
    for (QPushButton *button : {btnEditARMsg, btnAddARMsg, btnDeleteARMsg, elResetMessages})
        button->setAutoDefault(false);

    // Edit, Add and Delete sit at the left; the stretch pushes Reset to the right end of the row.
    auto *links = new QHBoxLayout;
    links->addWidget(btnEditARMsg);
    links->addWidget(btnAddARMsg);
    links->addWidget(btnDeleteARMsg);
    links->addStretch();
    links->addWidget(elResetMessages);

    auto *grid = new QGridLayout(grpEditMessages);
    grid->setVerticalSpacing(4);
    grid->addWidget(PopARMsgs, 0, 0, 1, 2, Qt::AlignLeft);
    grid->addWidget(lblMessage, 1, 0, Qt::AlignTop);
    grid->addWidget(lblCurrentSelectedARMsg, 1, 1);
    grid->addLayout(links, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
}

void TAutoResponderPage::SetResponseMessages(const QStringList &texts) {
    // Drops the previous items, so the menu holds exactly the texts given.
    ElPopMnuAutoResponder->clear();
    const QFontMetrics metrics = ElPopMnuAutoResponder->fontMetrics();
    for (int index = 0; index < texts.size(); ++index) {
        // Long messages are shortened in the menu and shown whole in the item's tool tip.
        const QString text = texts.at(index);
        QAction *item = ElPopMnuAutoResponder->addAction(
            MenuCaption(metrics.elidedText(text, Qt::ElideRight, MenuTextWidth)));
        item->setToolTip(PlainToolTip(text));
        // MarkCurrentMessage compares this stored index; the triggered signal emits the same
        // position in texts.
        item->setData(index);
        item->setCheckable(true);
        messageChoices->addAction(item);
        connect(item, &QAction::triggered, this, [this, index] { Q_EMIT ResponseMessageChosen(index); });
    }
}

void TAutoResponderPage::Show(const TAutoResponderPageState &shown) {
    SetResponseMessages(shown.messages);
    chkAutoResponderON->setChecked(shown.checks.master);
    const auto checks = RuleChecks();
    const auto labels = RuleLabels();
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule) {
        checks[rule]->setChecked(shown.checks.rules[rule]);
        ShowMessage(labels[rule], shown.ruleTexts[rule]);
    }
    ShowMessage(lblCurrentSelectedARMsg, shown.selectedText);
    // Rebuilt on each Show, keyed by picker name. Example: if the on-call IM rule's pointer is 2,
    // opening PopARIM_onCall checks the third item.
    currentMessages.clear();
    const auto pickers = RulePickers();
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
        currentMessages.insert(pickers[rule]->objectName(), shown.rulePointers[rule]);
    // The master list picker marks the selected message instead of a rule's pointer.
    currentMessages.insert(PopARMsgs->objectName(), shown.selectedIndex);
}

void TAutoResponderPage::MarkCurrentMessage(const QString &pickerName) {
    // An unknown picker yields -1, which no item index matches, so nothing is checked.
    const int current = currentMessages.value(pickerName, -1);
    for (QAction *item : ElPopMnuAutoResponder->actions())
        item->setChecked(item->data().toInt() == current);
}

void TAutoResponderPage::EnableRules(bool master) {
    const auto checks = RuleChecks();
    const auto labels = RuleLabels();
    const auto pickers = RulePickers();
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule) {
        checks[rule]->setEnabled(master);
        // Example: master on but the away IM box unchecked leaves that box enabled and its picker
        // and label disabled; master off disables all three parts of every rule.
        const bool ruleOn = master && checks[rule]->isChecked();
        labels[rule]->setEnabled(ruleOn);
        pickers[rule]->setEnabled(ruleOn);
    }
}

// All seven states together, in the form SaveAutoRespondSettings takes.
TAutoResponderChecks TAutoResponderPage::Checks() const {
    TAutoResponderChecks checks;
    checks.master = chkAutoResponderON->isChecked();
    const auto boxes = RuleChecks();
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
        checks.rules[rule] = boxes[rule]->isChecked();
    return checks;
}

// RuleChecks, RuleLabels and RulePickers list the rules in the same order, so one index names the
// same rule in all three and in the page state's arrays.
std::array<QCheckBox *, AutoRespondRuleCount> TAutoResponderPage::RuleChecks() const {
    return {chkARIM_onCall,      chkARCall_onCall,      chkARIM_NOTonCall,
            chkARCall_NOTonCall, chkARIM_NotOnContacts, chkARCall_NotOnContacts};
}

std::array<TElidedLabel *, AutoRespondRuleCount> TAutoResponderPage::RuleLabels() const {
    return {lblARIM_onCall,      lblARCall_onCall,      lblARIM_NOTonCall,
            lblARCall_NOTonCall, lblARIM_NotOnContacts, lblARCall_NotOnContacts};
}

std::array<QToolButton *, AutoRespondRuleCount> TAutoResponderPage::RulePickers() const {
    return {PopARIM_onCall,      PopARCall_onCall,      PopARIM_NOTonCall,
            PopARCall_NOTonCall, PopARIM_NotOnContacts, PopARCall_NotOnContacts};
}
