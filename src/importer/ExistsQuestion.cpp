/*
 * Works out text and geometry for the copy questions without touching a window: text widths come
 * from the caller's measure function, and a preview's place is returned as a rectangle with flip
 * flags. The functions share no state and can be called in any order.
 */
#include "importer/ExistsQuestion.h"

#include "shared/ZQImgUtils.h"

namespace korvane {

QString ComposeExistsQuestion(const QString &text, const QString &targetPath)
{
    const qsizetype cut = text.indexOf(QStringLiteral("%s"));
    const QString before = cut < 0 ? QString() : text.left(cut);
    const QString after = cut < 0 ? text : text.mid(cut + 2);
    return before + QStringLiteral("\n\"") + targetPath + QStringLiteral("\"\n") + after;
}

QString ShortenPathToWidth(const QString &path, int width, const std::function<int(const QString &)> &measure)
{
    const QString drive = QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    QString tail = path.mid(slash + 1);
    QString rest = slash > 0 ? path.mid(1, slash - 1) : QString();
    if (rest.isEmpty())
        return path;
    QString answer;
    // For "/a/b/c/x.jpg" the first answer is "/.../x.jpg", and "/.../c/x.jpg" replaces it only if
    // it measures no wider than width. Once "a" has moved into the tail, the path is returned
    // without being measured.
    for (;;) {
        answer = drive + QStringLiteral(".../") + tail;
        const qsizetype last = rest.lastIndexOf(QLatin1Char('/'));
        tail = rest.mid(last + 1) + QLatin1Char('/') + tail;
        rest = last < 0 ? QString() : rest.left(last);
        if (rest.isEmpty())
            return path;
        if (width < measure(drive + QStringLiteral(".../") + tail))
            return answer;
    }
}

TPreviewPlacement PlacePreview(QSize pictureSize, QSize pixelSize, const QRect &box, int orientation)
{
    TPreviewPlacement placement;
    if (pictureSize.isEmpty() || box.isEmpty())
        return placement;
    const QRect fitted = FitRect(pictureSize.width(), pictureSize.height(), box, true, 0);
    // Both sides must be strictly smaller: 100x80 pixels against a fitted 200x160 stay 100x80,
    // without flips.
    if (pixelSize.width() < fitted.width() && pixelSize.height() < fitted.height()) {
        const QPoint offset = GetCenterOffset(pixelSize.width(), pixelSize.height(), box.width(), box.height());
        placement.Rect = QRect(box.topLeft() + offset, pixelSize);
        return placement;
    }
    placement.Rect = fitted;
    placement.FlipVertical = orientation == 2;
    placement.FlipHorizontal = orientation == 3;
    return placement;
}

} // namespace korvane

namespace korvane {

bool IsValidNewName(const QString &name)
{
    const QString trimmed = name.trimmed();
    // The dot names are compared after trimming, so " .. " is refused as well.
    return !trimmed.isEmpty() && trimmed != QStringLiteral(".") && trimmed != QStringLiteral("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace korvane
