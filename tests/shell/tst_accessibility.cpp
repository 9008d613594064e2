// Every window can be worked from the keyboard and read by a screen reader: each control that takes
// input has an accessible name and can be reached with Tab, and each dialog has a default button and
// closes on Escape; none opens with its focus, and so a text caret, on a text that only reads.

#include "autorespond/AutoResponderPage.h"
#include "browser/BrowserPage.h"
#include "browser/FavoritesDialog.h"
#include "calls/CallForwardingPage.h"
#include "contacts/ContactPickerDialog.h"
#include "extras/GroupIMingfrm.h"
#include "extras/NewVersion.h"
#include "extras/SkypeProfilefrm.h"
#include "extras/StartUpSplashfrm.h"
#include "presence/WebPresencePage.h"
#include "shell/AboutBox.h"
#include "shell/MessageEditor.h"
#include "shell/PageKit.h"
#include "shell/TrayIcon.h"

#include "MainFormFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

enum class TWindow {
    WebPresence,
    BrowserSync,
    AutoResponder,
    CallForwarding,
    ContactPicker,
    NewVersion,
    SkypeProfile,
    StartUpSplash,
    GroupIMing,
    Favorites,
    About,
    MessageEditor,
    MessageBox
};

// Roles of the widgets a user works with: they count as controls even when they take no focus, so
// that one left out of the Tab order is found.
bool TakesInput(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::List:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTabList:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

// The widgets Tab stops at, in order, going round the window once from its first widget.
QList<QWidget *> TabStops(QWidget *window) {
    QList<QWidget *> stops;
    QWidget *widget = window;
    do {
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisibleTo(window) && widget->isEnabled())
            stops.append(widget);
        widget = widget->nextInFocusChain();
    } while (widget && widget != window);
    return stops;
}

QString Describe(QAccessibleInterface *control) {
    const QObject *object = control->object();
    QString text = object ? QString::fromLatin1(object->metaObject()->className()) + QLatin1Char(' ') +
                                object->objectName()
                          : QStringLiteral("item");
    const QString name = control->text(QAccessible::Name);
    if (!name.isEmpty()) text += QStringLiteral(" \"") + name + QLatin1Char('"');
    return text;
}

// Walks the shown part of the accessibility tree below control; the menu bar is left out, as it is
// reached with Alt and F10, not with Tab.
void Walk(QAccessibleInterface *control, const QList<QWidget *> &stops, QStringList &problems) {
    const QAccessible::State state = control->state();
    if (state.invisible || control->role() == QAccessible::MenuBar ||
        control->role() == QAccessible::ScrollBar)
        return;
    auto *widget = qobject_cast<QWidget *>(control->object());
    // Text that the mouse may select (a message box's) is read, not worked: it is no control unless
    // it asks for Tab.
    const bool clickSelectableText =
        control->role() == QAccessible::StaticText && widget && !(widget->focusPolicy() & Qt::TabFocus);
    const bool isControl = (state.focusable && !clickSelectableText) || TakesInput(control->role());
    if (isControl && control->text(QAccessible::Name).trimmed().isEmpty())
        problems << QStringLiteral("no name: ") + Describe(control);
    // A line edit's own icon buttons never take the focus in Qt: they show a picture beside the text.
    const bool partOfEdit = widget && qobject_cast<QLineEdit *>(widget->parentWidget());
    if (isControl && widget && !state.disabled && !partOfEdit) {
        QWidget *target = widget->focusProxy() ? widget->focusProxy() : widget;
        if (!stops.contains(target)) problems << QStringLiteral("not reached by Tab: ") + Describe(control);
    }
    for (int index = 0; index < control->childCount(); ++index)
        if (QAccessibleInterface *child = control->child(index)) Walk(child, stops, problems);
}

// Tab reads the window from top to bottom: it never goes back up past a whole control (a row's
// controls, side by side, may come in any height).
void CheckReadingOrder(QWidget *window, const QList<QWidget *> &stops, QStringList &problems) {
    const auto area = [window](QWidget *widget) {
        return QRect(widget->mapTo(window, QPoint()), widget->size());
    };
    for (qsizetype index = 1; index < stops.size(); ++index)
        if (area(stops.at(index)).bottom() < area(stops.at(index - 1)).top())
            problems << QStringLiteral("Tab goes up from ") +
                            Describe(QAccessible::queryAccessibleInterface(stops.at(index - 1))) +
                            QStringLiteral(" to ") +
                            Describe(QAccessible::queryAccessibleInterface(stops.at(index)));
}

