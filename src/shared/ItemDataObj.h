#pragma once

#include "shared/ItemStruct.h"
#include "shared/ThumbGridModel.h"

namespace korvane {

// The catalogue values of one thumbnail list item. The list owns it and frees
// it with the item.
class TItemDataObj : public TGridData
{
public:
    QString FullPath;
    QString FileName;
    int32_t Id = 0;
    int32_t ImageId = 0;
    int32_t VirtualId = 0;
    TDateTime DateTime = 0.0;
    int32_t Rating = 0;
    int32_t FolderId = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    QString Keywords;
    QString Camera;
    TDateTime ExifDateTime = 0.0;
    int32_t FileSize = 0;
    int32_t SafeId = 0;
    double SortValue = 0.0;
    bool Hot = false; // the mouse is over the item: the view draws its overlay buttons
};

// The group record of one thumbnail list group; owned by the list.
class TGroupeDataObj : public TGridData
{
public:
    QString Caption;
    QString Key;
    int32_t Id = 0;
};

std::unique_ptr<TItemDataObj> ItemStructToItemData(const TItemStruct &item);
// Fills the values the data object carries; the others keep what they had.
void ItemDataToItemStruct(const TItemDataObj &data, TItemStruct &item);

} // namespace korvane
