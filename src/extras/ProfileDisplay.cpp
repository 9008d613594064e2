/*
 * Asks Skype for a user's profile and later turns the stored answers into the profile window's
 * rows. ShowSkypeProfile resets the profile record, sends one request per property and starts the
 * shared timer. On the timer's tick, DisplaySkypeProfile queues a screen that reads the record
 * when its turn comes. Window maps each row definition through its getter and formatter, shortens
 * long values, and keeps a link only for a whole value that passes SafeLinks. Follow checks a
 * clicked row again before it opens a browser, or asks before it places a call.
 */
#include "extras/ProfileDisplay.h"

#include "extras/SafeLinks.h"
#include "extras/ScreenQueue.h"
#include "settings/SettingsStore.h"
#include "shell/Prompts.h"
#include "shell/TraceLog.h"
#include "skype/SkypeControl.h"
#include "skype/SkypeNames.h"
#include "sysutil/pvlUrl.h"

#include <QRegularExpression>
#include <QTimer>

namespace {
// The properties asked for, in this order.
constexpr TSkypeUserProperty Requested[] = {upHandle,      upDisplayname,
                                            upFullname,    upOnlineStatus,
                                            upBirthday,    upSex,
                                            upLanguage,    upCountry,
                                            upProvince,    upCity,
                                            upPhoneHome,   upPhoneOffice,
                                            upPhoneMobile, upHasCallEquipment,
                                            upBuddyStatus, upIsAuthorized,
                                            upIsBlocked,   upHomepage,
                                            upAbout,       upLastOnlineTimeStamp};

using TField = QString (TXMLUserType::*)() const;
using TFormat = QString (*)(const QString &);

// The formatter for rows shown as Skype sent them.
QString AsReceived(const QString &value) {
    return value;
}

// What a row shows at most. The fields are other people's texts of any length; a window of a few
// hundred characters a row is what a person reads, and laying out megabytes takes seconds.
constexpr int MaxShownLine = 256;
// The about text gets a larger window than the one-line fields.
constexpr int MaxShownAbout = 2000;

// One row of the window: the caption, the value label's object name, the getter that reads the
// record, the formatter, the kind of link the row may become, whether it shows, and how many
// characters it shows at most.
struct TRowDef {
    const char *caption;
    const char *valueName;
    TField field;
    TFormat format;
    TProfileRow::TLink link;
    bool visible;
    int maxShown = MaxShownLine;
};

constexpr auto None = TProfileRow::TLink::None;
constexpr auto Phone = TProfileRow::TLink::Phone;
constexpr auto Web = TProfileRow::TLink::Web;

// The rows in display order: twenty in all, the first thirteen shown and the last seven built but
// hidden.
const TRowDef Rows[] = {
    {"Skype HANDLE: ", "lblHandle2", &TXMLUserType::HANDLE, AsReceived, None, true},
    {"FULL NAME: ", "lblFullName2", &TXMLUserType::FULLNAME, AsReceived, None, true},
    {"BIRTHDAY: ", "lblBirthday2", &TXMLUserType::BIRTHDAY, TProfileDisplay::Birthday, None, true},
    {"SEX: ", "lblSex2", &TXMLUserType::SEX, AsReceived, None, true},
    {"LANGUAGE: ", "lblLanguage2", &TXMLUserType::LANGUAGE, TProfileDisplay::WithoutCode, None, true},
    {"COUNTRY: ", "lblCountry2", &TXMLUserType::COUNTRY, TProfileDisplay::WithoutCode, None, true},
    {"STATE/PROV: ", "lblProvince2", &TXMLUserType::PROVINCE, AsReceived, None, true},
    {"CITY: ", "lblCity2", &TXMLUserType::CITY, AsReceived, None, true},
    {"PHONE_HOME: ", "lblPhone_Home2", &TXMLUserType::PHONE_HOME, AsReceived, Phone, true},
    {"PHONE_OFFICE: ", "lblPhone_Office2", &TXMLUserType::PHONE_OFFICE, AsReceived, Phone, true},
    {"PHONE_MOBILE: ", "lblPhone_Mobile2", &TXMLUserType::PHONE_MOBILE, AsReceived, Phone, true},
    {"HOMEPAGE: ", "lblHomePage2", &TXMLUserType::HOMEPAGE, AsReceived, Web, true},
    {"ABOUT: ", "lblAbout2", &TXMLUserType::ABOUT, AsReceived, None, true, MaxShownAbout},
    {"HASCALLEQUIPMENT: ", "lblHasCallEquipment2", &TXMLUserType::HASCALLEQUIPMENT, AsReceived, None, false},
    {"BUDDYSTATUS: ", "lblBuddyStatus2", &TXMLUserType::BUDDYSTATUS, AsReceived, None, false},
    {"ISAUTHORIZED: ", "lblIsAuthorized2", &TXMLUserType::ISAUTHORIZED, AsReceived, None, false},
    {"ISBLOCKED: ", "lblIsBlocked2", &TXMLUserType::ISBLOCKED, AsReceived, None, false},
    {"DISPLAYNAME: ", "lblDisplayName2", &TXMLUserType::DISPLAYNAME, AsReceived, None, false},
    {"ONLINESTATUS: ", "lblOnlineStatus2", &TXMLUserType::ONLINESTATUS, AsReceived, None, false},
    {"Last Time Online: ", "lblLASTONLINETIMESTAMP2", &TXMLUserType::LASTONLINETIMESTAMP, AsReceived, None,
     false}};

// The value, or its first `maxShown` characters and a mark that says how many more there are.
QString Shown(const QString &value, int maxShown) {
    if (value.size() <= maxShown) return value;
    qsizetype kept = maxShown;
    // A surrogate pair is never split: if the last kept unit starts a pair, it goes too. For
    // example, 300 characters with maxShown 256 keep 256 and report 44 more, or keep 255 and
    // report 45 when unit 255 starts a pair.
    if (value.at(kept - 1).isHighSurrogate()) --kept;
    return value.left(kept) + QStringLiteral("... [%1 more characters not shown]").arg(value.size() - kept);
}

// Whether a row's value may become its kind of link; a row of kind None never may.
bool LinkAllowed(TProfileRow::TLink link, const QString &value) {
    switch (link) {
    case TProfileRow::TLink::Web:
        return SafeLinks::IsWebAddress(value);
    case TProfileRow::TLink::Phone:
        return SafeLinks::PhoneTarget(value).has_value();
    case TProfileRow::TLink::None:
        break;
    }
    return false;
}
} // namespace

