/*
 * Runs the browser's main window: it makes the helper objects, up to two thumbnail panels, the
 * docked help window, the catalogue scanner and the watchers, and passes work between them.
 * Commands go from menus and tool bar to the active panels' views. Scanner notices arrive through
 * a receiver, file changes go from the watcher to the scanner, and requests of other programs come
 * in through a message port. The steps of construction depend on one another, and the scanner
 * first runs once the window has been shown. Shutdown silences these sources, joins the scanner
 * and then stores the settings.
 */
#include "browser/widgets/FmMain.h"
#include "browser/widgets/ToolBarPictures.h"
#include "shared/widgets/ThemeIcon.h"

#include "browser/BrowserMessages.h"
#include "browser/ImporterLocation.h"
#include "browser/LauncherCatalogue.h"
#include "browser/PanelLayout.h"
#include "browser/ScanIndicator.h"
#include "browser/SettingRead.h"
#include "browser/ViewerLauncher.h"
#include "browser/widgets/AboutBox.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/DockPanel.h"
#include "browser/widgets/FmSafes.h"
#include "browser/widgets/FramePanel.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/FrameSafes.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/HelpWindow.h"
#include "browser/widgets/InfoWindowRoutines.h"
#include "browser/widgets/PicaViewCommands.h"
#include "browser/widgets/Preferences.h"
#include "browser/widgets/ProgressForm.h"
#include "browser/widgets/RefreshClass.h"
#include "browser/widgets/ScanFolderDlg.h"
#include "browser/widgets/SetCategory.h"
#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "database/DbQuery.h"
#include "database/FileSystemWatcher.h"
#include "database/SafeMoveRecovery.h"
#include "platform/MessagePort.h"
#include "platform/MountWatcher.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "safes/WorkingCopyKeeper.h"
#include "shared/CustUtils.h"
#include "shared/IniRegistry.h"
#include "shared/InstanceStart.h"
#include "shared/MultiLang.h"
#include "shared/ProgramContext.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/ParentForm.h"
#include "shared/widgets/ParentFrame.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <utility>

