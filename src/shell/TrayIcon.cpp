#include "shell/TrayIcon.h"

#include "shell/Icons.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

#include <array>
#include <utility>

namespace {
// The status words written out, by the published status image.
constexpr std::array<std::pair<int, const char *>, 7> StatusWords{{
    {6, QT_TRANSLATE_NOOP("TTrayIcon", "Online")},
    {7, QT_TRANSLATE_NOOP("TTrayIcon", "Away")},
    {4, QT_TRANSLATE_NOOP("TTrayIcon", "Not Available")},
    {1, QT_TRANSLATE_NOOP("TTrayIcon", "Do Not Disturb")},
    {0, QT_TRANSLATE_NOOP("TTrayIcon", "Skype Me")},
    {3, QT_TRANSLATE_NOOP("TTrayIcon", "On a Call")},
    {5, QT_TRANSLATE_NOOP("TTrayIcon", "Offline")},
}};
constexpr int OfflineImage = 5;
} // namespace

TTrayLook TrayLook(const TTrayStatus &status) {
    if (!status.attached) return {QStringLiteral("notconnected"), TTrayIcon::tr("Not Connected to Skype")};
    // Nothing published yet, or an image that is no status: the web shows the user offline.
    for (const auto &[image, word] : StatusWords)
        if (image == status.publishedImage) return {OrviIcons::StatusImageName(image), TTrayIcon::tr(word)};
    return {OrviIcons::StatusImageName(OfflineImage), TTrayIcon::tr("Offline")};
}

TTrayIcon::TTrayIcon(QObject *parent)
    : QObject(parent), CoolTrayIcon1(new QSystemTrayIcon(this)), menu(std::make_unique<QMenu>()) {
    CoolTrayIcon1->setObjectName(QStringLiteral("CoolTrayIcon1"));
    TBPopmnuTray = menu.get();
    TBPopmnuTray->setObjectName(QStringLiteral("TBPopmnuTray"));

    TBpopmnEnablePresence = AddItem("TBpopmnEnablePresence", tr("Enable Presence"), true);
    TBXChangeWebStatusmnu = TBPopmnuTray->addMenu(tr("Change Web Status"));
    TBXChangeWebStatusmnu->setObjectName(QStringLiteral("TBXChangeWebStatusmnu"));
    TBpopmnAutoResponse = AddItem("TBpopmnAutoResponse", tr("Auto Response"), true);
    TBpopmnEnableCallNotify = AddItem("TBpopmnEnableCallNotify", tr("Enable Call Notify"), true);
    TBpopmnEnableCallForwarding = AddItem("TBpopmnEnableCallForwarding", tr("Enable Call Forwarding"), true);
    TBPopmnuTray->addSeparator();
    TBpopmnOpen = AddItem("TBpopmnOpen", tr("Open"), false);
    TBpopmnExit = AddItem("TBpopmnExit", tr("Exit"), false);

    CoolTrayIcon1->setContextMenu(TBPopmnuTray);
    hint = tr("Orvi Presence");
    ShowStatus({});
    connect(CoolTrayIcon1, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) Q_EMIT LeftClicked();
            });
}

TTrayIcon::~TTrayIcon() = default;

bool TTrayIcon::IsAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::Show() {
    CoolTrayIcon1->show();
}

void TTrayIcon::SetHint(const QString &text) {
    hint = text;
    ShowLook();
}

void TTrayIcon::ShowStatus(const TTrayStatus &status) {
    look = TrayLook(status);
    ShowLook();
}

void TTrayIcon::ShowNotice(const QString &text) {
    CoolTrayIcon1->showMessage(hint, text, QSystemTrayIcon::Information);
}

void TTrayIcon::ShowLook() {
    // The SVG itself, not a pixmap: the tray draws it at its own size and screen scale.
    CoolTrayIcon1->setIcon(OrviIcons::Named(look.imageName));
    CoolTrayIcon1->setToolTip(hint + QStringLiteral(" - ") + look.statusText);
}

void TTrayIcon::SetWebStatusActions(const QList<QAction *> &actions) {
    TBXChangeWebStatusmnu->clear();
    TBXChangeWebStatusmnu->addActions(actions);
}

QAction *TTrayIcon::AddItem(const char *name, const QString &caption, bool checkable) {
    QAction *item = TBPopmnuTray->addAction(caption);
    item->setObjectName(QLatin1String(name));
    item->setCheckable(checkable);
    return item;
}
