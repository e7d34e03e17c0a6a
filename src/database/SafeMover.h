#pragma once

#include "shared/ItemStruct.h"
#include "shared/zqSync.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace korvane {

class TDataBaseHelper;
class TDbConnection;
class TFileSystemWatcher;
class TOpenSafeList;
class TSafeFileOps;

// What the add-to-safe window was asked to do; the numbers are the window's
// modes.
enum class TSafeMoveMode : uint8_t {
    EncryptItems = 0, // the given catalogue items into the selected safe
    DecryptItems = 1, // the given catalogue items out of their safes
    EncryptNames = 2, // the given file names into the selected safe
    DecryptNames = 3, // the given file names out of their safes
};

// Why an entry of a run was left as it was.
enum class TSkipReason : uint8_t {
    NoCatalogueRow,    // a file name without a catalogue row
    FileGone,          // the file is no longer on disk
    SafeClosed,        // a safe file of a safe that is not open (not reported)
    UnreadableTrailer, // no readable safe-file trailer
    EncryptFailed,     // the plain file stayed as it was
    DecryptFailed,     // the safe file stayed as it was
    SourceKept,        // the file moved and its row names it, but the file it came
                       // from could not be removed yet (done when the move is settled)
};

struct TSkippedFile
{
    QString FileName;
    TSkipReason Reason = TSkipReason::EncryptFailed;
};

// The outcome of one run of a loop.
struct TSafeMoveResult
{
    int Total = 0;        // entries given
    int Done = 0;         // entries carried out, catalogue included
    bool Stopped = false; // the user stopped the run before its end
    bool Refused = false; // nothing was started: no open safe selected
    QList<TSkippedFile> Skipped;
};

// How a window takes part in a run. Every hook may be left empty: a run
// without a window then goes through every entry and answers every question
// with "no".
struct TSafeMoveHooks
{
    // The progress window is made with this many steps.
    std::function<void(int maximum)> Start;
    // One step of the progress bar; the window also lets pending events run,
    // which is how a request to stop gets through.
    std::function<void()> Step;
    // After each entry carried out: the window's caption and label.
    std::function<void(const QString &caption, const QString &label)> Progress;
    // Whether the user has asked to stop.
    std::function<bool()> AbortRequested;
    // The question "mess_abort_operation": true stops; false goes on and the
    // window forgets the request.
    std::function<bool()> ConfirmAbort;
    // The main window's check whether the item's file still exists (it
    // updates the catalogue and the panels when not); the file system alone
    // when empty.
    std::function<bool(const TItemStruct &item)> FileExists;
    // The question "mess_decrypt_err" about a file: true removes its row.
    std::function<bool(const QString &fileName)> AskDecryptError;
    // At the end of every run, however it ends: the progress window closes,
    // the panels are refilled, the dialog closes.
    std::function<void(const TSafeMoveResult &result)> Finish;
};

// The add-to-safe dialog without its window: which entries fit the mode and
// the two loops that move files into a safe and out of it, keeping the
// catalogue in step. The window (or a drag-and-drop handler) makes one for a
// run, sets the mode, the entries and the safe, and plugs in its progress and
// questions through the hooks.
//
// It holds the program-wide catalogue lock from construction to destruction,
// so the scanner waits while the user is asked, and takes it once more around
// each loop; every write still runs in its own short transaction.
//
// The files themselves go through the safe layer: a plain file is removed
// only once its safe file is complete and checked on disk and its row names
// the safe file, and a safe file only once its plain file is. Each move is
// recorded in the catalogue's journal first, so that a run killed half-way is
// finished or undone at the next start (TSafeMoveRecovery). A file that fails
// is left as it was and named in the run's list of skipped files; the run
// goes on.
class TSafeMover
{
public:
    // `openSafes` is the data module's list; `sync` the program-wide lock.
    TSafeMover(TDbConnection *connection, const TOpenSafeList *openSafes, TSyncObj *sync = SyncObj);
    ~TSafeMover();
    TSafeMover(const TSafeMover &) = delete;
    TSafeMover &operator=(const TSafeMover &) = delete;

    void SetMode(TSafeMoveMode mode) { m_mode = mode; }
    TSafeMoveMode Mode() const { return m_mode; }
    bool IsEncrypting() const { return m_mode == TSafeMoveMode::EncryptItems || m_mode == TSafeMoveMode::EncryptNames; }

    // Keeps the items that fit the mode: plain files to encrypt items, safe
    // files to decrypt items, all of them for the modes by name.
    void SetItems(const TItemStructArr &items);
    const TItemStructArr &Items() const { return m_items; }
    // Keeps the names that fit the mode: plain files to encrypt, safe files
    // to decrypt.
    void SetFileNames(const QStringList &names);
    const QStringList &FileNames() const { return m_fileNames; }

    // The target safe of an encryption; -1 when none is selected.
    void SelectSafe(int safeId) { m_safeId = safeId; }
    int SelectedSafe() const { return m_safeId; }
    bool IsSelectedSafeOpen() const;

    void SetHooks(TSafeMoveHooks hooks) { m_hooks = std::move(hooks); }
    // The file-system seam of the safe layer (tests); null is the system.
    void SetFileOps(TSafeFileOps *ops) { m_ops = ops; }
    // Paused while a loop runs, so that what the loop writes and removes is
    // not reported back to the scanner.
    void SetWatcher(TFileSystemWatcher *watcher) { m_watcher = watcher; }

    // The loops; byNames works on FileNames(), else on Items(). Encrypting
    // with no open safe selected touches nothing and answers Refused.
    TSafeMoveResult EncryptItems(bool byNames);
    TSafeMoveResult DecryptItems(bool byNames);

    // The message that ends a run with skipped files: one line per file with
    // its reason. Empty when there is nothing to tell; files of closed safes
    // are left alone without a word.
    static QString SkippedSummary(const TSafeMoveResult &result);

private:
    enum class TOutcome { Done, Skipped };
    using TEntryWork = std::function<TOutcome(TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result)>;

    TSafeMoveResult RunLoop(bool byNames, bool encrypting, const TEntryWork &work);
    TOutcome EncryptEntry(TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result);
    TOutcome DecryptEntry(TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result);
    bool FileExists(const TItemStruct &item) const;
    void AskDecryptError(TDataBaseHelper &helper, const TItemStruct &item);
    static TOutcome Skip(TSafeMoveResult &result, const QString &fileName, TSkipReason reason);

    // First, so that the lock is taken before anything else and released last.
    TDBLocker m_lock;
    TSyncObj *m_sync;
    TDbConnection *m_connection;
    const TOpenSafeList *m_openSafes;
    TSafeFileOps *m_ops = nullptr;
    TFileSystemWatcher *m_watcher = nullptr;
    TSafeMoveMode m_mode = TSafeMoveMode::EncryptItems;
    TItemStructArr m_items;
    QStringList m_fileNames;
    int m_safeId = -1;
    TSafeMoveHooks m_hooks;
};

} // namespace korvane
