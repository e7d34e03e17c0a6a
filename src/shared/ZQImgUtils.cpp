/*
 * Blends and tints colours, paints gradients, fits rectangles and converts pictures between bitmap
 * and JPEG bytes. The colour mixing runs through Channel, which rounds and then clamps, so blended
 * colours and tinted pixels round alike. Both fitting functions share Fit and differ just in a
 * sideways shift. The two in-place stream converters work on a separate result and overwrite the
 * caller's bytes after the last step has succeeded. Fixed lookup lists are built on first use and
 * not changed afterwards.
 */
#include "shared/ZQImgUtils.h"

#include "platform/image/JpegCodec.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryFile>

#include <cmath>

namespace korvane {

namespace {

// Rounds to the nearest integer with halves to the even neighbour.
int RoundEven(double value)
{
    // The default floating-point rounding mode sends halves to the even side: 2.5 gives 2 and 3.5
    // gives 4.
    return int(std::nearbyint(value));
}

int Channel(double value)
{
    // Clamping lets callers pass weights outside 0 to 1: a sum of 270.4 ends as 255 and a negative
    // one as 0.
    return qBound(0, RoundEven(value), 255);
}

// A rectangle by its edges, right and bottom exclusive, as the fitting
// arithmetic is written.
struct TEdges
{
    int Left, Top, Right, Bottom;
    QRect ToRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
};

// Scales by the side that limits the picture, then centres or places it and takes off the margin.
// A 400 x 300 picture in a 100 x 100 box gets w = 100 and h = 75.
QRect Fit(int width, int height, const QRect &box, bool centre, int margin, int shift)
{
    const TEdges b{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    const int bw = box.width(), bh = box.height();
    // Without a usable proportion the box itself, less its margins, is the answer; this also keeps
    // the divisions below from a zero divisor.
    if (bw == 0 || bh == 0 || width == 0 || height == 0)
        return TEdges{b.Left + margin, b.Top + margin, b.Right - margin, b.Bottom - margin}.ToRect();
    int w, h;
    // A box relatively taller than the picture is limited by its width, otherwise by its height.
    if (double(bh) / bw > double(height) / width) {
        w = bw;
        h = int(double(qint32(bw * height)) / width);
    } else {
        h = bh;
        w = int(double(qint32(bh * width)) / height);
    }
    // Truncation can bring a very long picture to nothing: 1000 x 1 in a 100 x 100 box gives h =
    // 0, which becomes 1.
    w = qMax(1, w);
    h = qMax(1, h);
    TEdges r;
    // The centred edges come from the box less a truncated offset on both sides, so an odd
    // remainder stays in the rectangle: h = 75 in 100 gives dy = 12 and edges 12 and 88, 76 rows.
    if (centre) {
        const int dx = int((bw - w) / 2.0), dy = int((bh - h) / 2.0);
        r = {b.Left + dx + margin + shift, b.Top + dy + margin, b.Right - dx - margin + shift, b.Bottom - dy - margin};
    } else {
        // The box position and the shift play no part here, so FitRect and ImporterFitRect agree
        // when not centring.
        r = {margin, margin, w - margin, h - margin};
    }
    // A margin that uses up either dimension is given back on all four sides. With w = 100, h = 4
    // and margin 2, top and bottom meet at 2, and the result is again 100 x 4.
    if (r.Left >= r.Right || r.Top >= r.Bottom)
        r = {r.Left - margin, r.Top - margin, r.Right + margin, r.Bottom + margin};
    return r.ToRect();
}

} // namespace

bool IsVideoFile(const QString &extension)
{
    static const QStringList k_Video = {QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".mpeg"),
                                        QStringLiteral(".wmv"), QStringLiteral(".asf"), QStringLiteral(".mov"),
                                        QStringLiteral(".qt")};
    // The list is in lower case and its entries carry the dot, so "avi" without one does not
    // match.
    return k_Video.contains(extension.toLower());
}

QString CreateTempFileName()
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kvXXXXXX.tmp"));
    // The file has to outlive this object, whose destructor would otherwise delete it; its
    // presence on disk keeps the name taken.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

void FreeBitmap(QImage *bitmap)
{
    if (bitmap)
        *bitmap = QImage();
}

// The weight is the share of color1: 1 gives color1 and 0 gives color2. Alpha is not blended; the
// result is opaque.
QColor BlendColors(const QColor &color1, const QColor &color2, float weight)
{
    const double w = weight, rest = 1.0 - double(weight);
    return QColor(Channel(color1.red() * w + color2.red() * rest), Channel(color1.green() * w + color2.green() * rest),
                  Channel(color1.blue() * w + color2.blue() * rest));
}

QColor ShadeColor(const QColor &color, float factor)
{
    // The weight is what remains of the colour. For a channel of 100, factor 0.25 gives 75 +
    // 63.75, rounded to 139, and -0.25 gives 75. Factor 0 takes the lower path with weight 1 and
    // changes nothing.
    if (factor > 0)
        return BlendColors(color, QColor(255, 255, 255), 1.0f - factor);
    return BlendColors(color, QColor(0, 0, 0), 1.0f + factor);
}

void ShadeBitmap(QImage &bitmap, const QColor &color)
{
    if (bitmap.isNull())
        return;
    // The loop reads each pixel as a 32-bit QRgb, so other layouts are converted first, which
    // drops their alpha.
    if (bitmap.format() != QImage::Format_RGB32 && bitmap.format() != QImage::Format_ARGB32)
        bitmap = bitmap.convertToFormat(QImage::Format_RGB32);
    const int base[3] = {color.red(), color.green(), color.blue()};
    for (int y = 0; y < bitmap.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
        for (int x = 0; x < bitmap.width(); ++x) {
            const QRgb pixel = line[x];
            // The mask leaves alpha out of the test, so black is skipped at any opacity.
            if ((pixel & 0xFFFFFF) == 0)
                continue;
            // Red 0 to 255 maps to -0.4 to 0.4, mixing in at most 40 percent of black or white.
            // With a base channel of 100, red 255 gives 162 and red 0 gives 60.
            const float f = (float(qRed(pixel)) / 255.0f - 0.5f) * 0.8f;
            int channel[3];
            for (int c = 0; c < 3; ++c)
                channel[c] = f > 0 ? Channel(base[c] * (1.0 - f) + 255.0 * f) : Channel(base[c] * (1.0 + f));
            line[x] = qRgba(channel[0], channel[1], channel[2], qAlpha(pixel));
        }
    }
}

bool FillGradient(QPainter &painter, const QRect &rect, bool horizontal, const QList<QColor> &colors)
{
    const int n = int(colors.size()) - 1;
    if (n <= 0)
        return false;
    const int extent = horizontal ? rect.width() : rect.height();
    const int s = RoundEven(double(extent) / n);
    painter.save();
    for (int i = 0; i < n; ++i) {
        const int length = i == n - 1 ? extent - i * s - 1 : s;
        const QColor &a = colors[i];
        const QColor &b = colors[i + 1];
        // Running up to and including length makes a band end on its second colour; the next band
        // paints that same line again with the same colour.
        for (int j = 0; j <= length; ++j) {
            const int p = i * s + j;
            // A band of a single line has no run to spread over: it takes its first colour.
            const double t = length > 0 ? double(j) / length : 0.0;
            const QColor c(int(a.red() + (b.red() - a.red()) * t), int(a.green() + (b.green() - a.green()) * t),
                           int(a.blue() + (b.blue() - a.blue()) * t));
            if (horizontal)
                painter.fillRect(QRect(rect.left() + p, rect.top(), 1, rect.height()), c);
            else
                painter.fillRect(QRect(rect.left(), rect.top() + p, rect.width(), 1), c);
        }
    }
    painter.restore();
    return true;
}

QByteArray BitmapToBitmapStream(const QImage &bitmap)
{
    QByteArray stream;
    if (bitmap.isNull())
        return stream;
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    // Alpha is dropped before writing, so the stream carries plain colour.
    const QImage opaque = bitmap.hasAlphaChannel() ? bitmap.convertToFormat(QImage::Format_RGB32) : bitmap;
    if (!writer.write(opaque))
        return {};
    return stream;
}

QByteArray BitmapToJpegStream(const QImage &bitmap, int quality)
{
    return TJpegCodec::Encode(bitmap, quality);
}

// Fails on anything but bitmap data, and leaves the stream as it was on every failure.
bool ConvertBitmapStreamToJpeg(QByteArray &stream, int quality)
{
    QImage bitmap;
    if (!bitmap.loadFromData(stream, "bmp"))
        return false;
    QByteArray jpeg = TJpegCodec::Encode(bitmap, quality);
    if (jpeg.isEmpty())
        return false;
    stream = jpeg;
    return true;
}

bool ConvertJpegStreamToBitmap(QByteArray &stream)
{
    TDecodedImage decoded;
    if (!TJpegCodec::DecodeAtLeast(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()),
                                   QSize(), false, decoded))
        return false;
    // An empty result means the writer failed; the JPEG bytes then stay in the stream.
    QByteArray bitmap = BitmapToBitmapStream(decoded.Image);
    if (bitmap.isEmpty())
        return false;
    stream = bitmap;
    return true;
}

