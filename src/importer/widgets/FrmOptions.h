#pragma once

#include "importer/ImporterOptions.h"
#include "importer/TargetFolderList.h"
#include "shared/widgets/ParentForm.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace korvane {

// The importer's options dialog: target folders, the file-name and folder
// patterns and the switches. It edits the settings object of the main window
// and, on OK, writes "importer.ini", registers or removes the card handler and
// starts the agent so that it keeps or drops its logon entry. Created once by
// the main window and kept until the program ends.
//
// The main window fills its own values of the settings (sort order, slider)
// before OK is pressed and applies the result afterwards (the status row, the
// group band and, when RegroupNeeded(), a new grouping).
class TfrmOptions final : public TfmParent
{
    Q_OBJECT

public:
    explicit TfrmOptions(TImporterOptions &options, QWidget *parent = nullptr);

    void Localize() override;
    void reject() override;

    // Reads "importer.ini" of the common folder (or, for reset, the shipped
    // one beside the program) into the settings and the controls.
    void LoadSettings(bool fromProgramFolder);
    // Writes the settings to the common folder's file; false when anything
    // was refused or could not be written.
    bool SaveSettings();

    // "[folder]" while source folders are kept as groups, else empty.
    QString GetFolderPattern() const;
    // Registers or removes the card handler; false when the files could not
    // be written.
    bool RegisterAutoPlay(bool doRegister);

    bool RegroupNeeded() const { return m_regroup; }
    void ClearRegroup() { m_regroup = false; }
    const TTargetFolderList &TargetFolders() const { return m_folders; }

    // Seams for tests: the folder beside the program (the shipped settings,
    // the agent and the handler's program), the folder browser and how a
    // failure reaches the user.
    void SetProgramFolder(const QString &folder);
    void SetFolderBrowser(std::function<QString(const QString &caption)> browse) { m_browse = std::move(browse); }
    void SetReporter(std::function<void(const QString &text)> report) { m_report = std::move(report); }

    // Controls, named as the settings and the language keys know them.
    QComboBox *cmbFolder = nullptr;
    QPushButton *btnSelectSubFolder = nullptr;
    QLabel *lblCaptionDir = nullptr;
    QLabel *lblViewPath = nullptr;
    QLabel *lblDestFileName = nullptr;
    QComboBox *cmbFilePattern = nullptr;
    QPushButton *btnFilePattern = nullptr;
    QLabel *lblExampleFilePattern = nullptr;
    QLabel *lblDestFolder = nullptr;
    QComboBox *cmbFolderPattern = nullptr;
    QPushButton *btnFolderPattern = nullptr;
    QLabel *lblExampleFolresPattern = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QCheckBox *chbAutorun = nullptr;
    QCheckBox *chbSilentAutorun = nullptr;
    QCheckBox *chbKeepFolsres = nullptr;
    QCheckBox *chbLoadExif = nullptr;
    QCheckBox *chbDeleteFile = nullptr;
    QPushButton *gbtnOK = nullptr;
    QPushButton *gbtnCancel = nullptr;
    QPushButton *gbtnResetOptions = nullptr;

public slots:
    void btnSelectSubFolderClick();
    void cmbFolderChange();
    void chbKeepFolsresClick();
    void cmbFilePatternChange();
    void cmbFolderPatternChange();
    void btnFilePatternClick(QPushButton *button);
    void mnAddVarClick(int tag);
    void gbtnResetOptionsClick();
    void gbtnOKClick();
    void gbtnCancelClick();

private:
    void BuildControls();
    void BuildMenu();
    void FillFolderBox();
    // Translating the captions refreshes the example without asking for a
    // new grouping.
    void UpdateFileExample();
    QString ProgramIni() const;
    // The common folder's file, copied from the shipped one when missing.
    QString CommonIni() const;
    void ControlsFromOptions();
    void OptionsFromControls();
    void Report(const QString &key);
    QString Text(const QString &key) const;
    static void MovePatternToTop(QComboBox *box);

    TImporterOptions &m_options;
    TTargetFolderList m_folders;
    QString m_programFolder;
    QPushButton *m_menuOwner = nullptr;
    bool m_regroup = false;
    std::function<QString(const QString &)> m_browse;
    std::function<void(const QString &)> m_report;
};

} // namespace korvane
