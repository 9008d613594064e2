#pragma once
// Where the presence server keeps each user's latest status. Users are keyed by their case-folded name.

#include <QDateTime>
#include <QString>

#include <memory>

struct TPresenceEntry {
    QString name; // as last sent
    int code = 0;
    QDateTime time;
};

struct TPresenceLookup {
    enum Result { Found, Absent, Failed };
    Result result = Absent;
    TPresenceEntry entry; // when found
};

class TPresenceStore {
public:
    virtual ~TPresenceStore() = default;
    // False when the status could not be kept; the user's previous status then stays as it was.
    virtual bool Save(const QString &key, const TPresenceEntry &entry) = 0;
    virtual TPresenceLookup Find(const QString &key) = 0;
    // Why the last call failed, for the log.
    virtual QString LastError() const = 0;
};

struct TStoreSettings {
    // A file for SQLite (":memory:" keeps nothing across runs), or postgresql://user@host:port/db.
    QString database;
    QString passwordFile; // PostgreSQL only; empty: PGPASSWORD or libpq's own password file
};

// The database as it may be shown in a log: an address without its password.
QString ShownDatabase(const QString &database);

// The store the settings name, its schema made or checked; null with the reason in error when it
// cannot be used.
std::unique_ptr<TPresenceStore> OpenPresenceStore(const TStoreSettings &settings, QString &error);
