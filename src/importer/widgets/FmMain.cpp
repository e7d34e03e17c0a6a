/*
 * Runs the importer's main window: a source folder is scanned into a strip of pictures, the user
 * marks some, and the marked ones are copied. Timer1 asks the scheduler for the next step; a scan
 * leads to the question whether to copy, a copy to the question whether to close. Scan and copy
 * run on the GUI thread and pump events, so commands are disabled or return early while the
 * scheduler is running, and a close in that time is carried out when the run ends. The strip's
 * model holds items and marks, from which UpdateStatus derives the status row and the commands'
 * states.
 */
#include "importer/widgets/FmMain.h"

#include "importer/FolderScan.h"
#include "importer/ImporterDBHelper.h"
#include "importer/ImporterInstance.h"
#include "importer/LangText.h"
#include "importer/Log.h"
#include "importer/SourceRemoval.h"
#include "importer/TargetFolderList.h"
#include "importer/ViewerHandOver.h"
#include "importer/widgets/AdvHintForm.h"
#include "importer/widgets/CopyBalloon.h"
#include "importer/widgets/CopyRunDialogs.h"
#include "importer/widgets/FormCopyProgress.h"
#include "importer/widgets/FormGlobalProgress.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/FrmOptions.h"
#include "importer/widgets/StripView.h"
#include "importer/widgets/ufCloseImport.h"
#include "importer/widgets/ufMessageCopy.h"
#include "platform/DateTime.h"
#include "platform/FileOperations.h"
#include "platform/IniFile.h"
#include "platform/MessagePort.h"
#include "platform/MountWatcher.h"
#include "platform/ProcessStart.h"
#include "platform/SpecialFolders.h"
#include "shared/ExeInfo.h"
#include "shared/IniRegistry.h"
#include "shared/InstanceStart.h"
#include "shared/MultiLang.h"
#include "shared/ProgramContext.h"
#include "shared/ZQPolyDib.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/InfoFrame.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"
#include "shared/zqSync.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace korvane {

namespace {

constexpr int k_CopyButtonWidth = 250;
// Start position of the size slider, which must lie within the 100 to 300 range set in
// AfterConstruction.
constexpr int k_ThumbCellWidth = 130;

// Characters a folder name may not hold; typed into the sub-folder box they
// are swallowed. "/" separates the folder levels of nested sub-folders.
bool IsRefusedFolderCharacter(const QString &text)
{
    // Just single characters are looked up: "a" passes, "*" is refused, and keys without text,
    // such as the arrows, pass because their text is empty.
    static const QString k_Refused = QStringLiteral("*:<>?|\"");
    return text.size() == 1 && k_Refused.contains(text.at(0));
}

// A click on a label that acts as a button.
class TClickFilter : public QObject
{
public:
    TClickFilter(QObject *parent, std::function<void()> onClick) : QObject(parent), m_onClick(std::move(onClick)) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The release is consumed after the callback, so the label itself does not handle it;
        // other events go on as usual.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onClick;
};

class TSubFolderKeyFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true ends the key press here, before the line edit can insert the character.
        if (event->type() == QEvent::KeyPress && IsRefusedFolderCharacter(static_cast<QKeyEvent *>(event)->text()))
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// Major and minor version of the program, as the caption shows it.
QString VersionText()
{
    const QStringList parts = TExeInfo().FileVersion().split(QLatin1Char('.'));
    return parts.mid(0, 2).join(QLatin1Char('.'));
}

// With an action given, the button takes its text, icon and enabled state from it, so disabling
// the action greys the button too. The bar wraps the button in an action of its own, and hiding
// the button has to go through that one.
QToolButton *GlowButton(QToolBar *bar, const QString &name, QAction *action = nullptr)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setAutoRaise(true);
    if (action)
        button->setDefaultAction(action);
    bar->addWidget(button);
    return button;
}

// Sets a flag for as long as it lives.
class TFlagScope
{
public:
    // Two of these on the same flag must not be nested: the inner one clears the flag at its end
    // while the outer one still counts on it.
    explicit TFlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = false; }
    TFlagScope(const TFlagScope &) = delete;
    TFlagScope &operator=(const TFlagScope &) = delete;

private:
    bool &m_flag;
};

// The strip's repaints wait while it lives.
class TUpdateScope
{
public:
    // Tying the pair to a scope keeps BeginUpdate and EndUpdate balanced on early returns as well.
    explicit TUpdateScope(TStripView &strip) : m_strip(strip) { m_strip.BeginUpdate(); }
    ~TUpdateScope() { m_strip.EndUpdate(); }
    TUpdateScope(const TUpdateScope &) = delete;
    TUpdateScope &operator=(const TUpdateScope &) = delete;

private:
    TStripView &m_strip;
};

// The general progress window with the hourglass for one loop over the
// selection; it closes and the cursor returns however the loop ends.
class TProgressScope
{
public:
    TProgressScope(TfmProgress &window, const QString &text, int maximum) : m_window(window)
    {
        m_window.Label1->setText(text);
        // A range of 0 to 0 would turn the bar into a busy indicator, so an empty loop still gets
        // a maximum of 1.
        m_window.ProgressBar->setRange(0, std::max(1, maximum));
        m_window.ProgressBar->setValue(0);
        m_window.show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TProgressScope()
    {
        m_window.close();
        QApplication::restoreOverrideCursor();
    }
    TProgressScope(const TProgressScope &) = delete;
    TProgressScope &operator=(const TProgressScope &) = delete;

    void Step()
    {
        m_window.ProgressBar->setValue(m_window.ProgressBar->value() + 1);
        // The loops using this do not go back to the event loop between steps, so the window is
        // painted at once instead of being queued for an update.
        m_window.repaint();
    }

private:
    TfmProgress &m_window;
};

// The three watches that SetWatching switches together while files are rewritten from here.
constexpr TStripViewOptions k_WatchOptions = opSpyUpdate | opSpyDelete | opSpyAdd;

} // namespace

TfmMain::TfmMain(TProgramContext &context, const QStringList &args, TImportPrompts &prompts, TStartProbe probe,
                 QWidget *parent)
    : QWidget(parent), m_context(context), m_prompts(prompts), m_scheduler(args, std::move(probe))
{
    setObjectName(QStringLiteral("fmMain"));
    SetDesignVariant(dvImporter);
    // The order matters: FormCreate makes the strip, AfterConstruction builds the controller on
    // the strip's model and makes the slider, and the colours need the dock panel made before. The
    // user's settings are not read here but at the first activation.
    FormCreate();
    AfterConstruction();
    ApplyColorScheme();
    ApplyDesign(this, false, false);
}

TfmMain::~TfmMain()
{
    // The strip's loader thread uses the lock, the catalogue and the
    // pictures; it goes before them, not with the other children. Its
    // viewport's last events are no business of this window any more.
    svThumb->viewport()->removeEventFilter(this);
    btnCopy->removeEventFilter(this);
    delete svThumb;
    // eventFilter and AdvToolBar1Resize test this pointer, so a late event during the rest of the
    // teardown does not reach the deleted strip.
    svThumb = nullptr;
    // The callbacks of the mount watcher and the port capture this window, so both go while its
    // other members still exist.
    m_mountWatcher.reset();
    m_port.reset();
    m_importHistory.reset();
}

void TfmMain::FormCreate()
{
    // The language is chosen before anything below asks for a text, as the balloon's title does.
    TMultiLangObj &language = m_context.Language();
    language.LoadLanguages(DefaultLanguageFolder());
    language.SetLanguage(TImporterRegestrySettings().GetLanguage());

    CreateActions();
    CreateToolBar();
    CreateStatusRow();

    svThumb = new TStripView(this);
    svThumb->setObjectName(QStringLiteral("svThumb"));
    svThumb->SetLoadAllImages(true);
    CreatePopupMenu();

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    connect(Timer1, &QTimer::timeout, this, &TfmMain::Timer1Timer);
    tmrIPTC = new QTimer(this);
    tmrIPTC->setInterval(5000);
    connect(tmrIPTC, &QTimer::timeout, this, &TfmMain::tmrIPTCTimer);
    TimerExec = new QTimer(this);
    TimerExec->setInterval(300);
    connect(TimerExec, &QTimer::timeout, this, &TfmMain::TimerExecTimer);
    // The connections need the actions, the copy button and the strip with its viewport, so this
    // comes after all of them are made.
    ConnectCommands();
    m_balloon = std::make_unique<TCopyBalloon>(this);
    m_balloon->SetTitle(LangText(QStringLiteral("IMP_COPY_BalloonTitle")));

    // The status row starts empty and hidden; UpdateStatus shows its parts once the strip holds
    // items.
    lblStateStripView->clear();
    lblPath->clear();
    lblEndCaption->clear();
    lblState->clear();
    lblState->hide();
    lblPath->hide();
    cmbSubFolders->hide();
    m_debug = ImporterStart::DebugRequested(m_scheduler.Arguments());
    svThumb->SetDebugMode(m_debug);
    // The prepared catalogue beside the program serves a user who has none;
    // when the copy fails the strip simply shows no thumbnails.
    const QString catalogue = SpecialFolders::CommonFolder() + QStringLiteral("/korvane.dat");
    // An existing catalogue is kept. The folder is made first because QFile::copy does not create
    // missing directories.
    if (!QFileInfo::exists(catalogue)) {
        QDir().mkpath(SpecialFolders::CommonFolder());
        QFile::copy(SpecialFolders::ProgramFolder() + QStringLiteral("/korvane.dat"), catalogue);
    }
    svThumb->SetDatabaseFile(catalogue);
    // The copy history's check stays off in the importer: nothing turns it on.
    // A picture without a thumbnail stays on the strip with the placeholder
    // and is copied like the others: copying needs no decoding, and a
    // picture dropped here would be left on a card the user then formats.
    svThumb->SetOptions((opSpyUpdate | opSpyDelete | opSpyAdd | opUseDriveCache | opUseExifDateTime) &
                        ~opUseCopyHistory);
    svThumb->SetBigMargin(8);
    setMinimumSize(640, 400);
}

