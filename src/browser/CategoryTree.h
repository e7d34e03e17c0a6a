#pragma once

#include "browser/CategoryName.h"
#include "browser/CategoryNode.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace korvane {

class TDataBaseHelper;
class TDbConnection;
class TIntegerList;

// What a category command did: whether the catalogue changed, and the
// language key of an error to show (empty when there is none).
struct TCategoryEditResult
{
    bool Done = false;
    QString MessageKey;
    TCategoryNode *Node = nullptr; // the node the command made or moved to
};

// The category tree without widgets: its nodes, the current node, the
// category pictures, and the rules of the commands that add, rename, delete
// and move categories and put images into them. The category frame owns one
// and mirrors it in its tree control; the frame asks the questions, the model
// decides and writes. Every piece of catalogue work runs on a helper made for
// it on the model's connection and dropped after it.
class TCategoryTree
{
public:
    // Pictures 0 and 1 of the image list are the frame's own (the root, a
    // category without a picture); category pictures follow them.
    static constexpr int k_RootImage = 0;
    static constexpr int k_CategoryImage = 1;
    static constexpr int k_FirstIconIndex = 2;

    // On the data module's connection unless one is given (tests). The root
    // is made, current, and expanded.
    explicit TCategoryTree(TDbConnection *connection = nullptr);
    ~TCategoryTree();
    TCategoryTree(const TCategoryTree &) = delete;
    TCategoryTree &operator=(const TCategoryTree &) = delete;

    TCategoryNode *Root() const { return m_root.get(); }
    TCategoryNode *Current() const { return m_current; }
    void SetCurrent(TCategoryNode *node) { m_current = node; }
    QString CurrentPath() const { return m_currentPath; }

    // The names from the root down joined by the separator; every path begins
    // with the root's key. Empty for no node.
    static QString GetNodePath(const TCategoryNode *node);
    // Every node in tree order (the root first).
    std::vector<TCategoryNode *> Nodes() const;
    TCategoryNode *FindById(int id) const;

    // Reads the node's child categories afresh, in their order.
    void Expand(TCategoryNode *node);
    // Frees the node's children; a current node among them gives way to it.
    void Collapse(TCategoryNode *node);
    // Brings the nodes in line with the catalogue: gone categories leave,
    // new children of expanded nodes arrive, children flags are read again.
    void Reload();
    // Expands the nodes on the way to the category of that full path and
    // makes it current; the node, or null when there is none.
    TCategoryNode *SelectPath(const QString &path);
    // The tree reports a new current node: true when the change is to be
    // announced. Two reports of the root in a row announce it once.
    bool NodeChanged(TCategoryNode *node);

    // mode 1 adds a child of the current node, mode 0 a sibling (a child when
    // the root is current). The name is cleaned first; an empty one does nothing.
    TCategoryEditResult AddCategory(int mode, const QString &typedName);
    // The error key that forbids deleting the node (the root, a category with
    // sub-categories); empty when it may go.
    QString DeleteRefusal(const TCategoryNode *node) const;
    // Deletes the category and its node; the previous sibling, else the
    // previous node in tree order, becomes current. Its images stay in the
    // catalogue and in their other categories.
    TCategoryEditResult DeleteCategory(TCategoryNode *node);
    TCategoryEditResult RenameCategory(TCategoryNode *node, const QString &typedName);

    // Whether the category may be dropped onto the target category (0 the
    // root): never onto itself or one of its own sub-categories, where a
    // recursive move or copy would not end. Drag-over and drop both ask this.
    bool CanDropCategory(int categoryId, int targetId) const;
    static bool CanDropCategory(const TDataBaseHelper &helper, int categoryId, int targetId);
    // Moves the category with its sub-categories under the target; the
    // catalogue only (Reload brings the nodes along). All or nothing.
    TCategoryEditResult MoveCategory(int categoryId, int targetId);
    static TCategoryEditResult MoveCategory(TDataBaseHelper &helper, int categoryId, int targetId);

    // Puts the catalogued files into the category of the node; how many of
    // them are members afterwards.
    int AddFilesToCategory(const QStringList &files, const TCategoryNode *node);
    // Every item into every category (the root is no category), without
    // second memberships; in one transaction.
    void AddItemsToCategories(const TIntegerList &itemIds, const TIntegerList &categoryIds);

    // --- category pictures --------------------------------------------------
    // Reads every stored picture; a row without a usable picture is kept with
    // index -1, so its categories show picture 1.
    void LoadIcons();
    // The image-list index of the stored picture, -1 when none.
    int IconIndexOf(int iconId) const;
    // Category pictures by image-list index (from k_FirstIconIndex on).
    const QList<QImage> &IconImages() const { return m_iconImages; }
    QImage IconImage(int index) const;
    // The picture a file gives a category: a PNG file as it is; any other
    // image reduced to 16 x 16 on white, white made transparent. Null when
    // the file cannot be read.
    static QImage MakeCategoryIcon(const QString &fileName);
    static bool IsPngFile(const QString &fileName);
    // Stores the file's picture for the current category and shows it there.
    bool ChangeCategoryIcon(const QString &fileName);

private:
    TDataBaseHelper Helper() const;
    std::unique_ptr<TCategoryNode> MakeChild(TCategoryNode *parent, int id, int iconId, const QString &name,
                                             bool hasChildren) const;
    void ReloadNode(TDataBaseHelper &helper, TCategoryNode *node);
    void RemoveNode(TCategoryNode *node);
    bool IsInside(const TCategoryNode *node, const TCategoryNode *ancestor) const;
    TCategoryNode *PreviousInTreeOrder(const TCategoryNode *node) const;
    static QStringList ChildNames(const TDataBaseHelper &helper, int parentId, int leaveOutId);

    TDbConnection *m_connection;
    std::unique_ptr<TCategoryNode> m_root;
    TCategoryNode *m_current = nullptr;
    QString m_currentPath;
    // Pairs (image-list index, ICONS id) in the order read.
    std::vector<std::pair<int, int>> m_iconMap;
    QList<QImage> m_iconImages;
};

} // namespace korvane
