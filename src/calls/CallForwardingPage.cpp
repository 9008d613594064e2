/*
 * Builds the Call Forwarding page's controls and lays them out on a scrolling page, top to bottom:
 * the forwarding target, the rules with the contact list, the speaker mute, the SkypeOut balance,
 * a sunken line, then the ring notification. Each section has a Build method that creates its
 * widgets through Named, stores them in the page's public pointers and returns the section's
 * container. The constructor calls these methods in page order. The helpers in the anonymous
 * namespace make the shared pieces: rings spin boxes, selectable target labels and indented rows.
 * No signals are connected here.
 */
#include "calls/CallForwardingPage.h"

#include "calls/RingCount.h"
#include "calls/RingNotification.h"
#include "shell/PageKit.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <initializer_list>

namespace {
// Left offset used for the target rows, the first grid column and the two notes, so nested
// controls line up under their checkbox or radio button.
constexpr int Indent = 22;
// The floor the contact list keeps, since its vertical size policy ignores its own size hint.
constexpr int ContactListMinimumHeight = 72;

// Every rings spin box starts at the default and is bounded by RingCount's range, so QSpinBox
// clamps any value set later into that range.
QSpinBox *MakeRingsSpin(QWidget *parent, const char *name) {
    auto *spin = Named<QSpinBox>(parent, name);
    spin->setRange(RingCount::Min, RingCount::Max);
    spin->setValue(RingCount::Default);
    return spin;
}

// A number or name that only its "Change" button changes: shown as text, which can be selected and
// copied.
QLabel *MakeTargetLabel(QWidget *parent, const char *name, const QString &accessibleName) {
    auto *label = Named<QLabel>(parent, name);
    label->setAccessibleName(accessibleName);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Strong focus lets keyboard users tab to the label so that keyboard selection can work; plain
    // text format keeps a stored name or number from being read as rich text.
    label->setFocusPolicy(Qt::StrongFocus);
    return label;
}

// An indented line: a target and its "Change" button.
QHBoxLayout *TargetRow(QLabel *edit, QPushButton *change) {
    // The leading spacing indents the row under its radio button or checkbox.
    auto *row = new QHBoxLayout;
    row->addSpacing(Indent);
    // Stretch 1 gives the label all spare width, so the Change button keeps its own size at the
    // right.
    row->addWidget(edit, 1);
    row->addWidget(change);
    return row;
}

// The rings widgets are added to the target row and then hidden, so they have a parent and can
// hold values but take no space on the page.
void AddHiddenRings(QHBoxLayout *row, QLabel *before, QSpinBox *spin, QLabel *after) {
    for (QWidget *widget : std::initializer_list<QWidget *>{before, spin, after}) {
        row->addWidget(widget);
        widget->hide();
    }
}
} // namespace

TCallForwardingPage::TCallForwardingPage(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ElTabCallForwarding"));
    // Every section is parented to the scrolling content widget, not to the page itself.
    QWidget *content = MakeScrollingPage(this);

    // The separator is created first but added after the balance section, so it divides the ring
    // notification from the forwarding controls.
    auto *line = new QFrame(content);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(content);
    layout->addWidget(BuildForwarding(content));
    // Only the rules section gets stretch, so extra window height goes to it, and from there to
    // the contact list.
    layout->addWidget(BuildRules(content), 1);
    elchkMuteSpeakers =
        Named<QCheckBox>(content, "elchkMuteSpeakers", tr("Mute my speakers while forwarding calls"));
    layout->addWidget(elchkMuteSpeakers);
    layout->addWidget(BuildBalance(content));
    layout->addWidget(line);
    layout->addWidget(BuildRingNotification(content));
}