namespace korvane {

namespace {

// Shutdown writes the layout under this key, AfterConstruction loads it and StoredLayoutNames
// looks into it. All three have to agree, or a stored layout is not found and the help window is
// docked at the right again.
const QString k_DockKey = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Settings\\Docking");
const QString k_WindowCaption = QStringLiteral("Korvane Quillstead 2.02 Beta");

// Whether the stored tool-window layout says where this window goes; a
// damaged layout, or one from before the window existed, does not, and the
// window then goes where the first start puts it.
bool StoredLayoutNames(const QString &name)
{
    // The test is a plain substring search in the stored text, so an object name that is contained
    // in another window's name would be found there too.
    try {
        TRegistry registry;
        if (registry.OpenKeyReadOnly(k_DockKey) && registry.ValueExists(QStringLiteral("dockData")))
            return registry.ReadString(QStringLiteral("dockData")).contains(name);
    } catch (const ERegistryException &) {
        // Read as no layout.
    }
    return false;
}

// One local file is enough. A clipboard with a web link and a file URL answers true, one with web
// links alone answers false.
bool ClipboardHoldsFiles()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

// The order is a chain of needs. The actions exist before the menus and the tool bar that hold
// them, and the languages before the menu that lists them. SplitterView exists before
// SetPanelLayout puts panels into it. The excluded folders are loaded before the scanner and the
// watcher take their copies. The port is opened late, because a message can call for nearly
// everything made before it.
TfmMain::TfmMain(TProgramContext &context, QWidget *parent)
    : QMainWindow(parent), m_context(context), m_excluded(nullptr)
{
    setObjectName(QStringLiteral("fmMain"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    CreateProgramObjects();
    SetDesignVariant(dvMain);
    PrepareDesign();
    LoadLanguages();
    CreateActions();
    CreateMenus();
    CreateToolBar();
    CreateCentre();
    CreateDocking();
    BuildLanguageMenu();
    // Enabled by the clipboard's contents once the window has appeared.
    ActPaste->setEnabled(false);
    LoadExcludedFoldersAtStart();
    // A move into or out of a safe that the last run left half done is
    // finished or undone before the scanner meets its files.
    if (DM)
        TSafeMoveRecovery(DM->ArchDatabase()).SettleAll();
    CreateScanThread();
    m_help = new TfmHelp(*m_dock);
    gbtnHelp->setVisible(TfmHelp::HelpFolderExists());
    {
        TRegestrySettings settings;
        SetColorSchemeNumber(ReadSetting([&] { return settings.GetColorScheme(); }, int(csSilver)));
        // When the result is pmNone no panel is made here, and the methods that walk m_panels skip
        // the empty slots.
        const int mode = PanelLayout::ModeForVisPanels(ReadSetting([&] { return settings.GetVisPanels(); }, 0));
        if (mode != pmNone)
            SetPanelLayout(mode);
        // The panels made just above took m_showCaptions as it stood then. This gives them the
        // stored value and keeps it for panels made later.
        SetShowCaptions(ReadSetting([&] { return settings.GetShowCaptions(); }, true));
    }
    ApplyLanguage();
    CreateWatchers();
    QString filterApp;
    // Looked up once for the session and before the first UpdateMainButtons, which enables
    // ActShowFrostvale only when the program was found.
    m_filterProductFound = GetFilterAppPath(filterApp);
    UpdateMainButtons();
    // CreatePort passes windowTitle() on when it opens the port, so the title has to be set before
    // that call.
    setWindowTitle(k_WindowCaption);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TfmMain::ClipboardChanged);
    ConnectCommands();
    CreatePort();
    AfterConstruction();
}

TfmMain::~TfmMain()
{
    Shutdown();
    // The windows and panels go before the objects they use; a gauge that
    // is still there reports to nobody.
    for (const QPointer<QWidget> &gouge : std::exchange(m_gouges, {})) {
        if (gouge) {
            // The hide event and the destroyed signal of a gauge both queue GougeEnded on this
            // window. Both ties are cut before the delete, so that a window being destroyed is not
            // called back.
            gouge->disconnect(this);
            gouge->removeEventFilter(this);
            delete gouge.data();
        }
    }
    // Users go before what they use. The hint window was built on m_infoRoutines, that on
    // m_launcher, and the launcher on m_keeper and m_launcherCatalogue. The panels hold plain
    // pointers to the launcher and the watcher and so go before both.
    m_category.reset();
    m_hint.reset();
    for (QPointer<TFrPanel> &panel : m_panels)
        delete panel.data();
    m_infoRoutines.reset();
    m_launcher.reset();
    m_keeper.reset();
    m_launcherCatalogue.reset();
    m_watcher.reset();
    m_mountWatcher.reset();
    m_port.reset();
    m_db.reset();
}

// --- construction -------------------------------------------------------------------

// The stored scheme's colours and sheet are on the window before it has
// children: they are polished once, when first shown, and applying the
// scheme later in the start finds nothing left to change.
void TfmMain::PrepareDesign()
{
    SetColorScheme(ReadSetting([] { return TRegestrySettings().GetColorScheme(); }, int(csSilver)));
    setPalette(DesignPalette());
    setStyleSheet(DesignStyleSheet());
}

void TfmMain::CreateProgramObjects()
{
    // The constructor's list starts this member with nullptr. It gets the program's lock here,
    // before anything loads or reads the list.
    m_excluded = TExcludedFolders(&m_context.Lock());
    // Without a data module m_db stays null, which is why the methods that need the catalogue test
    // it first.
    if (DM)
        m_db = std::make_unique<TDataBaseHelper>(DM->ArchDatabase());
    m_launcherCatalogue = std::make_unique<TDMLauncherCatalogue>();
    m_keeper = std::make_unique<TWorkingCopyKeeper>();
    m_launcher = std::make_unique<TViewerLauncher>(*m_launcherCatalogue, *m_keeper);
    m_launcher->SetColorScheme(CurrentColorScheme);
    m_infoRoutines = std::make_unique<TInfoWindowRoutines>(*m_launcher, this);
}

void TfmMain::LoadLanguages()
{
    MultiLangObj->LoadLanguages(DefaultLanguageFolder());
    if (MultiLangObj->LanguageCount() == 0) {
        QMessageBox::critical(this, ApplicationTitle(), QStringLiteral("Error. Lang files not found"));
        // Queued because quit has no effect before the event loop runs. The constructor therefore
        // goes on to its end with no language loaded, and the program ends once events are
        // handled.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    TRegestrySettings settings;
    const QString stored = ReadSetting([&] { return settings.GetLanguage(); }, TMultiLangObj::k_NoLanguage);
    // k_NoLanguage is also the fallback of the read, so a store that cannot be read is treated
    // like a first start: the system's language is chosen and its name written back.
    if (stored == TMultiLangObj::k_NoLanguage) {
        MultiLangObj->SetSystemLanguage();
        settings.SetLanguage(MultiLangObj->LanguageName());
    } else {
        MultiLangObj->SetLanguage(stored);
    }
    // A stored language whose file is gone: the first one, not stored.
    if (MultiLangObj->LanguageName() == TMultiLangObj::k_NoLanguage)
        MultiLangObj->SetLanguageIndex(0);
}

void TfmMain::CreateActions()
{
    // Adding the action to the window itself makes its shortcut work there, whether or not a menu
    // holds the action.
    auto make = [this](QAction *&action, const char *name, bool checkable = false) {
        action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(checkable);
        addAction(action);
    };
    make(actOpen, "actOpen");
    make(actOpenFolder, "actOpenFolder");
    make(ActImport, "ActImport");
    make(actRescan, "actRescan");
    make(actExit, "actExit");
    make(actPanelLeft, "actPanelLeft", true);
    make(actPanelRight, "actPanelRight", true);
    make(ActPanelBoth, "ActPanelBoth", true);
    make(actIgnoredFolders, "actIgnoredFolders");
    make(actScanProcess, "actScanProcess", true);
    make(actClassic, "actClassic", true);
    make(actBlue, "actBlue", true);
    make(actSilver, "actSilver", true);
    make(actOlive, "actOlive", true);
    make(actPreferences, "actPreferences");
    make(actMngSafes, "actMngSafes");
    make(actZTH, "actZTH");
    make(actAbout, "actAbout");
    make(ActShowViewer, "ActShowViewer");
    make(ActShowFrostvale, "ActShowFrostvale");
    make(ActPaste, "ActPaste");
    make(actSelectAll, "actSelectAll");
    actOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    actOpenFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    actIgnoredFolders->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actZTH->setShortcut(QKeySequence(Qt::Key_F1));
    actZTH->setEnabled(false);
    // Ctrl+A is the thumbnail view's select-all: this window's action does
    // nothing, and a second owner of the key would leave it dead in the view.
    actScanProcess->setChecked(true);
    // Action groups are exclusive unless told otherwise, so checking one scheme, layout or
    // language takes the mark from the one before it. The language group stays empty until
    // BuildLanguageMenu fills it.
    m_schemeGroup = new QActionGroup(this);
    for (QAction *action : {actClassic, actBlue, actSilver, actOlive})
        m_schemeGroup->addAction(action);
    m_layoutGroup = new QActionGroup(this);
    for (QAction *action : {actPanelLeft, actPanelRight, ActPanelBoth})
        m_layoutGroup->addAction(action);
    m_languageGroup = new QActionGroup(this);
}

void TfmMain::CreateMenus()
{
    auto *bar = new QMenuBar(this);
    bar->setObjectName(QStringLiteral("mmMain"));
    setMenuBar(bar);
    // Menus and actions are made without texts. ApplyLanguage sets them, at the start and again at
    // each change of language, so a new menu needs a row in its tables.
    auto menu = [bar](QMenu *&target, const char *name, QMenu *parentMenu = nullptr) {
        target = parentMenu ? parentMenu->addMenu(QString()) : bar->addMenu(QString());
        target->setObjectName(QString::fromLatin1(name));
    };
    menu(miFile, "miFile");
    miFile->addActions({actOpen, actOpenFolder});
    miFile->addSeparator();
    miFile->addAction(ActImport);
    miFile->addAction(actRescan);
    miFile->addSeparator();
    miFile->addAction(actExit);
    menu(miEdit, "miEdit");
    menu(miView, "miView");
    menu(miPanels, "miPanels", miView);
    miPanels->addActions({actPanelLeft, actPanelRight, ActPanelBoth});
    miView->addAction(actIgnoredFolders);
    miView->addAction(actScanProcess);
    menu(miColorcheme, "miColorcheme", miView);
    miColorcheme->addActions({actClassic, actBlue, actSilver, actOlive});
    miView->addSeparator();
    miView->addAction(actPreferences);
    menu(miLanguages, "miLanguages", miView);
    menu(miSafes, "miSafes");
    miSafes->addAction(actMngSafes);
    menu(miHelp, "miHelp");
    miHelp->addAction(actZTH);
    miHelp->addAction(actAbout);
    // The Edit menu has no entries of its own. They are fetched from the active view each time the
    // menu is about to open.
    connect(miEdit, &QMenu::aboutToShow, this, &TfmMain::miEditPopup);
}

void TfmMain::CreateToolBar()
{
    ToolBarButtons = new QToolBar(this);
    ToolBarButtons->setObjectName(QStringLiteral("ToolBarButtons"));
    ToolBarButtons->setMovable(false);
    ToolBarButtons->setIconSize(QSize(24, 24));
    ToolBarButtons->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, ToolBarButtons);

    // Theme pictures where the desktop has them, drawn ones otherwise.
    auto button = [this](QToolButton *&target, const char *name, QAction *action = nullptr) {
        target = new QToolButton(ToolBarButtons);
        target->setObjectName(QString::fromLatin1(name));
        target->setAutoRaise(true);
        // A button with an action takes its picture from the action.
        if (action)
            target->setDefaultAction(action);
        ToolBarButtons->addWidget(target);
    };
    // For a button with an action the picture is set on the action. The button follows its default
    // action, and the menu entry of the same action gets the picture too; a picture set on the
    // button alone could be replaced at the action's next change.
    auto pictured = [&](QToolButton *&target, const char *name, const char *icon, TToolPicture fallback,
                        QAction *action = nullptr) {
        button(target, name, action);
        const QIcon picture = ThemeIcon(QString::fromLatin1(icon), ToolPicture(fallback));
        if (action)
            action->setIcon(picture);
        else
            target->setIcon(picture);
    };
    pictured(gbtnImport, "gbtnImport", "camera-photo", TToolPicture::Import, ActImport);
    pictured(gbtnSafes, "gbtnSafes", "security-high", TToolPicture::Safes);
    for (QToolButton *b : {gbtnImport, gbtnSafes})
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBarButtons->addSeparator();
    pictured(tbPanelLeft, "tbPanelLeft", "view-left-close", TToolPicture::PanelLeft, actPanelLeft);
    pictured(tbPanelRight, "tbPanelRight", "view-right-close", TToolPicture::PanelRight, actPanelRight);
    pictured(tbPanelBoth, "tbPanelBoth", "view-split-left-right", TToolPicture::PanelBoth, ActPanelBoth);
    for (QToolButton *b : {tbPanelLeft, tbPanelRight, tbPanelBoth})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBarButtons->addSeparator();
    pictured(gbtnViewer, "gbtnViewer", "view-fullscreen", TToolPicture::Viewer, ActShowViewer);
    pictured(gBtnFrostvale, "gBtnFrostvale", "applications-graphics", TToolPicture::FilterProduct, ActShowFrostvale);
    for (QToolButton *b : {gbtnViewer, gBtnFrostvale})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBarButtons->addSeparator();
    static const char *const ratingNames[] = {"tbUnrate",  "tbRating1", "tbRating2",
                                              "tbRating3", "tbRating4", "tbRating5"};
    // The index is the rating itself, and ConnectCommands and ApplyLanguage rely on that. Index 0
    // is tbUnrate with a hollow star; index 3 is tbRating3 and shows a filled star followed by 3.
    for (int rating = 0; rating <= 5; ++rating) {
        button(tbRating[rating], ratingNames[rating]);
        tbRating[rating]->setText(rating == 0 ? QStringLiteral("\u2606") : QStringLiteral("\u2605%1").arg(rating));
        tbRating[rating]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    pictured(tbCategory, "tbCategory", "tag", TToolPicture::Category);
    pictured(tbEncrypt, "tbEncrypt", "document-encrypt", TToolPicture::Encrypt);
    pictured(tbRotate90minus, "tbRotate90minus", "object-rotate-left", TToolPicture::RotateLeft);
    pictured(tbRotate90, "tbRotate90", "object-rotate-right", TToolPicture::RotateRight);
    for (QToolButton *b : {tbCategory, tbRotate90minus, tbRotate90})
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The active view enables these by its selection.
    for (QToolButton *b : tbRating)
        b->setEnabled(false);
    for (QToolButton *b : {tbCategory, tbEncrypt, tbRotate90, tbRotate90minus})
        b->setEnabled(false);
    // The tool bar decides about a widget's visibility through the action that addWidget made for
    // it, so hiding the button itself would not last. tbEncrypt is still connected and enabled
    // like the others but takes up no place.
    for (QAction *action : ToolBarButtons->actions())
        if (ToolBarButtons->widgetForAction(action) == tbEncrypt)
            action->setVisible(false);
    pictured(gbtnHelp, "gbtnHelp", "help-browser", TToolPicture::Help);
    gbtnHelp->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto *spacer = new QWidget(ToolBarButtons);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBarButtons->addWidget(spacer);
    pbScanImages = new QProgressBar(ToolBarButtons);
    pbScanImages->setObjectName(QStringLiteral("pbScanImages"));
    // No range: the bar runs to and fro while the scanner works.
    pbScanImages->setRange(0, 0);
    pbScanImages->setTextVisible(false);
    pbScanImages->setFixedSize(60, 12);
    pbScanImages->setMouseTracking(true);
    // The scanner moves on while the indicator spins: the hint is made
    // anew whenever the pointer moves over it.
    pbScanImages->installEventFilter(this);
    m_scanAction = ToolBarButtons->addWidget(pbScanImages);
    m_scanIndicator = new TScanIndicator(this);
    connect(m_scanIndicator, &TScanIndicator::Changed, this, &TfmMain::SetScanIndicator);
}

void TfmMain::CreateCentre()
{
    plView = new QWidget(this);
    plView->setObjectName(QStringLiteral("plView"));
    auto *layout = new QHBoxLayout(plView);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterView = new QSplitter(Qt::Horizontal, plView);
    SplitterView->setObjectName(QStringLiteral("SplitterView"));
    // A panel cannot be dragged down to nothing; whether it is shown is left to the layout mode.
    SplitterView->setChildrenCollapsible(false);
    layout->addWidget(SplitterView);
    setCentralWidget(plView);
}

void TfmMain::CreateDocking()
{
    m_dock = TDockHandler::Instance(this);
    dplLeft = new TDockPanel(*m_dock, Qt::LeftDockWidgetArea, QStringLiteral("dplLeft"));
    dplRight = new TDockPanel(*m_dock, Qt::RightDockWidgetArea, QStringLiteral("dplRight"));
    dplBottom = new TDockPanel(*m_dock, Qt::BottomDockWidgetArea, QStringLiteral("dplBottom"));
}

// Buttons with a default action fire through that action, so clicked is connected just for those
// made without one. The signal used for the actions is triggered, which setChecked does not emit:
// UpdateLayoutActions and ApplyColorScheme can move the check marks without running the commands a
// second time. actScanProcess needs no handler, because ShowScanProgress reads its mark.
void TfmMain::ConnectCommands()
{
    connect(actOpen, &QAction::triggered, this, &TfmMain::actOpenExecute);
    connect(actOpenFolder, &QAction::triggered, this, &TfmMain::actOpenFolderExecute);
    connect(ActImport, &QAction::triggered, this, &TfmMain::ActImportExecute);
    connect(actRescan, &QAction::triggered, this, &TfmMain::actRescanExecute);
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    connect(actPanelLeft, &QAction::triggered, this, [this] { PanelLayOutChange(pmLeft); });
    connect(actPanelRight, &QAction::triggered, this, [this] { PanelLayOutChange(pmRight); });
    connect(ActPanelBoth, &QAction::triggered, this, [this] { PanelLayOutChange(pmBoth); });
    connect(actIgnoredFolders, &QAction::triggered, this, &TfmMain::actIgnoredFoldersExecute);
    connect(actClassic, &QAction::triggered, this, [this] { SetColorSchemeNumber(csClassic); });
    connect(actBlue, &QAction::triggered, this, [this] { SetColorSchemeNumber(csBlue); });
    connect(actSilver, &QAction::triggered, this, [this] { SetColorSchemeNumber(csSilver); });
    connect(actOlive, &QAction::triggered, this, [this] { SetColorSchemeNumber(csOlive); });
    connect(actPreferences, &QAction::triggered, this, &TfmMain::actPreferencesExecute);
    connect(actMngSafes, &QAction::triggered, this, &TfmMain::actMngSafesExecute);
    connect(gbtnSafes, &QToolButton::clicked, this, &TfmMain::actMngSafesExecute);
    connect(actAbout, &QAction::triggered, this, &TfmMain::actAboutExecute);
    connect(gbtnHelp, &QToolButton::clicked, this, &TfmMain::gbtnHelpClick);
    connect(ActShowViewer, &QAction::triggered, this, &TfmMain::ActShowViewerExecute);
    connect(ActShowFrostvale, &QAction::triggered, this, &TfmMain::ActShowFrostvaleExecute);
    for (int rating = 0; rating <= 5; ++rating)
        connect(tbRating[rating], &QToolButton::clicked, this, [this, rating] { RatingClick(rating); });
    connect(tbCategory, &QToolButton::clicked, this, &TfmMain::tbCategoryClick);
    connect(tbEncrypt, &QToolButton::clicked, this, &TfmMain::tbEncryptClick);
    connect(tbRotate90, &QToolButton::clicked, this, [this] { RotateClick(1); });
    connect(tbRotate90minus, &QToolButton::clicked, this, [this] { RotateClick(-1); });
}

// At this point there is neither a scanner nor a watcher to hand the list to. CreateScanThread and
// CreateWatchers take it when they make theirs; after that, LoadExcludedFolders passes a reloaded
// list on.
void TfmMain::LoadExcludedFoldersAtStart()
{
    if (!m_db)
        return;
    m_excluded.Reload(*m_db);
}

void TfmMain::LoadExcludedFolders()
{
    if (!m_db)
        return;
    m_excluded.Reload(*m_db);
    PassExcludedFolders();
}

void TfmMain::PassExcludedFolders()
{
    // The workers get a copy of the list: they never read the window's own.
    const QStringList entries = m_excluded.Entries();
    if (m_scanner)
        m_scanner->SetExcludedFolders(entries);
    if (m_watcher)
        m_watcher->SetExcludedFolders(entries);
}

void TfmMain::SaveExcludedFolders()
{
    if (m_db)
        m_excluded.Save(*m_db);
}

void TfmMain::CreateScanThread()
{
    // Without an open catalogue there is no scanner and no receiver. Both pointers stay null for
    // the session, and the scan commands and notices test for that.
    if (!DM || !DM->IsOpen())
        return;
    // The receiver is made before the scanner, which keeps a plain pointer to it, and has to
    // outlive it. StopScanThread therefore frees the scanner and leaves the receiver in place.
    m_receiver = std::make_unique<TMainThreadReceiver>(
        this, [this](int id, TRefreshType kind) { WMCatalogRefresh(id, kind); },
        [this](const QString &safeFile) { SafeFound(safeFile); });
    // Made here but not yet set to work: FormShow resumes it when the window first appears, so the
    // excluded folders and the open safes are in place before it reads a folder.
    m_scanner = std::make_unique<TImgThread>(DM->CatalogueFileName(), DM->CommonFolder(), m_receiver.get());
    m_scanner->SetExcludedFolders(m_excluded.Entries());
    m_scanner->SetOpenSafes(DM->OpenSafes());
}

void TfmMain::CreateWatchers()
{
    m_watcher = std::make_unique<TFileSystemWatcher>();
    m_watcher->SetExcludedFolders(m_excluded.Entries());
    m_watcher->SetOnFileChange([this](const QString &path, int) { FileChanged(path); });
    m_watcher->StartAll();
    // The stored layout has already made its panels, at a time when m_watcher was still null.
    // Panels made later get the watcher in EnsurePanel.
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->SetWatcher(m_watcher.get());
    m_mountWatcher = std::make_unique<TMountWatcher>();
    m_mountWatcher->SetCallback([this](const TMountChange &change) { WMDeviceChange(change); });
    if (!m_mountWatcher->Start())
        qWarning("main program: cannot watch the mount table; new volumes are not noticed");
}

void TfmMain::CreatePort()
{
    m_port = InstanceStart::OpenWindowPort(
        QString::fromLatin1(BrowserMessages::k_ClassName), windowTitle(),
        [this](const TPortMessage &message) { return PortMessage(message); }, "main program");
}

void TfmMain::AfterConstruction()
{
    m_dock->LoadFromRegistry(k_DockKey);
    if (!m_dock->Loaded() || !StoredLayoutNames(m_help->objectName())) {
        dplRight->DockControl(m_help);
        m_help->show();
    }
    m_help->ShowPage(QStringLiteral("index.html"));
    ApplyDesign(this);
}

// --- show and close -------------------------------------------------------------------

void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        // Set before FormShow runs. From here on PlacePanels applies the stored panel sizes at
        // once, setVisible no longer restores the window's place, and SaveWindowSettings has a
        // real geometry to store.
        m_shownOnce = true;
        FormShow();
    }
}

void TfmMain::setVisible(bool visible)
{
    // The stored place is taken before the window first appears, so that it
    // is laid out once, at the size it shows.
    if (visible && !m_shownOnce)
        RestoreWindowPlacement();
    QMainWindow::setVisible(visible);
}

void TfmMain::RestoreWindowPlacement()
{
    TRegestrySettings settings;
    setWindowState(Qt::WindowNoState);
    // Each value has a fallback of its own, but the check below drops all four together. A stored
    // width of 150 is under the limit of 200, so a good stored position is given up with it and
    // the window opens at 200, 200 with 800 by 600.
    QRect wanted(ReadSetting([&] { return settings.GetMainLeft(); }, 200),
                 ReadSetting([&] { return settings.GetMainTop(); }, 200),
                 ReadSetting([&] { return settings.GetMainWidth(); }, 800),
                 ReadSetting([&] { return settings.GetMainHeight(); }, 600));
    // Sizes from a broken store are no window at all.
    if (wanted.width() < 200 || wanted.height() < 150 || wanted.width() > 20000 || wanted.height() > 20000)
        wanted = QRect(200, 200, 800, 600);
    // The plain rectangle is set first and the maximised state afterwards, so that the window has
    // the stored size to return to when the user restores it.
    setGeometry(wanted);
    if (ReadSetting([&] { return settings.GetMaximized(); }, true))
        setWindowState(Qt::WindowMaximized);
}

void TfmMain::FormShow()
{
    SetScanIndicator(false);
    // Until the first show m_progress is null, and a progress notice that comes earlier returns
    // without doing anything.
    m_progress = new TfmProgress(this, QGuiApplication::platformName());
    m_progress->SetScanProcessAction(actScanProcess);
    m_progress->OnShowFile = [this](QObject *) { ShowScannedFile(); };
    for (TFrPanel *panel : m_panels) {
        if (!panel)
            continue;
        panel->UpdateItemCountColor();
        panel->View()->InvalidateView();
    }
    // The navigators take their stored widths once the panels have a size.
    QMetaObject::invokeMethod(this, &TfmMain::ApplyPanelSizes, Qt::QueuedConnection);
    // The one place where the scanner is started. The test of m_shutDown keeps a window that was
    // shut down before its first show from starting it again.
    if (m_scanner && !m_scanner->IsRunning() && !m_shutDown)
        m_scanner->Resume();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // Has to come before the base class call, while the window is still on the screen:
    // SavePanelSettings stores the sizes of visible panels only.
    Shutdown();
    QMainWindow::closeEvent(event);
}

// Called from closeEvent and again by the destructor; the flag turns the second call into nothing.
// It is set before the first step because the handlers of scanner notices, port messages, file
// changes and volume changes look at it and return, so that whatever still arrives during the
// steps below is dropped.
void TfmMain::Shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // No notice, message or volume change reaches a window that is going.
    if (m_receiver)
        m_receiver->CancelPending();
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    if (m_port)
        m_port->Close();
    if (m_mountWatcher)
        m_mountWatcher->Stop();
    // The scanner waits at its next catalogue statement while a window holds
    // the lock; they let go before it is joined.
    ReleaseCatalogueHolds();
    if (m_progress)
        m_progress->hide();
    // Joined before the settings are written, so that from here on this thread alone deals with
    // the panels and the excluded folders. StopScanThread waits without a time limit, which is why
    // the catalogue holds had to go first.
    StopScanThread();
    if (m_watcher)
        m_watcher->StopAll();
    // Only now is it safe to read the panels and write the settings.
    if (m_dock)
        m_dock->SaveToRegistry(k_DockKey);
    if (m_panelMode != pmNone)
        SavePanelSettings(m_panelMode);
    SaveWindowSettings();
    SaveExcludedFolders();
}

void TfmMain::SaveWindowSettings()
{
    TRegestrySettings settings;
    settings.SetColorScheme(CurrentColorScheme);
    if (MultiLangObj && MultiLangObj->LanguageName() != TMultiLangObj::k_NoLanguage)
        settings.SetLanguage(MultiLangObj->LanguageName());
    // A window that never appeared did not take its stored place either; storing its geometry
    // would overwrite the good values.
    if (!m_shownOnce)
        return;
    // While the window is maximised, normalGeometry is the rectangle it returns to. That is what
    // gets stored, with the maximised state kept apart from it.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings.SetMainWidth(normal.width());
    settings.SetMainHeight(normal.height());
    settings.SetMainTop(normal.top());
    settings.SetMainLeft(normal.left());
    settings.SetMaximized(isMaximized());
}

TfmSetCategory *TfmMain::CategoryDialog()
{
    // Made when first asked for, like the info window below.
    if (!m_category)
        m_category = std::make_unique<TfmSetCategory>(nullptr, DM ? DM->ArchDatabase() : nullptr);
    return m_category.get();
}

TfmHintMy *TfmMain::HintWindow()
{
    // Made when first shown: most sessions never open it, and it is a whole
    // window with its info frame.
    if (!m_hint)
        m_hint = std::make_unique<TfmHintMy>(*m_infoRoutines);
    return m_hint.get();
}

void TfmMain::ReleaseCatalogueHolds()
{
    if (m_hint && m_hint->isVisible())
        m_hint->close();
    // The list can be walked while its gauges close: eventFilter only queues GougeEnded, so
    // nothing is removed from m_gouges before control is back in the event loop.
    for (const QPointer<QWidget> &gouge : m_gouges)
        if (gouge)
            gouge->close();
    for (TFrPanel *panel : m_panels) {
        if (!panel)
            continue;
        // A pressed size slider and the scroll lock each hold the catalogue.
        panel->View()->hsSize->setSliderDown(false);
        if (panel->HoldsScrollLock())
            panel->TimerLockDatabaseTimer();
    }
}

// Pending notices are cancelled, the thread is told to end, and the object is freed only after
// WaitFor has seen it end. A caller must not hold the catalogue lock here, since the scanner may
// be waiting for that lock and could then never finish.
void TfmMain::StopScanThread()
{
    if (m_receiver)
        m_receiver->CancelPending();
    if (!m_scanner)
        return;
    m_scanner->Terminate();
    m_scanner->WaitFor();
    m_scanner.reset();
}

void TfmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_panelMode == pmBoth && m_panels[0] && m_panels[1]) {
        // Adding one before halving gives the left panel the odd pixel: a width of 1001 is split
        // into 501 and 500. A divider the user has moved goes back to the middle with each change
        // of the window's size.
        const int half = (SplitterView->width() + 1) / 2;
        SplitterView->setSizes({half, SplitterView->width() - half});
    }
}

void TfmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Remembered for ShowScanProgress, which hides the progress window while the main window is
    // minimised.
    if (event->type() == QEvent::WindowStateChange)
        m_minimized = isMinimized();
}

void TfmMain::ApplicationException(const QString &message)
{
    // A command that threw may have left its gauge open: that would keep the
    // catalogue locked and the window disabled for good.
    for (const QPointer<QWidget> &gouge : m_gouges)
        if (gouge)
            gouge->close();
    // Comes after the gauges are closed because exec runs an event loop. The queued GougeEnded is
    // handled in it, so the window is enabled again by the time the user has answered.
    QMessageBox box(QMessageBox::Critical, message, ApplicationTitle(), QMessageBox::Ok, this);
    box.exec();
}

// --- panels ---------------------------------------------------------------------------------

TFrPanel *TfmMain::EnsurePanel(int index)
{
    // A panel is made once and then kept. A layout without it only hides it, so its folder and
    // list are still there when it comes back. Index 0 is the left panel, 1 the right one.
    if (m_panels[index])
        return m_panels[index];
    auto *panel = new TFrPanel(this, SplitterView);
    panel->setObjectName(index == 0 ? QStringLiteral("LeftPanel") : QStringLiteral("RightPanel"));
    panel->SetPanelIndex(index);
    panel->SetWatcher(m_watcher.get());
    panel->SetViewerLauncher(m_launcher.get());
    if (panel->View()->Commands())
        panel->View()->Commands()->SetLauncher(m_launcher.get());
    connect(panel->View(), &TFrPicaView::SelectionChanged, this, &TfmMain::UpdateMainButtons);
    panel->View()->pvMain->SetShowCaptions(m_showCaptions);
    // Has to be stored before LoadPanelFolder, which looks the panel up in m_panels and returns
    // when the slot is empty.
    m_panels[index] = panel;
    // Position 0 puts the left panel in front even when the right one was made first; the right
    // panel goes to the end.
    SplitterView->insertWidget(index == 0 ? 0 : SplitterView->count(), panel);
    LoadPanelFolder(index);
    return panel;
}

