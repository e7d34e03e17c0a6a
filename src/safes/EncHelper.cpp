/*
 * Turns a plain file into a safe file, a body with an optional trailer behind it, and back again.
 * Both directions take the same path: the source is opened and locked for reading, a temporary
 * file beside the target is filled through a TFdSink, flushed, checked and published, HandOver
 * offers it to the listener, and RemoveSource deletes the source last. Step asks m_ops before the
 * stages and can stop the work there; Fail keeps the cause in m_lastError. Thumbnails run through
 * the same ciphers in memory, and recovery records are appended to a file of their own.
 */
#include "safes/EncHelper.h"

#include "platform/SpecialFolders.h"
#include "platform/SystemText.h"
#include "safes/CodePage.h"
#include "safes/Fingerprint.h"
#include "safes/RecoveryText.h"
#include "safes/SafeCipher.h"
#include "safes/SafeTrailer.h"
#include "safes/SecretBytes.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace korvane {

namespace {

constexpr int64_t k_CopyChunk = 1 << 20; // ZIP bodies pass through in chunks

// Opens a file to read and holds it against writers that take locks, as the
// safe layer's reads always have. A symbolic link is refused, not followed:
// the file that would be removed afterwards is the link, and the photo it
// names would stay behind in the clear while the safe reported success.
bool OpenForReading(const QString &path, TFileDescriptor &handle, struct stat &st, QString &cause)
{
    // O_NOFOLLOW looks at the last part of the path only; folders on the way may still be links.
    // With a link at the end, open fails with ELOOP, which gets a text of its own because the
    // system's message would not tell the user what to do.
    handle.Reset(::open(NativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!handle.IsOpen()) {
        cause = errno == ELOOP ? QStringLiteral("%1 is a symbolic link; only the file itself can be taken").arg(path)
                               : ErrnoText(errno);
        return false;
    }
    // The zeroed fields matter: start 0 with length 0 covers the whole file however long it grows,
    // and open file description locks demand a process id of 0.
    struct flock lock
    {
    };
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // Only a conflicting lock stops the read. Any other error, for instance from a file system
    // without locks, lets it go on unlocked, and StillUnchanged remains as the guard. The lock
    // belongs to the open file, so it lasts until the last descriptor for it, duplicates included,
    // is closed.
    if (::fcntl(handle.Get(), F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
        cause = QStringLiteral("the file is being written by another program");
        return false;
    }
    if (::fstat(handle.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        cause = QStringLiteral("not a regular file");
        return false;
    }
    return true;
}

bool SetTimes(int fd, const struct stat &from)
{
    // futimens wants the access time first and the modification time second. Both keep their
    // nanoseconds, so a later comparison of times does not stumble over rounding.
    const timespec times[2] = {from.st_atim, from.st_mtim};
    return ::futimens(fd, times) == 0;
}

// Looks at the file twice, through the descriptor and through its name. A program that saves by
// renaming a new file over the old one leaves the descriptor on the old data; the look by name
// finds the new file, which must be neither mistaken for the one that was read nor deleted in its
// place.
bool StillUnchanged(int fd, const QString &path, const struct stat &before)
{
    struct stat now
    {
    };
    struct stat named
    {
    };
    // lstat: a link put in the file's place meanwhile is another file.
    return ::fstat(fd, &now) == 0 && SameFileUnchanged(before, now) &&
           ::lstat(NativePath(path).constData(), &named) == 0 && SameFileUnchanged(before, named);
}

struct TZipFree
{
    // Discarding drops the archive without writing it, so an early return never commits half an
    // archive.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct TZipSourceFree
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
struct TZipFileFree
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// libzip reads through a FILE of its own; a duplicate of our descriptor keeps
// it on the file that was opened and checked.
FILE *DuplicateAsFile(int fd)
{
    // The duplicate shares the read position with `fd`, so whatever libzip reads moves the
    // position there too. If fdopen fails, `copy` still owns the duplicate and closes it.
    TFileDescriptor copy(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!copy.IsOpen())
        return nullptr;
    FILE *file = ::fdopen(copy.Get(), "rb");
    if (file)
        copy.Release(); // the FILE owns it now
    return file;
}

} // namespace

TEncHelper::TEncHelper(TSafeFileOps *ops) : m_ops(ops ? *ops : TSafeFileOps::Default()), m_recoveryKey() {}

// A refusal is handled like a real failure of that stage: the cause is recorded and the caller
// takes its usual error path, so each of those paths can be reached through m_ops.
bool TEncHelper::Step(TSafeStep step)
{
    if (m_ops.Allow(step))
        return true;
    return Fail(QStringLiteral("step %1 refused").arg(static_cast<int>(step)));
}

// Returns false so that a bool method can record the cause and leave in one statement;
// BuildSafeFile calls it and then returns its own outcome.
bool TEncHelper::Fail(const QString &cause)
{
    m_lastError = cause;
    return false;
}

// For photo.jpg the first choice is photo.jpg.enc. Only NameTaken leads to another try, at most
// ten in all; Failed ends at once because a different name would not help. An empty result means
// failure, with the cause of the last try in m_lastError.
QString TEncHelper::EncryptFile(const QString &plainFile, uint8_t method, const QString &password, const QString &email,
                                bool withRecovery, TSafeMoveListener *listener)
{
    const QString wanted = plainFile + QLatin1String(".enc");
    QString safeFile = QFileInfo::exists(wanted) ? GetUniqueFileName(wanted, true) : wanted;
    // Another program may take the free name first; then look again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const TOutcome outcome =
            BuildSafeFile(plainFile, safeFile, method, password, email, withRecovery, true, listener);
        if (outcome == TOutcome::Ok)
            return safeFile;
        if (outcome == TOutcome::Failed)
            return {};
        safeFile = GetUniqueFileName(wanted, true);
    }
    return {};
}

// The caller has fixed the name, perhaps recorded it elsewhere, so a taken name is a plain failure
// here and no other is tried.
QString TEncHelper::EncryptFileTo(const QString &plainFile, const QString &safeFile, uint8_t method,
                                  const QString &password, const QString &email, bool withRecovery)
{
    if (BuildSafeFile(plainFile, safeFile, method, password, email, withRecovery, true) == TOutcome::Ok)
        return safeFile;
    return {};
}

// Writes the body without a trailer. The plain file is still removed on success, just as for a
// full safe file, so the body alone is then what is left of it.
bool TEncHelper::EncryptBody(const QString &plainFile, const QString &bodyFile, const QString &password, uint8_t method)
{
    return BuildSafeFile(plainFile, bodyFile, method, password, QString(), false, false) == TOutcome::Ok;
}

// Does the whole move for one file. The target's name is not touched before Publish and the plain
// file not before RemoveSource, so a failure at any earlier stage leaves the plain file as it was.
// NameTaken is kept apart from Failed because it is the one result worth repeating with another
// name.
TEncHelper::TOutcome TEncHelper::BuildSafeFile(const QString &plainFile, const QString &safeFile, uint8_t method,
                                               const QString &password, const QString &email, bool withRecovery,
                                               bool withTrailer, TSafeMoveListener *listener)
{
    m_lastError.clear();
    const std::optional<TSafeMethod> kind = SafeMethodFromNumber(method);
    if (!kind) {
        Fail(QStringLiteral("unknown method %1").arg(method));
        return TOutcome::Failed;
    }
    TFileDescriptor plain;
    struct stat plainStat
    {
    };
    QString cause;
    if (!Step(TSafeStep::OpenSource))
        return TOutcome::Failed;
    if (!OpenForReading(plainFile, plain, plainStat, cause)) {
        Fail(cause);
        return TOutcome::Failed;
    }
    // Removing one name of a file with several would leave its bytes in the
    // clear under the others.
    if (plainStat.st_nlink > 1) {
        Fail(QStringLiteral("%1 has %2 names (hard links); its data would stay behind under the others")
                 .arg(plainFile)
                 .arg(plainStat.st_nlink));
        return TOutcome::Failed;
    }
    // An early look that saves reading and enciphering a large file for nothing. It decides
    // nothing for good: the name can be taken while the body is written, and the NoReplace publish
    // below catches that.
    if (QFileInfo::exists(safeFile)) {
        Fail(QStringLiteral("the name is taken"));
        return TOutcome::NameTaken;
    }

    // The listener hears of the move before anything is created, so its refusal leaves nothing to
    // tidy up. When the name is lost only at Publish, EncryptFile comes back and Starting is
    // called again for the same plain file with a new target.
    if (listener && !listener->Starting(plainFile, safeFile)) {
        Fail(QStringLiteral("the move cannot be recorded"));
        return TOutcome::Failed;
    }

    TAtomicFile temp;
    if (!Step(TSafeStep::CreateTemp))
        return TOutcome::Failed;
    // The temporary file lies in the target's own folder because a rename works only within one
    // file system. It is given the plain file's mode.
    if (!temp.Create(safeFile, plainStat.st_mode)) {
        Fail(QStringLiteral("cannot create a file beside %1: %2").arg(safeFile, ErrnoText(errno)));
        return TOutcome::Failed;
    }

    TFdSink sink(m_ops, temp.Fd());
    if (!Step(TSafeStep::WriteBody))
        return TOutcome::Failed;
    if (!WriteBody(plain.Get(), plainStat.st_size, *kind, password, WideExtractFileName(plainFile), sink)) {
        if (m_lastError.isEmpty())
            Fail(sink.Error() ? ErrnoText(sink.Error()) : QStringLiteral("the body cannot be written"));
        return TOutcome::Failed;
    }
    // Must be taken here: the trailer goes through the same sink later, and the count would then
    // include it.
    const int64_t bodySize = sink.Written();
    const bool zip = *kind == TSafeMethod::PasswordZip;
    // The enciphered length follows from the method and the plain length, so an empty password
    // will do for asking. The length of a ZIP cannot be foretold; there the comparison is with
    // itself, and only the test for an empty body remains.
    const int64_t expected = zip ? bodySize : TSafeCipher::Create(*kind, QString())->EncryptedSize(plainStat.st_size);
    if (bodySize != expected || (zip && bodySize == 0)) {
        Fail(QStringLiteral("the body has the wrong length"));
        return TOutcome::Failed;
    }
    // A photo that another program changes meanwhile would be locked away half
    // old, half new; it stays as it is instead.
    if (!StillUnchanged(plain.Get(), plainFile, plainStat)) {
        Fail(QStringLiteral("the file changed while it was read"));
        return TOutcome::Failed;
    }

    // The body carries the plain file's times before its fingerprint is taken:
    // the fingerprint includes the time stamp.
    SetTimes(temp.Fd(), plainStat);
    QByteArray trailer;
    TEncRec rec;
    if (withTrailer) {
        // `rec` holds the password and the e-mail address in the clear, as input for
        // PrepareTrailer and for the comparison after reading back. The trailer is encoded from a
        // copy in which both are replaced or left empty.
        rec.FileName = WideExtractFileName(plainFile);
        rec.Password = password;
        rec.PasswordHash = PasswordHash(password);
        rec.Method = method;
        rec.Email = email;
        QString error;
        // Has to come before the trailer is written: the fingerprint is stored inside the trailer,
        // so it can cover the body alone. At this moment the file is nothing but the body, hence
        // the tail length of 0.
        if (!FileFingerprintOfDescriptor(temp.Fd(), 0, rec.Fingerprint, &error)) {
            Fail(QStringLiteral("no fingerprint of the body: %1").arg(error));
            return TOutcome::Failed;
        }
        if (!Step(TSafeStep::WriteTrailer))
            return TOutcome::Failed;
        if (!PrepareTrailer(rec, withRecovery, true, trailer))
            return TOutcome::Failed;
        // Taking the fingerprint may have moved the position in the file, so it is set to the end
        // first; otherwise the trailer could land on top of the body.
        if (::lseek(temp.Fd(), 0, SEEK_END) < 0 || !sink.Write(trailer.constData(), trailer.size())) {
            Fail(QStringLiteral("the trailer cannot be written: %1").arg(ErrnoText(sink.Error())));
            return TOutcome::Failed;
        }
    }

    if (!Step(TSafeStep::Sync))
        return TOutcome::Failed;
    // Writing the trailer has changed the modification time, and the fingerprint counts on the
    // plain file's time, so the times are set once more. This comes before the flush so that they
    // reach the disk with the data.
    if (!SetTimes(temp.Fd(), plainStat) || m_ops.Sync(temp.Fd()) != 0) {
        Fail(QStringLiteral("cannot flush the file: %1").arg(ErrnoText(errno)));
        return TOutcome::Failed;
    }

    if (!Step(TSafeStep::Verify))
        return TOutcome::Failed;
    struct stat written
    {
    };
    // A body of 5,000 bytes and a trailer of 600 must give 5,600. Without a trailer the array is
    // empty and adds 0.
    if (::fstat(temp.Fd(), &written) != 0 || written.st_size != bodySize + trailer.size()) {
        Fail(QStringLiteral("the written file has the wrong length"));
        return TOutcome::Failed;
    }
    if (withTrailer) {
        TEncRec check;
        // Password and e-mail are left out of the comparison because the trailer stores them in
        // another form than `rec`. The file name is included: a name that does not survive the
        // trailer's encoding stops the move here, while the plain file still exists.
        if (!ReadTrailerFromDescriptor(temp.Fd(), check) || check.TrailerSize != trailer.size() ||
            check.PasswordHash != rec.PasswordHash || check.Fingerprint != rec.Fingerprint ||
            check.Method != rec.Method || check.FileName != rec.FileName) {
            Fail(QStringLiteral("the written trailer does not read back"));
            return TOutcome::Failed;
        }
    }
    // Asked again because writing the trailer and flushing take time. RemoveSource asks once more
    // right before it deletes.
    if (!StillUnchanged(plain.Get(), plainFile, plainStat)) {
        Fail(QStringLiteral("the file changed while it was read"));
        return TOutcome::Failed;
    }

    if (!Step(TSafeStep::Publish))
        return TOutcome::Failed;
    const int published = temp.Publish(TPublishMode::NoReplace);
    // Somebody took the name after the look at the start. Nothing was overwritten, and EncryptFile
    // can start over with the next free name; any other error is final.
    if (published == EEXIST) {
        Fail(QStringLiteral("the name is taken"));
        return TOutcome::NameTaken;
    }
    if (published != 0) {
        Fail(QStringLiteral("cannot move the file to %1: %2").arg(safeFile, ErrnoText(published)));
        return TOutcome::Failed;
    }

    // Only now, with the safe file complete on disk, does the plain file go.
    bool handedOver = false;
    if (!HandOver(listener, safeFile, handedOver))
        return TOutcome::Failed;
    return RemoveSource(plain.Get(), plainFile, plainStat, safeFile, handedOver) ? TOutcome::Ok : TOutcome::Failed;
}

// Offers the published file to the listener. `handedOver` becomes true only when there is a
// listener and it accepts; without one it stays false, which leaves RemoveSource free to withdraw
// the target. If the step is refused, Published is not called and the step's own text is kept.
bool TEncHelper::HandOver(TSafeMoveListener *listener, const QString &target, bool &handedOver)
{
    handedOver = false;
    if (Step(TSafeStep::Commit) && (!listener || listener->Published(target))) {
        handedOver = listener != nullptr;
        return true;
    }
    if (m_lastError.isEmpty())
        Fail(QStringLiteral("the catalogue did not take %1").arg(target));
    // Nothing names the new file: it goes, and the source stays as it was.
    ::unlink(NativePath(target).constData());
    // A deletion lasts through a power cut only once the folder itself is flushed; without this
    // the withdrawn name could come back.
    SyncFolder(WideExtractDir(target));
    return false;
}

// Deletes the source as the last act of a move. On failure without a handover the target is
// deleted and the source stays. After a handover both files stay for the time being, so false does
// not mean that the target is gone.
bool TEncHelper::RemoveSource(int sourceFd, const QString &source, const struct stat &sourceStat, const QString &target,
                              bool handedOver)
{
    // The order counts: unlink goes by name, so the name is checked immediately before to still
    // belong to the file that was read.
    const bool removed = Step(TSafeStep::RemoveSource) && StillUnchanged(sourceFd, source, sourceStat) &&
                         ::unlink(NativePath(source).constData()) == 0;
    if (!removed) {
        if (m_lastError.isEmpty())
            Fail(QStringLiteral("%1 cannot be removed").arg(source));
        // The image must exist exactly once. The new file goes again, unless
        // the catalogue names it already: then it stays, and the record of
        // the move has the source removed when it is settled.
        if (!handedOver) {
            ::unlink(NativePath(target).constData());
            SyncFolder(WideExtractDir(target));
        }
        return false;
    }
    SyncFolder(WideExtractDir(source));
    // Both files are in their final state, so a refusal can undo nothing and the result is
    // ignored; it merely leaves its text in m_lastError.
    static_cast<void>(Step(TSafeStep::Done));
    return true;
}

bool TEncHelper::WriteBody(int plainFd, int64_t size, TSafeMethod method, const QString &password,
                           const QString &entryName, TFdSink &sink)
{
    if (method == TSafeMethod::PasswordZip)
        return WriteZipBody(plainFd, size, password, entryName, sink);
    const std::unique_ptr<TSafeCipher> cipher = TSafeCipher::Create(method, password);
    TFdSource source(plainFd, size);
    QString error;
    // The empty text is a signal. When the sink has an error number, m_lastError stays empty and
    // the caller puts the system's message there; otherwise the cipher's own text is kept.
    // RestoreBody does the same, and the ZIP loops reach the same state by returning false after a
    // failed write without calling Fail.
    if (!cipher || !cipher->Encrypt(source, sink, &error))
        return Fail(sink.Error() ? QString() : error);
    return true;
}

bool TEncHelper::WriteZipBody(int plainFd, int64_t size, const QString &password, const QString &entryName,
                              TFdSink &sink)
{
    // The archive is built in memory and then written through the sink like
    // every other body, so it is flushed, checked and published the same way.
    zip_error_t error;
    zip_error_init(&error);
    // A buffer source without initial data grows as libzip writes into it, so the finished archive
    // is held in memory as a whole.
    std::unique_ptr<zip_source_t, TZipSourceFree> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer)
        return Fail(QStringLiteral("ZIP: no buffer"));
    zip_t *raw = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    if (!raw) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Fail(QStringLiteral("ZIP: %1").arg(text));
    }
    zip_error_fini(&error);
    // Opening has taken over the one reference that `buffer` stands for. Without a second one,
    // closing the archive would free the bytes that are read back below, and `buffer` would then
    // free them again.
    zip_source_keep(buffer.get()); // the archive releases its hold on close
    std::unique_ptr<zip_t, TZipFree> archive(raw);

    FILE *file = DuplicateAsFile(plainFd);
    if (!file)
        return Fail(QStringLiteral("ZIP: %1").arg(ErrnoText(errno)));
    // A length of -1 means up to the end of the file, which for an empty file is nothing. On
    // success the source owns the FILE and closes it; only on failure is it closed by hand.
    zip_source_t *entry = zip_source_filep(archive.get(), file, 0, size > 0 ? size : -1);
    if (!entry) {
        std::fclose(file);
        return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    }
    const zip_int64_t index = zip_file_add(archive.get(), entryName.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive takes over the entry's source only when adding succeeds. Until then it is
        // freed here, which closes the FILE as well.
        zip_source_free(entry);
        return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    }
    const TSecretBytes key = TSecretBytes::FromPassword(password);
    if (zip_file_set_encryption(archive.get(), static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                key.Bytes().constData()) != 0)
        return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    // libzip reads, compresses and enciphers the plain file only now; the calls before merely note
    // what is to be done. Read errors therefore show up here, and after a failed close the archive
    // still exists and is discarded by its holder.
    if (zip_close(archive.get()) != 0)
        return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    static_cast<void>(archive.release()); // a successful zip_close has freed the archive

    if (zip_source_open(buffer.get()) != 0)
        return Fail(QStringLiteral("ZIP: the archive cannot be read back"));
    std::vector<char> chunk(static_cast<size_t>(k_CopyChunk));
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_source_read(buffer.get(), chunk.data(), chunk.size());
        if (n < 0) {
            ok = Fail(QStringLiteral("ZIP: the archive cannot be read back"));
            break;
        }
        if (n == 0)
            break;
        if (!sink.Write(chunk.data(), n)) {
            ok = false;
            break;
        }
    }
    zip_source_close(buffer.get());
    return ok;
}

