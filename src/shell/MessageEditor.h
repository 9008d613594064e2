#pragma once
// The box in which a response message is written: wide, several lines high and wrapping, so that a
// long message can be read whole while it is edited. A message is one line of chat text: Enter
// finishes the editing, and line breaks that come in by pasting become blanks.

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

class TMessageEditor final : public QDialog {
    Q_OBJECT
public:
    TMessageEditor(const QString &caption, const QString &prompt, const QString &text,
                   QWidget *parent = nullptr);

    // The message as written, line breaks turned into blanks.
    QString Text() const;

    QLabel *lblPrompt;
    QPlainTextEdit *edtMessage;
    QDialogButtonBox *buttons;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