void TfmMain::AfterConstruction()
{
    // The history makes its own table when the prepared file is missing, so
    // a missing "Import.dat" costs the new marks, never the start.
    m_importHistory =
        std::make_unique<TImporterDBHelper>(SpecialFolders::CommonFolder(), SpecialFolders::ProgramFolder());
    if (!m_importHistory->IsOpen())
        qWarning("importer: import history: %s", qPrintable(m_importHistory->ErrorMessage()));
    m_controller = std::make_unique<TImportController>(svThumb->Model(), m_options, m_importHistory.get());
    // Reports about building the names arrive in PatternProgress as a phase and a percentage.
    m_controller->SetNamingProgress([this](int phase, int percent) { PatternProgress(phase, percent); });

    Slider = new TSlideBar(this, true);
    Slider->setObjectName(QStringLiteral("Slider"));
    Slider->SetDefaultDrawing(false);
    Slider->SetBgndMode(TSlideBar::sbCenterTiled);
    Slider->SetThumbStyle(TSlideBar::tsBar2);
    // The slider's position is handed to the strip as the thumbnail size, so these limits are also
    // the smallest and largest size the user can choose.
    Slider->SetMin(100);
    Slider->SetMax(300);
    Slider->SetPosition(k_ThumbCellWidth);
    Slider->SetDrawResetIcon(true);
    Slider->SetDivider(-1);
    Slider->setFocusPolicy(Qt::NoFocus);
    Slider->resize(150, 22);
    lblSliderCaption = new QLabel(this);
    lblSliderCaption->setObjectName(QStringLiteral("lblSliderCaption"));
    // Connected after the range and the start position are set, so that those calls do not resize
    // the strip.
    connect(Slider, &TSlideBar::Change, this, &TfmMain::SliderChange);

    // The port can be missing: Localize and PortAddress test for null, and the window then works
    // without messages from outside.
    m_port = InstanceStart::OpenWindowPort(
        QString::fromUtf8(ImporterInstance::k_MainWindowClassName), QStringLiteral("Korvane Gathermere"),
        [this](const TPortMessage &message) { return PortMessage(message); }, "importer");

    m_mountWatcher = std::make_unique<TMountWatcher>();
    // The callback is in place before the watch starts, so the first change already finds it.
    m_mountWatcher->SetCallback([this](const TMountChange &change) { WMDeviceChange(change); });
    if (!m_mountWatcher->Start())
        qWarning("importer: cannot watch the mount table; a removed card is not noticed");
}

void TfmMain::CreateActions()
{
    // Adding the action to the window lets its shortcut work even when no visible menu or tool bar
    // holds it.
    auto make = [this](const char *name) {
        auto *action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        addAction(action);
        return action;
    };
    acMarkAll = make("acMarkAll");
    acUnmarkAll = make("acUnmarkAll");
    acMarkNew = make("acMarkNew");
    acMarkSelected = make("acMarkSelected");
    acUnMarkSelected = make("acUnMarkSelected");
    acRotateClock = make("acRotateClock");
    acRotateCntr = make("acRotateCntr");
    acReload = make("acReload");
    acOptions = make("acOptions");
    acCopyFiles = make("acCopyFiles");
    acFileView = make("acFileView");
    acFileInfo = make("acFileInfo");
    acEditIPTC = make("acEditIPTC");
    acRenameFile = make("acRenameFile");
    acDeleteImageFile = make("acDeleteImageFile");
    acSelectAll = make("acSelectAll");
    acUnselectAll = make("acUnselectAll");
    acInvertSelected = make("acInvertSelected");
    acFlip = make("acFlip");
    acMirror = make("acMirror");
    acMoveFiles = make("acMoveFiles");
    acSelectAlgo = make("acSelectAlgo");
    acMirror->setVisible(false);
    acSelectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    acRotateClock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    acRotateCntr->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acReload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    acDeleteImageFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // The lambda is needed because triggered passes the checked state, which is false here.
    // Connected directly, it would arrive as bySender and the reload would forget the marks.
    connect(acReload, &QAction::triggered, this, [this] { acReloadExecute(true); });
    connect(acCopyFiles, &QAction::triggered, this, &TfmMain::acCopyFilesExecute);
    connect(acOptions, &QAction::triggered, this, &TfmMain::acOptionsExecute);
    connect(acSelectAlgo, &QAction::triggered, this, &TfmMain::acSelectAlgoExecute);
}

void TfmMain::CreateToolBar()
{
    AdvDockPanel1 = new QWidget(this);
    AdvDockPanel1->setObjectName(QStringLiteral("AdvDockPanel1"));
    AdvToolBar1 = new QToolBar(AdvDockPanel1);
    AdvToolBar1->setObjectName(QStringLiteral("AdvToolBar1"));
    AdvToolBar1->setMovable(false);
    // Room for the slider and its caption beside the buttons.
    AdvToolBar1->setMinimumHeight(48);
    gbtnOpen = GlowButton(AdvToolBar1, QStringLiteral("gbtnOpen"));
    gbtnOpen->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    connect(gbtnOpen, &QToolButton::clicked, this, &TfmMain::gbtnOpenClick);
    AdvToolBar1->addSeparator();
    AdvGlowBtnCheckAll = GlowButton(AdvToolBar1, QStringLiteral("AdvGlowBtnCheckAll"), acMarkAll);
    AdvGlowBtnUncheckAll = GlowButton(AdvToolBar1, QStringLiteral("AdvGlowBtnUncheckAll"), acUnmarkAll);
    gbtnMarkNew = GlowButton(AdvToolBar1, QStringLiteral("gbtnMarkNew"), acMarkNew);
    AdvGlowBtnRotateRight = GlowButton(AdvToolBar1, QStringLiteral("AdvGlowBtnRotateRight"), acRotateClock);
    AdvGlowBtnRotateLeft = GlowButton(AdvToolBar1, QStringLiteral("AdvGlowBtnRotateLeft"), acRotateCntr);
    AdvGlowButton8 = GlowButton(AdvToolBar1, QStringLiteral("AdvGlowButton8"), acReload);
    gbtnSort = GlowButton(AdvToolBar1, QStringLiteral("gbtnSort"));
    connect(gbtnSort, &QToolButton::clicked, this, &TfmMain::gbtnSortClick);
    AdvToolBar1->addSeparator();
    gbtnOptions = GlowButton(AdvToolBar1, QStringLiteral("gbtnOptions"), acOptions);
    // Hidden in the tool bar: the widget actions, not the buttons, decide.
    for (QToolButton *hidden : {AdvGlowBtnRotateRight, AdvGlowBtnRotateLeft, AdvGlowButton8})
        for (QAction *action : AdvToolBar1->actions())
            if (AdvToolBar1->widgetForAction(action) == hidden)
                action->setVisible(false);

    btnCopy = new QPushButton(this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    // The click goes through the action, so a copy action disabled during a run also ignores a
    // click that still gets through.
    connect(btnCopy, &QPushButton::clicked, acCopyFiles, &QAction::trigger);
}

void TfmMain::CreateStatusRow()
{
    gbtnStop = new QToolButton(this);
    gbtnStop->setObjectName(QStringLiteral("gbtnStop"));
    gbtnStop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    gbtnStop->hide();
    connect(gbtnStop, &QToolButton::clicked, this, &TfmMain::gbtnStopClick);
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblStateStripView = label("lblStateStripView");
    lblState = label("lblState");
    lblPath = label("lblPath");
    lblEndCaption = label("lblEndCaption");
    lblPath->setCursor(Qt::PointingHandCursor);
    cmbSubFolders = new QComboBox(this);
    cmbSubFolders->setObjectName(QStringLiteral("cmbSubFolders"));
    cmbSubFolders->setEditable(true);
    cmbSubFolders->setMinimumWidth(160);
    // Pressing Enter does not add the typed text to the list; RememberSubFolder does that when a
    // copy starts.
    cmbSubFolders->setInsertPolicy(QComboBox::NoInsert);
    // Key presses go to the inner line edit, not to the combo box, so the filter sits there; the
    // box owns it.
    cmbSubFolders->lineEdit()->installEventFilter(new TSubFolderKeyFilter(cmbSubFolders));
    // A click on the target path opens the options. It goes through the action, so it does nothing
    // while a run has that action disabled.
    lblPath->installEventFilter(new TClickFilter(lblPath, [this] { acOptions->trigger(); }));
}

void TfmMain::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormActivate();
}

void TfmMain::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmMain::FormActivate()
{
    if (m_firstActivationDone)
        return;
    // Both showing and activating the window lead here. The flag is set before the rest because
    // raise and activateWindow below can bring another activation event.
    m_firstActivationDone = true;
    ApplyColorScheme();
    Slider->SetTicks(false);
    Slider->setToolTip(QString());
    // The settings must be loaded before the first tick, since that tick may already start a scan
    // that depends on them.
    LoadSettings();
    m_scheduler.ClearStop();
    m_scheduler.EnableTimer();
    // The tick is delivered by the event loop, so the texts set by Localize below are in place
    // when it comes.
    Timer1->start();
    raise();
    activateWindow();
    Localize();
}