void TfmMain::SetPanelLayout(int mode)
{
    // Relies on pmLeft being the lowest and pmBoth the highest of the three layouts; pmNone and
    // unknown numbers change nothing.
    if (mode < pmLeft || mode > pmBoth)
        return;
    TRegestrySettings settings;
    // Both steps need the mode being left, so they come before m_panelMode changes. They also come
    // before EnsurePanel, because a panel made for the new mode reads its folder from the settings
    // written here. On the first call there are no panels, and the stored folders are left as they
    // are.
    if (m_panels[0] || m_panels[1]) {
        SavePanelSettings(m_panelMode);
        PanelLayout::CopyVisibleFolder(settings, m_panelMode, mode);
    }
    m_panelMode = mode;
    settings.SetVisPanels(PanelLayout::VisPanelsForMode(mode));
    if (mode == pmLeft || mode == pmBoth)
        EnsurePanel(0);
    if (mode == pmRight || mode == pmBoth)
        EnsurePanel(1);
    PlacePanels();
    UpdateLayoutActions();
}

void TfmMain::PlacePanels()
{
    // The left panel is active whenever it is shown, the right one only when it stands alone.
    // pmBoth therefore starts with the left panel active, and PanelActivated moves that on when
    // the user turns to the other.
    const bool left = m_panelMode == pmLeft || m_panelMode == pmBoth;
    const bool right = m_panelMode == pmRight || m_panelMode == pmBoth;
    if (TFrPanel *panel = m_panels[0]) {
        panel->SetNavAlign(TFrPanel::k_NavLeft);
        panel->setVisible(left);
        panel->SetActive(left);
    }
    if (TFrPanel *panel = m_panels[1]) {
        // Alone or beside the left panel, the right panel keeps its
        // navigator at the window's right edge.
        panel->SetNavAlign(TFrPanel::k_NavRight);
        panel->setVisible(right);
        panel->SetActive(!left && right);
    }
    // Before the window first appears the panels have no size yet; the show
    // gives them their stored widths.
    if (m_shownOnce)
        ApplyPanelSizes();
    if (m_panelMode == pmBoth) {
        const int half = (SplitterView->width() + 1) / 2;
        SplitterView->setSizes({half, SplitterView->width() - half});
    }
    // isVisibleTo asks whether the panel would show if the window did, so this also works during
    // construction, when isVisible would still be false.
    for (TFrPanel *panel : m_panels)
        if (panel && panel->isVisibleTo(this))
            panel->View()->UpdateStatusText();
    UpdateMainButtons();
}

