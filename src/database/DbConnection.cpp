#include "database/DbConnection.h"

#include "database/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace korvane {

TDbConnection::TDbConnection(const QString &databaseName) : m_databaseName(databaseName) {}

TDbConnection::~TDbConnection()
{
    Close();
}

bool TDbConnection::Open(const QString &fileName, const QStringList &requiredTables)
{
    return OpenWith(fileName, SQLITE_OPEN_READWRITE, requiredTables);
}

bool TDbConnection::Create(const QString &fileName)
{
    return OpenWith(fileName, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, {});
}

bool TDbConnection::OpenWith(const QString &fileName, int flags, const QStringList &requiredTables)
{
    Close();
    ClearError();
    m_fileName = fileName;
    // The engine takes an empty name for a private temporary database that
    // is gone when it closes: whatever was written there would be lost
    // without a word.
    if (fileName.isEmpty()) {
        m_lastErrorCode = SQLITE_CANTOPEN;
        m_lastError = QStringLiteral("no file named");
        qCWarning(lcCatalogue).noquote() << "a database without a file name is not opened";
        return false;
    }
    const QByteArray native = QFile::encodeName(fileName);
    if (!(flags & SQLITE_OPEN_CREATE) && !CheckWritable(native))
        return false;
    sqlite3 *db = nullptr;
    // One thread per connection, so the engine's own per-connection mutex is not needed.
    const int rc = sqlite3_open_v2(native.constData(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    m_db = db;
    if (rc != SQLITE_OK) {
        SetError(rc, QStringLiteral("open"));
        Close();
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, k_BusyTimeoutMs);
    // The engine falls back to reading a file it may not write, without a
    // word; the checks above catch what they can see, this catches the rest
    // (a file system mounted read-only since, a lock of another kind).
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        m_lastErrorCode = SQLITE_READONLY;
        m_lastError = QStringLiteral("the file cannot be written");
        qCWarning(lcCatalogue).noquote() << m_fileName << m_lastError;
        Close();
        return false;
    }

    // Read the table list first: the engine reports a file that is not a
    // database here, and nothing has been written to the file yet.
    QStringList tables;
    {
        sqlite3_stmt *st = nullptr;
        int r = sqlite3_prepare_v2(m_db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
        while (r == SQLITE_OK || r == SQLITE_ROW) {
            r = sqlite3_step(st);
            if (r == SQLITE_ROW)
                tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        if (r != SQLITE_DONE)
            SetError(r, QStringLiteral("read schema"));
        sqlite3_finalize(st);
        if (r != SQLITE_DONE) {
            Close();
            return false;
        }
    }
    for (const QString &table : requiredTables) {
        if (!tables.contains(table, Qt::CaseInsensitive)) {
            m_lastErrorCode = SQLITE_NOTADB;
            m_lastError = QStringLiteral("table %1 missing, not a catalogue").arg(table);
            qCWarning(lcCatalogue).noquote() << m_fileName << m_lastError;
            Close();
            return false;
        }
    }
    if (!Configure()) {
        Close();
        return false;
    }
    sqlite3_commit_hook(m_db, &TDbConnection::CommitHook, this);
    m_commitCount = 0;
    return true;
}

bool TDbConnection::CheckWritable(const QByteArray &native)
{
    // A catalogue is always written. A file or a folder that cannot be would
    // be read by the engine without a word, and reading a WAL file creates
    // -wal and -shm files that then stay behind; so nothing is opened at all.
    // The folder matters as much as the file: the engine creates and removes
    // its side files there.
    auto refuse = [this](const QString &what, int error) {
        m_lastErrorCode = SQLITE_READONLY;
        m_lastError =
            QStringLiteral("%1 cannot be written: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
        qCWarning(lcCatalogue).noquote() << m_fileName << m_lastError;
        return false;
    };
    if (::access(native.constData(), W_OK) != 0 && errno != ENOENT)
        return refuse(QStringLiteral("the file"), errno);
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0 && errno != ENOENT)
        return refuse(QStringLiteral("the folder %1").arg(folder), errno);
    return true;
}

int TDbConnection::CommitHook(void *self)
{
    ++static_cast<TDbConnection *>(self)->m_commitCount;
    return 0;
}

bool TDbConnection::Configure()
{
    // journal_mode answers the mode in force; a file on a file system without
    // shared memory stays in its old mode, which still works, only slower.
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const char *mode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            if (!mode || qstricmp(mode, "wal") != 0)
                qCWarning(lcCatalogue) << m_fileName << "runs in journal mode" << mode;
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        SetError(rc, QStringLiteral("journal mode"));
        return false;
    }
    return ExecuteScript("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=OFF;");
}

void TDbConnection::Close()
{
    if (!m_db)
        return;
    if (m_outstanding > 0)
        qCWarning(lcCatalogue) << m_fileName << "closed with" << m_outstanding << "statements still in use";
    FinalizeCache();
    // close_v2 defers the close until statements still in use are finalized.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void TDbConnection::FinalizeCache()
{
    for (auto &entry : m_cache)
        for (sqlite3_stmt *st : entry.second)
            sqlite3_finalize(st);
    m_cache.clear();
    m_cachedCount = 0;
}

bool TDbConnection::IsNotADatabase() const
{
    return (m_lastErrorCode & 0xff) == SQLITE_NOTADB;
}

bool TDbConnection::InTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

qint64 TDbConnection::LastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : -1;
}

int TDbConnection::Changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool TDbConnection::ExecuteScript(std::string_view sql)
{
    if (!m_db) {
        SetError(SQLITE_MISUSE, QStringLiteral("not connected"));
        return false;
    }
    const std::string text(sql);
    char *message = nullptr;
    const int rc = sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        SetError(rc, QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size())).left(200));
        return false;
    }
    return true;
}

