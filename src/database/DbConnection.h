#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane {

// One connection to a catalogue file. Every thread (and every fill object)
// has its own; a connection and the queries on it are used by one thread only.
// Queries made on a connection must be freed before it is closed.
//
// Each connection runs in WAL mode with synchronous NORMAL, so that readers of
// the other program never wait for a writer, and with a busy timeout, so that
// a writer waits for the other program's write instead of failing.
class TDbConnection
{
public:
    // How long a statement waits for the other program's write to end.
    static constexpr int k_BusyTimeoutMs = 15000;

    explicit TDbConnection(const QString &databaseName = QString());
    ~TDbConnection();
    TDbConnection(const TDbConnection &) = delete;
    TDbConnection &operator=(const TDbConnection &) = delete;

    // Opens an existing file to read and write; never creates one. A file or
    // folder that cannot be written is refused before anything is read, with
    // the cause in LastError(). With requiredTables given,
    // a file that lacks one of them is refused before anything is written to
    // it, so a foreign or empty file is left exactly as it was.
    bool Open(const QString &fileName, const QStringList &requiredTables = {});
    // Creates a new file (or opens one that exists); for the build's
    // generator and for tests.
    bool Create(const QString &fileName);
    void Close();
    bool IsConnected() const { return m_db != nullptr; }

    QString FileName() const { return m_fileName; }
    QString DatabaseName() const { return m_databaseName; }
    sqlite3 *Handle() const { return m_db; }

    // The last failure on this connection, with the engine's text.
    QString LastError() const { return m_lastError; }
    int LastErrorCode() const { return m_lastErrorCode; }
    bool IsNotADatabase() const;

    bool InTransaction() const;
    qint64 LastInsertId() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;
    // Write transactions committed on this connection since it was opened.
    quint64 CommitCount() const { return m_commitCount; }

    // Runs SQL text of one or more statements without parameters (schema).
    bool ExecuteScript(std::string_view sql);

    // Prepared statements are kept for reuse; a statement handed out is not
    // shared until it is given back.
    sqlite3_stmt *AcquireStatement(std::string_view sql);
    void ReleaseStatement(std::string_view sql, sqlite3_stmt *statement);

    // Used by the statement and transaction classes.
    void SetError(int code, const QString &context);
    void ClearError();
    int NextSavepoint() { return ++m_savepointCounter; }

private:
    struct THash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };

    bool OpenWith(const QString &fileName, int flags, const QStringList &requiredTables);
    bool CheckWritable(const QByteArray &native);
    bool Configure();
    static int CommitHook(void *self);
    void FinalizeCache();

    static constexpr size_t k_MaxCachedStatements = 64;

    sqlite3 *m_db = nullptr;
    QString m_fileName;
    QString m_databaseName;
    QString m_lastError;
    int m_lastErrorCode = 0;
    quint64 m_commitCount = 0;
    int m_savepointCounter = 0;
    int m_outstanding = 0;
    size_t m_cachedCount = 0;
    std::unordered_map<std::string, std::vector<sqlite3_stmt *>, THash, std::equal_to<>> m_cache;
};

} // namespace korvane