void TfmMain::ApplyPanelSizes()
{
    for (int index = 0; index < 2; ++index) {
        if (TFrPanel *panel = m_panels[index]) {
            panel->SetThumbSize(index == 1);
            panel->SetTreeWidth(index == 1);
        }
    }
}

void TfmMain::UpdateLayoutActions()
{
    actPanelLeft->setChecked(m_panelMode == pmLeft);
    actPanelRight->setChecked(m_panelMode == pmRight);
    ActPanelBoth->setChecked(m_panelMode == pmBoth);
}

void TfmMain::PanelLayOutChange(int mode)
{
    // Triggering the layout that is already checked comes here too. Without this test it would
    // store the settings, place the panels again and make the left one of two panels active.
    if (mode == m_panelMode)
        return;
    SetPanelLayout(mode);
}

void TfmMain::LoadPanelFolder(int index)
{
    TFrPanel *panel = m_panels[index];
    if (!panel)
        return;
    TRegestrySettings settings;
    // A setting that cannot be read gives an empty folder and so goes the way of a first start. A
    // stored path that has become a file, or lies on a volume not mounted now, fails isDir and
    // goes the same way.
    const QString folder =
        ReadSetting([&] { return index == 0 ? settings.GetLeftPath() : settings.GetRightPath(); }, QString());
    // No stored folder (the first start) or one that is gone: the tree's own
    // start folder is the view, and it is scanned first, as a click would have it.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString start = panel->FrShellTree->GetCurrentFolder();
        if (!start.isEmpty())
            panel->FolderSelected(IncludeTrailingSlash(start));
        return;
    }
    panel->FrShellTree->SelectFolder(folder, true, true);
    panel->ReloadFolderView();
}

void TfmMain::SavePanelSettings(int mode)
{
    TRegestrySettings settings;
    settings.SetVisPanels(PanelLayout::VisPanelsForMode(mode));
    // The folder is stored for every panel that has been made, hidden ones included, while the
    // sizes further down are stored only for a panel on the screen.
    for (int index = 0; index < 2; ++index) {
        TFrPanel *panel = m_panels[index];
        if (!panel)
            continue;
        const QString folder = PanelFolder(index);
        if (index == 0)
            settings.SetLeftPath(folder);
        else
            settings.SetRightPath(folder);
        // A panel never laid out on screen has no sizes worth keeping.
        if (!panel->isVisible())
            continue;
        const int thumbs = panel->View()->hsSize->value();
        const int tree = PanelLayout::StoredTreeWidth(panel->plInspector->width());
        if (index == 0) {
            settings.SetLeftThumbsSize(thumbs);
            settings.SetLeftTreeSize(tree);
        } else {
            settings.SetRightThumbsSize(thumbs);
            settings.SetRightTreeSize(tree);
        }
    }
}

void TfmMain::PanelActivated(int panelIndex)
{
    // Leaves one panel active at most: the named one is switched on and the other off in the same
    // pass. ActivePanels reads these marks, so the menus and the tool bar act on the panel the
    // user last turned to.
    for (int index = 0; index < 2; ++index)
        if (TFrPanel *panel = m_panels[index])
            panel->SetActive(index == panelIndex);
    UpdateMainButtons();
}

TFrPanel *TfmMain::LeftPanel() const
{
    return m_panels[0];
}

TFrPanel *TfmMain::RightPanel() const
{
    return m_panels[1];
}

bool TfmMain::PanelActive(int index) const
{
    return m_panels[index] && m_panels[index]->Active();
}

QString TfmMain::PanelFolder(int index) const
{
    // Empty for a panel that was never made, and callers such as RescanRequestMessage have to
    // expect that.
    TFrPanel *panel = m_panels[index];
    if (!panel)
        return QString();
    // The folder the thumbnail list shows; the tree's while it shows another source.
    QString shown = panel->List()->CurrentPath();
    if (panel->ViewSource() == TViewSource::Folder && !shown.isEmpty())
        return shown;
    return IncludeTrailingSlash(panel->FrShellTree->GetCurrentFolder());
}

// A panel counts when it is marked active and its layout shows it. With isVisibleTo the answer
// does not depend on whether the window itself has appeared.
QList<TFrPanel *> TfmMain::ActivePanels() const
{
    QList<TFrPanel *> active;
    for (TFrPanel *panel : m_panels)
        if (panel && panel->Active() && panel->isVisibleTo(this))
            active.append(panel);
    return active;
}

void TfmMain::SetShowCaptions(bool show)
{
    m_showCaptions = show;
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->View()->pvMain->SetShowCaptions(show);
}

// The parameter is a pointer to a member, so one loop serves all these commands:
// &TPicaViewCommands::ActFullScreen picks that action in the view of each active panel. The view's
// own enabled state decides whether the command runs there.
void TfmMain::RunViewAction(QAction *TPicaViewCommands::*command)
{
    for (TFrPanel *panel : ActivePanels()) {
        TPicaViewCommands *commands = panel->View()->Commands();
        if (!commands)
            continue;
        QAction *action = commands->*command;
        if (action && action->isEnabled())
            action->trigger();
    }
}

void TfmMain::UpdateMainButtons()
{
    // One selected item in any active panel is enough to enable the buttons. RunViewAction still
    // asks each view separately, so a panel whose action is disabled is passed over.
    bool selection = false;
    for (TFrPanel *panel : ActivePanels())
        if (TPicaViewCommands *commands = panel->View()->Commands())
            selection = selection || !commands->GetSelectedItems().isEmpty();
    for (QToolButton *button : tbRating)
        button->setEnabled(selection);
    for (QToolButton *button : {tbCategory, tbEncrypt, tbRotate90, tbRotate90minus})
        button->setEnabled(selection);
    ActShowViewer->setEnabled(selection);
    ActShowFrostvale->setEnabled(selection && m_filterProductFound);
}

// --- scheme and language -------------------------------------------------------------------

void TfmMain::SetColorSchemeNumber(int scheme)
{
    CurrentColorScheme = scheme;
    ApplyColorScheme();
}

void TfmMain::ApplyColorScheme()
{
    // Used for the check mark, where a number outside the known schemes counts as csClassic.
    // CurrentColorScheme itself is passed on and stored as it is.
    const int scheme =
        CurrentColorScheme >= csClassic && CurrentColorScheme <= csOlive ? CurrentColorScheme : csClassic;
    // Restyles every form and frame of the form list as well.
    SetColorScheme(CurrentColorScheme);
    if (m_launcher)
        m_launcher->SetColorScheme(CurrentColorScheme);
    setPalette(DesignPalette());
    setAutoFillBackground(true);
    const QColor base = DesignColors().Base;
    const QColor end = DesignBlendColors(base, base, scheme != csClassic ? 0.5 : 0.2);
    const QString gradient = QStringLiteral("QToolBar#ToolBarButtons { border: none; background: "
                                            "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2); }")
                                 .arg(base.name(), end.name());
    ToolBarButtons->setStyleSheet(gradient);
    menuBar()->setPalette(DesignPalette());
    menuBar()->setFont(DesignFont());
    ApplyDesign(this);
    // Compares the place in this array with the scheme number, so the array has to keep the order
    // of the numbers from csClassic to csOlive, starting at 0.
    const QAction *checked[] = {actClassic, actBlue, actSilver, actOlive};
    for (int i = 0; i < 4; ++i)
        const_cast<QAction *>(checked[i])->setChecked(i == scheme);
    // Written at once and not just in Shutdown, so the choice lasts even when the program does not
    // end in the regular way.
    TRegestrySettings().SetColorScheme(CurrentColorScheme);
}

