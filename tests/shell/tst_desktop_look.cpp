// How the windows follow the desktop: with a dark palette every text stays readable; at 125 % and
// 200 % scaling every window fits its screen and no text is cut; with another style or a larger font
// the page tabs and the toolbar stay whole; dialogs open over the window; values that cannot be edited
// are shown as text, and buttons look like buttons.

#include "DarkPalette.h"
#include "MainFormFixture.h"
#include "SampleDialogs.h"

#include "shell/DesktopLook.h"
#include "shell/PageKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <cmath>

namespace {

// The owner in advanced mode: every page is there.
void AdvancedOwner(TSettingsStore &settings) {
    // SetAdvancedMode is reached through CurrentOwner, so the owner has to be selected first.
    settings.SelectOwner(QStringLiteral("alice"));
    settings.CurrentOwner().SetAdvancedMode(true);
}

// Builds a label for a problem line from the class name plus the object name when there is one,
// e.g. "QLabel styled", or just "QLabel" when unnamed.
QString NameOf(const QWidget *widget) {
    const QString name = widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className()) +
           (name.isEmpty() ? QString() : QLatin1Char(' ') + name);
}

QString ShownText(const QWidget *widget) {
    // A TLinkLabel is checked before QLabel, so a link reports its Caption instead of the label's
    // own text. Widgets matching no case give an empty text, and TextControls then leaves them
    // out.
    if (const auto *link = qobject_cast<const TLinkLabel *>(widget)) return link->Caption();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) return label->text();
    if (const auto *imageLabel = qobject_cast<const TImageLabel *>(widget)) return imageLabel->Text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) return button->text();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget)) return edit->text();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget)) return edit->toPlainText();
    return {};
}

// Relative luminance from 0 for black to 1 for white: each channel is scaled to 0..1, made linear,
// and weighted by how bright it looks (green most, blue least). Pure white gives 0.2126 + 0.7152 +
// 0.0722 = 1.0.
double Luminance(QRgb pixel) {
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The contrast of a control's text as painted: the most common colour of its picture is the
// background, the colour that differs most from it is the text.
double PaintedContrast(QWidget *widget) {
    // grab paints the widget as the user sees it, so colours from a style sheet or rich text
    // count. RGB32 gives every pixel the same alpha, so one colour always hashes to one key.
    const QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    // The most frequent colour wins; because the test is strictly greater, a tie keeps whichever
    // the hash happened to yield first.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) std::tie(background, most) = std::pair(it.key(), it.value());
    const double base = Luminance(background);
    // Starts at 1.0, the ratio of a colour with itself, so a picture of a single colour returns
    // 1.0 and is reported as unreadable.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double other = Luminance(it.key());
        // Lighter plus 0.05 over darker plus 0.05: white on black gives 1.05 / 0.05 = 21. Edge
        // pixels between text and background are counted too, but the maximum picks the colour
        // farthest from the background.
        best = std::max(best, (std::max(base, other) + 0.05) / (std::min(base, other) + 0.05));
    }
    return best;
}

// The visible controls of a window that show a text.
QList<QWidget *> TextControls(QWidget *window) {
    QList<QWidget *> controls;
    // findChildren searches the whole subtree. Text that is only whitespace is treated as no text.
    for (QWidget *widget : window->findChildren<QWidget *>())
        if (widget->isVisibleTo(window) && !ShownText(widget).trimmed().isEmpty()) controls.append(widget);
    return controls;
}

// Readable text has at least the contrast asked of large text (3:1).
QStringList UnreadableTexts(QWidget *window) {
    QStringList problems;
    for (QWidget *widget : TextControls(window)) {
        // The contrast is measured once per control, and the text is only read again for the
        // report line.
        const double contrast = PaintedContrast(widget);
        if (contrast < 3.0)
            problems << QStringLiteral("%1 \"%2\": contrast %3")
                            .arg(NameOf(widget), ShownText(widget).left(40))
                            .arg(contrast, 0, 'f', 2);
    }
    return problems;
}

