#pragma once

#include "shared/ItemStruct.h"
#include "shared/PicaViewModel.h"
#include "shared/widgets/ItemDataObj.h"
#include "shared/widgets/ThumbGrid.h"

#include <QHash>
#include <QMultiHash>

namespace korvane {

// The thumbnail list of the browser: the view of a TPicaViewModel (items made
// from catalogue records, grouped and ordered by the stored modes). The
// browser's thumbnail view owns one and fills it.
class TCustomPicaView : public TThumbGrid
{
    Q_OBJECT

public:
    // What the view shows, set by the browser's fills.
    enum TViewKind : uint8_t { vkFolder = 0, vkCategory = 1, vkDate = 2, vkSearch = 3, vkSafe = 4, vkRating = 5 };

    explicit TCustomPicaView(QWidget *parent = nullptr);

    TPicaViewModel &PicaModel() { return static_cast<TPicaViewModel &>(Model()); }

    uint8_t ViewKind = vkFolder;
    QString CurrentPath() const { return m_currentPath; }
    void SetCurrentPath(const QString &path) { m_currentPath = path; }
    int GroupMode() const { return PicaModelOf().GroupMode(); }
    int SortMode() const { return PicaModelOf().SortMode(); }
    // Both store the mode and re-order the items at once.
    void SetGroupMode(int mode);
    void SetSortMode(int mode);

    TGroupeStruct GetGroupForItem(const TItemStruct &item) const { return PicaModelOf().GetGroupForItem(item); }
    // With reuse, an existing group of the same id; otherwise (or without
    // one) a new group.
    TGridGroup *FindOrAddGroup(const TItemStruct &item, bool reuse);
    using TThumbGrid::AddGroup;
    TGridGroup *AddGroup(const TGroupeStruct &group);
    using TThumbGrid::AddItem;
    TGridItem *AddItem(const TItemStruct &item);
    // Gives an item new catalogue values; it moves to its new group or place.
    void UpdateItem(TGridItem *item, const TItemStruct &values);

    TGridGroup *FindGroupById(int id) const;
    // Keys compared without regard to the case of ASCII letters.
    TGridGroup *FindGroupByKey(const QString &key) const;
    TGridItem *FindGroupItemById(TGridGroup *group, int id);
    TGridItem *FindItemById(int id);
    // Exact, case-sensitive comparison with the item's file name.
    TGridItem *FindItemByFileName(const QString &fileName);
    bool DeleteItemById(int id);
    // With id -1 the group is looked up by key, else by id.
    void DeleteGroup(const QString &key, int id);
    using TThumbGrid::DeleteGroup;

    static TItemDataObj *ItemData(const TGridItem *item);
    static TGroupeDataObj *GroupData(const TGridGroup *group);
    TItemStruct ItemStructOf(const TGridItem *item) const;

signals:
    void ItemAdded(korvane::TGridItem *item);

protected:
    void enterEvent(QEnterEvent *event) override;

private:
    const TPicaViewModel &PicaModelOf() const { return static_cast<const TPicaViewModel &>(Model()); }

    QString m_currentPath;
};

// The list as the windows place it.
class TPicaView : public TCustomPicaView
{
    Q_OBJECT

public:
    using TCustomPicaView::TCustomPicaView;
};

} // namespace korvane
