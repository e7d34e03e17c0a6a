#pragma once

#include "importer/ImportController.h"
#include "importer/ImportCopier.h"
#include "importer/ImporterOptions.h"
#include "importer/ImporterScheduler.h"
#include "importer/MainProgramStart.h"
#include "importer/StripModel.h"
#include "importer/widgets/ImportPrompts.h"

#include <QElapsedTimer>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QProcess;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace korvane {

class TCopyRunDialogs;
class TImporterDBHelper;
class TMessagePort;
class TMountWatcher;
class TSlideBar;
class TCopyBalloon;
class TStripView;
class TProgramContext;
class TfmCopyProgress;
class TAdvHintForm;
class TfmEditIPTC;
class TfmProgress;
class TfrmCloseImport;
class TfrmMessageCopy;
class TfrmOptions;
class TfmSelectAlgo;
struct TMountChange;
struct TPortMessage;
struct TStripItemDataObj;

// What the file-information window is shown for.
struct TFileInfoRequest
{
    QString Path;
    QImage Preview; // the strip's preview of the picture, else its thumbnail
    int Width = 0;  // of the picture, in pixels
    int Height = 0;
};

// The importer's main window: the tool bar, the strip of pictures found on
// the source and the status row with the target folder. What it decides
// lives in TImporterScheduler and the start-up helpers; the window shows,
// wires and carries out.
class TfmMain : public QWidget
{
    Q_OBJECT

public:
    // context: the program-wide objects; args: the program's arguments
    // without its own name; prompts: every question the window puts to the
    // user. The caller keeps context and prompts for the window's lifetime.
    TfmMain(TProgramContext &context, const QStringList &args, TImportPrompts &prompts,
            TStartProbe probe = TStartProbe::System(), QWidget *parent = nullptr);
    ~TfmMain() override;

    TStripView *svThumb = nullptr;
    QWidget *AdvDockPanel1 = nullptr;
    QToolBar *AdvToolBar1 = nullptr;
    QToolButton *AdvGlowBtnCheckAll = nullptr;
    QToolButton *AdvGlowBtnUncheckAll = nullptr;
    QToolButton *AdvGlowBtnRotateRight = nullptr;
    QToolButton *AdvGlowBtnRotateLeft = nullptr;
    QToolButton *AdvGlowButton8 = nullptr;
    QToolButton *gbtnOptions = nullptr;
    QToolButton *gbtnOpen = nullptr;
    QToolButton *gbtnSort = nullptr;
    QToolButton *gbtnMarkNew = nullptr;
    TSlideBar *Slider = nullptr;
    QLabel *lblSliderCaption = nullptr;
    QPushButton *btnCopy = nullptr;
    QToolButton *gbtnStop = nullptr;
    QLabel *lblStateStripView = nullptr;
    QLabel *lblState = nullptr;
    QLabel *lblPath = nullptr;
    QComboBox *cmbSubFolders = nullptr;
    QLabel *lblEndCaption = nullptr;
    QMenu *AdvPopupMenu1 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *tmrIPTC = nullptr;
    QTimer *TimerExec = nullptr;

    QAction *acMarkAll = nullptr;
    QAction *acUnmarkAll = nullptr;
    QAction *acMarkNew = nullptr;
    QAction *acMarkSelected = nullptr;
    QAction *acUnMarkSelected = nullptr;
    QAction *acRotateClock = nullptr;
    QAction *acRotateCntr = nullptr;
    QAction *acReload = nullptr;
    QAction *acOptions = nullptr;
    QAction *acCopyFiles = nullptr;
    QAction *acFileView = nullptr;
    QAction *acFileInfo = nullptr;
    QAction *acEditIPTC = nullptr;
    QAction *acRenameFile = nullptr;
    QAction *acDeleteImageFile = nullptr;
    QAction *acSelectAll = nullptr;
    QAction *acUnselectAll = nullptr;
    QAction *acInvertSelected = nullptr;
    QAction *acFlip = nullptr;
    QAction *acMirror = nullptr;
    QAction *acMoveFiles = nullptr;
    QAction *acSelectAlgo = nullptr;
    // The pop-up menu's separator before the turning commands.
    QAction *N1 = nullptr;

