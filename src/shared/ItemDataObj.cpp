/*
 * Copies catalogue values field by field between the plain item record and the list's data object.
 * A field added to both types has to be added to both functions to survive the round trip.
 */
#include "shared/ItemDataObj.h"

namespace korvane {

// The caller owns the new object. Hot has no counterpart in the record and starts false.
std::unique_ptr<TItemDataObj> ItemStructToItemData(const TItemStruct &item)
{
    auto data = std::make_unique<TItemDataObj>();
    data->FullPath = item.FullPath;
    data->FileName = item.FileName;
    data->Id = item.Id;
    data->ImageId = item.ImageId;
    data->VirtualId = item.VirtualId;
    data->DateTime = item.DateTime;
    data->Rating = item.Rating;
    data->FolderId = item.FolderId;
    data->Width = item.Width;
    data->Height = item.Height;
    data->Keywords = item.Keywords;
    data->Camera = item.Camera;
    data->ExifDateTime = item.ExifDateTime;
    data->FileSize = item.FileSize;
    data->SafeId = item.SafeId;
    data->SortValue = item.SortValue;
    return data;
}

void ItemDataToItemStruct(const TItemDataObj &data, TItemStruct &item)
{
    item.FullPath = data.FullPath;
    item.FileName = data.FileName;
    item.Id = data.Id;
    item.ImageId = data.ImageId;
    item.VirtualId = data.VirtualId;
    item.DateTime = data.DateTime;
    // The record's rating is 16 bits wide against 32 here; the ratings 0 to 5 fit.
    item.Rating = static_cast<int16_t>(data.Rating);
    item.FolderId = data.FolderId;
    item.Width = data.Width;
    item.Height = data.Height;
    item.Keywords = data.Keywords;
    item.Camera = data.Camera;
    item.ExifDateTime = data.ExifDateTime;
    item.FileSize = data.FileSize;
    item.SafeId = data.SafeId;
    item.SortValue = data.SortValue;
}

} // namespace korvane
