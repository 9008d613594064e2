/*
 * Loads, holds and saves the settings document. Load tries each location through TryLocation and
 * falls back to the first file that loaded without a matching owner, or to a new document. It then
 * builds a fresh working document, whose first two owners supply the contact cache and the second
 * contact list. Save copies a foreign or damaged file at the fixed path aside once, before the
 * first overwrite; SaveSettings adds the once-per-run user notice. SelectOwner switches to or
 * creates owner records, and EmptyWorkingStores clears the working records.
 */
#include "settings/SettingsStore.h"

#include "shell/AppPaths.h"
#include "sysutil/SaveFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {
const QString FileName = QStringLiteral("Settings.xml");

QString Absolute(const QString &path) {
    return QFileInfo(path).absoluteFilePath();
}

// Keeps a file that is about to be replaced beside it as "<name>.bad-<date>".
QString CopyAside(const QString &path) {
    QFile file(path);
    // A file that does not exist counts as kept (empty text), so the save goes on; one that exists
    // but cannot be opened blocks the save with its error.
    if (!file.open(QIODevice::ReadOnly)) return file.exists() ? file.errorString() : QString();
    const QByteArray bytes = file.readAll();
    // The stamp reaches milliseconds, so copies made within one second get different names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return SaveFileAtomically(path + QStringLiteral(".bad-") + stamp, bytes);
}
} // namespace

TSettingsLocations TSettingsLocations::Default() {
    return {AppPaths::SettingsFolder() + QLatin1Char('/') + FileName, FileName};
}

TSettingsStore::TSettingsStore(TSettingsLocations locations) : locations(std::move(locations)) {}

// One attempt: the file loads and has an owner named by LastOwnerSkypeUsername. A file that loads
// without one is remembered, so that its owners are kept when no attempt succeeds.
bool TSettingsStore::TryLocation(const QString &path, TXMLSettingsType &fallback, QString &fallbackPath) {
    const TSettingsLoad load = LoadSettings(path);
    if (load.root.IsNull()) return false;
    const TXMLOwnerTypeList owners = load.root.Owner();
    // Item gives no value for an index outside the list, so an owner name that matches no record
    // leads to the fallback branch.
    const auto owner = owners.Item(owners.IndexOfOwner(load.root.LastOwnerSkypeUsername()));
    if (!owner) {
        // Only the first such file is remembered, so a fixed-path file wins over the bare one.
        if (fallback.IsNull()) {
            fallback = load.root;
            fallbackPath = path;
        }
        return false;
    }
    settingsRoot = load.root;
    currentOwner = *owner;
    loadedFrom = path;
    return true;
}

void TSettingsStore::Load() {
    // The settings folder is made up front, so a later save to the fixed path has a directory.
    QDir().mkpath(QFileInfo(locations.fixedPath).absolutePath());
    QStringList paths{locations.fixedPath};
    // When started in the settings folder, both paths name one file, which is then tried only
    // once.
    if (Absolute(locations.barePath) != Absolute(locations.fixedPath)) paths << locations.barePath;

    TXMLSettingsType fallback;
    QString fallbackPath;
    // any_of stops at the first success, so the bare path is not read when the fixed path
    // succeeds.
    const bool found = std::any_of(paths.begin(), paths.end(), [&](const QString &path) {
        return TryLocation(path, fallback, fallbackPath);
    });
    if (!found) {
        // A file that loads keeps its owners: its first one is put in force, or a new one if it has none.
        settingsRoot = fallback.IsNull() ? NewSettings() : fallback;
        loadedFrom = fallbackPath;
        const TXMLOwnerTypeList owners = settingsRoot.Owner();
        currentOwner = owners.Count() > 0 ? *owners.Item(0) : owners.Add();
    }
    // An empty or missing fixed file (size 0) needs no copy.
    keepAside = loadedFrom != locations.fixedPath && QFileInfo(locations.fixedPath).size() > 0;

    workingDocument = NewSettings();
    // Each Owner().Add() appends a new owner, so the two lists belong to the first and second
    // owners.
    contactCache = workingDocument.Owner().Add().ContactsList();
    secondContactList = workingDocument.Owner().Add().ContactsList();
}

QString TSettingsStore::Save() {
    // Before Load or after ExitSave, nothing is written and success is reported.
    if (settingsRoot.IsNull()) return QString();
    const QString &path = locations.fixedPath;
    if (keepAside) {
        const QString error = CopyAside(path);
        if (!error.isEmpty()) // never replace a file that could not be kept
            return QStringLiteral("%1: its copy could not be kept aside: %2").arg(path, error);
        // Stays true when the copy fails, so the next save tries the copy again.
        keepAside = false;
    }
    const QString error = SaveSettingsFile(settingsRoot, path);
    return error.isEmpty() ? QString() : path + QStringLiteral(": ") + error;
}

QString TSettingsStore::SaveSettings() {
    const QString problem = Save();
    if (problem.isEmpty()) return problem;
    // Only the first failure of the run gets tellUser true, because exchange returns the earlier
    // value.
    const bool tellUser = !std::exchange(failureTold, true);
    if (OnSaveFailed) OnSaveFailed(problem, tellUser);
    return problem;
}

void TSettingsStore::ExitSave() {
    Save(); // nobody is left to tell
    // Each view keeps its document alive, so every view is dropped here.
    contactCache = secondContactList = TXMLContactsListType();
    currentOwner = TXMLOwnerType();
    settingsRoot = workingDocument = TXMLSettingsType();
}

TOwnerSelection TSettingsStore::SelectOwner(const QString &userHandle) {
    TOwnerSelection result;
    if (settingsRoot.IsNull()) return {TOwnerChange::Kept, QStringLiteral("no settings loaded")};
    if (SameText(currentOwner.SkypeHandle(), userHandle)) return result;

    const TXMLOwnerTypeList owners = settingsRoot.Owner();
    if (const auto existing = owners.Item(owners.IndexOfOwner(userHandle))) {
        currentOwner = *existing;
        result.change = TOwnerChange::Switched;
    } else {
        currentOwner = owners.Add();
        result.change = TOwnerChange::Created;
        bool written =
            currentOwner.SetSkypeHandle(userHandle) && settingsRoot.SetLastOwnerSkypeUsername(userHandle);
        for (const char *tab :
             {"ElTabPresence", "ElTabAutoresponder", "ElTabCallForwarding", "ElTabOrviCommunity"}) {
            const TXMLOrviTabType record = currentOwner.OrviTabs().Add();
            // written stands last, so each tab record is still filled after an earlier failure.
            written = record.SetVisible(true) && record.SetTabName(QLatin1String(tab)) && written;
        }
        // The new record stays in force even when this error is set.
        if (!written) result.error = QStringLiteral("the user name cannot be stored: %1").arg(userHandle);
    }
    return result;
}

void TSettingsStore::EmptyWorkingStores() {
    contactCache.Clear();
    workingDocument.CallStack().Clear();
    workingDocument.IMStack().Clear();
}
