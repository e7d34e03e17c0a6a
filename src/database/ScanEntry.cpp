/*
 * Does the pool's part of a scan entry, turning its file into thumbnails or image facts. A safe
 * file is first deciphered into a temporary copy, and its thumbnails are enciphered again before
 * the entry counts as decoded. The outcome stays in the entry's fields, to be read once Ready
 * answers true.
 */
#include "database/ScanEntry.h"

#include "platform/DecodeJob.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "safes/SafeTrailer.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace korvane {

namespace {

// A deciphered copy of a safe file in the private work folder. It keeps the
// image's extension: the image library tells some formats apart by it.
bool OpenEncryptedFile(const QString &path, const QString &password, QString &tempFile)
{
    tempFile.clear();
    TEncHelper enc;
    TEncRec rec;
    if (!enc.ReadTrailer(path, rec))
        return false;
    QString plainName = PlainNameFromTrailer(rec);
    // With no name in the trailer, the safe file's own name without its last four characters
    // serves.
    if (plainName.isEmpty())
        plainName = WideExtractFileName(path).chopped(4);
    const qsizetype dot = plainName.lastIndexOf(QLatin1Char('.'));
    const QByteArray suffix = dot < 0 ? QByteArray() : plainName.mid(dot).toUtf8();
    const QString work = ScanWorkFolder();
    if (work.isEmpty())
        return false;
    // mkstemps fills in the X's in place and needs the suffix length in bytes: ".jpg" passes 4.
    QByteArray name = QFile::encodeName(work) + "/scan-XXXXXX" + suffix;
    const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        return false;
    ::close(fd);
    tempFile = QFile::decodeName(name);
    if (!enc.DecryptFile(path, tempFile, password)) {
        QFile::remove(tempFile);
        tempFile.clear();
        return false;
    }
    return true;
}

// Thumbnails of a safe's files never lie in the catalogue in the clear.
bool EncipherThumbnails(const QString &password, TThumbnailResult &thumbs)
{
    TEncHelper enc;
    QByteArray small;
    QByteArray large;
    // Both go into local buffers first, so a failure never leaves one enciphered and one clear.
    if (!enc.EncipherThumbnail(thumbs.Small, password, small) || !enc.EncipherThumbnail(thumbs.Large, password, large))
        return false;
    thumbs.Small = small;
    thumbs.Large = large;
    return true;
}

} // namespace

QString ScanWorkFolder()
{
    const QString runtime = SpecialFolders::RuntimeFolder();
    if (runtime.isEmpty())
        return QString();
    QString folder = runtime + QStringLiteral("/scan");
    if (!QDir().mkpath(folder))
        return QString();
    // Set on every call, so a folder that already existed is narrowed to its owner too.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

bool TScanEntry::Ready() const
{
    return !Job || Job->Finished();
}

void TScanEntry::Decode(TScanImageSource &source, std::atomic<int> &decodes)
{
    QString work = Item.File.FullPath;
    QString temp;
    if (Safe) {
        if (!OpenEncryptedFile(work, Password, temp))
            return;
        work = temp;
    }
    if (Kind == ekNew) {
        // Counts every attempt at thumbnails, failed ones included, but no reading of image facts.
        Decoded = source.MakeThumbnails(work, Thumbs) && !Thumbs.Small.isEmpty();
        ++decodes;
    } else {
        Decoded = source.GetImageInfo(work, Item.Info);
    }
    // Empty for a plain file, so the original is never removed here.
    if (!temp.isEmpty())
        QFile::remove(temp);
    if (Decoded && Kind == ekNew && Safe)
        Decoded = EncipherThumbnails(Password, Thumbs);
}

} // namespace korvane