void TfmMain::Localize()
{
    gbtnOpen->setText(LangText(QStringLiteral("IMP_REOPEN_FOLDER")));
    gbtnOpen->setToolTip(LangText(QStringLiteral("IMP_REOPEN_FOLDER_HINT")));
    const std::pair<QAction *, const char *> captions[] = {
        {acFileView, "IMP_FILE_VIEW"},
        {acFileInfo, "ALS_FILE_INFO"},
        {acEditIPTC, "IMP_AC_EDIT_EXTRA"},
        {acRenameFile, "menu_rename_file"},
        {acDeleteImageFile, "IMP_DELETE_FILE"},
        {acSelectAll, "ALS_NAVPANEL_CHECK_ALL"},
        {acUnselectAll, "menu_clear_selection"},
        {acInvertSelected, "menu_invert_selection"},
        {acMarkAll, "IMP_MARK_ALL"},
        {acMarkNew, "IMP_MARK_NEWFILES"},
        {acMarkSelected, "IMP_MARK_SELECT"},
        {acUnmarkAll, "IMP_UNMARK_ALL"},
        {acUnMarkSelected, "IMP_UNMARK_SELECT"},
        {acRotateCntr, "IMP_AC_ROTATE90C"},
        {acRotateClock, "IMP_AC_ROTATE90"},
        {acSelectAlgo, "IMP_SELECT_SEPARATE_ALGO"},
    };
    // Buttons made with a default action follow the action's text, so they need no caption of
    // their own.
    for (const auto &[action, key] : captions)
        action->setText(LangText(QString::fromLatin1(key)));
    const std::pair<QAction *, const char *> formCaptions[] = {
        {acFlip, "IMP_AC_FLIP"},         {acMirror, "IMP_AC_MIRROR"},     {acReload, "IMP_AC_RELOAD"},
        {acMoveFiles, "IMP_MOVE_FILES"}, {acCopyFiles, "IMP_COPY_FILES"},
    };
    for (const auto &[action, key] : formCaptions)
        action->setText(LangText(QString::fromLatin1(key)));
    const std::pair<QAction *, const char *> hints[] = {
        {acSelectAll, "IMP_SELECT_ALL_HINT"},
        {acUnselectAll, "IMP_UNSELECT_ALL_HINT"},
        {acFlip, "IMP_AC_FLIP_HINT"},
        {acMirror, "IMP_AC_MIRROR_HINT"},
        {acRotateClock, "IMP_AC_ROTATE90_HINT"},
        {acRotateCntr, "IMP_AC_ROTATE90C_HINT"},
        {acReload, "IMP_AC_RELOAD_HINT"},
        {acEditIPTC, "IMP_AC_EDIT_EXTRA_HINT"},
        {acDeleteImageFile, "IMP_DELETE_FILE_HINT"},
        {acFileInfo, "IMP_FILENFO_HINT"},
    };
    for (const auto &[action, key] : hints)
        action->setToolTip(LangText(QString::fromLatin1(key)));
    m_balloon->SetTitle(LangText(QStringLiteral("IMP_COPY_BalloonTitle")));
    acMarkAll->setToolTip(LangText(QStringLiteral("IMP_MARK_ALL_HINT")));
    acUnmarkAll->setToolTip(LangText(QStringLiteral("IMP_UNMARK_ALL_HINT")));
    gbtnSort->setText(LangText(QStringLiteral("hint_sort_by_date")));
    // Passing false refreshes the icon and the hint without regrouping the strip.
    UpdateSortButton(false);
    gbtnStop->setText(LangText(QStringLiteral("ALS_STOP")));
    gbtnStop->setToolTip(LangText(QStringLiteral("ALS_STOP")));
    acOptions->setText(LangText(QStringLiteral("IMP_HINT_OPTIONS")));
    acOptions->setToolTip(LangText(QStringLiteral("IMP_HINT_OPTIONS")));
    // The title is used in three places: on the window, on the port, and as the version text that
    // WriteViewerSession hands to the viewer.
    const QString title = LangText(QStringLiteral("IMP_APP_TITLE")) + QLatin1Char(' ') + VersionText();
    setWindowTitle(title);
    if (m_port)
        m_port->SetTitle(title);
    btnCopy->setText(LangText(QStringLiteral("IMP_COPY_FILES")) + QStringLiteral("..."));
    lblSliderCaption->setText(LangText(QStringLiteral("ALS_PRINTPREVIEW_IMAGESIZE")));
    cmbSubFolders->setToolTip(LangText(QStringLiteral("IMP_HINT_DIR")));
    // New captions change the buttons' widths, and the slider, the copy button's limit and the row
    // below are all placed from the bar's size.
    AdvToolBar1->adjustSize();
    AdvToolBar1Resize();
}

void TfmMain::ApplyColorScheme()
{
    TImporterRegestrySettings settings;
    const int scheme = settings.GetColorScheme();
    // Restyles every form of the form list as well.
    SetColorScheme(scheme);
    setPalette(DesignPalette());
    setAutoFillBackground(true);
    if (AdvDockPanel1) {
        QPalette dock = AdvDockPanel1->palette();
        const QColor end = DesignBlendColors(DesignColors().Base, DesignColors().Base, scheme != 0 ? 0.5 : 0.2);
        dock.setColor(QPalette::Window, end);
        AdvDockPanel1->setPalette(dock);
        AdvDockPanel1->setAutoFillBackground(true);
    }
    settings.SetColorScheme(scheme);
}

void TfmMain::resizeEvent(QResizeEvent *event)
{
    // The balloon was placed at a screen position worked out from the copy button, which moves
    // with the window's width.
    HideCopyBalloon();
    QWidget::resizeEvent(event);
    AdvToolBar1Resize();
}

void TfmMain::AdvToolBar1Resize()
{
    // Resize events can arrive before the slider and the strip are made, and after the strip has
    // been deleted.
    if (!AdvToolBar1 || !Slider || !svThumb)
        return;
    const QSize bar = AdvToolBar1->sizeHint().expandedTo(AdvToolBar1->minimumSize());
    AdvToolBar1->setGeometry(0, 0, bar.width(), bar.height());
    AdvDockPanel1->setGeometry(0, 0, width(), bar.height() + 2);
    Slider->move(AdvToolBar1->geometry().right() + 3, AdvToolBar1->y() + 8);
    const QSize caption = lblSliderCaption->sizeHint();
    lblSliderCaption->setGeometry(Slider->x() + (Slider->width() - caption.width()) / 2,
                                  Slider->geometry().bottom() + 2, caption.width(), caption.height());
    btnCopy->setGeometry(width() - k_CopyButtonWidth - 1, AdvToolBar1->y(), k_CopyButtonWidth, bar.height());

    const int rowTop = AdvDockPanel1->geometry().bottom() + 2;
    const int rowHeight = cmbSubFolders->sizeHint().height();
    gbtnStop->setGeometry(3, rowTop, gbtnStop->sizeHint().width(), rowHeight);
    // The row begins behind the stop button while that one is visible and in its place otherwise;
    // SetRunning lays the row out again when this changes.
    int x = gbtnStop->isVisible() ? gbtnStop->geometry().right() + 5 : gbtnStop->x();
    // The row reads as one sentence: count, then the quoted target path
    // with the sub-folder box inside the quotes.
    auto place = [&](QWidget *widget, int w, int gap) {
        const int h = widget->sizeHint().height();
        widget->setGeometry(x, rowTop + (rowHeight - h) / 2, w, h);
        x += w + gap;
    };
    place(lblStateStripView, lblStateStripView->sizeHint().width(), 0);
    // isHidden asks for the widget's own setting, so the row is laid out correctly even while the
    // window itself is not shown yet.
    if (!lblPath->isHidden())
        place(lblPath, lblPath->sizeHint().width(), 3);
    if (!cmbSubFolders->isHidden())
        place(cmbSubFolders, cmbSubFolders->sizeHint().width(), 2);
    place(lblEndCaption, lblEndCaption->sizeHint().width(), 0);
    const int stripTop = rowTop + rowHeight + 5;
    // The strip gets what is left below the row: with a height of 600 and a top of 90 it is 508
    // high, which leaves a margin of 2 at the bottom.
    svThumb->setGeometry(1, stripTop, width() - 2, height() - 2 - stripTop);
    // Keeps the copy button off the slider. With the slider ending at 700 the window is at least
    // 970 wide, and the button then starts at 719.
    setMinimumWidth(Slider->geometry().right() + k_CopyButtonWidth + 20);
}

void TfmMain::Timer1Timer()
{
    switch (m_scheduler.Tick()) {
    // The timer is left running, so the next tick asks the scheduler again.
    case TImporterScheduler::TTick::WaitForStop:
        return;
    case TImporterScheduler::TTick::Scan:
        // The scan pumps events, so the timer is stopped first; otherwise ticks would fire inside
        // the scan.
        Timer1->stop();
        ScanSource(m_scheduler.SourcePath());
        break;
    case TImporterScheduler::TTick::Close:
        Timer1->stop();
        close();
        return;
    case TImporterScheduler::TTick::ChooseDrive:
        Timer1->stop();
        // Choosing a source can ask for a reload, which the check after the switch then turns into
        // further ticks.
        gbtnOpenClick();
        break;
    case TImporterScheduler::TTick::Nothing:
        break;
    }
    // The work above may have changed the scheduler's wishes, so the timer follows what it says
    // now and not what it said before the tick.
    if (m_scheduler.TimerEnabled())
        Timer1->start();
    else
        Timer1->stop();
}

void TfmMain::acReloadExecute(bool bySender)
{
    QList<bool> marks;
    // A reload asked by the user saves the marks in strip order, for ScanSource to put back by
    // position. A new source passes an empty list, so nothing of the old one is restored.
    if (bySender) {
        for (const TStripItemDataObj *item : svThumb->Model().Items())
            marks.append(svThumb->Model().IsChecked(item));
        svThumb->Model().SetIgnoreMarks(true);
    }
    // This just files the request; the scan itself starts from a later tick.
    m_scheduler.Reload(marks);
    Timer1->start();
}

QString TfmMain::ChooseSourceFolder()
{
    return m_prompts.ChooseSource(this);
}

void TfmMain::gbtnOpenClick()
{
    HideCopyBalloon();
    // The rotate commands come back when a press lands on a picture or when a run ends.
    acRotateClock->setEnabled(false);
    acRotateCntr->setEnabled(false);
    const QString path = ChooseSourceFolder();
    // A cancelled or unusable choice changes neither the source nor the strip; the row and the
    // commands are just brought up to date.
    if (!ImporterStart::IsValidDrivePath(path)) {
        UpdateStatus();
        return;
    }
    m_scheduler.SetSourcePath(path);
    svThumb->Model().SetIgnoreMarks(true);
    // False, because the marks in the strip belong to the old source and mean nothing for the new
    // one.
    acReloadExecute(false);
    cmbSubFolders->hide();
    lblEndCaption->clear();
    lblPath->clear();
}

void TfmMain::gbtnStopClick()
{
    // This leaves a request behind. A scan picks it up in ScanProgress, a copy through the stop
    // callback given to its dialogs.
    m_scheduler.RequestStop();
}

