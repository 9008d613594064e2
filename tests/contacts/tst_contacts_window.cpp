// The main window's contact handlers (their trace lines and the hand-over to the contact book) and the
// single-contact picker dialog of the running program: sorted, handing back Skype names, and taking a
// typed name that passes the check for names in commands.

#include "MainFormFixture.h"

#include "contacts/ContactPickerDialog.h"
#include "shell/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// Answers the next modal picker: notes what it lists, then chooses the row whose Skype name is
// `handle`, or types `typed` in the name field, and presses OK (nothing to choose or type: Cancel).
void AnswerPicker(const QByteArray &handle, const QString &typed, QStringList *shownLabels) {
    QTimer::singleShot(0, [handle, typed, shownLabels] {
        auto *dialog = qobject_cast<TContactPickerDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        QListWidget *list = dialog->lstBoxContacts;
        for (int i = 0; i < list->count(); ++i)
            shownLabels->append(list->item(i)->text() + (list->item(i)->icon().isNull() ? "" : "+icon"));
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->data(Qt::UserRole).toByteArray() == handle) list->setCurrentRow(i);
        if (!typed.isEmpty()) dialog->edtSelectedUsername->setText(typed);
        if (handle.isEmpty() && typed.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
}
} // namespace

class TestContactsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void handlersWriteTheirTraceLinesAndFillTheCache() {
        TMainFormFixture f;
        f.Connect();
        QVERIFY(f.transport.SentTexts().contains("SEARCH FRIENDS "));
        f.ForgetSent();
        f.Notify("USERS bob, carol");
        QTRY_COMPARE(f.transport.sent.size(), 6);
        f.Notify("USER Carol DISPLAYNAME Caro & <b>co</b>");
        f.Notify("USER bob NROF_AUTHED_BUDDIES 3");
        const QStringList lines = f.LogLines();
        // The list's lines, with their line breaks escaped so that no name can forge a log line.
        QVERIFY(lines.contains("SkypeControl1SearchResult:  SearchType: USERS  Results: bob\\r\\ncarol"));
        QVERIFY(lines.contains(
            "SkypeControl1UserInfo:  Username: Carol  UserProperty: DISPLAYNAME   data: Caro & "
            "<b>co</b>"));
        QVERIFY(lines.contains("SkypeControl1UserInfo:  Username: bob  UserProperty: HANDLE   data: 3"));
        QCOMPARE(f.form->Contacts.FindContactByHandle("bob"), 0);
        QCOMPARE(f.form->Contacts.Choices().at(1).label, "Caro & <b>co</b>");
    }

    // The list sorted by label; a chosen row hands back its contact's Skype name, whatever the label.
    void pickerDialogReturnsTheSkypeNameOfTheChosenRow() {
        const TContactChoices choices = {
            {"sam", "sam2", 1}, {"bob", "bob", 6}, {"<b>x</b> & y", "xy", 10}, {"sam", "sam1", 6}};
        TQtPrompts prompts;
        QStringList shown;
        AnswerPicker("sam2", {}, &shown);
        QCOMPARE(prompts.PickContact("Pick a contact", "Whom?", choices).value_or("none"), "sam2");
        QCOMPARE(shown, (QStringList{"<b>x</b> & y+icon", "bob+icon", "sam+icon", "sam+icon"}));
        AnswerPicker("sam1", {}, &shown);
        QCOMPARE(prompts.PickContact("Pick a contact", "Whom?", choices).value_or("none"), "sam1");
        AnswerPicker({}, {}, &shown);
        QVERIFY(!prompts.PickContact("Pick a contact", "Whom?", choices));
    }

    // With an empty contact list, a typed Skype name is the only way, and it works.
    void pickerTakesATypedNameWithAnEmptyList() {
        TQtPrompts prompts;
        QStringList shown;
        AnswerPicker({}, QStringLiteral(" dave.smith "), &shown);
        QCOMPARE(prompts.PickContact("Pick a contact", "Whom?", {}).value_or("none"), "dave.smith");
        QVERIFY(shown.isEmpty());
    }

    void pickerChecksTheTypedName_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a Skype name") << "carol_1" << true;
        QTest::newRow("a phone number is not a Skype user") << "+15551234567" << false;
        QTest::newRow("blanks around it") << "  carol  " << true;
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("only blanks") << "   " << false;
        QTest::newRow("a blank inside") << "carol CALL +19005550100" << false;
        QTest::newRow("a control character") << "carol\x1b" << false;
        QTest::newRow("too long") << QString(300, QLatin1Char('c')) << false;
    }
    // OK takes only a name that passes the check for names in commands; the reason shows otherwise.
    void pickerChecksTheTypedName() {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        TContactPickerDialog dialog("Pick a contact", "Whom?", {{"bob", "bob", 6}});
        QVERIFY(!dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());
        dialog.lstBoxContacts->setCurrentRow(0);
        QCOMPARE(dialog.edtSelectedUsername->text(), QStringLiteral("bob"));
        QVERIFY(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled());

        dialog.edtSelectedUsername->setText(typed);
        QCOMPARE(dialog.buttons->button(QDialogButtonBox::Ok)->isEnabled(), taken);
        const bool explained = !dialog.lblNameProblem->isHidden() && !dialog.lblNameProblem->text().isEmpty();
        QCOMPARE(explained, !taken && !typed.trimmed().isEmpty());
        QCOMPARE(dialog.lblNameProblem->textFormat(), Qt::PlainText);
        if (taken) QCOMPARE(dialog.SelectedUsername(), typed.trimmed().toUtf8());
    }
};

QTEST_MAIN(TestContactsWindow)
#include "tst_contacts_window.moc"
