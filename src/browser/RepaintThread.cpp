#include "browser/RepaintThread.h"

#include "shared/ZQFileUtils.h"

#include <QMetaObject>

#include <chrono>

namespace korvane {

TRepaintThread::TRepaintThread(TFolderChecked folderChecked)
    : m_folderChecked(std::move(folderChecked)), m_thread([this] { Execute(); })
{
}

TRepaintThread::~TRepaintThread()
{
    Stop();
}

void TRepaintThread::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TRepaintThread::QueueFolderCheck(const QString &path)
{
    if (path.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_queue.append(path);
    }
    m_wake.notify_one();
}

void TRepaintThread::SetCheckImages(bool check)
{
    std::lock_guard lock(m_mutex);
    m_checkImages = check;
}

int TRepaintThread::QueuedCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_queue.size());
}

bool TRepaintThread::TakeNext(QString &path)
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || !m_queue.isEmpty(); });
    if (m_stopping)
        return false;
    path = m_queue.takeFirst();
    return true;
}

void TRepaintThread::Execute()
{
    QString path;
    while (TakeNext(path)) {
        bool checkImages = false;
        {
            std::lock_guard lock(m_mutex);
            checkImages = m_checkImages;
        }
        // The slow disk tests run outside the lock, so queueing never waits on them.
        const bool hasSubfolders = FolderHasSubfolders(path);
        const bool holdsImages = checkImages && FolderHasImages(path);
        QMetaObject::invokeMethod(
            &m_context,
            [callback = m_folderChecked, path, hasSubfolders, holdsImages] {
                callback(path, hasSubfolders, holdsImages);
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::milliseconds(k_PauseMs), [this] { return m_stopping; }))
            return;
    }
}

} // namespace korvane
