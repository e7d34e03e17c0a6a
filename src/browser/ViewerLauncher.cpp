/*
 * Shows pictures in a separate viewer process and puts edited pictures of safes back into their
 * encrypted files. Viewing first decrypts what it can into working copies, then writes a session
 * file naming the pictures, then starts the viewer; the copies pass to a keeper tied to that
 * process. If a step fails, the copies stay with the calling method and go when it returns. Where
 * no viewer is installed, a single plain file is opened by the desktop instead. Encrypting again
 * builds a complete new file beside the old one and renames it into place.
 */
#include "browser/ViewerLauncher.h"

#include "platform/DateTime.h"
#include "platform/ProcessStart.h"
#include "platform/RegistryStore.h"
#include "platform/SafeRename.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "safes/SafePicture.h"
#include "shared/CustUtils.h"
#include "shared/ExeInfo.h"
#include "shared/IniRegistry.h"
#include "shared/MultiLang.h"
#include "shared/ViewerSessionFile.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>

#include <cstdio>
#include <sys/stat.h>

namespace korvane {

namespace {

bool IsSafeFileName(const QString &path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("enc"), Qt::CaseInsensitive) == 0;
}

// Removes a file when it goes out of scope, unless it was kept.
class TRemoveOnExit
{
public:
    explicit TRemoveOnExit(QString path) : m_path(std::move(path)) {}
    ~TRemoveOnExit()
    {
        if (!m_path.isEmpty())
            QFile::remove(m_path);
    }
    TRemoveOnExit(const TRemoveOnExit &) = delete;
    TRemoveOnExit &operator=(const TRemoveOnExit &) = delete;
    // An empty path marks the guard as released, so the destructor removes nothing.
    void Keep() { m_path.clear(); }

private:
    QString m_path;
};

// A name beside the safe file that nobody uses, hidden, so that the new safe
// file is renamed over the old one within one file system.
QString ReencryptTempName(const QString &safeFile)
{
    const QFileInfo info(safeFile);
    for (;;) {
        // The random number is written as eight hexadecimal digits: "/p/a.enc" may give
        // "/p/.a.enc.0012ab34.tmp". A name in use leads to another draw.
        QString name = info.path() + QStringLiteral("/.") + info.fileName() +
                       QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        if (!QFileInfo::exists(name))
            return name;
    }
}

} // namespace

TViewerSessionOwner TViewerSessionOwner::Current(int colorScheme)
{
    const TExeInfo info;
    TViewerSessionOwner owner;
    owner.Version = info.FileVersion();
    owner.Date = QLocale::system().toString(DateTime::ToQDateTime(info.FileDate()).date(), QLocale::ShortFormat);
    owner.ColorScheme = colorScheme;
    // The language object may be null; the name is then empty.
    const QString language = MultiLangObj ? MultiLangObj->LanguageName() : QString();
    owner.LangData = DefaultLanguageFolder() + language + QStringLiteral(".lng");
    return owner;
}

TViewerLauncher::TViewerLauncher(TLauncherCatalogue &catalogue, TWorkingCopyKeeper &keeper)
    : m_catalogue(catalogue), m_keeper(keeper)
{
}

QString TViewerLauncher::ViewerPathSetting()
{
    return TRegestrySettings::GetViewerPath();
}

QString TViewerLauncher::ViewerProgram() const
{
    // A program set on this object takes precedence over the stored setting.
    return m_viewerProgram.isEmpty() ? ViewerPathSetting() : m_viewerProgram;
}

QString TViewerLauncher::GetViewerSessionFolder()
{
    QString folder = SpecialFolders::CommonFolder() + QStringLiteral("/QRTW_sessions");
    // The result is not checked here; WriteViewerSession tests that the folder exists before it
    // writes.
    QDir().mkpath(folder);
    return folder;
}

QString TViewerLauncher::SessionFileName()
{
    return GetViewerSessionFolder() + QLatin1Char('/') + QLatin1String(k_SessionFileName);
}

bool TViewerLauncher::HasLineBreak(const QString &value)
{
    return TViewerSessionFile::HasLineBreak(value);
}