// Builds the trailer's bytes without touching a file. Password and e-mail are emptied first and
// filled only with recovery texts, so without `withRecovery` neither is stored and `withEmail` has
// no effect.
bool TEncHelper::PrepareTrailer(const TEncRec &rec, bool withRecovery, bool withEmail, QByteArray &trailer)
{
    TEncRec stored = rec;
    stored.Version = 2;
    stored.Password.clear();
    stored.Email.clear();
    if (withRecovery) {
        QByteArray text;
        if (!EncryptForRecovery(TSecretBytes::FromPassword(rec.Password).Bytes(), text))
            return Fail(QStringLiteral("no recovery text"));
        stored.Password = QString::fromLatin1(text);
        // Without the e-mail flag the address is not stored at all, rather
        // than in the clear.
        if (withEmail) {
            if (!EncryptForRecovery(TSecretBytes::FromPassword(rec.Email).Bytes(), text))
                return Fail(QStringLiteral("no recovery text"));
            stored.Email = QString::fromLatin1(text);
        }
    }
    if (!EncodeTrailer(stored, trailer))
        return Fail(QStringLiteral("the password hash or the fingerprint has the wrong length"));
    return true;
}

// Adds a trailer in place to a file that already holds the body, such as one from EncryptBody. The
// caller supplies method, password hash and fingerprint in `rec` and a file that ends with the
// body. The trailer is encoded before the file is opened, so an unusable record changes nothing.
bool TEncHelper::WriteTrailer(const QString &fileName, const TEncRec &rec, bool withRecovery, bool withEmail)
{
    m_lastError.clear();
    QByteArray trailer;
    if (!PrepareTrailer(rec, withRecovery, withEmail, trailer))
        return false;
    TFileDescriptor file(::open(NativePath(fileName).constData(), O_RDWR | O_CLOEXEC));
    struct stat st
    {
    };
    if (!file.IsOpen() || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(QStringLiteral("cannot open %1").arg(fileName));
    struct flock lock
    {
    };
    // A write lock conflicts with the read lock that OpenForReading takes, so a safe file is not
    // extended while a move reads it.
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(file.Get(), F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES))
        return Fail(QStringLiteral("the file is in use"));

    // On any failure the file is cut back to what it was.
    auto undo = [&](const QString &cause) {
        // If 200 of 600 trailer bytes were added to a body of 5,000, the file is cut back to
        // 5,000. The times follow the cut because truncating sets a new modification time, and the
        // fingerprint includes that time.
        if (::ftruncate(file.Get(), st.st_size) == 0)
            SetTimes(file.Get(), st);
        return Fail(cause);
    };
    TFdSink sink(m_ops, file.Get());
    if (!Step(TSafeStep::WriteTrailer))
        return undo(m_lastError);
    // The end must still be where fstat saw it. A program that ignores locks may have added bytes,
    // and the trailer has to follow the measured body directly.
    if (::lseek(file.Get(), 0, SEEK_END) != st.st_size || !sink.Write(trailer.constData(), trailer.size()))
        return undo(QStringLiteral("the trailer cannot be written: %1").arg(ErrnoText(sink.Error())));
    if (!Step(TSafeStep::Sync))
        return undo(m_lastError);
    if (!SetTimes(file.Get(), st) || m_ops.Sync(file.Get()) != 0)
        return undo(QStringLiteral("cannot flush the file"));
    if (!Step(TSafeStep::Verify))
        return undo(m_lastError);
    TEncRec check;
    struct stat now
    {
    };
    if (::fstat(file.Get(), &now) != 0 || now.st_size != st.st_size + trailer.size() ||
        !ReadTrailerFromDescriptor(file.Get(), check) || check.TrailerSize != trailer.size())
        return undo(QStringLiteral("the written trailer does not read back"));
    return true;
}

