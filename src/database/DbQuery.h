#pragma once

#include "database/DbValue.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace korvane {

class TDbConnection;

// One statement on a connection, prepared once and run as often as needed.
// Values go in only as named parameters; rows come out by column name
// (case-insensitive, aliases included) or by position.
//
//     TDbQuery q(db, "SELECT ID, FILENAME FROM ARCHIV WHERE FOLDER_ID = :ID");
//     if (!q.Open({{":ID", folderId}})) ...;
//     for (; !q.Eof(); q.Next()) names << q.AsString("FILENAME");
//     if (q.Failed()) ...;
//
// The statement is reset when the query is closed or freed, so it holds no
// read snapshot of the file any longer than the caller reads rows.
class TDbQuery
{
public:
    TDbQuery(TDbConnection &connection, std::string_view sql);
    ~TDbQuery();
    TDbQuery(const TDbQuery &) = delete;
    TDbQuery &operator=(const TDbQuery &) = delete;

    bool IsPrepared() const { return m_statement != nullptr; }

    // Binds the parameters and moves to the first row (Eof when there is none).
    // Every parameter of the statement must be given and every one given must
    // exist in the statement; otherwise nothing runs and the result is false.
    bool Open(const TDbParams &params = {});
    // Runs a statement to its end (INSERT, UPDATE, DELETE, DDL).
    bool ExecSQL(const TDbParams &params = {});
    // Moves to the next row; false at the end or on failure.
    bool Next();
    bool Eof() const { return m_eof; }
    // A step or bind failed; LastError() tells why.
    bool Failed() const { return m_failed; }
    // Resets the statement; parameters are bound again by the next Open.
    void Close();

    // Rows changed by the last ExecSQL.
    int RowsAffected() const { return m_rowsAffected; }

    int FieldCount() const;
    QString FieldName(int index) const;
    // -1 when the row has no such column.
    int FieldIndex(std::string_view name) const;

    bool IsNull(std::string_view name) const;
    qint64 AsInt64(std::string_view name) const;
    int AsInteger(std::string_view name) const { return static_cast<int>(AsInt64(name)); }
    bool AsBoolean(std::string_view name) const { return AsInt64(name) != 0; }
    double AsFloat(std::string_view name) const;
    double AsDateTime(std::string_view name) const { return AsFloat(name); }
    QString AsString(std::string_view name) const;
    QByteArray AsUtf8(std::string_view name) const;
    QByteArray AsBlob(std::string_view name) const;
    TDbValue Value(std::string_view name) const;

    bool IsNull(int index) const;
    qint64 AsInt64(int index) const;
    double AsFloat(int index) const;
    QString AsString(int index) const;
    QByteArray AsBlob(int index) const;
    TDbValue Value(int index) const;

    QString LastError() const { return m_error; }

private:
    bool Bind(const TDbParams &params);
    bool Step();
    int Column(std::string_view name) const;
    void Fail(int code, const QString &what);

    TDbConnection &m_connection;
    std::string m_sql;
    sqlite3_stmt *m_statement = nullptr;
    bool m_eof = true;
    bool m_failed = false;
    bool m_stepped = false;
    int m_rowsAffected = 0;
    QString m_error;
    mutable std::vector<std::string> m_columns; // upper-cased names, filled on first use
};

} // namespace korvane