void TfmMain::SetRunning(bool running)
{
    // Viewing, file information and the selection commands are not in this list. At the end of a
    // run the listed ones are enabled without further tests; both callers then run UpdateStatus,
    // which switches off those that do not fit the strip's content.
    for (QAction *action :
         {acMarkAll, acUnmarkAll, acMarkNew, acMarkSelected, acUnMarkSelected, acRotateClock, acRotateCntr, acReload,
          acOptions, acCopyFiles, acRenameFile, acDeleteImageFile, acEditIPTC, acFlip, acMirror})
        action->setEnabled(!running);
    // The open and sort buttons have no default action to follow, so they are switched as widgets.
    for (QWidget *widget :
         {static_cast<QWidget *>(gbtnOpen), static_cast<QWidget *>(gbtnSort), static_cast<QWidget *>(btnCopy),
          static_cast<QWidget *>(cmbSubFolders), static_cast<QWidget *>(Slider)})
        widget->setEnabled(!running);
    gbtnStop->setVisible(running);
    gbtnStop->setEnabled(true);
    AdvToolBar1Resize();
}

void TfmMain::ScanProgress(int count, const QString &text, bool &stop)
{
    constexpr qint64 k_ProgressMs = 500;
    // The label changes at most twice a second, since a text and layout change for each file would
    // slow the scan. An invalid clock lets the first report through at once.
    if (!m_scanProgressClock.isValid() || m_scanProgressClock.elapsed() >= k_ProgressMs) {
        m_scanProgressClock.start();
        lblStateStripView->setText(QString::number(count) + QStringLiteral("   ") + text);
        AdvToolBar1Resize();
        lblStateStripView->repaint();
    }
    // Pumping on every report lets a click on the stop button arrive; the request is read right
    // after. The flag is set to true but not reset to false, so a stop already asked for by the
    // caller stays.
    QCoreApplication::processEvents();
    if (m_scheduler.StopRequested())
        stop = true;
}

void TfmMain::ScanRepaint()
{
    svThumb->ModelChanged();
    // Painted directly, so the new pictures show without waiting for the next pumped events.
    svThumb->viewport()->repaint();
}

void TfmMain::PatternProgress(int phase, int percent)
{
    TfmProgress &window = Progress();
    // Phase 0 opens the window and phase 2 closes it; other phases just move the bar. The window
    // is the same one the rotate and IPTC loops use.
    if (phase == 0) {
        window.Label1->setText(LangText(QStringLiteral("IMP_PATTERN_PROGRESS")));
        window.ProgressBar->setRange(0, 100);
        window.ProgressBar->setValue(0);
        window.show();
    }
    window.ProgressBar->setValue(percent);
    window.repaint();
    if (phase == 2)
        window.close();
}

void TfmMain::ScanSource(const QString &folder)
{
    // Nothing is touched for an unusable folder, nor when a run is already active, so two runs
    // cannot overlap.
    if (!ImporterStart::IsValidDrivePath(folder) || m_scheduler.Running())
        return;
    SaveSettings();
    svThumb->ClearItems();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // From here until RunFinished the scheduler reports a run: commands reached through pumped
    // events return early and a close is put off.
    m_scheduler.RunStarted();
    SetRunning(true);

    // Makes the first progress report of this scan show at once instead of waiting for half a
    // second since the last scan.
    m_scanProgressClock.invalidate();
    // The call returns when the scan is over. The strip is filled in the meantime, and the
    // progress callback lets a stop request in.
    m_controller->Scan(
        folder, [this](int, const QString &text, int count, bool &stop) { ScanProgress(count, text, stop); },
        [this] { ScanRepaint(); });

    // Marks kept by a reload go back by position, as far as both lists reach.
    const QList<bool> &saved = m_scheduler.SavedMarks();
    const std::vector<TStripItemDataObj *> items = svThumb->Model().Items();
    // With three saved marks and five pictures, the first three get their old marks and the last
    // two keep what the scan gave them.
    for (size_t i = 0; i < items.size() && i < static_cast<size_t>(saved.size()); ++i)
        svThumb->Model().SetChecked(items[i], saved[static_cast<qsizetype>(i)]);
    // The flag set by the reload has done its work once the old marks are back.
    svThumb->Model().SetIgnoreMarks(false);

    SetRunning(false);
    QApplication::restoreOverrideCursor();
    svThumb->ModelChanged();
    // Newest first, the oldest picture ends the strip: it is shown, so the
    // user sees where the card begins.
    const std::vector<TStripItemDataObj *> shown = svThumb->Model().Items();
    if (!m_controller->SortUp() && !shown.empty())
        svThumb->ScrollToItem(svThumb->GridItem(shown.back()));
    // The answer tells whether a close was asked for during the scan; closeEvent refused it then,
    // so it is done here.
    const bool closeNow = m_scheduler.RunFinished();
    // This must come before AskToCopy, which reads from the enabled state of the mark-new action
    // whether new pictures exist.
    UpdateStatus();
    if (closeNow)
        close();
    else
        AskToCopy();
}

void TfmMain::UpdateStatus()
{
    // While many marks change at once, each one reports here. The code that set the flag has the
    // status brought up to date afterwards, instead of counting the strip once per picture.
    if (m_marksBusy)
        return;
    const std::vector<TStripItemDataObj *> items = svThumb->Model().Items();
    int checked = 0;
    qint64 markedSize = 0;
    bool anyNew = false;
    for (const TStripItemDataObj *item : items) {
        if (svThumb->Model().IsChecked(item)) {
            ++checked;
            markedSize += item->Size;
        }
        anyNew = anyNew || item->IsNew;
    }
    acMarkNew->setEnabled(anyNew);
    if (items.empty()) {
        lblStateStripView->clear();
        lblEndCaption->clear();
        lblPath->clear();
    } else {
        // The division drops the fraction: 3500000 marked bytes show as 3, and less than one
        // mebibyte shows as 0.
        constexpr qint64 k_Mebibyte = 1048576;
        lblStateStripView->setText(
            FormatLangText(QStringLiteral("IMP_STRIPVIEW_CAPTION"), {checked, markedSize / k_Mebibyte}) +
            QStringLiteral(" '"));
        lblEndCaption->setText(QStringLiteral("'"));
        // ShortenedTarget measures the labels on both sides, so their texts have to be set first.
        lblPath->setText(ShortenedTarget(TargetFolder()));
        lblPath->setToolTip(TargetFolder());
    }
    // The sentence is put together from the labels' texts, so the balloon and an open question are
    // updated after the labels.
    m_balloon->SetText(StatusSentence());
    UpdateImportQuestion(checked);
    const bool shown = !lblStateStripView->text().isEmpty();
    for (QWidget *widget : {static_cast<QWidget *>(cmbSubFolders), static_cast<QWidget *>(lblEndCaption),
                            static_cast<QWidget *>(lblPath)})
        widget->setVisible(shown);

    // During a run the states set by SetRunning stand; they are worked out again when the run is
    // over.
    if (!m_scheduler.Running()) {
        const bool any = !items.empty();
        const int selected = svThumb->SelectedCount();
        acMarkAll->setEnabled(any);
        acReload->setEnabled(any);
        gbtnSort->setEnabled(any);
        Slider->setEnabled(any);
        acUnmarkAll->setEnabled(any && markedSize > 0);
        acSelectAll->setEnabled(selected < static_cast<int>(items.size()));
        for (QAction *action : {acUnselectAll, acMarkSelected, acUnMarkSelected})
            action->setEnabled(selected > 0);
    }
    AdvToolBar1Resize();
}

QString TfmMain::ShortenedTarget(const QString &target) const
{
    // What the row leaves for the target: its other parts and a margin.
    const int available = width() - lblStateStripView->sizeHint().width() - cmbSubFolders->sizeHint().width() -
                          lblEndCaption->sizeHint().width() - 13;
    const QFontMetrics metrics(lblPath->font());
    QString shown = target + QLatin1Char('/');
    QString cut = target;
    // "/data/photos" that does not fit becomes "/data/pho.../", then "/data/ph.../" and so on:
    // three characters go at first to make room for the dots, then one at a time. The loop ends
    // when the text fits or nothing is left to cut, which leaves ".../".
    qsizetype drop = 3;
    while (!cut.isEmpty() && metrics.horizontalAdvance(QStringLiteral(" '") + shown) > available) {
        cut.chop(drop);
        drop = 1;
        shown = cut + QStringLiteral(".../");
    }
    return shown;
}

QString TfmMain::TargetFolder() const
{
    // Worked out from the options on each call, so the status row and the copy run both follow a
    // changed setting at once.
    TTargetFolderList folders;
    folders.Fill(m_options.ImportFolders, GetSpecialFolders());
    return folders.First();
}

QString TfmMain::SubFolderText() const
{
    // A text of blanks alone counts as no sub-folder.
    return cmbSubFolders->currentText().trimmed();
}

int TfmMain::Message(const QString &key, const QString &captionKey, int kind, int buttonSet)
{
    TPromptMessage message;
    message.Key = key;
    message.Text = LangText(key);
    message.Caption = LangText(captionKey);
    message.Kind = kind;
    message.ButtonSet = buttonSet;
    return Message(message);
}

int TfmMain::Message(const TPromptMessage &message)
{
    return m_prompts.Message(message, this);
}

void TfmMain::acCopyFilesExecute()
{
    HideCopyBalloon();
    if (m_scheduler.Running())
        return;
    // Tested before the progress window opens, so an empty choice gets a message instead of a run
    // with nothing to do.
    if (TImportCopier::MarkedCount(svThumb->Model()) == 0) {
        Message(QString::fromLatin1(ImportCopyText::k_NothingMarked),
                QString::fromLatin1(ImportCopyText::k_NothingMarkedCaption), 1, 1);
        return;
    }
    // The typed folder enters the list before the run and is written to the file after it, whether
    // the copy succeeded or not.
    RememberSubFolder();
    ImportMarkedFiles(m_options.DeleteAfterCopy);
    SaveSubFolders();
}

void TfmMain::RememberSubFolder()
{
    const QString text = SubFolderText();
    if (text.isEmpty())
        return;
    const QSignalBlocker block(cmbSubFolders);
    // The search is exact and minds upper and lower case. A known text is selected where it
    // stands; a new one goes to the top.
    int index = cmbSubFolders->findText(text);
    if (index < 0) {
        cmbSubFolders->insertItem(0, text);
        index = 0;
    }
    cmbSubFolders->setCurrentIndex(index);
    cmbSubFolders->setEditText(text);
}

