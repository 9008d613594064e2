/*
 * Answers two of the desktop style's queries itself and passes every other one to the style
 * beneath: dialog button boxes get no button pictures, and the four standard message box pictures
 * come from MessageBoxIcon with the matching prompt icon.
 */
#include "shell/DesktopLook.h"

#include "shell/QtPrompts.h"

int TOrviStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                          QStyleHintReturn *returnData) const {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon TOrviStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                               const QWidget *widget) const {
    switch (standardIcon) {
    case SP_MessageBoxInformation:
        return MessageBoxIcon(TPrompts::TIcon::Information);
    case SP_MessageBoxWarning:
        return MessageBoxIcon(TPrompts::TIcon::Warning);
    case SP_MessageBoxCritical:
        return MessageBoxIcon(TPrompts::TIcon::Error);
    case SP_MessageBoxQuestion:
        return MessageBoxIcon(TPrompts::TIcon::Question);
    default:
        // Every other standard picture still comes from the desktop style.
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    }
}
