#pragma once
// The Skype profile window: a page asks for a user's profile, Skype is asked for the user's twenty
// properties, and one second later what has arrived (the contact cache stores the answers in the
// profile record) is shown. The fields are written by other people: they are shown as plain text,
// the home page is a link only when it is a web address, a phone number only when it is a number,
// and calling it goes through Skype after a question.

#include "extras/ExtrasPrompts.h"

#include <QByteArray>

#include <functional>

class QTimer;
class TPrompts;
class TScreenQueue;
class TSettingsStore;
class TSkypeControl;
class TTraceLog;
class TXMLUserType;
class TpvlUrl;

class TProfileDisplay {
public:
    static constexpr int DisplayDelayMs = 1000;

    // TimerDisplaySkypeProfile is the main window's; its timeout is connected by the window.
    TProfileDisplay(TSettingsStore &store, TTraceLog &log, TPrompts &prompts, TSkypeControl &skype,
                    TScreenQueue &screens, TpvlUrl &launcher, QTimer &TimerDisplaySkypeProfile);

    // Restores the program's window from the tray and brings it to the front.
    std::function<void()> BringToFront;

    // The page command's request: a new profile record for the name, its twenty properties asked
    // for, the display a second later. A name that may not go into a command is refused and logged.
    void ShowSkypeProfile(const QByteArray &name);
    // The timer's tick: the profile record in the profile window.
    void DisplaySkypeProfile();

    // The window's caption and rows for a profile record.
    static TProfileWindow Window(const TXMLUserType &user);
    // A click on a link row of the window.
    void Follow(const TProfileRow &row);

    // "19700412" as "1970/04/12"; Skype's 0 (no birthday) and an empty text as empty.
    static QString Birthday(const QString &value);
    // "de German" as "German": Skype puts the two-letter code first; a value without one stays whole.
    static QString WithoutCode(const QString &value);

private:
    TSettingsStore &store;
    TTraceLog &log;
    TPrompts &prompts;
    TSkypeControl &skype;
    TScreenQueue &screens;
    TpvlUrl &launcher;
    QTimer &timer;
};
