#pragma once

#include "browser/ShellTreeModel.h"
#include "shared/widgets/ParentFrame.h"

#include <QIcon>
#include <QList>

#include <memory>

class QLabel;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class TRepaintThread;

// The folder tree of a browser panel: favourites, My Documents, My Pictures,
// the computer with its volumes and the network volumes, drawn lazily over a
// TShellTreeModel, with a status line showing the current folder. Its repaint
// thread marks the shown folders that hold images, lead to images or are
// excluded from scanning. Every change of the current folder is reported by
// OnFolderChange.
class TFrShellTree : public TFrParent
{
    Q_OBJECT

public:
    // The user's Documents and Pictures folders and the captions by language key.
    static TShellTreeFolders DefaultFolders();

    explicit TFrShellTree(QWidget *parent = nullptr, const TShellTreeFolders &folders = DefaultFolders(),
                          const QString &favoritesFile = TShellFavorites::DefaultFileName());
    ~TFrShellTree() override;

    // The captions are fixed at construction.
    void Localize() override {}

    // Makes the parent the frame's parent, starts the repaint thread and adds
    // the top-level nodes. Called once by the panel.
    void InitTree(QWidget *parent);
    void SelectFolder(const QString &path, bool activate, bool scrollIntoView);
    void SelectParentFolder();
    QString GetCurrentFolder();
    void RefreshTree();
    // The next repaint of every picture comes 1500 ms after the last call.
    void RestartRepaint();

    void AddFavorite(const QString &path) { m_model.AddFavorite(path); }
    void RemoveFavorite(const QString &path) { m_model.RemoveFavorite(path); }
    bool IsFavorite(const QString &path) const { return m_model.IsFavorite(path); }
    void RefreshFavorites();

    void SetExcludedFolders(const QStringList *excluded) { m_model.SetExcludedFolders(excluded); }
    void SetShowHidden(bool show) { m_model.SetShowHidden(show); }
    bool Ready() const { return m_ready; }
    TShellTreeModel &Model() { return m_model; }
    TShellNode *CurrentNode() const { return m_model.Current(); }

    QTreeWidgetItem *ItemOf(const TShellNode *node) const;
    TShellNode *NodeOf(const QTreeWidgetItem *item) const;

    QTreeWidget *TreeView;
    QLabel *StatusBar;
    QTimer *RepaintTimer;
    QList<QIcon> ImageListTreeView;

signals:
    void OnFolderChange(const QString &path, bool programmatic);
    void OnTreeClick(korvane::TFrShellTree *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildImages();
    void SyncTree();
    bool RefreshItems(QTreeWidgetItem *parent, const TShellNode *node);
    void RefreshItems();
    void FillChildren(QTreeWidgetItem *item, TShellNode *node);
    QTreeWidgetItem *MakeItem(TShellNode *node);
    void ShowNode(QTreeWidgetItem *item, const TShellNode *node) const;
    void SelectCurrent();
    void ReportChange(bool programmatic);

    void TreeViewChange(QTreeWidgetItem *current);
    void TreeViewExpanding(QTreeWidgetItem *item);
    void TreeViewCollapsing(QTreeWidgetItem *item);
    void RepaintTimerTimer();
    void FolderChecked(const QString &path, bool hasSubfolders, bool holdsImages);

    TShellTreeModel m_model;
    bool m_ready = true;
    bool m_syncing = false;
    // Last: stopped and joined first, before the model it reports into goes.
    std::unique_ptr<TRepaintThread> m_thread;
};

} // namespace korvane