QStringList ProblemsOf(QWidget *window) {
    QStringList problems;
    const QList<QWidget *> stops = TabStops(window);
    Walk(QAccessible::queryAccessibleInterface(window), stops, problems);
    CheckReadingOrder(window, stops, problems);
    return problems;
}

TContactChoices SomeContacts() {
    return {{QStringLiteral("Alice"), "alice", 2}, {QStringLiteral("Bob"), "bob", 4}};
}

std::unique_ptr<QDialog> MakeDialog(TWindow window) {
    switch (window) {
    case TWindow::ContactPicker: {
        auto picker = std::make_unique<TContactPickerDialog>(
            QStringLiteral("Select User"), QStringLiteral("Choose a contact"), SomeContacts());
        // OK is the default, and takes a name once one is typed.
        picker->edtSelectedUsername->setText(QStringLiteral("alice"));
        return picker;
    }
    case TWindow::NewVersion:
        return std::make_unique<TNewVersionBox>(TNewVersionRequest{
            QStringLiteral("New Version"), QStringLiteral("Orvi"), QStringLiteral("Version 2 is out"),
            QStringLiteral("https://example.org/download"), true});
    case TWindow::SkypeProfile: {
        TProfileWindow profile{QStringLiteral("Profile"),
                               {{QStringLiteral("FULL NAME: "), QStringLiteral("lblFullName2"),
                                 QStringLiteral("Alice"), TProfileRow::TLink::None},
                                {QStringLiteral("HOMEPAGE: "), QStringLiteral("lblHomepage2"),
                                 QStringLiteral("https://example.org"), TProfileRow::TLink::Web}},
                               [](const TProfileRow &) {}};
        return std::make_unique<TSkypeProfileForm>(profile);
    }
    case TWindow::StartUpSplash:
        return std::make_unique<TStartUpSplashForm>(
            TSplashRequest{TSplashKind::Welcome, QStringLiteral("Welcome"), QString()});
    case TWindow::GroupIMing: {
        TGroupPickRequest request;
        request.caption = QStringLiteral("Tell a Friend");
        request.header = QStringLiteral("Tell your friends");
        request.description = QStringLiteral("Pick the contacts to tell");
        request.contacts = SomeContacts();
        request.message = QStringLiteral("Have a look");
        request.showPoweredBy = true;
        request.poweredByCaption = QStringLiteral("Powered by Orvi");
        request.poweredByClicked = [] {};
        request.showDontShowAgain = true;
        return std::make_unique<TGroupIMingForm>(request);
    }
    case TWindow::Favorites:
        return std::make_unique<TRemoveFavoritesForm>(
            QStringList{QStringLiteral("https://example.org"), QStringLiteral("https://example.com")});
    case TWindow::About:
        return std::make_unique<TAboutBox>(TAboutRequest{
            QStringLiteral("About Orvi"), QStringLiteral("Orvi 1.0"), QStringLiteral("https://example.org")});
    case TWindow::MessageEditor:
        return std::make_unique<TMessageEditor>(QStringLiteral("Edit Auto-Respond Message"),
                                                QStringLiteral("Enter new message"), QStringLiteral("Away"));
    case TWindow::MessageBox:
        // As the prompts ask a question.
        return std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Orvi"),
                                             QStringLiteral("Are you sure?"),
                                             QMessageBox::Yes | QMessageBox::No);
    default:
        return {};
    }
}

QWidget *PageOf(TMainForm &form, TWindow window) {
    switch (window) {
    case TWindow::WebPresence:
        return form.ElTabPresence;
    case TWindow::BrowserSync:
        return form.ElTabOrviCommunity;
    case TWindow::AutoResponder:
        return form.ElTabAutoresponder;
    case TWindow::CallForwarding:
        return form.ElTabCallForwarding;
    default:
        return nullptr;
    }
}

} // namespace

Q_DECLARE_METATYPE(TWindow)

class TestAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QAccessible::setActive(true); }
    void mainWindowPage_data();
    void mainWindowPage();
    void dialog_data();
    void dialog();
    void trayMenu();
};

