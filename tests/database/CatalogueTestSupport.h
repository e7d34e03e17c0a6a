#pragma once

#include "database/CatalogueSchema.h"
#include "database/DbConnection.h"
#include "database/DbQuery.h"
#include "platform/SpecialFolders.h"
#include "shared/ProgramContext.h"
#include "shared/zqSync.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>

#include <chrono>
#include <thread>

namespace korvane::test {

// The prepared catalogue the build placed beside the test program.
inline QString ShippedCatalogue()
{
    return SpecialFolders::ProgramFolder() + QStringLiteral("/korvane.dat");
}

inline QString ShippedImportHistory()
{
    return SpecialFolders::ProgramFolder() + QStringLiteral("/Import.dat");
}

// A private copy of a shipped file to open: the program's folder may be
// read-only, and a WAL file cannot be opened where its companions cannot be made.
inline QString CopyOf(const QString &shipped)
{
    const QString path =
        MakeTempFolder(QStringLiteral("shipped")) + QLatin1Char('/') + shipped.section(QLatin1Char('/'), -1);
    QFile source(shipped);
    if (!source.copy(path))
        qFatal("cannot copy %s to %s: %s", qPrintable(shipped), qPrintable(path), qPrintable(source.errorString()));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

// A fresh empty catalogue written by the library, in folder.
inline QString NewCatalogue(const QString &folder, const QString &name = QStringLiteral("korvane.dat"))
{
    const QString path = folder + QLatin1Char('/') + name;
    QString error;
    if (!CatalogueSchema::WriteCatalogue(path, &error))
        qFatal("cannot write a catalogue: %s", qPrintable(error));
    return path;
}

// Every value of the "DBVERSION" rows, in row order.
inline QStringList VersionRows(const QString &catalogue)
{
    TDbConnection c;
    QStringList rows;
    if (!c.Open(catalogue))
        return {QStringLiteral("<cannot open>")};
    TDbQuery q(c, "SELECT PARAMVALUE FROM SETTINGS WHERE PARAMNAME = :P ORDER BY rowid");
    for (q.Open({{":P", "DBVERSION"}}); !q.Eof(); q.Next())
        rows << q.AsString(0);
    return rows;
}

inline bool RunScript(const QString &catalogue, const char *sql)
{
    TDbConnection c;
    return c.Open(catalogue) && c.ExecuteScript(sql);
}

inline QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The program context of a test that needs the program-wide lock, as a
// program's main makes it.
class TScopedSyncObj
{
public:
    TScopedSyncObj() = default;
    TScopedSyncObj(const TScopedSyncObj &) = delete;
    TScopedSyncObj &operator=(const TScopedSyncObj &) = delete;
    TSyncObj &Get() { return m_context.Lock(); }

private:
    TProgramContext m_context;
};

// Processes of one test start their work at the same moment.
inline QString StartTimeAfter(int ms)
{
    return QString::number(QDateTime::currentMSecsSinceEpoch() + ms);
}

inline void WaitUntil(const QString &epochMs)
{
    const qint64 at = epochMs.toLongLong();
    while (QDateTime::currentMSecsSinceEpoch() < at)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace korvane::test
