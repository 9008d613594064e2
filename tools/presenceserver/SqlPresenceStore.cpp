#include "PresenceStore.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <functional>
#include <optional>

namespace {

// Each entry brings the schema from the version of its index to the next one.
const QStringList Migrations[] = {
    {QStringLiteral("CREATE TABLE presence (user_key TEXT PRIMARY KEY, name TEXT NOT NULL, "
                    "code INTEGER NOT NULL, updated BIGINT NOT NULL)")},
};
constexpr int SchemaVersion = int(std::size(Migrations));

// Both SQLite (3.24 on) and PostgreSQL (9.5 on) understand this upsert.
const auto Upsert = QStringLiteral(
    "INSERT INTO presence (user_key, name, code, updated) VALUES (?, ?, ?, ?) ON CONFLICT (user_key) "
    "DO UPDATE SET name = excluded.name, code = excluded.code, updated = excluded.updated");
const auto Select = QStringLiteral("SELECT name, code, updated FROM presence WHERE user_key = ?");

// After a failed attempt to connect, requests are answered at once for this long before the next attempt,
// so that a database that is gone does not hold up every request with a connection time-out.
constexpr int ReconnectPauseMs = 1000;

struct TConnection {
    QString driver;
    QString database;
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;

    bool IsPostgres() const { return driver == QLatin1String("QPSQL"); }
    bool IsFile() const { return !IsPostgres() && database != QLatin1String(":memory:"); }
};

QString ErrorText(const QSqlError &error) {
    return error.text().simplified();
}

class TSqlPresenceStore final : public TPresenceStore {
public:
    explicit TSqlPresenceStore(TConnection connection) : connection(std::move(connection)) {}
    ~TSqlPresenceStore() override { Close(); }

    // Connects and makes or checks the schema; the reason when that failed.
    QString Open() {
        connected = Connect();
        return connected ? QString() : error;
    }

    bool Save(const QString &key, const TPresenceEntry &entry) override {
        return Attempt([&] {
            upsert->bindValue(0, key);
            upsert->bindValue(1, entry.name);
            upsert->bindValue(2, entry.code);
            upsert->bindValue(3, entry.time.toMSecsSinceEpoch());
            return Run(*upsert);
        });
    }

    TPresenceLookup Find(const QString &key) override {
        TPresenceLookup lookup;
        const bool done = Attempt([&] {
            select->bindValue(0, key);
            if (!Run(*select)) return false;
            lookup.result = select->next() ? TPresenceLookup::Found : TPresenceLookup::Absent;
            if (lookup.result == TPresenceLookup::Found)
                lookup.entry = {select->value(0).toString(), select->value(1).toInt(),
                                QDateTime::fromMSecsSinceEpoch(select->value(2).toLongLong(), Qt::UTC)};
            select->finish();
            return true;
        });
        if (!done) lookup.result = TPresenceLookup::Failed;
        return lookup;
    }

    QString LastError() const override { return error; }

private:
    // A database server that restarted has dropped this connection: a step that fails is tried once more
    // over a new one. A file has no connection to lose; there the fault is the disk's.
    bool Attempt(const std::function<bool()> &step) {
        if (connected && step()) return true;
        if (!connection.IsPostgres() || !pause.hasExpired()) return false; // with the error of the last try
        connected = Connect();
        if (!connected) pause.setRemainingTime(ReconnectPauseMs);
        return connected && step();
    }

    bool Run(QSqlQuery &query) {
        if (query.exec()) return true;
        error = ErrorText(query.lastError());
        return false;
    }

    bool Exec(const QString &statement) {
        QSqlQuery query(db);
        if (query.exec(statement)) return true;
        error = ErrorText(query.lastError());
        return false;
    }

    bool Connect() {
        Close();
        db = QSqlDatabase::addDatabase(connection.driver, ConnectionName);
        db.setDatabaseName(connection.database);
        db.setHostName(connection.host);
        db.setPort(connection.port);
        db.setUserName(connection.user);
        db.setPassword(connection.password);
        db.setConnectOptions(connection.options);
        if (!db.open()) {
            error = ErrorText(db.lastError());
            return false;
        }
        if (!Tune() || !MakeSchema()) return false;
        upsert.emplace(db);
        select.emplace(db);
        if (upsert->prepare(Upsert) && select->prepare(Select)) return true;
        error = ErrorText(upsert->lastError().isValid() ? upsert->lastError() : select->lastError());
        return false;
    }

    // PostgreSQL: making the schema each time a connection starts is not worth a notice in the log.
    // A file: in write-ahead mode, readers never wait for a writer, and a commit needs no sync of its own
    // (a crash of the machine may lose the last updates, never the file).
    bool Tune() {
        if (connection.IsPostgres()) return Exec(QStringLiteral("SET client_min_messages = warning"));
        if (!connection.IsFile()) return true;
        QSqlQuery mode(db);
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !mode.next()) {
            error = ErrorText(mode.lastError());
            return false;
        }
        if (mode.value(0).toString() != QLatin1String("wal")) {
            error = QStringLiteral("the file cannot be put in write-ahead mode");
            return false;
        }
        return Exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }

    // Makes the schema, or brings it up to date, in one transaction that also proves the store can be
    // written to: a store that cannot is refused now, not at the first update.
    bool MakeSchema() {
        const bool made =
            Exec(connection.IsPostgres() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")) &&
            // Processes that start together over one new database make it one after another.
            (!connection.IsPostgres() || Exec(QStringLiteral("SELECT pg_advisory_xact_lock(746)"))) &&
            Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS presence_schema (version INTEGER NOT NULL)")) &&
            Migrate() && Exec(QStringLiteral("COMMIT"));
        if (!made) {
            const QString reason = error;
            Exec(QStringLiteral("ROLLBACK"));
            error = reason;
        }
        return made;
    }

    bool Migrate() {
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("SELECT max(version) FROM presence_schema")) || !query.next()) {
            error = ErrorText(query.lastError());
            return false;
        }
        const int version = query.value(0).toInt(); // null in a new store: 0
        query.finish();
        if (version > SchemaVersion) {
            error = QStringLiteral("the store has schema version %1, newer than this server's %2")
                        .arg(version)
                        .arg(SchemaVersion);
            return false;
        }
        for (int step = version; step < SchemaVersion; ++step)
            for (const QString &statement : Migrations[step])
                if (!Exec(statement)) return false;
        if (version == 0)
            return Exec(
                QStringLiteral("INSERT INTO presence_schema (version) VALUES (%1)").arg(SchemaVersion));
        return Exec(QStringLiteral("UPDATE presence_schema SET version = %1").arg(SchemaVersion));
    }

    void Close() {
        upsert.reset();
        select.reset();
        if (!db.isValid()) return;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(ConnectionName);
    }

    static inline const QString ConnectionName = QStringLiteral("presence");

    const TConnection connection;
    QSqlDatabase db;
    std::optional<QSqlQuery> upsert;
    std::optional<QSqlQuery> select;
    bool connected = false;
    QDeadlineTimer pause{0};
    QString error;
};

bool IsPostgresUrl(const QString &database) {
    return database.startsWith(QLatin1String("postgresql://")) ||
           database.startsWith(QLatin1String("postgres://"));
}

// The password file holds the password on its first line, and only its owner may read it.
bool ReadPassword(const QString &path, QString &password, QString &error) {
    QFile file(path);
    const QFileDevice::Permissions others =
        QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the password file %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.permissions() & others) {
        error = QStringLiteral("the password file %1 may be read by others than its owner (chmod 600 it)")
                    .arg(path);
        return false;
    }
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    password = QString::fromUtf8(line);
    return true;
}

bool PostgresConnection(const TStoreSettings &settings, TConnection &connection, QString &error) {
    const QUrl url(settings.database, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        error = QStringLiteral("not a PostgreSQL address: use postgresql://user@host:port/database");
        return false;
    }
    if (!url.password().isEmpty()) {
        error = QStringLiteral("a password in the address is seen by every user of the machine: give it in "
                               "PGPASSWORD or --password-file");
        return false;
    }
    connection.driver = QStringLiteral("QPSQL");
    connection.host = url.host();
    connection.port = url.port(5432);
    connection.user = url.userName();
    connection.database = url.path().mid(1);
    // Further libpq settings come as the address's query, e.g. ?sslmode=require.
    QStringList options;
    bool timeout = false;
    for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded)) {
        if (key == QLatin1String("password")) {
            error = QStringLiteral("give the password in PGPASSWORD or --password-file");
            return false;
        }
        timeout = timeout || key == QLatin1String("connect_timeout");
        options << key + QLatin1Char('=') + value;
    }
    if (!timeout) options << QStringLiteral("connect_timeout=5");
    connection.options = options.join(QLatin1Char(';'));
    return settings.passwordFile.isEmpty() || ReadPassword(settings.passwordFile, connection.password, error);
}

bool SqliteConnection(const TStoreSettings &settings, TConnection &connection, QString &error) {
    connection.driver = QStringLiteral("QSQLITE");
    connection.database = settings.database;
    if (!connection.IsFile()) return true;
    const QString folder = QFileInfo(settings.database).absolutePath();
    if (QDir().mkpath(folder)) return true;
    error = QStringLiteral("cannot make the folder %1").arg(folder);
    return false;
}

} // namespace

QString ShownDatabase(const QString &database) {
    return IsPostgresUrl(database) ? QUrl(database).toDisplayString(QUrl::RemovePassword) : database;
}

std::unique_ptr<TPresenceStore> OpenPresenceStore(const TStoreSettings &settings, QString &error) {
    TConnection connection;
    const bool known = IsPostgresUrl(settings.database) ? PostgresConnection(settings, connection, error)
                                                        : SqliteConnection(settings, connection, error);
    if (!known) return nullptr;
    if (!QSqlDatabase::isDriverAvailable(connection.driver)) {
        error = QStringLiteral("the Qt SQL driver %1 is not installed").arg(connection.driver);
        return nullptr;
    }
    auto store = std::make_unique<TSqlPresenceStore>(connection);
    error = store->Open();
    if (!error.isEmpty()) return nullptr;
    return store;
}
