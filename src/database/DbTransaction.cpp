/*
 * Opens a write transaction at construction and ends it through Commit, Rollback or the
 * destructor, whichever comes first. m_savepoint picks the statements: 0 means this object issued
 * BEGIN, and a number from NextSavepoint, which must not be 0, names a savepoint.
 */
#include "database/DbTransaction.h"

#include "database/DbConnection.h"

#include <string>

namespace korvane {

namespace {

std::string SavepointName(int n)
{
    return "kv_sp" + std::to_string(n);
}

} // namespace

TDbTransaction::TDbTransaction(TDbConnection &connection) : m_connection(connection)
{
    if (m_connection.InTransaction()) {
        m_savepoint = m_connection.NextSavepoint();
        m_active = m_connection.ExecuteScript("SAVEPOINT " + SavepointName(m_savepoint));
    } else {
        m_active = m_connection.ExecuteScript("BEGIN IMMEDIATE");
    }
}

TDbTransaction::~TDbTransaction()
{
    if (m_active)
        Rollback();
}

bool TDbTransaction::Commit()
{
    if (!m_active)
        return false;
    const bool ok = m_savepoint ? m_connection.ExecuteScript("RELEASE " + SavepointName(m_savepoint))
                                : m_connection.ExecuteScript("COMMIT");
    // Must run while m_active is still true, or Rollback would return at once and leave a failed
    // commit's work open.
    if (!ok) {
        Rollback();
        return false;
    }
    m_active = false;
    return true;
}

void TDbTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_savepoint) {
        const std::string name = SavepointName(m_savepoint);
        // ROLLBACK TO undoes the work but keeps the savepoint on the stack; RELEASE then takes it
        // off.
        m_connection.ExecuteScript("ROLLBACK TO " + name + "; RELEASE " + name);
    } else if (m_connection.InTransaction()) {
        // The engine may already have rolled back by itself (after a full disk, for instance).
        m_connection.ExecuteScript("ROLLBACK");
    }
}

} // namespace korvane
