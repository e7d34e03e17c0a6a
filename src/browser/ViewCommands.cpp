/*
 * Carries out rating, renaming, deleting and rotating on the items a view hands over, and builds
 * the menu state and clipboard data for them. A command works through its list one item at a time,
 * asking the progress display before each item when there are several. The disk or the catalogue
 * is changed first, then the item in memory, and the host is told last, so that scans and
 * refreshes find the finished change. Rotation splits by file name: plain files are turned in
 * place, files of safes through a decrypted copy that the viewer launcher encrypts again.
 */
#include "browser/ViewCommands.h"

#include "browser/FileQuestions.h"
#include "browser/ViewerLauncher.h"
#include "database/DataBaseHelper.h"
#include "platform/FileOperations.h"
#include "platform/SafeRename.h"
#include "platform/image/ImageRotation.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "safes/WorkingCopy.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

namespace korvane {

namespace {

constexpr int k_CategoryView = 1; // TCustomPicaView::vkCategory

QString PositionLabel(int position, int count)
{
    return QStringLiteral("%1 %2 %3").arg(position).arg(LangText(QStringLiteral("ALS_OF"))).arg(count);
}

bool IsSafeFile(const QString &path)
{
    return path.endsWith(QStringLiteral(".enc"), Qt::CaseInsensitive);
}

TRotateMode RotateModeOf(int direction)
{
    // A direction other than 2 or 3 turns clockwise, not only 1.
    return direction == 2   ? TRotateMode::CounterClockwise
           : direction == 3 ? TRotateMode::HalfTurn
                            : TRotateMode::Clockwise;
}

// Turns a plain file and gives it back its times and permissions, as though
// only its picture had changed.
bool TurnKeepingTimes(const QString &path, int direction)
{
    // Times and mode are read before the rotation, which rewrites the file and may change both.
    const TFileTimes times = GetFileTimes(path);
    struct stat before
    {
    };
    const bool known = ::stat(QFile::encodeName(path).constData(), &before) == 0;
    if (!RotateImageFile(path, RotateModeOf(direction)))
        return false;
    SetFileTimes(path, times);
    // The mask 07777 keeps the permission, set-id and sticky bits and leaves out the file type
    // bits of st_mode. Without a successful stat there is no mode to restore.
    if (known)
        ::chmod(QFile::encodeName(path).constData(), before.st_mode & 07777);
    return true;
}

} // namespace

TEditMenuState EditMenuState(const QList<TItemDataObj *> &items, int viewKind, bool pasteEnabled)
{
    TEditMenuState state;
    state.PasteEnabled = pasteEnabled;
    state.HasItems = !items.isEmpty();
    state.Cut = state.HasItems && viewKind == 0;
    for (const TItemDataObj *item : items) {
        // The flags gather over the whole list, so a mixed selection shows both Encrypt and
        // Decrypt.
        state.Encrypt = state.Encrypt || item->SafeId == 0;
        state.Decrypt = state.Decrypt || item->SafeId > 0;
    }
    state.CryptSeparator = state.Encrypt || state.Decrypt;
    // HasItems is tested first because first() must not be called on an empty list.
    state.Iptc = state.HasItems && CarriesIptc(items.first()->FileName);
    return state;
}

bool CarriesIptc(const QString &fileName)
{
    static const QStringList k_Types = {QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("JPE"),
                                        QStringLiteral("TIF"), QStringLiteral("TIFF")};
    return k_Types.contains(QFileInfo(fileName).suffix().toUpper());
}

TViewCommands::TViewCommands(TDbConnection *connection, const TOpenSafeList *openSafes, TViewCommandHost *host)
    : m_connection(connection), m_openSafes(openSafes), m_host(host)
{
}

QString TViewCommands::DiskPath(const TItemDataObj &item, int viewKind) const
{
    if (viewKind != k_CategoryView)
        return item.FullPath;
    TDataBaseHelper helper(m_connection);
    // In a category view the result may be empty; RotateItems counts such an item as skipped.
    return helper.GetItemFileName(item.Id);
}

int TViewCommands::RateItems(const QList<TItemDataObj *> &items, int rating)
{
    if (rating < 0 || rating > 5)
        return 0;
    std::unique_ptr<TCommandProgress> progress;
    if (items.size() > 1)
        progress = m_host->StartProgress(LangText(QStringLiteral("ALS_WAIT")), int(items.size()));
    TDataBaseHelper helper(m_connection);
    int rated = 0;
    for (TItemDataObj *item : items) {
        // The question comes before the item is touched, so after a stop the returned count covers
        // exactly the items already rated. A single item has no progress display and cannot be
        // stopped.
        if (progress && !progress->Step(QString(), PositionLabel(rated + 1, int(items.size()))))
            break;
        helper.SetRating(item->Id, rating);
        item->Rating = rating;
        m_host->RowRated(item->Id);
        ++rated;
    }
    return rated;
}

bool TViewCommands::IsPlainFileName(const QString &name)
{
    // One component of a path: whatever else would name another folder, the
    // folder itself or its parent.
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return false;
    // The limit counts encoded bytes, not characters: in UTF-8, 128 letters "é" take 256 bytes and
    // are refused, while 255 plain ASCII letters pass.
    return QFile::encodeName(name).size() <= k_MaxNameLength;
}

QString TViewCommands::RenamedPath(const QString &oldPath, const QString &typed)
{
    const QFileInfo old(oldPath);
    // Only the part after the last dot is kept: "/p/a.tar.gz" with "b" typed becomes "/p/b.gz".
    const QString suffix = old.suffix();
    const QString name = suffix.isEmpty() ? typed : typed + QLatin1Char('.') + suffix;
    // Both forms are checked. The typed text alone catches an empty name or "..", which an added
    // ".jpg" would turn into an acceptable name; the full name catches one that only the extension
    // makes too long.
    if (!IsPlainFileName(typed) || !IsPlainFileName(name))
        return {};
    return old.path() + QLatin1Char('/') + name;
}

TRenameResult TViewCommands::RenameItem(TItemDataObj &item, const QString &diskPath, const QString &typed)
{
    const QString target = RenamedPath(diskPath, typed);
    if (target.isEmpty())
        return TRenameResult::BadName;
    // An unchanged name ends here, before the file could be found in its own way and reported as a
    // taken name.
    if (target == diskPath)
        return TRenameResult::Renamed;
    // The disk goes first: if it refuses, the catalogue row and the item still describe the file
    // as it is.
    const int error = RenameNoReplace(diskPath, target);
    if (error == EEXIST)
        return TRenameResult::NameTaken;
    if (error != 0)
        return TRenameResult::Failed;
    TDataBaseHelper helper(m_connection);
    helper.RenameItem(item.Id, target);
    // In a category view FullPath is the category path: only the name follows.
    if (item.FullPath == diskPath)
        item.FullPath = target;
    item.FileName = QFileInfo(target).fileName();
    m_host->ScanFolder(IncludeTrailingSlash(QFileInfo(target).path()));
    return TRenameResult::Renamed;
}

// Works in two ways. Memberships are removed one by one inside the loop, whereas file paths are
// only collected there and go to the trash after the question, in a second loop without a progress
// display.
TDeleteOutcome TViewCommands::DeleteItems(const QList<TItemDataObj *> &items, int viewKind)
{
    TDeleteOutcome outcome;
    if (items.isEmpty())
        return outcome;
    const bool category = viewKind == k_CategoryView;
    const int count = int(items.size());
    std::unique_ptr<TCommandProgress> progress;
    if (count > 1) {
        const QString caption = category ? LangText(QStringLiteral("mess_delete_from_category"))
                                         : LangText(QStringLiteral("ALS_PREPARING_DATA"));
        progress = m_host->StartProgress(caption, count);
    }
    TDataBaseHelper helper(m_connection);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        if (progress && !progress->Step(QString(), PositionLabel(i + 1, count))) {
            // For a category, Removed keeps the count of memberships already gone when the user
            // stops; those are not put back.
            outcome.Cancelled = true;
            return outcome;
        }
        TItemDataObj *item = items[i];
        if (category) {
            helper.DeleteVirtualItem(item->VirtualId);
            m_host->MembershipRemoved(item->Id);
            ++outcome.Removed;
        } else {
            files.append(item->FullPath);
        }
    }
    // The progress display is closed before the question appears.
    progress.reset();
    // A category command collects no paths and ends here, without a question.
    if (files.isEmpty())
        return outcome;
    if (!m_host->FileQuestions().ConfirmTrash(files)) {
        outcome.Cancelled = true;
        return outcome;
    }
    TFileOperations operations;
    QSet<QString> folders;
    for (const QString &file : files) {
        // One refusal does not stop the rest, so Removed and Failed can both be set.
        if (operations.Trash(file))
            ++outcome.Removed;
        else
            outcome.Failed = true;
        folders.insert(IncludeTrailingSlash(QFileInfo(file).path()));
    }
    // The set holds each folder once, so ten files from one folder cause one scan.
    for (const QString &folder : folders)
        m_host->ScanFolder(folder);
    return outcome;
}

