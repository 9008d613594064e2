// The Auto Responder page's editing of the response messages: the list, the six rules' pointers and
// the selected message after each action, and when the settings are saved.

#include "AutoResponderFixture.h"

#include <QtTest>

namespace {
using TPointers = QList<int>; // by TAutoRespondRule: on-call IM, on-call call, away IM, away call, ...
// Marks rows where the prompt is cancelled; Answer queues std::nullopt for it, which is different
// from an empty text.
const QString Cancel = QStringLiteral("<cancel>");

// Single letters starting at 'a', e.g. Letters(3) gives "a", "b", "c".
QStringList Letters(int count) {
    QStringList letters;
    for (int i = 0; i < count; ++i)
        letters.append(QString(QChar(u'a' + i)));
    return letters;
}

QStringList Messages(const TAutoResponderFixture &f) {
    const TXMLResponseMessagesType messages = f.AutoRespond().ResponseMessages();
    QStringList texts;
    for (int i = 0; i < messages.Count(); ++i)
        texts.append(*messages.Item(i));
    return texts;
}

// One pointer per rule, in the order f.Rules() iterates them; TPointers rows follow that order.
TPointers Pointers(const TAutoResponderFixture &f) {
    TPointers pointers;
    for (const TXMLRespondRuleType &rule : f.Rules())
        pointers.append(rule.MessagePointer());
    return pointers;
}

// Builds the check-box state from what is stored, so passing it to ChooseResponseMessage writes
// back the same checks and changes nothing else.
TAutoResponderChecks StoredChecks(const TAutoResponderFixture &f) {
    TAutoResponderChecks checks;
    checks.master = f.AutoRespond().AutoRespond_Enabled();
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
        checks.rules[rule] = f.Rules()[rule].Enabled();
    return checks;
}

// The owner's list, the pointers and the selection as given, without a refresh repairing them.
void Arrange(TAutoResponderFixture &f, const QStringList &list, const TPointers &pointers, int selected) {
    // Rewrites the owner's list in place, so rows can start from lists and pointers that a refresh
    // would otherwise repair.
    const TXMLResponseMessagesType messages = f.AutoRespond().ResponseMessages();
    messages.Clear();
    for (const QString &text : list)
        messages.Add(text);
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
        f.Rules()[rule].SetMessagePointer(pointers.at(rule));
    // Without this, the choose call below would refresh the page and clamp the arranged pointers
    // before the action runs.
    f.refreshShows = false;
    f.responder.ChooseResponseMessage(selected, QStringLiteral("PopARMsgs"), StoredChecks(f));
    f.refreshShows = true;
    // Zeroes the counters so that each row counts only the saves and refreshes caused by its own
    // action.
    f.refreshes = f.saves = 0;
}

void Answer(TAutoResponderFixture &f, const QString &answer) {
    if (answer == Cancel)
        f.prompts.textAnswers.enqueue(std::nullopt);
    else
        f.prompts.textAnswers.enqueue(answer);
}
} // namespace

class TestResponseEditing : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void edits_data();
    void edits();
    void deleteAsksAboutTheSelectedText();
    void newOwnerGetsTheDefaultsWithRulesOff();
    void checkBoxesAreStoredWithAChoice();
    void pageStateShowsEachRulesText();
};

