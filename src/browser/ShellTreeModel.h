#pragma once

#include "browser/ShellFavorites.h"
#include "browser/ShellNode.h"
#include "platform/MountTable.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// The captions and special folders a folder tree starts from.
struct TShellTreeFolders
{
    QString Documents;       // "My Documents"
    QString Pictures;        // "My Pictures"
    QString ComputerCaption; // the computer: every mounted volume
    QString NetworkCaption;  // the mounted network volumes
    QString FavoritesCaption;
};

// The folder tree without widgets: its nodes and current node, the lazy
// enumeration of folders, navigation to a path, the refresh after drives or
// folders changed, the favourites and the marks that the repaint thread's
// answers give folders that hold images. The folder tree frame owns one and
// mirrors it in its tree control. Every folder test is a prefix test with the
// separator ("/a/b/" lies inside "/a/", "/a/bc/" does not).
class TShellTreeModel
{
public:
    // Pictures of the image list by index.
    enum TImage {
        k_ComputerImage = 0,
        k_FloppyImage = 1,
        k_FixedDriveImage = 2,
        k_RemoteDriveImage = 3,
        k_DiscImage = 4,
        k_ImagesImage = 5, // also the favourites node
        k_AboveImagesImage = 7,
        k_FolderImage = 9,
        k_ExcludedImage = 11,
        k_NetworkImage = 14,
    };

    explicit TShellTreeModel(const TShellTreeFolders &folders,
                             const QString &favoritesFile = TShellFavorites::DefaultFileName());
    ~TShellTreeModel();
    TShellTreeModel(const TShellTreeModel &) = delete;
    TShellTreeModel &operator=(const TShellTreeModel &) = delete;

    // Where a folder without children flag goes to be checked (the repaint thread).
    std::function<void(const QString &)> QueueFolderCheck;
    // The main window's excluded folders, read under the folder-list lock.
    void SetExcludedFolders(const QStringList *excluded) { m_excluded = excluded; }
    void SetShowHidden(bool show) { m_showHidden = show; }
    bool ShowHidden() const { return m_showHidden; }
    // The mounted volumes; read from the system's mount table (at the start
    // and at every refresh) unless given here.
    void SetDrives(const QList<TMountEntry> &drives);
    void LoadDrives();

    // The top-level nodes: favourites (when there are any), My Documents,
    // My Pictures (made current), Computer, Network.
    void InitTree();
    TShellNode *Root() const { return m_root.get(); }
    TShellNode *Current() const { return m_current; }
    void SetCurrent(TShellNode *node) { m_current = node; }
    // The path of the current node; empty when there is none.
    QString GetCurrentFolder() const;
    // What the status line shows for the current node.
    QString StatusText() const;
    std::vector<TShellNode *> Nodes() const;
    TShellNode *FindTopLevel(TShellNodeKind kind) const;
    TShellNode *DocumentsNode() const;
    TShellNode *PicturesNode() const;

    // Lists the node's children afresh (the tree frees them on collapse).
    void Expand(TShellNode *node);
    // Frees the node's children; true when the current node lay among them
    // and the node took its place.
    bool Collapse(TShellNode *node);

    // Walks to the folder, expanding on the way; the deepest folder of the
    // path that exists becomes current. False when nothing is to be reported
    // (an empty path clears the current node).
    bool SelectFolder(const QString &path);
    // True when the parent (not the invisible root) became current.
    bool SelectParentFolder();
    // Re-checks every node: folders and drives that are gone leave, new
    // subfolders of expanded nodes arrive. True when the current node had to
    // move to the parent of a vanished folder.
    bool RefreshTree();

    // --- marks -------------------------------------------------------------
    // A repaint-thread answer. True when a node of that path was found.
    bool FolderChecked(const QString &path, bool hasSubfolders, bool holdsImages);
    // Sets the pictures of a folder node from the marks and the exclusions.
    void UpdateNodeImage(TShellNode *node) const;
    void UpdateImagesUpward(TShellNode *node);
    // Every expanded folder node's picture anew (after the exclusions changed).
    void UpdateAllImages();
    // Some marked folder lies at or below the path.
    bool HoldsImagesAtOrBelow(const QString &path) const;
    bool IsImageFolder(const QString &path) const;
    bool IsExcluded(const QString &path) const;
    // The sort order of siblings: folders with images at or below them first,
    // then by caption without regard to case.
    bool LessThan(const TShellNode *a, const TShellNode *b) const;

    // --- favourites ------------------------------------------------------------
    TShellFavorites &Favorites() { return m_favorites; }
    bool AddFavorite(const QString &path) { return m_favorites.AddFavorite(path); }
    bool RemoveFavorite(const QString &path) { return m_favorites.RemoveFavorite(path); }
    bool IsFavorite(const QString &path) const { return m_favorites.IsFavorite(path); }
    // Re-reads the file and rebuilds the favourites node (inserting it first
    // when it was missing). True when the current node had to move.
    bool RefreshFavorites();

    // "/a/b" lies inside "/a" and "/a/" and is at "/a/b/"; "/a/bc" is not inside "/a/b".
    static bool IsAtOrBelow(const QString &path, const QString &folder);
    static int DriveImageIndex(const TMountEntry &drive);

private:
    TShellNode *AddChild(TShellNode *parent, std::unique_ptr<TShellNode> node, int at = -1);
    void SetNodeData(TShellNode *node, const TExtNodeData &data);
    std::unique_ptr<TShellNode> MakeFolderNode(const TShellNode *parent, const QString &path) const;
    std::unique_ptr<TShellNode> MakeDriveNode(const TMountEntry &drive) const;
    void InsertFavoritesNode();
    // The children an expansion lists, in no particular order.
    std::vector<std::unique_ptr<TShellNode>> Enumerate(const TShellNode *node) const;
    void ReenumerateChildren(TShellNode *node);
    void SortChildren(TShellNode *node);
    const TMountEntry *DriveAt(const QString &path) const;
    TShellNode *DriveNodeFor(const QString &path) const;
    void CollapseToComputer();
    bool RefreshNode(TShellNode *node, bool &currentMoved);
    bool StillExists(const TShellNode *node) const;
    static bool IsWithin(const TShellNode *node, const TShellNode *ancestor);
    static void CollectNodes(const TShellNode *node, std::vector<TShellNode *> &nodes);

    TShellTreeFolders m_folders;
    TShellFavorites m_favorites;
    std::unique_ptr<TShellNode> m_root;
    TShellNode *m_current = nullptr;
    QList<TMountEntry> m_drives;
    bool m_drivesSet = false;
    bool m_drivesGiven = false; // by SetDrives: a refresh keeps them
    bool m_showHidden = false;
    // Folders (with their trailing "/") that hold images or are excluded;
    // read and written under the folder-list lock.
    QSet<QString> m_imageFolders;
    const QStringList *m_excluded = nullptr;
};

} // namespace korvane
