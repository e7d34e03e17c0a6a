/*
 * Keeps an in-memory tree of categories beside the catalogue and runs the commands that edit them.
 * Expanding a node reads its children; adding, deleting and renaming check their rules, write
 * through a short-lived helper and touch the nodes only after the write succeeded, while a move
 * writes the catalogue alone and leaves the nodes to Reload. Nodes hold no path: it is built from
 * the names up to the root, so it follows a rename at once. m_current points into the nodes, so
 * code that frees nodes has to move it out of them first.
 */
#include "browser/CategoryTree.h"

#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "shared/IntegerList.h"
#include "shared/ZQImgUtils.h"
#include "shared/ZQPolyDib.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <map>
#include <set>

namespace korvane {

namespace {

constexpr int k_IconSize = 16;

QString RootName()
{
    return QLatin1String(TDataBaseHelper::k_AlbumsRootKey);
}

QString JoinPath(const QString &parentPath, const QString &name)
{
    return parentPath + TDataBaseHelper::k_CategorySeparator + name;
}

QString LastComponent(const QString &path)
{
    // Index -1 takes the text after the last separator; a path without a separator comes back
    // whole.
    return path.section(TDataBaseHelper::k_CategorySeparator, -1);
}

// One category of a subtree being moved, read before anything is written.
struct TSubtreeRow
{
    int Id;
    int ParentId;
    QString Name;
};

// The category's descendants, parents before their children. A parent chain
// that loops back (a damaged catalogue) is read once.
std::vector<TSubtreeRow> ReadDescendants(const TDataBaseHelper &helper, int id)
{
    std::vector<TSubtreeRow> rows;
    // The starting category counts as seen but gets no row, since the caller already knows it. A
    // child's row is added when its parent is taken from the stack, by which time the parent's own
    // row is in place.
    std::set<int> seen{id};
    std::vector<int> pending{id};
    while (!pending.empty()) {
        const int parent = pending.back();
        pending.pop_back();
        auto q = helper.OpenVirtualFolders(parent, false);
        for (; !q->Eof(); q->Next()) {
            const int child = q->AsInteger("ID");
            if (!seen.insert(child).second)
                continue;
            rows.push_back({child, parent, q->AsString("NAME")});
            pending.push_back(child);
        }
    }
    return rows;
}

// The small picture of an image file is drawn on white, and its white is
// taken as the transparent colour, as category pictures have always been.
QImage WhiteAsTransparent(const QImage &picture)
{
    // The loop below reads each scan line as QRgb values, which needs this 32-bit format.
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // The mask drops the alpha byte, so pure white is cleared whatever its alpha. Near-white
        // such as 0xFFFEFEFE stays, because the match is exact.
        for (int x = 0; x < out.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == 0x00FFFFFFu)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return out;
}

} // namespace

TCategoryTree::TCategoryTree(TDbConnection *connection)
    : m_connection(connection ? connection : (DM ? DM->ArchDatabase() : nullptr)),
      m_root(std::make_unique<TCategoryNode>())
{
    m_root->ID = 0;
    m_root->ParentID = -1;
    m_root->ImageIndex = k_RootImage;
    m_root->Name = RootName();
    m_current = m_root.get();
    // Without a connection the model is a lone root with no pictures and no children.
    if (!m_connection)
        return;
    // Pictures come before the first expansion: MakeChild looks up each image index in m_iconMap,
    // and with that map still empty all first-level categories would get the default picture.
    LoadIcons();
    m_root->HasChildren = Helper().HasVirtualSubfolders(0);
    Expand(m_root.get());
}

TCategoryTree::~TCategoryTree() = default;

TDataBaseHelper TCategoryTree::Helper() const
{
    return TDataBaseHelper(m_connection);
}

QString TCategoryTree::GetNodePath(const TCategoryNode *node)
{
    QStringList names;
    for (; node; node = node->Parent)
        names.prepend(node->Name);
    return names.join(TDataBaseHelper::k_CategorySeparator);
}

std::vector<TCategoryNode *> TCategoryTree::Nodes() const
{
    std::vector<TCategoryNode *> nodes;
    std::vector<TCategoryNode *> pending{m_root.get()};
    while (!pending.empty()) {
        TCategoryNode *node = pending.back();
        pending.pop_back();
        nodes.push_back(node);
        // Children go onto the stack last to first, so the first is popped next and its subtree is
        // finished before its sibling. A root with children A and B, where A holds A1, gives root,
        // A, A1, B. The pointers last only until a node is freed.
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
            pending.push_back(it->get());
    }
    return nodes;
}

TCategoryNode *TCategoryTree::FindById(int id) const
{
    // Searches loaded nodes only: a category below a collapsed node yields null even when the
    // catalogue has it.
    for (TCategoryNode *node : Nodes())
        if (node->ID == id)
            return node;
    return nullptr;
}

std::unique_ptr<TCategoryNode> TCategoryTree::MakeChild(TCategoryNode *parent, int id, int iconId, const QString &name,
                                                        bool hasChildren) const
{
    auto child = std::make_unique<TCategoryNode>();
    child->ID = id;
    child->ParentID = parent->ID;
    child->Name = name;
    // -1 covers both an unknown icon and a stored row whose picture could not be decoded; either
    // way the node shows the default picture.
    const int index = IconIndexOf(iconId);
    child->ImageIndex = index == -1 ? k_CategoryImage : index;
    child->HasChildren = hasChildren;
    child->Parent = parent;
    return child;
}

void TCategoryTree::Expand(TCategoryNode *node)
{
    if (!node)
        return;
    // Dropping the old children first keeps a repeated expansion from listing them twice. It also
    // means that pointers to nodes below this one are invalid after the call.
    Collapse(node);
    TDataBaseHelper helper = Helper();
    struct TRow
    {
        int Id;
        int IconId;
        QString Name;
    };
    // All rows are gathered and the query is released before HasVirtualSubfolders is called for
    // each of them.
    std::vector<TRow> rows;
    {
        auto q = helper.OpenVirtualFolders(node->ID, false);
        for (; !q->Eof(); q->Next())
            rows.push_back({q->AsInteger("ID"), q->AsInteger("ICON_ID"), q->AsString("NAME")});
    }
    for (const TRow &row : rows)
        node->Children.push_back(MakeChild(node, row.Id, row.IconId, row.Name, helper.HasVirtualSubfolders(row.Id)));
    node->HasChildren = !node->Children.empty();
    node->Expanded = true;
}

void TCategoryTree::Collapse(TCategoryNode *node)
{
    if (!node)
        return;
    // IsInside counts a node as inside itself, hence the extra comparison. The move has to come
    // before clear(), which frees the whole subtree and would leave m_current dangling.
    // HasChildren keeps its value, so the node still shows that it can be opened.
    if (m_current != node && IsInside(m_current, node))
        m_current = node;
    node->Children.clear();
    node->Expanded = false;
}

bool TCategoryTree::IsInside(const TCategoryNode *node, const TCategoryNode *ancestor) const
{
    for (; node; node = node->Parent)
        if (node == ancestor)
            return true;
    return false;
}

void TCategoryTree::RemoveNode(TCategoryNode *node)
{
    TCategoryNode *parent = node->Parent;
    if (!parent)
        return;
    // Here the node itself counts too, because it is about to be freed along with everything below
    // it.
    if (IsInside(m_current, node))
        m_current = parent;
    auto &siblings = parent->Children;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                  [node](const std::unique_ptr<TCategoryNode> &n) { return n.get() == node; }),
                   siblings.end());
}

