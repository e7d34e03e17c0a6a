/*
 * Keeps a tree of nodes below an invisible root and fills it lazily: InitTree creates the top
 * level, Expand lists one node's children and Collapse frees them. m_current is a plain pointer
 * into that tree, so code that frees nodes must also move or clear it. Added folders whose
 * children are unknown go out through QueueFolderCheck, which must be set before InitTree if the
 * first folders are to be checked. Answers return to FolderChecked, whose marks decide the
 * pictures and the order of siblings. Marks and exclusions are used under TFolderListsLocker,
 * which the test methods take themselves.
 */
#include "browser/ShellTreeModel.h"

#include "database/DataBaseHelper.h"
#include "shared/ZQFileUtils.h"
#include "shared/zqSync.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace korvane {

namespace {

// Folder pictures come in pairs, the plain one and the selected one right after it, so the range
// runs from 5 to 12. Drive, computer and network pictures lie outside it and are left alone by the
// marks.
bool IsFolderPicture(int index)
{
    return index >= TShellTreeModel::k_ImagesImage && index <= TShellTreeModel::k_ExcludedImage + 1;
}

// "/home/user/" gives "user". The root "/" is returned whole, as the part after its last slash
// would be empty; a text without any slash also comes back whole, because lastIndexOf then gives
// -1 and mid starts at 0.
QString NodeCaption(const QString &path)
{
    QString folder = ExcludeTrailingSlash(path);
    if (folder == QLatin1String("/"))
        return folder;
    return folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TShellTreeModel::TShellTreeModel(const TShellTreeFolders &folders, const QString &favoritesFile)
    : m_folders(folders), m_favorites(favoritesFile), m_root(std::make_unique<TShellNode>())
{
    m_root->Data.ImageIndex = -1;
    // Counts as expanded from the start, so Expand on the root returns at once and can't clear the
    // top-level nodes.
    m_root->Expanded = true;
}

TShellTreeModel::~TShellTreeModel() = default;

bool TShellTreeModel::IsAtOrBelow(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // Both sides get the slash, so a folder also counts as lying at itself.
    return IncludeTrailingSlash(path).startsWith(IncludeTrailingSlash(folder));
}

int TShellTreeModel::DriveImageIndex(const TMountEntry &drive)
{
    // The disc test comes first: a volume that is both a disc and a network mount gets the disc
    // picture.
    if (drive.IsDisc)
        return k_DiscImage;
    if (drive.IsNetwork)
        return k_RemoteDriveImage;
    return k_FixedDriveImage;
}

void TShellTreeModel::SetDrives(const QList<TMountEntry> &drives)
{
    m_drives = drives;
    m_drivesSet = true;
    m_drivesGiven = true;
}

void TShellTreeModel::LoadDrives()
{
    TMountTable table;
    table.Load();
    m_drives = table.Drives();
    m_drivesSet = true;
}

// --- nodes --------------------------------------------------------------------

TShellNode *TShellTreeModel::AddChild(TShellNode *parent, std::unique_ptr<TShellNode> node, int at)
{
    // Parent has to be set before SetNodeData runs and the raw pointer taken before the move. That
    // pointer stays good when the vector grows or is sorted, since only the owning pointers move.
    // A negative position or one past the end appends.
    node->Parent = parent;
    TShellNode *added = node.get();
    if (at < 0 || at > static_cast<int>(parent->Children.size()))
        parent->Children.push_back(std::move(node));
    else
        parent->Children.insert(parent->Children.begin() + at, std::move(node));
    parent->HasChildren = true;
    // The data is already in place; the call is made for the folder check it may queue.
    SetNodeData(added, added->Data);
    return added;
}

void TShellTreeModel::SetNodeData(TShellNode *node, const TExtNodeData &data)
{
    node->Data = data;
    // A node whose children are not known yet is asked about by the repaint thread.
    if (!node->HasChildren && !node->IsPseudo() && QueueFolderCheck)
        QueueFolderCheck(data.Path);
}

std::unique_ptr<TShellNode> TShellTreeModel::MakeFolderNode(const TShellNode *parent, const QString &path) const
{
    // A mount point met while listing a folder becomes a drive node, so a refresh later judges it
    // by the mount table and not as a plain folder. It counts as network when the volume itself or
    // the parent does.
    if (const TMountEntry *drive = DriveAt(path)) {
        auto node = MakeDriveNode(*drive);
        node->Data.Text = NodeCaption(path);
        node->Data.Network = node->Data.Network || (parent && parent->Data.Network);
        return node;
    }
    auto node = std::make_unique<TShellNode>();
    node->Data.Text = NodeCaption(path);
    node->Data.Path = path;
    node->Data.ImageIndex = k_FolderImage;
    node->Data.SelectedIndex = k_FolderImage + 1;
    node->Data.Network = parent && parent->Data.Network;
    return node;
}

std::unique_ptr<TShellNode> TShellTreeModel::MakeDriveNode(const TMountEntry &drive) const
{
    auto node = std::make_unique<TShellNode>();
    node->Data.Text = NodeCaption(drive.MountPoint);
    node->Data.Path = drive.MountPoint;
    node->Data.ImageIndex = node->Data.SelectedIndex = DriveImageIndex(drive);
    node->Data.Fixed = true;
    node->Data.Network = drive.IsNetwork;
    // Assumed without looking, which gives the drive an expand button and keeps AddChild from
    // queuing a check. Expand corrects it if the volume turns out to be empty.
    node->HasChildren = true;
    node->IsDrive = true;
    return node;
}

const TMountEntry *TShellTreeModel::DriveAt(const QString &path) const
{
    // Only the path loses its trailing slash; the mount point is compared as stored. The pointer
    // returned points into m_drives and is stale once SetDrives or LoadDrives replaces the list.
    const QString folder = ExcludeTrailingSlash(path);
    for (const TMountEntry &drive : m_drives)
        if (drive.MountPoint == folder)
            return &drive;
    return nullptr;
}

void TShellTreeModel::InsertFavoritesNode()
{
    auto node = std::make_unique<TShellNode>();
    node->Kind = TShellNodeKind::Favorites;
    node->Data.Text = node->Data.Path = m_folders.FavoritesCaption;
    node->Data.ImageIndex = k_ImagesImage;
    node->Data.SelectedIndex = k_ImagesImage + 1;
    node->Data.Fixed = true;
    node->HasChildren = true;
    AddChild(m_root.get(), std::move(node), 0);
}

void TShellTreeModel::InitTree()
{
    if (!m_drivesSet)
        LoadDrives();
    m_root->Children.clear();
    // The old current node was just freed with the rest of the tree.
    m_current = nullptr;
    if (m_favorites.Count() > 0)
        InsertFavoritesNode();
    for (const QString &special : {m_folders.Documents, m_folders.Pictures}) {
        auto node = std::make_unique<TShellNode>();
        node->Data.Text = NodeCaption(special);
        node->Data.Path = special;
        node->Data.ImageIndex = k_FolderImage;
        node->Data.SelectedIndex = k_FolderImage + 1;
        node->Data.Fixed = true;
        // Overwritten on each pass, so the last folder of the list, Pictures, ends up current.
        m_current = AddChild(m_root.get(), std::move(node));
    }
    auto computer = std::make_unique<TShellNode>();
    computer->Kind = TShellNodeKind::Computer;
    computer->Data.Text = computer->Data.Path = m_folders.ComputerCaption;
    computer->Data.ImageIndex = computer->Data.SelectedIndex = k_ComputerImage;
    computer->Data.Fixed = true;
    computer->HasChildren = true;
    AddChild(m_root.get(), std::move(computer));
    auto network = std::make_unique<TShellNode>();
    network->Kind = TShellNodeKind::Network;
    network->Data.Text = network->Data.Path = m_folders.NetworkCaption;
    network->Data.ImageIndex = network->Data.SelectedIndex = k_NetworkImage;
    network->Data.Fixed = true;
    network->Data.Network = true;
    network->HasChildren = true;
    AddChild(m_root.get(), std::move(network));
}

TShellNode *TShellTreeModel::FindTopLevel(TShellNodeKind kind) const
{
    for (const auto &node : m_root->Children)
        if (node->Kind == kind)
            return node.get();
    return nullptr;
}

// Found by path, with the kind test keeping out pseudo nodes, whose Path is only a caption. If
// both special folders had the same path, this and PicturesNode would give the same node, the
// first one.
TShellNode *TShellTreeModel::DocumentsNode() const
{
    for (const auto &node : m_root->Children)
        if (node->Kind == TShellNodeKind::Folder && node->Data.Path == m_folders.Documents)
            return node.get();
    return nullptr;
}

TShellNode *TShellTreeModel::PicturesNode() const
{
    for (const auto &node : m_root->Children)
        if (node->Kind == TShellNodeKind::Folder && node->Data.Path == m_folders.Pictures)
            return node.get();
    return nullptr;
}

void TShellTreeModel::CollectNodes(const TShellNode *node, std::vector<TShellNode *> &nodes)
{
    for (const auto &child : node->Children) {
        nodes.push_back(child.get());
        CollectNodes(child.get(), nodes);
    }
}

// Lists each parent before its children, without the root. The result is a snapshot: callers may
// re-sort siblings while looping over it, but the pointers die when a collapse or refresh frees
// their nodes.
std::vector<TShellNode *> TShellTreeModel::Nodes() const
{
    std::vector<TShellNode *> nodes;
    CollectNodes(m_root.get(), nodes);
    return nodes;
}

QString TShellTreeModel::GetCurrentFolder() const
{
    return m_current ? RemoveNullChars(m_current->Data.Path) : QString();
}

QString TShellTreeModel::StatusText() const
{
    if (m_current && m_current->Kind == TShellNodeKind::Computer)
        return m_folders.ComputerCaption;
    return GetCurrentFolder();
}

bool TShellTreeModel::IsWithin(const TShellNode *node, const TShellNode *ancestor)
{
    // Starts at the node itself, so a node counts as within itself; callers that mean only what
    // lies below must exclude that case.
    for (; node; node = node->Parent)
        if (node == ancestor)
            return true;
    return false;
}

// --- expansion ----------------------------------------------------------------------

std::vector<std::unique_ptr<TShellNode>> TShellTreeModel::Enumerate(const TShellNode *node) const
{
    // The nodes built here are detached: Parent is set, and any folder check queued, only when the
    // caller passes them to AddChild.
    std::vector<std::unique_ptr<TShellNode>> children;
    switch (node->Kind) {
    case TShellNodeKind::Favorites:
        for (const QString &favorite : m_favorites.Items()) {
            auto child = std::make_unique<TShellNode>();
            child->Data.Text = NodeCaption(favorite);
            child->Data.Path = favorite;
            child->Data.ImageIndex = k_FolderImage;
            child->Data.SelectedIndex = k_FolderImage + 1;
            // Fixed keeps a favourite in the tree on refresh even when its folder is gone from the
            // disk.
            child->Data.Fixed = true;
            children.push_back(std::move(child));
        }
        break;
    case TShellNodeKind::Computer:
    case TShellNodeKind::Network:
        // Computer takes every volume, Network only those flagged as network, so a network volume
        // can have a node under both.
        for (const TMountEntry &drive : m_drives)
            if (node->Kind == TShellNodeKind::Computer || drive.IsNetwork)
                children.push_back(MakeDriveNode(drive));
        break;
    case TShellNodeKind::Folder: {
        QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
        if (m_showHidden)
            filters |= QDir::Hidden;
        // The slash lets a name be appended directly: "/" and "home" give "/home", "/home" and
        // "user" give "/home/user".
        const QString folder = IncludeTrailingSlash(node->Data.Path);
        const QStringList names = QDir(folder).entryList(filters, QDir::Name);
        for (const QString &name : names)
            children.push_back(MakeFolderNode(node, folder + name));
        break;
    }
    }
    return children;
}

void TShellTreeModel::Expand(TShellNode *node)
{
    if (!node || node->Expanded)
        return;
    node->Children.clear();
    auto children = Enumerate(node);
    node->HasChildren = !children.empty() || node->HasChildren;
    for (auto &child : children)
        AddChild(node, std::move(child));
    // An enumeration that finds nothing leaves the node without children.
    node->HasChildren = !node->Children.empty();
    // Set even when nothing was found: a second Expand then does nothing, while RefreshTree, which
    // lists expanded nodes again, still picks up folders created later. Only a folder's children
    // are sorted; favourites and volumes keep the order of their lists.
    node->Expanded = true;
    if (node->Kind == TShellNodeKind::Folder)
        SortChildren(node);
}

bool TShellTreeModel::Collapse(TShellNode *node)
{
    if (!node || node == m_root.get())
        return false;
    // The children are freed, so a current node among them must give way.
    const bool moved = m_current && m_current != node && IsWithin(m_current, node);
    if (moved)
        m_current = node;
    // Remembers that there were children before they are freed, so the expand button survives the
    // collapse.
    node->HasChildren = node->HasChildren || !node->Children.empty();
    node->Children.clear();
    node->Expanded = false;
    return moved;
}

void TShellTreeModel::SortChildren(TShellNode *node)
{
    // Each comparison takes the folder-list lock through LessThan. Being stable, the sort leaves
    // captions that differ only in case in the order they had.
    std::stable_sort(node->Children.begin(), node->Children.end(),
                     [this](const auto &a, const auto &b) { return LessThan(a.get(), b.get()); });
}

// With only "/p/z/" marked, "z" comes before "a" under "/p"; without marks "a" comes first.
bool TShellTreeModel::LessThan(const TShellNode *a, const TShellNode *b) const
{
    const bool imagesA = HoldsImagesAtOrBelow(a->Data.Path);
    const bool imagesB = HoldsImagesAtOrBelow(b->Data.Path);
    if (imagesA != imagesB)
        return imagesA;
    return QString::compare(a->Data.Text, b->Data.Text, Qt::CaseInsensitive) < 0;
}

// --- navigation ---------------------------------------------------------------------

TShellNode *TShellTreeModel::DriveNodeFor(const QString &path) const
{
    // Searches the computer node's current children, so that node must be expanded first;
    // SelectFolder sees to this through CollapseToComputer.
    const TShellNode *computer = FindTopLevel(TShellNodeKind::Computer);
    if (!computer)
        return nullptr;
    // The innermost volume holds the path: "/media/usb/x" lies on "/media/usb", not on "/".
    TShellNode *best = nullptr;
    for (const auto &child : computer->Children)
        if (IsAtOrBelow(path, child->Data.Path) && (!best || child->Data.Path.size() > best->Data.Path.size()))
            best = child.get();
    return best;
}

// Closes the expanded nodes above Computer and opens Computer itself. The loop ends there, so the
// network node after it keeps its state. A current node inside a closed branch moves up to that
// branch's top node.
void TShellTreeModel::CollapseToComputer()
{
    for (const auto &node : m_root->Children) {
        if (node->Kind == TShellNodeKind::Computer) {
            Expand(node.get());
            return;
        }
        if (node->Expanded)
            Collapse(node.get());
    }
}

bool TShellTreeModel::SelectFolder(const QString &path)
{
    if (path.isEmpty()) {
        m_current = nullptr;
        return false;
    }
    TShellNode *start = nullptr;
    // Pictures is tried before Documents because it may lie inside it, and the nearer node should
    // win. Only a path outside both is looked up among the volumes.
    if (TShellNode *pictures = PicturesNode(); pictures && IsAtOrBelow(path, m_folders.Pictures)) {
        start = pictures;
    } else if (TShellNode *documents = DocumentsNode(); documents && IsAtOrBelow(path, m_folders.Documents)) {
        start = documents;
    } else {
        CollapseToComputer();
        start = DriveNodeFor(path);
    }
    // No listed volume holds the path, so the current node stays as the collapsing left it.
    if (!start)
        return true;
    m_current = start;
    Expand(start);

    // From a start at "/home/u/Pictures", the path "/home/u/Pictures/2020/May" leaves the
    // components "2020" and "May". A path equal to the start leaves none, and the start node stays
    // current.
    QString reached = IncludeTrailingSlash(start->Data.Path);
    const QStringList components =
        IncludeTrailingSlash(path).mid(reached.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    TShellNode *node = start;
    for (const QString &component : components) {
        const QString wanted = reached + component + QLatin1Char('/');
        TShellNode *match = nullptr;
        for (const auto &child : node->Children)
            if (IncludeTrailingSlash(child->Data.Path) == wanted) {
                match = child.get();
                break;
            }
        // A component that does not exist leaves the deepest existing folder current.
        if (!match)
            break;
        // Expanding lists the children in which the next component is looked for, and opens the
        // target itself at the end. Hidden folders are listed only when m_showHidden is set;
        // otherwise the walk stops at the parent of a hidden one.
        Expand(match);
        m_current = match;
        reached = wanted;
        node = match;
    }
    return true;
}

bool TShellTreeModel::SelectParentFolder()
{
    if (!m_current || !m_current->Parent || m_current->Parent == m_root.get())
        return false;
    m_current = m_current->Parent;
    return true;
}

// --- refresh --------------------------------------------------------------------------

bool TShellTreeModel::StillExists(const TShellNode *node) const
{
    // Drive nodes are Fixed too, so they must be tested before that flag. Other Fixed nodes, such
    // as special folders, favourites and pseudo nodes, stay whatever the disk says.
    if (node->IsDrive)
        return DriveAt(node->Data.Path) != nullptr && IsDriveReady(node->Data.Path);
    if (!node->Data.Fixed)
        return QFileInfo(node->Data.Path).isDir();
    return true;
}

void TShellTreeModel::ReenumerateChildren(TShellNode *node)
{
    // Children already present keep their nodes, and with them their expansion and subtree; only
    // unknown paths are added. Without an addition the order is left alone.
    QSet<QString> known;
    for (const auto &child : node->Children)
        known.insert(child->Data.Path);
    bool added = false;
    for (auto &child : Enumerate(node)) {
        if (known.contains(child->Data.Path))
            continue;
        AddChild(node, std::move(child));
        added = true;
    }
    if (added && node->Kind == TShellNodeKind::Folder)
        SortChildren(node);
}

// Answers false when the node left the tree.
bool TShellTreeModel::RefreshNode(TShellNode *node, bool &currentMoved)
{
    if (!node->IsPseudo() && QueueFolderCheck)
        QueueFolderCheck(node->Data.Path);
    if (!StillExists(node)) {
        if (m_current && IsWithin(m_current, node)) {
            // The parent passed its own check before its children were visited, so the current
            // node lands on one that stays. This has to happen here, because the caller erases the
            // node as soon as it gets false.
            TShellNode *parent = node->Parent;
            m_current = parent != m_root.get() ? parent : nullptr;
            currentMoved = true;
        }
        return false;
    }
    auto &children = node->Children;
    // The index advances only past a child that stays; erasing moves the next child into the same
    // place.
    for (size_t i = 0; i < children.size();) {
        if (RefreshNode(children[i].get(), currentMoved))
            ++i;
        else
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Runs after the vanished children are gone. Favourites are left out, since RefreshFavorites
    // rebuilds them from the file.
    if (node->Expanded && node->Kind != TShellNodeKind::Favorites)
        ReenumerateChildren(node);
    return true;
}

bool TShellTreeModel::RefreshTree()
{
    // Must come before the walk: both the test for vanished drives and the new listing of volumes
    // use m_drives. A list given by SetDrives is kept.
    if (!m_drivesGiven)
        LoadDrives();
    bool currentMoved = false;
    auto &top = m_root->Children;
    for (size_t i = 0; i < top.size();) {
        if (RefreshNode(top[i].get(), currentMoved))
            ++i;
        else
            top.erase(top.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return currentMoved;
}

// --- marks ------------------------------------------------------------------------------

bool TShellTreeModel::IsExcluded(const QString &path) const
{
    // The lock covers the list behind m_excluded, which this class only points to. With no list
    // set, nothing is excluded.
    TFolderListsLocker lock;
    return m_excluded && IsPathExcluded(IncludeTrailingSlash(path), *m_excluded);
}

bool TShellTreeModel::IsImageFolder(const QString &path) const
{
    TFolderListsLocker lock;
    return m_imageFolders.contains(IncludeTrailingSlash(path));
}

bool TShellTreeModel::HoldsImagesAtOrBelow(const QString &path) const
{
    if (path.isEmpty())
        return false;
    const QString key = IncludeTrailingSlash(path);
    TFolderListsLocker lock;
    // Scans all marks for a prefix: with "/a/b/" marked, "/a" and "/a/b" answer true, "/a/bc" and
    // "/a/b/c" false.
    return std::any_of(m_imageFolders.cbegin(), m_imageFolders.cend(),
                       [&key](const QString &folder) { return folder.startsWith(key); });
}

void TShellTreeModel::UpdateNodeImage(TShellNode *node) const
{
    if (!node || !IsFolderPicture(node->Data.ImageIndex))
        return;
    // Stays -1 for the favourites node, which has a picture from the folder range but must keep
    // it. For folders the first match wins: excluded, then holding images, then lying above such a
    // folder, then plain.
    int image = -1;
    if (node->Kind == TShellNodeKind::Folder) {
        if (IsExcluded(node->Data.Path))
            image = k_ExcludedImage;
        else if (IsImageFolder(node->Data.Path))
            image = k_ImagesImage;
        else if (HoldsImagesAtOrBelow(node->Data.Path))
            image = k_AboveImagesImage;
        else
            image = k_FolderImage;
    }
    if (image >= 0) {
        node->Data.ImageIndex = image;
        node->Data.SelectedIndex = image + 1;
    }
}

void TShellTreeModel::UpdateImagesUpward(TShellNode *node)
{
    // Climbs until a picture outside the folder range, such as a drive's, or the root. The root
    // has the kind Folder by default, so the sort below must rule it out by name to keep the
    // top-level order. Sorting moves only the owning pointers, so the node stays valid for the
    // next step.
    for (; node && node != m_root.get() && IsFolderPicture(node->Data.ImageIndex); node = node->Parent) {
        UpdateNodeImage(node);
        // A folder that now leads to images moves up among its siblings.
        if (node->Parent->Kind == TShellNodeKind::Folder && node->Parent != m_root.get())
            SortChildren(node->Parent);
    }
}

void TShellTreeModel::UpdateAllImages()
{
    for (TShellNode *node : Nodes())
        UpdateNodeImage(node);
}

bool TShellTreeModel::FolderChecked(const QString &path, bool hasSubfolders, bool holdsImages)
{
    const QString key = IncludeTrailingSlash(path);
    bool found = false;
    // One folder can appear several times, for instance as a favourite and below its drive, so the
    // loop goes on after a match. Paths are compared exactly, slash included. Answers only add: a
    // false hasSubfolders doesn't clear the flag, and no mark is taken back.
    for (TShellNode *node : Nodes()) {
        if (node->IsPseudo() || node->Data.Path != path)
            continue;
        found = true;
        if (hasSubfolders)
            node->HasChildren = true;
        // An excluded folder is recorded as well, even without images, so its parents get the
        // picture for folders above a marked one and it sorts to the front.
        if (holdsImages || IsExcluded(path)) {
            {
                // The inner block releases the lock before UpdateImagesUpward, whose tests take it
                // again. The mark has to be stored by then, or the pictures and the sort would
                // still follow the old set.
                TFolderListsLocker lock;
                m_imageFolders.insert(key);
            }
            UpdateImagesUpward(node);
        }
    }
    return found;
}

// --- favourites -----------------------------------------------------------------------------

bool TShellTreeModel::RefreshFavorites()
{
    m_favorites.Reload();
    TShellNode *node = FindTopLevel(TShellNodeKind::Favorites);
    if (!node) {
        if (m_favorites.Count() > 0)
            InsertFavoritesNode();
        return false;
    }
    // Expand ignores a node that is already expanded, so collapsing first is what makes it list
    // the reloaded favourites. The node ends up expanded, and remains in the tree even when the
    // list has become empty.
    const bool moved = Collapse(node);
    node->HasChildren = true;
    Expand(node);
    return moved;
}

} // namespace korvane