TRotateOutcome TViewCommands::RotateItems(const QList<TItemDataObj *> &items, int viewKind, int direction)
{
    TRotateOutcome outcome;
    const int count = int(items.size());
    std::unique_ptr<TCommandProgress> progress;
    if (count > 1)
        progress = m_host->StartProgress(LangText(QStringLiteral("ALS_WAIT")), count);
    QSet<QString> folders;
    for (int i = 0; i < count; ++i) {
        if (progress && !progress->Step(LangText(QStringLiteral("mess_file_rotate")),
                                        QStringLiteral("(%1)").arg(PositionLabel(i + 1, count)))) {
            outcome.Cancelled = true;
            break;
        }
        const TItemDataObj *item = items[i];
        const QString path = DiskPath(*item, viewKind);
        // The path is tested first, so the host is not asked about an empty name.
        if (path.isEmpty() || !m_host->FileExists(path, item->Id)) {
            ++outcome.Skipped;
            continue;
        }
        // Set afresh for each item; it tells a closed safe, which ends the loop, from other
        // failures, which only count as skipped.
        bool safeClosed = false;
        if (RotateFile(path, direction, safeClosed)) {
            ++outcome.Rotated;
            folders.insert(IncludeTrailingSlash(QFileInfo(path).path()));
        } else if (safeClosed) {
            outcome.SafeClosed = true;
            break;
        } else {
            ++outcome.Skipped;
        }
    }
    // Also reached after a cancel or a closed safe, because the files turned before that have
    // changed on disk.
    for (const QString &folder : folders)
        m_host->ScanFolder(folder);
    return outcome;
}

