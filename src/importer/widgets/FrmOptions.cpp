/*
 * Shows the importer's options, keeps the settings object and the controls in step, and applies
 * the result when the user confirms. LoadSettings reads an ini file into m_options and m_folders,
 * and ControlsFromOptions copies them into the widgets. OK goes the other way: the patterns are
 * moved to the top of their lists, OptionsFromControls gathers the widgets, the file is written,
 * and then the card handler and the agent are set up from the same check boxes. Cancel and closing
 * the window end in reject, which reloads the stored file. Edits that affect grouping raise
 * m_regroup, which stays raised until the owner calls ClearRegroup.
 */
#include "importer/widgets/FrmOptions.h"

#include "importer/AgentLauncher.h"
#include "importer/AutoPlayRegistration.h"
#include "importer/NamePatterns.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"
#include "shared/widgets/vqz_messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace korvane {

namespace {

// One entry of the variable menu. The strings are literals in static storage, so plain pointers to
// them stay valid for the whole run.
struct TPatternVariable
{
    // Object name of the menu action.
    const char *Name;
    // Language key of the caption; Localize looks it up again on each call.
    const char *Key;
    // Placeholder appended to the pattern. It is not translated, so a stored pattern doesn't
    // depend on the language.
    const char *Text;
    bool ForFolders; // offered for the folder pattern as well
};

// The variable menu; an entry's tag is its index + 1.
const TPatternVariable k_Variables[] = {
    {"IMPVARSRCFILENAME1", "IMP_VAR_SRC_FILENAME", "[name]", false},
    {"IMPVARSRCFOLDER1", "ALS_SOURCE_FOLDER", "[folder]", false},
    {"IMPVARDATE1", "ALS_DATE", "[date]", true},
    {"IMPVARTIME1", "ALS_TIME", "[time]", true},
    {"IMPVARYEAR1", "IMP_VAR_YEAR", "[year4]", true},
    {"IMPVARMONTH1", "ALS_MONTH", "[month]", true},
    {"IMPVARDAY1", "ALS_DAY", "[day]", true},
    {"IMPVARHOURS1", "ALS_HOURS", "[hours]", true},
    {"IMPVARMINUTES1", "ALS_MINUTES", "[minutes]", true},
    {"IMPVARSECONDS1", "ALS_SECONDS", "[seconds]", true},
    {"IMPVARCOUNTER1", "ALS_NUM_IN_ORDER", "[counter]", false},
    {"IMPVARFIGURES1", "IMP_VAR_FIGURES", "[####]", false},
};

// The folder both examples show for the folder variables ("/" separates
// levels here, so the sample reads as a folder and not as one name).
const QString k_SampleFolder = QStringLiteral("images/");

// A file name may legally contain a line break on Unix-like systems, so a path from the folder
// browser is checked for both characters before it is accepted.
bool HoldsLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Returns the widget with its own type, so that a control can be created, named and assigned to
// its member in one expression.
template <typename T> T *Named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// The controls and the menu must exist before Localize runs, because it writes to every label and
// walks the menu's actions. The settings are not read here; until LoadSettings is called the
// controls hold their built-in state.
TfrmOptions::TfrmOptions(TImporterOptions &options, QWidget *parent)
    : TfmParent(parent), m_options(options), m_programFolder(SpecialFolders::ProgramFolder())
{
    setObjectName(QStringLiteral("frmOptions"));
    // Both defaults can be replaced through the setters. The reporter receives text that Report
    // has already translated, not a language key.
    m_browse = [this](const QString &caption) { return QFileDialog::getExistingDirectory(this, caption); };
    m_report = [this](const QString &text) { ShowErrorMsg(text, this); };
    BuildControls();
    BuildMenu();
    // FormCreate: the special folders serve until the user has chosen targets.
    m_folders.SetSpecialFolders(GetSpecialFolders());
    setFixedSize(563, 541);
    // The size has to be fixed first, since rect() supplies half the dialog's extent. On an
    // available area of 1920 x 1080 at the origin the centres are (959, 539) and (281, 270), which
    // puts the window at (678, 269).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    Localize();
}

// The widgets are created without a parent. Adding them to the root layout, directly or through a
// row, makes the dialog their parent and so their owner.
void TfrmOptions::BuildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(6);