QWidget *TCallForwardingPage::BuildForwarding(QWidget *parent) {
    auto *box = new QWidget(parent);
    chkrdoForwardCalls =
        Named<QCheckBox>(box, "chkrdoForwardCalls", tr("Forward my Skype and SkypeIN Calls:"));
    ElRdoEnableFwrdPSTN =
        Named<QRadioButton>(box, "ElRdoEnableFwrdPSTN", tr("Forward to my regular phone (+15554442222):"));
    elEdtFrwdPSTN = MakeTargetLabel(box, "elEdtFrwdPSTN", tr("Regular phone number"));
    btnChangePSTN = Named<QPushButton>(box, "btnChangePSTN", tr("Change"));
    ElRdoEnableFwrdSkype =
        Named<QRadioButton>(box, "ElRdoEnableFwrdSkype", tr("Forward to this Skype username:"));
    elEdtFrwdSkypeUsername = MakeTargetLabel(box, "elEdtFrwdSkypeUsername", tr("Skype username"));
    btnChangeSkypeUsername = Named<QPushButton>(box, "btnChangeSkypeUsername", tr("Change"));
    // The group, owned by the page, makes the two target radios exclusive of each other.
    auto *targets = new QButtonGroup(this);
    targets->addButton(ElRdoEnableFwrdPSTN);
    targets->addButton(ElRdoEnableFwrdSkype);

    lblHangupAfterPSTN = Named<QLabel>(box, "lblHangupAfterPSTN", tr("Hangup after:"));
    spnFrwRingsPSTN = MakeRingsSpin(box, "spnFrwRingsPSTN");
    lblRingsPSTN = Named<QLabel>(box, "lblRingsPSTN", tr("rings"));
    lblHangupAfterSkype = Named<QLabel>(box, "lblHangupAfterSkype", tr("Hangup after:"));
    spnFrwRingsSkype = MakeRingsSpin(box, "spnFrwRingsSkype");
    lblRingsSkype = Named<QLabel>(box, "lblRingsSkype", tr("rings"));

    auto *pstnRow = TargetRow(elEdtFrwdPSTN, btnChangePSTN);
    auto *skypeRow = TargetRow(elEdtFrwdSkypeUsername, btnChangeSkypeUsername);
    AddHiddenRings(pstnRow, lblHangupAfterPSTN, spnFrwRingsPSTN, lblRingsPSTN);
    AddHiddenRings(skypeRow, lblHangupAfterSkype, spnFrwRingsSkype, lblRingsSkype);

    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // Column 0 stays empty at the indent width: the checkbox spans both columns, and the radios
    // and rows sit in column 1 beneath it.
    layout->setColumnMinimumWidth(0, Indent);
    layout->addWidget(chkrdoForwardCalls, 0, 0, 1, 2);
    layout->addWidget(ElRdoEnableFwrdPSTN, 1, 1);
    layout->addLayout(pstnRow, 2, 1);
    layout->addWidget(ElRdoEnableFwrdSkype, 3, 1);
    layout->addLayout(skypeRow, 4, 1);
    return box;
}

QGroupBox *TCallForwardingPage::BuildRules(QWidget *parent) {
    grpCallfrwList = Named<QGroupBox>(parent, "grpCallfrwList", tr("  Rules: "));
    // Both rule radios share grpCallfrwList as their parent, so Qt's auto-exclusivity keeps only
    // one checked without a button group.
    ElRdoFwrdAllCalls =
        Named<QRadioButton>(grpCallfrwList, "ElRdoFwrdAllCalls", tr("Forward all incoming calls"));
    ElRdoFwrdOnlycertainContacts = Named<QRadioButton>(grpCallfrwList, "ElRdoFwrdOnlycertainContacts",
                                                       tr("Forward ONLY calls from the following contacts:"));
    lstBoxContacts = Named<QListWidget>(grpCallfrwList, "lstBoxContacts");
    lstBoxContacts->setAccessibleName(tr("Contacts"));
    lstBoxContacts->setSortingEnabled(true);
    lstBoxContacts->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstBoxContacts->setIconSize(QSize(16, 16));
    // The list takes whatever height the page has left, and no more than that.
    lstBoxContacts->setMinimumHeight(ContactListMinimumHeight);
    lstBoxContacts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    btnAddContacts = Named<QPushButton>(grpCallfrwList, "btnAddContacts", tr("Add/Remove"));

    auto *layout = new QGridLayout(grpCallfrwList);
    layout->setColumnMinimumWidth(0, Indent);
    layout->addWidget(ElRdoFwrdAllCalls, 0, 0, 1, 3);
    layout->addWidget(ElRdoFwrdOnlycertainContacts, 1, 0, 1, 3);
    layout->addWidget(lstBoxContacts, 2, 1);
    // Top alignment keeps the button beside the first rows of the list while the list grows
    // downward.
    layout->addWidget(btnAddContacts, 2, 2, Qt::AlignTop);
    // Column 1 takes the spare width, so the list widens with the page and the button stays
    // narrow.
    layout->setColumnStretch(1, 1);
    return grpCallfrwList;
}

