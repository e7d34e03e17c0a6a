#pragma once

#include "database/FileRec.h"
#include "database/ScanImageSource.h"
#include "platform/DecodePool.h"
#include "platform/WorkerThread.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace korvane {

class TDataBaseHelper;
class TDbConnection;
class TOpenSafeList;
struct TScannedItem;
struct TScanEntry;

// What a catalogue notice tells about a row.
enum TRefreshType {
    rtAdd = 0,      // inserted or revived, or an unchanged file met again
    rtChange = 1,   // an existing row got new contents
    rtDelete = 2,   // marked deleted
    rtProgress = 3, // a new thumbnail was made (before the row's own notice)
};

// Where the scanner's notices go: the main window, a test, or nowhere. The
// calls come on the scanner's thread, and the scanner goes on only when they
// return, so a receiver that hands them to another thread must wait for it
// there and give up when CancelPending is called.
class TScanReceiver
{
public:
    virtual ~TScanReceiver() = default;
    virtual void CatalogRefresh(int itemId, TRefreshType kind) = 0;
    // A file of a closed safe that was not announced before: the receiver asks
    // for the safe's password (and opens the safe) before it returns.
    virtual void SafeFound(const QString &safeFile) { Q_UNUSED(safeFile); }
    // Called from any thread when the scanner stops: a notice being waited for
    // is given up, and later ones return at once.
    virtual void CancelPending() {}
};

// A receiver that hands every notice to the thread of a context object (the
// main window) and waits until it has run there, as a sent window message
// would; after CancelPending nothing waits any longer, so a scanner being
// stopped while the main thread is busy (or is the one stopping it) never hangs.
class TMainThreadReceiver : public TScanReceiver
{
public:
    using TRefreshHandler = std::function<void(int itemId, TRefreshType kind)>;
    using TSafeFoundHandler = std::function<void(const QString &safeFile)>;

    TMainThreadReceiver(QObject *context, TRefreshHandler onRefresh, TSafeFoundHandler onSafeFound = {});
    ~TMainThreadReceiver() override;
    TMainThreadReceiver(const TMainThreadReceiver &) = delete;
    TMainThreadReceiver &operator=(const TMainThreadReceiver &) = delete;
    void CatalogRefresh(int itemId, TRefreshType kind) override;
    void SafeFound(const QString &safeFile) override;
    void CancelPending() override;
    // Accepts notices again (a scanner made anew after a stop).
    void Reset();

private:
    struct TState;
    class TDoor;
    void Send(std::function<void()> call);
    // Runs the oldest notice waiting, on the context's thread.
    void RunNext();

    TRefreshHandler m_onRefresh;
    TSafeFoundHandler m_onSafeFound;
    std::unique_ptr<TState> m_state;
    std::unique_ptr<TDoor> m_door;
};

// The main program's scanner: one background thread that keeps the catalogue
// in step with the disk, with a pool of decoding threads beside it. It works
// through a queue of requests:
//   "/folder"    that folder's files,
//   "*/folder"   the folder and (queued behind) each of its subfolders,
//   "!/path"     one changed file (a path that is a folder is scanned as one;
//                one that is gone has its file's row, or its folder tree's
//                rows, marked deleted).
// For each folder it marks vanished files deleted, and for each image or safe
// file it takes the fingerprint, makes the thumbnails of contents it has not
// seen, and updates, revives or inserts the file's row, telling the receiver
// after each step. An unchanged file costs one fingerprint and one look-up
// and writes nothing.
//
// The scanner's thread alone serves the queue, looks files up and writes the
// catalogue; it keeps a few files of the folder ahead on the decoding pool
// (one thread per core less one), writes the rows of the files decoded by
// then in one transaction, and announces them in the folder's order. A newer
// request cuts a pass short after the files already decoded.
//
// A file still being written (open for writing by some process, or changed
// while it was read) is not catalogued half-written: it is queued again at
// the end and taken up once it is left alone.
//
// The threads run at the lowest priority, have their own catalogue
// connection, and never hold the catalogue lock or a transaction while a file
// is read or decoded. The queue survives a restart in "LastScan.tree".
class TImgThread
{
public:
    // catalogueFile: the data module's catalogue; commonFolder holds
    // "LastScan.tree" (loaded here, then removed). A null source means the
    // image library.
    TImgThread(const QString &catalogueFile, const QString &commonFolder, TScanReceiver *receiver,
               TScanImageSource *source = nullptr);
    // Stops the thread and waits for it; saves a queue that is not empty.
    ~TImgThread();
    TImgThread(const TImgThread &) = delete;
    TImgThread &operator=(const TImgThread &) = delete;

    static constexpr const char *k_QueueFileName = "LastScan.tree";

    // The main window's excluded folders, a copy given again whenever the
    // list changes. The scanner looks at it under the program-wide
    // folder-list lock, so it waits while the list is being edited; a pass
    // under way drops the rows of a folder excluded meanwhile.
    void SetExcludedFolders(QStringList excluded);
    // The open safes; the data module's unless set. Set before Resume.
    void SetOpenSafes(const TOpenSafeList *safes) { m_openSafes = safes; }
    // The pause before the first request is served (1000 ms).
    void SetStartDelay(int ms) { m_startDelayMs = ms; }
    // The number of decoding threads (one per core less one); set before
    // the first request is served.
    void SetDecodeThreads(int threads) { m_pool = std::make_unique<TDecodePool>(threads); }

    // Starts the thread (made suspended).
    void Resume();
    // Asks the thread to stop before its next file and releases a notice it
    // waits on; WaitFor then joins it.
    void Terminate();
    void WaitFor();
    bool IsRunning() const { return m_worker.Running(); }

