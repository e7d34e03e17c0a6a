/*
 * Gives navigator tests rows to find and a short text of what a statement finds. A test fills in
 * TRow, AddRow stores it through the fixture, and FileNames runs the statement under test on the
 * same database and joins the names into one string to compare.
 */
#pragma once

#include "database/DbQuery.h"
#include "database/ScannerTestSupport.h"

#include <QStringList>

#include <algorithm>

namespace korvane::test::navigators {

using korvane::test::scanner::TCatalogueFixture;

// One catalogue row as a navigator finds it.
struct TRow
{
    // It has no default, so a row names at least its file. Tests initialise by position, which
    // makes the order of these fields part of their use.
    const char *File;
    TDateTime Exif = 40000.0;
    int Rating = 0;
    qint64 Size = 100;
    const char *Ext = ".JPG";
    const char *Keywords = "";
    const char *Camera = "";
    bool Deleted = false;
    TDateTime FileDate = 40000.0;
};

inline qint64 AddRow(TCatalogueFixture &db, const TRow &row)
{
    const qint64 id =
        db.AddRow(QStringLiteral("/home/ann/Photos/"), QString::fromUtf8(row.File), 1, row.Exif, row.Deleted);
    TDataBaseHelper h = db.Helper();
    // The fixture's insert takes no rating, size or camera, so a second statement sets them on the
    // new ID.
    h.WriteSql("UPDATE ARCHIV SET RATING = :R, FILESIZE = :S, FILEEXT = :E, KEYWORDS = :K, CAMERA = :C, "
               "DATETIME = :D WHERE ID = :ID",
               {{":R", row.Rating},
                {":S", static_cast<long long>(row.Size)},
                {":E", row.Ext},
                {":K", row.Keywords},
                {":C", row.Camera},
                {":D", row.FileDate},
                {":ID", static_cast<long long>(id)}});
    return id;
}

// The file names the statement selects, sorted; "<failed>" when it does not run.
inline QString FileNames(TCatalogueFixture &db, const TDbStatement &statement)
{
    TDbQuery q(db.Connection(), statement.Sql);
    if (!q.Open(statement.Params))
        return QStringLiteral("<failed>");
    QStringList names;
    for (; !q.Eof(); q.Next())
        names.append(q.AsString("FILENAME"));
    // Asked again after the loop, so that a list cut short by a read error is not taken for a
    // complete one.
    if (q.Failed())
        return QStringLiteral("<failed>");
    names.sort();
    return names.join(QLatin1Char(' '));
}

} // namespace korvane::test::navigators
