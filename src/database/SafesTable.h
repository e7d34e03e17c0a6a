#pragma once

#include "database/DataBaseHelper.h"

#include <QList>

#include <optional>

namespace korvane {

class TDbConnection;
class TOpenSafeList;

// A SAFES row as the safes list shows it: the stored row and whether the safe
// is open in this run, worked out when the table is read.
struct TSafeRow
{
    TSafeInfo Info;
    bool Open = false;
};

// The safes table of the main program's dialogs: the SAFES rows in table
// order (by ID) with their OPEN flag from the list of open safes. It is a
// snapshot: Refresh reads it again, which every opening, closing, creation
// and deletion of a safe does, so that OPEN follows the list.
//
// Works on the data module's connection and list unless given others (tests).
class TSafesTable
{
public:
    TSafesTable();
    TSafesTable(TDbConnection *connection, const TOpenSafeList *openSafes);

    // Reads every row again; false, with no rows, when the read failed.
    bool Refresh();
    const QList<TSafeRow> &Rows() const { return m_rows; }
    std::optional<TSafeRow> Locate(int id) const;

    // The rows of the safes list: every open safe and every visible one, so
    // that a hidden safe shows only while its owner has it open.
    QList<TSafeRow> ListedRows() const;
    static bool IsListed(const TSafeRow &row) { return row.Open || row.Info.Visible; }

private:
    TDbConnection *m_connection;
    const TOpenSafeList *m_openSafes;
    QList<TSafeRow> m_rows;
};

} // namespace korvane
