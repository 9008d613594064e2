// The Auto Responder page: the rules switched on and off, the text each rule sends, and the editing of
// the owner's list of response messages, keeping the rules' pointers on the texts they meant.

#include "autorespond/AutoResponder.h"

#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/TraceLog.h"

#include <algorithm>

namespace {
const QString AddCaption = QStringLiteral("Add new Auto-Respond Message");
const QString EditCaption = QStringLiteral("Edit Auto-Respond Message");
const QString DialogPrompt = QStringLiteral("Enter new message");
const QString ConfirmCaption = QStringLiteral("Orvi");

// The pickers of the six rules, by TAutoRespondRule.
constexpr std::array<const char *, AutoRespondRuleCount> RulePickers = {
    "PopARIM_onCall",      "PopARCall_onCall",      "PopARIM_NOTonCall",
    "PopARCall_NOTonCall", "PopARIM_NotOnContacts", "PopARCall_NotOnContacts"};

bool IsPicker(const QString &name, const char *picker) {
    return SameText(name, QLatin1String(picker));
}
} // namespace

TAutoResponderPageState TAutoResponder::RefreshResponseMessages() {
    const TXMLAutoRespondType autoRespond = AutoRespond();
    ResponseDefaults::Prepare(autoRespond);
    TAutoResponderPageState shown;
    const TXMLResponseMessagesType messages = autoRespond.ResponseMessages();
    for (int i = 0; i < messages.Count(); ++i)
        shown.messages.append(messages.Item(i).value_or(QString()));
    shown.checks.master = autoRespond.AutoRespond_Enabled();
    const TAutoRespondRules rules = RulesOf(autoRespond);
    for (int rule = 0; rule < AutoRespondRuleCount; ++rule) {
        shown.checks.rules[rule] = rules[rule].Enabled();
        shown.rulePointers[rule] = rules[rule].MessagePointer();
        shown.ruleTexts[rule] = MessageAt(shown.rulePointers[rule]);
    }
    // The selection can be left outside by another owner's list.
    if (selectedMessage < 0 || selectedMessage >= shown.messages.size()) {
        selectedMessage = 0;
        log.WriteLog(QStringLiteral("Exception"));
    }
    shown.selectedIndex = selectedMessage;
    shown.selectedText = MessageAt(selectedMessage);
    return shown;
}

void TAutoResponder::SaveAutoRespondSettings(const TAutoResponderChecks &checks) {
    Guarded(log, [&] {
        const TXMLAutoRespondType autoRespond = AutoRespond();
        RequireWritten(autoRespond.SetAutoRespond_Enabled(checks.master));
        const TAutoRespondRules rules = RulesOf(autoRespond);
        for (int rule = 0; rule < AutoRespondRuleCount; ++rule)
            RequireWritten(rules[rule].SetEnabled(checks.rules[rule]));
        RefreshAndSave();
    });
}

void TAutoResponder::MessagePickerDrop(const QString &pickerName) {
    activeMessagePicker = pickerName;
}

void TAutoResponder::ChooseResponseMessage(int index, const QString &pickerName,
                                           const TAutoResponderChecks &checks) {
    if (IsPicker(pickerName, MasterListPicker)) selectedMessage = index;
    Guarded(log, [&] {
        const auto picker = std::find_if(RulePickers.begin(), RulePickers.end(),
                                         [&](const char *name) { return IsPicker(pickerName, name); });
        if (picker == RulePickers.end()) return;
        RequireWritten(RulesOf(AutoRespond())[picker - RulePickers.begin()].SetMessagePointer(index));
    });
    SaveAutoRespondSettings(checks);
}

// Cancel, the old text unchanged and an empty text all leave the message as it was, unsaved. Rules
// that pointed at the old text send the new one.
void TAutoResponder::btnEditARMsgClick() {
    bool changed = true;
    Guarded(log, [&] {
        const QString old = MessageAt(selectedMessage);
        const std::optional<QString> answer = prompts.AskMessage(EditCaption, DialogPrompt, old);
        if (!answer || answer->isEmpty() || *answer == old) {
            changed = false;
            return;
        }
        RequireWritten(AutoRespond().ResponseMessages().SetItem(selectedMessage, *answer));
    });
    if (changed) RefreshAndSave();
}

void TAutoResponder::btnAddARMsgClick() {
    bool added = true;
    Guarded(log, [&] {
        const std::optional<QString> answer = prompts.AskMessage(AddCaption, DialogPrompt, QString());
        if (!answer || answer->isEmpty()) {
            added = false;
            return;
        }
        const TXMLResponseMessagesType messages = AutoRespond().ResponseMessages();
        RequireWritten(messages.Add(*answer));
        selectedMessage = messages.Count() - 1;
    });
    if (added) RefreshAndSave();
}

// A rule pointing at or above the deleted text moves down one, so it keeps its text (or takes the one
// before the deleted one); a pointer that falls to -1 is repaired by the refresh.
void TAutoResponder::btnDeleteARMsgClick() {
    Guarded(log, [&] {
        const int deleted = selectedMessage;
        const QString question =
            QStringLiteral("Are you sure you want to delete Message: \"%1\" ").arg(MessageAt(deleted));
        if (!prompts.Confirm(ConfirmCaption, question)) return;
        const TXMLAutoRespondType autoRespond = AutoRespond();
        RequireWritten(autoRespond.ResponseMessages().Delete(deleted));
        selectedMessage = std::max(deleted - 1, 0);
        for (const TXMLRespondRuleType &rule : RulesOf(autoRespond))
            if (rule.MessagePointer() >= deleted)
                RequireWritten(rule.SetMessagePointer(rule.MessagePointer() - 1));
    });
    RefreshAndSave();
}

// Every custom text is lost, so the user is asked first; the refresh puts the defaults back.
void TAutoResponder::elResetMessagesClick() {
    const QString question = QStringLiteral(
        "Replace all your Auto-Response Messages with the default messages? The messages you wrote will be "
        "lost.");
    bool confirmed = false;
    Guarded(log, [&] { confirmed = prompts.Confirm(ConfirmCaption, question); });
    if (!confirmed) return;
    Guarded(log, [&] { AutoRespond().ResponseMessages().Clear(); });
    RefreshAndSave();
}

void TAutoResponder::ElTabAutoresponderShow() {
    view.ShowWindowNormal();
}

void TAutoResponder::RefreshAndSave() {
    view.RefreshWindow();
    view.SaveSettings();
}
