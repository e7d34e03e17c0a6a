#include "database/ImgThreads.h"

#include "database/CatalogueSchema.h"
#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "database/LibraryImageSource.h"
#include "database/Log.h"
#include "database/ScanEntry.h"
#include "platform/AtomicFile.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "safes/SafeTrailer.h"
#include "shared/IntegerList.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr int k_ProgressRecount = 20;
// Files of a pass kept ahead on the pool, per decoding thread: enough that
// no thread waits for the next file, few enough that memory stays flat.
constexpr size_t k_AheadPerThread = 2;
// The most rows written in one transaction.
constexpr size_t k_MaxBatch = 32;
// How often a wait for the pool looks for a newer request or a stop.
constexpr std::chrono::milliseconds k_WaitSlice{10};
// The pause after a file still being written was put back in the queue.
constexpr int k_InUsePauseMs = 50;

bool IsHiddenFolder(const QString &folder)
{
    const QString name = WideLastPathPart(ExcludeTrailingSlash(folder));
    return name.startsWith(QLatin1Char('.'));
}

// True while some process holds the file open for writing: the kernel then
// refuses a read lease. Where no lease can be had (a file of another user, a
// network file system), nothing is known and the file counts as free; the
// check of its size and time after reading still holds. The lease is let go
// at once; a writer opening the file in between waits that long, and the
// notice the kernel sends us then is one that is ignored (not SIGIO, which
// would end the program).
bool IsOpenForWriting(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool writing = false;
    if (fcntl(fd, F_SETSIG, SIGURG) != 0) {
        ::close(fd);
        return false;
    }
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        writing = errno == EAGAIN;
    ::close(fd);
    return writing;
}

// Deciphered working copies left by a scanner that was killed.
void RemoveLeftWorkFiles()
{
    const QString work = ScanWorkFolder();
    if (work.isEmpty())
        return;
    QDir folder(work);
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
}

} // namespace

// --- TMainThreadReceiver ----------------------------------------------------

// The notices wait here, under a lock of ours, and run in the order they came;
// the event posted for each carries nothing, so the notice itself passes
// between the threads under that lock alone.
struct TMainThreadReceiver::TState
{
    std::mutex Lock;
    std::condition_variable Done;
    bool Cancelled = false;
    std::deque<std::function<void()>> Calls;
    quint64 Sent = 0;     // notices queued so far
    quint64 Finished = 0; // notices run or given up
};

// Lives on the context's thread; each event it gets runs one notice there.
class TMainThreadReceiver::TDoor : public QObject
{
public:
    explicit TDoor(TMainThreadReceiver &receiver) : m_receiver(receiver) {}

protected:
    void customEvent(QEvent * /*notice*/) override { m_receiver.RunNext(); }

private:
    TMainThreadReceiver &m_receiver;
};

TMainThreadReceiver::TMainThreadReceiver(QObject *context, TRefreshHandler onRefresh, TSafeFoundHandler onSafeFound)
    : m_onRefresh(std::move(onRefresh)), m_onSafeFound(std::move(onSafeFound)), m_state(std::make_unique<TState>()),
      m_door(std::make_unique<TDoor>(*this))
{
    m_door->moveToThread(context->thread());
}

TMainThreadReceiver::~TMainThreadReceiver() = default;

void TMainThreadReceiver::Send(std::function<void()> call)
{
    std::unique_lock lock(m_state->Lock);
    if (m_state->Cancelled)
        return;
    if (QThread::currentThread() == m_door->thread()) {
        lock.unlock();
        call();
        return;
    }
    m_state->Calls.push_back(std::move(call));
    const quint64 ticket = ++m_state->Sent;
    // Posted outside our lock: the event queue has a lock of its own.
    lock.unlock();
    QCoreApplication::postEvent(m_door.get(), new QEvent(QEvent::User));
    lock.lock();
    m_state->Done.wait(lock, [&] { return m_state->Finished >= ticket || m_state->Cancelled; });
}

