#include "database/SafeMover.h"

#include "database/DataBaseHelper.h"
#include "database/FileSystemWatcher.h"
#include "database/Log.h"
#include "database/SafeMoveJournal.h"
#include "database/SafeMoveRecovery.h"
#include "safes/EncHelper.h"
#include "safes/OpenSafeList.h"
#include "safes/SafeTrailer.h"
#include "safes/SecretBytes.h"
#include "shared/MultiLang.h"

#include <QFile>
#include <QScopeGuard>

#include <sys/stat.h>

namespace korvane {

namespace {

// A password copied out of the open-safe list for one file. Its characters
// are overwritten when the file is done, unless the text still shares its
// buffer with the list, which keeps the password anyway while the safe is open.
class TPasswordCopy
{
public:
    TPasswordCopy() = default;
    ~TPasswordCopy()
    {
        if (m_text.isDetached() && !m_text.isEmpty())
            WipeSecret(m_text.data(), static_cast<size_t>(m_text.size()) * sizeof(QChar));
        m_text.clear();
    }
    TPasswordCopy(const TPasswordCopy &) = delete;
    TPasswordCopy &operator=(const TPasswordCopy &) = delete;

    QString &Get() { return m_text; }

private:
    QString m_text;
};

// Pauses the watcher for a scope and puts back what was there before.
class TWatcherPause
{
public:
    explicit TWatcherPause(TFileSystemWatcher *watcher) : m_watcher(watcher)
    {
        if (m_watcher) {
            m_before = m_watcher->Paused;
            m_watcher->Paused = true;
        }
    }
    ~TWatcherPause()
    {
        if (m_watcher)
            m_watcher->Paused = m_before;
    }
    TWatcherPause(const TWatcherPause &) = delete;
    TWatcherPause &operator=(const TWatcherPause &) = delete;

private:
    TFileSystemWatcher *m_watcher;
    bool m_before = false;
};

// While a run lasts, every commit of its connection reaches the disk before
// the next file step: the row that names a safe file must not be lost when the
// plain file's removal is kept (a power cut), or the journal could not tell
// how far a move came.
class TDurableCommits
{
public:
    explicit TDurableCommits(TDbConnection *connection) : m_connection(connection)
    {
        if (m_connection)
            m_connection->ExecuteScript("PRAGMA synchronous=FULL;");
    }
    ~TDurableCommits()
    {
        if (m_connection)
            m_connection->ExecuteScript("PRAGMA synchronous=NORMAL;");
    }
    TDurableCommits(const TDurableCommits &) = delete;
    TDurableCommits &operator=(const TDurableCommits &) = delete;

private:
    TDbConnection *m_connection;
};

// One file's move as the catalogue sees it: the journal's record before the
// first byte is written, the row's change once the target is published, and
// the record's removal when the safe layer is done. When the source could not
// be removed after the row changed, the record stays for the next settling.
class TCatalogueMove : public TSafeMoveListener
{
public:
    TCatalogueMove(TDbConnection *connection, TDataBaseHelper &helper, TItemStruct &item, const QString &password,
                   bool intoSafe)
        : m_journal(connection), m_helper(helper), m_item(item), m_password(password), m_intoSafe(intoSafe)
    {
    }
    ~TCatalogueMove() override
    {
        if (m_id != -1 && !m_sourceKept)
            m_journal.Remove(m_id);
    }
    TCatalogueMove(const TCatalogueMove &) = delete;
    TCatalogueMove &operator=(const TCatalogueMove &) = delete;

    bool Starting(const QString &source, const QString &target) override
    {
        if (m_id != -1)
            return m_journal.Retarget(m_id, target);
        m_id = m_journal.Record({-1, m_intoSafe, m_item.Id, source, target});
        return m_id != -1;
    }

    bool Published(const QString &target) override
    {
        const QString before = m_item.FullPath;
        m_item.FullPath = target;
        const QByteArray fingerprint = TEncHelper().GetFingerprint(target);
        m_committed = !fingerprint.isEmpty() && m_helper.MoveItemToSafe(m_item, m_password, m_intoSafe, fingerprint);
        if (!m_committed) {
            m_item.FullPath = before;
            m_commitRefused = true;
            qCWarning(lcCatalogue) << "the catalogue did not take" << target << m_helper.LastError();
        }
        return m_committed;
    }

