#pragma once
// The program's top-level window: it hosts the main window as a borderless child that fills it and
// owns the tray icon with its menu. Closing it runs the closing steps and ends the program.

#include <QRect>
#include <QWidget>

#include <optional>

class TMainForm;
class TXMLMainWindowType;
class TSingleInstance;
class TTrayIcon;
struct TMainFormServices;

class TContainerForm : public QWidget {
    Q_OBJECT
public:
    explicit TContainerForm(QWidget *parent = nullptr);

    // Creates the main window once and embeds it; a second call does nothing.
    void CreateMainForm(const TMainFormServices &services);
    // Takes the main window in as a borderless child filling the whole window; only the first call
    // embeds, a second main window is refused (returns false).
    bool EmbedMainForm(TMainForm *form);
    TMainForm *MainForm() const { return mainForm; }

    // The tray menu after the main window's settings.
    void UpdateContainerGUI();
    // The tray icon after the main window's connection and published status.
    void UpdateTrayStatus();

    // The size the window opens at until the user has left it at another: the Auto Responder page,
    // the tallest, fits without a scroll bar.
    static constexpr QSize DefaultSize{540, 700};
    // Where the window opens from the saved record (the window's area without the desktop's frame):
    // nothing when none was saved (the default size, placed by the desktop); else the saved area within
    // the minimum size and the screen's free area, moved onto that area when the screen it was on is
    // gone or smaller.
    static std::optional<QRect> SavedPlacement(const TXMLMainWindowType &saved, const QRect &screenArea);
    static void SavePlacement(const TXMLMainWindowType &record, const QRect &placement, bool maximized);
    // Tray icon click: show the window when hidden, else hide it.
    void CoolTrayIcon1Click();
    // "Open": show, restore and raise the window.
    void ShowFromTray();
    // Asked once at start: whether the window shows. Hidden only when StartHidden asks for it and a
    // tray shows the icon to bring it back; without a tray there would be no window and no icon.
    bool CoolTrayIcon1Startup() const;
    static bool ShowWindowAtStart(bool startHidden, bool trayAvailable);
    // The other copy's events.
    void ConnectSingleInstance(TSingleInstance &guard);
    void JvAppInstances1InstanceCreated();
    void JvAppInstances1CmdLineReceived(const QStringList &params);
    void JvAppInstances1InstanceDestroyed();

    bool ContainerWasVisible = false;
    TTrayIcon *CoolTrayIcon1;

Q_SIGNALS:
    // The window has closed (window button, "Exit", or close()) after its closing steps; the program ends.
    void CloseQuery();
    // The user minimized the window.
    void Minimized();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void ConnectTrayMenu();
    // The window's size and place for the user in force, and back into the settings at close.
    void RestorePlacement();
    void StorePlacement();
    void MinimizeToTray();
    // Runs a tray handler under the container's guard, which names the handler in the trace log.
    template <class Work> void GuardedTray(const char *handler, Work &&work);

    TMainForm *mainForm = nullptr;
    bool closingStepsDone = false;
    // The window has a place of the user's: restored from the settings, or shown in this run. A
    // window that stayed in the tray leaves the desktop to place it next time.
    bool placementKnown = false;
};
