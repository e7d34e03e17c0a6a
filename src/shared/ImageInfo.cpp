/*
 * Loads the facts and metadata of one image file into three handlers and merges changed metadata
 * back into that file. Loading reads the file once and shares the result out; saving takes the
 * blocks from the handlers and refuses files with a raw extension, apart from the TIFF ones. The
 * blocks stay from the last load while the file name can be changed separately, so a new name
 * needs a new load before a save.
 */
#include "shared/ImageInfo.h"

#include "platform/image/ImageMetadata.h"
#include "platform/image/Log.h"

#include <QFileInfo>

namespace korvane {

// Extensions are not unique: "raw" appears under several makers, so an extension alone does not
// identify the camera type.
void GetRawCameraTypes(TRawParamsArray &types)
{
    types = {
        {QStringLiteral("Adobe DigitalNeGative"), {QStringLiteral("dng")}, {ifDNG}},
        {QStringLiteral("Canon"),
         {QStringLiteral("crw"), QStringLiteral("cr2"), QStringLiteral("tif"), QStringLiteral("tiff")},
         {ifCRW}},
        {QStringLiteral("Epson"), {QStringLiteral("erf"), QStringLiteral("raw")}, {ifRAW}},
        {QStringLiteral("Foveon"), {QStringLiteral("x3f")}, {ifFOV}},
        {QStringLiteral("Fuji"), {QStringLiteral("raf")}, {ifRAF}},
        {QStringLiteral("Kodak"),
         {QStringLiteral("dcr"), QStringLiteral("kdc"), QStringLiteral("kpdc"), QStringLiteral("tif"),
          QStringLiteral("tiff")},
         {ifKDC, ifKPDC}},
        {QStringLiteral("Leica Digilux 2"), {QStringLiteral("raw")}, {ifLEICA}},
        {QStringLiteral("Minolta"), {QStringLiteral("mrw")}, {ifMRW}},
        {QStringLiteral("Nikon"), {QStringLiteral("nef")}, {ifNEF}},
        {QStringLiteral("Olympus"), {QStringLiteral("orf")}, {ifORF}},
        {QStringLiteral("Panasonic"), {QStringLiteral("raw"), QStringLiteral("rw2")}, {ifRAW}},
        {QStringLiteral("Pentax"), {QStringLiteral("pef")}, {ifPEF}},
        {QStringLiteral("Sony"),
         {QStringLiteral("srf"), QStringLiteral("sr2"), QStringLiteral("arw"), QStringLiteral("pmp")},
         {ifSRF}},
        {QStringLiteral("Leaf Valeo MOS"), {QStringLiteral("mos")}, {ifRAW}},
        {QStringLiteral("Generic RAW"), {QStringLiteral("raw")}, {ifRAW}},
    };
}

bool IsRawExtension(const QString &extension)
{
    // Built once, on the first call, from the same table, with a dot and in upper case. The
    // argument needs its dot as well: ".nef" matches, "nef" does not.
    static const QStringList extensions = [] {
        TRawParamsArray types;
        GetRawCameraTypes(types);
        QStringList all;
        for (const TRawParams &type : types)
            for (const QString &ext : type.Extensions)
                all << QLatin1Char('.') + ext.toUpper();
        return all;
    }();
    return extensions.contains(extension.toUpper());
}

TImageInfo::TImageInfo() = default;
TImageInfo::~TImageInfo() = default;

bool TImageInfo::IsSupported() const
{
    // Asks the library afresh at each call and discards the facts; the handlers stay as they are.
    TImageFileInfo info;
    return !m_fileName.isEmpty() && GetImageFileInfo(m_fileName, info);
}

void TImageInfo::DropBlocks()
{
    m_exifHandler.SetBlock(nullptr);
    m_iptcHandler.SetBlock(nullptr);
}

bool TImageInfo::LoadFromFile()
{
    // Dropped before anything can fail, so each return of false below leaves no blocks to save.
    DropBlocks();
    // One read gives the file facts and both blocks.
    TImageFileInfoEx info;
    const bool supported = !m_fileName.isEmpty() && GetImageFileInfoEx(m_fileName, info);
    if (!supported) {
        // Passing false empties the facts of the previous file but still records the new name.
        m_infoHandler.Assign(m_fileName, info, false);
        return false;
    }
    // The facts are stored before the metadata check, so size and texts can be present even when
    // this method returns false.
    m_infoHandler.Assign(m_fileName, info, true);
    if (!info.MetadataRead)
        return false;
    m_exifHandler.SetBlock(info.Exif ? std::move(info.Exif) : std::make_unique<TExifData>());
    m_iptcHandler.SetBlock(info.Iptc ? std::move(info.Iptc) : std::make_unique<TIptcData>());
    return true;
}

bool TImageInfo::SaveToFile(QString *error)
{
    QString reason;
    bool ok = false;
    // Lower case makes the TIFF exception below work for any spelling: "scan.TIF" goes on to the
    // writer, "photo.NEF" is refused.
    const QString suffix = QFileInfo(m_fileName).suffix().toLower();
    if (!m_exifHandler.Block() && !m_iptcHandler.Block()) {
        reason = QStringLiteral("no metadata loaded for %1").arg(m_fileName);
    } else if (IsRawExtension(QLatin1Char('.') + suffix) && suffix != QLatin1String("tif") &&
               suffix != QLatin1String("tiff")) {
        // Plain TIFF files share the extension with some cameras' raws; their
        // content is checked by the writer instead.
        reason = QStringLiteral("%1 is a camera raw file; it is never written").arg(m_fileName);
    } else {
        // An unchanged EXIF block is left to the file as it is, maker notes and all.
        const TExifData *exif = m_exifHandler.Modified() ? m_exifHandler.Block() : nullptr;
        // Source and target are the same file. A null exif means the EXIF block was not modified,
        // whereas the IPTC block is passed whether or not it changed.
        ok = MergeMetadata(m_fileName, m_fileName, exif, m_iptcHandler.Block(), &reason);
    }
    // Each refusal and each writer failure ends here, so the log gets the reason even when the
    // caller passes no error string. On success error is left untouched.
    if (!ok) {
        qCWarning(lcImage).noquote() << "metadata not written:" << reason;
        if (error)
            *error = reason;
    }
    return ok;
}

} // namespace korvane