// Worked rule for delete: taking index 2 from defaults {3,4,1,2,5,6} lowers each pointer at or
// above 2 by one, but never below 0, giving {2,3,1,1,4,5}, and the selection becomes 1, one below
// the deleted index. Deleting the last remaining message restores the defaults. A refresh sets any
// pointer outside 0..7 to 0, so -5, 99, 8 and -1 become 0.
void TestResponseEditing::edits_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<TPointers>("pointers");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("listAfter");
    QTest::addColumn<TPointers>("pointersAfter");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<bool>("saved");

    const QStringList eight = Letters(8);
    // These are also the pointers a new owner gets.
    const TPointers defaults{3, 4, 1, 2, 5, 6};
    // Takes the list by value, so the shared eight-letter list is left untouched.
    auto without = [](QStringList list, int index) {
        list.removeAt(index);
        return list;
    };
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    const QString none;
    row("delete below pointers") << eight << defaults << 2 << "delete"
                                 << "yes" << without(eight, 2) << TPointers{2, 3, 1, 1, 4, 5} << 1 << true;
    row("delete at pointer 0") << eight << TPointers{0, 0, 1, 2, 5, 6} << 0 << "delete"
                               << "yes" << without(eight, 0) << TPointers{0, 0, 0, 1, 4, 5} << 0 << true;
    row("delete at pointers 5 and 6")
        << eight << defaults << 5 << "delete"
        << "yes" << without(eight, 5) << TPointers{3, 4, 1, 2, 4, 5} << 4 << true;
    row("delete above every pointer") << eight << defaults << 7 << "delete"
                                      << "yes" << without(eight, 7) << defaults << 6 << true;
    row("delete the only message") << QStringList{"x"} << TPointers{0, 0, 0, 0, 0, 0} << 0 << "delete"
                                   << "yes" << ResponseDefaults::Messages() << defaults << 0 << true;
    row("delete, No: refreshed and saved all the same") << eight << defaults << 2 << "delete"
                                                        << "no" << eight << defaults << 2 << true;
    row("delete with the selection outside the list") << eight << defaults << 12 << "delete"
                                                      << "yes" << eight << defaults << 0 << true;
    row("edit") << eight << defaults << 2 << "edit"
                << "new" << QStringList(eight).replaceInStrings("c", "new") << defaults << 2 << true;
    row("edit, Cancel") << eight << defaults << 2 << "edit" << Cancel << eight << defaults << 2 << false;
    row("edit to an empty text is a cancel") << eight << defaults << 2 << "edit"
                                             << "" << eight << defaults << 2 << false;
    row("edit, text unchanged") << eight << defaults << 2 << "edit"
                                << "c" << eight << defaults << 2 << false;
    row("add") << eight << defaults << 2 << "add"
               << "i" << Letters(9) << defaults << 8 << true;
    row("add, Cancel") << eight << defaults << 2 << "add" << Cancel << eight << defaults << 2 << false;
    row("add an empty text") << eight << defaults << 2 << "add"
                             << "" << eight << defaults << 2 << false;
    row("reset, Yes") << Letters(10) << TPointers{8, 9, 0, 0, 0, 0} << 3 << "reset"
                      << "yes" << ResponseDefaults::Messages() << defaults << 3 << true;
    row("reset, No") << Letters(10) << TPointers{8, 9, 0, 0, 0, 0} << 3 << "reset"
                     << "no" << Letters(10) << TPointers{8, 9, 0, 0, 0, 0} << 3 << false;
    row("choose for the away call rule") << eight << defaults << 2 << "choose PopARCall_NOTonCall 5" << none
                                         << eight << TPointers{3, 4, 1, 5, 5, 6} << 2 << true;
    row("choose, picker name in other letters") << eight << defaults << 2 << "choose poparim_oncall 7" << none
                                                << eight << TPointers{7, 4, 1, 2, 5, 6} << 2 << true;
    row("choose in the master list") << eight << defaults << 2 << "choose PopARMsgs 4" << none << eight
                                     << defaults << 4 << true;
    row("refresh repairs any pointer outside the list")
        << eight << TPointers{-5, 99, 8, -1, 7, 0} << 2 << "refresh" << none << eight
        << TPointers{0, 0, 0, 0, 7, 0} << 2 << false;
}