bool TViewerLauncher::WriteViewerSession(const QStringList &files, const QString &folder, const QString &file)
{
    // Made anew for each hand-over: the scheme and the language may have
    // changed since the last one.
    const TViewerSessionOwner owner = m_owner ? *m_owner : TViewerSessionOwner::Current(m_colorScheme);
    TViewerSession session;
    session.Application = QStringLiteral("Safe");
    session.Version = owner.Version;
    session.Date = owner.Date;
    session.ColorScheme = owner.ColorScheme;
    session.LangData = owner.LangData;
    session.Params = {{QStringLiteral("LensBrightness"), 0},
                      {QStringLiteral("RTWColorScheme"), 10},
                      {QStringLiteral("PreserveScale"), 0},
                      {QStringLiteral("SessionBufferLength"), 5}};

    const QString folderName = GetViewerSessionFolder();
    if (!QFileInfo(folderName).isDir())
        return false;
    return TViewerSessionFile::Write(folderName + QLatin1Char('/') + QLatin1String(k_SessionFileName), session, files,
                                     folder, file);
}

std::optional<qint64> TViewerLauncher::StartViewer()
{
    const QString program = ViewerProgram();
    if (program.isEmpty() || HasLineBreak(program))
        return std::nullopt;
    qint64 pid = 0;
    // A start without a usable process id counts as a failure, because HandOver needs the id to
    // tie the working copies to the viewer.
    if (!ProcessStart::StartDetached(program, {QLatin1String(k_ViewerArgument)}, QString(), &pid) || pid <= 0)
        return std::nullopt;
    return pid;
}

// Changes the path and fills the trailer only on success. False covers plain files as well as safe
// files that cannot be decrypted, so ViewImages and ViewFiles do not take it as an error and go on
// with the path unchanged.
bool TViewerLauncher::DecryptForViewer(QString &path, TWorkingCopy &copy, TEncRec *trailer)
{
    const TOpenSafeList *safes = m_catalogue.OpenSafes();
    if (!safes || !IsSafeFileName(path))
        return false;
    TEncHelper helper;
    TEncRec rec;
    QString password;
    // The trailer must be read first: its password hash is what finds the password among the open
    // safes.
    if (!helper.ReadTrailer(path, rec) || !safes->FindOpenSafeByHash(rec.PasswordHash, password))
        return false;
    if (!copy.Create(path, password))
        return false;
    path = copy.Path();
    if (trailer)
        *trailer = rec;
    return true;
}

// Replaces the safe file with a newly encrypted one made from the working copy. Everything up to
// the rename works on a temporary file, so a failure before it leaves the old safe file in place.
bool TViewerLauncher::ReencryptViewedFile(const TWorkingCopy &copy, const TEncRec &trailer)
{
    // Only a picture that really was decrypted goes back: encrypting anything
    // else (the safe file itself, when its decryption failed) over the safe
    // file would lock the picture away twice.
    if (copy.IsEmpty() || !QFileInfo(copy.Path()).isFile() || copy.SafeFile().isEmpty())
        return false;
    const QString safeFile = copy.SafeFile();
    struct stat safeStat
    {
    };
    if (::stat(QFile::encodeName(safeFile).constData(), &safeStat) != 0 || !S_ISREG(safeStat.st_mode))
        return false;
    // Read while the old file still exists, to be set on its replacement.
    const TFileTimes safeTimes = GetFileTimes(safeFile);

    const TOpenSafeList *safes = m_catalogue.OpenSafes();
    QString password;
    // The password is looked up anew, not taken from the copy: if the safe has been closed since
    // the decryption, nothing is written back.
    if (!safes || !safes->FindOpenSafeByHash(trailer.PasswordHash, password))
        return false;

    const QString temp = ReencryptTempName(safeFile);
    // The guard is set up before the file is written, so a half-written one is removed on each
    // failing return below.
    TRemoveOnExit removeTemp(temp);
    TEncHelper helper;
    if (!helper.EncryptBody(copy.Path(), temp, password, trailer.Method))
        return false;
    TEncRec rec = trailer;
    // Taken after the body is encrypted and before the trailer is written, as the trailer itself
    // carries this fingerprint.
    rec.Fingerprint = helper.GetFingerprint(temp);
    if (rec.Fingerprint.isEmpty())
        return false;
    rec.Password = password;
    rec.Email = m_catalogue.SafeEmail(safes->GetOpenSafeId(password));
    if (!helper.WriteTrailer(temp, rec, safes->IsOpenSafeWithRecovery(password), true))
        return false;
    // Comes after the trailer, since a later write would move the modification time again.
    if (!SetFileTimes(temp, safeTimes))
        return false;
    ::chmod(QFile::encodeName(temp).constData(), safeStat.st_mode & 07777);

    // One rename puts the new safe file in the old one's place: at every
    // moment the picture exists under its name, old or new.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(safeFile).constData()) != 0)
        return false;
    // The temporary name was given up by the rename, so there is nothing left to remove.
    removeTemp.Keep();
    SyncFolder(QFileInfo(safeFile).path());
    // The catalogue learns the new fingerprint only once the file bearing it is in place; after a
    // failed rename the old one still holds.
    m_catalogue.UpdateItemHash(rec.ItemId, rec.Fingerprint);
    return true;
}