// A text is cut when its control is smaller than the text needs.
QStringList CutTexts(QWidget *window) {
    QStringList problems;
    for (QWidget *widget : TextControls(window)) {
        QSize needed;
        if (const auto *label = qobject_cast<QLabel *>(widget)) {
            // A wrapping label can take any width, so only its height at the current width is
            // checked, and the zero width never fails. Other labels must fit their size hint in
            // both directions.
            needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
        } else if (qobject_cast<QAbstractButton *>(widget)) {
            // A button counts as cut only below its minimum size hint, not its preferred size.
            needed = widget->hasHeightForWidth() ? QSize(0, widget->heightForWidth(widget->width()))
                                                 : widget->minimumSizeHint();
        } else {
            // Edit fields and other text controls are not measured here.
            continue;
        }
        // One pixel of slack for rounding: a width of 99 against a need of 100 passes (100 < 100
        // is false), while a need of 101 fails.
        if (widget->width() + 1 < needed.width() || widget->height() + 1 < needed.height())
            problems << QStringLiteral("%1 \"%2\": %3 x %4, needs %5 x %6")
                            .arg(NameOf(widget), ShownText(widget).left(40))
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(needed.width())
                            .arg(needed.height());
    }
    return problems;
}

// Tabs whose caption does not fit beside the picture where the style draws it, or that lie out of
// the bar's sight.
QStringList ClippedTabs(const QTabBar *bar) {
    QStringList problems;
    for (int index = 0; index < bar->count(); ++index) {
        // A hidden tab has no rect to measure.
        if (!bar->isTabVisible(index)) continue;
        // The option is filled in as the bar would fill it to paint this tab, so the style returns
        // the same text rect it draws into.
        QStyleOptionTab option;
        option.initFrom(bar);
        option.rect = bar->tabRect(index);
        option.text = bar->tabText(index);
        option.icon = bar->tabIcon(index);
        option.iconSize = bar->iconSize();
        option.shape = bar->shape();
        const QRect text = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &option, bar);
        // TextShowMnemonic leaves the '&' marker out of the width, as it is not drawn.
        const int needed = bar->fontMetrics().size(Qt::TextShowMnemonic, option.text).width();
        // A tab rect reaching past the bar means the tab has scrolled out of view, even when its
        // caption fits.
        if (text.width() < needed || !bar->rect().contains(option.rect))
            problems << QStringLiteral("tab \"%1\": caption room %2 of %3, tab %4..%5 in a bar of %6")
                            .arg(option.text)
                            .arg(text.width())
                            .arg(needed)
                            .arg(option.rect.left())
                            .arg(option.rect.right())
                            .arg(bar->width());
    }
    return problems;
}

// Toolbar items that did not fit and went into the bar's overflow menu.
QStringList OverflowedItems(QToolBar *bar) {
    QStringList problems;
    for (QAction *item : bar->actions())
        if (!item->isSeparator() && !bar->widgetForAction(item)->isVisible())
            problems << QStringLiteral("toolbar item \"%1\" is out of sight").arg(item->text());
    return problems;
}

// A style that wraps another, as a desktop's own style plugin does.
class TWrappingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
};

// A maximized window is the desktop's to place.
QStringList Outside(QWidget *window, const QRect &area) {
    // frameGeometry includes the window frame, so a title bar above the screen's top edge counts
    // as leaving it.
    if (window->isMaximized() || area.contains(window->frameGeometry())) return {};
    const QRect frame = window->frameGeometry();
    return {QStringLiteral("%1 at %2,%3 %4 x %5 leaves the screen")
                .arg(NameOf(window))
                .arg(frame.x())
                .arg(frame.y())
                .arg(frame.width())
                .arg(frame.height())};
}