TProfileDisplay::TProfileDisplay(TSettingsStore &store, TTraceLog &log, TPrompts &prompts,
                                 TSkypeControl &skype, TScreenQueue &screens, TpvlUrl &launcher,
                                 QTimer &TimerDisplaySkypeProfile)
    : store(store), log(log), prompts(prompts), skype(skype), screens(screens), launcher(launcher),
      timer(TimerDisplaySkypeProfile) {}

QString TProfileDisplay::Birthday(const QString &value) {
    static const QRegularExpression date(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("0")) return {};
    const QRegularExpressionMatch match = date.match(trimmed);
    // Any other form, such as "1970-04-12", is shown as received, untrimmed.
    if (!match.hasMatch()) return value;
    return match.captured(1) + QLatin1Char('/') + match.captured(2) + QLatin1Char('/') + match.captured(3);
}

QString TProfileDisplay::WithoutCode(const QString &value) {
    // Exactly two ASCII letters, one space and at least one more character: "de German" gives
    // "German", while "German" or "deu German" stays whole.
    static const QRegularExpression coded(QStringLiteral("^[A-Za-z]{2} (.+)$"));
    const QRegularExpressionMatch match = coded.match(value);
    return match.hasMatch() ? match.captured(1) : value;
}

void TProfileDisplay::ShowSkypeProfile(const QByteArray &name) {
    Guarded(log, [&] {
        // A refused name leaves the record and the timer as they were.
        if (const QString problem = CommandNameProblem(name); !problem.isEmpty()) {
            log.WriteLog(QStringLiteral("ShowSkypeProfile: not asked, ") + problem);
            return;
        }
        // The record is in place before the first request: Skype answers inside the send.
        const TXMLContactsListType profile = store.SecondContactList();
        profile.Clear();
        profile.Add().SetHANDLE(QString::fromUtf8(name));
        for (const TSkypeUserProperty property : Requested)
            skype.GetUserProperty(name, property);
        // Each request restarts the same single-shot timer, so requests in quick succession lead
        // to one display, a second after the last request.
        timer.setSingleShot(true);
        timer.start(DisplayDelayMs);
    });
}

void TProfileDisplay::DisplaySkypeProfile() {
    Guarded(log, [&] {
        timer.stop();
        screens.Show([this] {
            // The record is read when the screen's turn comes, not when the screen was queued, so
            // answers that arrived meanwhile are shown; with no record nothing is shown.
            const std::optional<TXMLUserType> user = store.SecondContactList().Item(0);
            if (!user) return;
            TProfileWindow window = Window(*user);
            window.follow = [this](const TProfileRow &row) { Follow(row); };
            // The program's window is brought to the front both before the profile window opens
            // and after it closes.
            if (BringToFront) BringToFront();
            prompts.ShowSkypeProfile(window);
            if (BringToFront) BringToFront();
        });
    });
}

TProfileWindow TProfileDisplay::Window(const TXMLUserType &user) {
    TProfileWindow window;
    window.caption = QStringLiteral("Skype Profile for: ") + user.HANDLE();
    for (const TRowDef &def : Rows) {
        TProfileRow row;
        row.caption = QString::fromLatin1(def.caption);
        row.valueName = QString::fromLatin1(def.valueName);
        // The getter is called on the record and the formatter applied before the value is cut to
        // its length.
        const QString value = def.format((user.*def.field)());
        row.value = Shown(value, def.maxShown);
        // A cut address or number is not the one its owner gave.
        const bool whole = row.value.size() == value.size();
        // A row keeps its kind of link only when the whole value is shown and passes the check for
        // that kind.
        row.link = whole && LinkAllowed(def.link, row.value) ? def.link : TProfileRow::TLink::None;
        row.visible = def.visible;
        window.rows.append(row);
    }
    return window;
}

void TProfileDisplay::Follow(const TProfileRow &row) {
    Guarded(log, [&] {
        // The value is checked again here instead of relying on the row's mark, and the browser
        // gets the address trimmed, as IsWebAddress tested it.
        if (row.link == TProfileRow::TLink::Web && SafeLinks::IsWebAddress(row.value)) {
            launcher.Url = row.value.trimmed();
            launcher.LaunchDefaultBrowser();
            return;
        }
        if (row.link != TProfileRow::TLink::Phone) return;
        // The number is rebuilt from the text as "+" and digits, and it must also be a name that a
        // command may carry.
        const std::optional<QByteArray> target = SafeLinks::PhoneTarget(row.value);
        if (!target || !IsCommandSafeName(*target)) return;
        // Nothing is called until the user says yes; a no ends the click without a log line.
        if (!prompts.Confirm(QStringLiteral("Skype Profile"),
                             QStringLiteral("Call %1 with Skype?").arg(QString::fromLatin1(*target))))
            return;
        log.WriteLog(QStringLiteral("Skype Profile: calling ") + QString::fromLatin1(*target));
        skype.PlaceCall(*target);
    });
}
