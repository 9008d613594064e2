/*
 * Small widgets the pages share, and two layout helpers. A link label shows its caption as one
 * escaped link and emits Clicked when that link is followed; an elided label keeps the full text
 * and recomputes the shortened text each time it is resized; an image label paints an optional
 * 16-pixel icon and a line of text itself; and a check box wraps its caption and reports a height
 * for each width. MakeScrollingPage gives a page a scroll area and returns the widget the caller
 * fills, and LetTabReachToolButtons puts a tool bar's buttons into the Tab order.
 */
#include "shell/PageKit.h"

#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Side of the icon square and the gap after it, in pixels: with an image, ImageWidth is 16 + 4 =
// 20.
constexpr int ImageSize = 16;
constexpr int ImageGap = 4;
} // namespace

TLinkLabel::TLinkLabel(const QString &caption, QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Any activated link emits Clicked; the fixed href is never read.
    connect(this, &QLabel::linkActivated, this, [this] { Q_EMIT Clicked(); });
    SetCaption(caption);
}

void TLinkLabel::SetCaption(const QString &text) {
    caption = text;
    // The caption is escaped, so "A&B" becomes "A&amp;B" and shows as typed instead of being read
    // as markup.
    setText(QStringLiteral("<a href=\"orvi:link\">%1</a>").arg(text.toHtmlEscaped()));
    setAccessibleName(text);
    // An empty link has nothing to follow: Tab passes it by.
    setFocusPolicy(text.isEmpty() ? Qt::NoFocus : Qt::StrongFocus);
}

TElidedLabel::TElidedLabel(const QString &text, QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // An Ignored horizontal policy lets a layout make the label narrower than its text; Elide then
    // shortens the text to the width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    SetFullText(text);
}

void TElidedLabel::SetFullText(const QString &text) {
    fullText = text;
    // A screen reader reads the whole text, not what fits.
    setAccessibleName(text);
    Elide();
}

QSize TElidedLabel::minimumSizeHint() const {
    // The narrowest it may get is one ellipsis wide, one line high.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")), QLabel::minimumSizeHint().height()};
}

void TElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    Elide();
}

void TElidedLabel::Elide() {
    // Line breaks would make a second line; the width is what is left inside the margins.
    const QString line = QString(fullText).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Before the first layout the room can be zero or less; the unshortened line is shown until a
    // resize gives a real width.
    const int room = contentsRect().width() - 2 * margin();
    setText(room > 0 ? fontMetrics().elidedText(line, Qt::ElideRight, room) : line);
}

TImageLabel::TImageLabel(const QString &text, QWidget *parent) : QWidget(parent), text(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void TImageLabel::SetText(const QString &value) {
    text = value;
    setAccessibleName(value);
    updateGeometry();
    update();
}

void TImageLabel::SetImage(const QIcon &value) {
    image = value;
    updateGeometry();
    update();
}

void TImageLabel::SetElided(bool value) {
    elided = value;
    updateGeometry();
    update();
}

int TImageLabel::ImageWidth() const {
    return image.isNull() ? 0 : ImageSize + ImageGap;
}

// Example: with an image, text 60 px wide and a font 13 px high, the hint is 20 + 60 + 2 = 82 by
// max(16, 13) + 2 = 18; the 2 matches the 1-pixel inset on each side in paintEvent.
QSize TImageLabel::sizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    return {ImageWidth() + metrics.horizontalAdvance(text) + 2, qMax(ImageSize, metrics.height()) + 2};
}

QSize TImageLabel::minimumSizeHint() const {
    // Unelided, the label cannot shrink below its full text; elided, it can shrink down to the
    // image and one ellipsis.
    if (!elided) return sizeHint();
    return {ImageWidth() + fontMetrics().horizontalAdvance(QStringLiteral("…")) + 2, sizeHint().height()};
}

void TImageLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    QRect area = rect().adjusted(1, 1, -1, -1);
    if (!image.isNull()) {
        const QRect imageRect(area.left(), area.center().y() - ImageSize / 2 + 1, ImageSize, ImageSize);
        // The icon's disabled mode is drawn while the widget is disabled, just as the text takes
        // the disabled palette below.
        image.paint(&painter, imageRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        area.setLeft(area.left() + ImageWidth());
    }
    const QString shown = elided ? fontMetrics().elidedText(text, Qt::ElideRight, area.width()) : text;
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

TWrapCheckBox::TWrapCheckBox(const QString &text, QWidget *parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width in the policy makes layouts call heightForWidth, so a narrow box grows to
    // as many lines as its caption needs.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Horizontal room taken by the box and the spacing before the caption, both asked of the current
// style.
int TWrapCheckBox::IndicatorSpace() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

QSize TWrapCheckBox::sizeHint() const {
    // The preferred size puts the whole caption on one line.
    const int width = IndicatorSpace() + fontMetrics().horizontalAdvance(text()) + 2;
    return {width, heightForWidth(width)};
}

QSize TWrapCheckBox::minimumSizeHint() const {
    // Example: for "Launch on startup" the widest word is "startup", so the box can narrow until
    // each word sits on its own line, but never below that word's width.
    int widestWord = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widestWord = qMax(widestWord, fontMetrics().horizontalAdvance(word));
    // The height follows the width the layout gives (heightForWidth); the least is one line.
    return {IndicatorSpace() + widestWord + 2, sizeHint().height()};
}

int TWrapCheckBox::heightForWidth(int width) const {
    // At least 1 pixel of wrap width, so a very narrow box still gives boundingRect a positive
    // rectangle; the result is never lower than a plain check box.
    const QRect bounds(0, 0, qMax(1, width - IndicatorSpace() - 2), QWIDGETSIZE_MAX);
    const int textHeight = fontMetrics().boundingRect(bounds, Qt::TextWordWrap, text()).height();
    return qMax(textHeight, QCheckBox::sizeHint().height()) + 2;
}

void TWrapCheckBox::paintEvent(QPaintEvent *) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The box sits beside the first line of the caption.
    const int indicatorHeight = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
    const int lineHeight = fontMetrics().height();
    QStyleOptionButton indicator = option;
    indicator.rect = QRect(0, 1 + qMax(0, (lineHeight - indicatorHeight) / 2),
                           style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this), indicatorHeight);
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, indicator);
    const QRect textRect = rect().adjusted(IndicatorSpace(), 1, -1, -1);
    painter.drawItemText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(),
                         text(), QPalette::WindowText);
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The focus frame follows the wrapped caption's own bounds, one pixel wider on each side,
        // not the whole widget.
        focus.rect = fontMetrics().boundingRect(textRect, Qt::TextWordWrap, text()).adjusted(-1, 0, 1, 0);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// Installs a zero-margin layout on page holding a frameless scroll area, and returns a new content
// widget for the caller to fill. With widgetResizable the content follows the area's width, and
// the horizontal bar appears only when the content's minimum width does not fit.
QWidget *MakeScrollingPage(QWidget *page) {
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes straight to the page's controls, and the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return content;
}

void LetTabReachToolButtons(QToolBar *bar) {
    // Only widgets that are QToolButton get Tab focus; separators and other widgets in the bar are
    // passed over.
    for (QAction *action : bar->actions())
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            button->setFocusPolicy(Qt::TabFocus);
}
