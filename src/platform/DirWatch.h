#pragma once

#include "platform/WorkerThread.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// Which changes a watch reports.
enum TDirWatchOption : unsigned {
    dw_file_name = 0x1,         // files added, removed, renamed
    dw_dir_name = 0x2,          // folders added, removed, renamed
    dw_file_attr = 0x4,         // attributes changed (reported as modified)
    dw_file_size = 0x8,         // a write ended (reported as modified)
    dw_file_write_date = 0x10,  // the same
    dw_file_access_date = 0x20, // a file was read (off by default)
    dw_file_creation_date = 0x40,
    dw_file_security = 0x100, // the same as dw_file_attr
};
using TDirWatchOptions = unsigned;
constexpr TDirWatchOptions k_DefaultDirWatchOptions = 0x15F;

// One watched directory, with or without its subtree, on inotify. A worker
// thread reads the changes and hands them to the thread that owns the object
// (the main thread), in order, as (action, full path):
//   1 added (also the new name of a rename), 2 removed, 3 modified (a write
//   ended), 4 the old name of a rename. A folder's path ends in "/".
// Folders that appear below a watched subtree are watched as they come, and
// the files already in them reported as added, so that nothing copied in at
// once is missed. A folder that goes away (removed, unmounted) drops its
// watch quietly; when the root goes, the watch ends by itself (Working()).
//
// Watches come from one budget for the whole program, a share of the user's
// inotify limit; when it is spent, further folders go unwatched and that is
// logged once. After Enabled is set false, the watch restarted (a new
// directory or options) or the object destroyed, no change of the old watch
// is reported any more, also none that the worker had already read. A
// handler may do any of these, even destroy the watch.
class TDirWatch : public QObject
{
    Q_OBJECT
public:
    using TNotify = std::function<void(int action, const QString &path)>;
    // Answers true for a folder below the root that is not to be watched.
    using TSkipFolder = std::function<bool(const QString &folder)>;

    enum TAction { faAdded = 1, faRemoved = 2, faModified = 3, faRenamedOld = 4, faRenamedNew = 5 };

    explicit TDirWatch(QObject *parent = nullptr);
    ~TDirWatch() override;

    bool Enabled() const { return m_enabled; }
    // Starts or stops the worker. Starting fails (false, ErrorText set) when
    // the directory cannot be watched.
    bool SetEnabled(bool value);
    TDirWatchOptions Options() const { return m_options; }
    void SetOptions(TDirWatchOptions value);
    bool WatchSubTree() const { return m_watchSubTree; }
    void SetWatchSubTree(bool value);
    QString Directory() const { return m_directory; }
    void SetDirectory(const QString &value);
    void SetOnNotify(TNotify notify) { m_onNotify = std::move(notify); }
    void SetOnChange(std::function<void()> change) { m_onChange = std::move(change); }
    // Read on the worker thread: it must be safe to call from there.
    void SetSkipFolder(TSkipFolder skip) { m_skipFolder = std::move(skip); }

    // False once the root went away; the watch then reports nothing more.
    bool Working() const;
    QString ErrorText() const { return m_errorText; }

    // The program-wide number of watches in use and the budget.
    static int WatchesInUse();
    static int WatchBudget();
    // Tests set a small budget; 0 puts the default back.
    static void SetWatchBudgetForTests(int budget);

protected:
    virtual void Change();
    virtual void Notify(int action, const QString &path);

private:
    struct TWorker;
    // The changes of one read, in order, from the run of the watch that read
    // them (the block's generation when it started).
    struct TBatch
    {
        quint64 Run = 0;
        std::vector<std::pair<int, QString>> Changes;
    };
    using TThread = TWorkerThread<std::monostate, TBatch>;
    bool Start();
    void Stop();
    void Restart();
    void Report(const TBatch &batch);

    bool m_enabled = false;
    TDirWatchOptions m_options = k_DefaultDirWatchOptions;
    bool m_watchSubTree = true;
    QString m_directory;
    QString m_errorText;
    TNotify m_onNotify;
    std::function<void()> m_onChange;
    TSkipFolder m_skipFolder;
    // What the running watch reads with; shared with its thread.
    std::shared_ptr<TWorker> m_worker;
    TThread m_thread{[this](const TBatch &batch) { Report(batch); }};
};

} // namespace korvane