void TMainThreadReceiver::RunNext()
{
    std::function<void()> call;
    {
        std::lock_guard guard(m_state->Lock);
        if (m_state->Calls.empty())
            return;
        call = std::move(m_state->Calls.front());
        m_state->Calls.pop_front();
    }
    call();
    std::lock_guard guard(m_state->Lock);
    ++m_state->Finished;
    m_state->Done.notify_all();
}

void TMainThreadReceiver::CatalogRefresh(int itemId, TRefreshType kind)
{
    if (m_onRefresh)
        Send([handler = m_onRefresh, itemId, kind] { handler(itemId, kind); });
}

void TMainThreadReceiver::SafeFound(const QString &safeFile)
{
    if (m_onSafeFound)
        Send([handler = m_onSafeFound, safeFile] { handler(safeFile); });
}

void TMainThreadReceiver::CancelPending()
{
    std::lock_guard guard(m_state->Lock);
    m_state->Cancelled = true;
    // A notice given up is never delivered late.
    m_state->Finished += m_state->Calls.size();
    m_state->Calls.clear();
    m_state->Done.notify_all();
}

void TMainThreadReceiver::Reset()
{
    std::lock_guard guard(m_state->Lock);
    m_state->Cancelled = false;
}

// --- TImgThread: life and queue ---------------------------------------------

TImgThread::TImgThread(const QString &catalogueFile, const QString &commonFolder, TScanReceiver *receiver,
                       TScanImageSource *source)
    : m_catalogueFile(catalogueFile), m_commonFolder(commonFolder), m_receiver(receiver), m_source(source)
{
    if (!m_source) {
        m_ownSource = std::make_unique<TLibraryImageSource>();
        m_source = m_ownSource.get();
    }
    m_openSafes = DM ? DM->OpenSafes() : nullptr;
    LoadQueueFile();
}

TImgThread::~TImgThread()
{
    Terminate();
    WaitFor();
    m_worker.Look([this](const std::deque<QString> &queue) { SaveQueueFile(queue); });
}

void TImgThread::SetExcludedFolders(QStringList excluded)
{
    std::lock_guard guard(m_excludedLock);
    m_excluded = std::move(excluded);
    ++m_excludedVersion;
}

void TImgThread::Resume()
{
    m_worker.Start([this] { Execute(); });
}

void TImgThread::Terminate()
{
    m_worker.RequestStop();
    if (m_receiver)
        m_receiver->CancelPending();
}

void TImgThread::WaitFor()
{
    m_worker.Join();
}

void TImgThread::AddFolder(const QString &item)
{
    // A new generation: a running folder pass stops before its next file and
    // is taken up again from the queue.
    m_worker.Supersede([&](std::deque<QString> &queue, const QString *serving) {
        std::erase(queue, item);
        if (serving && item == *serving)
            m_servingRepeated = true;
        // Changed-file requests keep their order among themselves at the
        // front: a rename reports the old name first, and its row must be
        // marked deleted before the new name arrives to revive it.
        auto at = queue.begin();
        if (item.startsWith(QLatin1Char('!')))
            while (at != queue.end() && at->startsWith(QLatin1Char('!')))
                ++at;
        queue.insert(at, item);
    });
}

void TImgThread::AddChange(const QString &path)
{
    AddFolder(QStringLiteral("!") + ExcludeTrailingSlash(path));
}

void TImgThread::Rescan()
{
    m_worker.Supersede([&](std::deque<QString> &queue) {
        queue.clear();
        m_servingRepeated = false;
    });
}

void TImgThread::QueueItem(const QString &item, bool atFront)
{
    m_worker.Edit([&](std::deque<QString> &queue) {
        if (std::find(queue.begin(), queue.end(), item) != queue.end())
            return;
        if (atFront)
            queue.push_front(item);
        else
            queue.push_back(item);
    });
}

void TImgThread::RemoveItem(const QString &item)
{
    m_worker.Edit([&](std::deque<QString> &queue, const QString *serving) {
        // Asked for again while it was served (a file written again, a
        // folder opened again): the repeat stays where it was queued.
        if (m_servingRepeated && serving && item == *serving) {
            m_servingRepeated = false;
            return;
        }
        std::erase(queue, item);
    });
}

