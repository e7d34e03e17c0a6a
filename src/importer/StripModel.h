#pragma once

#include "importer/StripItemData.h"
#include "shared/ThumbGridModel.h"

#include <QHash>
#include <QString>

#include <limits>
#include <memory>
#include <vector>

namespace korvane {

// The items and groups of the importer's strip: the grid model the strip view
// shows, so that there is one list of pictures and nothing to keep in step.
// Each grid group carries its group record, each grid item its picture record
// and the check mark; the grid frees a record together with its item (and
// tells the view through ItemFreeing). Without a view it serves the scan, the
// series grouping, the names and the copy run headless.
class TStripModel : public TThumbGridModel
{
    Q_OBJECT

public:
    explicit TStripModel(QObject *parent = nullptr);

    // New items are left unchecked while this is on (the regroup turns it on
    // and puts the remembered marks back itself).
    void SetIgnoreMarks(bool ignore) { m_ignoreMarks = ignore; }
    bool IgnoreMarks() const { return m_ignoreMarks; }

    // With search, the group goes before the first group that lies wholly at
    // or after it (ascending) or wholly at or before it (newest first), else
    // at the end. Without search it goes to the end when ascending, else to
    // the front.
    TStripGroupDataObj *AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending);
    // A group spanning the two dates (in either order), added as above.
    TStripGroupDataObj *AddTimeGroup(const QString &caption, const QString &path, TDateTime a, TDateTime b, bool search,
                                     bool ascending);
    // Appends the item to the group, or when sorted puts it before the
    // group's first item with a later date. The item's group reference
    // becomes the group; it is checked unless marks are ignored. Its caption
    // is its destination name.
    TStripItemDataObj *AddItem(TStripGroupDataObj *group, std::unique_ptr<TStripItemDataObj> item, bool sorted);
    // The group's time range becomes that of its items' dates.
    void UpdateGroupTimes(TStripGroupDataObj *group);
    // Group times are changed here, not on the record, so that the placing
    // of later groups sees them.
    void SetGroupTimes(TStripGroupDataObj *group, TDateTime minTime, TDateTime maxTime);
    // Records renamed in place (destination names, group captions) show
    // their new names.
    void RefreshCaptions();

    void ClearItems();
    // Removes the item with exactly this path; false when there is none.
    bool RemoveItemByFile(const QString &path);
    // Removes a group with its items.
    void RemoveGroup(TStripGroupDataObj *group);
    void RemoveEmptyGroups();

    TStripGroupDataObj *Group(int index);
    TStripGroupDataObj *Group(int index) const;
    int IndexOfGroup(const TStripGroupDataObj *group) const;
    // The group's items in their order in the strip.
    std::vector<TStripItemDataObj *> GroupItems(const TStripGroupDataObj *group) const;
    // Every item, group by group, in the order the strip shows them.
    std::vector<TStripItemDataObj *> Items() const;
    bool IsEmpty() const { return ItemCount() == 0; }
    TStripItemDataObj *FindItem(const QString &path) const;

    bool IsChecked(const TStripItemDataObj *item) const;
    using TThumbGridModel::SetChecked;
    void SetChecked(const TStripItemDataObj *item, bool checked);

    // The records a grid item or group carries (none for a foreign one).
    static TStripItemDataObj *ItemData(const TGridItem *item);
    static TStripGroupDataObj *GroupData(const TGridGroup *group);
    // The grid item or group of a record of this strip, or none (a copy of
    // a record has none).
    TGridItem *GridItem(const TStripItemDataObj *item) const;
    TGridGroup *GridGroup(const TStripGroupDataObj *group) const;

private:
    class TItemRecord;
    class TGroupRecord;

    void WidenBounds(const TStripGroupDataObj &group);
    void RecomputeBounds();
    // The grid keeps its order lazily; reading it is no change of the strip.
    TThumbGridModel &Grid() const { return const_cast<TStripModel &>(*this); }

    bool m_ignoreMarks = false;
    // Bounds over all groups (never tighter than the truth): no group starts
    // after the first, none ends before the second.
    TDateTime m_greatestMinTime = -std::numeric_limits<TDateTime>::infinity();
    TDateTime m_leastMaxTime = std::numeric_limits<TDateTime>::infinity();
    // Each record's grid group, so that adding to any group is one look-up.
    QHash<const TStripGroupDataObj *, TGridGroup *> m_gridGroups;
    // Items by source path, for the loader's results and the folder watch
    // that name a file; an entry leaves with its item.
    QHash<QString, TGridItem *> m_byPath;
};

} // namespace korvane