void TfmMain::SaveSubFolders()
{
    const QString path = TImporterOptions::CommonIniPath();
    if (path.isEmpty())
        return;
    // Today's expansion of the folder pattern is offered anew at every start;
    // only texts the user chose are kept.
    const QString suggestion = m_options.SubFolderSuggestion(DateTime::Now());
    // The list keeps the order of the box. Today's suggestion is left out, or the file would
    // gather one dated entry after another.
    QStringList list;
    for (int i = 0; i < cmbSubFolders->count(); ++i)
        if (cmbSubFolders->itemText(i) != suggestion)
            list << cmbSubFolders->itemText(i);
    TIniFile ini(path);
    if (!WriteIniList(ini, QStringLiteral("IMPORT_SUBFOLDERS"), list, QString()))
        qCWarning(lcImporter, "cannot save the sub-folder list to %s", qPrintable(path));
    // The options in memory take the new list even when the file could not be written.
    m_options.SubFolders = list;
}

void TfmMain::FillSubFolders()
{
    // Signals are held back, so refilling the box does not look like a choice by the user.
    const QSignalBlocker block(cmbSubFolders);
    cmbSubFolders->clear();
    cmbSubFolders->addItems(m_options.SubFolders);
    // The suggestion stands first and is selected, so a user who touches nothing copies into the
    // folder made from the pattern.
    cmbSubFolders->insertItem(0, m_options.SubFolderSuggestion(DateTime::Now()));
    cmbSubFolders->setCurrentIndex(0);
}

TImportCopyResult TfmMain::ImportMarkedFiles(bool deleteSources)
{
    if (!m_copyProgress) {
        m_copyProgress = std::make_unique<TfmCopyProgress>(this);
        // The window is made once and used for later runs, so its callback is set just here.
        m_copyProgress->SetRunMainCallback([this] { CopyProgressRunMain(); });
    }
    TfmCopyProgress &progress = *m_copyProgress;
    progress.Placeholder = svThumb->PlaceholderPicture().toImage();
    // This is a preset. The user can change the box during the run, and DeleteSourcesWanted reads
    // it when the copies are done.
    progress.cbDelete->setChecked(deleteSources);
    progress.lbSrc->clear();
    progress.lbDest->clear();
    progress.pbProc->setValue(0);
    progress.pbFile->setValue(0);
    // The window outlives a run, so a stop from the last one must be cleared or the new run would
    // end at its first check.
    progress.Stopped = false;
    progress.Localize();
    progress.show();

    const TStripViewOptions before = svThumb->Options();
    // The watches for changed and deleted files are off during the run, which may itself delete
    // sources; the watch for added files stays as it was.
    svThumb->SetOptions(before & ~(opSpyUpdate | opSpyDelete));
    // Set before the run pumps its first events, so that commands and a close already find it
    // active.
    m_scheduler.RunStarted();
    SetRunning(true);
    svThumb->SetWorkEnabled(false);

    // The dialogs object borrows the progress window and the prompts and lives on the stack; that
    // is enough because Run returns after the copy is over.
    TCopyRunDialogs dialogs(
        progress, this, m_prompts,
        [this](const TStripItemDataObj &item) {
            // A picture without a cached preview gives a null image; nothing is decoded for it
            // here.
            const std::optional<QByteArray> jpeg = svThumb->GetCachedPreview(&item);
            return jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage();
        },
        [this] { return m_scheduler.StopRequested(); });
    m_prompts.CopyRunStarted(progress);
    TImportCopyOptions options;
    options.TargetFolder = TargetFolder();
    options.SubFolder = SubFolderText();
    options.DeleteSources = deleteSources;
    // Without an open history the copier gets null and the copy goes ahead all the same.
    options.History = m_importHistory && m_importHistory->IsOpen() ? m_importHistory.get() : nullptr;
    TImportCopyResult result = TImportCopier(svThumb->Model(), dialogs, options).Run();

    svThumb->SetWorkEnabled(true);
    // A run that copied nothing keeps the folder of the run before, which is the one
    // RunMainProgram hands over.
    if (!result.Targets.isEmpty())
        m_lastTargetFolder = result.TargetBase;
    svThumb->ModelChanged();
    // The saved options may lack the watches when the copy began within five seconds of an IPTC
    // edit, so both are switched on explicitly.
    svThumb->SetOptions(before | opSpyUpdate | opSpyDelete);
    svThumb->RemoveFailedItems();
    progress.hide();
    SetRunning(false);
    // A stop meant for this run must not carry over to the next.
    m_scheduler.ClearStop();
    const bool closeNow = m_scheduler.RunFinished();
    UpdateStatus();
    // A close asked for during the copy skips the closing question; the user has already decided.
    if (closeNow)
        close();
    else
        FinishCopyRun(result);
    return result;
}

void TfmMain::FinishCopyRun(const TImportCopyResult &result)
{
    for (const QString &failure : result.Failures)
        qCWarning(lcImporter, "copy: %s", qPrintable(failure));
    // Nothing was copied in either case, so the strip and its marks stay for another try.
    if (result.NothingMarked || result.LowSpaceRefused)
        return;
    // After a failed run the strip is emptied and the user is asked for a source again, instead of
    // being asked whether to close.
    if (result.Failed) {
        svThumb->ClearItems();
        UpdateStatus();
        gbtnOpenClick();
        return;
    }
    // After a stop the strip stays as it is, so the user can go on from there.
    if (result.Stopped)
        return;
    // The value goes in as the preset and comes back as the user left it. It is kept in the
    // options even when the user stays.
    bool runMain = m_options.RunSafe;
    bool stay = false;
    if (!m_closeImport)
        m_closeImport = std::make_unique<TfrmCloseImport>(this);
    stay =
        m_prompts.AskCloseImport(*m_closeImport, static_cast<int>(result.Targets.size()), result.TargetBase, runMain);
    m_options.RunSafe = runMain;
    // Staying with an empty strip leaves nothing to work on, so the choice of a source follows at
    // once.
    if (stay) {
        if (svThumb->Model().ItemCount() == 0)
            gbtnOpenClick();
        return;
    }
    if (runMain)
        RunMainProgram();
    // The close goes through the scheduler and the next tick, not directly, because
    // ImportMarkedFiles and its caller still have to return from here and save the sub-folders. A
    // pending reload is dropped, or it could scan again first.
    m_scheduler.ClearReload();
    m_scheduler.SetClosePending();
    m_scheduler.EnableTimer();
    Timer1->start();
}

void TfmMain::CopyProgressRunMain()
{
    RunMainProgram();
}

QString TfmMain::StatusSentence() const
{
    // The state text ends with an opening quote and the end caption closes it, so "/photos/" and
    // "Trip" read as '/photos/Trip' at the end of the sentence.
    return lblStateStripView->text() + QLatin1Char(' ') + lblPath->text() + SubFolderText() + lblEndCaption->text();
}

void TfmMain::UpdateImportQuestion(int checked)
{
    // Marks can still change while the question is open, because UpdateStatus runs from the
    // strip's signals; a question not on screen needs no update.
    if (!m_messageCopy || !m_messageCopy->isVisible())
        return;
    // The question names what the strip holds now; with nothing marked any
    // more there is nothing to ask about.
    if (checked == 0)
        m_messageCopy->done(2);
    else
        m_messageCopy->lblText->setText(StatusSentence());
}

void TfmMain::AskToCopy()
{
    // The question needs three things: new pictures on the strip, the option switched on, and at
    // least one mark.
    if (!acMarkNew->isEnabled() || !m_options.AutoCopyMess || TImportCopier::MarkedCount(svThumb->Model()) == 0)
        return;
    if (!m_messageCopy)
        m_messageCopy = std::make_unique<TfrmMessageCopy>(this);
    TfrmMessageCopy &question = *m_messageCopy;
    question.setWindowTitle(LangText(QStringLiteral("IMP_HINT_IMPORT")));
    question.lblText->setText(StatusSentence());
    // The box means the opposite of the option: a tick stops the question from coming up again, so
    // the value is negated here and once more when it is read back.
    question.CheckBox->setChecked(!m_options.AutoCopyMess);
    // Keeps a second copy from being started beside the open question. The button must be enabled
    // again before click below, because a disabled button ignores it.
    btnCopy->setEnabled(false);
    const int result = m_prompts.AskImport(question);
    btnCopy->setEnabled(true);
    m_options.AutoCopyMess = !question.CheckBox->isChecked();
    if (result == 1)
        btnCopy->click();
    else
        ShowCopyBalloon();
}

void TfmMain::acOptionsExecute()
{
    if (m_scheduler.Running())
        return;
    if (!m_optionsDialog)
        m_optionsDialog = std::make_unique<TfrmOptions>(m_options, this);
    TfrmOptions &dialog = *m_optionsDialog;
    // The dialog is kept between uses, so what the last visit left in it is cleared and the
    // settings are loaded again.
    dialog.ClearRegroup();
    if (m_infoWindow)
        m_infoWindow->close();
    dialog.LoadSettings(false);
    const int result = m_prompts.AskOptions(dialog);
    // Unless the dialog was accepted, the options are read back from the ini file, so m_options
    // holds the saved values again.
    if (result != 1) {
        LoadSettings();
        UpdateStatus();
        return;
    }
    // The strip is regrouped only when its groups or names would change; a
    // new delete box, target or folder pattern leaves it and its marks alone.
    if (m_controller->OptionsAccepted())
        StripRegrouped();
    else
        UpdateStatus();
}

void TfmMain::StripRegrouped()
{
    // Shared end of the commands that change groups, names or order: the strip takes over the
    // model first, then the counts and texts follow.
    svThumb->ModelChanged();
    UpdateStatus();
}

void TfmMain::gbtnSortClick()
{
    if (m_scheduler.Running())
        return;
    // The direction is turned first, because the button's icon and hint are taken from the
    // controller.
    m_controller->SetSortUp(!m_controller->SortUp());
    UpdateSortButton(true);
    SaveSettings();
}

