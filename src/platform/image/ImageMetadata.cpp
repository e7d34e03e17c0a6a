/*
 * Reads EXIF and IPTC blocks out of image files or memory, tells camera raws by content, and
 * writes changed blocks back by way of a temporary copy. The public functions take the library
 * lock before they touch Exiv2 and turn its exceptions into a false result. Blocks are copied out
 * of the Exiv2 image, so they outlive both the image and the lock. The text helpers at the top
 * turn bytes of unknown encoding into a QString.
 */
#include "platform/image/ImageMetadata.h"

#include "platform/image/ImageMetadataPrivate.h"

#include "platform/AtomicFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {

// --- the library's shared state --------------------------------------------

namespace MetadataLibrary {

namespace {

std::mutex &LibraryMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Separate from LibraryMutex because Exiv2 calls back for it while the calling thread already
// holds that one; std::mutex is not recursive, so sharing a single mutex would deadlock.
std::mutex &XmpMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The callback Exiv2 runs around its XMP toolkit: data is the pointer given to
// XmpParser::initialize, and lock says whether to take or release it.
void XmpLockUnlock(void *data, bool lock)
{
    auto *mutex = static_cast<std::mutex *>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// Windows-1252 in 0x80..0x9F; the rest of the code page is Latin-1.
const char16_t k_Cp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

// The setup finishes before any caller gets the lock, even when several threads arrive first
// together. The mutex stays held for as long as the returned object lives, so it must be kept in a
// named variable. A thread that already holds it must not call this again.
std::unique_lock<std::mutex> Lock()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::LogMsg::setHandler(nullptr);
        Exiv2::XmpParser::initialize(XmpLockUnlock, &XmpMutex());
    });
    return std::unique_lock<std::mutex>(LibraryMutex());
}

bool IsValidUtf8(const std::string &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // later call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so the text is needed although nobody reads
    // it: hasError means nothing before that.
    const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    Q_UNUSED(text);
    return !decoder.hasError();
}

QString FromWindows1252(const std::string &bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char c : bytes) {
        // Char may be signed, so the byte is made unsigned before it is compared or used as an
        // index. Byte 0x80 takes entry 0, the euro sign U+20AC, while 0xE9 lies outside the table
        // and becomes U+00E9 directly.
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 && b <= 0x9F)
            text.append(QChar(k_Cp1252High[b - 0x80]));
        else
            text.append(QChar(b));
    }
    return text;
}

// UTF-8 is tried before Windows-1252 because the latter accepts any bytes and would never fail.
// For example, "Caf\xE9\0" loses its zero, is not ASCII, is invalid UTF-8 since 0xE9 needs two
// more bytes, and so comes out as "Café".
QString DecodeText(const std::string &raw)
{
    std::string bytes = raw;
    while (!bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
    bool ascii = true;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return FromWindows1252(bytes);
}

} // namespace MetadataLibrary

// --- reading -------------------------------------------------------------

