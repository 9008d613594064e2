#pragma once
// The program's look on top of the desktop's style. Dialog buttons carry no pictures: where the
// desktop has no icon theme, Qt would put its own fallback pictures (coloured balls, arrows) beside
// the program's icons. The standard message pictures come from the program's one icon set.

#include <QProxyStyle>

class TOrviStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over the given style, or over the desktop's own when none is given (takes ownership).
    explicit TOrviStyle(QStyle *desktop = nullptr) : QProxyStyle(desktop) {}

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