void TImgThread::PostponeItem(const QString &item)
{
    m_worker.Edit([&](std::deque<QString> &queue) {
        std::erase(queue, item);
        queue.push_back(item);
        m_servingRepeated = false;
    });
    m_itemPostponed = true;
}

QImage TImgThread::GetPreview() const
{
    std::lock_guard guard(m_statusLock);
    return m_preview;
}

int TImgThread::GetItemCount() const
{
    std::lock_guard guard(m_statusLock);
    return m_itemCount;
}

QString TImgThread::GetCurrentFile() const
{
    std::lock_guard guard(m_statusLock);
    return m_currentFile;
}

QString TImgThread::GetCurrentFolder() const
{
    std::lock_guard guard(m_statusLock);
    return m_currentFolder;
}

QStringList TImgThread::QueueItems() const
{
    return m_worker.Look([](const std::deque<QString> &queue) { return QStringList(queue.begin(), queue.end()); });
}

quint64 TImgThread::CommitCount() const
{
    return m_connection ? m_connection->CommitCount() + m_closedCommits : m_closedCommits;
}

bool TImgThread::IsIdle() const
{
    return m_worker.IsIdle();
}

bool TImgThread::WaitIdle(int timeoutMs) const
{
    return m_worker.WaitIdle(timeoutMs);
}

void TImgThread::LoadQueueFile()
{
    // Taken once: the file is removed as soon as its requests are queued, so
    // a queue that was served is not served again at every start.
    const QString path = m_commonFolder + QLatin1Char('/') + QLatin1String(k_QueueFileName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString item = QString::fromUtf8(line);
        if (!item.isEmpty())
            QueueItem(item, false);
    }
    if (!QFile::remove(path))
        qCWarning(lcScanner).noquote() << "cannot remove" << path;
}

void TImgThread::SaveQueueFile(const std::deque<QString> &queue) const
{
    if (queue.empty() || m_commonFolder.isEmpty())
        return;
    QByteArray text;
    for (const QString &item : queue) {
        // One request a line: a name with a line break cannot be written
        // and would come back as other requests; its folder is met again
        // by the next scan of its parent.
        if (item.isEmpty() || item.contains(QLatin1Char('\n')) || item.contains(QLatin1Char('\r')))
            continue;
        text += item.toUtf8() + "\r\n";
    }
    // The list names the user's folders (safes' among them): readable by its
    // owner only, and written whole or not at all, so that a crash at
    // shutdown never leaves half a list to be served at the next start.
    const QString path = m_commonFolder + QLatin1Char('/') + QLatin1String(k_QueueFileName);
    TAtomicFile file;
    if (!file.Create(path, 0600) || !file.Write(text) || !file.Commit(TPublishMode::Replace, text.size()))
        qCWarning(lcScanner).noquote() << "cannot save the scan queue to" << path << file.ErrorString();
}

// --- TImgThread: the loop ---------------------------------------------------

bool TImgThread::EnsureConnection()
{
    if (m_connection && m_connection->IsConnected())
        return true;
    m_connection = std::make_unique<TDbConnection>(QStringLiteral("ImThreadDatabase"));
    if (!m_connection->Open(m_catalogueFile, CatalogueSchema::CatalogueTableNames())) {
        qCWarning(lcScanner).noquote() << "the scanner cannot open" << m_catalogueFile << m_connection->LastError();
        m_connection.reset();
        return false;
    }
    return true;
}

void TImgThread::Execute()
{
    // Scanning must never make the desktop feel slow.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    RemoveLeftWorkFiles();
    if (!m_worker.Pause(m_startDelayMs))
        return;
    if (!EnsureConnection())
        return;
    ServeQueue(true);
    m_closedCommits += m_connection->CommitCount();
    m_connection.reset();
}

void TImgThread::ProcessQueue()
{
    if (!EnsureConnection())
        return;
    ServeQueue(false);
}

