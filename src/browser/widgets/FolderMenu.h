#pragma once

#include "database/SafeMover.h"

#include <QList>
#include <QMenu>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QWidget;

namespace korvane {

class TBrowserHost;
class TCustomPicaView;
class TDbConnection;
class TOpenSafeList;

// The menu of one folder of the disk: the context menu of a panel's folder
// tree (Tag 1) and the menu of a folder group header in its thumbnail view
// (Tag 0). It creates, deletes and renames the folder, moves its catalogued
// pictures into a safe or out of their safes, scans it, excludes it from the
// scan or takes it back, makes it a favourite or no longer one, refreshes,
// copies, cuts and pastes it, and expands or collapses the view's groups.
// Which items show is decided afresh before every popup.
class TForderPopupMenu : public QMenu
{
    Q_OBJECT

public:
    explicit TForderPopupMenu(QWidget *parent = nullptr, TBrowserHost *host = nullptr);
    ~TForderPopupMenu() override;

    void SetHost(TBrowserHost *host) { m_host = host; }
    void Localize();

    // Visibility, check mark, enabled state and the first item's caption for
    // FolderPath and View; runs before every popup.
    void UpdateItems();

    // Questions and messages: the message dialog unless set (tests answer for
    // the user). The answer is the modal result.
    using TAsk = std::function<int(const QString &text, int kind, int buttonSet)>;
    void SetAsk(TAsk ask) { m_ask = std::move(ask); }
    // The name prompt of create and rename: true when confirmed, with the
    // edited name; the one-line input dialog unless set.
    using TAskName = std::function<bool(const QString &caption, QString &name)>;
    void SetAskName(TAskName ask) { m_askName = std::move(ask); }
    // The add-to-safe dialog's run on the names; the dialog unless set.
    using TSafeRun = std::function<void(TSafeMoveMode mode, const QStringList &names)>;
    void SetSafeRun(TSafeRun run) { m_safeRun = std::move(run); }
    // The catalogue and the open safes; the data module's unless set.
    void SetCatalogue(TDbConnection *connection, const TOpenSafeList *openSafes);

    // The commands, one per item.
    void ToggleScanExclusion();
    void ScanFolder();
    void EncryptFolderFiles(bool encrypt);
    void AddToFavorites();
    void RemoveFromFavorites();
    void CreateFolder();
    void DeleteFolder();
    void RenameFolder();
    void RefreshFolder();
    void CopyFolder();
    void CutFolder();
    void PasteIntoFolder();
    void ExpandGroups();
    void CollapseGroups();

    // The 18 items in their order, separators included.
    QList<QAction *> Items() const;

    // The folder the menu acts on; set by its owner before it shows.
    QString FolderPath;
    // The thumbnail list of the owner's panel; may be null.
    TCustomPicaView *View = nullptr;
    // 1 for the folder tree's menu, 0 for the thumbnail view's.
    int Tag = 0;

    QAction *miScanExclusion;
    QAction *miScan;
    QAction *miEncrypt;
    QAction *miDecrypt;
    QAction *miSep1;
    QAction *miAddFavorite;
    QAction *miRemoveFavorite;
    QAction *miSep2;
    QAction *miCreate;
    QAction *miDelete;
    QAction *miRename;
    QAction *miRefresh;
    QAction *miCopy;
    QAction *miCut;
    QAction *miPaste;
    QAction *miSep3;
    QAction *miExpand;
    QAction *miCollapse;

signals:
    // The view's groups are to be unfolded (true) or folded (false); the
    // owner of the view carries it out.
    void OnExpandGroups(bool expand);

private:
    QAction *AddItem(const char *name, int picture, void (TForderPopupMenu::*command)());
    void ShowPictures();
    int Ask(const QString &text, int kind, int buttonSet);
    bool AskName(const QString &caption, QString &name);
    void ShowError(const QString &text);
    bool ViewShowsFolder() const;
    TDbConnection *Catalogue() const;
    const TOpenSafeList *OpenSafes() const;
    void PutOnClipboard(bool cut);

    TBrowserHost *m_host;
    TDbConnection *m_connection = nullptr;
    const TOpenSafeList *m_openSafes = nullptr;
    TAsk m_ask;
    TAskName m_askName;
    TSafeRun m_safeRun;
    // The items' picture numbers until the menu first opens.
    std::vector<std::pair<QAction *, int>> m_pictures;
};

} // namespace korvane