    // Told the safe layer's answer: true when the move failed after the row
    // named the target, so that the source is still there and the record
    // stays for the next settling.
    bool SourceKept(bool moved)
    {
        m_sourceKept = !moved && m_committed;
        return m_sourceKept;
    }
    bool CommitRefused() const { return m_commitRefused; }

private:
    TSafeMoveJournal m_journal;
    TDataBaseHelper &m_helper;
    TItemStruct &m_item;
    const QString &m_password;
    bool m_intoSafe;
    qint64 m_id = -1;
    bool m_committed = false;
    bool m_commitRefused = false;
    bool m_sourceKept = false;
};

const char *ReasonKey(TSkipReason reason)
{
    switch (reason) {
    case TSkipReason::NoCatalogueRow:
        return "mess_skip_no_row";
    case TSkipReason::FileGone:
        return "mess_skip_file_gone";
    case TSkipReason::SafeClosed:
        return "mess_skip_safe_closed";
    case TSkipReason::UnreadableTrailer:
        return "mess_skip_no_trailer";
    case TSkipReason::EncryptFailed:
        return "mess_skip_encrypt_failed";
    case TSkipReason::DecryptFailed:
        return "mess_skip_decrypt_failed";
    case TSkipReason::SourceKept:
        return "mess_skip_source_kept";
    }
    return "mess_skip_encrypt_failed";
}

} // namespace

TSafeMover::TSafeMover(TDbConnection *connection, const TOpenSafeList *openSafes, TSyncObj *sync)
    : m_lock(sync), m_sync(sync), m_connection(connection), m_openSafes(openSafes)
{
}

TSafeMover::~TSafeMover() = default;

void TSafeMover::SetItems(const TItemStructArr &items)
{
    m_items.clear();
    for (const TItemStruct &item : items) {
        const bool safeFile = HasSafeExtension(item.FileName.isEmpty() ? item.FullPath : item.FileName);
        if ((m_mode == TSafeMoveMode::EncryptItems && safeFile) || (m_mode == TSafeMoveMode::DecryptItems && !safeFile))
            continue;
        m_items.append(item);
    }
}

void TSafeMover::SetFileNames(const QStringList &names)
{
    m_fileNames.clear();
    for (const QString &name : names)
        if (HasSafeExtension(name) != IsEncrypting())
            m_fileNames.append(name);
}

bool TSafeMover::IsSelectedSafeOpen() const
{
    return m_safeId > 0 && m_openSafes && m_openSafes->IsSafeOpen(m_safeId);
}

TSafeMoveResult TSafeMover::EncryptItems(bool byNames)
{
    if (!IsSelectedSafeOpen()) {
        // Without the safe's password the files would be locked with an
        // empty one; nothing is touched instead.
        TSafeMoveResult result;
        result.Total = static_cast<int>(byNames ? m_fileNames.size() : m_items.size());
        result.Refused = true;
        return result;
    }
    return RunLoop(byNames, true, [this](TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result) {
        return EncryptEntry(helper, item, result);
    });
}

TSafeMoveResult TSafeMover::DecryptItems(bool byNames)
{
    return RunLoop(byNames, false, [this](TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result) {
        return DecryptEntry(helper, item, result);
    });
}

TSafeMoveResult TSafeMover::RunLoop(bool byNames, bool encrypting, const TEntryWork &work)
{
    TDBLocker runLock(m_sync);
    const TWatcherPause pause(m_watcher);
    const TDurableCommits durable(m_connection);
    // A move that an earlier run left half done is settled before another
    // one starts.
    TSafeMoveRecovery(m_connection).SettleAll();
    TSafeMoveResult result;
    result.Total = static_cast<int>(byNames ? m_fileNames.size() : m_items.size());
    // The window's end steps run however the loop ends, an exception from a
    // hook included.
    bool finished = false;
    const auto finish = qScopeGuard([&] {
        if (!finished && m_hooks.Finish)
            m_hooks.Finish(result);
    });
    if (m_hooks.Start)
        m_hooks.Start(result.Total);
    TDataBaseHelper helper(m_connection);
    helper.SetOpenSafes(m_openSafes);
    const QString caption = LangText(encrypting ? "menu_encrypting_images" : "menu_decrypting_images");

    for (int index = 0; index < result.Total; ++index) {
        if (m_hooks.AbortRequested && m_hooks.AbortRequested()) {
            if (m_hooks.ConfirmAbort && m_hooks.ConfirmAbort()) {
                result.Stopped = true;
                break;
            }
        } else if (m_hooks.Step) {
            m_hooks.Step();
        }

        TItemStruct item;
        if (byNames) {
            const QString &name = m_fileNames.at(index);
            item = helper.GetItem(name, -1, -1);
            if (item.Id == -1) {
                Skip(result, name, TSkipReason::NoCatalogueRow);
                continue;
            }
        } else {
            item = m_items.at(index);
        }
        if (!FileExists(item)) {
            Skip(result, item.FullPath, TSkipReason::FileGone);
            continue;
        }
        if (work(helper, item, result) == TOutcome::Skipped)
            continue;
        ++result.Done;
        if (m_hooks.Progress)
            m_hooks.Progress(
                caption,
                QStringLiteral("%1 %2 %3").arg(result.Total - index - 1).arg(LangText("ALS_OF")).arg(result.Total));
    }
    // Told here rather than by the guard, which may see the result only
    // after it has been moved out.
    finished = true;
    if (m_hooks.Finish)
        m_hooks.Finish(result);
    return result;
}

TSafeMover::TOutcome TSafeMover::EncryptEntry(TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result)
{
    TSafeInfo safe;
    TPasswordCopy password;
    // The safe may have been closed or deleted while the loop waited for the user.
    if (!helper.GetSafeById(m_safeId, safe) || !m_openSafes->GetOpenSafePassword(m_safeId, password.Get())) {
        qCWarning(lcCatalogue) << "not encrypted:" << item.FullPath << "- the safe" << m_safeId << "is not open";
        return Skip(result, item.FullPath, TSkipReason::EncryptFailed);
    }
    item.SafeId = m_safeId;

    TEncHelper enc(m_ops);
    const QString plainFile = item.FullPath;
    TCatalogueMove move(m_connection, helper, item, password.Get(), true);
    const QString safeFile =
        enc.EncryptFile(plainFile, safe.EncryptType, password.Get(), safe.Email, safe.WithRecovery, &move);
    if (move.SourceKept(!safeFile.isEmpty())) {
        // The photo is in its safe and its row names the safe file; the plain
        // file goes when the move is settled.
        qCWarning(lcCatalogue) << "encrypted, but the plain file stays for now:" << plainFile << "-" << enc.LastError();
        return Skip(result, plainFile, TSkipReason::SourceKept);
    }
    if (safeFile.isEmpty()) {
        qCWarning(lcCatalogue) << "not encrypted:" << plainFile << "-" << enc.LastError();
        return Skip(result, plainFile, TSkipReason::EncryptFailed);
    }
    return TOutcome::Done;
}

TSafeMover::TOutcome TSafeMover::DecryptEntry(TDataBaseHelper &helper, TItemStruct &item, TSafeMoveResult &result)
{
    TEncHelper enc(m_ops);
    const QString safeFile = item.FullPath;
    TEncRec rec;
    if (!enc.ReadTrailer(safeFile, rec)) {
        qCWarning(lcCatalogue) << "not decrypted:" << safeFile << "- no readable trailer";
        AskDecryptError(helper, item);
        return Skip(result, safeFile, TSkipReason::UnreadableTrailer);
    }
    TPasswordCopy password;
    if (!m_openSafes || !m_openSafes->FindOpenSafeByHash(rec.PasswordHash, password.Get()))
        return Skip(result, safeFile, TSkipReason::SafeClosed);

    // The safe file goes only after its plain file is complete and checked;
    // when it cannot go, the plain file goes again, so that the photo never
    // lies in the clear beside its safe file.
    const QString destination = TEncHelper::RestoredFileName(safeFile, rec);
    TCatalogueMove move(m_connection, helper, item, password.Get(), false);
    if (!enc.DecryptAndRemove(safeFile, destination, password.Get(), &move)) {
        if (move.SourceKept(false)) {
            qCWarning(lcCatalogue) << "decrypted, but the safe file stays for now:" << safeFile << "-"
                                   << enc.LastError();
            return Skip(result, safeFile, TSkipReason::SourceKept);
        }
        qCWarning(lcCatalogue) << "not decrypted:" << safeFile << "-" << enc.LastError();
        // A catalogue that refused the change is no fault of the safe file.
        if (!move.CommitRefused())
            AskDecryptError(helper, item);
        return Skip(result, safeFile, TSkipReason::DecryptFailed);
    }
    return TOutcome::Done;
}

bool TSafeMover::FileExists(const TItemStruct &item) const
{
    if (m_hooks.FileExists)
        return m_hooks.FileExists(item);
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(item.FullPath).constData(), &st) == 0;
}

void TSafeMover::AskDecryptError(TDataBaseHelper &helper, const TItemStruct &item)
{
    // Only the row goes; the file stays where it is.
    if (m_hooks.AskDecryptError && m_hooks.AskDecryptError(item.FullPath))
        helper.DeleteItem(item.Id, item.ImageId);
}

TSafeMover::TOutcome TSafeMover::Skip(TSafeMoveResult &result, const QString &fileName, TSkipReason reason)
{
    result.Skipped.append({fileName, reason});
    return TOutcome::Skipped;
}

QString TSafeMover::SkippedSummary(const TSafeMoveResult &result)
{
    QStringList lines;
    for (const TSkippedFile &skipped : result.Skipped)
        if (skipped.Reason != TSkipReason::SafeClosed)
            lines << skipped.FileName + QStringLiteral(": ") + LangText(ReasonKey(skipped.Reason));
    if (lines.isEmpty())
        return QString();
    return LangText("mess_skipped_files") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

} // namespace korvane
