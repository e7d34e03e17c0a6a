#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace korvane {

// The background marker of one folder tree: for each queued folder it finds
// out whether the folder has subfolders and whether it holds images, and
// hands the answer to the main thread as a queued call. It never waits for
// the main thread, so stopping it (the destructor does) cannot hang however
// busy either side is; answers still on their way when it stops are dropped.
// Owned by its tree, made on the main thread.
class TRepaintThread
{
public:
    // Runs on the main thread with (folder, has subfolders, holds images).
    using TFolderChecked = std::function<void(const QString &, bool, bool)>;

    // The thread starts at once and sleeps while the queue is empty.
    explicit TRepaintThread(TFolderChecked folderChecked);
    ~TRepaintThread();
    TRepaintThread(const TRepaintThread &) = delete;
    TRepaintThread &operator=(const TRepaintThread &) = delete;

    // Appends the folder at the end of the queue.
    void QueueFolderCheck(const QString &path);
    // Set by the tree at creation; without it no folder is said to hold images.
    void SetCheckImages(bool check);
    // Ends the thread after the folder in work; waits for it, not for the
    // main thread. Further calls do nothing.
    void Stop();

    int QueuedCount() const;
    // Pause between two folders, so that a large tree does not keep a disk busy.
    static constexpr int k_PauseMs = 50;

private:
    void Execute();
    bool TakeNext(QString &path);

    TFolderChecked m_folderChecked;
    // The queued calls are posted to this object: it lives on the main
    // thread and goes with the marker, which drops the calls not yet run.
    QObject m_context;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QStringList m_queue;
    bool m_checkImages = true;
    bool m_stopping = false;
    std::thread m_thread; // last: starts after every member above exists
};

} // namespace korvane
