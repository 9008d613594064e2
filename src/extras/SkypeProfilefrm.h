#pragma once
// TSkypeProfileForm: a Skype user's profile, a caption label and a value label per property. Values
// are plain text; the rows the feature marked as links are link labels whose clicks it handles.

#include "extras/ExtrasPrompts.h"

#include <QDialog>

class QPushButton;

class TSkypeProfileForm : public QDialog {
    Q_OBJECT
public:
    explicit TSkypeProfileForm(const TProfileWindow &window, QWidget *parent = nullptr);

    static void Show(const TProfileWindow &window, QWidget *parent);

    QPushButton *btnClose;
};