void TfmMain::ApplyLanguage()
{
    struct TKeys
    {
        QAction *Action;
        const char *Caption;
        const char *Hint;
    };
    // Captions, tool tips and status tips of most actions come from these rows. Buttons with a
    // default action take theirs from it and need no row. actPreferences stands outside because
    // dots are added to its texts, and the viewer and Frostvale actions get only a tool tip, their
    // buttons showing icons alone.
    const TKeys actions[] = {
        {actOpen, "ALS_OPEN", "hint_open"},
        {actOpenFolder, "menu_open_folder", "hint_open_folder"},
        {ActImport, "imp_cap_Import", "hint_import_dlg"},
        {actRescan, "ALS_STOP_SCAN", "ALS_STOP_SCAN_TT"},
        {actExit, "ALS_EXIT", "hint_exit"},
        {actPanelLeft, "menu_panel_left", "hint_panel_left"},
        {actPanelRight, "menu_panel_right", "hint_panel_right"},
        {ActPanelBoth, "menu_panel_both", "hint_panel_both"},
        {actIgnoredFolders, "menu_ignor_folders", "hint_ignor_folders"},
        {actScanProcess, "menu_scan_progress", "hint_scan_progress"},
        {actClassic, "ALS_CLASSIC_SCHEME", "hint_color_classic"},
        {actBlue, "ALS_BLUE_SCHEME", "hint_color_blue"},
        {actSilver, "ALS_SILVER_SCHEME", "hint_color_silver"},
        {actOlive, "ALS_OLIVE_SCHEME", "hint_color_olive"},
        {actMngSafes, "menu_manage_safes", "hint_manage_safes"},
        {actZTH, "menu_zt_help", "hint_zt_help"},
        {actAbout, "menu_about", "hint_about"},
    };
    for (const TKeys &keys : actions) {
        keys.Action->setText(LangText(keys.Caption));
        keys.Action->setToolTip(LangText(keys.Hint));
        keys.Action->setStatusTip(LangText(keys.Hint));
    }
    actPreferences->setText(LangText("ALS_PREFERENCES") + QStringLiteral("..."));
    actPreferences->setToolTip(LangText("hint_preferences") + QStringLiteral("..."));
    const std::pair<QMenu *, const char *> menus[] = {
        {miFile, "ALS_FILE"},
        {miEdit, "ALS_EDIT"},
        {miView, "ALS_VIEW"},
        {miPanels, "ALS_PANELS"},
        {miColorcheme, "ALS_COLOR_SCHEME"},
        {miLanguages, "menu_languages"},
        {miSafes, "cap_safes"},
        {miHelp, "ALS_HELP"},
    };
    for (const auto &[menu, key] : menus)
        menu->setTitle(LangText(key));
    const std::pair<QMenu *, const char *> menuHints[] = {
        {miFile, "hint_file"},
        {miEdit, "hint_menu_edit"},
        {miView, "hint_menu_view"},
        {miPanels, "hint_panels"},
        {miColorcheme, "hint_color_scheme"},
        {miLanguages, "hint_languages"},
        {miSafes, "hint_safes"},
        {miHelp, "hint_help"},
    };
    for (const auto &[menu, key] : menuHints)
        menu->menuAction()->setToolTip(LangText(key));
    gbtnImport->setToolTip(LangText("hint_import_dlg"));
    gbtnSafes->setText(LangText("cap_safes"));
    gbtnSafes->setToolTip(LangText("hint_safes_dlg"));
    ActShowViewer->setToolTip(LangText("hint_fullview"));
    ActShowFrostvale->setToolTip(LangText("hint_open_in_frostvale"));
    // The keys in brackets are plain text here; this window does not set them as shortcuts. When a
    // view's shortcut changes, its text in this method has to be changed by hand. In the loop
    // below, rating 3 takes the text hint_rate3 and adds (Ctrl+3).
    tbRating[0]->setToolTip(LangText("hint_unrate") + QStringLiteral(" (Ctrl+0)"));
    for (int rating = 1; rating <= 5; ++rating)
        tbRating[rating]->setToolTip(LangText(QStringLiteral("hint_rate%1").arg(rating)) +
                                     QStringLiteral(" (Ctrl+%1)").arg(rating));
    tbCategory->setToolTip(LangText("menu_set_category") + QStringLiteral(" (Alt+C)"));
    tbEncrypt->setText(LangText("text_encrypt"));
    tbEncrypt->setToolTip(LangText("hint_encrypt_files"));
    tbRotate90->setToolTip(LangText("hint_rotate90") + QStringLiteral(" (Ctrl+R)"));
    tbRotate90minus->setToolTip(LangText("hint_rotate90minus") + QStringLiteral(" (Ctrl+L)"));
    pbScanImages->setToolTip(LangText("cap_scan_process"));
}

void TfmMain::RetranslateAll()
{
    ApplyLanguage();
    // The list holds forms and frames, each kind with its own Localize. This window is a
    // QMainWindow and neither of the two, so its texts are set by the call above.
    for (QObject *item : FormList->All()) {
        if (auto *form = qobject_cast<TfmParent *>(item))
            form->Localize();
        else if (auto *frame = qobject_cast<TFrParent *>(item))
            frame->Localize();
    }
}

void TfmMain::BuildLanguageMenu()
{
    miLanguages->clear();
    for (int index = 0; index < MultiLangObj->LanguageCount(); ++index) {
        QAction *item = miLanguages->addAction(MultiLangObj->LanguageNameAt(index));
        item->setCheckable(true);
        item->setData(index);
        item->setChecked(index == MultiLangObj->LanguageIndex());
        m_languageGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, index] { SelectLanguage(index); });
    }
    // The marks are taken from the language in force each time the menu opens, so they are right
    // even when the language was changed by another way than these entries.
    connect(miLanguages, &QMenu::aboutToShow, this, [this] {
        for (QAction *item : miLanguages->actions())
            item->setChecked(item->data().toInt() == MultiLangObj->LanguageIndex());
    });
}

void TfmMain::SelectLanguage(int index)
{
    MultiLangObj->SetLanguageIndex(index);
    // The name is stored and not the index, because an index shifts as soon as a language file is
    // added or removed.
    TRegestrySettings().SetLanguage(MultiLangObj->LanguageName());
    RetranslateAll();
    // Each panel announces itself, left first: with two the right one ends active.
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->SendActivated();
}

// --- notices -----------------------------------------------------------------------------

void TfmMain::WMCatalogRefresh(int id, TRefreshType kind)
{
    if (m_shutDown)
        return;
    // A notice of any kind shows that the scanner is at work, so the indicator hears of it before
    // the kinds are told apart.
    m_scanIndicator->Notice();
    switch (kind) {
    case rtAdd:
        CatalogItemAdded(id);
        break;
    case rtChange:
        CatalogItemChanged(id);
        break;
    case rtDelete:
        CatalogItemDeleted(id);
        break;
    case rtProgress:
        ShowScanProgress();
        break;
    }
}

bool TfmMain::ScanIndicatorShown() const
{
    return m_scanAction->isVisible();
}

void TfmMain::SetScanIndicator(bool on)
{
    pbScanImages->setEnabled(on);
    // A tool bar shows and hides its widgets through their actions.
    m_scanAction->setVisible(on);
    if (on)
        UpdateScanHint();
}

void TfmMain::UpdateScanHint()
{
    if (m_scanner)
        pbScanImages->setToolTip(LangText("cap_scan_process") + QStringLiteral(": ") + m_scanner->GetCurrentFolder());
}

void TfmMain::SafeFound(const QString &safeFile)
{
    if (m_shutDown)
        return;
    // A frame without a parent, made for the one question and gone when this method returns. It
    // gets this window as its host.
    TFrSafes frame(nullptr, this);
    frame.AskPasswordForFile(safeFile);
}

void TfmMain::ShowScanProgress()
{
    if (!m_scanner || !m_progress)
        return;
    // The hint window gives way when its menu entry is unchecked or the main window is minimised.
    // Notices go on arriving, so it comes back with the next one after that has changed.
    if (!actScanProcess->isChecked() || m_minimized) {
        m_progress->hide();
        return;
    }
    const QImage preview = m_scanner->GetPreview();
    const QString file = m_scanner->GetCurrentFile();
    // File and preview are fetched one after the other, and either can be empty. The window then
    // keeps its last picture and texts, and m_scannedFile stays with them, so that ShowScannedFile
    // opens the file the user sees.
    if (!file.isEmpty() && !preview.isNull()) {
        m_scannedCount = m_scanner->GetItemCount();
        m_scannedFile = file;
        const QFileInfo info(file);
        // The 120th file, /a/b/c.jpg, shows as (120)-/a/b in the first label and c.jpg in the
        // second.
        m_progress->lbDir->setText(QStringLiteral("(%1)-").arg(m_scannedCount) + info.path());
        m_progress->lbFile->setText(info.fileName());
        m_progress->lbDir->show();
        m_progress->lbFile->show();
        if (preview.width() > 0 && preview.height() > 0)
            m_progress->ImProgress->setPixmap(PreviewPicture(preview, QSize(49, 45)));
    }
    m_progress->ShowFaded();
}

QPixmap TfmMain::PreviewPicture(const QImage &preview, const QSize &box)
{
    QPixmap picture(box);
    const QColor frame = DesignColors().RollCaptionFrom;
    picture.fill(frame);
    QPainter painter(&picture);
    const QRect bounds(QPoint(0, 0), box);
    // The box loses one pixel on each side before the picture is fitted into it: 49 by 45 leaves
    // 47 by 43. What the picture does not cover keeps the fill colour.
    const QRect fitted = ScaleRectToFit(bounds.adjusted(1, 1, -1, -1), preview.rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted, preview);
    painter.setPen(frame);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so both are
    // reduced by one. The line then lies on the outermost pixels of the picture.
    painter.drawRect(fitted.adjusted(0, 0, -1, -1));
    return picture;
}