void TCategoryTree::Reload()
{
    TDataBaseHelper helper = Helper();
    // The structure is settled first, so that the flags are then read for the nodes that remain,
    // including collapsed ones.
    ReloadNode(helper, m_root.get());
    for (TCategoryNode *node : Nodes())
        node->HasChildren = helper.HasVirtualSubfolders(node->ID);
}

void TCategoryTree::ReloadNode(TDataBaseHelper &helper, TCategoryNode *node)
{
    // Collected first and removed afterwards, because RemoveNode erases from the very vector being
    // walked. The lookup goes by path, not by ID: a category moved from A to B is no longer found
    // at its old path, leaves A, and turns up under B if B is expanded.
    std::vector<TCategoryNode *> gone;
    for (const auto &child : node->Children)
        if (helper.GetVirtualFolderByPath(GetNodePath(child.get())).Id == -1)
            gone.push_back(child.get());
    for (TCategoryNode *child : gone)
        RemoveNode(child);

    // A collapsed node gets no new children here; Expand will read them all when it is opened.
    if (node->Expanded) {
        const QStringList paths = helper.GetVirtualFolderChildPaths(node->ID);
        QStringList present;
        for (const auto &child : node->Children)
            present.append(GetNodePath(child.get()));
        for (const QString &path : paths) {
            if (present.contains(path))
                continue;
            const TVirtualFolderRef ref = helper.GetVirtualFolderByPath(path);
            if (ref.Id == -1)
                continue;
            node->Children.push_back(
                MakeChild(node, ref.Id, ref.IconId, LastComponent(path), helper.HasVirtualSubfolders(ref.Id)));
        }
        // New children take their place in the catalogue's order.
        std::stable_sort(node->Children.begin(), node->Children.end(),
                         [&paths](const std::unique_ptr<TCategoryNode> &a, const std::unique_ptr<TCategoryNode> &b) {
                             // A child ranks by its position in the catalogue's list. With paths
                             // A, B, C and nodes A, C plus the newly appended B, the ranks 0, 2, 1
                             // sort to A, B, C.
                             return paths.indexOf(GetNodePath(a.get())) < paths.indexOf(GetNodePath(b.get()));
                         });
    }
    // Children made just now are visited as well, but they are collapsed and empty, so nothing
    // happens to them.
    for (const auto &child : node->Children)
        ReloadNode(helper, child.get());
}