void TImgThread::ServeQueue(bool wait)
{
    // The request stays queued while it is served: a stop saves it, and a
    // pass cut short by a newer request is taken up again from where it is.
    const auto copyFirst = [this](std::deque<QString> &queue) {
        m_servingRepeated = false;
        return queue.front();
    };
    QString item;
    while (wait ? m_worker.Next(item, m_generation, copyFirst) : m_worker.TryNext(item, m_generation, copyFirst)) {
        m_itemPostponed = false;
        LoadImagesFromFolder(item);
        // A file still being written went to the end: a short pause, so that
        // a file written for minutes is not looked at again and again.
        if (m_itemPostponed && !m_worker.Pause(k_InUsePauseMs))
            return;
    }
}

bool TImgThread::IsExcluded(const QString &path) const
{
    TFolderListsLocker lock;
    std::lock_guard guard(m_excludedLock);
    return IsPathExcluded(path, m_excluded);
}

bool TImgThread::ListFolderFiles(const QString &folder, TFileRecArray &files) const
{
    files.clear();
    const QByteArray native = QFile::encodeName(folder);
    DIR *dir = opendir(native.constData());
    if (!dir)
        return false;
    const int dirFd = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        const QString path = folder + name;
        // A killed writer's temporary file is never a picture; it goes once
        // nobody can still be writing it.
        if (TAtomicFile::IsTemporaryName(name)) {
            if (TAtomicFile::RemoveIfAbandoned(path))
                qCInfo(lcScanner).noquote() << "removed the abandoned temporary file" << path;
            continue;
        }
        if (!m_source->IsImageOrSafeName(path))
            continue;
        struct stat st
        {
        };
        if (fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        TFileRec rec;
        rec.FullPath = path;
        rec.FileSize = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
        rec.DateTime = FileTimeToDateTime(st.st_mtim);
        files.push_back(std::move(rec));
    }
    closedir(dir);
    return true;
}

bool TImgThread::GetFileRec(const QString &path, TFileRec &rec) const
{
    struct stat st
    {
    };
    if (stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    rec.FullPath = path;
    rec.FileSize = static_cast<int32_t>(static_cast<uint32_t>(st.st_size));
    rec.DateTime = FileTimeToDateTime(st.st_mtim);
    return true;
}

void TImgThread::ForgetVanishedFolder(const QString &path)
{
    // A queued folder that is gone (moved, deleted, its volume unplugged):
    // its rows are marked deleted, so that the files can be revived with their
    // ratings and categories when they turn up again. A path with an
    // extension stands for its folder. Only a folder that is really missing
    // counts; one that cannot be read now says nothing about its files.
    if (!path.startsWith(QLatin1Char('/')))
        return;
    QString folder = ExcludeTrailingSlash(path);
    if (WideExtractFileName(folder).contains(QLatin1Char('.')))
        folder = WideExtractDir(folder);
    folder = IncludeTrailingSlash(folder);
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 || errno != ENOENT)
        return;
    if (IsHiddenFolder(folder) || IsExcluded(folder))
        return;
    TDataBaseHelper db(m_connection.get());
    db.SetOpenSafes(m_openSafes);
    const int folderId = db.GetFolderId(folder);
    if (folderId < 0)
        return;
    TIntegerList ids;
    db.GetDeletedFileLst(folderId, TFileRecArray(), ids);
    for (int i = 0; i < ids.Count(); ++i)
        SendRefreshMessage(ids.GetId(i), rtDelete);
}

void TImgThread::ForgetVanishedPath(TDataBaseHelper &db, const QString &path)
{
    const int itemId = db.MarkFileDeleted(path);
    if (itemId != -1) {
        SendRefreshMessage(itemId, rtDelete);
        return;
    }
    // The watcher reports a folder removed or renamed by its path as well:
    // the rows of its whole tree are marked deleted now, before the files
    // reported after it under their new names revive them (with their ratings
    // and categories) instead of getting second rows.
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
        return;
    if (IsExcluded(IncludeTrailingSlash(path)))
        return;
    TIntegerList ids;
    db.MarkFolderTreeDeleted(path, ids);
    for (int i = 0; i < ids.Count(); ++i)
        SendRefreshMessage(ids.GetId(i), rtDelete);
}