void TfmMain::ShowScannedFile()
{
    if (m_scannedFile.isEmpty())
        return;
    const QFileInfo info(m_scannedFile);
    OpenFolder(info.path(), info.fileName(), true);
}

void TfmMain::FileChanged(const QString &path)
{
    if (m_shutDown || !m_watcher || !m_scanner)
        return;
    // The change is only put in the scanner's queue here, and the lock ends with the method; the
    // work on the file is done by the scanner.
    TDBLocker lock;
    m_scanner->AddChange(path);
}

void TfmMain::WMDeviceChange(const TMountChange &change)
{
    if (m_shutDown || !m_watcher)
        return;
    // Arrived is one case and everything else counts as a volume that has gone. An arriving disc
    // or network share returns before the notice at the end of the method, while other arrivals
    // and all departures reach it.
    if (change.Kind == TMountChange::Arrived) {
        // A disc put into a drive that was there, or a network share: nothing to watch.
        if (change.Entry.IsNetwork || change.Entry.IsDisc)
            return;
        // Another user's volume, or one mounted elsewhere by the system, is
        // shown in the trees but neither watched nor catalogued.
        if (TMountTable::IsReadyPlace(change.Entry.MountPoint, SpecialFolders::HomeFolder()))
            m_watcher->AddWatch(change.Entry.MountPoint);
    } else {
        m_watcher->RemoveGoneWatches();
    }
    emit m_notifier.FoldersChanged(false);
}

void TfmMain::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // Asking the clipboard's owner what it holds waits for that program's
    // answer, which may be slow in coming: the window appears first.
    if (!std::exchange(m_clipboardAsked, true))
        QTimer::singleShot(0, this, &TfmMain::ClipboardChanged);
}

void TfmMain::ClipboardChanged()
{
    ActPaste->setEnabled(ClipboardHoldsFiles());
}

bool TfmMain::PasteEnabled() const
{
    return ActPaste->isEnabled();
}

qint64 TfmMain::PortMessage(const TPortMessage &message)
{
    // An answer of 1 means the message was taken, 0 that it was not. During a shutdown everything
    // is turned down, so a sender does not take a window that is going for one that will act.
    if (m_shutDown)
        return 0;
    switch (message.Number) {
    case BrowserMessages::k_OpenDriveMessage:
        OpenDriveMessage(message.Text);
        return 1;
    case BrowserMessages::k_ShowLastImportMessage:
        ShowLastImportMessage();
        return 1;
    case BrowserMessages::k_RescanRequestMessage:
        RescanRequestMessage();
        return 1;
    case BrowserMessages::k_RestoreMessage:
        // Back to the state it had before it was minimised: maximised stays
        // maximised.
        if (isMinimized())
            setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        raise();
        activateWindow();
        return 1;
    default:
        // The importer's restore message among them: this is not the importer.
        return 0;
    }
}

void TfmMain::OpenDriveMessage(const QString &volume)
{
    // The text comes from another program, so it is used only when CheckedFolder makes a folder of
    // it. Otherwise nothing is opened, and PortMessage still answers 1, since the message itself
    // was known.
    if (const std::optional<QString> folder = BrowserMessages::CheckedFolder(volume))
        OpenFolder(*folder, QString(), false);
}

void TfmMain::ShowLastImportMessage()
{
    const std::optional<QString> folder =
        BrowserMessages::CheckedFolder(ReadSetting([] { return TRegestrySettings().GetLastMediaPath(); }, QString()));
    if (!folder)
        return;
    // Opened in the active panel alone, then queued for the scanner, so that the pictures just
    // imported get into the catalogue.
    OpenFolder(*folder, QString(), true);
    ScanFolder(*folder);
}

void TfmMain::RescanRequestMessage()
{
    // The folders the panels show go to the front of the queue again; the
    // scanner goes on with the rest afterwards.
    for (int index = 0; index < 2; ++index) {
        // Hidden panels count as well, since PanelFolder asks whether a panel was made and not
        // whether it shows. The isDir test leaves out a folder that has vanished meanwhile.
        const QString folder = PanelFolder(index);
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            ScanFolder(folder);
    }
}

// --- what the panels ask --------------------------------------------------------------------

void TfmMain::RefillPanels()
{
    emit m_notifier.ViewsStale(nullptr);
}

void TfmMain::RefreshSafesLists()
{
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->RefreshSafesList();
}

void TfmMain::ShowSafeInPanel(int safeId)
{
    if (safeId == -1)
        return;
    // With one panel in the layout the safe goes there, active or not. With both it goes to the
    // left panel if that is active and to the right one otherwise.
    TFrPanel *panel = nullptr;
    if (m_panelMode == pmLeft)
        panel = m_panels[0];
    else if (m_panelMode == pmRight)
        panel = m_panels[1];
    else if (m_panelMode == pmBoth)
        panel = PanelActive(0) ? m_panels[0] : m_panels[1];
    if (panel)
        panel->ShowSafe(safeId);
}

void TfmMain::OpenFolder(const QString &folder, const QString &file, bool onlyActive)
{
    const QString path = IncludeTrailingSlash(folder);
    for (int index = 0; index < 2; ++index) {
        TFrPanel *panel = m_panels[index];
        if (!panel || (onlyActive && !panel->Active()))
            continue;
        panel->ShowNavPage(TViewSource::Folder);
        if (index == 1)
            panel->FrShellTree->RefreshTree();
        panel->FrShellTree->SelectFolder(path, true, true);
        // SelectFolder may already have led the view to this folder; then the keys match and it is
        // not loaded a second time. The comparison needs path with its trailing slash, the form
        // FolderSelected is given.
        if (panel->ViewKey() != path)
            panel->FolderSelected(path);
        // Last of all, because a file can be selected only when the list shows its folder.
        if (!file.isEmpty())
            panel->View()->SelectFile(file);
    }
}

void TfmMain::FolderChanged(const TCustomPicaView *list)
{
    // Here the tree follows the list. The panel is found by the list that reports the change, so
    // the other panel stays where it is.
    for (TFrPanel *panel : m_panels) {
        if (!panel || panel->List() != list)
            continue;
        panel->FrShellTree->SelectFolder(list->CurrentPath(), true, true);
        panel->FolderSelected(list->CurrentPath());
    }
}

void TfmMain::ScanFolderTree(const QString &folder)
{
    if (!m_scanner || m_shutDown)
        return;
    m_scanner->AddFolder(QStringLiteral("*") + ExcludeTrailingSlash(folder));
}

void TfmMain::ScanFolder(const QString &folder)
{
    if (!m_scanner || m_shutDown)
        return;
    m_scanner->AddFolder(ExcludeTrailingSlash(folder));
}

bool TfmMain::IsExcludedFolder(const QString &folder) const
{
    return m_excluded.IsExcludedFolder(folder);
}

void TfmMain::RefreshActiveTree(bool onlyActive)
{
    for (TFrPanel *panel : m_panels) {
        if (!panel || (onlyActive && !panel->Active()))
            continue;
        panel->ShowNavPage(TViewSource::Folder);
        panel->FrShellTree->SelectFolder(panel->FrShellTree->GetCurrentFolder(), true, true);
    }
}

void TfmMain::RefreshFavorites()
{
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->FrShellTree->RefreshFavorites();
}

TFrPanel *TfmMain::FavoritesPanel() const
{
    // Favourites are changed through the tree of one panel, the left one if it exists, and
    // RefreshFavorites then brings every tree up to date. Null when no panel has been made, which
    // the three callers test.
    return m_panels[0] ? m_panels[0] : m_panels[1];
}

void TfmMain::AddFavorite(const QString &folder)
{
    if (TFrPanel *panel = FavoritesPanel())
        panel->FrShellTree->AddFavorite(folder);
    RefreshFavorites();
}

void TfmMain::RemoveFavorite(const QString &folder)
{
    if (TFrPanel *panel = FavoritesPanel())
        panel->FrShellTree->RemoveFavorite(folder);
    RefreshFavorites();
}

bool TfmMain::IsFavorite(const QString &folder) const
{
    TFrPanel *panel = FavoritesPanel();
    return panel && panel->FrShellTree->IsFavorite(folder);
}

void TfmMain::RestartTreeRepaint()
{
    for (TFrPanel *panel : m_panels)
        if (panel)
            panel->FrShellTree->RestartRepaint();
}

bool TfmMain::CheckFileGone(const QString &file, int id)
{
    // True means that the file is still there, in spite of the method's name. When it is gone, the
    // catalogue is changed first, then the panels are told, and the folder is queued for a scan
    // that finds whatever else has changed in it.
    if (QFileInfo::exists(file))
        return true;
    if (m_db) {
        TItemStruct item;
        item.Id = id;
        item.FullPath = file;
        // The lock ends with this block, before the panels are told and the folder is queued.
        TDBLocker lock;
        m_db->ApplyItemChange(item, 3, true);
    }
    emit m_notifier.ItemRemoved(id, false);
    ScanFolder(QFileInfo(file).path());
    return false;
}

