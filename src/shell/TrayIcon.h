#pragma once
// The tray icon with its menu. Falls back gracefully where the desktop has no tray: IsAvailable()
// tells the window whether hiding to the tray is safe. Its image and hint tell the user's state at a
// glance: the status the web shows, or a mark of its own while Orvi is not attached to Skype.

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

// What the tray icon shows: whether Orvi is attached to Skype and the status image the web shows
// (an index of OrviIcons::StatusImage, as the Web Presence page's "being shown as" label has it).
struct TTrayStatus {
    bool attached = false;
    int publishedImage = -1;
};

// The picture (a name for OrviIcons::Named) and the words the hint adds for a state.
struct TTrayLook {
    QString imageName;
    QString statusText;
    friend bool operator==(const TTrayLook &, const TTrayLook &) = default;
};
TTrayLook TrayLook(const TTrayStatus &status);

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject *parent = nullptr);
    ~TTrayIcon() override;

    // Whether the desktop shows tray icons at all.
    static bool IsAvailable();

    void Show();
    // The hint's own text; the status follows it in the tooltip.
    void SetHint(const QString &hint);
    QString Hint() const { return hint; }
    void ShowStatus(const TTrayStatus &status);
    // A passing message in the tray's balloon, as plain text.
    void ShowNotice(const QString &text);
    // What the icon shows now.
    const TTrayLook &Look() const { return look; }
    // Fills the "Change Web Status" submenu with the web-status items of the main window.
    void SetWebStatusActions(const QList<QAction *> &actions);

    QSystemTrayIcon *CoolTrayIcon1;
    QMenu *TBPopmnuTray;
    QAction *TBpopmnEnablePresence;
    QMenu *TBXChangeWebStatusmnu;
    QAction *TBpopmnAutoResponse;
    QAction *TBpopmnEnableCallNotify;
    QAction *TBpopmnEnableCallForwarding;
    QAction *TBpopmnOpen;
    QAction *TBpopmnExit;

Q_SIGNALS:
    // The icon was clicked with the left mouse button.
    void LeftClicked();

private:
    QAction *AddItem(const char *name, const QString &caption, bool checkable);
    void ShowLook();

    QString hint;
    TTrayLook look;

    std::unique_ptr<QMenu> menu; // a menu without a parent widget is owned here
};