bool TViewerLauncher::ViewerExists() const
{
    const QFileInfo viewer(ViewerProgram());
    // An empty program name is no file, so a viewer that was not configured counts as absent.
    return viewer.isFile() && viewer.isExecutable();
}

bool TViewerLauncher::OpenWithoutViewer(const QString &file)
{
    // The desktop's viewer knows nothing of safes: their files stay with us.
    if (file.isEmpty() || IsSafeFileName(file) || IsTempFile(file) || HasLineBreak(file))
        return false;
    return ProcessStart::OpenDocument(file);
}

// The session is written before the start, so no viewer is launched when there is nothing for it
// to read. True means that the copies now belong to the keeper and the caller's list is empty.
bool TViewerLauncher::HandOver(const QStringList &files, const QString &folder, const QString &current,
                               std::vector<TWorkingCopy> &copies)
{
    if (!WriteViewerSession(files, folder, current))
        return false;
    const std::optional<qint64> pid = StartViewer();
    if (!pid)
        return false; // the copies go with the caller's list
    // Each copy moves to the keeper with the process id, since the viewer still needs the
    // decrypted files after this method returns.
    for (TWorkingCopy &copy : copies)
        m_keeper.KeepUntilEnds(std::move(copy), *pid);
    copies.clear();
    return true;
}

bool TViewerLauncher::ViewImages(const QString &file)
{
    if (!ViewerExists())
        return OpenWithoutViewer(file);
    std::vector<TWorkingCopy> copies;
    QString path = file;
    TWorkingCopy copy;
    if (DecryptForViewer(path, copy))
        copies.push_back(std::move(copy));
    // The list stays empty and the folder is given instead. It is taken from the path after
    // decryption, so for a picture of a safe it is the working copy's folder.
    return HandOver({}, QFileInfo(path).path(), path, copies);
}

bool TViewerLauncher::ViewFiles(const QStringList &files, const QString &current)
{
    if (!ViewerExists())
        return OpenWithoutViewer(current);
    std::vector<TWorkingCopy> copies;
    QStringList listed;
    QString currentPath = current;
    for (const QString &file : files) {
        QString path = file;
        TWorkingCopy copy;
        if (DecryptForViewer(path, copy)) {
            // The current picture is recognised by its original name, then replaced by the copy's
            // path, so that it matches the entry in the list.
            if (file == current)
                currentPath = path;
            copies.push_back(std::move(copy));
        }
        // Files that no longer exist are left out; a safe file that could not be decrypted stays
        // listed under its own path.
        if (QFileInfo::exists(path))
            listed.append(path);
    }
    if (listed.isEmpty())
        return false;
    return HandOver(listed, QString(), currentPath, copies);
}

TSafePictureOpener TViewerLauncher::SafePictureOpener() const
{
    // The function captures the catalogue and not this object, so it may outlive the launcher but
    // not the catalogue. The open safes are asked for at each call, so safes opened or closed
    // later count.
    TLauncherCatalogue *catalogue = &m_catalogue;
    return [catalogue](const QString &safeFile) -> std::unique_ptr<TReadablePicture> {
        const TOpenSafeList *safes = catalogue->OpenSafes();
        return safes ? TSafePicture::Open(safeFile, *safes) : nullptr;
    };
}

bool TViewerLauncher::StartFilterProduct(const QString &file)
{
    QString program;
    // The program path is fetched last, after the file has passed its checks, and the start below
    // relies on it being filled.
    if (HasLineBreak(file) || !QFileInfo(file).isFile() || !GetFilterAppPath(program))
        return false;
    // An absolute path never begins with "-", so the program cannot take it for an option.
    return ProcessStart::StartDetached(program, {QFileInfo(file).absoluteFilePath()});
}

} // namespace korvane
