/*
 * Keeps a record of imported pictures in one SQLite table, keyed by file name, size and last-write
 * time. The constructor finds, copies or creates the database file, opens it and adds the table if
 * needed; when a step fails, the connection ends up closed and m_errorMessage says why. The
 * look-up and the insert check IsOpen first, so a history that did not open answers false instead
 * of running SQL.
 */
#include "importer/ImporterDBHelper.h"

#include "database/CatalogueSchema.h"
#include "database/PreparedFile.h"
#include "importer/Log.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace korvane {

namespace {

// The three columns must match exactly: a recorded IMG_1.JPG of 2000 bytes does not match one of
// 2001 bytes, nor one with another write time.
const char *const k_Lookup = "SELECT 1 FROM TAB_ImageImport WHERE ImageImport_Name = :NAME"
                             " AND ImageImport_Size = :SIZE AND ImageImport_CreateData = :DATE";
const char *const k_Insert = "INSERT INTO TAB_ImageImport (ImageImport_Name, ImageImport_Size, ImageImport_CreateData)"
                             " VALUES (:NAME, :SIZE, :DATE)";

TDbParams KeyParams(const QString &name, qint64 size, TDateTime lastWrite)
{
    return {{":NAME", name}, {":SIZE", static_cast<long long>(size)}, {":DATE", lastWrite}};
}

} // namespace

std::optional<TImportKey> ImportKeyOf(const QString &path)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link to a picture counts as the picture; folders and
    // devices fail the S_ISREG test and get no key.
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    TImportKey key;
    key.Name = WideExtractFileName(path);
    key.Size = static_cast<qint64>(st.st_size);
    // The part below a second goes into the key too. The look-up compares without tolerance, so
    // changing this conversion could make rows already stored stop matching.
    key.LastWrite = DateTime::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    return key;
}

TImporterDBHelper::TImporterDBHelper(const QString &commonFolder, const QString &programFolder)
    : TDataBaseObj(std::make_unique<TDbConnection>(QString::fromLatin1(k_FileName))),
      m_fileName(QDir::cleanPath(commonFolder) + QLatin1Char('/') + QLatin1String(k_FileName))
{
    // OpenFile has set its own message when it fails, so only a table failure is handled here.
    // LastError is read before Close, and closing makes IsOpen false.
    if (OpenFile(programFolder) && !EnsureTable()) {
        m_errorMessage = QStringLiteral("Can not create the import history in %1: %2").arg(m_fileName, LastError());
        qCWarning(lcImporter).noquote() << m_errorMessage;
        Connection()->Close();
    }
}

TImporterDBHelper::~TImporterDBHelper()
{
    Connection()->Close();
}

bool TImporterDBHelper::IsOpen() const
{
    return Connection()->IsConnected();
}

bool TImporterDBHelper::OpenFile(const QString &programFolder)
{
    QDir().mkpath(QFileInfo(m_fileName).path());
    const QString source = QDir::cleanPath(programFolder) + QLatin1Char('/') + QLatin1String(k_FileName);
    QString detail;
    bool opened = false;
    switch (TPreparedFile::Install(source, m_fileName, &detail)) {
    case TPreparedFile::prFound:
    case TPreparedFile::prCopied:
        opened = Connection()->Open(m_fileName);
        break;
    case TPreparedFile::prSourceMissing:
        // The history only remembers; an empty new one costs nothing but
        // the marks of earlier imports.
        qCWarning(lcImporter).noquote() << "no prepared import history at" << source << "- making a new one";
        opened = Connection()->Create(m_fileName);
        break;
    // Returns at once because the reason is in detail; the message after the switch takes
    // LastError from the connection, which was not asked to open anything here.
    case TPreparedFile::prFailed:
        m_errorMessage = QStringLiteral("Can not create the import history %1: %2").arg(m_fileName, detail);
        qCWarning(lcImporter).noquote() << m_errorMessage;
        return false;
    }
    if (!opened) {
        m_errorMessage = QStringLiteral("Can not open the import history %1: %2").arg(m_fileName, LastError());
        qCWarning(lcImporter).noquote() << m_errorMessage;
    }
    return opened;
}

bool TImporterDBHelper::EnsureTable()
{
    const bool present =
        Exists("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :NAME", {{":NAME", "TAB_ImageImport"}});
    if (present)
        return true;
    return Write([this] { return Connection()->ExecuteScript(CatalogueSchema::ImportHistoryTables()); });
}

bool TImporterDBHelper::IsImported(const QString &name, qint64 size, TDateTime lastWrite) const
{
    if (!IsOpen())
        return false;
    return Exists(k_Lookup, KeyParams(name, size, lastWrite));
}

// A hit in the look-up gives true without an insert, so a repeated call with the same values adds
// no row and still reports success.
bool TImporterDBHelper::AddImported(const QString &name, qint64 size, TDateTime lastWrite) const
{
    if (!IsOpen())
        return false;
    const TDbParams params = KeyParams(name, size, lastWrite);
    // The look-up and the insert share one transaction, so the same picture
    // is never recorded twice.
    return Write([&] { return Exists(k_Lookup, params) || Execute(k_Insert, params); });
}

} // namespace korvane