namespace {

std::string LocalPath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

// Opens through a plain file source: Exiv2's own path parser would treat a
// name such as "http://..." as a remote address.
MetadataLibrary::TImagePtr OpenFile(const QString &path)
{
    MetadataLibrary::TImagePtr image = MetadataLibrary::OpenLocalFile(LocalPath(path));
    if (!image.get())
        throw Exiv2::Error(Exiv2::kerFileContainsUnknownImageType);
    // Opening only recognises the type; the EXIF and IPTC containers are filled here. Both steps
    // may throw, so callers need a try block.
    image->readMetadata();
    return image;
}

// Expects an image whose metadata has been read, since the TIFF branch looks into the EXIF data.
bool IsRawImage(const Exiv2::Image &image)
{
    switch (image.imageType()) {
    case Exiv2::ImageType::cr2:
    case Exiv2::ImageType::crw:
    case Exiv2::ImageType::mrw:
    case Exiv2::ImageType::orf:
    case Exiv2::ImageType::raf:
    case Exiv2::ImageType::rw2:
        return true;
    case Exiv2::ImageType::tiff:
        break;
    default:
        return false;
    }
    // TIFF-based raws: DNG declares itself; NEF, PEF, ARW and the like keep
    // the sensor data in sub-IFDs, which plain TIFF files do not use.
    const Exiv2::ExifData &exif = const_cast<Exiv2::Image &>(image).exifData();
    if (exif.findKey(Exiv2::ExifKey("Exif.Image.DNGVersion")) != exif.end())
        return true;
    // A prefix test, so numbered groups such as "SubImage1" match as well. A single entry from
    // such a group is enough.
    for (const Exiv2::Exifdatum &datum : exif)
        if (datum.groupName().rfind("SubImage", 0) == 0)
            return true;
    return false;
}

// An empty block becomes a null pointer, never an empty object. The assignments copy the data,
// because the image dies when the caller returns.
void TakeBlocks(Exiv2::Image &image, std::unique_ptr<TExifData> &exif, std::unique_ptr<TIptcData> &iptc)
{
    exif.reset();
    iptc.reset();
    if (!image.exifData().empty()) {
        exif = std::make_unique<TExifData>();
        exif->Impl().Data = image.exifData();
    }
    if (!image.iptcData().empty()) {
        iptc = std::make_unique<TIptcData>();
        iptc->Impl().Data = image.iptcData();
    }
}

} // namespace

bool GetImageFileMetadata(const QString &path, std::unique_ptr<TExifData> &exif, std::unique_ptr<TIptcData> &iptc)
{
    exif.reset();
    iptc.reset();
    try {
        // Declared before the image, so the image is destroyed while the lock is still held.
        const auto lock = MetadataLibrary::Lock();
        const MetadataLibrary::TImagePtr image = OpenFile(path);
        TakeBlocks(*image, exif, iptc);
        // True means that the file was parsed; both pointers may still be null.
        return true;
    } catch (...) {
        // An exception can arrive after the EXIF block was already filled, and a failed read must
        // not hand out half a result.
        exif.reset();
        iptc.reset();
        return false;
    }
}

bool GetImageBufferMetadata(const QByteArray &bytes, std::unique_ptr<TExifData> &exif, std::unique_ptr<TIptcData> &iptc)
{
    exif.reset();
    iptc.reset();
    if (bytes.isEmpty())
        return false;
    try {
        const auto lock = MetadataLibrary::Lock();
        const MetadataLibrary::TImagePtr image = MetadataLibrary::OpenBuffer(
            reinterpret_cast<const Exiv2::byte *>(bytes.constData()), static_cast<long>(bytes.size()));
        if (!image.get())
            return false;
        image->readMetadata();
        TakeBlocks(*image, exif, iptc);
        return true;
    } catch (...) {
        exif.reset();
        iptc.reset();
        return false;
    }
}

// False covers both an image that is not raw and a file that could not be read.
bool IsRawImageContent(const QString &path)
{
    try {
        const auto lock = MetadataLibrary::Lock();
        const MetadataLibrary::TImagePtr image = OpenFile(path);
        return IsRawImage(*image);
    } catch (...) {
        return false;
    }
}

// --- writing ---------------------------------------------------------------

namespace {

// Copies the source into the temporary file, which Exiv2 then rewrites.
bool CopyInto(const QString &source, TAtomicFile &temp)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (;;) {
        // Read gives -1 on an error and 0 at the end, so a failed read is not mistaken for a
        // complete copy. A 2.5 MiB file passes as 1, 1 and 0.5 MiB, then 0.
        const qint64 n = in.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!temp.Write(buffer.constData(), n))
            return false;
    }
}