bool TEncHelper::ReadTrailer(const QString &fileName, TEncRec &rec)
{
    return ReadTrailerFromFile(fileName, rec);
}

bool TEncHelper::DecryptFile(const QString &safeFile, const QString &destination, const QString &password)
{
    // The safe file stays, so the password is not compared beforehand and no listener takes part.
    return RestorePlainFile(safeFile, destination, password, false);
}

bool TEncHelper::DecryptAndRemove(const QString &safeFile, const QString &destination, const QString &password,
                                  TSafeMoveListener *listener)
{
    return RestorePlainFile(safeFile, destination, password, true, listener);
}

// The way back, built like BuildSafeFile with the roles exchanged. `removeSafeFile` decides
// whether this is a copy or a move: only a move demands the matching password, informs the
// listener and deletes the safe file.
bool TEncHelper::RestorePlainFile(const QString &safeFile, const QString &destination, const QString &password,
                                  bool removeSafeFile, TSafeMoveListener *listener)
{
    m_lastError.clear();
    TFileDescriptor safe;
    struct stat safeStat
    {
    };
    QString cause;
    if (!Step(TSafeStep::OpenSource))
        return false;
    if (!OpenForReading(safeFile, safe, safeStat, cause))
        return Fail(cause);
    TEncRec rec;
    if (!ReadTrailerFromDescriptor(safe.Get(), rec))
        return Fail(QStringLiteral("not a safe file"));
    const std::optional<TSafeMethod> method = SafeMethodFromNumber(rec.Method);
    if (!method)
        return Fail(QStringLiteral("unknown method %1").arg(rec.Method));
    // A wrong password can decipher into wrong bytes without notice (always
    // with XOR); when the safe file is to go, only the right one may proceed.
    if (removeSafeFile && PasswordHash(password) != rec.PasswordHash)
        return Fail(QStringLiteral("the password does not match the safe file"));
    // For a file of 5,600 bytes with a trailer of 600 the body is the first 5,000; the ciphers and
    // libzip are given this length so that they stop before the trailer.
    const int64_t bodySize = safeStat.st_size - rec.TrailerSize;
    if (*method == TSafeMethod::PasswordZip) {
        const QString folder = WideExtractDir(destination);
        if (!folder.isEmpty() && !QDir().mkpath(folder))
            return Fail(QStringLiteral("cannot create the folder %1").arg(folder));
    }

    if (removeSafeFile && listener && !listener->Starting(safeFile, destination))
        return Fail(QStringLiteral("the move cannot be recorded"));

    TAtomicFile temp;
    if (!Step(TSafeStep::CreateTemp))
        return false;
    if (!temp.Create(destination, safeStat.st_mode))
        return Fail(QStringLiteral("cannot create a file beside %1: %2").arg(destination, ErrnoText(errno)));

    TFdSink sink(m_ops, temp.Fd());
    if (!Step(TSafeStep::WriteBody))
        return false;
    // Reading the trailer may have left the position near the end, and the body begins at 0.
    if (::lseek(safe.Get(), 0, SEEK_SET) != 0 || !RestoreBody(safe.Get(), bodySize, *method, password, sink)) {
        if (m_lastError.isEmpty())
            Fail(sink.Error() ? ErrnoText(sink.Error()) : QStringLiteral("the body cannot be deciphered"));
        return false;
    }

    if (!Step(TSafeStep::Sync))
        return false;
    // The safe file was given the plain file's times when it was made, so copying them here gives
    // the photo its old dates back.
    if (!SetTimes(temp.Fd(), safeStat) || m_ops.Sync(temp.Fd()) != 0)
        return Fail(QStringLiteral("cannot flush the file: %1").arg(ErrnoText(errno)));

    if (!Step(TSafeStep::Verify))
        return false;
    struct stat written
    {
    };
    if (::fstat(temp.Fd(), &written) != 0 || written.st_size != sink.Written())
        return Fail(QStringLiteral("the written file has the wrong length"));
    if (!StillUnchanged(safe.Get(), safeFile, safeStat))
        return Fail(QStringLiteral("the safe file changed while it was read"));

    if (!Step(TSafeStep::Publish))
        return false;
    // The caller named the destination, so a taken name is an ordinary failure and no other is
    // looked for.
    const int published = temp.Publish(TPublishMode::ReplaceEmpty);
    if (published != 0)
        return Fail(QStringLiteral("cannot move the file to %1: %2").arg(destination, ErrnoText(published)));
    if (!removeSafeFile)
        return true;

    bool handedOver = false;
    if (!HandOver(listener, destination, handedOver))
        return false;
    return RemoveSource(safe.Get(), safeFile, safeStat, destination, handedOver);
}

