/*
 * Runs SQL on one connection through a TDbQuery made for the call, so the statement is given back
 * by the time the method returns; NewQuery instead leaves the query to its caller. The other write
 * forms pass their work to Write, which holds lock and transaction while they call Execute. The
 * last three methods drive a transaction by hand with plain BEGIN, COMMIT and ROLLBACK.
 */
#include "database/DataBaseObj.h"

#include "database/DbTransaction.h"
#include "database/Log.h"
#include "shared/zqSync.h"

#include <exception>

namespace korvane {

namespace {

// The program-wide lock when the program has one. The opening sequence runs
// before the lock object exists and before any other thread, so it goes without.

} // namespace

TDataBaseObj::TDataBaseObj(TDbConnection *connection) : m_connection(connection) {}

// m_connection is declared before m_owned, so get() runs before the move; with the members swapped
// it would store null.
TDataBaseObj::TDataBaseObj(std::unique_ptr<TDbConnection> connection)
    : m_connection(connection.get()), m_owned(std::move(connection))
{
}

TDataBaseObj::~TDataBaseObj() = default;

std::unique_ptr<TDbQuery> TDataBaseObj::NewQuery(std::string_view sql) const
{
    return std::make_unique<TDbQuery>(*m_connection, sql);
}

std::optional<TDbValue> TDataBaseObj::Scalar(std::string_view sql, const TDbParams &params) const
{
    TDbQuery q(*m_connection, sql);
    if (!q.Open(params) || q.Eof())
        return std::nullopt;
    return q.Value(0);
}

qint64 TDataBaseObj::ScalarInt(std::string_view sql, const TDbParams &params, qint64 whenNone) const
{
    const std::optional<TDbValue> v = Scalar(sql, params);
    // A missing row and a NULL value both give whenNone: SELECT MAX(ID) on an empty table answers
    // one row holding NULL, so the result is -1 by default, not 0.
    return v && !v->IsNull() ? v->ToInt64() : whenNone;
}

QString TDataBaseObj::ScalarText(std::string_view sql, const TDbParams &params, const QString &whenNone) const
{
    const std::optional<TDbValue> v = Scalar(sql, params);
    return v && !v->IsNull() ? v->ToString() : whenNone;
}

bool TDataBaseObj::Exists(std::string_view sql, const TDbParams &params) const
{
    TDbQuery q(*m_connection, sql);
    return q.Open(params) && !q.Eof();
}

bool TDataBaseObj::Execute(std::string_view sql, const TDbParams &params, int *rowsAffected) const
{
    TDbQuery q(*m_connection, sql);
    const bool ok = q.ExecSQL(params);
    if (rowsAffected)
        *rowsAffected = ok ? q.RowsAffected() : 0;
    return ok;
}

bool TDataBaseObj::Write(const std::function<bool()> &work) const
{
    if (!m_connection || !m_connection->IsConnected())
        return false;
    TDBLocker lock;
    // Declared after the lock so that it is destroyed first: a rollback is over before another
    // writer gets the lock.
    TDbTransaction transaction(*m_connection);
    if (!transaction.IsActive())
        return false;
    try {
        if (!work())
            return false; // the transaction rolls back as it leaves
    } catch (const std::exception &e) {
        qCWarning(lcCatalogue) << "catalogue write failed:" << e.what();
        return false;
    } catch (...) {
        qCWarning(lcCatalogue) << "catalogue write failed";
        return false;
    }
    return transaction.Commit();
}

bool TDataBaseObj::WriteSql(std::string_view sql, const TDbParams &params, int *rowsAffected) const
{
    // rowsAffected is filled before the commit, so it counts only when the answer is true.
    return Write([&] { return Execute(sql, params, rowsAffected); });
}

bool TDataBaseObj::WriteBatch(const std::vector<TDbStatement> &statements) const
{
    return Write([&] {
        for (const TDbStatement &s : statements)
            if (!Execute(s.Sql, s.Params))
                return false;
        return true;
    });
}

qint64 TDataBaseObj::InsertRow(std::string_view sql, const TDbParams &params) const
{
    qint64 id = -1;
    const bool ok = Write([&] {
        if (!Execute(sql, params))
            return false;
        // Read inside the work, while the lock is held, so that no later insert on this connection
        // can replace the id.
        id = LastInsertId();
        return true;
    });
    return ok ? id : -1;
}

bool TDataBaseObj::StartTransactionIfNone() const
{
    if (!m_connection || !m_connection->IsConnected())
        return false;
    return m_connection->InTransaction() || m_connection->ExecuteScript("BEGIN IMMEDIATE");
}

bool TDataBaseObj::CommitIfActive() const
{
    if (!m_connection || !m_connection->InTransaction())
        return true;
    if (m_connection->ExecuteScript("COMMIT"))
        return true;
    // A COMMIT refused as busy leaves the transaction open; without this the next
    // StartTransactionIfNone would join it.
    RollbackIfActive();
    return false;
}

void TDataBaseObj::RollbackIfActive() const
{
    if (m_connection && m_connection->InTransaction())
        m_connection->ExecuteScript("ROLLBACK");
}

} // namespace korvane