TCategoryNode *TCategoryTree::SelectPath(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    TCategoryNode *found = nullptr;
    std::vector<TCategoryNode *> pending{m_root.get()};
    while (!pending.empty()) {
        TCategoryNode *node = pending.back();
        pending.pop_back();
        const QString nodePath = GetNodePath(node);
        if (nodePath == path) {
            found = node;
            break;
        }
        // Only the categories on the way are opened: a path is inside another
        // when it continues it after a separator.
        if (!path.startsWith(nodePath + TDataBaseHelper::k_CategorySeparator))
            continue;
        // A node that is already open is left alone, since expanding it again would free its
        // children and whatever the caller still points to.
        if (!node->Expanded)
            Expand(node);
        // All children are pushed and the wrong ones fall out at the prefix test: on the way to
        // "Trips", a sibling "Trip" fails because the separator does not follow its name.
        for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
            pending.push_back(it->get());
    }
    // On failure the current node stays as it was, though nodes opened during the search remain
    // open. m_currentPath is left to NodeChanged.
    if (found)
        m_current = found;
    return found;
}

bool TCategoryTree::NodeChanged(TCategoryNode *node)
{
    if (!node)
        return false;
    // The node is current even when its report is dropped: the commands act
    // on the node the user sees chosen.
    m_current = node;
    // Only the root's path is its name; a category that happens to be called
    // like the root's key is still announced.
    if (node->IsRoot() && m_currentPath == node->Name) {
        // Clearing the path makes the next report of the root count as new: three in a row return
        // true, false, true. CurrentPath is empty after a dropped report.
        m_currentPath.clear();
        return false;
    }
    m_currentPath = GetNodePath(node);
    return true;
}

QStringList TCategoryTree::ChildNames(const TDataBaseHelper &helper, int parentId, int leaveOutId)
{
    // Names come from the catalogue rather than the nodes, so the check also holds for a collapsed
    // parent. A leaveOutId of -1 keeps all names.
    QStringList names;
    auto q = helper.OpenVirtualFolders(parentId, false);
    for (; !q->Eof(); q->Next())
        if (q->AsInteger("ID") != leaveOutId)
            names.append(q->AsString("NAME"));
    return names;
}

