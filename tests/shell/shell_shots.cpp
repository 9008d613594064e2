// Grabs the main window with each of its pages, the menus and every dialog to PNG files so that a
// person can look at the layout: orvi_shell_shots [folder] [--dark] (default /tmp/orvi-shots; --dark
// paints them with a dark desktop palette). Run with QT_QPA_PLATFORM=offscreen.

#include "DarkPalette.h"
#include "MainFormFixture.h"
#include "SampleDialogs.h"
#include "autorespond/AutoResponderPage.h"
#include "calls/CallForwardingPage.h"
#include "presence/WebPresencePage.h"
#include "shell/DesktopLook.h"
#include "shell/Icons.h"
#include "shell/Mainfrm.h"
#include "shell/PageKit.h"
#include "shell/QtPrompts.h"
#include "shell/TrayIcon.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

namespace {

// Paints the widget to name.png in the folder and prints that path on stdout, one line per
// picture, so the output lists what was written.
void Save(QWidget *widget, const QDir &folder, const QString &name) {
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    widget->grab().save(path);
    QTextStream(stdout) << path << '\n';
}

// The menu pops up at the corner and events run so it is laid out and painted before the grab. It
// is closed afterwards so the next menu opens alone.
void SaveMenu(QMenu *menu, const QDir &folder, const QString &name) {
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    Save(menu, folder, name);
    menu->close();
}

// A few entries, so that lists and labels are seen with content.
void FillSamples(TMainForm &form) {
    // Three sample contacts in the call forwarding list, all with the same status picture.
    for (const char *name : {"alice", "bob", "carol"})
        new QListWidgetItem(OrviIcons::StatusImage(6), QLatin1String(name),
                            form.ElTabCallForwarding->lstBoxContacts);
    form.ElTabAutoresponder->lblARIM_NOTonCall->SetFullText(
        QStringLiteral("\"I am away from my computer right now, I will answer when I am back.\""));
    form.ElTabCallForwarding->elEdtFrwdPSTN->setText(QStringLiteral("+15551234567"));
    form.ElTabCallForwarding->elEdtFrwdSkypeUsername->setText(QStringLiteral("bob"));
    form.ElTabCallForwarding->elEdtRingHome->setText(QStringLiteral("+15557654321"));
    // The first status bar panel gets sample text and a picture.
    form.TBXStatusBarPanels[0]->SetText(QStringLiteral("Connected to Skype"));
    form.TBXStatusBarPanels[0]->SetImage(OrviIcons::BrowserImage(7));
}

// Every picture of the set at 16 and 32 pixels, with its name.
void SaveIconSheet(const QDir &folder) {
    QWidget sheet;
    auto *grid = new QGridLayout(&sheet);
    // Picture names are the files of the ":/icons" resource folder without extensions, sorted so
    // the sheet's order is fixed.
    QDirIterator pictures(QStringLiteral(":/icons"));
    QStringList names;
    while (pictures.hasNext())
        names << QFileInfo(pictures.next()).baseName();
    names.sort();
    for (int index = 0; index < names.size(); ++index) {
        const QIcon icon = OrviIcons::Named(names.at(index));
        // Four pictures per row, each taking three columns: small, large, name. Index 5, for
        // example, lands in row 1, columns 3 to 5.
        const int column = (index % 4) * 3;
        auto *small = new QLabel(&sheet);
        small->setPixmap(icon.pixmap(16, 16));
        auto *large = new QLabel(&sheet);
        large->setPixmap(icon.pixmap(32, 32));
        grid->addWidget(small, index / 4, column);
        grid->addWidget(large, index / 4, column + 1);
        grid->addWidget(new QLabel(names.at(index), &sheet), index / 4, column + 2);
    }
    // Shown and given events, so the grid has its sizes before the grab.
    sheet.show();
    QApplication::processEvents();
    Save(&sheet, folder, QStringLiteral("icons"));
}

// A dialog as it opens over the window, without waiting for an answer.
void SaveDialog(QDialog &dialog, const QDir &folder, const QString &name) {
    // show, not exec, so the call returns at once and the dialog can be grabbed and closed.
    dialog.show();
    QApplication::processEvents();
    Save(&dialog, folder, name);
    dialog.close();
}

// The message boxes and the text boxes as the prompts build them, caught while open.
void SavePrompts(QWidget *parent, const QDir &folder) {
    TQtPrompts prompts(parent);
    // The prompt calls do not return while their box is open. So a zero-delay timer is queued
    // before each one; it fires inside the prompt's own event handling.
    const auto saveNext = [&folder](const QString &name) {
        QTimer::singleShot(0, [&folder, name] {
            QWidget *open = nullptr;
            // Spins until the box has become the modal widget. One more pass of events lets it
            // paint before the grab.
            while (!(open = QApplication::activeModalWidget()))
                QApplication::processEvents();
            QApplication::processEvents();
            Save(open, folder, name);
            // Closing the box lets the waiting prompt call return, so the next prompt is reached.
            open->close();
        });
    };
    saveNext(QStringLiteral("box-warning"));
    prompts.Inform(QStringLiteral("Orvi Call Forwarding"),
                   QStringLiteral("To use Call Forwarding, you must have Skype version 1.3 or higher, "
                                  "Please download the latest version of Skype"),
                   TPrompts::TIcon::Warning);
    saveNext(QStringLiteral("box-question"));
    prompts.Confirm(QStringLiteral("Orvi"),
                    QStringLiteral("Are you sure you want to delete Message: \"I am away\" "),
                    TPrompts::TIcon::Question);
    saveNext(QStringLiteral("text-box"));
    prompts.AskText(QStringLiteral("Forward to regular phone"),
                    QStringLiteral("Enter phone number to forward to"), QStringLiteral("+15554442222"));
}

void SaveDialogs(QWidget *parent, const QDir &folder) {
    SavePrompts(parent, folder);
    // After the prompts, each sample dialog is saved under its given name.
    for (const auto &[name, dialog] : SampleDialogs(parent))
        SaveDialog(*dialog, folder, name);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // The style is set before any widget is built.
    QApplication::setStyle(new TOrviStyle);
    QStringList arguments = QApplication::arguments().mid(1);
    // "--dark" is taken out wherever it stands, so the first argument left is the folder.
    if (arguments.removeAll(QStringLiteral("--dark")) > 0) QApplication::setPalette(DarkPalette());
    const QDir folder(arguments.value(0, QStringLiteral("/tmp/orvi-shots")));
    QDir().mkpath(folder.path());

    // An owner in advanced mode, so that all four pages are there as a user sees them.
    TMainFormFixture fixture([](TSettingsStore &settings) {
        // Owner alice in advanced mode, with the four tabs added and visible.
        const TXMLOwnerType owner = settings.CurrentOwner();
        owner.SetSkypeHandle(QStringLiteral("alice"));
        owner.SetAdvancedMode(true);
        for (const char *tab :
             {"ElTabPresence", "ElTabAutoresponder", "ElTabCallForwarding", "ElTabOrviCommunity"}) {
            const TXMLOrviTabType record = owner.OrviTabs().Add();
            record.SetTabName(QLatin1String(tab));
            record.SetVisible(true);
        }
    });
    TMainForm &form = *fixture.form;
    FillSamples(form);
    form.show();
    QApplication::processEvents();
    Save(&form, folder, QStringLiteral("start"));
    // One name per page in page order, so the loop below expects at most four pages.
    const QStringList names{"presence", "browser", "autoresponder", "callforwarding"};
    for (int index = 0; index < form.ElPageControl1->count(); ++index) {
        form.ElPageControl1->setCurrentIndex(index);
        QApplication::processEvents();
        Save(&form, folder, names.at(index));
    }
    // A narrow size, shot while the last page is still the current one.
    form.resize(320, 420);
    QApplication::processEvents();
    Save(&form, folder, QStringLiteral("callforwarding-small"));
    SaveMenu(form.mnuFile, folder, QStringLiteral("menu-file"));
    SaveMenu(form.TBMnuMaintenance, folder, QStringLiteral("menu-maintenance"));
    SaveMenu(form.mnuView, folder, QStringLiteral("menu-view"));
    SaveMenu(form.mnuHelp, folder, QStringLiteral("menu-help"));
    // The master list's menu, with the message being edited ticked.
    TAutoResponderPageState messages;
    // The third message is long, to show how the menu treats long text.
    messages.messages = {
        QStringLiteral("I am away"), QStringLiteral("I am on a call & will call you back"),
        QStringLiteral("A very long message that goes on and on about where I am, when I will "
                       "be back, and how to reach me in the meantime if it is urgent")};
    // The selected message, index 1, is the one shown ticked.
    messages.selectedIndex = 1;
    messages.selectedText = messages.messages.at(1);
    form.ElTabAutoresponder->Show(messages);
    // Clicking the button opens the menu where the page places it, so it is grabbed directly
    // rather than through SaveMenu.
    form.ElTabAutoresponder->PopARMsgs->click();
    QApplication::processEvents();
    Save(form.ElTabAutoresponder->ElPopMnuAutoResponder, folder, QStringLiteral("menu-messages"));
    form.ElTabAutoresponder->ElPopMnuAutoResponder->close();
    SaveMenu(form.ElTabPresence->mnuWebStatus, folder, QStringLiteral("menu-webstatus"));
    TTrayIcon tray;
    // The tray menu shows the same web status actions as the presence page.
    tray.SetWebStatusActions(form.ElTabPresence->WebStatusActions());
    tray.TBpopmnEnablePresence->setChecked(true);
    SaveMenu(tray.TBPopmnuTray, folder, QStringLiteral("menu-tray"));
    SaveIconSheet(folder);
    // After the narrow shot, the window is made at least 540 by 700 before it becomes the dialogs'
    // parent.
    form.resize(form.sizeHint().expandedTo(QSize(540, 700)));
    SaveDialogs(&form, folder);
    // No event loop is entered: every picture was taken through processEvents, so the program ends
    // here.
    return 0;
}