bool TViewCommands::RotateFile(const QString &path, int direction, bool &safeClosed)
{
    if (IsSafeFile(path))
        return RotateSafeFile(path, direction, safeClosed);
    return TurnKeepingTimes(path, direction);
}

// The trailer yields the password hash, the hash finds the password among the open safes, and the
// password makes the copy. A failure at any step before the launcher's call leaves the safe file
// as it was.
bool TViewCommands::RotateSafeFile(const QString &path, int direction, bool &safeClosed)
{
    TEncHelper helper;
    TEncRec trailer;
    // An unreadable trailer leaves safeClosed false, so the command skips this file and goes on
    // with the next.
    if (!helper.ReadTrailer(path, trailer))
        return false;
    QString password;
    if (!m_openSafes || !m_openSafes->FindOpenSafeByHash(trailer.PasswordHash, password)) {
        safeClosed = true;
        return false;
    }
    if (!m_launcher)
        return false;
    // The decrypted copy goes with this object whichever way the turn ends.
    TWorkingCopy copy;
    if (!copy.Create(path, password))
        return false;
    if (!TurnKeepingTimes(copy.Path(), direction))
        return false;
    // The trailer read above goes along, since the new safe file takes over its method and
    // password hash.
    return m_launcher->ReencryptViewedFile(copy, trailer);
}

std::unique_ptr<QMimeData> TViewCommands::FileListMimeData(const QStringList &paths, bool cut)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QByteArray marked = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        urls.append(url);
        marked += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QStringLiteral("x-special/gnome-copied-files"), marked);
    return data;
}

} // namespace korvane