TCategoryEditResult TCategoryTree::AddCategory(int mode, const QString &typedName)
{
    TCategoryEditResult result;
    const QString name = CleanCategoryName(typedName);
    TCategoryNode *parent = m_current ? m_current : m_root.get();
    // The root has no parent, so with the root current both modes add a child to it.
    if (mode == 0 && parent->Parent)
        parent = parent->Parent;
    TDataBaseHelper helper = Helper();
    const TCategoryNameFault fault = CheckCategoryName(name, ChildNames(helper, parent->ID, -1));
    if (fault != cnOk) {
        // The key is empty for an empty name, so the caller sees neither success nor an error to
        // show.
        result.MessageKey = CategoryNameFaultKey(fault);
        return result;
    }
    const int id = helper.AddVirtualFolder(parent->ID, name, JoinPath(GetNodePath(parent), name));
    if (id == 0)
        return result;
    result.Done = true;
    // Expanding reads the new category together with its siblings, so adding a node by hand as
    // well would duplicate it. In this case the result names the parent and the current node does
    // not change.
    if (!parent->Expanded) {
        Expand(parent);
        result.Node = parent;
        return result;
    }
    // The new node goes last whatever the catalogue's order; a later Reload sorts it into place.
    parent->Children.push_back(MakeChild(parent, id, -1, name, false));
    parent->HasChildren = true;
    m_current = parent->Children.back().get();
    result.Node = m_current;
    return result;
}

QString TCategoryTree::DeleteRefusal(const TCategoryNode *node) const
{
    if (!node || node->IsRoot())
        return QStringLiteral("mess_delete_root_category");
    // Asks the catalogue, because the node's HasChildren flag may be out of date.
    if (Helper().HasVirtualSubfolders(node->ID))
        return QStringLiteral("mess_delete_virtual_folder_err");
    return {};
}

TCategoryNode *TCategoryTree::PreviousInTreeOrder(const TCategoryNode *node) const
{
    const std::vector<TCategoryNode *> nodes = Nodes();
    const auto at = std::find(nodes.begin(), nodes.end(), node);
    // The root, or a node not in the tree, has no predecessor. For a first child the predecessor
    // is its parent.
    return at == nodes.begin() || at == nodes.end() ? nullptr : *(at - 1);
}

TCategoryEditResult TCategoryTree::DeleteCategory(TCategoryNode *node)
{
    TCategoryEditResult result;
    result.MessageKey = DeleteRefusal(node);
    if (!result.MessageKey.isEmpty())
        return result;
    const int index = node->IndexInParent();
    // Chosen while the node is still in place. Index 2 gives the sibling at 1; index 0 gives the
    // parent. Neither lies in the subtree being freed, so the pointer outlives RemoveNode.
    TCategoryNode *next =
        index > 0 ? node->Parent->Children[static_cast<size_t>(index) - 1].get() : PreviousInTreeOrder(node);
    TDataBaseHelper helper = Helper();
    // The check and the delete in one transaction: a sub-category added in
    // between would be left without its parent.
    const bool deleted = helper.Write([&] {
        if (helper.HasVirtualSubfolders(node->ID))
            return false;
        return helper.DeleteVirtualFolder(node->ID);
    });
    if (!deleted)
        return result;
    // Saved now because RemoveNode frees the node, and node->Parent can't be read after that.
    TCategoryNode *parent = node->Parent;
    RemoveNode(node);
    parent->HasChildren = !parent->Children.empty();
    m_current = next ? next : parent;
    result.Done = true;
    result.Node = m_current;
    return result;
}

TCategoryEditResult TCategoryTree::RenameCategory(TCategoryNode *node, const QString &typedName)
{
    TCategoryEditResult result;
    if (!node || node->IsRoot())
        return result;
    const QString name = CleanCategoryName(typedName);
    if (name == node->Name)
        return result;
    TDataBaseHelper helper = Helper();
    // The node's own ID is left out, so its present name does not count as taken.
    const TCategoryNameFault fault = CheckCategoryName(name, ChildNames(helper, node->Parent->ID, node->ID));
    if (fault != cnOk) {
        result.MessageKey = CategoryNameFaultKey(fault);
        return result;
    }
    // Has to be built before node->Name changes, as the path is made from the names.
    const QString oldPath = GetNodePath(node);
    helper.RenameVirtualFolder(node->ID, oldPath, name);
    // Success is judged by reading the path back. The node takes its new name only when the
    // catalogue holds the expected path; otherwise the tree keeps showing the old one.
    if (helper.GetVirtualFolderPath(node->ID) != JoinPath(GetNodePath(node->Parent), name))
        return result;
    node->Name = name;
    result.Done = true;
    result.Node = node;
    return result;
}

