/*
 * Checks queued folders on a worker thread and delivers each answer to the tree's callback.
 * QueueFolderCheck posts a path, Execute takes it, tests the disk, delivers the state and pauses
 * before the next.
 */
#include "browser/RepaintThread.h"

#include "shared/ZQFileUtils.h"

namespace korvane {

TRepaintThread::TRepaintThread(TFolderChecked folderChecked)
    : m_folderChecked(std::move(folderChecked)), m_worker([this](const TFolderState &state) {
          m_folderChecked(state.Path, state.HasSubfolders, state.HoldsImages);
      })
{
    m_worker.Start([this] { Execute(); });
}

TRepaintThread::~TRepaintThread()
{
    Stop();
}

void TRepaintThread::Stop()
{
    m_worker.Stop();
}

void TRepaintThread::QueueFolderCheck(const QString &path)
{
    if (!path.isEmpty())
        m_worker.Post(path);
}

void TRepaintThread::SetCheckImages(bool check)
{
    m_checkImages = check;
}

int TRepaintThread::QueuedCount() const
{
    return m_worker.Look([](const std::deque<QString> &queue) { return static_cast<int>(queue.size()); });
}

void TRepaintThread::Execute()
{
    QString path;
    // Next fills this in with the path, and it goes back unchanged with the answer in Deliver.
    quint64 generation = 0;
    while (m_worker.Next(path, generation)) {
        // The slow disk tests run outside the lock, so queueing never waits on them.
        TFolderState state;
        state.Path = path;
        state.HasSubfolders = FolderHasSubfolders(path);
        // With the flag off, the image test is skipped altogether.
        state.HoldsImages = m_checkImages && FolderHasImages(path);
        m_worker.Deliver(generation, state);
        if (!m_worker.Pause(k_PauseMs))
            return;
    }
}

} // namespace korvane
