// The program's own message boxes, text box and message editor: text from pages and peers, markup
// included, is shown as written, never rendered; the editor is roomy; dialog buttons carry no
// fallback pictures.

#include "shell/DesktopLook.h"
#include "shell/MessageEditor.h"
#include "shell/QtPrompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProxyStyle>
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
// A desktop whose style puts pictures on dialog buttons, as Qt's generic Unix desktop does.
class TIconsOnButtonsDesktop final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Runs the check on the next modal dialog once it is up, then closes it.
void WhileOpen(const std::function<void(QWidget *)> &check) {
    QTimer::singleShot(0, [check] {
        QWidget *modal = nullptr;
        if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }, 10000))
            return;
        check(modal);
        modal->close();
    });
}

QImage Picture(const QIcon &icon) {
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
} // namespace

class TestQtPrompts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void messageBoxesShowMarkupAsWritten();
    void textBoxShowsMarkupAsWritten();
    void messageEditorIsWideAndMultiLine();
    void messageEditorTakesOneLineOfText();
    void dialogButtonsCarryNoFallbackPictures();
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

void TestQtPrompts::messageEditorIsWideAndMultiLine() {
    TQtPrompts prompts;
    const QString longText = QStringLiteral("I am away from my computer right now, ").repeated(4);
    QString title;
    QSize editSize;
    int wrap = -1;
    WhileOpen([&](QWidget *modal) {
        title = modal->windowTitle();
        if (auto *edit = modal->findChild<QPlainTextEdit *>()) {
            editSize = edit->size();
            wrap = edit->lineWrapMode();
        }
    });
    QCOMPARE(prompts.AskMessage(QStringLiteral("Edit Auto-Respond Message"),
                                QStringLiteral("Enter new message"), longText),
             std::nullopt);
    QCOMPARE(title, QStringLiteral("Edit Auto-Respond Message"));
    QCOMPARE(wrap, int(QPlainTextEdit::WidgetWidth));
    const QFontMetrics metrics(QApplication::font());
    QVERIFY2(editSize.width() >= 60 * metrics.averageCharWidth(),
             qPrintable(QString::number(editSize.width())));
    QVERIFY2(editSize.height() >= 4 * metrics.lineSpacing(), qPrintable(QString::number(editSize.height())));
}

void TestQtPrompts::messageEditorTakesOneLineOfText() {
    // Enter finishes the editing; pasted line breaks become blanks; the markup stays as written.
    TMessageEditor editor(QStringLiteral("Add new Auto-Respond Message"), Markup, QString());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    editor.edtMessage->insertPlainText(QStringLiteral("Back at five\nor six\r\n<b>later</b>"));
    QCOMPARE(editor.lblPrompt->textFormat(), Qt::PlainText);
    QTest::keyClick(editor.edtMessage, Qt::Key_Return);
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.Text(), QStringLiteral("Back at five or six <b>later</b>"));
}

void TestQtPrompts::dialogButtonsCarryNoFallbackPictures() {
    QApplication::setStyle(new TOrviStyle(new TIconsOnButtonsDesktop));
    TQtPrompts prompts;
    QStringList pictured;
    const auto collect = [&pictured](QWidget *modal) {
        for (const QAbstractButton *button : modal->findChildren<QAbstractButton *>())
            if (!button->icon().isNull())
                pictured.append(modal->windowTitle() + QStringLiteral(": ") + button->text());
    };
    WhileOpen(collect);
    prompts.Confirm(QStringLiteral("question"), QStringLiteral("Sure?"), TPrompts::TIcon::Question);
    WhileOpen(collect);
    prompts.AskText(QStringLiteral("text"), QStringLiteral("Number"), QString());
    WhileOpen(collect);
    prompts.AskMessage(QStringLiteral("message"), QStringLiteral("Message"), QString());
    QCOMPARE(pictured, QStringList());
    // Whatever asks the style for a message picture gets the program's own.
    QCOMPARE(Picture(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning)),
             Picture(MessageBoxIcon(TPrompts::TIcon::Warning)));
}

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
