/*
 * Holds the thumbnail view's decisions as plain functions that keep no state between calls:
 * caption texts, overlay button geometry, orientation and menu keys. OverlayButtonAt tests the
 * very squares that OverlayButtonRect returns, so drawing from the same function keeps picture and
 * click area together. SortingHintKey is likewise derived from SortingCaptionKey.
 */
#include "browser/PicaViewRules.h"

#include "database/DataBaseHelper.h"
#include "shared/ItemStruct.h"

#include <algorithm>

namespace korvane {

QString GroupCaptionText(const QString &caption, TNavKind navKind, const QString &myAlbumsText)
{
    const QString root = QString::fromLatin1(TDataBaseHelper::k_AlbumsRootKey);
    QString result = caption;
    if (navKind == TNavKind::Category) {
        // Only a caption that starts with the root key names a path under it;
        // the key met elsewhere in a name is the user's text.
        if (!caption.startsWith(root))
            return caption;
        // With the albums text "My albums", the root key followed by "/Trips/" becomes "My
        // albums/Trips/", and the chop below makes it "My albums/Trips".
        result = myAlbumsText + caption.mid(root.size());
    }
    // The length test keeps a caption that is just "/" from becoming empty.
    if (result.endsWith(QLatin1Char('/')) && result.size() > 1)
        result.chop(1);
    return result;
}

QString ItemCountText(const QString &countLabel, int count, const QString &selectionLabel, int selected)
{
    QString text = countLabel + QStringLiteral(": ") + QString::number(count);
    if (selected > 0)
        text += QLatin1Char(' ') + selectionLabel + QLatin1Char(' ') + QString::number(selected);
    return text;
}

QRect OverlayButtonRect(const QRect &cell, int itemBorder, TOverlayButton button)
{
    const QRect inner = cell.adjusted(itemBorder, itemBorder, -itemBorder, -itemBorder);
    const int s = k_OverlayButtonSize;
    switch (button) {
    case TOverlayButton::RotateLeft:
        return {inner.left(), inner.top(), s, s};
    case TOverlayButton::RotateRight:
        // QRect::right() is the last pixel inside, hence the + 1. A 140 pixel cell at 0 with
        // border 4 has its inner right at 135, so the button starts at 112 and ends at 135.
        return {inner.right() + 1 - s, inner.top(), s, s};
    case TOverlayButton::FileInfo:
        return {inner.left(), inner.bottom() + 1 - s, s, s};
    case TOverlayButton::QuickView:
        return {inner.right() + 1 - s, inner.bottom() + 1 - s, s, s};
    case TOverlayButton::None:
        break;
    }
    // An empty rectangle contains no point, so None can never be hit.
    return {};
}

TOverlayButton OverlayButtonAt(const QRect &cell, int itemBorder, const QPoint &point)
{
    // In a cell too small for four separate squares they overlap, and the first in this order
    // wins.
    for (TOverlayButton button :
         {TOverlayButton::RotateLeft, TOverlayButton::RotateRight, TOverlayButton::FileInfo, TOverlayButton::QuickView})
        if (OverlayButtonRect(cell, itemBorder, button).contains(point))
            return button;
    return TOverlayButton::None;
}

bool ShowsRotateButtons(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The extension keeps its dot and is compared in upper case, so "a.b.jpg" gives ".JPG".
    const QString ext = fileName.mid(dot).toUpper();
    return ext == QLatin1String(".JPEG") || ext == QLatin1String(".JPG") || ext == QLatin1String(".JP2");
}

bool CorrectOrientation(int &width, int &height, int pictureWidth, int pictureHeight)
{
    // The catalogue keeps a picture's size as stored in the file, while its
    // thumbnail is turned by the file's orientation: either way round, the
    // thumbnail's shape is the one shown.
    const bool portraitPicture = pictureHeight > pictureWidth;
    const bool landscapePicture = pictureWidth > pictureHeight;
    // A 4000 x 3000 entry with a 120 x 160 thumbnail becomes 3000 x 4000. A square entry counts as
    // landscape, so a portrait thumbnail answers true although the numbers stay equal. A square
    // thumbnail changes nothing.
    if ((width >= height && portraitPicture) || (width < height && landscapePicture)) {
        std::swap(width, height);
        return true;
    }
    return false;
}

QString GroupingCaptionKey(int groupMode)
{
    switch (groupMode) {
    case gmByKeyField:
        return QStringLiteral("menu_groupe_by_folder");
    case gmByMonth:
        return QStringLiteral("menu_groupe_by_date");
    case gmByRating:
        return QStringLiteral("menu_groupe_by_rating");
    default:
        return {};
    }
}

QString SortingCaptionKey(int sortMode)
{
    switch (sortMode) {
    case smByName:
        return QStringLiteral("menu_sort_by_name");
    case smByDate:
        return QStringLiteral("menu_sort_by_date");
    case smByRating:
        return QStringLiteral("menu_sort_by_rating");
    case smByUser:
        return QStringLiteral("menu_sort_by_user");
    default:
        return {};
    }
}

QString SortingHintKey(int sortMode)
{
    QString key = SortingCaptionKey(sortMode);
    // Swaps the leading "menu" for "hint", as in "hint_sort_by_name", so every sorting caption key
    // has to begin with those four letters.
    return key.isEmpty() ? key : key.replace(0, 4, QStringLiteral("hint"));
}

int ClampThumbSize(int position)
{
    return std::clamp(position, k_SizeMin, k_SizeMax);
}

} // namespace korvane
