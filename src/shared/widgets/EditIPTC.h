#pragma once

#include "shared/ImageInfo.h"
#include "shared/IptcEditFields.h"
#include "shared/IptcHistory.h"
#include "shared/IptcWriteResult.h"
#include "shared/widgets/ParentForm.h"

#include <QStringList>

class QCompleter;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace korvane {

// The dialog in which the user edits the creator, caption, copyright notice,
// title, location and keywords of one or more image files, with a list of
// presets per field kept in a settings file. The caller fills FileList, sets
// the history file, loads the first file and shows the dialog modally; it
// creates and frees one dialog per edit. With writing on OK switched off (the
// importer) the caller writes each file afterwards with WriteIPTCToFiles.
class TfmEditIPTC : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmEditIPTC(QWidget *parent = nullptr);
    ~TfmEditIPTC() override;

    QStringList &FileList() { return m_fileList; }
    TImageInfo &ImageInfo() { return m_imageInfo; }
    bool WriteOnOk() const { return m_writeOnOk; }
    void SetWriteOnOk(bool value) { m_writeOnOk = value; }
    QString HistoryKey() const { return m_history.FileName(); }
    void SetHistoryKey(const QString &path);
    const TIptcHistory &History() const { return m_history; }

    // Loads the file and shows its fields; they are also what later writes
    // compare with to see what the user changed.
    void LoadIptc(const QString &file);
    void LoadFromFirstFile();
    // The fields as the dialog holds them now.
    TIptcEditFields Fields() const;
    TIptcEditFields ShownFields() const { return m_shown; }
    int PresetField() const { return m_presetField; }

    // The importer's write of one file: the dialog's values merged into what
    // the file has (see wmMerge). The outcome goes into result, or into the
    // dialog's own WriteResult when none is given, so that a caller writing
    // many files reports the failures once with ReportWriteFailures.
    bool WriteIPTCToFiles(const QString &file, TIptcWriteResult *result = nullptr);
    const TIptcWriteResult &WriteResult() const { return m_writeResult; }
    // Shows the files of WriteResult that could not be written in one
    // message, then forgets them; nothing when every write went through.
    void ReportWriteFailures();

    void Localize() override;
    void done(int result) override;
    void reject() override;

    QLabel *lbCreator;
    QLabel *lbCaption;
    QLabel *lbCopyright;
    QLabel *lbKeyword;
    QLabel *lbTitle;
    QLabel *lbLocation;
    QLabel *lbHistory;
    QLineEdit *cbCreator;
    QLineEdit *cbCaption;
    QLineEdit *cbCopyright;
    QLineEdit *cbTitle;
    QLineEdit *cbLocation;
    QPlainTextEdit *memKeywords;
    QTableWidget *Grid;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;

    // Handlers, public so that tests can drive them as the events would.
    void cbCreatorEnter() { ShowPresets(efCreator); }
    void cbCaptionEnter() { ShowPresets(efCaption); }
    void cbCopyrightEnter() { ShowPresets(efCopyright); }
    void memKeywordsEnter() { ShowPresets(efKeywords); }
    void cbTitleEnter() { ShowPresets(efTitle); }
    void cbLocationEnter() { ShowPresets(efLocation); }
    void cbCreatorChange(QLineEdit *edit);
    void memKeywordsChange();
    void cbCreatorAccept(QLineEdit *edit);
    // Key handlers answer true for a key they used up.
    bool cbCreatorKeyPress(const QKeyEvent &key);
    bool memKeywordsKeyDown(const QKeyEvent &key);
    void memKeywordsExit();
    void GridClickCell(int row) { ApplyPreset(row); }
    void GridExit() { SavePresets(); }
    void BtnOkClick();
    void FormClose();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildLayout();
    QLineEdit *MakeEdit(const char *name);
    QLineEdit *EditOf(TIptcEditField field) const;
    TIptcEditField FieldOf(const QLineEdit *edit) const;
    QLabel *LabelOf(TIptcEditField field) const;
    void ShowPresets(TIptcEditField field);
    void ApplyPreset(int row);
    void SavePresets();
    void ReplaceKeywordLine();
    void FillGrid(const QStringList &rows);
    QStringList GridRows() const;
    void UpdateCompleter(TIptcEditField field);
    QString CurrentKeywordLine() const;
    void WriteFields();

    QStringList m_fileList;
    TImageInfo m_imageInfo;
    bool m_writeOnOk = true;
    TIptcHistory m_history;
    TIptcEditFields m_shown;
    TIptcWriteResult m_writeResult;
    int m_presetField = efCreator;
};

} // namespace korvane