// Always returns false, so that a caller can set the message and leave in one statement.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool MergeMetadata(const QString &source, const QString &target, const TExifData *exif, const TIptcData *iptc,
                   QString *error)
{
    // A link is followed, so that the file it names gets the metadata and the
    // link stays a link.
    const QFileInfo targetInfo(target);
    // canonicalFilePath is empty for a file that does not exist, so a new target is named by its
    // absolute path instead.
    const QString realTarget = targetInfo.exists() ? targetInfo.canonicalFilePath() : targetInfo.absoluteFilePath();
    if (realTarget.isEmpty())
        return Fail(error, QStringLiteral("cannot resolve %1").arg(target));
    const QFileInfo realInfo(realTarget);
    // Renaming over a file needs write permission on the folder only, so without this test a
    // read-only target would be replaced.
    if (realInfo.exists() && !realInfo.isWritable())
        return Fail(error, QStringLiteral("%1 is read-only").arg(realTarget));

    mode_t mode = 0644;
    struct stat st
    {
    };
    // The new file takes the permissions of the target it replaces, or those of the source when
    // the target is new; 0644 stays if stat fails. The mask drops the file type bits: 0100640
    // becomes 0640.
    if (::stat(LocalPath(realInfo.exists() ? realTarget : source).c_str(), &st) == 0)
        mode = st.st_mode & 07777;

    try {
        const auto lock = MetadataLibrary::Lock();
        {
            // The inner scope closes the source before it is copied. These checks come first so
            // that a refusal costs no temporary file.
            const MetadataLibrary::TImagePtr original = OpenFile(source);
            if (IsRawImage(*original))
                return Fail(error, QStringLiteral("%1 is a camera raw file; it is never written").arg(source));
            // Only a block that is to be written must be supported; a null one asks nothing of the
            // format.
            if (iptc && original->checkMode(Exiv2::mdIptc) != Exiv2::amReadWrite)
                return Fail(error, QStringLiteral("%1 cannot take IPTC data").arg(source));
            if (exif && original->checkMode(Exiv2::mdExif) != Exiv2::amReadWrite)
                return Fail(error, QStringLiteral("%1 cannot take EXIF data").arg(source));
        }

        TAtomicFile temp;
        if (!temp.Create(realTarget, mode))
            return Fail(error, QStringLiteral("cannot create a temporary file in %1: %2")
                                   .arg(realInfo.absolutePath(), QString::fromLocal8Bit(std::strerror(errno))));
        if (!CopyInto(source, temp))
            return Fail(error, QStringLiteral("cannot copy %1 into a temporary file").arg(source));

        {
            // OpenFile has read the copy's own blocks, so one that is not set here is written back
            // as it was. The scope ends before the file is reopened, which releases Exiv2's handle
            // on it.
            const MetadataLibrary::TImagePtr image = OpenFile(temp.Path());
            if (exif)
                image->setExifData(exif->Impl().Data);
            if (iptc)
                image->setIptcData(iptc->Impl().Data);
            image->writeMetadata();
        }

        // Exiv2 saves through its own handle and may put a new file in place
        // of the temporary one, so it is opened afresh to be flushed.
        if (!temp.Reopen() || ::fchmod(temp.Fd(), mode) != 0)
            return Fail(error, QStringLiteral("cannot flush the temporary file for %1").arg(realTarget));
        // The target changes only at this step; every earlier return leaves it untouched.
        if (!temp.Commit(TPublishMode::Replace))
            return Fail(error, QStringLiteral("cannot replace %1: %2").arg(realTarget, temp.ErrorString()));
        return true;
    } catch (const Exiv2::AnyError &e) {
        return Fail(
            error,
            QStringLiteral("cannot write metadata into %1: %2").arg(realTarget, QString::fromStdString(e.what())));
    } catch (const std::exception &e) {
        return Fail(
            error,
            QStringLiteral("cannot write metadata into %1: %2").arg(realTarget, QString::fromStdString(e.what())));
    } catch (...) {
        return Fail(error, QStringLiteral("cannot write metadata into %1").arg(realTarget));
    }
}

} // namespace korvane
