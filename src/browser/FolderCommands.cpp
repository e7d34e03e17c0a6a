/*
 * Checks folder names, creates and trashes folders, keeps the catalogue in step with the disk, and
 * carries folders through the clipboard. CheckNewName stands before both CreateFolder and
 * RenameTarget, and RefusalText turns its answer into the message. The methods that remove rows
 * hold m_sync while they work. For the clipboard, MakeMimeData writes what ReadMimeData reads
 * back, and the paths and the cut flag it yields are what PasteInto takes.
 */
#include "browser/FolderCommands.h"

#include "database/DataBaseHelper.h"
#include "platform/FileOperations.h"
#include "safes/OpenSafeList.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <vector>

namespace korvane {

namespace {

const char *const k_CopiedFilesType = "x-special/gnome-copied-files";

// Category Cc takes in tab, newline and U+007F, but not format characters such as the zero-width
// joiner, which stay allowed in a name.
bool HasControlCharacter(const QString &name)
{
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

// A path that may still stand for something that is not there any more: a
// dangling link counts as taken too, so it is never replaced.
bool PathTaken(const QString &path)
{
    // exists() follows a link to its target and answers false for a dangling one, so the link
    // itself is asked about as well.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

QString ChildPath(const QString &folder, const QString &name)
{
    return IncludeTrailingSlash(folder) + name;
}

} // namespace

TFolderCommands::TFolderCommands(TDbConnection *connection, TSyncObj *sync)
    : m_connection(connection), m_sync(sync), m_recycle([](const QString &path) { return RecycleFile(path, true); })
{
}

// The first failing test decides the answer: the name's form comes before the disk is looked at,
// so a blank name in a missing folder is Empty, not NoParent. Trimming serves the blank test only;
// " a " is accepted and keeps its blanks. The answer holds for this moment only, as another
// program can take the name right after.
TFolderNameCheck TFolderCommands::CheckNewName(const QString &parent, const QString &name)
{
    if (name.trimmed().isEmpty())
        return TFolderNameCheck::Empty;
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        HasControlCharacter(name))
        return TFolderNameCheck::Invalid;
    if (parent.isEmpty() || !QFileInfo(parent).isDir())
        return TFolderNameCheck::NoParent;
    if (PathTaken(ChildPath(parent, name)))
        return TFolderNameCheck::Exists;
    return TFolderNameCheck::Ok;
}

QString TFolderCommands::RefusalText(TFolderNameCheck check, const QString &name)
{
    switch (check) {
    case TFolderNameCheck::Ok:
        return QString();
    case TFolderNameCheck::Empty:
        return LangText(QStringLiteral("mess_folder_name_empty"));
    case TFolderNameCheck::Invalid:
        return FormatLangText(QStringLiteral("mess_folder_name_invalid"), {name});
    case TFolderNameCheck::Exists:
        return FormatLangText(QStringLiteral("mess_folder_name_exists"), {name});
    case TFolderNameCheck::NoParent:
        return LangText(QStringLiteral("mess_folder_gone"));
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new enumerator has no text.
    return QString();
}

bool TFolderCommands::CreateFolder(const QString &folder, const QString &name, QString &newPath, QString &error)
{
    newPath.clear();
    const TFolderNameCheck check = CheckNewName(folder, name);
    if (check != TFolderNameCheck::Ok) {
        error = RefusalText(check, name);
        return false;
    }
    const QString path = ChildPath(folder, name);
    // mkdir, not mkpath: a single new entry or nothing.
    if (!QDir(IncludeTrailingSlash(folder)).mkdir(name)) {
        // The check has passed, but mkdir can still fail, for example when the parent is not
        // writable or the name was taken in between.
        error = FormatLangText(QStringLiteral("mess_folder_not_created"), {path});
        return false;
    }
    error.clear();
    newPath = path;
    return true;
}

QString TFolderCommands::FolderName(const QString &folder)
{
    const QString path = ExcludeTrailingSlash(folder);
    // "/a/b/" loses its slash and yields "b". A path without any "/" is returned whole, since
    // lastIndexOf gives -1 and mid starts at 0. The root has no name of its own, and PasteInto
    // skips a source without one.
    return path == QLatin1String("/") ? QString() : path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Only works out the path; the rename itself is left to the caller.
bool TFolderCommands::RenameTarget(const QString &folder, const QString &name, QString &newPath, QString &error)
{
    newPath.clear();
    error.clear();
    // Has to come before CheckNewName, which would find the folder itself under that name and
    // answer Exists.
    if (name == FolderName(folder))
        return false;
    // The slash goes first, so that "/a/b/" gives the parent "/a" and not the folder itself.
    const QString parent = WideExtractDir(ExcludeTrailingSlash(folder));
    const TFolderNameCheck check = CheckNewName(parent, name);
    if (check != TFolderNameCheck::Ok) {
        error = RefusalText(check, name);
        return false;
    }
    newPath = ChildPath(parent, name);
    return true;
}

bool TFolderCommands::DeleteFolder(const QString &folder)
{
    const QString path = ExcludeTrailingSlash(folder);
    // Neither an empty path nor a root may reach the trash or the removal of rows.
    if (path.isEmpty() || IsDriveRoot(path))
        return false;
    // Held across both, so the scanner cannot add rows for the folder between
    // the trash and the removal of its rows.
    TDBLocker lock(m_sync);
    if (!m_recycle || !m_recycle(path))
        return false;
    TDataBaseHelper(m_connection).DeleteFolderTree(path);
    return true;
}

int TFolderCommands::ExcludeFolder(const QString &folder, const TFolderProgress &progress,
                                   const std::function<void()> &entered)
{
    // DeleteFolderItems locks m_sync again while this lock is held, so the sync object has to let
    // the same thread enter twice.
    TDBLocker lock(m_sync);
    TDataBaseHelper(m_connection).AddNotScannedFolder(IncludeTrailingSlash(folder));
    if (entered)
        entered();
    return DeleteFolderItems(folder, progress);
}

void TFolderCommands::IncludeFolder(const QString &folder)
{
    // An entry higher up shuts this folder out too, so removing its own entry would not be enough:
    // for "/a/b/" the entry "/a/" has to go as well.
    TDataBaseHelper(m_connection).DeleteNotScannedParents(IncludeTrailingSlash(folder));
}

int TFolderCommands::DeleteFolderItems(const QString &folder, const TFolderProgress &progress)
{
    if (!m_connection)
        return 0;
    TDBLocker lock(m_sync);
    TDataBaseHelper helper(m_connection);
    std::vector<std::pair<int, int>> rows;
    {
        // Read fully first: the deletions below must not run under an open
        // statement over the same rows.
        auto q = helper.OpenFolderTreeItems(folder);
        for (; !q->Eof(); q->Next())
            rows.emplace_back(static_cast<int>(q->AsInt64("ID")), static_cast<int>(q->AsInt64("IMAGE_ID")));
    }
    // Start is called even for an empty subtree, with 0. Three rows give Start(3) and then three
    // calls of Step, each after its row was handled.
    if (progress.Start)
        progress.Start(static_cast<int>(rows.size()));
    for (const auto &[id, imageId] : rows) {
        helper.DeleteItem(id, imageId);
        if (progress.Step)
            progress.Step();
    }
    return static_cast<int>(rows.size());
}

QStringList TFolderCommands::SafeFileNames(const QString &folder, bool encrypt, const TOpenSafeList *openSafes) const
{
    QStringList names;
    if (!m_connection)
        return names;
    TDataBaseHelper helper(m_connection);
    auto q = helper.OpenFolderTreeItems(folder);
    for (; !q->Eof(); q->Next()) {
        const int safeId = static_cast<int>(q->AsInt64("SAFEID"));
        // To decrypt, a row needs a safe id above 0 and that safe open, so without a list of open
        // safes the result is empty. To encrypt, rows already in a safe are taken too.
        if (!encrypt && (safeId <= 0 || !openSafes || !openSafes->IsSafeOpen(safeId)))
            continue;
        // FOLDERNAME ends in "/", so plain joining gives the full path: "/a/b/" and "c.jpg" make
        // "/a/b/c.jpg".
        names.append(q->AsString("FOLDERNAME") + q->AsString("FILENAME"));
    }
    return names;
}

// --- the folder clipboard ----------------------------------------------------------

namespace FolderClipboard {

QMimeData *MakeMimeData(const QStringList &paths, bool cut)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    QByteArray copied = cut ? QByteArrayLiteral("cut") : QByteArrayLiteral("copy");
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(ExcludeTrailingSlash(path));
        urls.append(url);
        copied += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    data->setData(QLatin1String(k_CopiedFilesType), copied);
    return data;
}

bool ReadMimeData(const QMimeData *data, QStringList &paths, bool &cut)
{
    paths.clear();
    cut = false;
    if (!data)
        return false;
    QList<QUrl> urls;
    // Preferred over the plain URL list because only this format can say "cut"; with the URL list
    // alone the paste is a copy.
    if (data->hasFormat(QLatin1String(k_CopiedFilesType))) {
        const QList<QByteArray> lines = data->data(QLatin1String(k_CopiedFilesType)).split('\n');
        cut = !lines.isEmpty() && lines.first().trimmed() == "cut";
        // Starts at 1 to pass over the word "copy" or "cut". Trimming also drops a carriage return
        // at the end of a line.
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines.at(i).trimmed().isEmpty())
                urls.append(QUrl::fromEncoded(lines.at(i).trimmed()));
    } else if (data->hasUrls()) {
        urls = data->urls();
    }
    for (const QUrl &url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(ExcludeTrailingSlash(QDir::cleanPath(url.toLocalFile())));
    return !paths.isEmpty();
}

// Works in two passes: the first only collects pairs of source and target, the second hands them
// all to the file operations. A refusal in the first pass therefore stops the whole paste before
// anything on disk has changed.
bool PasteInto(const QStringList &paths, bool cut, const QString &folder, QString &error)
{
    error.clear();
    const QString into = IncludeTrailingSlash(QDir::cleanPath(folder));
    if (!QFileInfo(into).isDir()) {
        error = LangText(QStringLiteral("mess_folder_gone"));
        return false;
    }
    QList<QPair<QString, QString>> items;
    for (const QString &source : paths) {
        // A source that has gone since it was put on the clipboard is passed over; a dangling link
        // still counts as there.
        if (!PathTaken(source))
            continue;
        const QString name = TFolderCommands::FolderName(source);
        if (name.isEmpty())
            continue;
        // Both sides end in "/", so "/a/b" is refused for "/a/b/" and "/a/b/c/" but not for
        // "/a/bc/".
        if (QFileInfo(source).isDir() && into.startsWith(IncludeTrailingSlash(source))) {
            error = FormatLangText(QStringLiteral("mess_paste_into_itself"), {source});
            return false;
        }
        QString target = into + name;
        // Must stand before the search for a free name: the source itself occupies the target, so
        // a cut into its own folder would otherwise rename it. A copy goes on and gets a free name
        // beside the original.
        if (cut && target == source)
            continue;
        if (PathTaken(target))
            target = GetUniqueFileName(target, false);
        items.append({source, target});
    }
    // Nothing left to do counts as success, with error still empty.
    if (items.isEmpty())
        return true;
    TFileOperations operations;
    // Free names were chosen above; a name taken meanwhile is passed over
    // rather than overwritten.
    operations.SetConflictCallback([](const QString &, const QString &) { return TConflictAnswer::Skip; });
    const bool ok = cut ? operations.MoveList(items) : operations.CopyList(items);
    if (!ok)
        error = operations.ErrorString();
    return ok;
}

} // namespace FolderClipboard

} // namespace korvane
