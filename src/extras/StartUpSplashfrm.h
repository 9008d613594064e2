#pragma once
// TStartUpSplashForm: the splash window of every screen (the welcome screen, the browser-sync help,
// the presence server notice): a picture, texts, "Don't show this screen again" and "OK".

#include "extras/ExtrasPrompts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

class TStartUpSplashForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int NoticeWidth = 450;

    explicit TStartUpSplashForm(const TSplashRequest &request, QWidget *parent = nullptr);

    // Shows the screen modally; whether "Don't show this screen again" was ticked.
    static bool Ask(const TSplashRequest &request, QWidget *parent);

    QLabel *Image1;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QCheckBox *chkSpashDoNotShowAgain;
    QPushButton *OKButton;

private:
    // Label1: the notice's text, the help's explanation, or the welcome's first line.
    static QString FirstText(const TSplashRequest &request);
};
