#pragma once

#include "database/DataBaseObj.h"
#include "platform/DateTime.h"

#include <QString>

#include <optional>

namespace korvane {

// What the import history knows a picture by: its file name without folder,
// its size in bytes and its file's last-write time. The time is the file's
// own, never a shooting date, so a picture is found again at the next scan
// whether or not EXIF dates are switched on there.
struct TImportKey
{
    QString Name;
    qint64 Size = 0;
    TDateTime LastWrite = 0;
};

// The key of a file on disk; nothing when the file cannot be read. The scan
// and the copy both take their keys from here, so the two agree to the bit.
std::optional<TImportKey> ImportKeyOf(const QString &path);

// The import history "Import.dat": every picture the importer has copied, so
// that a later scan of the same card marks only the others as new. The main
// window owns the one instance for the program's life; only its thread uses
// it. Rows are only ever added.
class TImporterDBHelper : public TDataBaseObj
{
public:
    static constexpr const char *k_FileName = "Import.dat";

    // Opens "Import.dat" in the common folder. When it is missing there, the
    // prepared file beside the program is copied in first, and when that is
    // missing too a new file is made. A file without the history's table
    // gets it; a file that is no database is left as it is and not opened.
    TImporterDBHelper(const QString &commonFolder, const QString &programFolder);
    ~TImporterDBHelper() override;

    bool IsOpen() const;
    // Why the history could not be opened; empty when it is open.
    QString ErrorMessage() const { return m_errorMessage; }
    QString FileName() const { return m_fileName; }

    bool IsImported(const QString &name, qint64 size, TDateTime lastWrite) const;
    bool IsImported(const TImportKey &key) const { return IsImported(key.Name, key.Size, key.LastWrite); }
    // Adds the picture unless it is known already. False when the row could
    // not be written.
    bool AddImported(const QString &name, qint64 size, TDateTime lastWrite) const;
    bool AddImported(const TImportKey &key) const { return AddImported(key.Name, key.Size, key.LastWrite); }

private:
    bool OpenFile(const QString &programFolder);
    bool EnsureTable();

    QString m_fileName;
    QString m_errorMessage;
};

} // namespace korvane