// Run in a copy of this test on a scaled screen: the screen's free area, then every window that does
// not fit it or cuts a text, one line each.
int ReportFit() {
    // This runs in a child process instead of the tests, so initTestCase has not set the style; it
    // is set here. The dark palette is left unset, as only sizes are checked.
    QTextStream out(stdout);
    QApplication::setStyle(new TOrviStyle);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // This first line is the one windowsFitScaledScreens compares with the scaled screen size.
    out << "screen " << area.width() << 'x' << area.height() << '\n';
    TMainFormFixture fixture(AdvancedOwner);
    QWidget *window = fixture.form->window();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) out << "main window not shown\n";
    QTabWidget *pages = fixture.form->ElPageControl1;
    for (int index = 0; index < pages->count(); ++index) {
        pages->setCurrentIndex(index);
        // Lets the new page lay out before its sizes are read.
        QCoreApplication::processEvents();
        // Each problem is prefixed with the page's tab caption, so the parent's failure message
        // names the page.
        for (const QString &problem : Outside(window, area) + CutTexts(window))
            out << pages->tabText(index) << ": " << problem << '\n';
    }
    for (const auto &[name, dialog] : SampleDialogs(window)) {
        dialog->show();
        // A dialog that fails to show is written as a problem line, so the parent test fails on
        // it.
        if (!QTest::qWaitForWindowExposed(dialog.get())) out << name << ": not shown\n";
        for (const QString &problem : Outside(dialog.get(), area) + CutTexts(dialog.get()))
            out << name << ": " << problem << '\n';
        // Closed before the next dialog opens, so only one dialog is checked at a time.
        dialog->close();
    }
    // Always 0: problems go to the output, where the parent reads them as lines.
    return 0;
}

} // namespace

class TestDesktopLook : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void darkPaletteKeepsTextsReadable_data();
    void darkPaletteKeepsTextsReadable();
    void readableCheckCatchesAFixedColour();
    void controlsLookLikeWhatTheyDo();
    void dialogsOpenCentredOnTheWindow();
    void tabsAreDrawnWithTheApplicationsStyle_data();
    void tabsAreDrawnWithTheApplicationsStyle();
    void windowHoldsItsBarsWithALargerFont_data();
    void windowHoldsItsBarsWithALargerFont();
    void windowsFitScaledScreens_data();
    void windowsFitScaledScreens();
};

void TestDesktopLook::initTestCase() {
    // Every test runs in this style and palette; tests that change the style or font put these
    // back.
    QApplication::setStyle(new TOrviStyle);
    QApplication::setPalette(DarkPalette());
}

void TestDesktopLook::darkPaletteKeepsTextsReadable_data() {
    QTest::addColumn<QString>("window");
    // Row names are the page tab captions, which the test matches against tabText.
    for (const char *page : {"Web Presence", "Browser Sync", "Auto Responder", "Call Forwarding"})
        QTest::newRow(page) << QString::fromLatin1(page);
    // Dialogs built here only give the row names; the test builds its own set with the main window
    // as parent.
    for (const auto &[name, dialog] : SampleDialogs(nullptr))
        QTest::newRow(qPrintable(name)) << name;
}

