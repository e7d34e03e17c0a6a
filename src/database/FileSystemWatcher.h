#pragma once

#include "platform/DirWatch.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace korvane {

class TMountWatcher;
struct TMountEntry;

// The main program's folder watching: one watch for each ready drive (the
// home folder and the volumes mounted under /media, /run/media and /mnt) and
// one for each browser panel's folder. It passes on changes of image and
// safe files, and folders removed or renamed (their path ends in "/"), with
// their full path and action, to the main window, which queues them for the
// scanner. Lives on the main thread.
class TFileSystemWatcher : public QObject
{
    Q_OBJECT
public:
    using TFileChange = std::function<void(const QString &path, int action)>;
    // The name test of files worth reporting (image or safe file).
    using TFileTest = std::function<bool(const QString &path)>;

    explicit TFileSystemWatcher(QObject *parent = nullptr);
    ~TFileSystemWatcher() override;

    // The drive roots; FillDrives reads them from the mount table.
    void FillDrives();
    void SetDrives(const QStringList &roots) { m_drives = roots; }
    const QStringList &Drives() const { return m_drives; }

    void StartAll();
    // A watch for a new root; false when it cannot be watched (it is then
    // skipped and logged) or is watched already.
    bool AddWatch(const QString &root);
    // Drops the watches whose folder is gone (a stick pulled out).
    void RemoveGoneWatches();
    void StopAll();
    QStringList WatchedRoots() const;

    void SetLeftFolder(const QString &folder);
    void SetRightFolder(const QString &folder);

    // Volumes arriving get a watch, leaving ones lose theirs.
    void AttachMountWatcher(TMountWatcher *watcher);

    void SetOnFileChange(TFileChange change) { m_onFileChange = std::move(change); }
    void SetFileTest(TFileTest test) { m_fileTest = std::move(test); }
    // The main window's excluded folders, a copy given again whenever the
    // list changes: they are not watched.
    void SetExcludedFolders(QStringList excluded);

    // Set while files are moved into or out of a safe: nothing is reported.
    bool Paused = false;

    void DirNotify(int action, const QString &path);

private:
    static bool IsGoneFolder(int action, const QString &folder);
    std::unique_ptr<TDirWatch> NewWatch(const QString &folder, bool subTree);
    bool SkipFolder(const QString &folder) const;
    void SetPanelFolder(std::unique_ptr<TDirWatch> &watch, QString &stored, const QString &folder);
    void VolumeArrived(const TMountEntry &entry);

    QStringList m_drives;
    std::vector<std::unique_ptr<TDirWatch>> m_driveWatches;
    QString m_leftFolder;
    QString m_rightFolder;
    std::unique_ptr<TDirWatch> m_leftWatch;
    std::unique_ptr<TDirWatch> m_rightWatch;
    TFileChange m_onFileChange;
    TFileTest m_fileTest;
    // Read by the watches' workers.
    mutable std::mutex m_excludedLock;
    QStringList m_excluded;
};

} // namespace korvane
