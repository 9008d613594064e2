/*
 * Runs a modal dialog only where the user can see it. IsOnScreen requires a visible, sized window
 * whose frame meets some screen. ExecOnScreen runs exec with a zero-delay check that rejects an
 * unseen dialog and then throws TScreenNotShown.
 */
#include "extras/ModalScreen.h"

#include "extras/ScreenQueue.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

bool IsOnScreen(const QWidget &window) {
    if (!window.isVisible() || window.width() <= 0 || window.height() <= 0) return false;
    const QRect frame = window.frameGeometry();
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.cbegin(), screens.cend(),
                       [&frame](const QScreen *screen) { return screen->geometry().intersects(frame); });
}

int ExecOnScreen(QDialog &dialog) {
    bool closed = false;
    bool onScreen = true;
    const QMetaObject::Connection closing =
        QObject::connect(&dialog, &QDialog::finished, [&closed] { closed = true; });
    // Runs in the dialog's own event loop, once it is shown and laid out; never after this returns.
    QTimer check;
    check.setSingleShot(true);
    QObject::connect(&check, &QTimer::timeout, &dialog, [&dialog, &closed, &onScreen] {
        // A dialog that has already finished before the first turn of its loop is not checked.
        if (closed || IsOnScreen(dialog)) return;
        onScreen = false;
        dialog.reject();
    });
    check.start(0);
    const int result = dialog.exec();
    // The finished handler writes to a local of this call, so it must not outlive the call.
    QObject::disconnect(closing);
    // For example, a dialog that never got a size gives the message "\"Title\" at 0 x 0".
    if (!onScreen)
        throw TScreenNotShown(QStringLiteral("\"%1\" at %2 x %3")
                                  .arg(dialog.windowTitle())
                                  .arg(dialog.width())
                                  .arg(dialog.height())
                                  .toStdString());
    return result;
}