bool TEncHelper::RestoreBody(int safeFd, int64_t bodySize, TSafeMethod method, const QString &password, TFdSink &sink)
{
    if (method == TSafeMethod::PasswordZip)
        return RestoreZipBody(safeFd, bodySize, password, sink);
    const std::unique_ptr<TSafeCipher> cipher = TSafeCipher::Create(method, password);
    TFdSource source(safeFd, bodySize);
    QString error;
    if (!cipher || !cipher->Decrypt(source, sink, &error))
        return Fail(sink.Error() ? QString() : error);
    return true;
}

bool TEncHelper::RestoreZipBody(int safeFd, int64_t bodySize, const QString &password, TFdSink &sink)
{
    // libzip takes a length of 0 as the whole file and would then read the trailer as part of the
    // archive, so an empty body has to be turned away first.
    if (bodySize <= 0)
        return Fail(QStringLiteral("ZIP: no archive"));
    FILE *file = DuplicateAsFile(safeFd);
    if (!file)
        return Fail(QStringLiteral("ZIP: %1").arg(ErrnoText(errno)));
    // The source ends where the trailer begins, so the archive's end record is
    // found at the end of the body.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_filep_create(file, 0, bodySize, &error);
    if (!source) {
        std::fclose(file);
        zip_error_fini(&error);
        return Fail(QStringLiteral("ZIP: no source"));
    }
    zip_t *raw = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!raw) {
        // Only after a failed open is the source still ours, and freeing it closes the FILE. Once
        // the archive is open it owns both.
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        return Fail(QStringLiteral("ZIP: %1").arg(text));
    }
    zip_error_fini(&error);
    std::unique_ptr<zip_t, TZipFree> archive(raw);

    // The first entry that is a file; folders are passed over.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    zip_stat_t stat;
    zip_int64_t index = -1;
    // With the entries "trip/" and "trip/a.jpg" the loop stops at index 1. The break also leaves
    // `stat` filled for the chosen entry, which the size checks below rely on. Entries without a
    // name or without readable data are passed over.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            continue;
        const char *name = stat.name;
        const size_t length = name ? std::strlen(name) : 0;
        if (length > 0 && name[length - 1] != '/') {
            index = i;
            break;
        }
    }
    if (index < 0)
        return Fail(QStringLiteral("ZIP: no file in the archive"));

    const TSecretBytes key = TSecretBytes::FromPassword(password);
    // Declared after `archive` and so destroyed before it: the entry is closed while its archive
    // still exists.
    std::unique_ptr<zip_file_t, TZipFileFree> entry(
        zip_fopen_index_encrypted(archive.get(), static_cast<zip_uint64_t>(index), 0, key.Bytes().constData()));
    if (!entry)
        return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_strerror(archive.get()))));
    const bool knownSize = (stat.valid & ZIP_STAT_SIZE) != 0;
    std::vector<char> chunk(static_cast<size_t>(k_CopyChunk));
    int64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entry.get(), chunk.data(), chunk.size());
        // Traditional ZIP encryption checks a password against very little data, so a wrong one
        // can get past the opening. The checksum at the end of the entry then makes this read
        // fail, before anything is published.
        if (n < 0)
            return Fail(QStringLiteral("ZIP: %1").arg(QString::fromUtf8(zip_file_strerror(entry.get()))));
        if (n == 0)
            break;
        total += n;
        // An entry that grows past its stated size is no photo of ours.
        if (knownSize && static_cast<zip_uint64_t>(total) > stat.size)
            return Fail(QStringLiteral("ZIP: the entry is longer than stated"));
        if (!sink.Write(chunk.data(), n))
            return false;
    }
    if (knownSize && static_cast<zip_uint64_t>(total) != stat.size)
        return Fail(QStringLiteral("ZIP: the entry is shorter than stated"));
    return true;
}

