#pragma once

#include "browser/CatalogNotifier.h"
#include "browser/ExcludedFolders.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/FileQuestionDialogs.h"
#include "database/ImgThreads.h"

#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QToolBar;
class QToolButton;

namespace korvane {

class TDataBaseHelper;
class TDockHandler;
class TDockPanel;
class TDMLauncherCatalogue;
class TFrPanel;
class TInfoWindowRoutines;
class TPicaViewCommands;
class TViewerLauncher;
class TWorkingCopyKeeper;
class TfmHelp;
class TfmProgress;
class TfmScanFolders;
class TFileSystemWatcher;
class TMessagePort;
class TMountWatcher;
class TScanIndicator;
class TProgramContext;
struct TMountChange;
struct TPortMessage;

// The main program's window: the menus and tool bar, the one or two browser
// panels, the scanner with its indicator and progress window, the folder and
// volume watching, and the catalogue notifier through which the panels keep
// each other in step. It owns the program-wide objects (the lock, the
// language, the picture store) for its whole life.
class TfmMain : public QMainWindow, public TBrowserHost
{
    Q_OBJECT

public:
    // The panel mode: which browser panels are shown.
    enum TPanelMode : int { pmNone = 0, pmLeft = 1, pmRight = 2, pmBoth = 3 };

    // The context's objects are the program's while the window lives.
    explicit TfmMain(TProgramContext &context, QWidget *parent = nullptr);
    ~TfmMain() override;

    void setVisible(bool visible) override;

    // --- components ------------------------------------------------------------
    QToolBar *ToolBarButtons = nullptr;
    QWidget *plView = nullptr;
    QSplitter *SplitterView = nullptr;
    QProgressBar *pbScanImages = nullptr;
    TDockPanel *dplLeft = nullptr;
    TDockPanel *dplRight = nullptr;
    TDockPanel *dplBottom = nullptr;

    QMenu *miFile = nullptr;
    QMenu *miEdit = nullptr;
    QMenu *miView = nullptr;
    QMenu *miPanels = nullptr;
    QMenu *miColorcheme = nullptr;
    QMenu *miLanguages = nullptr;
    QMenu *miSafes = nullptr;
    QMenu *miHelp = nullptr;

    QAction *actOpen = nullptr;
    QAction *actOpenFolder = nullptr;
    QAction *ActImport = nullptr;
    QAction *actRescan = nullptr;
    QAction *actExit = nullptr;
    QAction *actPanelLeft = nullptr;
    QAction *actPanelRight = nullptr;
    QAction *ActPanelBoth = nullptr;
    QAction *actIgnoredFolders = nullptr;
    QAction *actScanProcess = nullptr;
    QAction *actClassic = nullptr;
    QAction *actBlue = nullptr;
    QAction *actSilver = nullptr;
    QAction *actOlive = nullptr;
    QAction *actPreferences = nullptr;
    QAction *actMngSafes = nullptr;
    QAction *actZTH = nullptr;
    QAction *actAbout = nullptr;
    QAction *ActShowViewer = nullptr;
    QAction *ActShowFrostvale = nullptr;
    QAction *ActPaste = nullptr;
    QAction *actSelectAll = nullptr;

    QToolButton *gbtnImport = nullptr;
    QToolButton *gbtnSafes = nullptr;
    QToolButton *gbtnHelp = nullptr;
    QToolButton *gbtnViewer = nullptr;
    QToolButton *gBtnFrostvale = nullptr;
    QToolButton *tbPanelLeft = nullptr;
    QToolButton *tbPanelRight = nullptr;
    QToolButton *tbPanelBoth = nullptr;
    QToolButton *tbRating[6] = {}; // tbUnrate, tbRating1 .. tbRating5
    QToolButton *tbCategory = nullptr;
    QToolButton *tbEncrypt = nullptr;
    QToolButton *tbRotate90 = nullptr;
    QToolButton *tbRotate90minus = nullptr;