void TestDesktopLook::darkPaletteKeepsTextsReadable() {
    QFETCH(QString, window);
    TMainFormFixture fixture(AdvancedOwner);
    QWidget *main = fixture.form->window();
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    QTabWidget *pages = fixture.form->ElPageControl1;
    QWidget *shown = main;
    TSampleDialogs dialogs = SampleDialogs(main);
    // The row name is matched against both page captions and dialog names. If neither matches, the
    // main window is checked on whatever page is current.
    for (int index = 0; index < pages->count(); ++index)
        if (pages->tabText(index) == window) pages->setCurrentIndex(index);
    for (const auto &[name, dialog] : dialogs)
        if (name == window) shown = dialog.get();
    if (shown != main) {
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
    }
    QCoreApplication::processEvents();
    // Without this guard, a window with no texts would pass the contrast check with nothing
    // checked.
    QVERIFY(!TextControls(shown).isEmpty());
    const QStringList problems = UnreadableTexts(shown);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// The check above sees a colour written into a control, in a style sheet or in its text.
void TestDesktopLook::readableCheckCatchesAFixedColour() {
    // Three labels on the dark palette: one with a fixed dark colour, one with a fixed white box
    // behind its text, and one that follows the palette. Only the first two may be reported.
    QWidget window;
    auto *styled = new QLabel(QStringLiteral("Fixed dark text"), &window);
    styled->setObjectName(QStringLiteral("styled"));
    styled->setStyleSheet(QStringLiteral("color: #202020"));
    auto *rich = new QLabel(QStringLiteral("<span style=\"background:#ffffff\">Light box</span>"), &window);
    rich->setObjectName(QStringLiteral("rich"));
    rich->move(0, 40);
    auto *plain = new QLabel(QStringLiteral("Palette text"), &window);
    plain->move(0, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QStringList problems = UnreadableTexts(&window);
    QCOMPARE(problems.size(), 2);
    QVERIFY(problems.at(0).contains(QStringLiteral("styled")) ||
            problems.at(1).contains(QStringLiteral("styled")));
    QVERIFY(problems.join(QLatin1Char(' ')).contains(QStringLiteral("rich")));
}

// Values that cannot be edited are text, not edit fields; buttons look like buttons.
void TestDesktopLook::controlsLookLikeWhatTheyDo() {
    TMainFormFixture fixture(AdvancedOwner);
    // The windows are never shown; findChildren looks through them anyway.
    QList<QWidget *> windows{fixture.form->window()};
    TSampleDialogs dialogs = SampleDialogs(fixture.form->window());
    for (const auto &[name, dialog] : dialogs)
        windows.append(dialog.get());
    QStringList fields;
    for (QWidget *window : windows) {
        for (const QLineEdit *edit : window->findChildren<QLineEdit *>())
            if (edit->isReadOnly()) fields << NameOf(edit);
        for (const QPlainTextEdit *edit : window->findChildren<QPlainTextEdit *>())
            if (edit->isReadOnly()) fields << NameOf(edit);
        for (const QPushButton *button : window->findChildren<QPushButton *>())
            if (button->isFlat()) fields << NameOf(button) + QStringLiteral(" is flat");
    }
    // Comparing against an empty list prints every offending name when the test fails, instead of
    // stopping at the first.
    QCOMPARE(fields, QStringList());
}

void TestDesktopLook::dialogsOpenCentredOnTheWindow() {
    TMainFormFixture fixture(AdvancedOwner);
    QWidget *main = fixture.form->window();
    // Moved away from the origin, so that a dialog opened at a fixed place does not match the
    // window's centre by chance.
    main->move(120, 60);
    main->show();
    QVERIFY(QTest::qWaitForWindowExposed(main));
    const QPoint centre = main->frameGeometry().center();
    QStringList elsewhere;
    for (const auto &[name, dialog] : SampleDialogs(main)) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QPoint offset = dialog->frameGeometry().center() - centre;
        // Up to 8 pixels of offset in total is allowed: (5, 3) passes, (6, 3) fails.
        if (offset.manhattanLength() > 8)
            elsewhere
                << QStringLiteral("%1 is %2,%3 off the centre").arg(name).arg(offset.x()).arg(offset.y());
        dialog->close();
    }
    QCOMPARE(elsewhere, QStringList());
}

void TestDesktopLook::tabsAreDrawnWithTheApplicationsStyle_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("Fusion") << "Fusion" << false;
    QTest::newRow("Windows") << "Windows" << false;
    QTest::newRow("Fusion inside a desktop style") << "Fusion" << true;
    QTest::newRow("Windows inside a desktop style") << "Windows" << true;
}