    lblCaptionDir = Named(new QLabel, "lblCaptionDir");
    cmbFolder = Named(new QComboBox, "cmbFolder");
    btnSelectSubFolder = Named(new QPushButton(QStringLiteral("...")), "btnSelectSubFolder");
    btnSelectSubFolder->setFixedWidth(32);
    lblViewPath = Named(new QLabel, "lblViewPath");
    lblViewPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(cmbFolder, 1);
    folderRow->addWidget(btnSelectSubFolder);
    root->addWidget(lblCaptionDir);
    root->addLayout(folderRow);
    root->addWidget(lblViewPath);
    root->addSpacing(10);

    // Builds one pattern block: caption, editable box, plus button and example. The pointers are
    // taken by reference because the lambda fills the dialog's members, which the connects below
    // rely on.
    auto patternRow = [&](QLabel *&caption, QComboBox *&box, QPushButton *&plus, QLabel *&example,
                          const char *captionName, const char *boxName, const char *plusName, const char *exampleName) {
        caption = Named(new QLabel, captionName);
        box = Named(new QComboBox, boxName);
        box->setEditable(true);
        // Pressing Enter must not add the typed text to the list; MovePatternToTop does that on
        // OK, without leaving duplicates.
        box->setInsertPolicy(QComboBox::NoInsert);
        plus = Named(new QPushButton(QStringLiteral("+")), plusName);
        plus->setFixedWidth(32);
        example = Named(new QLabel, exampleName);
        auto *row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(plus);
        root->addWidget(caption);
        root->addLayout(row);
        root->addWidget(example);
        root->addSpacing(8);
    };
    patternRow(lblDestFileName, cmbFilePattern, btnFilePattern, lblExampleFilePattern, "lblDestFileName",
               "cmbFilePattern", "btnFilePattern", "lblExampleFilePattern");
    patternRow(lblDestFolder, cmbFolderPattern, btnFolderPattern, lblExampleFolresPattern, "lblDestFolder",
               "cmbFolderPattern", "btnFolderPattern", "lblExampleFolresPattern");

    chbAutorun = Named(new QCheckBox, "chbAutorun");
    chbSilentAutorun = Named(new QCheckBox, "chbSilentAutorun");
    chbKeepFolsres = Named(new QCheckBox, "chbKeepFolsres");
    chbKeepFolsres->setChecked(true);
    chbLoadExif = Named(new QCheckBox, "chbLoadExif");
    chbDeleteFile = Named(new QCheckBox, "chbDeleteFile");
    for (QCheckBox *box : {chbAutorun, chbSilentAutorun, chbKeepFolsres, chbLoadExif, chbDeleteFile})
        root->addWidget(box);
    root->addStretch(1);