void TImgThread::LoadImagesFromFolder(const QString &item)
{
    const bool recursive = item.startsWith(QLatin1Char('*'));
    const bool single = item.startsWith(QLatin1Char('!'));
    const QString path = recursive || single ? item.mid(1) : item;
    if (path.isEmpty()) {
        RemoveItem(item);
        return;
    }
    const QFileInfo info(path);
    const bool isFolder = info.isDir();
    const bool isFile = !isFolder && (info.exists() || single);
    if (!isFolder && !isFile) {
        ForgetVanishedFolder(path);
        RemoveItem(item);
        return;
    }

    // The folder always with its trailing "/", so that an excluded folder
    // also covers a changed file directly inside it.
    const QString folder = IncludeTrailingSlash(isFolder ? path : WideExtractDir(path));
    if (IsHiddenFolder(folder) || IsExcluded(folder)) {
        RemoveItem(item);
        return;
    }
    {
        std::lock_guard guard(m_statusLock);
        m_currentFolder = folder;
    }
    if (recursive && isFolder) {
        QStringList subfolders;
        ListSubfolders(folder, subfolders);
        for (const QString &sub : subfolders)
            if (!IsHiddenFolder(sub))
                QueueItem(QStringLiteral("*") + sub, false);
    }
    m_excludedVersionAtPass = ExcludedVersion();

    TDataBaseHelper db(m_connection.get());
    db.SetOpenSafes(m_openSafes);
    TFileRecArray files;
    int folderId = -1;
    if (isFolder) {
        // A folder that cannot be listed now says nothing about its files:
        // its rows are left as they are.
        if (!ListFolderFiles(folder, files)) {
            RemoveItem(item);
            return;
        }
        folderId = db.GetOrAddFolder(folder);
        TIntegerList ids;
        db.GetDeletedFileLst(folderId, files, ids);
        for (int i = 0; i < ids.Count(); ++i)
            SendRefreshMessage(ids.GetId(i), rtDelete);
    } else {
        if (!QFileInfo::exists(path)) {
            ForgetVanishedPath(db, path);
            RemoveItem(item);
            return;
        }
        TFileRec rec;
        if (!m_source->IsImageOrSafeName(path) || !GetFileRec(path, rec)) {
            RemoveItem(item);
            return;
        }
        files.push_back(rec);
        folderId = db.GetOrAddFolder(folder);
    }

    if (IndexFiles(files, folderId, folder, item, !isFolder) != TPassEnd::Complete)
        return;
    if (folderId != -1)
        db.SetFolderScanned(folderId);
    RemoveItem(item);
}

// --- TImgThread: the files of a request --------------------------------------

TImgThread::TPassEnd TImgThread::IndexFiles(const TFileRecArray &files, int folderId, const QString &folder,
                                            const QString &item, bool single)
{
    TScanWindow window;
    const size_t ahead = k_AheadPerThread * static_cast<size_t>(m_pool->ThreadCount()) + 1;
    size_t next = 0;
    for (;;) {
        if (Terminated()) {
            GiveUp(window);
            return TPassEnd::Cut;
        }
        if (m_worker.Superseded(m_generation))
            return CutShort(window, item, single);
        while (window.size() < ahead && next < files.size())
            window.push_back(Prepare(files[next++], folderId, folder, window));
        if (window.empty())
            return TPassEnd::Complete;
        std::vector<std::shared_ptr<TScanEntry>> batch = TakeReady(window);
        if (batch.empty()) {
            // A newer request or a stop is seen while the pool works.
            window.front()->Job->WaitFor(k_WaitSlice);
            continue;
        }
        if (Finish(batch, item, single) == TPassEnd::Postponed) {
            GiveUp(window);
            return TPassEnd::Postponed;
        }
    }
}