    // "importer.ini": read at the first activation, written before a scan
    // and at the close.
    void LoadSettings();
    void SaveSettings();
    const TImporterOptions &Options() const { return m_options; }

    void FormActivate();
    void Timer1Timer();
    // bySender: the user's command (marks are kept by position).
    void acReloadExecute(bool bySender);
    void gbtnOpenClick();
    void gbtnStopClick();
    void ScanSource(const QString &folder);
    bool ScanInProgress() const { return m_scheduler.Running(); }
    void UpdateStatus();
    // The copy command: checks, remembers the sub-folder text, runs the copy
    // and saves the sub-folder list.
    void acCopyFilesExecute();
    // The copy run with its progress window, then the closing dialog.
    TImportCopyResult ImportMarkedFiles(bool deleteSources);
    void acOptionsExecute();
    // The sort button: the other order, regrouped and saved.
    void gbtnSortClick();
    // The sort button's picture and hint for the order; regroup: the strip
    // follows the order at once.
    void UpdateSortButton(bool regroup);
    // The series selector, made on first use; every position it reports
    // regroups the strip.
    void acSelectAlgoExecute();
    void SeriesAlgorithmChanged(int position);
    TfmSelectAlgo *SeriesSelector() const { return m_selectAlgo.get(); }
    const TImportController &Controller() const { return *m_controller; }
    // The copy-progress window's button: the main program now.
    void CopyProgressRunMain();
    TfmCopyProgress *CopyProgressWindow() const { return m_copyProgress.get(); }
    QString SubFolderText() const;
    void ApplyColorScheme();
    MainProgramStart::TRunResult RunMainProgram();
    // 0x391F: a second start asks this importer to come forward.
    qint64 WMRestoreInstance();
    void WMDeviceChange(const TMountChange &change);
    void AdvToolBar1Resize();
    // Turns every command that changes the strip off while a scan or copy
    // runs; Stop stays.
    void SetRunning(bool running);

    // --- commands ---------------------------------------------------------------
    void acSelectAllExecute();
    void acUnselectAllExecute();
    void acInvertSelectedExecute();
    void acMarkAllExecute();
    void acUnmarkAllExecute();
    void acMarkNewExecute();
    void acMarkSelectedExecute();
    void acUnMarkSelectedExecute();
    void acFileViewExecute();
    void acFileInfoExecute();
    void acEditIPTCExecute();
    void acDeleteImageFileExecute();
    // Turns the work files of the selected pictures on disk by a quarter.
    void RotateSelected(bool counterClockwise);
    // mode 2 upside down, 3 mirrored: applied again it is taken back. The copy
    // run turns the copies; nothing on disk changes here.
    void ToggleOrientation(int mode);
    void SliderChange();
    // The IPTC editor for the file the information window shows.
    void EditShownFileIPTC(const QString &path);
    // The file-information window, made on first use.
    void ShowInfoWindow(const TFileInfoRequest &request);
    TAdvHintForm *InfoWindow() const { return m_infoWindow.get(); }

