#include "importer/ImportCopier.h"

#include "database/CatalogueSchema.h"
#include "database/DataBaseObj.h"
#include "importer/ImporterDBHelper.h"
#include "importer/LangText.h"
#include "importer/NamePatterns.h"
#include "importer/StripModel.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/SafeRename.h"
#include "platform/SystemText.h"
#include "platform/image/ImageFileInfo.h"
#include "platform/image/ImageRotation.h"
#include "safes/Fingerprint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSize>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace korvane {

namespace {

constexpr qint64 k_ChunkBytes = qint64(1) << 20;
// Copies written but not yet flushed and named: the disk writes several at
// once, as it would for a copy flushed only at the end.
constexpr size_t k_PendingFiles = 16;
constexpr qint64 k_PendingBytes = qint64(512) << 20;

// A dangling link counts as taken as well: a copy must never go through it.
bool NameTaken(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(NativePath(path).constData(), &st) == 0;
}

bool SameFile(const QString &a, const QString &b)
{
    struct stat x
    {
    };
    struct stat y
    {
    };
    return ::stat(NativePath(a).constData(), &x) == 0 && ::stat(NativePath(b).constData(), &y) == 0 &&
           x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

std::optional<QSize> PixelSize(const QString &path)
{
    TImageFileInfo info;
    if (!GetImageFileInfo(path, info) || info.Width == 0 || info.Height == 0)
        return std::nullopt;
    return QSize(int(info.Width), int(info.Height));
}

bool SameBytes(const QString &a, const QString &b)
{
    QFile x(a), y(b);
    if (!x.open(QIODevice::ReadOnly) || !y.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 k_Chunk = 1 << 16;
    while (!x.atEnd() || !y.atEnd())
        if (x.read(k_Chunk) != y.read(k_Chunk))
            return false;
    return true;
}

// The test the file-exists question is asked on: the same byte size and the
// same pixel size. Files whose pixel size cannot be told (raw files of one
// camera are often alike in size) are taken for the same picture only when
// every byte agrees.
bool IsSamePicture(const QString &source, const QString &target)
{
    if (QFileInfo(source).size() != QFileInfo(target).size())
        return false;
    const std::optional<QSize> a = PixelSize(source);
    const std::optional<QSize> b = PixelSize(target);
    if (a && b)
        return *a == *b;
    return !a && !b && SameBytes(source, target);
}

bool IsFingerprint(const QString &hash)
{
    return hash.size() == k_FingerprintLength;
}

bool IsTurned(const TStripItemDataObj &item)
{
    return item.Orientation == 2 || item.Orientation == 3;
}

ssize_t PlainWrite(int fd, const char *data, size_t size)
{
    return ::write(fd, data, size);
}

} // namespace

// A copy whose data is written to its temporary file.
struct TImportCopier::TPendingCopy
{
    TStripItemDataObj *Item = nullptr;
    QString Target;
    bool Replace = false;
    QByteArray Fingerprint;
    TAtomicFile File;
    qint64 Size = 0;     // the size the copy must have; -1 for a turned copy
    int FlushError = -1; // errno of its flush; -1 before the flush
};

TImportCopier::~TImportCopier()
{
    DiscardPending();
}

TImportCopier::TImportCopier(TStripModel &model, TImportCopyUi &ui, TImportCopyOptions options)
    : m_model(model), m_ui(ui), m_options(std::move(options))
{
    if (!m_options.TargetFolder.isEmpty())
        m_options.TargetFolder = QDir::cleanPath(QDir(m_options.TargetFolder).absolutePath());
    if (!m_options.Writer)
        m_options.Writer = &PlainWrite;
    if (!m_options.FreeSpace)
        m_options.FreeSpace = &TImportCopier::AvailableSpace;
}

qint64 TImportCopier::MarkedSize(const TStripModel &model)
{
    qint64 total = 0;
    for (const TStripItemDataObj *item : model.Items())
        if (model.IsChecked(item))
            total += item->Size;
    return total;
}

int TImportCopier::MarkedCount(const TStripModel &model)
{
    int count = 0;
    for (const TStripItemDataObj *item : model.Items())
        count += model.IsChecked(item) ? 1 : 0;
    return count;
}

qint64 TImportCopier::AvailableSpace(const QString &folder)
{
    // The target folder is often made by the copy itself: ask its nearest
    // existing parent, which lies on the same file system in all usual cases.
    QString probe = QDir::cleanPath(folder);
    while (!QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return -1;
        probe = parent;
    }
    struct statvfs fs
    {
    };
    if (::statvfs(NativePath(probe).constData(), &fs) != 0)
        return -1;
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    return bytes > static_cast<unsigned long long>(INT64_MAX) ? INT64_MAX : static_cast<qint64>(bytes);
}

QString TImportCopier::NumberedName(const QString &target, int n)
{
    const QFileInfo info(target);
    const QString suffix = info.suffix();
    const QString base = suffix.isEmpty() ? target : target.left(target.size() - suffix.size() - 1);
    return base + QStringLiteral("(%1)").arg(n) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
}

QString TImportCopier::SkippedText(const std::vector<TSkippedCopy> &skipped)
{
    QString text = LangText(QString::fromLatin1(ImportCopyText::k_Skipped));
    const int shown = std::min(static_cast<int>(skipped.size()), k_MaxSkippedLines);
    for (int i = 0; i < shown; ++i)
        text +=
            QLatin1Char('\n') + skipped[size_t(i)].Path + QStringLiteral(": ") + LangText(skipped[size_t(i)].ReasonKey);
    if (static_cast<int>(skipped.size()) > shown)
        text += QLatin1Char('\n') + FormatLangText(QString::fromLatin1(ImportCopyText::k_SkippedMore),
                                                   {static_cast<int>(skipped.size()) - shown});
    return text;
}

void TImportCopier::Fail(const QString &text)
{
    m_result.Failures << text;
}

void TImportCopier::Skip(const TStripItemDataObj &item, const char *reasonKey)
{
    m_skipReasons[&item] = reasonKey;
}

void TImportCopier::CollectSkipped(const std::vector<TStripItemDataObj *> &checked)
{
    for (const TStripItemDataObj *item : checked) {
        if (!m_reached.count(item)) {
            m_result.Skipped.push_back({item->Path, QString::fromLatin1(ImportCopyText::k_SkipStopped)});
            continue;
        }
        if (item->CopyState == 2)
            continue;
        const auto reason = m_skipReasons.find(item);
        const char *key = reason != m_skipReasons.end() ? reason->second
                          : m_stop                      ? ImportCopyText::k_SkipStopped
                                                        : ImportCopyText::k_SkipFailed;
        m_result.Skipped.push_back({item->Path, QString::fromLatin1(key)});
    }
}

TImportCopyResult TImportCopier::Run()
{
    m_result = {};
    m_skip = true;
    m_applyToAll = false;
    m_stop = false;
    m_publishFailed = false;
    m_skipReasons.clear();
    m_reached.clear();
    m_result.TargetBase = m_options.TargetFolder;
    if (!m_result.TargetBase.endsWith(QLatin1Char('/')))
        m_result.TargetBase += QLatin1Char('/');
    const QString sub = SanitizePathText(m_options.SubFolder.trimmed(), true);
    if (!sub.isEmpty())
        m_result.TargetBase += sub + QLatin1Char('/');

    // Counted, not summed: a checked empty file is still a picture to copy.
    if (MarkedCount(m_model) == 0) {
        m_result.NothingMarked = true;
        return m_result;
    }
    const qint64 needed = MarkedSize(m_model);
    const qint64 available = m_options.FreeSpace(m_result.TargetBase);
    if (available >= 0 && needed > available && !m_ui.ConfirmLowSpace(needed, available)) {
        m_result.LowSpaceRefused = true;
        return m_result;
    }

    // A catalogue that never had a copy history gets the table here.
    if (m_options.UseCopyHistory && m_options.Catalogue)
        m_options.Catalogue->Write(
            [&] { return m_options.Catalogue->Connection()->ExecuteScript(CatalogueSchema::CopyHistoryTable()); });

    const std::vector<TStripItemDataObj *> items = m_model.Items();
    std::vector<TStripItemDataObj *> checked;
    for (TStripItemDataObj *item : items)
        if (m_model.IsChecked(item))
            checked.push_back(item);
    const int checkedTotal = MarkedCount(m_model);
    int done = 0;
    for (TStripItemDataObj *item : items) {
        item->CopyState = 0;
        if (m_stop)
            break;
        if (!m_model.IsChecked(item))
            continue;
        item->CopyState = 1;
        m_reached.insert(item);
        const std::optional<QString> path = TargetOf(*item, item->DestName);
        if (!path) {
            // A name that would leave the target folder is never written.
            Fail(item->Path + QStringLiteral(": no target name inside the target folder"));
            Skip(*item, ImportCopyText::k_SkipNoName);
            ++done;
            continue;
        }
        QString target = *path;
        m_ui.ShowItem(*item, target, done++, checkedTotal);
        m_ui.FileProgress(0);
        if (m_ui.StopRequested()) {
            m_stop = true;
            m_reached.erase(item);
            break;
        }
        const TPlace place = SettleTarget(*item, target);
        if (place == TPlace::Stop) {
            m_reached.erase(item);
            break;
        }
        if (place == TPlace::Skip)
            continue;
        std::unique_ptr<TPendingCopy> copy = WriteCopy(*item, target, place == TPlace::Replace);
        if (!copy) {
            CopyFailed(*item, target);
            continue;
        }
        m_pending.push_back(std::move(copy));
        AdvancePending(false);
    }
    // Copies finished before a stop or a failed copy still take their names,
    // as a run that copied one file after the other would have left them.
    AdvancePending(true);
    DiscardPending();
    // Before the sources go: deleting them removes their items.
    CollectSkipped(checked);

    if (m_stop) {
        if (!m_result.Created.isEmpty() && m_ui.ConfirmDeleteCopies(m_result.Created)) {
            // Only names this run made are removed: a file it replaced held
            // the same picture before and is left.
            for (const QString &path : std::as_const(m_result.Created)) {
                if (QFile::remove(path))
                    m_result.DeletedCopies << path;
                else
                    Fail(path + QStringLiteral(": cannot be deleted"));
            }
        }
    } else if (!m_result.Targets.isEmpty() && m_ui.DeleteSourcesWanted(m_options.DeleteSources)) {
        DeleteSources();
    }
    m_result.Stopped = m_stop;
    if (!m_result.Skipped.empty())
        m_ui.ReportSkipped(m_result.Skipped);
    return m_result;
}

std::optional<QString> TImportCopier::TargetOf(const TStripItemDataObj &item, const QString &destName) const
{
    if (destName.isEmpty())
        return std::nullopt;
    const std::optional<QString> relative = GetTargetFileName(item.Group ? item.Group->Caption : QString(), destName);
    return relative ? GetTargetPath(m_options.TargetFolder, m_options.SubFolder.trimmed(), *relative) : std::nullopt;
}

TImportCopier::TPlace TImportCopier::SettleTarget(TStripItemDataObj &item, QString &target)
{
    QString first = target;
    int n = 0;
    while (NameTaken(target) || PendingTarget(target)) {
        // Importing into the card's own folder: the source itself stands
        // there. Copying it onto itself, and then deleting the source after
        // the copy, would lose the picture.
        if (SameFile(target, item.GetWorkFile()) || SameFile(target, item.Path)) {
            Skip(item, ImportCopyText::k_SkipSameFile);
            return TPlace::Skip;
        }
        if (IsSamePicture(item.GetWorkFile(), target)) {
            if (m_applyToAll) {
                if (m_skip)
                    Skip(item, ImportCopyText::k_SkipExists);
                return m_skip ? TPlace::Skip : TPlace::Replace;
            }
            const TFileExistsReply reply = m_ui.AskFileExists(item, target);
            switch (reply.Answer) {
            case TFileExistsAnswer::SkipAll:
                m_applyToAll = true;
                [[fallthrough]];
            case TFileExistsAnswer::Skip:
                m_skip = true;
                Skip(item, ImportCopyText::k_SkipExists);
                return TPlace::Skip;
            case TFileExistsAnswer::ReplaceAll:
                m_applyToAll = true;
                [[fallthrough]];
            case TFileExistsAnswer::Replace:
                m_skip = false;
                return TPlace::Replace;
            case TFileExistsAnswer::Rename: {
                const std::optional<QString> path = TargetOf(item, reply.NewName.trimmed());
                if (path) {
                    item.DestName = reply.NewName.trimmed();
                    target = first = *path;
                    n = 0;
                }
                continue;
            }
            case TFileExistsAnswer::Stop:
            case TFileExistsAnswer::Closed:
                m_stop = true;
                return TPlace::Stop;
            }
        }
        // Another picture of that name is never overwritten, whatever was
        // answered for earlier ones: the copy gets a free numbered name.
        target = NumberedName(first, ++n);
    }
    return TPlace::Copy;
}

bool TImportCopier::ReportBytes(qint64 done, qint64 total)
{
    const int step = total > 0 ? static_cast<int>(20 * done / total) : 0;
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    if ((step < 2 || step > 18 || now - m_lastStepMs > 500) && step != m_lastStep) {
        m_ui.FileProgress(step);
        m_lastStep = step;
        m_lastStepMs = now;
    }
    if (m_ui.StopRequested())
        m_stop = true;
    return !m_stop;
}

bool TImportCopier::CopyData(int in, int out, qint64 size, QString &error)
{
    QByteArray buffer(static_cast<int>(k_ChunkBytes), Qt::Uninitialized);
    qint64 copied = 0;
    m_lastStep = -1;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), static_cast<size_t>(buffer.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = QStringLiteral("cannot read the source: ") + ErrnoText(errno);
            return false;
        }
        if (n == 0)
            break;
        const char *data = buffer.constData();
        for (ssize_t left = n; left > 0;) {
            const ssize_t w = m_options.Writer(out, data, static_cast<size_t>(left));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = QStringLiteral("cannot write the copy: ") + ErrnoText(w == 0 ? ENOSPC : errno);
                return false;
            }
            data += w;
            left -= w;
        }
        copied += n;
        if (!ReportBytes(copied, size)) {
            error = QStringLiteral("stopped");
            return false;
        }
    }
    ReportBytes(copied, size);
    return true;
}