bool TCategoryTree::CanDropCategory(int categoryId, int targetId) const
{
    return CanDropCategory(Helper(), categoryId, targetId);
}

bool TCategoryTree::CanDropCategory(const TDataBaseHelper &helper, int categoryId, int targetId)
{
    if (categoryId <= 0)
        return false;
    // Up from the target to the root: the dragged category must not be met.
    // A chain that loops (a damaged catalogue) is refused as well.
    std::set<int> seen;
    // With 3 inside 2 and 2 inside 1, dropping 2 onto 3 walks 3, 2 and is refused, while dropping
    // 3 onto 1 walks 1, 0 and is allowed. Target 0 skips the loop, so the root accepts any
    // category.
    for (int id = targetId; id > 0; id = helper.GetVirtualFolderParent(id)) {
        if (id == categoryId || !seen.insert(id).second)
            return false;
    }
    return true;
}

TCategoryEditResult TCategoryTree::MoveCategory(int categoryId, int targetId)
{
    TDataBaseHelper helper = Helper();
    return MoveCategory(helper, categoryId, targetId);
}

TCategoryEditResult TCategoryTree::MoveCategory(TDataBaseHelper &helper, int categoryId, int targetId)
{
    TCategoryEditResult result;
    if (!CanDropCategory(helper, categoryId, targetId)) {
        result.MessageKey = QStringLiteral("mess_category_into_itself");
        return result;
    }
    const QString oldPath = helper.GetVirtualFolderPath(categoryId);
    const QString targetPath = targetId == 0 ? RootName() : helper.GetVirtualFolderPath(targetId);
    // A category or target without a path, or a category already under the target, ends quietly:
    // not done, and no message.
    if (oldPath.isEmpty() || targetPath.isEmpty() || helper.GetVirtualFolderParent(categoryId) == targetId)
        return result;
    const QString name = LastComponent(oldPath);
    if (CheckCategoryName(name, ChildNames(helper, targetId, categoryId)) == cnTaken) {
        result.MessageKey = CategoryNameFaultKey(cnTaken);
        return result;
    }
    const std::vector<TSubtreeRow> below = ReadDescendants(helper, categoryId);
    // Every path of the subtree follows its category, or none does.
    result.Done = helper.Write([&] {
        std::map<int, QString> paths{{categoryId, JoinPath(targetPath, name)}};
        if (!helper.MoveVirtualFolder(categoryId, targetId, paths[categoryId]))
            return false;
        for (const TSubtreeRow &row : below) {
            // Relies on parents preceding children in below: the parent's new path must already be
            // in the map, or operator[] would insert an empty one and the child's path would lose
            // its beginning. Descendants keep their ParentId; only their paths change.
            paths[row.Id] = JoinPath(paths[row.ParentId], row.Name);
            if (!helper.MoveVirtualFolder(row.Id, row.ParentId, paths[row.Id]))
                return false;
        }
        return true;
    });
    return result;
}

int TCategoryTree::AddFilesToCategory(const QStringList &files, const TCategoryNode *node)
{
    if (!node || node->IsRoot())
        return 0;
    TDataBaseHelper helper = Helper();
    const QString path = GetNodePath(node);
    int members = 0;
    // Files that could not be added, reported as -1, are left out of the count and do not stop the
    // rest.
    for (const QString &file : files)
        if (helper.AddItemToVirtualFolder(file, path, -1, -1) != -1)
            ++members;
    return members;
}

void TCategoryTree::AddItemsToCategories(const TIntegerList &itemIds, const TIntegerList &categoryIds)
{
    TDataBaseHelper helper = Helper();
    helper.Write([&] {
        // Category IDs of 0 or less are skipped: two items with categories 0, 4 and 7 make four
        // calls.
        for (int i = 0; i < itemIds.Count(); ++i)
            for (int c = 0; c < categoryIds.Count(); ++c)
                if (categoryIds.GetId(c) > 0)
                    helper.AddItemToVirtualFolder(QString(), QString(), categoryIds.GetId(c), itemIds.GetId(i));
        return true;
    });
}