void TfmMain::UpdateSortButton(bool regroup)
{
    const bool ascending = m_controller->SortUp();
    const QStyle::StandardPixmap fallback = ascending ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown;
    // The icon shows the current order, not the one a click would bring. The style's arrow stands
    // in when the icon theme lacks the name.
    gbtnSort->setIcon(
        QIcon::fromTheme(ascending ? QStringLiteral("view-sort-ascending") : QStringLiteral("view-sort-descending"),
                         style()->standardIcon(fallback)));
    gbtnSort->setToolTip(LangText(ascending ? QStringLiteral("IMP_SORT_UP") : QStringLiteral("IMP_SORT_DOWN")));
    if (regroup)
        StripRegrouped();
}

void TfmMain::acSelectAlgoExecute()
{
    // The selector sets its own tool-window flags; as a dialog of this
    // window it comes up centred over it.
    if (!m_selectAlgo)
        m_selectAlgo = std::make_unique<TfmSelectAlgo>(this);
    // Showing the selector at its first position groups nothing yet.
    m_selectAlgo->SetOnChange(nullptr);
    m_selectAlgo->Reset();
    m_selectAlgo->SetOnChange([this](TfmSelectAlgo *selector) { SeriesAlgorithmChanged(selector->GetPosition()); });
    m_selectAlgo->show();
}

void TfmMain::SeriesAlgorithmChanged(int position)
{
    if (m_scheduler.Running())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // False means the strip can stay as it is, which spares the rebuild.
    const bool changed = m_controller->SeriesAlgorithmChanged(position);
    QApplication::restoreOverrideCursor();
    if (changed)
        StripRegrouped();
}

void TfmMain::LoadSettings()
{
    const QString path = TImporterOptions::CommonIniPath();
    if (path.isEmpty())
        return;
    // The options come first, since the steps below build on them: the controller takes them over,
    // the sub-folder box is filled from them, and the sort button then asks the controller.
    // Without a path to the file the present values stay.
    m_options.Load(TIniFile(path));
    m_controller->SettingsLoaded();
    FillSubFolders();
    UpdateSortButton(false);
}

void TfmMain::SaveSettings()
{
    const QString path = TImporterOptions::CommonIniPath();
    if (path.isEmpty())
        return;
    // The slider's position enters the options just here, so a moved slider is kept from the next
    // save on.
    m_options.Slider = Slider->Position();
    TIniFile ini(path);
    if (!m_options.Save(ini))
        qWarning("importer: cannot save the settings to %s", qPrintable(path));
}

MainProgramStart::TRunResult TfmMain::RunMainProgram()
{
    return MainProgramStart::RunMainProgram(m_lastTargetFolder, PortAddress(),
                                            [this](bool on) { svThumb->SetWorkEnabled(on); });
}

const TStripModel &TfmMain::Strip() const
{
    return svThumb->Model();
}

QString TfmMain::PortAddress() const
{
    // An empty text stands for a window without a port.
    return m_port ? m_port->Address() : QString();
}

qint64 TfmMain::PortMessage(const TPortMessage &message)
{
    // The restore message is answered with 1, other numbers with 0.
    if (message.Number == ImporterInstance::k_ImporterRestoreMessage)
        return WMRestoreInstance();
    return 0;
}

qint64 TfmMain::WMRestoreInstance()
{
    if (!isMinimized())
        showMinimized();
    showNormal();
    raise();
    activateWindow();
    return 1;
}

void TfmMain::WMDeviceChange(const TMountChange &change)
{
    // Changes to other volumes are ignored; just the loss of the one holding the source matters.
    if (!SourceRemoval::IsSourceVolumeRemoval(change, m_scheduler.SourcePath()))
        return;
    // During a run the close below is refused by closeEvent, and the stop request makes the run
    // end, which then closes the window. Without a run the close takes effect now, unless the
    // viewer is still open.
    m_scheduler.RequestStop();
    close();
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    // A scan or copy pumps messages; the window may not go away under it.
    // The run sees the stop request, returns, and closes the window then.
    if (!m_scheduler.RequestClose()) {
        event->ignore();
        return;
    }
    // The importer waits for the viewer it started; it closes once the
    // viewer has ended, so the viewer is never cut off with the window.
    if (ViewerRunning()) {
        m_closeAfterViewer = true;
        event->ignore();
        return;
    }
    // Reached just when the window really closes. With the timer stopped, no late tick can start a
    // scan on a closed window.
    SaveSettings();
    Timer1->stop();
    event->accept();
}

// ------------------------------------------------------------------ commands

void TfmMain::CreatePopupMenu()
{
    svThumb->setContextMenuPolicy(Qt::CustomContextMenu);
    AdvPopupMenu1 = new QMenu(this);
    AdvPopupMenu1->addActions({acFileView, acFileInfo, acEditIPTC, acDeleteImageFile});
    AdvPopupMenu1->setDefaultAction(acFileView);
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addActions({acSelectAll, acUnselectAll, acInvertSelected});
    AdvPopupMenu1->addSeparator();
    AdvPopupMenu1->addActions({acMarkAll, acMarkSelected, acMarkNew, acUnmarkAll, acUnMarkSelected});
    // Kept as a member because svThumbMouseMove switches it according to the picture under the
    // mouse.
    N1 = AdvPopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    // Flipping is reached through its action only; its entry stays hidden.
    AdvPopupMenu1->addActions({acMirror, acRotateCntr, acRotateClock});
    // The series selector has no button; its entry here is the way to it.
    AdvPopupMenu1->addAction(acSelectAlgo);
    // The delete entry's Del answers while the strip has the focus, so that
    // the key keeps its meaning in the sub-folder box.
    auto *deleteKey =
        new QShortcut(QKeySequence(Qt::Key_Delete), svThumb, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    // The key goes through the action, so it does nothing while the delete command is disabled.
    connect(deleteKey, &QShortcut::activated, acDeleteImageFile, &QAction::trigger);
    connect(svThumb, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { AdvPopupMenu1->popup(svThumb->viewport()->mapToGlobal(pos)); });
}

void TfmMain::ConnectCommands()
{
    const std::pair<QAction *, void (TfmMain::*)()> handlers[] = {
        {acSelectAll, &TfmMain::acSelectAllExecute},
        {acUnselectAll, &TfmMain::acUnselectAllExecute},
        {acInvertSelected, &TfmMain::acInvertSelectedExecute},
        {acMarkAll, &TfmMain::acMarkAllExecute},
        {acUnmarkAll, &TfmMain::acUnmarkAllExecute},
        {acMarkNew, &TfmMain::acMarkNewExecute},
        {acMarkSelected, &TfmMain::acMarkSelectedExecute},
        {acUnMarkSelected, &TfmMain::acUnMarkSelectedExecute},
        {acFileView, &TfmMain::acFileViewExecute},
        {acFileInfo, &TfmMain::acFileInfoExecute},
        {acEditIPTC, &TfmMain::acEditIPTCExecute},
        {acDeleteImageFile, &TfmMain::acDeleteImageFileExecute},
    };
    // The members in the table take no arguments, so the checked state sent by triggered is
    // dropped.
    for (const auto &[action, handler] : handlers)
        connect(action, &QAction::triggered, this, handler);
    connect(acFlip, &QAction::triggered, this, [this] { ToggleOrientation(2); });
    connect(acMirror, &QAction::triggered, this, [this] { ToggleOrientation(3); });
    connect(acRotateClock, &QAction::triggered, this, [this] { RotateSelected(false); });
    connect(acRotateCntr, &QAction::triggered, this, [this] { RotateSelected(true); });

    connect(svThumb, &TThumbGrid::ItemChecked, this, &TfmMain::svThumbItemCheckChange);
    // Pictures the strip drops (no thumbnail, gone from the card) or the
    // watch adds change what is marked.
    connect(svThumb, &TStripView::ItemsChanged, this, &TfmMain::UpdateStatus);
    connect(svThumb, &TThumbGrid::SelectionChanged, this, &TfmMain::svThumbItemSelectionsChanged);
    // The signal carries no position. The viewport's filter sees the release before the strip does
    // and stores its position, so m_releasePos belongs to this very click.
    connect(svThumb, &TThumbGrid::ItemClicked, this, [this](TGridItem *, Qt::MouseButton button) {
        if (button == Qt::LeftButton)
            svThumbItemClick(svThumb->HitFlags(m_releasePos));
    });
    // Without tracking, moves would arrive just with a button held, and the tooltip could not
    // follow the mouse.
    svThumb->viewport()->setMouseTracking(true);
    svThumb->viewport()->installEventFilter(this);
    btnCopy->installEventFilter(this);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == btnCopy) {
        if (event->type() == QEvent::Enter)
            btnCopyMouseEnter();
        else if (event->type() == QEvent::Leave)
            btnCopyMouseLeave();
        // The button's events are watched, not consumed, so it still draws its hover state and
        // reacts to clicks.
        return QWidget::eventFilter(watched, event);
    }
    if (svThumb && watched == svThumb->viewport()) {
        // The window sees the strip's mouse before the strip acts on it, as
        // the shift-click on a check box needs.
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            svThumbMouseDown(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
            break;
        }
        case QEvent::MouseButtonRelease:
            // Stored for the ItemClicked handler, which asks the strip what part of the picture
            // lies at this point.
            m_releasePos = static_cast<QMouseEvent *>(event)->position().toPoint();
            break;
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() == Qt::LeftButton) {
                const int flags = svThumb->HitFlags(mouse->position().toPoint());
                // Zero means that no part of a picture was hit.
                if (flags != 0)
                    svThumbItemDblClick(flags);
            }
            break;
        }
        case QEvent::MouseMove:
            svThumbMouseMove(static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

std::vector<TStripItemDataObj *> TfmMain::SelectedData()
{
    std::vector<TStripItemDataObj *> items;
    // Grid items that carry no picture data are left out, so callers need no null test.
    for (TGridItem *gridItem : svThumb->SelectedItems())
        if (TStripItemDataObj *data = TStripView::GetItemData(gridItem))
            items.push_back(data);
    return items;
}

TStripItemDataObj *TfmMain::ItemAtIndex(int index) const
{
    const std::vector<TStripItemDataObj *> items = svThumb->Model().Items();
    // Indexes such as m_clickedItem are stored between events while the strip can shrink; one that
    // no longer fits gives null.
    return index >= 0 && index < static_cast<int>(items.size()) ? items[static_cast<size_t>(index)] : nullptr;
}

TStripItemDataObj *TfmMain::ActiveItem()
{
    // The picture last pressed wins over the selection. After a press on empty space the index is
    // -1, and the first selected picture is taken.
    if (TStripItemDataObj *clicked = ItemAtIndex(m_clickedItem))
        return clicked;
    const std::vector<TStripItemDataObj *> selected = SelectedData();
    return selected.empty() ? nullptr : selected.front();
}

void TfmMain::acSelectAllExecute()
{
    svThumb->SelectAll();
}

void TfmMain::acUnselectAllExecute()
{
    svThumb->ClearSelection();
}

void TfmMain::acInvertSelectedExecute()
{
    svThumb->InvertSelection();
}

template <typename Change> void TfmMain::ChangeMarks(Change change)
{
    {
        // The inner block fixes the order at its end: first the strip's update closes while the
        // flag is still set, then the flag falls. The single UpdateStatus after it then counts the
        // final marks; inside the block it would return at once.
        const TFlagScope busy(m_marksBusy);
        // From now on a rescan leaves the user's marks alone.
        svThumb->Model().SetIgnoreMarks(true);
        const TUpdateScope updates(*svThumb);
        change();
    }
    UpdateStatus();
}

void TfmMain::acMarkAllExecute()
{
    ChangeMarks([this] { svThumb->CheckAll(true); });
}

void TfmMain::acUnmarkAllExecute()
{
    ChangeMarks([this] { svThumb->CheckAll(false); });
}

void TfmMain::acMarkNewExecute()
{
    // Pictures that are not new lose their mark here, so the result does not depend on what was
    // marked before.
    ChangeMarks([this] {
        for (TStripItemDataObj *item : svThumb->Model().Items())
            svThumb->SetChecked(item, item->IsNew);
    });
}

void TfmMain::acMarkSelectedExecute()
{
    // Marks outside the selection are left alone, unlike with mark-new.
    ChangeMarks([this] {
        for (TStripItemDataObj *item : SelectedData())
            svThumb->SetChecked(item, true);
    });
}

void TfmMain::acUnMarkSelectedExecute()
{
    ChangeMarks([this] {
        for (TStripItemDataObj *item : SelectedData())
            svThumb->SetChecked(item, false);
    });
}

// ------------------------------------------------------------------ the strip's mouse

void TfmMain::SetItemCommandsEnabled(bool onItem)
{
    // A running scan or copy keeps every command that changes the strip off.
    if (m_scheduler.Running())
        return;
    // With two or more pictures selected, the commands that work on a selection stay on even after
    // a press on empty space. Renaming, information and viewing need the one picture under the
    // mouse.
    const bool several = svThumb->SelectedCount() > 1;
    for (QAction *action : {acRotateClock, acRotateCntr, acDeleteImageFile, acEditIPTC, acUnselectAll})
        action->setEnabled(onItem || several);
    for (QAction *action : {acRenameFile, acFileInfo, acFileView})
        action->setEnabled(onItem);
}

void TfmMain::svThumbMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &viewportPos)
{
    TGridItem *gridItem = svThumb->ItemAt(viewportPos);
    TStripItemDataObj *data = gridItem ? TStripView::GetItemData(gridItem) : nullptr;
    // A press beside the pictures forgets the clicked one, so ActiveItem falls back to the
    // selection.
    if (!data) {
        m_clickedItem = -1;
        SetItemCommandsEnabled(false);
        return;
    }
    SetItemCommandsEnabled(true);
    const std::vector<TStripItemDataObj *> items = svThumb->Model().Items();
    m_clickedItem = static_cast<int>(std::find(items.begin(), items.end(), data) - items.begin());
    const bool onCheckBox = svThumb->HitFlags(viewportPos) == TStripView::k_HitCheckBox;
    // A plain click on a check box sets the anchor; a later shift-click marks from there to its
    // own box. The strip toggles the clicked box itself after this.
    if (button == Qt::LeftButton && onCheckBox) {
        if (modifiers & Qt::ShiftModifier)
            ShiftClickRange(m_clickedItem);
        else
            m_markAnchor = m_clickedItem;
    }
    // A right-click on an unselected picture makes it the whole selection, so the menu acts on
    // what was clicked. On a selected one the selection stays, so the menu can serve several
    // pictures.
    if (button == Qt::RightButton && !gridItem->Selected()) {
        acUnselectAllExecute();
        svThumb->SetSelected(gridItem, true);
    }
}

