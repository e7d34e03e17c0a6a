#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// What to do when a file already stands where a copy or move would put one.
enum class TConflictAnswer {
    Replace,  // the new file takes its place (atomically)
    Skip,     // leave both; the item is passed over, which is no failure
    KeepBoth, // the new file gets a free name beside it (name_1.ext, ...)
    Cancel,   // stop the whole operation
};

struct TFileOpProgress
{
    QString Source;
    QString Target;
    qint64 BytesDone = 0;
    qint64 BytesTotal = 0;
    int FilesDone = 0;
    int FilesTotal = 0;
};

// Answers false to cancel the operation.
using TFileOpProgressCallback = std::function<bool(const TFileOpProgress &)>;
using TFileOpConflictCallback = std::function<TConflictAnswer(const QString &source, const QString &target)>;
// Asked before paths go to the trash when the caller wants a confirmation.
using TFileOpConfirmCallback = std::function<bool(const QStringList &paths)>;

struct TFileOpHandlers
{
    TFileOpProgressCallback Progress;
    TFileOpConflictCallback Conflict;
    TFileOpConfirmCallback Confirm;
};

// Copies, moves, renames, deletes and trashes files and folder trees, in place
// of the Windows shell's file operations. The windows plug their progress
// display and their questions in through the callbacks (or once for the whole
// program through SetDefaultHandlers); without a conflict callback a conflict
// cancels the operation, so nothing is overwritten unasked.
//
// A copy is written to a temporary file in the target folder and renamed into
// place when complete, so a target is never half-written and a failure leaves
// the source as it was. A move across file systems deletes each source file
// only after its copy is complete and flushed to disk.
class TFileOperations
{
public:
    TFileOperations(); // starts with the program's default handlers
    static void SetDefaultHandlers(const TFileOpHandlers &handlers);
    static TFileOpHandlers DefaultHandlers();

    void SetProgressCallback(TFileOpProgressCallback callback) { m_handlers.Progress = std::move(callback); }
    void SetConflictCallback(TFileOpConflictCallback callback) { m_handlers.Conflict = std::move(callback); }
    void SetConfirmCallback(TFileOpConfirmCallback callback) { m_handlers.Confirm = std::move(callback); }

    // Each item is (source, full target path). A folder is copied or moved
    // with its whole tree; onto an existing folder the two are merged. Missing
    // folders on the way to a target are created.
    bool Copy(const QString &source, const QString &target);
    bool Move(const QString &source, const QString &target);
    bool CopyList(const QList<QPair<QString, QString>> &items);
    bool MoveList(const QList<QPair<QString, QString>> &items);
    // Renames in place; fails when the new name is taken.
    bool Rename(const QString &oldPath, const QString &newPath);
    // Removes files and folder trees for good.
    bool Delete(const QString &path);
    bool DeleteList(const QStringList &paths);
    // Moves files and folders to the desktop's trash.
    bool Trash(const QString &path, bool confirm = false);
    bool TrashList(const QStringList &paths, bool confirm = false);

    // After an operation: whether it was cancelled (by a callback), and the
    // first failure's description (path and cause) for the log.
    bool Aborted() const { return m_aborted; }
    QString ErrorString() const { return m_error; }

private:
    enum class TMode {
        Copy,
        Move,
    };
    bool Transfer(const QList<QPair<QString, QString>> &items, TMode mode);
    bool TransferItem(const QString &source, const QString &target, TMode mode);
    bool TransferFolder(const QString &source, const QString &target, TMode mode, bool targetExists);
    bool CopyFileData(const QString &source, const QString &target, bool replace, bool syncToDisk);
    bool RemoveTree(const QString &path);
    bool Report(const QString &source, const QString &target);
    bool Fail(const QString &text);
    void Start();

    TFileOpHandlers m_handlers;
    TFileOpProgress m_progress;
    bool m_aborted = false;
    QString m_error;
};

} // namespace korvane