// --- category pictures ----------------------------------------------------

void TCategoryTree::LoadIcons()
{
    // Starting empty lets the pictures be read again without duplicates. Existing nodes keep the
    // ImageIndex they have until they are made anew by an expansion.
    m_iconMap.clear();
    m_iconImages.clear();
    if (!m_connection)
        return;
    TDataBaseHelper helper = Helper();
    auto q = helper.OpenIcons();
    for (; !q->Eof(); q->Next()) {
        const int id = q->AsInteger("ID");
        const QByteArray blob = q->AsBlob("BITMAP");
        const QImage picture = blob.isEmpty() ? QImage() : QImage::fromData(blob);
        if (picture.isNull()) {
            m_iconMap.emplace_back(-1, id);
            continue;
        }
        // A picture's index is its position in m_iconImages plus 2, so an unusable row must not
        // use up a number. Rows 5, 6 and 7 with 6 unusable give the pairs (2, 5), (-1, 6), (3, 7).
        m_iconMap.emplace_back(k_FirstIconIndex + static_cast<int>(m_iconImages.size()), id);
        m_iconImages.append(picture);
    }
}

int TCategoryTree::IconIndexOf(int iconId) const
{
    for (const auto &[index, id] : m_iconMap)
        if (id == iconId)
            return index;
    return -1;
}

QImage TCategoryTree::IconImage(int index) const
{
    // Indexes 0 and 1 belong to the frame and become negative here, so they return a null image,
    // as does -1.
    const int at = index - k_FirstIconIndex;
    return at >= 0 && at < m_iconImages.size() ? m_iconImages.at(at) : QImage();
}

bool TCategoryTree::IsPngFile(const QString &fileName)
{
    // Goes by the last extension in any letter case, not by the file's content.
    return QFileInfo(fileName).suffix().toLower() == QLatin1String("png");
}

QImage TCategoryTree::MakeCategoryIcon(const QString &fileName)
{
    if (IsPngFile(fileName))
        return QImage(fileName);
    TPolyDib dib;
    if (!dib.LoadThumbnail(fileName, k_IconSize, k_IconSize) || dib.Picture().isNull())
        return {};
    QImage icon(k_IconSize, k_IconSize, QImage::Format_ARGB32);
    // Whatever the thumbnail does not cover stays white and so ends up transparent.
    icon.fill(Qt::white);
    {
        // The inner scope ends the painter before the icon's pixels are read.
        QPainter painter(&icon);
        const QImage &thumb = dib.Picture();
        painter.drawImage(FitRect(thumb.width(), thumb.height(), icon.rect(), true, 0), thumb);
    }
    return WhiteAsTransparent(icon);
}

bool TCategoryTree::ChangeCategoryIcon(const QString &fileName)
{
    // The root is no category: a picture stored for it would show nowhere.
    if (!m_current || m_current->IsRoot())
        return false;
    QByteArray png;
    QImage picture;
    if (IsPngFile(fileName)) {
        // A PNG file is stored as it is.
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        png = file.readAll();
        // Decoding provides the picture to show and also proves the bytes usable: a file that is
        // PNG in name only gives a null picture and is refused below before anything is stored.
        picture = QImage::fromData(png, "PNG");
    } else {
        picture = MakeCategoryIcon(fileName);
        QBuffer buffer(&png);
        // A null picture skips the encoding and is turned away by the next check.
        if (!picture.isNull() && (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")))
            return false;
    }
    if (picture.isNull())
        return false;
    // The catalogue is written first, so a failed write leaves the picture lists and the node
    // untouched.
    const int iconId = Helper().AddVirtualFolderIcon(m_current->ID, png);
    if (iconId == 0)
        return false;
    // Taken before the append: with three pictures loaded the new one gets index 5. Nothing is
    // removed from the list, so indexes held by other nodes stay valid.
    const int index = k_FirstIconIndex + static_cast<int>(m_iconImages.size());
    m_iconImages.append(picture);
    m_iconMap.emplace_back(index, iconId);
    m_current->ImageIndex = index;
    return true;
}

} // namespace korvane