void TfmMain::ShiftClickRange(int index)
{
    const std::vector<TStripItemDataObj *> items = svThumb->Model().Items();
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    // Without an anchor, or with one beyond the end of a shorter list, the clicked picture is its
    // own anchor.
    if (m_markAnchor < 0 || m_markAnchor >= static_cast<int>(items.size()))
        m_markAnchor = index;
    svThumb->Model().SetIgnoreMarks(true);
    const TFlagScope busy(m_marksBusy);
    // With a marked anchor at 2 and a shift-click on 5, pictures 2 to 5 are marked and 5 is then
    // unmarked again, so that the strip's own toggle leaves it marked. The loop takes the smaller
    // index first, so it works in both directions.
    const bool mark = svThumb->IsChecked(items[static_cast<size_t>(m_markAnchor)]);
    for (int i = std::min(m_markAnchor, index); i <= std::max(m_markAnchor, index); ++i)
        svThumb->SetChecked(items[static_cast<size_t>(i)], mark);
    // The strip toggles the clicked box after this, which makes it equal
    // the anchor's mark too.
    svThumb->SetChecked(items[static_cast<size_t>(index)], !mark);
}

void TfmMain::svThumbMouseMove(const QPoint &viewportPos)
{
    TGridItem *gridItem = svThumb->ItemAt(viewportPos);
    TStripItemDataObj *data = gridItem ? TStripView::GetItemData(gridItem) : nullptr;
    svThumb->setToolTip(gridItem ? gridItem->Caption() : QString());
    // The separator is disabled only over a picture of the first group; it is enabled over other
    // groups, ungrouped pictures and empty space.
    N1->setEnabled(!data || !data->Group || svThumb->Model().IndexOfGroup(data->Group) != 0);
}

void TfmMain::svThumbItemClick(int hitFlags)
{
    if (hitFlags != TStripView::k_HitPicture)
        return;
    // An information window already on screen changes to the new picture at once. Otherwise the
    // timer waits 300 ms, so that a double click can cancel it before the window comes up.
    const bool showing = m_infoWindow && m_infoWindow->isVisible();
    if (showing) {
        acFileInfo->trigger();
        return;
    }
    TimerExec->start();
}

void TfmMain::TimerExecTimer()
{
    // The timer repeats by itself, so it is stopped to fire once per click.
    TimerExec->stop();
    acFileInfo->trigger();
}

void TfmMain::svThumbItemDblClick(int hitFlags)
{
    // The first click of the pair has started the timer; without this stop the information window
    // would open over the viewer.
    TimerExec->stop();
    if (hitFlags == TStripView::k_HitCheckBox)
        return;
    if (hitFlags == TStripView::k_HitCaption) {
        acRenameFile->trigger();
        return;
    }
    HideCopyBalloon();
    OpenViewer();
}

void TfmMain::svThumbItemCheckChange()
{
    UpdateStatus();
}

void TfmMain::svThumbItemSelectionsChanged()
{
    const int selected = svThumb->SelectedCount();
    acSelectAll->setEnabled(selected < svThumb->ItemCount());
    // The same tests as in UpdateStatus, but without counting marks, which a changed selection
    // does not touch.
    for (QAction *action : {acUnselectAll, acMarkSelected, acUnMarkSelected})
        action->setEnabled(selected > 0);
}

void TfmMain::SliderChange()
{
    svThumb->SetThumbSize(Slider->Position());
}

// ------------------------------------------------------------------ file information and IPTC

void TfmMain::acFileInfoExecute()
{
    TStripItemDataObj *item = ActiveItem();
    if (!item)
        return;
    // The cached preview is preferred and the thumbnail is the second choice; with neither, the
    // window gets a null image.
    std::optional<QByteArray> jpeg = svThumb->GetCachedPreview(item);
    if (!jpeg)
        jpeg = svThumb->GetThumbnail(item);
    TFileInfoRequest request;
    request.Path = item->Path;
    request.Preview = jpeg ? QImage::fromData(*jpeg, "JPEG") : QImage();
    request.Width = item->Width;
    request.Height = item->Height;
    ShowInfoWindow(request);
    SaveSettings();
}

void TfmMain::ShowInfoWindow(const TFileInfoRequest &request)
{
    if (!m_infoWindow) {
        // A window of its own, not a child of this one: an unpinned window
        // disables its owner, and a child would be disabled with it.
        m_infoWindow = std::make_unique<TAdvHintForm>(nullptr);
        TfrInfo *frame = m_infoWindow->Frame();
        frame->OnView = [this] { OpenViewer(); };
        // The name is asked for at the moment of the click, so the editor opens the file shown
        // then and not the one the window was made for.
        frame->OnEditIptc = [this] { EditShownFileIPTC(m_infoWindow->GetFileName()); };
    }
    TAdvHintForm &window = *m_infoWindow;
    window.SetFileName(request.Path);
    window.SetThumbnail(request.Preview);
    window.OwnerForm = this;
    // An unpinned window keeps the importer disabled until it closes.
    window.SetPinned(window.Pinned());
    // A pinned window keeps its place and is just refreshed when already visible. An unpinned one
    // is filled first and then appears at the mouse.
    if (window.Pinned()) {
        if (!window.isVisible())
            window.ShowFaded(window.pos());
        window.UpdateInfo();
        window.show();
    } else {
        window.UpdateInfo();
        window.ShowFaded(QCursor::pos());
    }
}