std::vector<std::shared_ptr<TScanEntry>> TImgThread::TakeReady(TScanWindow &window)
{
    // The files ready in order go together into one transaction.
    std::vector<std::shared_ptr<TScanEntry>> batch;
    while (!window.empty() && batch.size() < k_MaxBatch && window.front()->Ready() && !window.front()->Abandoned) {
        batch.push_back(std::move(window.front()));
        window.pop_front();
    }
    return batch;
}

void TImgThread::GiveUp(TScanWindow &window)
{
    // A job under way ends on its own, and its entry with it.
    for (const auto &entry : window)
        if (entry->Job)
            entry->Job->Cancel();
    window.clear();
}

TImgThread::TPassEnd TImgThread::CutShort(TScanWindow &window, const QString &item, bool single)
{
    // The files the pool has started on are finished and written, as a
    // single thread would finish its current file; those not started are
    // given up and met again when the pass is taken up again.
    for (const auto &entry : window)
        if (entry->Job)
            entry->Job->Cancel();
    while (!window.empty() && !Terminated()) {
        const std::shared_ptr<TScanEntry> &front = window.front();
        if (front->Job && (!front->Job->Wait() || front->Abandoned))
            break;
        std::vector<std::shared_ptr<TScanEntry>> batch = TakeReady(window);
        if (Finish(batch, item, single) == TPassEnd::Postponed) {
            GiveUp(window);
            return TPassEnd::Postponed;
        }
    }
    GiveUp(window);
    return TPassEnd::Cut;
}

std::shared_ptr<TScanEntry> TImgThread::Prepare(const TFileRec &listed, int folderId, const QString &folder,
                                                const TScanWindow &window)
{
    auto entry = std::make_shared<TScanEntry>();
    TScannedItem &item = entry->Item;
    item.File = listed;
    item.Folder = folder;
    item.FolderId = folderId;
    {
        std::lock_guard guard(m_statusLock);
        m_currentFile = listed.FullPath;
    }
    // The file as it is now: a long folder pass lists it well before it
    // comes up.
    if (folderId == -1 || !GetFileRec(listed.FullPath, item.File))
        return entry;
    if (IsOpenForWriting(item.File.FullPath)) {
        entry->Kind = TScanEntry::ekInUse;
        return entry;
    }
    TEncHelper enc;
    entry->Fingerprint = enc.GetFingerprint(item.File.FullPath);
    if (entry->Fingerprint.isEmpty())
        return entry;
    entry->Safe = HasSafeExtension(item.File.FullPath);
    if (entry->Safe && !ResolveSafe(item.File.FullPath, entry->Fingerprint, item.SafeId, entry->Password))
        return entry;

    TDataBaseHelper db(m_connection.get());
    db.SetOpenSafes(m_openSafes);
    item.ImageId = db.FindImageIdByHash(entry->Fingerprint, item.SafeId);
    if (item.ImageId != -1) {
        // The common case of every rescan: the same contents under the same
        // name. One read tells, and nothing is written.
        const TFolderItemRef named = db.FindFolderItem(folderId, WideExtractFileName(item.File.FullPath));
        if (named.Id != -1 && named.ImageId == item.ImageId && !named.Deleted) {
            entry->Kind = TScanEntry::ekUnchanged;
            entry->ItemId = named.Id;
            return entry;
        }
        entry->Kind = TScanEntry::ekKnown;
        const TItemStruct known = db.GetItem(QString(), -1, item.ImageId);
        if (known.Id != -1) {
            item.Info.Width = known.Width;
            item.Info.Height = known.Height;
            item.Info.ExifDateTime = known.ExifDateTime;
            item.Info.Keywords = known.Keywords;
            item.Info.Camera = known.Camera;
            return entry;
        }
    } else {
        // A copy of a file still on the pool takes its thumbnails once
        // they are written.
        const auto twin = std::find_if(window.begin(), window.end(), [&](const auto &earlier) {
            return (earlier->Kind == TScanEntry::ekNew || earlier->Kind == TScanEntry::ekTwin) &&
                   earlier->Item.SafeId == item.SafeId && earlier->Fingerprint == entry->Fingerprint;
        });
        entry->Kind = twin == window.end() ? TScanEntry::ekNew : TScanEntry::ekTwin;
        if (entry->Kind == TScanEntry::ekTwin)
            return entry;
    }
    // Read and decoded on the pool, with no lock held.
    // A job the pool comes to after a newer request or a stop does nothing,
    // as a single thread would not have gone on to its file.
    entry->Job = m_pool->Submit([this, entry, generation = m_generation] {
        if (Terminated() || m_worker.Superseded(generation))
            entry->Abandoned = true;
        else
            entry->Decode(*m_source, m_decodeCount);
    });
    return entry;
}