bool TfmMain::CheckFolderGone(const QString &folder)
{
    // As in CheckFileGone, true means that the folder still exists. An empty name and a missing
    // catalogue both give false with nothing changed.
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    if (!m_db)
        return false;
    // Held to the end of the method, unlike in CheckFileGone: the rows are still being read from
    // the catalogue while the panels are told of one folder after another.
    TDBLocker lock;
    const QString top = IncludeTrailingSlash(GetExistingParentFolder(ExcludeTrailingSlash(folder)));
    m_db->MarkFolderTreeDeleted(top);
    std::unique_ptr<TDbQuery> rows = m_db->OpenFoldersLike(top);
    for (; rows && !rows->Eof(); rows->Next())
        emit m_notifier.FolderGroupRemoved(rows->AsInteger("ID"));
    return false;
}

bool TfmMain::CheckItemExists(const QString &file, int id)
{
    const QString folder = QFileInfo(file).path();
    // The folder is looked at first, because a missing one takes all its items with it. They are
    // then dealt with in one go, and the file check is not reached.
    if (!QFileInfo(folder).isDir()) {
        CheckFolderGone(folder);
        emit m_notifier.FoldersChanged(true);
        return false;
    }
    return CheckFileGone(file, id);
}

bool TfmMain::RenameFolder(const QString &oldPath, const QString &newPath)
{
    const bool renamed = ShellRenameFile(oldPath, newPath);
    // Called whatever the outcome. After a successful rename the old path is gone and its
    // catalogue entries are marked; after a failed one the folder still exists, and the check
    // returns without changing anything.
    CheckFolderGone(oldPath);
    if (renamed) {
        // Every panel showing the folder, or one below it, follows it; the
        // active one opens it even when it showed something else.
        emit m_notifier.FolderMoved(IncludeTrailingSlash(oldPath), IncludeTrailingSlash(newPath));
        OpenFolder(newPath, QString(), true);
    }
    return renamed;
}

TfmGouge *TfmMain::CreateGouge()
{
    auto *gouge = new TfmGouge(this);
    // The gauge deletes itself when closed, so the pointer returned here is good only until then.
    // m_gouges holds guarded pointers, which turn null at that moment.
    gouge->setAttribute(Qt::WA_DeleteOnClose);
    gouge->setAttribute(Qt::WA_ShowWithoutActivating);
    m_gouges.append(gouge);
    // The window stays out of reach while a gauge runs, and comes back
    // however the gauge ends: closed, freed, or freed by an exception.
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    ToolBarButtons->setEnabled(false);
    gouge->installEventFilter(this);
    // Looked at after the gauge is gone, not while it is being destroyed.
    connect(gouge, &QObject::destroyed, this, &TfmMain::GougeEnded, Qt::QueuedConnection);
    gouge->adjustSize();
    // Puts one centre on the other. For a window at 100, 100 of 800 by 600 and a gauge of 300 by
    // 100, the centres are 499, 399 and 149, 49, so the gauge goes to 350, 350.
    gouge->move(geometry().center() - gouge->rect().center());
    gouge->show();
    // Painted at once, since the caller may start its work without returning to the event loop,
    // and the gauge would stay blank until then.
    gouge->repaint();
    return gouge;
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Queued, so that the list is looked at after the gauge has finished hiding.
    if (event->type() == QEvent::Hide && qobject_cast<TfmGouge *>(watched))
        QMetaObject::invokeMethod(this, &TfmMain::GougeEnded, Qt::QueuedConnection);
    // An event filter runs before the watched widget gets the event, so the tool tip about to open
    // already names the current folder. The event itself goes on to the base class and is not used
    // up.
    if (watched == pbScanImages && (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip))
        UpdateScanHint();
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::GougeEnded()
{
    // Removes the pointers of gauges that have been destroyed, so the loop can use the others
    // without a null test. With two gauges the end of the first leaves the window disabled,
    // because the second is still visible. One gauge can bring two calls, from its hiding and its
    // destruction; the second finds nothing left to change.
    m_gouges.removeAll(nullptr);
    for (const QPointer<QWidget> &gouge : m_gouges)
        if (gouge->isVisible())
            return;
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    ToolBarButtons->setEnabled(true);
}

// --- commands ------------------------------------------------------------------------------

void TfmMain::actOpenExecute()
{
    // ChooseFile stands in for the file dialog when it is set. An empty name means the user
    // cancelled.
    const QString file = ChooseFile ? ChooseFile()
                                    : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                                   LangText("text_all_files") + QStringLiteral(" (*)"));
    if (file.isEmpty())
        return;
    // The chosen file only names the folder, which opens in every panel that has been made, hidden
    // ones included.
    OpenFolder(QFileInfo(file).absolutePath(), QString(), false);
}

void TfmMain::actOpenFolderExecute()
{
    const QString folder =
        ChooseFolder ? ChooseFolder() : QFileDialog::getExistingDirectory(this, LangText("ALS_SELECT_DIR"));
    if (folder.isEmpty())
        return;
    OpenFolder(folder, QString(), false);
}

void TfmMain::ActImportExecute()
{
    const QString path = ImporterLocation::ImporterProgram(
        ReadSetting([] { return TRegestrySettings().GetImporterPath(); }, QString()), SpecialFolders::ProgramFolder());
    // Empty when no importer program was found; the command then does nothing.
    if (path.isEmpty())
        return;
    RunProgram(path, {});
}

void TfmMain::actRescanExecute()
{
    if (m_scanner)
        m_scanner->Rescan();
    // The scanner's queue file in the common folder is removed as well, even when this session has
    // no scanner.
    if (DM)
        QFile::remove(DM->CommonFolder() + QLatin1Char('/') + QString::fromLatin1(TImgThread::k_QueueFileName));
}

void TfmMain::actIgnoredFoldersExecute()
{
    if (!m_db)
        return;
    // The scanner waits while the list is edited, and goes on with the list
    // as the dialog left it; the dialog writes each change to the catalogue
    // at once.
    TFolderListsLocker folders;
    TDBLocker catalogue;
    TfmScanFolders dialog(m_excluded.Items(), m_db.get(), this, this);
    if (RunScanFolders)
        RunScanFolders(dialog);
    else
        dialog.exec();
    // Both locks are still held here, so the scanner has the new list before it can go on.
    PassExcludedFolders();
}

void TfmMain::actPreferencesExecute()
{
    TfmPreferences dialog(this);
    dialog.SetShowCaptions = [this](bool show) { SetShowCaptions(show); };
    dialog.exec();
}

void TfmMain::actMngSafesExecute()
{
    // With pictures selected the command puts them into a safe.
    for (TFrPanel *panel : {m_panels[0].data(), m_panels[1].data()}) {
        if (!panel || !panel->Active())
            continue;
        TPicaViewCommands *commands = panel->View()->Commands();
        if (commands && !commands->GetSelectedItems().isEmpty()) {
            commands->actEncryptFiles->trigger();
            return;
        }
    }
    // Reached only when no active panel has a selection. The lock is held for as long as the
    // manage dialog is open and is released after the dialog has gone.
    TDBLocker lock;
    TfmSafes dialog(this, this);
    dialog.exec();
}

void TfmMain::actAboutExecute()
{
    TAboutBox1 box(this);
    box.exec();
}

void TfmMain::gbtnHelpClick()
{
    if (m_help)
        m_help->ShowHelpWindow();
}

void TfmMain::ActShowViewerExecute()
{
    RunViewAction(&TPicaViewCommands::ActFullScreen);
}

void TfmMain::ActShowFrostvaleExecute()
{
    RunViewAction(&TPicaViewCommands::actEditWithZT);
}

void TfmMain::RatingClick(int rating)
{
    // Calls the views directly and not through RunViewAction, because the rating has to be passed
    // along and a plain action carries no argument.
    for (TFrPanel *panel : ActivePanels())
        if (TPicaViewCommands *commands = panel->View()->Commands())
            commands->SetRating(rating);
}

void TfmMain::tbCategoryClick()
{
    RunViewAction(&TPicaViewCommands::ActSetCategory);
}

void TfmMain::tbEncryptClick()
{
    RunViewAction(&TPicaViewCommands::actEncryptFiles);
}

void TfmMain::RotateClick(int tag)
{
    // The tool bar buttons pass 1 and -1. Anything other than -1 takes the way of actRotate90.
    RunViewAction(tag == -1 ? &TPicaViewCommands::actRotate90minus : &TPicaViewCommands::actRotate90);
}

void TfmMain::miEditPopup()
{
    // Clearing a menu deletes only actions the menu itself owns. Those taken from a view belong
    // elsewhere and survive, so they can be added again at the next opening.
    miEdit->clear();
    const QList<TFrPanel *> active = ActivePanels();
    if (active.isEmpty())
        return;
    // When several panels are active, the entries are those of the first in the list, so the left
    // one comes before the right.
    TPicaViewCommands *commands = active.first()->View()->Commands();
    if (!commands || !commands->pmEdit)
        return;
    commands->FillEditMenu();
    // The same actions: their state, shortcuts and handlers stay the view's.
    miEdit->addActions(commands->pmEdit->actions());
    UpdateMainButtons();
}

} // namespace korvane
