#pragma once

#include "platform/WorkerThread.h"

#include <QString>

#include <atomic>
#include <functional>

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
    // One folder's answer, handed to the main thread as a value.
    struct TFolderState
    {
        QString Path;
        bool HasSubfolders = false;
        bool HoldsImages = false;
    };
    void Execute();

    TFolderChecked m_folderChecked;
    std::atomic<bool> m_checkImages{true};
    // Made last: its thread starts after every member above exists.
    TWorkerThread<QString, TFolderState> m_worker;
};

} // namespace korvane