void TImgThread::Settle(TScanEntry &entry) const
{
    const bool writes =
        entry.Kind == TScanEntry::ekNew || entry.Kind == TScanEntry::ekKnown || entry.Kind == TScanEntry::ekTwin;
    if (!writes)
        return;
    // Facts read from the file that could not be read are not written.
    if (entry.WaitsForPool() && !entry.Decoded && entry.Kind == TScanEntry::ekKnown) {
        entry.Kind = TScanEntry::ekSkip;
        return;
    }
    // Pictures of a file half-written are not kept, whether they came out
    // or not.
    if (StillBeingWritten(entry.Item.File)) {
        entry.Kind = TScanEntry::ekInUse;
        return;
    }
    if (entry.Kind == TScanEntry::ekNew && !entry.Decoded)
        entry.Kind = TScanEntry::ekSkip;
}

TImgThread::TPassEnd TImgThread::Finish(const std::vector<std::shared_ptr<TScanEntry>> &batch, const QString &item,
                                        bool single)
{
    bool writes = false;
    for (const auto &entry : batch) {
        Settle(*entry);
        writes = writes || entry->Kind == TScanEntry::ekNew || entry->Kind == TScanEntry::ekKnown ||
                 entry->Kind == TScanEntry::ekTwin;
    }
    if (writes) {
        // One transaction for the batch, each file in a savepoint of its
        // own, so that one failing file costs only itself.
        TDataBaseHelper db(m_connection.get());
        db.SetOpenSafes(m_openSafes);
        const bool committed = db.Write([&] {
            for (const auto &entry : batch)
                entry->Stored = db.Write([&] { return WriteEntry(db, *entry); });
            return true;
        });
        if (!committed)
            for (const auto &entry : batch)
                entry->Stored = false;
    }
    // The notices go out after the commit: the window reads each row as it
    // handles its notice.
    for (const auto &entry : batch) {
        if (entry->Kind == TScanEntry::ekInUse) {
            // Taken up again behind everything queued, once it is written.
            if (single) {
                PostponeItem(item);
                return TPassEnd::Postponed;
            }
            QueueItem(QStringLiteral("!") + entry->Item.File.FullPath, false);
            continue;
        }
        Announce(*entry);
    }
    return TPassEnd::Complete;
}

bool TImgThread::WriteEntry(TDataBaseHelper &db, TScanEntry &entry)
{
    TScannedItem &item = entry.Item;
    switch (entry.Kind) {
    case TScanEntry::ekNew:
        // The thumbnail row and the catalogue row together.
        item.Info = entry.Thumbs.Info;
        item.ImageId =
            db.StoreImage(entry.Fingerprint, item.SafeId, entry.Thumbs.Small, entry.Thumbs.Large, item.File.DateTime);
        if (item.ImageId == -1)
            return false;
        break;
    case TScanEntry::ekTwin: {
        // Written just before by the file it copies, in this transaction or
        // an earlier one; a twin whose original failed fails with it.
        item.ImageId = db.FindImageIdByHash(entry.Fingerprint, item.SafeId);
        if (item.ImageId == -1)
            return false;
        const TItemStruct known = db.GetItem(QString(), -1, item.ImageId);
        if (known.Id == -1)
            return false;
        item.Info.Width = known.Width;
        item.Info.Height = known.Height;
        item.Info.ExifDateTime = known.ExifDateTime;
        item.Info.Keywords = known.Keywords;
        item.Info.Camera = known.Camera;
        break;
    }
    case TScanEntry::ekKnown:
        break;
    default:
        return false;
    }
    entry.ItemId = StoreItem(db, item, entry.Updated);
    return entry.ItemId != -1;
}