QWidget *TCallForwardingPage::BuildBalance(QWidget *parent) {
    auto *box = new QWidget(parent);
    lblBalanceCaption = Named<QLabel>(box, "lblBalanceCaption", tr("Your current SkypeOut balance is:"));
    // The balance link starts with no text.
    lblSkypeOutBalance = Named<TLinkLabel>(box, "lblSkypeOutBalance", QString());
    lblRequiresSkypeOut = Named<QLabel>(box, "lblRequiresSkypeOut", tr("Call Forwarding requires SkypeOut."));
    ElURLLabel2 = Named<TLinkLabel>(box, "ElURLLabel2", tr("Purchase SkypeOut"));

    auto *layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lblBalanceCaption, 0, 0);
    layout->addWidget(lblSkypeOutBalance, 0, 1);
    layout->addWidget(lblRequiresSkypeOut, 1, 0);
    layout->addWidget(ElURLLabel2, 1, 1);
    // The stretch in the empty third column keeps both label pairs packed at the left.
    layout->setColumnStretch(2, 1);
    return box;
}

QWidget *TCallForwardingPage::BuildRingNotification(QWidget *parent) {
    auto *box = new QWidget(parent);
    chkRingMyHomePhone = Named<TWrapCheckBox>(
        box, "chkRingMyHomePhone",
        tr("Notify me of incoming Skype call by ringing my home phone: (does not forward call)"));
    elEdtRingHome = MakeTargetLabel(box, "elEdtRingHome", tr("Home phone number"));
    btnChangeHomePhone = Named<QPushButton>(box, "btnChangeHomePhone", tr("Change"));
    ElLabel1 = Named<QLabel>(box, "ElLabel1", tr("Stop after:"));
    spnNotifyRing = MakeRingsSpin(box, "spnNotifyRing");
    // The buddy ties the "Stop after:" label to the spin box it describes.
    ElLabel1->setBuddy(spnNotifyRing);
    ElLabel2 = Named<QLabel>(box, "ElLabel2", tr("rings"));
    lblRingLimit = Named<QLabel>(box, "lblRingLimit", TRingRation::Text());
    lblRingOrForwarding =
        Named<QLabel>(box, "lblRingOrForwarding",
                      tr("Turning this on turns call forwarding off: only one of the two can be on."));
    // The notes sit directly in the vertical layout, so they are indented with a left margin
    // rather than a spacer, and wrap to the page width.
    for (QLabel *note : {lblRingLimit, lblRingOrForwarding}) {
        note->setWordWrap(true);
        note->setContentsMargins(Indent, 0, 0, 0);
    }

    auto *numberRow = TargetRow(elEdtRingHome, btnChangeHomePhone);
    auto *ringsRow = new QHBoxLayout;
    ringsRow->addSpacing(Indent);
    ringsRow->addWidget(ElLabel1);
    ringsRow->addWidget(spnNotifyRing);
    ringsRow->addWidget(ElLabel2);
    // The trailing stretch keeps the spin box at its natural width, next to its labels.
    ringsRow->addStretch();

    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chkRingMyHomePhone);
    layout->addWidget(lblRingOrForwarding);
    layout->addLayout(numberRow);
    layout->addLayout(ringsRow);
    layout->addWidget(lblRingLimit);
    return box;
}