// Proposes a path in the safe file's own folder, with the name from the trailer if it yields one.
// Otherwise the safe file's name loses its last four characters: photo.jpg.enc gives photo.jpg. A
// file called just .enc would leave nothing, and ..enc would leave a single dot, so such cases
// become "restored". The path is only chosen, not reserved.
QString TEncHelper::RestoredFileName(const QString &safeFile, const TEncRec &rec)
{
    QString name = PlainNameFromTrailer(rec);
    if (name.isEmpty()) {
        name = WideExtractFileName(safeFile);
        if (HasSafeExtension(name))
            name.chop(4);
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
            name = QStringLiteral("restored");
    }
    const QString folder = WideExtractDir(safeFile);
    const QString path = (folder.isEmpty() ? QString() : IncludeTrailingSlash(folder)) + name;
    return QFileInfo::exists(path) ? GetUniqueFileName(path, false) : path;
}

bool TEncHelper::EncryptStream(const QByteArray &in, QByteArray &out, const QString &password, int method)
{
    return TransformStream(in, out, password, method, true);
}

bool TEncHelper::DecryptStream(const QByteArray &in, QByteArray &out, const QString &password, int method)
{
    return TransformStream(in, out, password, method, false);
}

bool TEncHelper::TransformStream(const QByteArray &in, QByteArray &out, const QString &password, int method,
                                 bool encrypt)
{
    const std::optional<TSafeMethod> kind = SafeMethodFromNumber(method);
    // An unknown number gives an empty optional, which differs from both values, so it is refused
    // together with ZIP and `out` is left alone. Past this line `kind` has a value.
    if (kind != TSafeMethod::Xor && kind != TSafeMethod::Aes256)
        return false;
    QByteArray result;
    TMemorySource source(in);
    TMemorySink sink(result);
    const std::unique_ptr<TSafeCipher> cipher = TSafeCipher::Create(*kind, password);
    const bool ok = encrypt ? cipher->Encrypt(source, sink) : cipher->Decrypt(source, sink);
    // The source refers to `in` without copying it, so the result is collected apart and assigned
    // at the end; `in` and `out` may therefore be the same array. After a failure `out` holds
    // whatever was produced, and the return value must be checked.
    out = result;
    return ok;
}

