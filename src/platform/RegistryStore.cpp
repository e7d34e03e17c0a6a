#include "platform/RegistryStore.h"

#include "platform/FileDescriptor.h"
#include "platform/SpecialFolders.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace korvane {

namespace {

// Other processes may hold the write lock for a moment; waiting this long
// before giving up covers any honest writer.
constexpr int k_BusyTimeoutMs = 10000;

const char *const k_Schema = "CREATE TABLE IF NOT EXISTS REG_KEYS ("
                             " PATH TEXT NOT NULL PRIMARY KEY COLLATE NOCASE);"
                             "CREATE TABLE IF NOT EXISTS REG_VALUES ("
                             " PATH TEXT NOT NULL COLLATE NOCASE,"
                             " NAME TEXT NOT NULL COLLATE NOCASE,"
                             " TYPE INTEGER NOT NULL,"
                             " DATA,"
                             " PRIMARY KEY (PATH, NAME));";

// A key itself or any key below it, compared literally (no LIKE wildcards).
const char *const k_SubtreeCondition = "(PATH = :P COLLATE NOCASE OR (length(PATH) > length(:P) AND"
                                       " substr(PATH, 1, length(:P) + 1) = :P || '\\' COLLATE NOCASE))";

class TStatement
{
public:
    TStatement(sqlite3 *db, const QByteArray &sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &m_stmt, nullptr) != SQLITE_OK)
            throw ERegistryException(std::string("Registry store: ") + sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(m_stmt); }
    TStatement(const TStatement &) = delete;
    TStatement &operator=(const TStatement &) = delete;

    void Bind(const char *name, const QString &value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(m_stmt, Index(name), utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void Bind(const char *name, qint64 value) { sqlite3_bind_int64(m_stmt, Index(name), value); }

    // True while a row is there; throws on an error.
    bool Next()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw ERegistryException(std::string("Registry store: ") + sqlite3_errmsg(m_db));
    }
    void Run() { Next(); }

    int ColumnType(int column) const { return sqlite3_column_type(m_stmt, column); }
    qint64 Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString Text(int column) const
    {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }

private:
    int Index(const char *name) const
    {
        const int index = sqlite3_bind_parameter_index(m_stmt, name);
        if (index == 0)
            throw ERegistryException(std::string("Registry store: no parameter ") + name);
        return index;
    }

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

void Exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw ERegistryException("Registry store: " + text);
    }
}

