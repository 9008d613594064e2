/*
 * A dialog with a wrapping prompt label above a plain-text box and OK and Cancel buttons, for
 * editing one message. The box starts with the given text and the cursor at its end, and its least
 * size comes from its own font so that about 72 characters by 5 lines fit. An event filter on the
 * box turns Return and Enter into accept, and Text flattens every kind of line break to a blank,
 * so the result is always a single line.
 */
#include "shell/MessageEditor.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
// Room for a typical message without a scroll bar, in characters and lines of the user's font.
constexpr int EditorColumns = 72;
constexpr int EditorLines = 5;
} // namespace

TMessageEditor::TMessageEditor(const QString &caption, const QString &prompt, const QString &text,
                               QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("MessageEditor"));
    setWindowTitle(caption);
    lblPrompt = new QLabel(prompt, this);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    lblPrompt->setTextFormat(Qt::PlainText);
    lblPrompt->setWordWrap(true);
    edtMessage = new QPlainTextEdit(this);
    edtMessage->setObjectName(QStringLiteral("edtMessage"));
    edtMessage->setAccessibleName(prompt);
    // Tab moves the focus on to the buttons instead of typing a tab character into the message.
    edtMessage->setTabChangesFocus(true);
    // The text wraps at the box's width: sideways there is nothing to scroll to.
    edtMessage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edtMessage->setPlainText(text);
    edtMessage->moveCursor(QTextCursor::End);
    edtMessage->installEventFilter(this);
    lblPrompt->setBuddy(edtMessage);
    const QFontMetrics metrics = edtMessage->fontMetrics();
    // Example: an average character width of 7 px, a line spacing of 16 px and a frame width of 1
    // give a least size of 504 by 80 + 2 + 8 = 90 pixels.
    edtMessage->setMinimumSize(metrics.averageCharWidth() * EditorColumns,
                               metrics.lineSpacing() * EditorLines + 2 * edtMessage->frameWidth() + 8);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtMessage, 1);
    layout->addWidget(buttons);
    edtMessage->setFocus();
}

QString TMessageEditor::Text() const {
    QString text = edtMessage->toPlainText();
    // The pair goes first, so that a Windows line break becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar lineBreak :
         {QChar(u'\n'), QChar(u'\r'), QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator)})
        text.replace(lineBreak, QLatin1Char(' '));
    return text;
}

bool TMessageEditor::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edtMessage && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Modifiers are not checked, so Shift+Enter also accepts; a line break can reach the text
        // only by pasting.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    // Other keys and other objects get the base class's handling.
    return QDialog::eventFilter(watched, event);
}