    // --- TBrowserHost -------------------------------------------------------------
    QWidget *HostWindow() override { return this; }
    void RefillPanels() override;
    void RefreshSafesLists() override;
    void ShowSafeInPanel(int safeId) override;
    TCatalogNotifier &CatalogNotifier() override { return m_notifier; }
    void OpenFolder(const QString &folder, const QString &file, bool onlyActive) override;
    void FolderChanged(const TCustomPicaView *list) override;
    void ScanFolder(const QString &folder) override;
    bool IsExcludedFolder(const QString &folder) const override;
    const QStringList *ExcludedFolders() const override { return m_excluded.List(); }
    void RefreshActiveTree(bool onlyActive) override;
    void RefreshFavorites() override;
    void AddFavorite(const QString &folder) override;
    void RemoveFavorite(const QString &folder) override;
    bool IsFavorite(const QString &folder) const override;
    void RestartTreeRepaint() override;
    bool CheckFileGone(const QString &file, int id) override;
    bool CheckFolderGone(const QString &folder) override;
    bool CheckItemExists(const QString &file, int id) override;
    bool RenameFolder(const QString &oldPath, const QString &newPath) override;
    TfmGouge *CreateGouge() override;
    TDragDropState &DragState() override { return m_drag; }
    bool PasteEnabled() const override;
    TfmHintMy *HintWindow() override;
    TfmSetCategory *CategoryDialog() override;
    void PanelActivated(int panelIndex) override;
    void ScanFolderTree(const QString &folder) override;
    // Reads the list again from the catalogue.
    void LoadExcludedFolders() override;
    TFileQuestions &FileQuestions() override { return m_fileQuestions; }

    // --- layout, language, scheme ---------------------------------------------------
    int PanelMode() const { return m_panelMode; }
    void SetPanelLayout(int mode);
    void PanelLayOutChange(int mode);
    void LoadPanelFolder(int index);
    void SavePanelSettings(int mode);
    TFrPanel *LeftPanel() const;
    TFrPanel *RightPanel() const;
    bool PanelActive(int index) const;
    // The folder the panel shows (with its trailing "/"), empty without the panel.
    QString PanelFolder(int index) const;
    // The panels marked active and shown: normally one.
    QList<TFrPanel *> ActivePanels() const;
    // The rating, category, rotate and encrypt buttons follow the active
    // view's selection.
    void UpdateMainButtons();
    void ApplyColorScheme();
    void SetColorSchemeNumber(int scheme);
    void ApplyLanguage();
    void RetranslateAll();
    void BuildLanguageMenu();
    void SelectLanguage(int index);
    void SetShowCaptions(bool show);
    bool ShowCaptions() const { return m_showCaptions; }

    // --- scanner and notices --------------------------------------------------------
    TImgThread *Scanner() const { return m_scanner.get(); }
    TViewerLauncher *Launcher() const { return m_launcher.get(); }
    TFileSystemWatcher *Watcher() const { return m_watcher.get(); }
    TMountWatcher *MountWatcher() const { return m_mountWatcher.get(); }
    TMessagePort *Port() const { return m_port.get(); }
    TScanIndicator *ScanIndicator() const { return m_scanIndicator; }
    bool ScanIndicatorShown() const;
    TExcludedFolders &Excluded() { return m_excluded; }
    // The scanner's notice, on the main thread.
    void WMCatalogRefresh(int id, TRefreshType kind);
    void CatalogItemAdded(int id) { emit m_notifier.ItemAdded(id, false, false); }
    void CatalogItemChanged(int id) { emit m_notifier.ItemUpdated(id, nullptr); }
    void CatalogItemDeleted(int id) { emit m_notifier.ItemRemoved(id, false); }
    void ShowScanProgress();
    // The scanner met a file of a safe that is not open: its password is asked for.
    void SafeFound(const QString &safeFile);
    // The progress window's click: the last scanned file in the active panel.
    void ShowScannedFile();
    // The scanner's preview fitted and framed into the progress window's box.
    static QPixmap PreviewPicture(const QImage &preview, const QSize &box);
    TfmProgress *ProgressWindow() const { return m_progress; }
    TfmHelp *HelpWindow() const { return m_help; }
    void FileChanged(const QString &path);
    void WMDeviceChange(const TMountChange &change);
    void ClipboardChanged();
    // A message from another program through the port; its answer.
    qint64 PortMessage(const TPortMessage &message);
    void OpenDriveMessage(const QString &volume);
    void ShowLastImportMessage();
    void RescanRequestMessage();
    void StopScanThread();
    // Closes every long holder of the catalogue lock: the hint window and
    // the gauges (an exception left one open). The panels' holds follow.
    void ReleaseCatalogueHolds();
    // An exception that reached the event loop: the error box, and no lock
    // or disabled window left behind.
    void ApplicationException(const QString &message);
    bool Minimized() const { return m_minimized; }