    // --- the strip's mouse -------------------------------------------------------
    void svThumbMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &viewportPos);
    void svThumbMouseMove(const QPoint &viewportPos);
    // hitFlags: TStripView::k_Hit... of the point clicked.
    void svThumbItemClick(int hitFlags);
    void svThumbItemDblClick(int hitFlags);
    void svThumbItemCheckChange();
    void svThumbItemSelectionsChanged();
    void TimerExecTimer();
    void tmrIPTCTimer();
    int MarkAnchor() const { return m_markAnchor; }
    int ClickedItem() const { return m_clickedItem; }

    // --- the viewer ---------------------------------------------------------------
    // The clicked or first selected picture in the viewer program; the window
    // waits minimised until the viewer ends.
    void OpenViewer();
    // "kviewer.ini" for a list of files, or for the folder with its current file.
    bool WriteViewerSession(const QStringList &files, const QString &folder, const QString &current);
    // Without a viewer program the file opens in the desktop's viewer; false then.
    bool StartViewer(const QString &file);
    bool ViewerRunning() const;

    // --- the balloon under the Copy button --------------------------------------
    void ShowCopyBalloon();
    void HideCopyBalloon();
    void btnCopyMouseEnter() { ShowCopyBalloon(); }
    void btnCopyMouseLeave() { HideCopyBalloon(); }
    const TCopyBalloon &CopyBalloon() const { return *m_balloon; }

    const TStripModel &Strip() const;
    const TImporterScheduler &Scheduler() const { return m_scheduler; }
    QString PortAddress() const;
    QString LastTargetFolder() const { return m_lastTargetFolder; }
    void SetLastTargetFolder(const QString &folder) { m_lastTargetFolder = folder; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void AfterConstruction();
    void CreateActions();
    void CreateToolBar();
    void CreateStatusRow();
    void Localize();
    // The walk's count and current folder or file in the state label, at
    // most twice a second; every call lets the window answer and the Stop
    // button stop the walk.
    void ScanProgress(int count, const QString &text, bool &stop);
    // The strip shows what the walk has found so far.
    void ScanRepaint();
    // Naming a group of 200 pictures or more: the progress window.
    void PatternProgress(int phase, int percent);
    // The strip shows what the controller regrouped.
    void StripRegrouped();
    qint64 PortMessage(const TPortMessage &message);
    QString ChooseSourceFolder();
    int Message(const QString &key, const QString &captionKey, int kind, int buttonSet);
    int Message(const TPromptMessage &message);
    void FillSubFolders();
    void RememberSubFolder();
    void SaveSubFolders();
    QString TargetFolder() const;
    QString ShortenedTarget(const QString &target) const;
    void AskToCopy();
    // The status row as one sentence: count, target and sub-folder.
    QString StatusSentence() const;
    // The open import question follows the strip's count.
    void UpdateImportQuestion(int checked);
    void FinishCopyRun(const TImportCopyResult &result);
    void CreatePopupMenu();
    void ConnectCommands();
    std::vector<TStripItemDataObj *> SelectedData();
    TStripItemDataObj *ItemAtIndex(int index) const;
    // The clicked item, else the first selected one.
    TStripItemDataObj *ActiveItem();
    void SetItemCommandsEnabled(bool onItem);
    void ShiftClickRange(int index);
    template <typename Change> void ChangeMarks(Change change);
    TfmProgress &Progress();
    void SetWatching(bool on);
    void ViewerFinished();
    void DeleteSelectedFiles();

    TProgramContext &m_context;
    TImportPrompts &m_prompts;
    std::unique_ptr<TImporterDBHelper> m_importHistory;
    std::unique_ptr<TMessagePort> m_port;
    std::unique_ptr<TMountWatcher> m_mountWatcher;
    std::unique_ptr<TfmCopyProgress> m_copyProgress;
    std::unique_ptr<TfrmCloseImport> m_closeImport;
    std::unique_ptr<TfrmMessageCopy> m_messageCopy;
    std::unique_ptr<TfrmOptions> m_optionsDialog;
    std::unique_ptr<TAdvHintForm> m_infoWindow;
    std::unique_ptr<TfmProgress> m_progress;
    std::unique_ptr<TCopyBalloon> m_balloon;
    std::unique_ptr<TfmSelectAlgo> m_selectAlgo;
    QProcess *m_viewer = nullptr;
    TImporterScheduler m_scheduler;
    TImporterOptions m_options;
    // After the strip and the history it works on.
    std::unique_ptr<TImportController> m_controller;
    QString m_lastTargetFolder;
    bool m_debug = false;
    bool m_firstActivationDone = false;
    bool m_marksBusy = false;
    int m_markAnchor = -1;
    int m_clickedItem = -1;
    QPoint m_releasePos;
    // Since the scan progress last showed; invalid before the first time.
    QElapsedTimer m_scanProgressClock;
    bool m_closeAfterViewer = false;
};

} // namespace korvane