void TImgThread::Announce(const TScanEntry &entry)
{
    const QString &file = entry.Item.File.FullPath;
    switch (entry.Kind) {
    case TScanEntry::ekUnchanged:
        SendRefreshMessage(entry.ItemId, rtAdd, file);
        break;
    case TScanEntry::ekNew:
        if (!entry.Stored)
            break;
        if (!entry.Thumbs.Preview.isNull()) {
            std::lock_guard guard(m_statusLock);
            m_preview = entry.Thumbs.Preview;
        }
        SendRefreshMessage(entry.ItemId, rtProgress);
        SendRefreshMessage(entry.ItemId, entry.Updated ? rtChange : rtAdd, file);
        break;
    case TScanEntry::ekKnown:
    case TScanEntry::ekTwin:
        if (entry.Stored)
            SendRefreshMessage(entry.ItemId, entry.Updated ? rtChange : rtAdd, file);
        break;
    default:
        break;
    }
}

bool TImgThread::StillBeingWritten(const TFileRec &file) const
{
    TFileRec now;
    // Gone meanwhile counts too: the request for it then finds it missing.
    if (!GetFileRec(file.FullPath, now))
        return true;
    return now.FileSize != file.FileSize || now.DateTime != file.DateTime || IsOpenForWriting(file.FullPath);
}

int TImgThread::StoreItem(TDataBaseHelper &db, const TScannedItem &item, bool &updated)
{
    const qint64 id = db.StoreScannedItem(item, updated);
    if (id == -1)
        return -1;
    // The folder was excluded while its pass ran: its rows are not kept.
    if (ExcludedVersion() != m_excludedVersionAtPass && IsExcluded(item.Folder))
        return -1;
    return static_cast<int>(id);
}

bool TImgThread::ResolveSafe(const QString &path, const QByteArray &fingerprint, int &safeId, QString &password)
{
    TEncHelper enc;
    TEncRec rec;
    if (!enc.ReadTrailer(path, rec))
        return false;
    auto findOpen = [&] {
        if (!m_openSafes || !m_openSafes->FindOpenSafeByHash(rec.PasswordHash, password))
            return false;
        safeId = m_openSafes->GetOpenSafeId(password);
        return safeId != -1;
    };
    if (findOpen())
        return true;
    if (m_announcedSafes.count(rec.PasswordHash))
        return false;
    TDataBaseHelper db(m_connection.get());
    bool isNew = false;
    const int found = db.AddFoundSafe(rec.PasswordHash, rec.Method, isNew);
    if (found == -1)
        return false;
    if (!isNew && db.GetImageIdByHash(fingerprint, found))
        return false;
    // Asked once per safe while this thread lives; the prompt runs with no
    // lock or transaction of ours open.
    if (m_receiver && !Terminated())
        m_receiver->SafeFound(path);
    if (findOpen())
        return true;
    m_announcedSafes.insert(rec.PasswordHash);
    return false;
}

void TImgThread::SendRefreshMessage(int itemId, TRefreshType kind, const QString &file)
{
    if (kind == rtProgress) {
        int count = 0;
        {
            std::lock_guard guard(m_statusLock);
            count = m_itemCount;
        }
        if (m_progressCounter >= k_ProgressRecount || count == 0) {
            m_progressCounter = 0;
            TDataBaseHelper db(m_connection.get());
            count = db.GetItemCount();
        } else {
            ++m_progressCounter;
            ++count;
        }
        std::lock_guard guard(m_statusLock);
        m_itemCount = count;
    }
    if (kind == rtAdd && !file.isEmpty() && !QFileInfo::exists(file))
        return;
    if (itemId != -1 && m_receiver && !Terminated())
        m_receiver->CatalogRefresh(itemId, kind);
}

} // namespace korvane
