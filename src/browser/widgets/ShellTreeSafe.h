#pragma once

#include "browser/DragDropState.h"
#include "browser/widgets/ShellTree.h"

#include <QPoint>

#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QMouseEvent;

namespace korvane {

class TBrowserHost;
class TCustomPicaView;
class TForderPopupMenu;

// The folder tree as every browser panel uses it: folders can be dragged out
// of it, pictures and folders dropped onto its folders (the panel carries
// the drop out), the Delete key sends the current folder to the trash, and
// the folder menu is its context menu.
class TFrShellTreeSafe : public TFrShellTree
{
    Q_OBJECT

public:
    // Where a drag over the tree comes from.
    enum class TDropSource : uint8_t {
        View,  // a thumbnail view of this program
        Tree,  // a folder tree of this program
        Other, // anything else, other programs included
    };

    // Carries out a drop on the target folder; set by the panel.
    using TDropHandler = std::function<void(const QString &folder, const QMimeData *data, Qt::DropAction effect)>;

    explicit TFrShellTreeSafe(QWidget *parent = nullptr, TBrowserHost *host = nullptr,
                              const TShellTreeFolders &folders = DefaultFolders(),
                              const QString &favoritesFile = TShellFavorites::DefaultFileName());
    ~TFrShellTreeSafe() override;

    void SetHost(TBrowserHost *host);
    // The thumbnail list of the panel, for the menu.
    void SetView(TCustomPicaView *view);
    void SetDropHandler(TDropHandler handler) { m_dropHandler = std::move(handler); }
    TForderPopupMenu *Menu() const { return m_menu; }

    // Whether a drop over a node with this path is taken: only a folder on
    // disk; from a view always; from a tree when the dragged folder may move
    // into it; from elsewhere not onto the current folder nor its parent.
    static bool AcceptsDrop(const TShellNode *node, TDropSource source, const QString &draggedFolder,
                            const TShellNode *current);
    // The effect of a drop: link for a rating, copy with Ctrl or for a
    // category, move otherwise.
    static Qt::DropAction DropEffect(TDragKind sourceKind, bool control);

    // The drag contents of a folder: its path with the trailing "/".
    static QMimeData *FolderMimeData(const QString &folder);

    void TreeViewContextPopup(const QPoint &pos);
    void TreeViewKeyDown(QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TreeViewMouseMove(QMouseEvent *event);
    bool TreeViewDragAllowed(const TShellNode *node) const;
    void StartFolderDrag(TShellNode *node);
    void ScrollDuringDrag(const QPoint &pos);
    void TreeViewDragOver(QDragMoveEvent *event);
    void TreeViewDrop(QDropEvent *event);
    TDropSource SourceOf(QString &draggedFolder) const;
    TShellNode *NodeAt(const QPoint &pos) const;

    TBrowserHost *m_host;
    TForderPopupMenu *m_menu;
    TDropHandler m_dropHandler;
    QPoint m_pressPos;
    bool m_pressed = false;
};

} // namespace korvane
