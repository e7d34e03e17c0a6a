#pragma once

#include "browser/CategoryTree.h"
#include "shared/widgets/ParentFrame.h"

#include <QIcon>
#include <QList>

#include <functional>

class QAction;
class QDragMoveEvent;
class QDropEvent;
class QMenu;
class QMimeData;
class QTreeWidgetItem;

namespace korvane {

class TCategoryTreeWidget;
class TDbConnection;

// The category tree as each browser panel and the set-category dialog show
// it: the tree control over a TCategoryTree, its pop-up menu of category
// commands, the pictures of the categories and the drag and drop of
// categories and files. The frame asks the user; the model decides and
// writes the catalogue.
class TFrVirtualFolders : public TFrParent
{
    Q_OBJECT

public:
    // A dragged category carries its decimal id in this format.
    static constexpr const char *k_CategoryMimeType = "application/x-korvane-category";
    // The rating tree's drags never land here.
    static constexpr const char *k_RatingTreeName = "VSTRating";

    // On the data module's connection unless one is given (tests).
    explicit TFrVirtualFolders(QWidget *parent = nullptr, TDbConnection *connection = nullptr);
    ~TFrVirtualFolders() override;

    void Localize() override;

    TCategoryTree &Tree() { return m_tree; }
    QString GetNodePath(const TCategoryNode *node) const { return TCategoryTree::GetNodePath(node); }
    TCategoryNode *CurrentNode() const { return m_tree.Current(); }
    QString CurrentPath() const { return GetNodePath(m_tree.Current()); }
    // The categories of the selected nodes, in the order they were selected.
    QList<int> SelectedIds() const;

    void Reload();
    void SelectPath(const QString &path);
    // 0 add a sibling, 1 add a sub-category, 2 delete, 3 rename.
    void EditCategory(int mode);
    void miAddSubClick();
    void miEditIconClick();
    void SetMultiSelect(bool multi);

    // A browser panel puts its own drop handling in place of the frame's,
    // which adds dropped files to the category under the drop point.
    using TDropHandler = std::function<void(QDropEvent *, TCategoryNode *)>;
    void SetDropHandler(TDropHandler handler) { m_dropHandler = std::move(handler); }

    QTreeWidgetItem *ItemOf(const TCategoryNode *node) const;
    TCategoryNode *NodeOf(const QTreeWidgetItem *item) const;
    QIcon LargeImage(int index) const;

    TCategoryTreeWidget *VST;
    QMenu *pmVFolders;
    QAction *miAddSub;
    QAction *miEdit;
    QAction *miDelete;
    QAction *N1;
    QAction *miEditIcon;

signals:
    // The current category changed (the frame is the sender).
    void OnCategoryChange(korvane::TFrVirtualFolders *sender);
    // This frame changed the categories; the main window reloads every
    // category tree.
    void CategoriesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SyncTree();
    void FillChildren(QTreeWidgetItem *item, TCategoryNode *node);
    QTreeWidgetItem *MakeItem(TCategoryNode *node);
    void SelectCurrent(bool announce);
    void BuildImages();
    void AfterChange(const TCategoryEditResult &result, bool announce);
    void ShowError(const QString &key);

    void AddCategory(int mode);
    void DeleteCategory();
    void RenameCategory();

    void VSTChange(QTreeWidgetItem *current);
    void VSTExpanding(QTreeWidgetItem *item);
    void VSTCollapsed(QTreeWidgetItem *item);
    void VSTSelectionChanged();
    void VSTContextPopup(const QPoint &pos);
    QMimeData *VSTRenderOLEData(const QList<QTreeWidgetItem *> &items) const;
    void VSTDragOver(QDragMoveEvent *event, QTreeWidgetItem *target);
    void VSTDragDrop(QDropEvent *event, QTreeWidgetItem *target);

    TCategoryTree m_tree;
    QList<QIcon> m_largeImages;
    TDropHandler m_dropHandler;
    QList<int> m_selectionOrder;
    bool m_syncing = false;
};

} // namespace korvane