sqlite3_stmt *TDbConnection::AcquireStatement(std::string_view sql)
{
    if (!m_db) {
        SetError(SQLITE_MISUSE, QStringLiteral("not connected"));
        return nullptr;
    }
    const auto it = m_cache.find(sql);
    if (it != m_cache.end() && !it->second.empty()) {
        sqlite3_stmt *st = it->second.back();
        it->second.pop_back();
        --m_cachedCount;
        ++m_outstanding;
        return st;
    }
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    const int rc =
        sqlite3_prepare_v3(m_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &st, &tail);
    const QString text = QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size()));
    if (rc != SQLITE_OK) {
        SetError(rc, text);
        return nullptr;
    }
    if (!st) {
        SetError(SQLITE_MISUSE, QStringLiteral("no statement in: ") + text);
        return nullptr;
    }
    // Only one statement per query; a second one would be silently ignored.
    for (const char *p = tail; p && p < sql.data() + sql.size(); ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' && *p != ';') {
            sqlite3_finalize(st);
            SetError(SQLITE_MISUSE, QStringLiteral("more than one statement in: ") + text);
            return nullptr;
        }
    }
    ++m_outstanding;
    return st;
}

void TDbConnection::ReleaseStatement(std::string_view sql, sqlite3_stmt *statement)
{
    if (!statement)
        return;
    --m_outstanding;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!m_db || m_cachedCount >= k_MaxCachedStatements) {
        sqlite3_finalize(statement);
        return;
    }
    const auto it = m_cache.find(sql);
    if (it != m_cache.end())
        it->second.push_back(statement);
    else
        m_cache.emplace(std::string(sql), std::vector<sqlite3_stmt *>{statement});
    ++m_cachedCount;
}

void TDbConnection::SetError(int code, const QString &context)
{
    m_lastErrorCode = code;
    const char *message = m_db && sqlite3_extended_errcode(m_db) == code ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    m_lastError = QStringLiteral("%1 (%2): %3").arg(QString::fromUtf8(message)).arg(code).arg(context);
    qCWarning(lcCatalogue).noquote() << m_fileName << m_lastError;
}

void TDbConnection::ClearError()
{
    m_lastErrorCode = 0;
    m_lastError.clear();
}

} // namespace korvane
