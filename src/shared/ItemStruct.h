#pragma once

#include "platform/DateTime.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace korvane {

// One catalogued image as it travels from the catalogue layer to the screen
// and back to the commands of the thumbnail view. A plain value: copied
// between threads, never shared.
struct TItemStruct
{
    int32_t Id = 0;       // catalogue row id; -1 when a look-up found no row
    int32_t FolderId = 0; // folder id; in a category view the category's id
    int32_t ImageId = 0;  // thumbnail row
    QString FileName;     // name with extension
    QString FolderName;   // with its trailing "/"; in a category view the category's name
    int32_t TargetFolderId = 0;
    QString TargetFolder;
    QString FullPath;         // FolderName + FileName; in a category view the category path + "/" + FileName
    int32_t VirtualId = 0;    // category membership id in a category view
    int32_t ParentId = 0;     // the category's parent, only in a row read by its membership id
    TDateTime DateTime = 0.0; // the file's time
    int16_t Rating = 0;       // 0 unrated, 1 to 5
    int32_t Width = 0;
    int32_t Height = 0;
    TDateTime ExifDateTime = 0.0;
    int32_t FileSize = 0;
    QString Keywords;
    QString Camera;
    int32_t SafeId = 0;     // 0 for a plain file, else the safe that holds the ".enc" file
    double SortValue = 0.0; // place in the user's own sort order
};

using TItemStructArr = QList<TItemStruct>;

// The group an item belongs to under one grouping mode.
struct TGroupeStruct
{
    int32_t Id = 0;
    QString Caption;
    QString Key;
};

// How the thumbnail list groups its items.
enum TGroupMode : uint8_t { gmByKeyField = 0, gmByMonth = 1, gmByRating = 2 };

// How the thumbnail list orders the items inside a group.
enum TSortMode : uint8_t { smByName = 0, smByDate = 1, smByRating = 2, smByUser = 3 };

// year * 100 + month of a date-time (days since 1899-12-30): 0 gives 189912.
int YearMonthKey(TDateTime value);

// The group of an item under a grouping mode; an unknown mode leaves the
// record empty.
TGroupeStruct GroupForItem(const TItemStruct &item, int groupMode);

// The default place of an image in the user sort order while the catalogue
// holds none: it follows the file date, with the row id as a fraction. The
// constants are single precision so that stored values keep comparing equal.
double DefaultSortValue(int32_t id, TDateTime dateTime);

// Text order of group keys and names: ASCII letters compared without regard
// to case, every other character by its code. Negative, 0 or positive.
int CompareTextAsciiCase(const QString &a, const QString &b);

// Order of two items inside a group under a sort mode, all ascending: by
// full path, by day of the file date (one day's images are equal), by rating
// or by the user's sort value. Negative, 0 or positive.
int CompareItemStructs(const TItemStruct &a, const TItemStruct &b, int sortMode);

} // namespace korvane

namespace korvane {

// The same order for any record that carries the four sort fields (the item
// record and the list's item data object), so both sort alike.
template <typename T> int CompareItemsBy(const T &a, const T &b, int sortMode)
{
    const auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (sortMode) {
    case smByName:
        return CompareTextAsciiCase(a.FullPath, b.FullPath);
    case smByDate:
        return sign(static_cast<long long>(a.DateTime), static_cast<long long>(b.DateTime));
    case smByRating:
        return sign(static_cast<int>(a.Rating), static_cast<int>(b.Rating));
    case smByUser:
        return sign(a.SortValue, b.SortValue);
    default:
        return 0;
    }
}

} // namespace korvane