void TImportCopier::CopyFailed(const TStripItemDataObj &item, const QString &target)
{
    // A copy cut short by Stop is listed as stopped.
    if (m_stop)
        return;
    Skip(item, ImportCopyText::k_SkipFailed);
    // A turned copy that fails is passed over without a message: its item
    // is not marked copied, so its source stays.
    if (IsTurned(item))
        return;
    m_ui.CopyFailed(target, m_result.Failures.value(m_result.Failures.size() - 1));
    m_result.Failed = true;
    m_stop = true;
}

bool TImportCopier::PendingTarget(const QString &target) const
{
    for (const auto *batch : {&m_pending, &m_flushing})
        for (const auto &copy : *batch)
            if (copy->Target == target)
                return true;
    return false;
}

std::unique_ptr<TImportCopier::TPendingCopy> TImportCopier::WriteCopy(TStripItemDataObj &item, const QString &target,
                                                                      bool replace)
{
    const QString source = item.GetWorkFile();
    auto fail = [&](const QString &cause) {
        Fail(source + QStringLiteral(" -> ") + target + QStringLiteral(": ") + cause);
        return nullptr;
    };
    auto copy = std::make_unique<TPendingCopy>();
    copy->Item = &item;
    copy->Target = target;
    copy->Replace = replace;
    copy->Fingerprint = IsFingerprint(item.Hash) ? item.Hash.toLatin1() : QByteArray();
    if (copy->Fingerprint.isEmpty()) {
        QString error;
        if (!FileFingerprint(source, 0, copy->Fingerprint, &error))
            return fail(error);
        // "!" marks an item without thumbnail for the strip: it stays.
        if (item.Hash.isEmpty())
            item.Hash = QString::fromLatin1(copy->Fingerprint);
    }
    if (!QDir().mkpath(QFileInfo(target).path()))
        return fail(QStringLiteral("cannot create the target folder"));

    const TFileDescriptor in(::open(NativePath(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st
    {
    };
    if (!in.IsOpen() || ::fstat(in.Get(), &st) != 0)
        return fail(ErrnoText(errno));
    ::posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    TAtomicFile &out = copy->File;
    if (!out.Create(target, 0644))
        return fail(out.ErrorString());
    QString error;
    if (!CopyData(in.Get(), out.Fd(), st.st_size, error))
        return fail(error);
    copy->Size = st.st_size;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (IsTurned(item)) {
        // Turned on the temporary copy, so the name is taken only by the
        // finished picture.
        const TRotateMode mode = item.Orientation == 2 ? TRotateMode::HalfTurn : TRotateMode::MirrorHorizontal;
        if (!RotateImageFile(out.Path(), mode, &error) || !out.Reopen())
            return fail(error.isEmpty() ? QStringLiteral("cannot turn the copy") : error);
        copy->Size = -1;
    }
    if (::futimens(out.Fd(), times) != 0)
        return fail(QStringLiteral("cannot keep the modification time: ") + ErrnoText(errno));
    m_pendingBytes += st.st_size;
    return copy;
}

void TImportCopier::AdvancePending(bool last)
{
    const bool full = m_pending.size() >= k_PendingFiles || m_pendingBytes > k_PendingBytes;
    if (!last && !full)
        return;
    // The disk flushes one batch while the next is copied; a batch takes its
    // names when the one after it is complete.
    PublishFlushing();
    if (m_publishFailed) {
        DiscardPending();
        return;
    }
    m_flushing = std::move(m_pending);
    m_pending.clear();
    m_pendingBytes = 0;
    StartFlush();
    if (last)
        PublishFlushing();
}

void TImportCopier::StartFlush()
{
    // Flushes that run at the same time share the file system's journal
    // commits: a batch costs about as much as one file alone.
    // Each flush gets the descriptor by value and answers by value: nothing
    // of the copy is touched off this thread.
    m_flushers.reserve(m_flushing.size());
    for (const auto &copy : m_flushing)
        m_flushers.push_back(
            std::async(std::launch::async, [fd = copy->File.Fd()] { return ::fsync(fd) == 0 ? 0 : errno; }));
}

void TImportCopier::JoinFlushers()
{
    for (size_t i = 0; i < m_flushers.size(); ++i) {
        const int error = m_flushers[i].get();
        if (i < m_flushing.size())
            m_flushing[i]->FlushError = error;
    }
    m_flushers.clear();
}

void TImportCopier::PublishFlushing()
{
    JoinFlushers();
    QStringList folders;
    while (!m_flushing.empty()) {
        std::unique_ptr<TPendingCopy> copy = std::move(m_flushing.front());
        m_flushing.pop_front();
        const QString folder = QFileInfo(copy->Target).path();
        if (!folders.contains(folder))
            folders << folder;
        if (Publish(*copy))
            continue;
        CopyFailed(*copy->Item, copy->Target);
        // The run ends at its first failure: nothing after it is named.
        m_publishFailed = true;
        m_flushing.clear();
    }
    // The new names are on the disk before anything is reported done (and
    // before a source may be deleted).
    for (const QString &folder : std::as_const(folders))
        SyncFolder(folder);
}

void TImportCopier::DiscardPending()
{
    // No descriptor is closed while a flush may still use it.
    JoinFlushers();
    m_flushing.clear();
    m_pending.clear();
    m_pendingBytes = 0;
}

bool TImportCopier::Publish(TPendingCopy &copy)
{
    TStripItemDataObj &item = *copy.Item;
    if (copy.FlushError != 0) {
        Fail(item.GetWorkFile() + QStringLiteral(" -> ") + copy.Target + QStringLiteral(": cannot flush the copy: ") +
             ErrnoText(copy.FlushError));
        return false;
    }
    TAtomicCommit how;
    how.Mode = copy.Replace ? TPublishMode::Replace : TPublishMode::NoReplace;
    how.Sync = false;       // flushed with its batch
    how.SyncFolder = false; // once for the batch
    if (IsTurned(item)) {
        how.Check = [](int fd) {
            struct stat st
            {
            };
            return ::fstat(fd, &st) == 0 && st.st_size > 0;
        };
    } else {
        how.ExpectedSize = copy.Size;
        // The source's fingerprint may come from the scan: the copy must
        // name the same contents, or it is no copy of what the strip showed.
        how.Check = [&copy](int fd) {
            QByteArray written;
            return FileFingerprintOfDescriptor(fd, 0, written) && written == copy.Fingerprint;
        };
    }
    if (!copy.File.Commit(how)) {
        Fail(item.GetWorkFile() + QStringLiteral(" -> ") + copy.Target + QStringLiteral(": ") +
             copy.File.ErrorString());
        return false;
    }
    m_result.Targets << copy.Target;
    (copy.Replace ? m_result.Replaced : m_result.Created) << copy.Target;
    if (m_options.UseCopyHistory && m_options.Catalogue)
        RecordCopyHistory(copy.Fingerprint, copy.Target);
    item.CopyState = 2;
    // A turned copy is another file than the one on the card: the history
    // would mark the card's picture as known, so it is not recorded, and the
    // item stays checked.
    if (!IsTurned(item)) {
        m_model.SetChecked(&item, false);
        if (m_options.History)
            m_options.History->AddImported(item.FileName(), item.Size, item.FileTime);
        item.IsNew = false;
    }
    return true;
}

void TImportCopier::RecordCopyHistory(const QByteArray &fingerprint, const QString &target)
{
    TDataBaseObj &db = *m_options.Catalogue;
    const qint64 id = db.ScalarInt(CatalogueSchema::k_FindImageSql,
                                   {{":HASHCODE", QString::fromLatin1(fingerprint)}, {":SAFEID", 0}});
    if (id < 0)
        return;
    if (!db.WriteSql("INSERT INTO COPY_HISTORY (ID_IMAGE, DEST_PATH) VALUES (:ID_IMAGE, :DEST_PATH)",
                     {{":ID_IMAGE", id}, {":DEST_PATH", target}}))
        Fail(target + QStringLiteral(": the copy history was not written: ") + db.LastError());
}

void TImportCopier::DeleteSources()
{
    QStringList sources;
    for (const TStripItemDataObj *item : m_model.Items())
        if (item->CopyState == 2)
            sources << item->Path;
    int done = 0;
    m_ui.DeleteProgress(0, static_cast<int>(sources.size()));
    for (const QString &path : std::as_const(sources)) {
        if (::unlink(NativePath(path).constData()) == 0) {
            m_result.DeletedSources << path;
            m_model.RemoveItemByFile(path);
        } else {
            Fail(path + QStringLiteral(": cannot be deleted: ") + ErrnoText(errno));
        }
        m_ui.DeleteProgress(++done, static_cast<int>(sources.size()));
    }
}

} // namespace korvane