void TestAccessibility::mainWindowPage_data() {
    QTest::addColumn<TWindow>("page");
    QTest::newRow("Web Presence") << TWindow::WebPresence;
    QTest::newRow("Browser Sync") << TWindow::BrowserSync;
    QTest::newRow("Auto Responder") << TWindow::AutoResponder;
    QTest::newRow("Call Forwarding") << TWindow::CallForwarding;
}

// The window in advanced mode, with every page's tab shown, walked on each page in turn.
void TestAccessibility::mainWindowPage() {
    QFETCH(TWindow, page);
    TMainFormFixture fixture([](TSettingsStore &settings) {
        settings.SelectOwner(QStringLiteral("alice"));
        settings.CurrentOwner().SetAdvancedMode(true);
    });
    TMainForm &form = *fixture.form;
    QWidget *window = form.window();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const int index = form.ElPageControl1->indexOf(PageOf(form, page));
    QVERIFY(form.ElPageControl1->isTabVisible(index));
    form.ElPageControl1->setCurrentIndex(index);
    // Controls that wait for a choice on the page (a feature switched on, a contact picked) are
    // enabled here, so that Tab is checked to reach them once they are.
    for (QWidget *control : PageOf(form, page)->findChildren<QWidget *>())
        control->setEnabled(true);
    QCoreApplication::processEvents();
    const QStringList problems = ProblemsOf(window);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestAccessibility::dialog_data() {
    QTest::addColumn<TWindow>("window");
    QTest::newRow("contact picker") << TWindow::ContactPicker;
    QTest::newRow("new version") << TWindow::NewVersion;
    QTest::newRow("Skype profile") << TWindow::SkypeProfile;
    QTest::newRow("start-up splash") << TWindow::StartUpSplash;
    QTest::newRow("group picker") << TWindow::GroupIMing;
    QTest::newRow("remove favorites") << TWindow::Favorites;
    QTest::newRow("about") << TWindow::About;
    QTest::newRow("message editor") << TWindow::MessageEditor;
    QTest::newRow("message box") << TWindow::MessageBox;
}

// Each dialog is walked, has a default button that ends it, and is cancelled with Escape.
void TestAccessibility::dialog() {
    QFETCH(TWindow, window);
    const std::unique_ptr<QDialog> dialog = MakeDialog(window);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    const QStringList problems = ProblemsOf(dialog.get());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    const QWidget *first = QApplication::focusWidget();
    const bool readOnlyText = qobject_cast<const QLabel *>(first) && !qobject_cast<const TLinkLabel *>(first);
    QVERIFY2(first && !readOnlyText,
             qPrintable(first ? QStringLiteral("first focus on ") + first->objectName() : QString()));

    QPushButton *byDefault = nullptr;
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->isDefault() && button->isVisible()) byDefault = button;
    QVERIFY2(byDefault, "no default button");
    byDefault->click();
    QVERIFY2(!dialog->isVisible(), qPrintable(byDefault->text() + QStringLiteral(" is the default")));

    const std::unique_ptr<QDialog> cancelled = MakeDialog(window);
    cancelled->show();
    QVERIFY(QTest::qWaitForWindowExposed(cancelled.get()));
    QTest::keyClick(cancelled.get(), Qt::Key_Escape);
    QVERIFY(!cancelled->isVisible());
    // A message box answers with the button that Escape stands for.
    if (auto *box = qobject_cast<QMessageBox *>(cancelled.get()))
        QCOMPARE(box->standardButton(box->clickedButton()), QMessageBox::No);
    else
        QCOMPARE(cancelled->result(), int(QDialog::Rejected));
}

// The tray menu's entries, its web-status submenu included, are named for a screen reader.
void TestAccessibility::trayMenu() {
    TMainFormFixture fixture;
    TTrayIcon &tray = *fixture.container->CoolTrayIcon1;
    QMenu *menu = tray.TBPopmnuTray;
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QStringList problems;
    int named = 0;
    const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *item) {
        for (int index = 0; index < item->childCount(); ++index) {
            QAccessibleInterface *child = item->child(index);
            if (!child || child->state().invisible || child->role() == QAccessible::Separator) continue;
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                problems << QStringLiteral("no name: ") + Describe(child);
            else
                ++named;
            walk(child);
        }
    };
    walk(QAccessible::queryAccessibleInterface(menu));
    menu->hide();
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(named >= 3);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
