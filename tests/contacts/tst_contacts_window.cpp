// The main window's contact handlers (their trace lines and the hand-over to the contact book) and the
// single-contact picker dialog of the running program.

#include "MainFormFixture.h"

#include "shell/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {
// Answers the next modal picker: checks what it shows, then picks a row (-1: cancel).
void AnswerPicker(int row, QStringList *shownLabels) {
    QTimer::singleShot(0, [row, shownLabels] {
        QWidget *dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        auto *list = dialog->findChild<QListWidget *>(QStringLiteral("lstPickContact"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        for (int i = 0; list && i < list->count(); ++i)
            shownLabels->append(list->item(i)->text() + (list->item(i)->icon().isNull() ? "" : "+icon"));
        if (row < 0 || !list || !buttons) {
            QMetaObject::invokeMethod(dialog, "reject");
            return;
        }
        list->setCurrentRow(row);
        buttons->button(QDialogButtonBox::Ok)->click();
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

    void pickerDialogReturnsTheSkypeNameOfTheChosenRow() {
        const TContactChoices choices = {{"Sam", "sam1", 6}, {"Sam", "sam2", 1}, {"<b>x</b> & y", "xy", 10}};
        TQtPrompts prompts;
        QStringList shown;
        AnswerPicker(1, &shown);
        QCOMPARE(prompts.PickContact("Pick a contact", "Whom?", choices).value_or("none"), "sam2");
        QCOMPARE(shown, (QStringList{"Sam+icon", "Sam+icon", "<b>x</b> & y+icon"}));
        AnswerPicker(0, &shown);
        QCOMPARE(prompts.PickContact("Pick a contact", "Whom?", choices).value_or("none"), "sam1");
        AnswerPicker(-1, &shown);
        QVERIFY(!prompts.PickContact("Pick a contact", "Whom?", choices));
    }
};

QTEST_MAIN(TestContactsWindow)
#include "tst_contacts_window.moc"