void TestResponseEditing::edits() {
    QFETCH(QStringList, list);
    QFETCH(TPointers, pointers);
    QFETCH(int, selected);
    QFETCH(QString, action);
    QFETCH(QString, answer);
    QFETCH(QStringList, listAfter);
    QFETCH(TPointers, pointersAfter);
    QFETCH(int, selectedAfter);
    QFETCH(bool, saved);

    TAutoResponderFixture f;
    Arrange(f, list, pointers, selected);
    // A "choose" action carries the picker name and then the index, e.g. "choose PopARMsgs 4".
    const QStringList words = action.split(QLatin1Char(' '));
    if (words.first() == QLatin1String("delete")) {
        f.prompts.confirmAnswers.enqueue(answer == QLatin1String("yes"));
        f.responder.btnDeleteARMsgClick();
    } else if (words.first() == QLatin1String("edit")) {
        Answer(f, answer);
        f.responder.btnEditARMsgClick();
    } else if (words.first() == QLatin1String("add")) {
        Answer(f, answer);
        f.responder.btnAddARMsgClick();
    } else if (words.first() == QLatin1String("reset")) {
        f.prompts.confirmAnswers.enqueue(answer == QLatin1String("yes"));
        f.responder.elResetMessagesClick();
    } else if (words.first() == QLatin1String("choose")) {
        // The picker name is matched regardless of letter case, as the poparim_oncall row shows.
        f.responder.ChooseResponseMessage(words.at(2).toInt(), words.at(1), StoredChecks(f));
    } else {
        // Any other action word, only "refresh" among the rows, just refreshes the window.
        f.RefreshWindow();
    }
    QCOMPARE(Messages(f), listAfter);
    QCOMPARE(Pointers(f), pointersAfter);
    QCOMPARE(f.responder.SelectedMessage(), selectedAfter);
    // A row that saves must do so exactly once, and refresh exactly once as well.
    QCOMPARE(f.saves, saved ? 1 : 0);
    if (saved) QCOMPARE(f.refreshes, 1);
}

void TestResponseEditing::deleteAsksAboutTheSelectedText() {
    TAutoResponderFixture f;
    // Message 1, the selected one, holds markup and an ampersand; the question quotes it raw,
    // without escaping.
    Arrange(f, {"a", "b & <b>c</b>"}, {0, 0, 0, 0, 0, 1}, 1);
    f.responder.btnDeleteARMsgClick();
    QCOMPARE(f.prompts.shown.size(), 1);
    QCOMPARE(f.prompts.shown.first().kind, QStringLiteral("confirm"));
    QCOMPARE(f.prompts.shown.first().text,
             QStringLiteral("Are you sure you want to delete Message: \"b & <b>c</b>\" "));
}

void TestResponseEditing::newOwnerGetsTheDefaultsWithRulesOff() {
    TAutoResponderFixture f;
    // Selecting a new owner and refreshing fills in the default list and pointers; the checks must
    // equal a default-constructed TAutoResponderChecks.
    f.settings.SelectOwner(QStringLiteral("dave"));
    f.RefreshWindow();
    QCOMPARE(Messages(f), ResponseDefaults::Messages());
    QCOMPARE(Pointers(f), TPointers({3, 4, 1, 2, 5, 6}));
    QCOMPARE(StoredChecks(f), TAutoResponderChecks{});
}

// Choosing a text also stores what the seven check boxes show.
void TestResponseEditing::checkBoxesAreStoredWithAChoice() {
    TAutoResponderFixture f;
    f.Prepare();
    TAutoResponderChecks checks;
    checks.master = true;
    checks.rules[arCallAway] = true;
    checks.rules[arIMNotOnContacts] = true;
    // Dropping a picker makes it the active one, so the choice below goes to the rule for IMs from
    // people not on the contact list.
    f.responder.MessagePickerDrop(QStringLiteral("PopARIM_NotOnContacts"));
    f.responder.ChooseResponseMessage(0, f.responder.ActiveMessagePicker(), checks);
    QCOMPARE(StoredChecks(f), checks);
    QCOMPARE(f.Rules()[arIMNotOnContacts].MessagePointer(), 0);
    // The choice is both stored and shown on the page.
    QCOMPARE(f.shown.checks, checks);
}

void TestResponseEditing::pageStateShowsEachRulesText() {
    TAutoResponderFixture f;
    f.RefreshWindow();
    const QStringList defaults = ResponseDefaults::Messages();
    QCOMPARE(f.shown.messages, defaults);
    // The shown text follows each rule's default pointer: 3 for the on-call IM rule, 6 for calls
    // from people not on the contact list.
    QCOMPARE(f.shown.ruleTexts[arIMOnCall], defaults.at(3));
    QCOMPARE(f.shown.ruleTexts[arCallNotOnContacts], defaults.at(6));
    QCOMPARE(f.shown.selectedText, defaults.at(0));
}

// Runs without a GUI application, since the page state is read from the fixture rather than from
// widgets.
QTEST_GUILESS_MAIN(TestResponseEditing)
#include "tst_responseediting.moc"
