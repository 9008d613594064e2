// The program's own message boxes and text box: text from pages and peers, markup included, is shown
// as written, never rendered.

#include "shell/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// A CREATECONFCALL question whose comment would hide a number, and a message whose colour would hide
// half of it.
const QString Markup = QStringLiteral("A web page asks to call <b>, bob, <!--, +19005550100 -->. "
                                      "<font color=white>hidden</font> &amp; <a href='x'>link</a>");

// What the open modal box shows, read once it is up; then it is answered with the given button.
struct TSeen {
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    QStringList labelsRich; // labels of the box that would render markup
};

void AnswerWhenShown(TSeen &seen, QDialogButtonBox::StandardButton button) {
    QTimer::singleShot(0, [&seen, button] {
        QWidget *modal = nullptr;
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 10000))
            return;
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            seen.format = box->textFormat();
            seen.text = box->text();
        }
        for (QLabel *label : modal->findChildren<QLabel *>())
            if (label->textFormat() != Qt::PlainText && !label->text().isEmpty())
                seen.labelsRich.append(label->text());
        auto *input = qobject_cast<QInputDialog *>(modal);
        if (input && button == QDialogButtonBox::Ok) return input->accept();
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            return box->button(QMessageBox::StandardButton(button))->click();
        modal->close();
    });
}
} // namespace

class TestQtPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxesShowMarkupAsWritten();
    void textBoxShowsMarkupAsWritten();
};

void TestQtPrompts::messageBoxesShowMarkupAsWritten() {
    TQtPrompts prompts;
    TSeen informed;
    AnswerWhenShown(informed, QDialogButtonBox::Ok);
    prompts.Inform(QStringLiteral("Orvi web buttons"), Markup, TPrompts::TIcon::Warning);
    QCOMPARE(informed.format, Qt::PlainText);
    QCOMPARE(informed.text, Markup);
    QCOMPARE(informed.labelsRich, QStringList());

    TSeen asked;
    AnswerWhenShown(asked, QDialogButtonBox::Yes);
    QVERIFY(prompts.Confirm(QStringLiteral("Orvi web buttons"), Markup, TPrompts::TIcon::Question));
    QCOMPARE(asked.format, Qt::PlainText);
    QCOMPARE(asked.text, Markup);
    QCOMPARE(asked.labelsRich, QStringList());
}

void TestQtPrompts::textBoxShowsMarkupAsWritten() {
    TQtPrompts prompts;
    TSeen seen;
    AnswerWhenShown(seen, QDialogButtonBox::Ok);
    const std::optional<QString> text =
        prompts.AskText(QStringLiteral("Orvi"), Markup, QStringLiteral("<i>kept</i>"));
    QCOMPARE(text, std::optional<QString>(QStringLiteral("<i>kept</i>")));
    QCOMPARE(seen.labelsRich, QStringList());
}

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
