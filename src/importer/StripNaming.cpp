/*
 * Carries a group's paths and dates, with the other groups' captions, to RenameGroup and writes
 * the resulting names back to the records. The captions held by the grid stay as they are until
 * TStripModel::RefreshCaptions runs.
 */
#include "importer/StripNaming.h"

namespace korvane {

QString RenameStripGroup(TStripModel &model, TStripGroupDataObj *group, const TStripNaming &naming)
{
    const std::vector<TStripItemDataObj *> items = model.GroupItems(group);
    QList<TPatternItem> patternItems;
    patternItems.reserve(static_cast<qsizetype>(items.size()));
    for (const TStripItemDataObj *item : items)
        patternItems.append({item->Path, item->Date});

    TGroupNaming request;
    request.FilePattern = naming.FilePattern;
    request.GroupPattern = naming.GroupPattern;
    request.Root = naming.Root;
    request.Ascending = naming.Ascending;
    request.GroupIndex = model.IndexOfGroup(group);
    request.GroupCount = model.GroupCount();
    request.Progress = naming.Progress;
    for (int i = 0; i < model.GroupCount(); ++i) {
        // The group's own caption is left out, or it would count as taken when the group is named
        // again.
        if (model.Group(i) != group)
            request.OtherCaptions << model.Group(i)->Caption;
    }

    const TGroupNames names = RenameGroup(patternItems, request);
    for (size_t i = 0; i < items.size(); ++i) {
        // Names match items by index; an entry without a value leaves DestName as it was.
        if (names.ItemNames[i])
            items[i]->DestName = *names.ItemNames[i];
    }
    if (!items.empty())
        group->Caption = names.Caption;
    return group->Caption;
}

} // namespace korvane
