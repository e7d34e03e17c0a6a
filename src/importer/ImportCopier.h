#pragma once

#include "importer/FileExistsAnswer.h"
#include "importer/StripItemData.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sys/types.h>
#include <vector>

namespace korvane {

class TDataBaseObj;
class TImporterDBHelper;
class TStripModel;

// Language keys of the copy run's messages and questions.
namespace ImportCopyText {
constexpr const char *k_NothingMarked = "IMP_MES_NOT_MARK_FILE_TO_IMPORT";
constexpr const char *k_NothingMarkedCaption = "IMP_HINT_IMPORT";
constexpr const char *k_FreeSpace = "IMP_FREE_SPACE_WARNING";
constexpr const char *k_FreeSpaceCaption = "IMP_FREE_SPACE_CAPTION";
constexpr const char *k_CopyError = "MESS_COPY_OR_MOVE_FILE_ERR";
constexpr const char *k_CopyErrorCaption = "MESS_FILE_COPY";
constexpr const char *k_DeleteCopies = "IMP_DEL_CONFIRM";
constexpr const char *k_DeleteCopiesCaption = "IMP_CONFIRMATION";
constexpr const char *k_DeletingSources = "IMP_DEL_SRC_FILES_CAP";
constexpr const char *k_RenameCaption = "menu_rename_file";
constexpr const char *k_RenamePrompt = "IMP_INPUT_NEW_FILE_NAME";
constexpr const char *k_Skipped = "IMP_SKIPPED_FILES";
constexpr const char *k_SkippedCaption = "IMP_HINT_IMPORT";
constexpr const char *k_SkipNoName = "IMP_SKIP_NO_NAME";
constexpr const char *k_SkipSameFile = "IMP_SKIP_SAME_FILE";
constexpr const char *k_SkipExists = "IMP_SKIP_EXISTS";
constexpr const char *k_SkipFailed = "IMP_SKIP_FAILED";
constexpr const char *k_SkipStopped = "IMP_SKIP_STOPPED";
constexpr const char *k_SkippedMore = "IMP_SKIPPED_MORE";
} // namespace ImportCopyText

// A checked picture the run did not copy, and why (a language key).
struct TSkippedCopy
{
    QString Path;
    QString ReasonKey;
    bool operator==(const TSkippedCopy &o) const { return Path == o.Path && ReasonKey == o.ReasonKey; }
};

struct TFileExistsReply
{
    TFileExistsAnswer Answer = TFileExistsAnswer::Stop;
    QString NewName; // with Rename: the new destination name; empty keeps the old one
};

// What the copy run shows and asks. The dialogs implement it; every method
// has a quiet default so that a test overrides only what it looks at.
class TImportCopyUi
{
public:
    virtual ~TImportCopyUi() = default;

    // Not enough free space at the target: true (Yes) goes on anyway.
    virtual bool ConfirmLowSpace(qint64 needed, qint64 available)
    {
        (void)needed;
        (void)available;
        return false;
    }
    // The item about to be copied; done is the number of items handled before it.
    virtual void ShowItem(const TStripItemDataObj &item, const QString &target, int done, int total)
    {
        (void)item, (void)target, (void)done, (void)total;
    }
    // Progress within one file in steps of 0 to 20 (the per-file bar).
    virtual void FileProgress(int step) { (void)step; }
    // Lets pending messages run; answers whether Stop was pressed.
    virtual bool StopRequested() { return false; }
    // The same picture already stands under the target name.
    virtual TFileExistsReply AskFileExists(const TStripItemDataObj &item, const QString &existing)
    {
        (void)item, (void)existing;
        return {TFileExistsAnswer::Skip, {}};
    }
    // A copy failed (not by Stop); the run stops after this.
    virtual void CopyFailed(const QString &target, const QString &error) { (void)target, (void)error; }
    // After a stop, with copies made: true deletes them.
    virtual bool ConfirmDeleteCopies(const QStringList &created)
    {
        (void)created;
        return false;
    }
    // After the copies: whether the sources go now. The progress window's
    // box may have been changed during the run; preset is the option.
    virtual bool DeleteSourcesWanted(bool preset) { return preset; }
    // Deleting the sources: done of total.
    virtual void DeleteProgress(int done, int total) { (void)done, (void)total; }
    // At the end of a run that left checked pictures uncopied: the list, so
    // that nobody formats a card believing everything was imported.
    virtual void ReportSkipped(const std::vector<TSkippedCopy> &skipped) { (void)skipped; }
};

struct TImportCopyOptions
{
    QString TargetFolder; // the first target folder
    QString SubFolder;    // the sub-folder text, sanitised here as folder levels
    bool DeleteSources = false;
    bool UseCopyHistory = false;
    TImporterDBHelper *History = nullptr; // the import history; none records nothing
    TDataBaseObj *Catalogue = nullptr;    // for the copy history
    // The write of every copied chunk; the default is write(2). Tests put a
    // failing writer here.
    std::function<ssize_t(int fd, const char *data, size_t size)> Writer;
    // The free bytes of the folder's file system for the caller; the default
    // asks statvfs. -1 when it cannot be told.
    std::function<qint64(const QString &folder)> FreeSpace;
};

// What the run did, for the closing dialog and the strip.
struct TImportCopyResult
{
    QString TargetBase;                // target folder plus sub-folder, with a trailing "/"
    QStringList Targets;               // every file written by the run, in order
    QStringList Created;               // of those, the ones that took a name nobody had
    QStringList Replaced;              // of those, the ones that replaced the same picture
    QStringList DeletedCopies;         // removed after a stop on request
    QStringList DeletedSources;        // sources removed after their copies; gone from the strip
    QStringList Failures;              // one line per failure: path and cause
    std::vector<TSkippedCopy> Skipped; // checked pictures not copied, in strip order
    bool NothingMarked = false;        // no checked item: nothing was done
    bool LowSpaceRefused = false;      // too little space and the user said no
    bool Stopped = false;
    bool Failed = false;
};

// The copy run of the importer: copies the checked items of the strip to the
// target folder under their pattern names.
//
// Every copy is written to a temporary file in the target folder, keeps the
// source's modification time, is flushed and checked (size and fingerprint)
// and only then takes its name, never replacing a file unasked. So a
// failure, a full disk or Stop leaves no half file under a final name, and a
// replaced file stays whole until its replacement is complete. A source is
// deleted only after its copy passed these checks.
class TImportCopier
{
public:
    TImportCopier(TStripModel &model, TImportCopyUi &ui, TImportCopyOptions options);
    ~TImportCopier();

