#pragma once

#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "database/DbValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace korvane {

// A unit of catalogue work bound to one connection (not owned, unless handed
// over). The catalogue's SQL layer and the importer's history are built on it.
//
// Reads run as they are. Every write goes through Write (or its short forms):
// the program-wide lock first, then BEGIN IMMEDIATE, the work, COMMIT; any
// failure or exception rolls the whole work back and is answered as false.
// Nothing here holds a statement or a transaction past the call, so no caller
// can keep the file locked across a dialog or a decode by accident.
//
//     TDataBaseObj db(connection);
//     db.WriteSql("UPDATE ARCHIV SET RATING = :RATING WHERE ID = :ID", {{":RATING", 4}, {":ID", id}});
//     qint64 folder = db.InsertRow("INSERT INTO FOLDERS (NAME) VALUES (:NAME)", {{":NAME", path}});
//     db.Write([&] { return db.Execute(...) && db.Execute(...); });
class TDataBaseObj
{
public:
    explicit TDataBaseObj(TDbConnection *connection);
    // Owns its connection (the import history has one of its own).
    explicit TDataBaseObj(std::unique_ptr<TDbConnection> connection);
    virtual ~TDataBaseObj();
    TDataBaseObj(const TDataBaseObj &) = delete;
    TDataBaseObj &operator=(const TDataBaseObj &) = delete;

    TDbConnection *Connection() const { return m_connection; }
    QString LastError() const { return m_connection ? m_connection->LastError() : QString(); }

    // A new query on the connection; the caller frees it before the connection closes.
    std::unique_ptr<TDbQuery> NewQuery(std::string_view sql) const;

    // Reads. Scalar answers the first column of the first row, nothing when
    // there is no row or the read failed.
    std::optional<TDbValue> Scalar(std::string_view sql, const TDbParams &params = {}) const;
    qint64 ScalarInt(std::string_view sql, const TDbParams &params = {}, qint64 whenNone = -1) const;
    QString ScalarText(std::string_view sql, const TDbParams &params = {}, const QString &whenNone = QString()) const;
    bool Exists(std::string_view sql, const TDbParams &params = {}) const;

    // One statement with no transaction or lock of its own: for use inside
    // Write. rowsAffected, when given, receives the number of changed rows.
    bool Execute(std::string_view sql, const TDbParams &params = {}, int *rowsAffected = nullptr) const;
    qint64 LastInsertId() const { return m_connection ? m_connection->LastInsertId() : -1; }

    // The write helper. work answers true to commit; false, a failed commit
    // or an exception roll back. Inside another Write on the same connection
    // the work becomes a savepoint of the outer transaction.
    // A query still walking its rows on this connection pins the file as it
    // was when the walk began; when the other program has written since, the
    // engine refuses the write at once (no waiting helps). Where that matters,
    // read the rows first, then write.
    bool Write(const std::function<bool()> &work) const;
    bool WriteSql(std::string_view sql, const TDbParams &params = {}, int *rowsAffected = nullptr) const;
    // Several statements in one transaction: all or none.
    bool WriteBatch(const std::vector<TDbStatement> &statements) const;
    // Inserts one row and answers its new id, or -1.
    qint64 InsertRow(std::string_view sql, const TDbParams &params = {}) const;

    // The transaction steps for callers that cannot put their work into one
    // function. They take no program-wide lock: hold a TDBLocker around them.
    bool StartTransactionIfNone() const;
    bool CommitIfActive() const;
    void RollbackIfActive() const;

private:
    TDbConnection *m_connection;
    std::unique_ptr<TDbConnection> m_owned;
};

} // namespace korvane
