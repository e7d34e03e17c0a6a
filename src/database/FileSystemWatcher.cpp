/*
 * Keeps folder watches on the drive roots and the two panel folders and funnels their notices into
 * one file-change handler. NewWatch ties each watch to this object: SkipFolder tells it which
 * subfolders to leave out, and DirNotify filters what it reports. FillDrives only collects the
 * roots; their watches start with StartAll, and later volumes join through VolumeArrived. The
 * excluded list is shared with the watches' workers, so it is read and replaced under its mutex.
 */
#include "database/FileSystemWatcher.h"

#include "database/DataBaseHelper.h"
#include "database/LibraryImageSource.h"
#include "platform/Log.h"
#include "platform/MountTable.h"
#include "platform/MountWatcher.h"
#include "platform/SpecialFolders.h"

#include <QFileInfo>

namespace korvane {

namespace {

bool IsUnder(const QString &path, const QStringList &roots)
{
    // The added "/" makes the match end at a whole folder name: "/mnt/usb" covers "/mnt/usb/a" but
    // not "/mnt/usb2".
    for (const QString &root : roots)
        if (path == root || path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            return true;
    return false;
}

} // namespace

TFileSystemWatcher::TFileSystemWatcher(QObject *parent) : QObject(parent)
{
    // A std::function must be copyable, hence the shared_ptr; the source lives as long as a test
    // that holds it.
    m_fileTest = [source = std::make_shared<TLibraryImageSource>()](const QString &path) {
        return source->IsImageOrSafeName(path);
    };
    FillDrives();
}

TFileSystemWatcher::~TFileSystemWatcher()
{
    StopAll();
}

void TFileSystemWatcher::FillDrives()
{
    TMountTable table;
    table.Load();
    m_drives = table.ReadyDrives(SpecialFolders::HomeFolder());
}

bool TFileSystemWatcher::SkipFolder(const QString &folder) const
{
    // Hidden folders are never scanned, so watching them would only spend
    // the budget.
    const QString name = folder.section(QLatin1Char('/'), -2, -2);
    // The path must end in "/": "/home/u/.cache/" has an empty last section, so section -2 is
    // ".cache".
    if (name.startsWith(QLatin1Char('.')))
        return true;
    // A watch's worker asks this: it reads the watcher's own copy of the
    // list, so it never waits for the main thread (which may be stopping
    // this very watch and waiting for the worker).
    std::lock_guard guard(m_excludedLock);
    return IsPathExcluded(folder, m_excluded);
}

void TFileSystemWatcher::SetExcludedFolders(QStringList excluded)
{
    std::lock_guard guard(m_excludedLock);
    m_excluded = std::move(excluded);
}

std::unique_ptr<TDirWatch> TFileSystemWatcher::NewWatch(const QString &folder, bool subTree)
{
    auto watch = std::make_unique<TDirWatch>();
    watch->SetDirectory(folder);
    watch->SetWatchSubTree(subTree);
    watch->SetOnNotify([this](int action, const QString &path) { DirNotify(action, path); });
    watch->SetSkipFolder([this](const QString &sub) { return SkipFolder(sub); });
    // Enabled last, so that the watch already has its folder, handler and skip test when it
    // starts. On failure the watch is freed and the caller gets null.
    if (!watch->SetEnabled(true)) {
        qCWarning(lcWatch).noquote() << "not watched:" << watch->ErrorText();
        return nullptr;
    }
    return watch;
}

void TFileSystemWatcher::StartAll()
{
    for (const QString &root : m_drives)
        AddWatch(root);
}

bool TFileSystemWatcher::AddWatch(const QString &root)
{
    // The root may carry a final "/" that Directory() lacks: "/home/u/" finds the watch on
    // "/home/u". Panel watches are not compared.
    for (const auto &watch : m_driveWatches)
        if (watch->Directory() == root || watch->Directory() + QLatin1Char('/') == root)
            return false;
    auto watch = NewWatch(root, true);
    if (!watch)
        return false;
    m_driveWatches.push_back(std::move(watch));
    return true;
}

void TFileSystemWatcher::RemoveGoneWatches()
{
    // Either test is enough to drop a watch: a mount point can stay behind as an empty folder, so
    // isDir() alone would not tell.
    std::erase_if(m_driveWatches, [](const std::unique_ptr<TDirWatch> &watch) {
        return !watch->Working() || !QFileInfo(watch->Directory()).isDir();
    });
}

void TFileSystemWatcher::StopAll()
{
    m_driveWatches.clear();
}

QStringList TFileSystemWatcher::WatchedRoots() const
{
    QStringList roots;
    for (const auto &watch : m_driveWatches)
        roots.append(watch->Directory());
    return roots;
}

void TFileSystemWatcher::SetPanelFolder(std::unique_ptr<TDirWatch> &watch, QString &stored, const QString &folder)
{
    stored = folder;
    {
        // Frees the old watch before the new one is made; assignment alone would keep both running
        // while the new one starts. An empty folder leaves the panel without a watch.
        watch.reset();
    }
    if (!folder.isEmpty())
        watch = NewWatch(folder, true);
}

void TFileSystemWatcher::SetLeftFolder(const QString &folder)
{
    SetPanelFolder(m_leftWatch, m_leftFolder, folder);
}

void TFileSystemWatcher::SetRightFolder(const QString &folder)
{
    SetPanelFolder(m_rightWatch, m_rightFolder, folder);
}

void TFileSystemWatcher::AttachMountWatcher(TMountWatcher *watcher)
{
    connect(watcher, &TMountWatcher::VolumeArrived, this, &TFileSystemWatcher::VolumeArrived);
    // The entry is ignored: all drive watches are checked again, whichever volume left.
    connect(watcher, &TMountWatcher::VolumeRemoved, this, [this](const TMountEntry &) { RemoveGoneWatches(); });
}

void TFileSystemWatcher::VolumeArrived(const TMountEntry &entry)
{
    if (!entry.IsDrive || !IsUnder(entry.MountPoint, TMountTable::DefaultVolumeRoots()))
        return;
    if (!QFileInfo(entry.MountPoint).isReadable())
        return;
    AddWatch(entry.MountPoint);
}

void TFileSystemWatcher::DirNotify(int action, const QString &path)
{
    if (Paused || !m_onFileChange)
        return;
    // A range test, so it relies on the order of the action values in TDirWatch.
    if (action < TDirWatch::faAdded || action > TDirWatch::faRenamedOld)
        return;
    // True means drop. A path ending in "/" passes only as a folder gone; any other needs a file
    // test that is set and accepts it.
    if (path.endsWith(QLatin1Char('/')) ? !IsGoneFolder(action, path) : !m_fileTest || !m_fileTest(path))
        return;
    // Matched in any case and anywhere in the path: "/mnt/d/Recycler/a.jpg" is dropped.
    if (path.toUpper().contains(QLatin1String("RECYCLER")))
        return;
    m_onFileChange(path, action);
}

bool TFileSystemWatcher::IsGoneFolder(int action, const QString &folder)
{
    // A folder removed or renamed takes its pictures' rows with it. One that
    // arrives, under a new name too, needs no word of its own: each of its
    // files is reported as added. Hidden folders are never scanned.
    if (action != TDirWatch::faRemoved && action != TDirWatch::faRenamedOld)
        return false;
    // DirNotify comes here only with a final "/", which section -2 needs.
    return !folder.section(QLatin1Char('/'), -2, -2).startsWith(QLatin1Char('.'));
}

} // namespace korvane