void TestDesktopLook::tabsAreDrawnWithTheApplicationsStyle() {
    QFETCH(QString, base);
    QFETCH(bool, wrapped);
    // create returns null for a style name that is not available, which fails the row here.
    QStyle *desktop = QStyleFactory::create(base);
    QVERIFY(desktop);
    // In the wrapped rows a QProxyStyle stands between TOrviStyle and the base style.
    QApplication::setStyle(new TOrviStyle(wrapped ? new TWrappingStyle(desktop) : desktop));
    // The guard restores the usual style even when a check returns early, so later rows and tests
    // are not drawn with this one.
    const auto restore = qScopeGuard([] { QApplication::setStyle(new TOrviStyle); });
    TMainFormFixture fixture(AdvancedOwner);
    QWidget *window = fixture.form->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QTabBar *bar = fixture.form->ElPageControl1->tabBar();
    // Measured and drawn by one style: the one every other control of the window follows.
    QCOMPARE(bar->style(), QApplication::style());
    const QStringList problems = ClippedTabs(bar);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestDesktopLook::windowHoldsItsBarsWithALargerFont_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 pt") << 9;
    QTest::newRow("12 pt") << 12;
    QTest::newRow("14 pt") << 14;
}

// At its first size the window shows every toolbar item and every page tab whole.
void TestDesktopLook::windowHoldsItsBarsWithALargerFont() {
    QFETCH(int, pointSize);
    // The font is set for the whole application, so the guard puts the old one back after each
    // row.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSize(pointSize);
    QApplication::setFont(larger);
    const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
    TMainFormFixture fixture(AdvancedOwner);
    QWidget *window = fixture.form->window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Lets the layouts react to the new font before the bars are measured.
    QCoreApplication::processEvents();
    const QStringList problems =
        OverflowedItems(fixture.form->TBToolbar1) + ClippedTabs(fixture.form->ElPageControl1->tabBar());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Holding the bars by growing wider than the screen's free area does not count as passing.
    QVERIFY(window->frameGeometry().width() <= QGuiApplication::primaryScreen()->availableGeometry().width());
}

void TestDesktopLook::windowsFitScaledScreens_data() {
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("factor");
    QTest::newRow("125 % on 1280 x 800") << QSize(1280, 800) << 1.25;
    QTest::newRow("200 % on 1920 x 1080") << QSize(1920, 1080) << 2.0;
}

void TestDesktopLook::windowsFitScaledScreens() {
    QFETCH(QSize, screen);
    QFETCH(double, factor);
    // The temporary directory lives until the test ends, so the config file still exists while the
    // child process runs.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // One screen at 96 dpi with a device pixel ratio of 1, so QT_SCALE_FACTOR alone sets the
    // scaling.
    config.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, "
                                "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                     .arg(screen.width())
                     .arg(screen.height())
                     .toUtf8());
    config.close();
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen:configfile=") + config.fileName());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
    // Makes main in the child process run ReportFit instead of the tests.
    environment.insert(QStringLiteral("ORVI_FIT_REPORT"), QStringLiteral("1"));
    copy.setProcessEnvironment(environment);
    // Its warnings go where this test's go; only the report is read.
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {});
    // Allows the child process up to 180000 ms, three minutes, to go through every page and
    // dialog.
    QVERIFY(copy.waitForFinished(180000));
    QCOMPARE(copy.exitCode(), 0);
    QStringList lines =
        QString::fromUtf8(copy.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    // The copy saw the scaled screen.
    QCOMPARE(lines.takeFirst(), QStringLiteral("screen %1x%2")
                                    .arg(qRound(screen.width() / factor))
                                    .arg(qRound(screen.height() / factor)));
    // Every line after the screen line is a problem, so any line left over fails the test.
    QVERIFY2(lines.isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
}

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Checked before the test runner starts, so the child process prints its report and exits
    // without running any test.
    if (qEnvironmentVariableIsSet("ORVI_FIT_REPORT")) return ReportFit();
    TestDesktopLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_look.moc"
