#pragma once
// Runs one of the extras' windows modally, making sure that the user can see it: a window that comes
// up without a size or off every screen could never be closed, and would hold back every screen
// that waits behind it.

class QDialog;
class QWidget;

// The window is shown, has a size and lies at least partly on a screen.
bool IsOnScreen(const QWidget &window);

// QDialog::exec, except that a dialog that is not on the screen once shown is closed at once and
// TScreenNotShown is thrown.
int ExecOnScreen(QDialog &dialog);