    // --- commands -------------------------------------------------------------------------
    void actOpenExecute();
    void actOpenFolderExecute();
    void ActImportExecute();
    void actRescanExecute();
    void actIgnoredFoldersExecute();
    void actPreferencesExecute();
    void actMngSafesExecute();
    void actAboutExecute();
    void gbtnHelpClick();
    void ActShowViewerExecute();
    void ActShowFrostvaleExecute();
    void RatingClick(int rating);
    void tbCategoryClick();
    void tbEncryptClick();
    void RotateClick(int tag);
    void miEditPopup();

    // Seams for tests: the file and folder dialogs answer these when set.
    std::function<QString()> ChooseFile;
    std::function<QString()> ChooseFolder;
    // Runs the excluded-folder dialog in place of its modal loop.
    std::function<void(TfmScanFolders &)> RunScanFolders;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateProgramObjects();
    void LoadLanguages();
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateCentre();
    void CreateDocking();
    void ConnectCommands();
    // The list at start-up: the defaults at the first run, then the catalogue's.
    void LoadExcludedFoldersAtStart();
    void SaveExcludedFolders();
    // Hands a copy of the excluded folders to the scanner and the watcher.
    void PassExcludedFolders();
    void CreateScanThread();
    void CreateWatchers();
    void CreatePort();
    void AfterConstruction();
    void RestoreWindowPlacement();
    void PrepareDesign();
    void FormShow();
    void Shutdown();
    void SaveWindowSettings();
    void SetScanIndicator(bool on);
    void UpdateScanHint();
    // A gauge closed or went: the window is usable again when none is left.
    void GougeEnded();
    TFrPanel *EnsurePanel(int index);
    // The panel whose folder tree keeps the favourites.
    TFrPanel *FavoritesPanel() const;
    void PlacePanels();
    // Thumbnail sizes and navigator widths from the settings.
    void ApplyPanelSizes();
    void UpdateLayoutActions();
    // The active view's action of that name runs (left panel first).
    void RunViewAction(QAction *TPicaViewCommands::*command);

    // The program-wide objects, which outlive the window.
    TProgramContext &m_context;
    std::unique_ptr<TDataBaseHelper> m_db;
    // The viewer and the filter product, started from either panel.
    std::unique_ptr<TDMLauncherCatalogue> m_launcherCatalogue;
    std::unique_ptr<TWorkingCopyKeeper> m_keeper;
    std::unique_ptr<TViewerLauncher> m_launcher;
    std::unique_ptr<TInfoWindowRoutines> m_infoRoutines;

    // Outlives the panels, which are freed by the destructor's body.
    TCatalogNotifier m_notifier;
    TExcludedFolders m_excluded;
    TDragDropState m_drag;
    TFileQuestionDialogs m_fileQuestions{this};
    std::unique_ptr<TMainThreadReceiver> m_receiver;
    std::unique_ptr<TImgThread> m_scanner;
    std::unique_ptr<TFileSystemWatcher> m_watcher;
    std::unique_ptr<TMountWatcher> m_mountWatcher;
    std::unique_ptr<TMessagePort> m_port;
    std::unique_ptr<TfmHintMy> m_hint;
    std::unique_ptr<TfmSetCategory> m_category;
    // Children of the window: the dock handler places the help window, the
    // progress window stays against the window's edge.
    TfmHelp *m_help = nullptr;
    TfmProgress *m_progress = nullptr;
    // The gauges shown; held as widgets, since one may be half destroyed.
    QList<QPointer<QWidget>> m_gouges;
    TScanIndicator *m_scanIndicator = nullptr;
    QAction *m_scanAction = nullptr;
    TDockHandler *m_dock = nullptr;
    QActionGroup *m_schemeGroup = nullptr;
    QActionGroup *m_layoutGroup = nullptr;
    QActionGroup *m_languageGroup = nullptr;

    // Browser panels: made on first use, kept until the window goes.
    QPointer<TFrPanel> m_panels[2];
    int m_panelMode = pmNone;
    bool m_showCaptions = true;
    bool m_minimized = false;
    bool m_shownOnce = false;
    bool m_clipboardAsked = false;
    bool m_shutDown = false;
    bool m_filterProductFound = false;
    int m_scannedCount = 0;
    QString m_scannedFile;
};

} // namespace korvane