bool LoadBitmapFromJpegStream(const QByteArray &stream, QImage &bitmap)
{
    TDecodedImage decoded;
    if (!TJpegCodec::DecodeAtLeast(reinterpret_cast<const uint8_t *>(stream.constData()), size_t(stream.size()),
                                   QSize(), false, decoded))
        return false;
    // The caller's picture is assigned after a successful decode and is then RGB32, the layout
    // ShadeBitmap can use without converting.
    bitmap = decoded.Image.convertToFormat(QImage::Format_RGB32);
    return true;
}

QRect FitRect(int width, int height, const QRect &box, bool centre, int margin)
{
    return Fit(width, height, box, centre, margin, 0);
}

QRect ImporterFitRect(int width, int height, const QRect &box, bool centre, int margin)
{
    return Fit(width, height, box, centre, margin, -1);
}

QRect InsetRect(const QRect &rect, int amount)
{
    // A negative amount enlarges the rectangle; 2 turns 100 x 80 into 96 x 76.
    return rect.adjusted(amount, amount, -amount, -amount);
}

QPoint GetCenterOffset(int innerWidth, int innerHeight, int outerWidth, int outerHeight)
{
    // Halves go to the even side here, whereas Fit truncates: 101 in 104 leaves 1.5 and gives 2,
    // and 100 in 101 leaves 0.5 and gives 0.
    return QPoint(RoundEven(outerWidth / 2.0 - innerWidth / 2.0), RoundEven(outerHeight / 2.0 - innerHeight / 2.0));
}

