/*
 * Opens the picture in a safe file for reading while its safe is open. TSafePicture::Open reads
 * the password hash from the trailer, finds the password among the open safes and first tries to
 * decrypt into an anonymous memory file. If that yields nothing, as with raw images and the ZIP
 * method, it falls back to a working copy. Either result owns the file behind its read name, so
 * the object must outlive the use of that name.
 */
#include "safes/SafePicture.h"

#include "platform/FileDescriptor.h"
#include "platform/image/ImageFormat.h"
#include "safes/EncHelper.h"
#include "safes/SafeCipher.h"
#include "safes/SafeFileOps.h"
#include "safes/SafeTrailer.h"
#include "safes/WorkingCopy.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

namespace {

QString PlainNameOf(const QString &safeFile)
{
    QString name = QFileInfo(safeFile).fileName();
    // "photo.jpg.ENC" gives "photo.jpg"; a name without the ending stays as it is.
    if (name.endsWith(QLatin1String(".enc"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

// The picture in an anonymous memory file, read through this process's own
// name for its descriptor.
class TMemoryPicture final : public TReadablePicture
{
public:
    TMemoryPicture(TFileDescriptor fd, QString plainName) : m_fd(std::move(fd)), m_plainName(std::move(plainName)) {}
    QString ReadName() const override { return QStringLiteral("/proc/self/fd/%1").arg(m_fd.Get()); }
    QString PlainName() const override { return m_plainName; }

private:
    TFileDescriptor m_fd;
    QString m_plainName;
};

class TCopyPicture final : public TReadablePicture
{
public:
    explicit TCopyPicture(TWorkingCopy copy) : m_copy(std::move(copy)) {}
    QString ReadName() const override { return m_copy.Path(); }
    QString PlainName() const override { return PlainNameOf(m_copy.SafeFile()); }

private:
    TWorkingCopy m_copy;
};

} // namespace

std::unique_ptr<TReadablePicture> TSafePicture::Open(const QString &safeFile, const TOpenSafeList &openSafes)
{
    TEncHelper helper;
    TEncRec rec;
    QString password;
    if (!helper.ReadTrailer(safeFile, rec) || !openSafes.FindOpenSafeByHash(rec.PasswordHash, password))
        return nullptr;
    if (std::unique_ptr<TReadablePicture> picture = OpenInMemory(safeFile, password))
        return picture;
    TWorkingCopy copy;
    if (!copy.Create(safeFile, password))
        return nullptr;
    return std::make_unique<TCopyPicture>(std::move(copy));
}

std::unique_ptr<TReadablePicture> TSafePicture::OpenInMemory(const QString &safeFile, const QString &password)
{
    const QString plainName = PlainNameOf(safeFile);
    if (IsRawImageExtension(QFileInfo(plainName).suffix()))
        return nullptr;
    TFileDescriptor safe(::open(QFile::encodeName(safeFile).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st
    {
    };
    // Read again from the descriptor just opened, so that method and trailer size belong to the
    // very file being decrypted.
    TEncRec rec;
    if (!safe.IsOpen() || ::fstat(safe.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        !ReadTrailerFromDescriptor(safe.Get(), rec))
        return nullptr;
    const std::optional<TSafeMethod> method = SafeMethodFromNumber(rec.Method);
    const std::unique_ptr<TSafeCipher> cipher = method ? TSafeCipher::Create(*method, password) : nullptr;
    if (!cipher) // the ZIP method
        return nullptr;
    TFileDescriptor memory(::memfd_create("korvane-picture", MFD_CLOEXEC));
    // TFdSource starts at the current position, so the descriptor must stand at the first body
    // byte.
    if (!memory.IsOpen() || ::lseek(safe.Get(), 0, SEEK_SET) != 0)
        return nullptr;
    // The trailer is not part of the body: a file of 10,000 bytes with a trailer of 300 leaves
    // 9,700 to decrypt.
    TFdSource source(safe.Get(), st.st_size - rec.TrailerSize);
    TFdSink sink(TSafeFileOps::Default(), memory.Get());
    // On failure the memory file closes with whatever was decrypted so far, and no partial picture
    // gets out.
    if (!cipher->Decrypt(source, sink) || ::lseek(memory.Get(), 0, SEEK_SET) != 0)
        return nullptr;
    return std::make_unique<TMemoryPicture>(std::move(memory), plainName);
}

} // namespace korvane