    // A request to the front of the queue; a running folder pass stops
    // before its next file and is taken up again after it. A request equal to
    // the one being served is served again after it.
    void AddFolder(const QString &item);
    // A change the folder watcher reported (a file, or a folder that went
    // away), as a changed-file request.
    void AddChange(const QString &path);
    // Empties the queue; a running pass stops before its next file.
    void Rescan();

    QImage GetPreview() const;
    int GetItemCount() const;
    QString GetCurrentFile() const;
    QString GetCurrentFolder() const;
    QStringList QueueItems() const;
    // True while there is nothing queued and no request is being served.
    bool IsIdle() const;
    // Waits until IsIdle (tests); false on timeout.
    bool WaitIdle(int timeoutMs) const;

    // Serves the queue on the calling thread until it is empty (the
    // benchmark, and tests that need no second thread).
    void ProcessQueue();

    // Decodes made since construction (new contents thumbnailed).
    int DecodeCount() const { return m_decodeCount; }
    // Write transactions the scanner's connection committed; read it on the
    // thread that serves the queue, or after the thread stopped.
    quint64 CommitCount() const;

private:
    using TScanWindow = std::deque<std::shared_ptr<TScanEntry>>;
    // How a pass over the files of a request ended.
    enum class TPassEnd {
        Complete,
        Cut,       // stopped, or a newer request came: the request stays queued
        Postponed, // a single changed file still being written went to the end
    };

    void Execute();
    // Serves requests until the queue is empty (or, waiting, until a stop).
    void ServeQueue(bool wait);
    bool Terminated() const { return m_worker.Stopping(); }
    bool EnsureConnection();
    void RemoveItem(const QString &item);
    void PostponeItem(const QString &item);
    void QueueItem(const QString &item, bool atFront);
    void LoadQueueFile();
    void SaveQueueFile(const std::deque<QString> &queue) const;

    void ForgetVanishedFolder(const QString &path);
    // A changed path that is gone: its row, or the rows of the folder tree it
    // named, are marked deleted.
    void ForgetVanishedPath(TDataBaseHelper &db, const QString &path);
    void LoadImagesFromFolder(const QString &item);
    bool ListFolderFiles(const QString &folder, TFileRecArray &files) const;
    bool GetFileRec(const QString &path, TFileRec &rec) const;
    bool IsExcluded(const QString &path) const;
    quint64 ExcludedVersion() const { return m_excludedVersion.load(); }
    TPassEnd IndexFiles(const TFileRecArray &files, int folderId, const QString &folder, const QString &item,
                        bool single);
    std::vector<std::shared_ptr<TScanEntry>> TakeReady(TScanWindow &window);
    void GiveUp(TScanWindow &window);
    // A newer request came: the files the pool has started on are written,
    // the rest given up.
    TPassEnd CutShort(TScanWindow &window, const QString &item, bool single);
    // Looks the file up and hands what it needs read to the pool.
    std::shared_ptr<TScanEntry> Prepare(const TFileRec &listed, int folderId, const QString &folder,
                                        const TScanWindow &window);
    // Writes the rows of the entries in one transaction and announces them
    // in order; Postponed when the single changed file went to the end.
    TPassEnd Finish(const std::vector<std::shared_ptr<TScanEntry>> &batch, const QString &item, bool single);
    // Takes the files the pool left unwritable, or changed meanwhile, out
    // of the batch's writes.
    void Settle(TScanEntry &entry) const;
    bool WriteEntry(TDataBaseHelper &db, TScanEntry &entry);
    void Announce(const TScanEntry &entry);
    bool StillBeingWritten(const TFileRec &file) const;
    bool ResolveSafe(const QString &path, const QByteArray &fingerprint, int &safeId, QString &password);
    // Writes the file's row inside a write; its id, or -1 when it is not
    // kept (a failure, or its folder was excluded while the pass ran).
    int StoreItem(TDataBaseHelper &db, const TScannedItem &item, bool &updated);
    // An added or unchanged row (rtAdd) is announced only while its file is
    // there.
    void SendRefreshMessage(int itemId, TRefreshType kind, const QString &file = QString());

    const QString m_catalogueFile;
    const QString m_commonFolder;
    TScanReceiver *m_receiver;
    std::unique_ptr<TScanImageSource> m_ownSource;
    TScanImageSource *m_source;
    const TOpenSafeList *m_openSafes = nullptr;
    int m_startDelayMs = 1000;

    mutable std::mutex m_excludedLock;
    QStringList m_excluded; // guarded by m_excludedLock
    std::atomic<quint64> m_excludedVersion{0};

    // What the window shows of the work, guarded by m_statusLock.
    mutable std::mutex m_statusLock;
    QString m_currentFile;
    QString m_currentFolder;
    QImage m_preview;
    int m_itemCount = 0;

    // The request being served was asked for again meanwhile; touched only
    // under the worker's lock (in its edits and takes).
    bool m_servingRepeated = false;

    // The scanner thread's own.
    std::unique_ptr<TDbConnection> m_connection;
    quint64 m_closedCommits = 0;
    std::set<QByteArray> m_announcedSafes;
    int m_progressCounter = 0;
    quint64 m_excludedVersionAtPass = 0;
    bool m_itemPostponed = false;
    quint64 m_generation = 0; // of the request being served
    std::atomic<int> m_decodeCount{0};

    // The queue of requests; a request stays in it while it is served, so
    // that a stop saves it with the rest.
    TWorkerThread<QString> m_worker;
    // Last: its jobs use the source, the counter and the queue's generation,
    // so its threads end first.
    std::unique_ptr<TDecodePool> m_pool = std::make_unique<TDecodePool>();
};

} // namespace korvane