const QList<TImageFileType> &ImageFileTypes()
{
    // Built on the first call; the returned reference stays valid afterwards, so callers need not
    // copy the list.
    static const QList<TImageFileType> k_Types = {
        {QStringLiteral("ALS_ALL_SUPPORTED"),
         QStringLiteral("*.bmp;*.jpg;*.jpeg;*.jp2;*.tiff;*.tif;*gif;*.raw;*.mrw;*.orf;*.nef;*.crw;*.cr2;*.pef;*.psd;"
                        "*.dng;*.x3f;*.dcr;*.srf;*.png;*.pmp;*.raf")},
        {QStringLiteral("ALS_ALL_FILES"), QStringLiteral("*.*")},
        {QStringLiteral("Bitmaps"), QStringLiteral("*.bmp")},
        {QStringLiteral("JPEG"), QStringLiteral("*.jpg;*.jpeg")},
        {QStringLiteral("JPEG 2000"), QStringLiteral("*.jp2")},
        {QStringLiteral("TIFF"), QStringLiteral("*.tiff;*.tif")},
        {QStringLiteral("Graphics Interchange Format"), QStringLiteral("*.gif")},
        {QStringLiteral("Adobe Photoshop"), QStringLiteral("*.psd")},
        {QStringLiteral("Digital NeGative"), QStringLiteral("*.dng")},
        {QStringLiteral("Foveon X3F"), QStringLiteral("*.x3f")},
        {QStringLiteral("FujiFilm RAF"), QStringLiteral("*.raf")},
        {QStringLiteral("Canon Raw"), QStringLiteral("*.crw;*.cr2;*.tiff")},
        {QStringLiteral("Kodak PDC formats"), QStringLiteral("*.dcr;*.tif;*.tiff")},
        {QStringLiteral("Leica Digilux 2 RAW"), QStringLiteral("*.raw")},
        {QStringLiteral("Minolta Raw"), QStringLiteral("*.mrw")},
        {QStringLiteral("Nikon NEF"), QStringLiteral("*.nef")},
        {QStringLiteral("Olympus Raw"), QStringLiteral("*.orf")},
        {QStringLiteral("Panasonic DMC-LC1 RAW"), QStringLiteral("*.raw")},
        {QStringLiteral("Pentax *ist D PEF"), QStringLiteral("*.pef")},
        {QStringLiteral("Raw formats"), QStringLiteral("*.raw")},
        {QStringLiteral("Sony Raw"), QStringLiteral("*.srf")},
        {QStringLiteral("Sony PMP"), QStringLiteral("*.pmp")},
    };
    return k_Types;
}

} // namespace korvane
