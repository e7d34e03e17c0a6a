/*
 * Loads, draws and turns one picture through a TImageSession that the object owns. m_info is a
 * snapshot of that session's sizes, so each load is followed by ReadImageInfo, and the size
 * getters answer from the snapshot. m_filter carries over between calls: loading a thumbnail or
 * drawing stretched sets it, and the base Draw uses whatever was set last. A replaced session
 * loses its settings, which is why NewSession runs the virtual SetUpSession again.
 */
#include "shared/ZQPolyDib.h"

#include "platform/image/ImageRotation.h"

#include <QFileInfo>
#include <QPainter>

#include <new>

namespace korvane {

namespace {

constexpr quint8 k_ThumbnailFilter = 6;
constexpr quint8 k_UnscaledFilter = 3;
constexpr quint8 k_SmoothFilter = 5;

} // namespace

TCustomPolyDib::TCustomPolyDib() : m_iccProfilePath(QStringLiteral("./ICCProfile/sRGB Color Space Profile.icm"))
{
    // A subclass is not built yet here: it sets its session up in its own constructor.
    m_session = std::make_unique<TImageSession>();
    TCustomPolyDib::SetUpSession();
}

TCustomPolyDib::~TCustomPolyDib() = default;

void TCustomPolyDib::NewSession()
{
    m_session = std::make_unique<TImageSession>();
    SetUpSession();
}

void TCustomPolyDib::SetUpSession()
{
    m_session->SetFastScaleThumbnails(true);
}

// Returns false when memory runs out, and otherwise judges success by the size the session reports
// at the end.
bool TCustomPolyDib::LoadThumbnail(const QString &fileName, int width, int height)
{
    try {
        m_filter = k_ThumbnailFilter;
        m_session->SetFastScaleThumbnails(false);
        const bool loaded = m_session->LoadThumbnail(fileName, width, height, m_filter);
        // The check below needs fresh sizes. Asked for 400 x 400, a 160 x 120 preview of a 4000 x
        // 3000 image meets all four conditions and is replaced by the whole image, reduced.
        ReadImageInfo();
        // An embedded preview smaller than asked, of an image that is larger.
        if (loaded && m_info.Width < width && m_info.Height < height && m_info.FileWidth >= width &&
            m_info.FileHeight >= height) {
            if (m_session->LoadImage(fileName))
                m_session->Resize(width, height, m_filter, true);
            ReadImageInfo();
        }
        if (m_info.Width == 0 || m_info.Height == 0)
            return false;
        m_iccProfilePath = GetMonitorIcmProfile();
        m_session->SetAutoIccProfile(m_iccProfilePath);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TCustomPolyDib::LoadImage(const QString &fileName)
{
    try {
        const bool loaded = m_session->LoadImage(fileName);
        m_session->SetAutoIccProfile(m_iccProfilePath);
        // Read after a failed load too, so the sizes describe what the session holds now.
        ReadImageInfo();
        return loaded;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

double TCustomPolyDib::DrawScale(const QSize &picture, const QRect &rect)
{
    // An empty picture would make the divisions below divide by zero.
    if (picture.isEmpty())
        return 0.0;
    // QRect's width is right - left + 1, the rectangle's pixel count.
    const double horizontal = double(rect.width()) / picture.width();
    const double vertical = double(rect.height()) / picture.height();
    // The larger factor covers the rectangle: a 200 x 100 picture in 100 x 100 has factors 0.5 and
    // 1, so it is drawn at 1 and its width overhangs.
    return qMax(horizontal, vertical);
}

void TCustomPolyDib::DrawWithFilter(QPainter &painter, const QRect &rect, quint8 filter)
{
    if (m_session->IsEmpty())
        return;
    m_session->Draw(painter, rect, DrawScale(m_session->Picture().size(), rect), filter);
}

void TCustomPolyDib::Draw(QPainter &painter, const QRect &rect)
{
    DrawWithFilter(painter, rect, m_filter);
}

void TCustomPolyDib::DrawUnscaled(QPainter &painter, const QRect &rect, int)
{
    m_filter = k_UnscaledFilter;
    m_session->DrawStretched(painter, rect, m_filter);
}

void TCustomPolyDib::DrawWithMargin(QPainter &painter, const QRect &rect, int margin, int)
{
    m_filter = k_ThumbnailFilter;
    m_session->DrawStretched(painter, rect.adjusted(margin, margin, -margin, -margin), m_filter);
}

bool TCustomPolyDib::RotateImageFile(const QString &fileName, int direction)
{
    // Cleared first, so a refused name or direction returns false with no error text left from an
    // earlier call.
    m_rotateError.clear();
    if (fileName.isEmpty())
        return false;
    TRotateMode mode;
    switch (direction) {
    case 1:
        mode = TRotateMode::Clockwise;
        break;
    case 2:
        mode = TRotateMode::CounterClockwise;
        break;
    case 3:
        mode = TRotateMode::HalfTurn;
        break;
    default:
        return false;
    }
    // Taken before m_info is reset below. A held 160 x 120 picture reloads within 160 x 160, which
    // leaves room for it at 120 x 160 after a quarter turn.
    const int size = qMax(m_info.Width, m_info.Height);
    // The qualifier reaches the free function, which this method's own name hides. The session
    // stays untouched until the file has been turned.
    if (!korvane::RotateImageFile(fileName, mode, &m_rotateError))
        return false;
    m_session->Unload();
    NewSession();
    m_info = TSessionImageInfo();
    if (size > 0)
        LoadThumbnail(fileName, size, size);
    // True reports the turned file; the reload's own result does not change it.
    return true;
}

bool TCustomPolyDib::CopyToClipboard()
{
    return m_session->CopyToClipboard();
}

void TCustomPolyDib::ReadImageInfo()
{
    m_info = m_session->GetImageInfo();
}

QString TCustomPolyDib::GetMonitorIcmProfile()
{
    return {};
}

TPolyDib::TPolyDib() = default;

void TPolyDib::Draw(QPainter &painter, const QRect &rect)
{
    DrawWithFilter(painter, rect, k_SmoothFilter);
}

TPolyImageDib::TPolyImageDib()
{
    // The base constructor has already set its default profile path and run its own session setup,
    // so both are replaced here.
    m_iccProfilePath.clear();
    m_filter = 0;
    SetUpSession();
}

void TPolyImageDib::SetUpSession()
{
    m_session->SetFastScaleThumbnails(false);
    m_session->SetAutoRotate(true);
}

void TPolyImageDib::SetICCProfile(const QString &path)
{
    // The session receives a changed path at the next LoadImage.
    if (QFileInfo::exists(path.trimmed()))
        m_iccProfilePath = path;
}

} // namespace korvane