    gbtnResetOptions = Named(new QPushButton, "gbtnResetOptions");
    gbtnOK = Named(new QPushButton, "gbtnOK");
    gbtnOK->setDefault(true);
    gbtnCancel = Named(new QPushButton, "gbtnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(gbtnResetOptions);
    buttons->addStretch(1);
    buttons->addWidget(gbtnOK);
    buttons->addWidget(gbtnCancel);
    root->addLayout(buttons);

    connect(btnSelectSubFolder, &QPushButton::clicked, this, &TfrmOptions::btnSelectSubFolderClick);
    // activated fires for a choice made by the user and not for setCurrentIndex, so refilling the
    // box doesn't count as choosing a folder.
    connect(cmbFolder, qOverload<int>(&QComboBox::activated), this, &TfrmOptions::cmbFolderChange);
    // clicked, unlike toggled, is not emitted by setChecked, so loading the settings doesn't run
    // this slot.
    connect(chbKeepFolsres, &QCheckBox::clicked, this, &TfrmOptions::chbKeepFolsresClick);
    connect(cmbFilePattern, &QComboBox::editTextChanged, this, &TfrmOptions::cmbFilePatternChange);
    connect(cmbFolderPattern, &QComboBox::editTextChanged, this, &TfrmOptions::cmbFolderPatternChange);
    connect(btnFilePattern, &QPushButton::clicked, this, [this] { btnFilePatternClick(btnFilePattern); });
    connect(btnFolderPattern, &QPushButton::clicked, this, [this] { btnFilePatternClick(btnFolderPattern); });
    connect(gbtnResetOptions, &QPushButton::clicked, this, &TfrmOptions::gbtnResetOptionsClick);
    connect(gbtnOK, &QPushButton::clicked, this, &TfrmOptions::gbtnOKClick);
    connect(gbtnCancel, &QPushButton::clicked, this, &TfrmOptions::gbtnCancelClick);
}

// The actions are added in the order of k_Variables, and Localize and btnFilePatternClick pair
// them with the table by index. A separator or an extra action in this menu would shift that
// pairing and could run past the table's end.
void TfrmOptions::BuildMenu()
{
    PopupMenu1 = Named(new QMenu(this), "PopupMenu1");
    int tag = 0;
    for (const TPatternVariable &variable : k_Variables) {
        QAction *action = PopupMenu1->addAction(QString());
        action->setObjectName(QLatin1String(variable.Name));
        action->setData(++tag);
        // The lambda copies tag after the increment, so the first entry reports 1 and the last 12.
        connect(action, &QAction::triggered, this, [this, tag] { mnAddVarClick(tag); });
    }
}

QString TfrmOptions::Text(const QString &key) const
{
    return LangText(key);
}

void TfrmOptions::Localize()
{
    // Either key may be null, which leaves that part of the widget alone. Check boxes and push
    // buttons are both reached through QAbstractButton; a combo box gets a hint only.
    auto captionAndHint = [this](QWidget *widget, const char *caption, const char *hint) {
        if (caption) {
            if (auto *button = qobject_cast<QAbstractButton *>(widget))
                button->setText(Text(QLatin1String(caption)));
            else if (auto *label = qobject_cast<QLabel *>(widget))
                label->setText(Text(QLatin1String(caption)));
        }
        if (hint)
            widget->setToolTip(Text(QLatin1String(hint)));
    };
    setWindowTitle(Text(QStringLiteral("ALS_OPTIONS")));
    captionAndHint(gbtnOK, "ALS_OK", "ALS_SAVE_OPTIONS_TT");
    captionAndHint(gbtnCancel, "ALS_FRM_CANCEL", "ALS_CANCEL_OPTIONS_TT");
    captionAndHint(lblCaptionDir, "IMP_COPYMOVE_PHOTOCOLLECTION", nullptr);
    captionAndHint(cmbFolder, nullptr, "IMP_HINT_BASE");
    captionAndHint(btnSelectSubFolder, nullptr, "IMP_HINT_SELECT_FOLDER");
    captionAndHint(lblDestFileName, "IMP_DEST_FILENAME_PATTERN", nullptr);
    captionAndHint(lblDestFolder, "IMP_DEST_FOLDER_PATTERN", nullptr);
    captionAndHint(cmbFilePattern, nullptr, "IMP_PATTERN_HINT");
    captionAndHint(cmbFolderPattern, nullptr, "IMP_PATTERN_HINT");
    captionAndHint(btnFilePattern, nullptr, "IMP_ADD_VAR");
    captionAndHint(btnFolderPattern, nullptr, "IMP_ADD_VAR");
    captionAndHint(chbAutorun, "IMP_SHOW_IMP_WHEN_NEW_MEDIA", "IMP_SHOW_IMP_WHEN_NEW_MEDIA_HINT");
    captionAndHint(chbSilentAutorun, "IMP_SHOW_AS_XP_CHOOSE", "IMP_SHOW_AS_XP_CHOOSE_HINT");
    captionAndHint(chbKeepFolsres, "IMP_KEEP_FOLDERS_S", "IMP_KEEP_FOLDERS_S_HINT");
    captionAndHint(chbLoadExif, "IMP_LOAD_EXIF", "IMP_LOAD_EXIF_HINT");
    captionAndHint(chbDeleteFile, "IMP_DEL_SRC_FILES", nullptr);
    captionAndHint(gbtnResetOptions, "ALS_RESET_OPT", "ALS_RESET_OPT_TT");
    const QList<QAction *> actions = PopupMenu1->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setText(Text(QLatin1String(k_Variables[i].Key)));
    // The examples begin with a translated word and are rebuilt here. The folder slot can be
    // called directly because it doesn't touch m_regroup, while the file slot does.
    UpdateFileExample();
    cmbFolderPatternChange();
}

QString TfrmOptions::ProgramIni() const
{
    return m_programFolder + QStringLiteral("/importer.ini");
}

// Asking for the path also makes sure the file is there, so a first load finds the shipped values.
// The result is empty when there is no common folder, and SaveSettings checks for that.
QString TfrmOptions::CommonIni() const
{
    const QString common = SpecialFolders::CommonFolder();
    if (common.isEmpty())
        return QString();
    QString path = common + QStringLiteral("/importer.ini");
    TImporterOptions::EnsureCopied(path, ProgramIni());
    return path;
}

void TfrmOptions::SetProgramFolder(const QString &folder)
{
    m_programFolder = folder;
}

// A reset changes m_options and the controls but leaves the common file as it was; the shipped
// values are stored there only once OK is pressed.
void TfrmOptions::LoadSettings(bool fromProgramFolder)
{
    const QString path = fromProgramFolder ? ProgramIni() : CommonIni();
    m_options.Load(TIniFile(path));
    m_folders.Fill(m_options.ImportFolders, GetSpecialFolders());
    ControlsFromOptions();
}

// The first entry of each pattern list is the one in use, which is why OK moves the current
// pattern to the top before saving. An empty list gives an empty edit text. The direct call of
// cmbFilePatternChange means that every load raises m_regroup.
void TfrmOptions::ControlsFromOptions()
{
    FillFolderBox();
    chbAutorun->setChecked(m_options.Autorun);
    chbKeepFolsres->setChecked(m_options.KeepFolders);
    chbLoadExif->setChecked(m_options.LoadExif);
    chbSilentAutorun->setChecked(m_options.SilentAutorun);
    cmbFilePattern->clear();
    cmbFilePattern->addItems(m_options.FilePatterns);
    cmbFilePattern->setEditText(m_options.FilePatterns.value(0));
    cmbFilePatternChange();
    cmbFolderPattern->clear();
    cmbFolderPattern->addItems(m_options.FolderPatterns);
    cmbFolderPattern->setEditText(m_options.FolderPatterns.value(0));
    cmbFolderPatternChange();
    chbDeleteFile->setChecked(m_options.DeleteAfterCopy);
}

// Folder paths come from m_folders because the box holds only display texts. Each current pattern
// is read apart from its list, since typed text isn't a list item until MovePatternToTop has run.
void TfrmOptions::OptionsFromControls()
{
    m_options.ImportFolders = m_folders.Paths();
    m_options.Autorun = chbAutorun->isChecked();
    m_options.SilentAutorun = chbSilentAutorun->isChecked();
    m_options.KeepFolders = chbKeepFolsres->isChecked();
    m_options.LoadExif = chbLoadExif->isChecked();
    m_options.DeleteAfterCopy = chbDeleteFile->isChecked();
    auto items = [](const QComboBox *box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list.append(box->itemText(i));
        return list;
    };
    m_options.FilePatterns = items(cmbFilePattern);
    m_options.FilePattern = cmbFilePattern->currentText();
    m_options.FolderPatterns = items(cmbFolderPattern);
    m_options.FolderPattern = cmbFolderPattern->currentText();
}

// The settings object takes over the controls before the path is checked, so the running program
// has the new values even when nothing could be written.
bool TfrmOptions::SaveSettings()
{
    OptionsFromControls();
    const QString path = CommonIni();
    if (path.isEmpty())
        return false;
    TIniFile ini(path);
    return m_options.Save(ini);
}

// Rows follow the order of m_folders, which lets cmbFolderChange pass the row number straight to
// MoveToTop. The first folder is the current target: it is selected, and the label shows its full
// path. An empty list selects -1, meaning no row.
void TfrmOptions::FillFolderBox()
{
    const QSignalBlocker block(cmbFolder);
    cmbFolder->clear();
    cmbFolder->addItems(m_folders.DisplayTexts());
    cmbFolder->setCurrentIndex(cmbFolder->count() > 0 ? 0 : -1);
    lblViewPath->setText(m_folders.First());
    lblViewPath->setToolTip(m_folders.First());
}

QString TfrmOptions::GetFolderPattern() const
{
    return chbKeepFolsres->isChecked() ? QStringLiteral("[folder]") : QString();
}

void TfrmOptions::btnSelectSubFolderClick()
{
    // A cancelled browser returns an empty path, and so does a missing one; both leave the folder
    // list unchanged.
    const QString path = m_browse ? m_browse(lblCaptionDir->text()) : QString();
    if (path.isEmpty())
        return;
    // "importer.ini" keeps one path per line.
    if (HoldsLineBreak(path)) {
        Report(QStringLiteral("IMP_FOLDER_NAME_REFUSED"));
        return;
    }
    m_folders.Choose(path);
    FillFolderBox();
}

void TfrmOptions::cmbFolderChange()
{
    m_folders.MoveToTop(cmbFolder->currentIndex());
    FillFolderBox();
}

void TfrmOptions::chbKeepFolsresClick()
{
    m_regroup = true;
}

void TfrmOptions::cmbFilePatternChange()
{
    UpdateFileExample();
    m_regroup = true;
}

// The time is taken once per refresh, so the example stands still until the next edit or
// translation. The pattern carries no extension, so one is added for display.
void TfrmOptions::UpdateFileExample()
{
    lblExampleFilePattern->setText(
        Text(QStringLiteral("IMP_EXAMPLE")) + QLatin1Char(' ') +
        PreviewPattern(cmbFilePattern->currentText(), k_SampleFolder, true, DateTime::Now(), false) +
        QStringLiteral(".jpg"));
}

void TfrmOptions::cmbFolderPatternChange()
{
    lblExampleFolresPattern->setText(
        Text(QStringLiteral("IMP_EXAMPLE")) + QLatin1Char(' ') +
        PreviewPattern(cmbFolderPattern->currentText(), k_SampleFolder, true, DateTime::Now(), true));
}

// popup returns at once, before an entry is picked, so the button is kept in m_menuOwner for
// mnAddVarClick. For the folder pattern [name], [folder], [counter] and [####] are disabled; the
// file pattern enables them again.
void TfrmOptions::btnFilePatternClick(QPushButton *button)
{
    m_menuOwner = button;
    const bool forFolders = button == btnFolderPattern;
    const QList<QAction *> actions = PopupMenu1->actions();
    for (int i = 0; i < actions.size(); ++i)
        actions[i]->setEnabled(!forFolders || k_Variables[i].ForFolders);
    PopupMenu1->popup(button->mapToGlobal(QPoint(0, button->height())));
}

// Appends to the end of the pattern, wherever the cursor is. With tag 3 the table gives entry 2,
// so "img_" becomes "img_[date]". A tag outside the table is ignored, and without a menu owner the
// file pattern is used.
void TfrmOptions::mnAddVarClick(int tag)
{
    if (tag < 1 || tag > static_cast<int>(std::size(k_Variables)))
        return;
    QComboBox *box = m_menuOwner == btnFolderPattern ? cmbFolderPattern : cmbFilePattern;
    box->setEditText(box->currentText() + QLatin1String(k_Variables[tag - 1].Text));
    cmbFilePatternChange();
    cmbFolderPatternChange();
}

void TfrmOptions::gbtnResetOptionsClick()
{
    LoadSettings(true);
}

// Puts the current text first without duplicates. With "[date]" and "[Name]" in the list, typing
// "[name]" removes the second entry and leaves "[name]", "[date]". A blank text leaves the list as
// it is.
void TfrmOptions::MovePatternToTop(QComboBox *box)
{
    // Taken before the list changes, because removing the current item can replace the edit text;
    // it is put back at the end.
    const QString text = box->currentText().trimmed();
    if (text.isEmpty())
        return;
    const int held = box->findText(text, Qt::MatchFixedString); // without regard to case
    if (held >= 0)
        box->removeItem(held);
    box->insertItem(0, text);
    box->setCurrentIndex(0);
    box->setEditText(text);
}

// A failed step is reported, but the later steps still run and the dialog still closes with 1. The
// patterns are reordered before saving so that the stored lists start with the ones in use.
void TfrmOptions::gbtnOKClick()
{
    MovePatternToTop(cmbFolderPattern);
    MovePatternToTop(cmbFilePattern);
    if (!SaveSettings())
        Report(QStringLiteral("IMP_SETTINGS_NOT_SAVED"));

    // Registration runs with the box off as well, to remove an earlier handler. If only the
    // removal fails, the box is already off and nothing needs correcting.
    if (!RegisterAutoPlay(chbSilentAutorun->isChecked()) && chbSilentAutorun->isChecked()) {
        // Shown and stored as off: the desktop does not know the handler.
        chbSilentAutorun->setChecked(false);
        m_options.SilentAutorun = false;
        // The settings were saved above with the box still on, so this one value is written again.
        TIniFile(CommonIni()).WriteBool(QStringLiteral("MAIN"), QStringLiteral("CB_SILENT_AUTORUN"), false);
    }

    const bool autorun = chbAutorun->isChecked();
    // The agent is called for either state of the box; a failure with autorun off is reported and
    // changes no setting.
    if (!AgentLauncher::StartAgent(autorun, m_programFolder)) {
        Report(QStringLiteral("IMP_AGENT_NOT_STARTED"));
        if (autorun) {
            chbAutorun->setChecked(false);
            m_options.Autorun = false;
            TIniFile(CommonIni()).WriteBool(QStringLiteral("MAIN"), QStringLiteral("CB_AUTORUN"), false);
        }
    }
    done(1);
}

void TfrmOptions::gbtnCancelClick()
{
    reject();
}

void TfrmOptions::reject()
{
    // Closing the window counts as Cancel: the controls show the stored
    // settings again, including after a reset that was not confirmed.
    done(2);
    // m_options is shared with the main window, so the reload also takes the values of an
    // unconfirmed reset out of that object.
    LoadSettings(false);
}

bool TfrmOptions::RegisterAutoPlay(bool doRegister)
{
    // With the usual folder the handler points to the running executable; after SetProgramFolder
    // has named another one, it points to the program inside that folder.
    const QString program = m_programFolder == SpecialFolders::ProgramFolder()
                                ? SpecialFolders::ProgramPath()
                                : m_programFolder + QStringLiteral("/Gathermere");
    TAutoPlayRegistration registration;
    if (registration.RegisterAutoPlay(doRegister, program, Text(QStringLiteral("IMP_ACTION_S"))))
        return true;
    Report(doRegister ? QStringLiteral("IMP_AUTOPLAY_NOT_REGISTERED") : QStringLiteral("IMP_AUTOPLAY_NOT_REMOVED"));
    return false;
}

// Takes a language key, not finished text. With an empty reporter the failure passes silently,
// though callers still return or correct their state.
void TfrmOptions::Report(const QString &key)
{
    if (m_report)
        m_report(Text(key));
}

} // namespace korvane