    TImportCopyResult Run();

    // The 64-bit sum of the sizes of the checked items.
    static qint64 MarkedSize(const TStripModel &model);
    static int MarkedCount(const TStripModel &model);
    // The bytes available to the caller on the file system of folder, or of
    // its nearest existing parent; -1 when that cannot be told.
    static qint64 AvailableSpace(const QString &folder);
    // The list shown at the end of a run: a heading and one line per
    // picture (its path and why), the longest lists cut short with a count.
    static QString SkippedText(const std::vector<TSkippedCopy> &skipped);
    static constexpr int k_MaxSkippedLines = 25;
    // "name.jpg" -> "name(n).jpg".
    static QString NumberedName(const QString &target, int n);

private:
    enum class TPlace { Copy, Replace, Skip, Stop };
    // The full target path of the item under destName; nothing when it would
    // not lie inside the target folder.
    std::optional<QString> TargetOf(const TStripItemDataObj &item, const QString &destName) const;
    TPlace SettleTarget(TStripItemDataObj &item, QString &target);
    struct TPendingCopy;
    std::unique_ptr<TPendingCopy> WriteCopy(TStripItemDataObj &item, const QString &target, bool replace);
    bool Publish(TPendingCopy &copy);
    void AdvancePending(bool last);
    void StartFlush();
    void JoinFlushers();
    void PublishFlushing();
    void DiscardPending();
    bool PendingTarget(const QString &target) const;
    void CopyFailed(const TStripItemDataObj &item, const QString &target);
    bool CopyData(int in, int out, qint64 size, QString &error);
    bool ReportBytes(qint64 done, qint64 total);
    void RecordCopyHistory(const QByteArray &fingerprint, const QString &target);
    void DeleteSources();
    void Fail(const QString &text);
    void Skip(const TStripItemDataObj &item, const char *reasonKey);
    void CollectSkipped(const std::vector<TStripItemDataObj *> &checked);

    TStripModel &m_model;
    TImportCopyUi &m_ui;
    TImportCopyOptions m_options;
    TImportCopyResult m_result;
    bool m_skip = true;
    bool m_applyToAll = false;
    bool m_stop = false;
    bool m_publishFailed = false;
    // Why a checked item of this run was passed over; an item reached but
    // neither copied nor given a reason failed.
    std::map<const TStripItemDataObj *, const char *> m_skipReasons;
    std::set<const TStripItemDataObj *> m_reached;
    // Copies that are written and wait to be flushed, checked and named, in
    // the order they were made.
    std::deque<std::unique_ptr<TPendingCopy>> m_pending;
    qint64 m_pendingBytes = 0;
    // The batch before, whose flush runs on the threads of m_flushers; each
    // answers the errno of its flush (0 when it succeeded), in the same order.
    std::deque<std::unique_ptr<TPendingCopy>> m_flushing;
    std::vector<std::future<int>> m_flushers;
    int m_lastStep = -1;
    qint64 m_lastStepMs = 0;
    QElapsedTimer m_clock;
};

} // namespace korvane