void TfmMain::EditShownFileIPTC(const QString &path)
{
    TfmEditIPTC dialog(this);
    // The dialog does not write by itself; the file is written below, and just after OK.
    dialog.SetWriteOnOk(false);
    dialog.SetHistoryKey(TImporterOptions::CommonIniPath());
    dialog.FileList() << path;
    dialog.LoadFromFirstFile();
    if (m_prompts.AskIptc(dialog) != mrOk)
        return;
    dialog.WriteIPTCToFiles(path, nullptr);
    dialog.ReportWriteFailures();
}

void TfmMain::SetWatching(bool on)
{
    const TStripViewOptions options = svThumb->Options();
    // Just the watch flags change, so the strip's other options survive.
    svThumb->SetOptions(on ? options | k_WatchOptions : options & ~k_WatchOptions);
}

void TfmMain::acEditIPTCExecute()
{
    const std::vector<TStripItemDataObj *> selected = SelectedData();
    if (selected.empty())
        return;
    TfmEditIPTC dialog(nullptr);
    dialog.SetWriteOnOk(false);
    // The dialog shows the values of the first selected file; after OK they are written to each
    // selected one.
    dialog.FileList() << selected.front()->Path;
    dialog.SetHistoryKey(TImporterOptions::CommonIniPath());
    dialog.LoadFromFirstFile();
    const bool ok = m_prompts.AskIptc(dialog) == mrOk;
    {
        TProgressScope progress(Progress(), LangText(QStringLiteral("IMP_IPTC_PROGRESS")),
                                static_cast<int>(selected.size()));
        // The rewritten files are no news to the strip; the watch comes back
        // once the file system has settled.
        SetWatching(false);
        tmrIPTC->start();
        if (ok)
            for (TStripItemDataObj *item : selected) {
                dialog.WriteIPTCToFiles(item->Path, nullptr);
                progress.Step();
            }
    }
    // Reported after the block has closed the progress window and restored the cursor, so the
    // message does not stand under an hourglass.
    dialog.ReportWriteFailures();
}

void TfmMain::tmrIPTCTimer()
{
    // Stopped so that it fires once per edit; another edit within the five seconds starts the wait
    // anew.
    tmrIPTC->stop();
    SetWatching(true);
}

TfmProgress &TfmMain::Progress()
{
    // Made at its first use and kept. The pattern progress and the rotate and IPTC loops share
    // this one window.
    if (!m_progress)
        m_progress = std::make_unique<TfmProgress>(this);
    return *m_progress;
}

// ------------------------------------------------------------------ delete, rotate, flip

void TfmMain::acDeleteImageFileExecute()
{
    if (svThumb->SelectedCount() == 0)
        return;
    DeleteSelectedFiles();
    UpdateStatus();
}

void TfmMain::DeleteSelectedFiles()
{
    // Removing pictures makes the strip report changes; the flag holds them back until the caller
    // runs UpdateStatus once.
    const TFlagScope busy(m_marksBusy);
    // The paths are copied before the question, so nothing below holds a pointer to an item that
    // the strip removes.
    QStringList paths;
    {
        const TUpdateScope updates(*svThumb);
        for (const TStripItemDataObj *item : SelectedData())
            paths << item->Path;
    }
    if (paths.isEmpty())
        return;
    // One file is named in the question; for several the number is given.
    const QString question = paths.size() == 1 ? FormatLangText(QStringLiteral("IMP_FILE_DEL_CONFIRM"), {paths.last()})
                                               : FormatLangText(QStringLiteral("IMP_FILE_DEL_CONFIRM_ALL"),
                                                                {static_cast<int>(paths.size())});
    TPromptMessage message;
    message.Key =
        paths.size() == 1 ? QStringLiteral("IMP_FILE_DEL_CONFIRM") : QStringLiteral("IMP_FILE_DEL_CONFIRM_ALL");
    message.Text = question;
    message.Caption = acDeleteImageFile->text();
    message.Kind = 0;
    message.DefaultButton = 2;
    message.ButtonSet = 3;
    const int answer = Message(message);
    if (answer != mrYes)
        return;
    {
        const TUpdateScope updates(*svThumb);
        TFileOperations operations;
        if (!operations.DeleteList(paths))
            qCWarning(lcImporter, "delete: %s", qPrintable(operations.ErrorString()));
        // A file that could not be deleted is still there to be imported;
        // only the pictures that are really gone leave the strip.
        for (const QString &path : paths)
            if (!QFileInfo::exists(path))
                svThumb->RemoveItemByFile(path);
        svThumb->RemoveFailedItems();
    }
    // Both are positions in the strip, and after a removal they would point at other pictures.
    m_clickedItem = -1;
    m_markAnchor = -1;
}

void TfmMain::RotateSelected(bool counterClockwise)
{
    const std::vector<TStripItemDataObj *> selected = SelectedData();
    if (selected.empty())
        return;
    {
        TProgressScope progress(Progress(), LangText(QStringLiteral("IMP_ROTATE_PROGRESS")),
                                static_cast<int>(selected.size()));
        for (TStripItemDataObj *item : selected) {
            // A picture the library cannot turn stays as it was; the rest go on.
            TPolyDib picture;
            // The turn is written to the file itself, with 1 for clockwise and 2 for
            // counterclockwise. ToggleOrientation, by contrast, changes just the item's field.
            if (!picture.RotateImageFile(item->GetWorkFile(), counterClockwise ? 2 : 1))
                qCWarning(lcImporter, "rotate %s: %s", qPrintable(item->GetWorkFile()),
                          qPrintable(picture.RotateError()));
            progress.Step();
        }
    }
    svThumb->viewport()->update();
}

void TfmMain::ToggleOrientation(int mode)
{
    const std::vector<TStripItemDataObj *> selected = SelectedData();
    if (selected.empty())
        return;
    {
        TProgressScope progress(Progress(), LangText(QStringLiteral("IMP_ROTATE_PROGRESS")),
                                static_cast<int>(selected.size()));
        for (TStripItemDataObj *item : selected) {
            // The same command twice takes the setting back: 2 becomes 255, then 2 again. With 3
            // set, mode 2 replaces it directly.
            item->Orientation = item->Orientation == mode ? uint8_t{255} : static_cast<uint8_t>(mode);
            progress.Step();
        }
    }
    svThumb->viewport()->update();
}

// ------------------------------------------------------------------ the viewer

void TfmMain::acFileViewExecute()
{
    // A single click may have started the wait for the information window, which should not open
    // beside the viewer.
    TimerExec->stop();
    OpenViewer();
}

void TfmMain::OpenViewer()
{
    const TStripItemDataObj *item = ActiveItem();
    // One viewer at a time: while it runs, further requests are ignored.
    if (!item || item->Path.isEmpty() || ViewerRunning())
        return;
    // A hand-over that could not be written still starts the viewer, which
    // then shows what it showed last.
    if (!WriteViewerSession({}, QFileInfo(item->Path).path(), item->Path))
        qCWarning(lcImporter, "viewer: the hand-over file was not written for %s", qPrintable(item->Path));
    StartViewer(item->Path);
}

bool TfmMain::WriteViewerSession(const QStringList &files, const QString &folder, const QString &current)
{
    TViewerHandOverOwner owner;
    owner.Application = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    owner.Version = windowTitle();
    owner.Date = QLocale::system().toString(DateTime::ToQDateTime(TExeInfo().FileDate()).date(), QLocale::ShortFormat);
    owner.ColorScheme = TImporterRegestrySettings().GetColorScheme();
    // Without a language object the name is empty and LangData holds just the folder.
    const QString language = MultiLangObj ? QFileInfo(MultiLangObj->FileName()).fileName() : QString();
    owner.LangData = DefaultLanguageFolder() + language;
    return TViewerHandOver::Write(TViewerHandOver::SessionFileName(), owner, files, folder, current);
}

bool TfmMain::ViewerRunning() const
{
    // A process that is still starting counts as running too, so a quick second request does not
    // start another.
    return m_viewer && m_viewer->state() != QProcess::NotRunning;
}

bool TfmMain::StartViewer(const QString &file)
{
    const QString program = TViewerHandOver::ViewerProgram();
    const QFileInfo info(program);
    if (!info.isFile() || !info.isExecutable() || TViewerHandOver::HasLineBreak(program)) {
        // Without the viewer the desktop's own viewer shows the picture;
        // when there is none either, the user learns why nothing opens.
        if (!ProcessStart::OpenDocument(file))
            Message(QStringLiteral("IMP_NO_VIEWER"), QStringLiteral("IMP_FILE_VIEW"), 1, 1);
        // False also when the desktop opened the picture: this window has no process to wait for
        // then and stays as it is.
        return false;
    }
    // Made and connected once. Connecting again at each start would call ViewerFinished several
    // times for one viewer.
    if (!m_viewer) {
        m_viewer = new QProcess(this);
        connect(m_viewer, &QProcess::finished, this, &TfmMain::ViewerFinished);
        // QProcess does not send finished for a program that could not be started, so this case
        // has to bring the minimised window back. A crash does send finished and is left to the
        // first connection.
        connect(m_viewer, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                ViewerFinished();
        });
    }
    // The window waits minimised, without blocking, until the viewer ends.
    showMinimized();
    m_viewer->setProgram(program);
    // The viewer gets no file on its command line; the hand-over file written before the start
    // names the picture.
    m_viewer->setArguments({});
    m_viewer->start();
    return true;
}

void TfmMain::ViewerFinished()
{
    showNormal();
    raise();
    activateWindow();
    // A close refused earlier because of the viewer is made up for now. It is queued, so that it
    // runs after the process's signal has been handled.
    if (m_closeAfterViewer) {
        m_closeAfterViewer = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

// ------------------------------------------------------------------ the balloon

void TfmMain::ShowCopyBalloon()
{
    const QRect button = btnCopy->geometry();
    // The point is the middle of the button's lower edge: left 700, width 250, top 0 and height 48
    // give 825, 48, turned into screen coordinates.
    m_balloon->ShowAt(mapToGlobal(QPoint(button.left() + button.width() / 2, button.top() + button.height())));
}

void TfmMain::HideCopyBalloon()
{
    // A resize can come before FormCreate has made the balloon.
    if (m_balloon)
        m_balloon->hide();
}

} // namespace korvane