// BEGIN IMMEDIATE takes the write lock up front, so two processes never both
// read-then-write and deadlock; rolled back unless committed.
class TTransaction
{
public:
    explicit TTransaction(sqlite3 *db) : m_db(db) { Exec(db, "BEGIN IMMEDIATE"); }
    ~TTransaction()
    {
        if (!m_committed)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    TTransaction(const TTransaction &) = delete;
    TTransaction &operator=(const TTransaction &) = delete;

    void Commit()
    {
        Exec(m_db, "COMMIT");
        m_committed = true;
    }

private:
    sqlite3 *m_db;
    bool m_committed = false;
};

// The settings name the user's folders and programs: the store is its owner's
// alone. SQLite gives its -wal and -shm files the permission bits of the
// store, so the store is made 0600 before SQLite first opens it; files left
// wider by an older version are tightened.
void KeepPrivate(const QByteArray &path)
{
    {
        const TFileDescriptor store(::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (store.IsOpen())
            ::fchmod(store.Get(), 0600);
    }
    for (const char *suffix : {"-wal", "-shm"}) {
        const TFileDescriptor side(::open((path + suffix).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        if (side.IsOpen())
            ::fchmod(side.Get(), 0600);
    }
}

// The value is stored already with this type and data. Settings are often
// written back unchanged (a scheme confirmed at start-up); skipping those
// spares the store a write, and its sync, that nobody would notice.
bool Holds(sqlite3 *db, const QString &path, const QString &name, int type, const auto &data)
{
    TStatement query(db, "SELECT 1 FROM REG_VALUES WHERE PATH = :P AND NAME = :N AND TYPE = :T AND DATA = :D");
    query.Bind(":P", path);
    query.Bind(":N", name);
    query.Bind(":T", static_cast<qint64>(type));
    query.Bind(":D", data);
    return query.Next();
}

// Both tables are there: a store made before needs no write to open.
bool HasSchema(sqlite3 *db)
{
    TStatement tables(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND"
                          " name IN ('REG_KEYS', 'REG_VALUES')");
    return tables.Next() && tables.Int(0) == 2;
}

// The connection a finished visit leaves to the next visit on its thread.
// Settings are read in many short visits, and opening the store each time
// (the file, its log and index, the schema) costs far more than the reads.
// It serves only the same file, still the same file on disk, in the process
// that opened it: a child made by fork must not use its parent's connection.
class TParkedConnection
{
public:
    TParkedConnection() = default;
    ~TParkedConnection() { Drop(); }
    TParkedConnection(const TParkedConnection &) = delete;
    TParkedConnection &operator=(const TParkedConnection &) = delete;

    sqlite3 *Take(const QByteArray &path)
    {
        if (!m_db)
            return nullptr;
        if (m_pid != ::getpid())
            return nullptr; // a forked child leaves its parent's connection alone
        struct stat st
        {
        };
        const bool same =
            m_path == path && ::stat(path.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode;
        if (!same) {
            Drop();
            return nullptr;
        }
        return std::exchange(m_db, nullptr);
    }

    // Keeps db for the next visit, or closes it when the slot is taken or the
    // visit left a transaction open.
    void Park(sqlite3 *db, const QByteArray &path)
    {
        struct stat st
        {
        };
        if (m_db || !sqlite3_get_autocommit(db) || ::stat(path.constData(), &st) != 0) {
            sqlite3_close_v2(db);
            return;
        }
        m_db = db;
        m_path = path;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_pid = ::getpid();
    }

private:
    void Drop()
    {
        if (m_db && m_pid == ::getpid())
            sqlite3_close_v2(m_db);
        m_db = nullptr;
    }

    sqlite3 *m_db = nullptr;
    QByteArray m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    pid_t m_pid = 0;
};

TParkedConnection &Parked()
{
    thread_local TParkedConnection parked;
    return parked;
}

} // namespace

TRegistry::TRegistry() : TRegistry(DefaultStoreFile()) {}

TRegistry::TRegistry(const QString &storeFile) : m_file(storeFile) {}

TRegistry::~TRegistry()
{
    if (m_db)
        Parked().Park(m_db, QFile::encodeName(m_file));
}

QString TRegistry::DefaultStoreFile()
{
    const QString folder = SpecialFolders::ConfigFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/registry.db");
}

bool TRegistry::Connect()
{
    if (m_db)
        return true;
    if (m_connectFailed || m_file.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(m_file);
    m_db = Parked().Take(path);
    if (m_db)
        return true;
    // A parked connection's files were made private when it was opened.
    KeepPrivate(path);
    if (sqlite3_open_v2(path.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_connectFailed = true;
        return false;
    }
    sqlite3_busy_timeout(m_db, k_BusyTimeoutMs);
    try {
        Exec(m_db, "PRAGMA synchronous=NORMAL");
        if (!HasSchema(m_db)) {
            Exec(m_db, "PRAGMA journal_mode=WAL");
            TTransaction transaction(m_db);
            Exec(m_db, k_Schema);
            transaction.Commit();
        }
    } catch (const ERegistryException &) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_connectFailed = true;
        return false;
    }
    return true;
}

QString TRegistry::Resolve(const QString &key) const
{
    const bool absolute = key.startsWith(QLatin1Char('\\'));
    QString joined = absolute || m_currentPath.isEmpty() ? key : m_currentPath + QLatin1Char('\\') + key;
    // Empty parts ("a\\b", a leading or trailing "\") name no key of their own.
    return joined.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool TRegistry::KeyRowExists(const QString &path)
{
    if (path.isEmpty())
        return true; // the root of the tree
    TStatement query(m_db, "SELECT 1 FROM REG_KEYS WHERE PATH = :P");
    query.Bind(":P", path);
    return query.Next();
}

void TRegistry::CreateKeyRows(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    QString prefix;
    for (const QString &part : parts) {
        prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('\\') + part;
        TStatement insert(m_db, "INSERT OR IGNORE INTO REG_KEYS (PATH) VALUES (:P)");
        insert.Bind(":P", prefix);
        insert.Run();
    }
}

bool TRegistry::OpenKey(const QString &key, bool canCreate)
{
    if (!Connect())
        return false;
    const QString path = Resolve(key);
    try {
        const bool exists = KeyRowExists(path);
        if (canCreate && !exists) {
            TTransaction transaction(m_db);
            CreateKeyRows(path);
            transaction.Commit();
        } else if (!exists) {
            return false;
        }
    } catch (const ERegistryException &) {
        return false;
    }
    m_currentPath = path;
    m_hasCurrentKey = true;
    m_readOnly = false;
    return true;
}

bool TRegistry::OpenKeyReadOnly(const QString &key)
{
    if (!OpenKey(key, false))
        return false;
    m_readOnly = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentPath.clear();
    m_hasCurrentKey = false;
    m_readOnly = false;
}

bool TRegistry::KeyExists(const QString &key)
{
    if (!Connect())
        return false;
    try {
        return KeyRowExists(Resolve(key));
    } catch (const ERegistryException &) {
        return false;
    }
}

bool TRegistry::DeleteKey(const QString &key)
{
    if (!Connect())
        return false;
    const QString path = Resolve(key);
    if (path.isEmpty())
        return false; // the root stays
    try {
        TTransaction transaction(m_db);
        if (!KeyRowExists(path))
            return false;
        TStatement values(m_db, QByteArray("DELETE FROM REG_VALUES WHERE ") + k_SubtreeCondition);
        values.Bind(":P", path);
        values.Run();
        TStatement keys(m_db, QByteArray("DELETE FROM REG_KEYS WHERE ") + k_SubtreeCondition);
        keys.Bind(":P", path);
        keys.Run();
        transaction.Commit();
    } catch (const ERegistryException &) {
        return false;
    }
    if (m_hasCurrentKey && (m_currentPath.compare(path, Qt::CaseInsensitive) == 0 ||
                            m_currentPath.startsWith(path + QLatin1Char('\\'), Qt::CaseInsensitive)))
        CloseKey();
    return true;
}

void TRegistry::RequireKey(const char *operation) const
{
    if (!m_hasCurrentKey || !m_db)
        throw ERegistryException(std::string(operation) + ": no key is open");
}

TRegistry::TDataType TRegistry::GetDataType(const QString &name)
{
    RequireKey("GetDataType");
    TStatement query(m_db, "SELECT TYPE FROM REG_VALUES WHERE PATH = :P AND NAME = :N");
    query.Bind(":P", m_currentPath);
    query.Bind(":N", name);
    if (!query.Next())
        return rdUnknown;
    const qint64 type = query.Int(0);
    return type == rdString ? rdString : type == rdInteger ? rdInteger : rdUnknown;
}

bool TRegistry::ValueExists(const QString &name)
{
    RequireKey("ValueExists");
    TStatement query(m_db, "SELECT 1 FROM REG_VALUES WHERE PATH = :P AND NAME = :N");
    query.Bind(":P", m_currentPath);
    query.Bind(":N", name);
    return query.Next();
}

QString TRegistry::ReadString(const QString &name)
{
    RequireKey("ReadString");
    TStatement query(m_db, "SELECT TYPE, DATA FROM REG_VALUES WHERE PATH = :P AND NAME = :N");
    query.Bind(":P", m_currentPath);
    query.Bind(":N", name);
    if (!query.Next())
        return QString();
    if (query.Int(0) != rdString)
        throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
    return query.Text(1);
}

int TRegistry::ReadInteger(const QString &name)
{
    RequireKey("ReadInteger");
    TStatement query(m_db, "SELECT TYPE, DATA FROM REG_VALUES WHERE PATH = :P AND NAME = :N");
    query.Bind(":P", m_currentPath);
    query.Bind(":N", name);
    if (!query.Next() || query.Int(0) != rdInteger)
        throw ERegistryException("Invalid data type for '" + name.toStdString() + "'");
    return static_cast<int>(static_cast<quint32>(query.Int(1)));
}

bool TRegistry::ReadBool(const QString &name)
{
    return ReadInteger(name) != 0;
}

void TRegistry::WriteString(const QString &name, const QString &value)
{
    RequireKey("WriteString");
    if (m_readOnly)
        throw ERegistryException("Failed to set data for '" + name.toStdString() + "': key opened read-only");
    if (Holds(m_db, m_currentPath, name, rdString, value))
        return;
    TTransaction transaction(m_db);
    CreateKeyRows(m_currentPath); // another process may have deleted the key meanwhile
    TStatement write(m_db, "INSERT OR REPLACE INTO REG_VALUES (PATH, NAME, TYPE, DATA) VALUES (:P, :N, 1, :D)");
    write.Bind(":P", m_currentPath);
    write.Bind(":N", name);
    write.Bind(":D", value);
    write.Run();
    transaction.Commit();
}

void TRegistry::WriteInteger(const QString &name, int value)
{
    RequireKey("WriteInteger");
    if (m_readOnly)
        throw ERegistryException("Failed to set data for '" + name.toStdString() + "': key opened read-only");
    if (Holds(m_db, m_currentPath, name, rdInteger, static_cast<qint64>(value)))
        return;
    TTransaction transaction(m_db);
    CreateKeyRows(m_currentPath);
    TStatement write(m_db, "INSERT OR REPLACE INTO REG_VALUES (PATH, NAME, TYPE, DATA) VALUES (:P, :N, 4, :D)");
    write.Bind(":P", m_currentPath);
    write.Bind(":N", name);
    write.Bind(":D", static_cast<qint64>(value));
    write.Run();
    transaction.Commit();
}

void TRegistry::WriteBool(const QString &name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

bool TRegistry::DeleteValue(const QString &name)
{
    RequireKey("DeleteValue");
    TStatement erase(m_db, "DELETE FROM REG_VALUES WHERE PATH = :P AND NAME = :N");
    erase.Bind(":P", m_currentPath);
    erase.Bind(":N", name);
    erase.Run();
    return sqlite3_changes(m_db) > 0;
}

QStringList TRegistry::GetValueNames()
{
    RequireKey("GetValueNames");
    TStatement query(m_db, "SELECT NAME FROM REG_VALUES WHERE PATH = :P ORDER BY NAME");
    query.Bind(":P", m_currentPath);
    QStringList names;
    while (query.Next())
        names.append(query.Text(0));
    return names;
}

QStringList TRegistry::GetKeyNames()
{
    RequireKey("GetKeyNames");
    const QString prefix = m_currentPath.isEmpty() ? QString() : m_currentPath + QLatin1Char('\\');
    TStatement query(m_db, "SELECT PATH FROM REG_KEYS WHERE length(PATH) > length(:Q) AND"
                           " substr(PATH, 1, length(:Q)) = :Q COLLATE NOCASE ORDER BY PATH");
    query.Bind(":Q", prefix);
    QStringList names;
    while (query.Next()) {
        const QString rest = query.Text(0).mid(prefix.size());
        if (!rest.contains(QLatin1Char('\\')))
            names.append(rest);
    }
    return names;
}

} // namespace korvane
