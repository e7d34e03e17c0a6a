#pragma once

#include "shared/ItemDataObj.h"
#include "shared/ItemStruct.h"
#include "shared/ThumbGridModel.h"

#include <QHash>
#include <QMultiHash>

namespace korvane {

// The items of the thumbnail list made from catalogue records, grouped by
// folder (or category), by month or by rating, ordered by the stored sort
// mode; with look-ups by catalogue id, key and file name.
class TPicaViewModel : public TThumbGridModel
{
    Q_OBJECT

public:
    explicit TPicaViewModel(QObject *parent = nullptr);

    int GroupMode() const { return m_groupMode; }
    int SortMode() const { return m_sortMode; }
    // Both store the mode and re-order the items at once.
    void SetGroupMode(int mode);
    void SetSortMode(int mode);

    TGroupeStruct GetGroupForItem(const TItemStruct &item) const { return GroupForItem(item, m_groupMode); }
    // With reuse, an existing group of the same id; otherwise (or without
    // one) a new group.
    TGridGroup *FindOrAddGroup(const TItemStruct &item, bool reuse);
    using TThumbGridModel::AddGroup;
    TGridGroup *AddGroup(const TGroupeStruct &group);
    using TThumbGridModel::AddItem;
    TGridItem *AddItem(const TItemStruct &item);
    // Gives an item new catalogue values; it moves to its new group or place.
    void UpdateItem(TGridItem *item, const TItemStruct &values);

    TGridGroup *FindGroupById(int id) const;
    // Keys compared without regard to the case of ASCII letters.
    TGridGroup *FindGroupByKey(const QString &key);
    TGridItem *FindGroupItemById(TGridGroup *group, int id);
    TGridItem *FindItemById(int id);
    // Exact, case-sensitive comparison with the item's file name.
    TGridItem *FindItemByFileName(const QString &fileName);
    bool DeleteItemById(int id);
    // With id -1 the group is looked up by key, else by id.
    void DeleteGroup(const QString &key, int id);
    using TThumbGridModel::DeleteGroup;

    static TItemDataObj *ItemData(const TGridItem *item);
    static TGroupeDataObj *GroupData(const TGridGroup *group);
    static TItemStruct ItemStructOf(const TGridItem *item);

    // The caption a new group shows, made from its record (the record's own
    // caption when none is set); the record keeps the caption as it came.
    using TCaptionFormatter = std::function<QString(const TGroupeStruct &)>;
    void SetCaptionFormatter(TCaptionFormatter formatter) { m_captionFormatter = std::move(formatter); }

signals:
    void ItemAdded(korvane::TGridItem *item);

private:
    void OnItemFreeing(TGridItem *item);
    void OnGroupFreeing(TGridGroup *group);

    TCaptionFormatter m_captionFormatter;
    int m_groupMode = gmByKeyField;
    int m_sortMode = smByName;
    QHash<int, TGridGroup *> m_groupsById;
    QMultiHash<int, TGridItem *> m_itemsById;
};

} // namespace korvane
