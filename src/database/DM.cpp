/*
 * Puts the catalogue in place and opens it while a TDM is being constructed, then answers
 * questions about the open safes. The steps run in a fixed order: install the file, open it,
 * upgrade it, add the default exclusions and missing indexes, and make the open-safe list last. A
 * failed install or open ends the sequence early and is reported through m_openResult and
 * m_errorMessage, so check the result before using the connection. The safe look-ups pass on to
 * the list; without one they answer as if no safe were open.
 */
#include "database/DM.h"

#include "database/CatalogueSchema.h"
#include "database/DataBaseVersion.h"
#include "database/DefaultExclusions.h"
#include "database/Log.h"
#include "database/PreparedFile.h"
#include "platform/SpecialFolders.h"

#include <QDir>

namespace korvane {

TDM *DM = nullptr;

namespace {

QString DefaultCommonFolder()
{
    const QString folder = SpecialFolders::CommonFolder();
    // When it cannot be made, keep its path so that the failure shows as a copy failure.
    return folder.isEmpty() ? SpecialFolders::DataHome() + QStringLiteral("/Korvane/Common") : folder;
}

} // namespace

TDM::TDM() : TDM(DefaultCommonFolder(), SpecialFolders::ProgramFolder()) {}

// Both folders are cleaned first because file paths are built by adding a slash and the name:
// "/data/Common/" becomes "/data/Common", so the joined path has no doubled slash.
TDM::TDM(const QString &commonFolder, const QString &programFolder)
    : m_commonFolder(QDir::cleanPath(commonFolder)), m_programFolder(QDir::cleanPath(programFolder)),
      m_archDatabase(QStringLiteral("Korvane"))
{
    AfterConstruction();
}

TDM::~TDM()
{
    m_openSafes.reset();
    m_archDatabase.Close();
}

void TDM::AfterConstruction()
{
    m_catalogueCopied = false;
    QDir().mkpath(m_commonFolder);
    m_target = m_commonFolder + QLatin1Char('/') + QLatin1String(k_CatalogueFileName);
    const QString source = m_programFolder + QLatin1Char('/') + QLatin1String(k_CatalogueFileName);

    QString detail;
    // Only prFound and prCopied go on to the open; the other two results return with m_openSafes
    // still null.
    switch (TPreparedFile::Install(source, m_target, &detail)) {
    case TPreparedFile::prFound:
        break;
    case TPreparedFile::prCopied:
        m_catalogueCopied = true;
        break;
    case TPreparedFile::prSourceMissing:
        qCWarning(lcCatalogue).noquote() << "no catalogue at" << m_target << "and none at" << source;
        m_openResult = orDatabaseFileNotExists;
        m_errorMessage = QStringLiteral("Error. Database file not exists");
        return;
    case TPreparedFile::prFailed:
        qCWarning(lcCatalogue).noquote() << "cannot copy the prepared catalogue:" << detail;
        m_openResult = orCannotCreateDatabaseFile;
        m_errorMessage = QStringLiteral("Error. Can not create database file");
        return;
    }

    // A file that is not a catalogue is refused as it is; it may be the
    // user's data, so it is never overwritten or repaired here.
    if (!m_archDatabase.Open(m_target, CatalogueSchema::CatalogueTableNames())) {
        qCWarning(lcCatalogue).noquote() << "cannot open the catalogue" << m_target << m_archDatabase.LastError();
        m_openResult = orCannotOpenDatabaseFile;
        m_errorMessage = QStringLiteral("Error. Can not open database file\n%1\n%2")
                             .arg(QDir::toNativeSeparators(m_target), m_archDatabase.LastError());
        return;
    }
    // Set before the remaining steps because they don't decide the result: a failure to write the
    // exclusions or indexes is only logged, and the catalogue still counts as opened.
    m_openResult = orOpened;
    UpgradeDatabase();
    if (!TDefaultExclusions(&m_archDatabase).Ensure(SpecialFolders::HomeFolder()))
        qCWarning(lcCatalogue).noquote() << "cannot write the default excluded folders:" << m_archDatabase.LastError();
    if (!CatalogueSchema::EnsureCatalogueIndexes(m_archDatabase))
        qCWarning(lcCatalogue).noquote() << "cannot create the catalogue's indexes:" << m_archDatabase.LastError();
    CreateOpenSafeList();
}

void TDM::UpgradeDatabase()
{
    if (!m_archDatabase.IsConnected())
        return;
    TDataBaseVersion version(&m_archDatabase);
    version.CheckVersion();
}

void TDM::CreateOpenSafeList()
{
    m_openSafes = std::make_unique<TOpenSafeList>();
}

bool TDM::IsSafeOpen(int safeId) const
{
    return m_openSafes && m_openSafes->IsSafeOpen(safeId);
}

int TDM::GetOpenSafeId(const QString &password) const
{
    // -1 stands for no list here, since 0 is the id that the catalogue gives to files in no safe.
    return m_openSafes ? m_openSafes->GetOpenSafeId(password) : -1;
}

bool TDM::GetOpenSafePassword(int safeId, QString &password) const
{
    // Cleared before the list is tested, so a caller's old password can't survive the path where
    // the list is null and the second call is skipped.
    password.clear();
    return m_openSafes && m_openSafes->GetOpenSafePassword(safeId, password);
}

bool TDM::FindOpenSafeByHash(const QByteArray &passwordHash, QString &password) const
{
    password.clear();
    return m_openSafes && m_openSafes->FindOpenSafeByHash(passwordHash, password);
}

TSafeRec TDM::GetOpenSafe(int safeId) const
{
    return m_openSafes ? m_openSafes->GetOpenSafe(safeId) : TSafeRec();
}

bool TDM::IsOpenSafeWithRecovery(const QString &password) const
{
    return m_openSafes && m_openSafes->IsOpenSafeWithRecovery(password);
}

} // namespace korvane
