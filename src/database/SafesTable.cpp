/*
 * Reads the SAFES rows into memory and answers lookups from that copy. Locate and ListedRows find
 * nothing until Refresh has succeeded, and neither goes back to the database.
 */
#include "database/SafesTable.h"

#include "database/DM.h"
#include "database/DbQuery.h"
#include "safes/OpenSafeList.h"
#include "shared/zqSync.h"

namespace korvane {

TSafesTable::TSafesTable() : TSafesTable(DM ? DM->ArchDatabase() : nullptr, DM ? DM->OpenSafes() : nullptr) {}

TSafesTable::TSafesTable(TDbConnection *connection, const TOpenSafeList *openSafes)
    : m_connection(connection), m_openSafes(openSafes)
{
}

bool TSafesTable::Refresh()
{
    m_rows.clear();
    if (!m_connection)
        return false;
    // Rows gather here and reach m_rows only once the loop has ended without an error, so a read
    // that breaks off half-way leaves the table empty, not partly filled.
    QList<TSafeRow> rows;
    {
        // Held for the query alone; the open flags below are worked out after its release.
        TDBLocker lock;
        TDbQuery q(*m_connection, "SELECT ID, NAME, PASSWORDHASH, ENCRYPTTYPE, VISIBLE, WITHRECOVERY, EMAIL "
                                  "FROM SAFES ORDER BY ID");
        if (!q.Open())
            return false;
        for (; !q.Eof(); q.Next()) {
            TSafeRow row;
            row.Info.Id = q.AsInteger("ID");
            row.Info.Name = q.AsString("NAME");
            row.Info.PasswordHash = q.AsUtf8("PASSWORDHASH");
            row.Info.EncryptType = static_cast<uint8_t>(q.AsInt64("ENCRYPTTYPE"));
            row.Info.Visible = q.AsBoolean("VISIBLE");
            row.Info.WithRecovery = q.AsBoolean("WITHRECOVERY");
            row.Info.Email = q.AsString("EMAIL");
            rows.append(row);
        }
        if (q.Failed())
            return false;
    }
    // Without a list every safe counts as closed, so ListedRows then gives the visible ones only.
    for (TSafeRow &row : rows)
        row.Open = m_openSafes && m_openSafes->IsSafeOpen(row.Info.Id);
    m_rows = rows;
    return true;
}

std::optional<TSafeRow> TSafesTable::Locate(int id) const
{
    for (const TSafeRow &row : m_rows)
        if (row.Info.Id == id)
            return row;
    return std::nullopt;
}

QList<TSafeRow> TSafesTable::ListedRows() const
{
    QList<TSafeRow> listed;
    for (const TSafeRow &row : m_rows)
        if (IsListed(row))
            listed.append(row);
    return listed;
}

} // namespace korvane
