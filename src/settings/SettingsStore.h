#pragma once
// The program-wide settings: the document loaded from Settings.xml (or a new one), the owner record
// in force, the scratch document of call, chat-message and contact records, and their saving.

#include "settings/Settings5.h"
#include "shell/TraceLog.h"

#include <QString>

#include <functional>

// Where Settings.xml is looked for, in this order. Saves go to the fixed path only.
struct TSettingsLocations {
    QString fixedPath; // in the program's settings folder
    QString barePath;  // "Settings.xml" in the directory the program was started in
    static TSettingsLocations Default();
};

enum class TOwnerChange {
    Kept,     // the owner in force already has that name: nothing was done
    Switched, // an existing owner record was put in force
    Created   // a new owner record was made and put in force
};

struct TOwnerSelection {
    TOwnerChange change = TOwnerChange::Kept;
    QString error; // a value could not be written; the steps went on
};

class TSettingsStore final : public TLogSwitch {
public:
    explicit TSettingsStore(TSettingsLocations locations = TSettingsLocations::Default());

    // Start-up load, before any window: the file at the fixed path, else the one in the current
    // directory, else a new document; and a fresh working document. Never fails.
    void Load();

    TXMLSettingsType SettingsRoot() const { return settingsRoot; }
    TXMLOwnerType CurrentOwner() const { return currentOwner; }
    // Same shape as the settings, never saved: CallStack, IMStack and the contact lists.
    TXMLSettingsType WorkingDocument() const { return workingDocument; }
    TXMLContactsListType ContactCache() const { return contactCache; }
    // Its entry 0 is the profile record.
    TXMLContactsListType SecondContactList() const { return secondContactList; }
    // The file the document in force was read from; empty for a new document.
    const QString &LoadedFrom() const { return loadedFrom; }

    // Writes the settings to the fixed path. Empty text on success, else the file and what went
    // wrong; the settings stay in memory and the next save tries again. A failure is also handed
    // to OnSaveFailed.
    QString SaveSettings();
    // The last save as the program ends (its failure is passed over); the views are released.
    void ExitSave();

    // Hears of every failed save: the file and why, and whether the user is to be told (the first
    // failure of the run only).
    std::function<void(const QString &problem, bool tellUser)> OnSaveFailed;

    // Puts the owner of a Skype user name in force: finds or creates the record (with its four tab
    // records and LastOwnerSkypeUsername). When the change is not Kept, the caller applies the owner's
    // settings (which saves), then empties the working stores and asks Skype for the friends list again.
    TOwnerSelection SelectOwner(const QString &userHandle);
    // Empties the contact cache, the CallStack and the IMStack: the records of the user before.
    void EmptyWorkingStores();

    // The trace log's switch: LogFile of the settings root, read anew each time.
    bool LogFile() const override { return settingsRoot.LogFile(); }
    void SetLogFile(bool on) override { settingsRoot.SetLogFile(on); }

private:
    bool TryLocation(const QString &path, TXMLSettingsType &fallback, QString &fallbackPath);
    QString Save();

    TSettingsLocations locations;
    TXMLSettingsType settingsRoot;
    TXMLOwnerType currentOwner;
    TXMLSettingsType workingDocument;
    TXMLContactsListType contactCache;
    TXMLContactsListType secondContactList;
    QString loadedFrom;
    // The file at the fixed path is not the one in force (damaged, or holding other owners): it is
    // copied aside before a save first replaces it.
    bool keepAside = false;
    bool failureTold = false;
};