bool TEncHelper::EncipherThumbnail(const QByteArray &blob, const QString &password, QByteArray &out)
{
    // DecipherThumbnail passes the same number. Changing it in one place, or in both with
    // thumbnails already stored, would make those unreadable.
    return EncryptStream(blob, out, password, 2);
}

bool TEncHelper::DecipherThumbnail(const QByteArray &blob, const QString &password, QByteArray &out)
{
    return DecryptStream(blob, out, password, 2);
}

bool TEncHelper::EncryptForRecovery(const QByteArray &text, QByteArray &recoveryText) const
{
    // The setting is read only when a recovery text is made, not for every file.
    const QString key = m_recoveryKey.isEmpty() ? RecoveryKeySetting() : m_recoveryKey;
    // The namespace is needed: inside the class the plain name means this method, which hides the
    // free function. PasswordHash below does the same.
    return korvane::EncryptForRecovery(text, key, recoveryText);
}

// Appends one record: the number of UTF-16 units in four bytes, lowest first, then each unit in
// two bytes, low byte first. The text "AB" would give 02 00 00 00 41 00 42 00. The number counts
// units, not bytes, so 300 units begin with 2C 01 00 00 and are followed by 600 bytes.
bool TEncHelper::AppendRecoveryRecord(const QString &fileName, const QString &text)
{
    m_lastError.clear();
    QByteArray recovery;
    if (!EncryptForRecovery(TSecretBytes::FromPassword(text).Bytes(), recovery))
        return Fail(QStringLiteral("no recovery text"));
    const QString wide = QString::fromLatin1(recovery);
    QByteArray record;
    const auto units = static_cast<uint32_t>(wide.size());
    record.append(static_cast<char>(units));
    record.append(static_cast<char>(units >> 8));
    record.append(static_cast<char>(units >> 16));
    record.append(static_cast<char>(units >> 24));
    for (const QChar ch : wide) {
        record.append(static_cast<char>(ch.unicode() & 0xFF));
        record.append(static_cast<char>(ch.unicode() >> 8));
    }
    // O_APPEND sends each write to the current end, so earlier records are not overwritten. A new
    // file starts out private to its owner.
    TFileDescriptor file(
        ::open(NativePath(fileName).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file.IsOpen())
        return Fail(QStringLiteral("cannot open %1: %2").arg(fileName, ErrnoText(errno)));
    struct stat st
    {
    };
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(QStringLiteral("%1 is not a regular file").arg(fileName));
    // The records unlock safes for whoever holds the recovery key; a file
    // that an older version or a copy left readable by others is closed first.
    if ((st.st_mode & 07777) != 0600 && ::fchmod(file.Get(), 0600) != 0)
        return Fail(QStringLiteral("cannot make %1 private: %2").arg(fileName, ErrnoText(errno)));
    TFdSink sink(m_ops, file.Get());
    if (!sink.Write(record.constData(), record.size()) || m_ops.Sync(file.Get()) != 0) {
        // A half record would spoil every record after it.
        ::ftruncate(file.Get(), st.st_size);
        return Fail(QStringLiteral("cannot write %1").arg(fileName));
    }
    return true;
}

// Empty when there is no common folder, so callers have to test the result before they open it.
QString TEncHelper::RecoveryFilePath()
{
    const QString common = SpecialFolders::CommonFolder();
    return common.isEmpty() ? QString() : IncludeTrailingSlash(common) + QStringLiteral("safe.enc");
}

// For a safe file the stored fingerprint is read from the trailer, not computed from the body;
// other files are read and computed in full. An empty array means that neither was possible.
QByteArray TEncHelper::GetFingerprint(const QString &fileName)
{
    if (HasSafeExtension(fileName)) {
        TEncRec rec;
        return ReadTrailerFromFile(fileName, rec) ? rec.Fingerprint : QByteArray();
    }
    QByteArray result;
    return ComputeFingerprint(fileName, 0, result) ? result : QByteArray();
}

bool TEncHelper::ComputeFingerprint(const QString &fileName, int32_t tailLength, QByteArray &result, QString *error)
{
    return FileFingerprint(fileName, tailLength, result, error);
}

QByteArray TEncHelper::PasswordHash(const QString &password)
{
    return korvane::PasswordHash(password);
}

} // namespace korvane
