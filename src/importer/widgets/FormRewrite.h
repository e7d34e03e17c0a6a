#pragma once

#include "importer/FileExistsAnswer.h"
#include "importer/StripItemData.h"
#include "shared/widgets/ParentForm.h"

#include <QImage>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

namespace korvane {

class TPaintBox;

// The question a copy run asks when a target file exists: the two pictures
// side by side and the answers Skip, Skip all, Replace, Replace all, Rename
// and Stop. The modal result is the answer (TFileExistsAnswer); what the run
// does with it is the copy run's business.
class TfmRewrite : public TfmParent
{
    Q_OBJECT

public:
    explicit TfmRewrite(QWidget *parent = nullptr);
    void Localize() override;

    // Fills the question from the state below, reading the existing file.
    void ShowFiles();
    TFileExistsAnswer Answer() const { return FileExistsAnswerFromResult(result()); }

    QPushButton *btnSkip;
    QPushButton *btnSkipAll;
    QPushButton *btnReplace;
    QPushButton *btnReplaceAll;
    QPushButton *btnRename;
    QPushButton *BtnStop;
    QLabel *lblFileAlrExists;
    QLabel *lbExist;
    QLabel *lblSourceFile;
    QLabel *lblExFile;
    QLabel *Label1; // source path
    QLabel *Label2; // existing path
    QGroupBox *GroupBox1;
    TPaintBox *PaintBox1; // source
    TPaintBox *PaintBox2; // existing file
    QFrame *Bevel1;

    // Set by the copy run before showing.
    TStripItemDataObj Item;
    QString TargetPath;
    QSize SourceSize;     // the source's pixel width and height
    QImage SourcePreview; // the strip's cached preview of the item; null when none
    QImage Placeholder;

    // Filled by ShowFiles.
    QImage ExistingThumbnail;
    QSize ExistingSize;
    qint64 ExistingBytes = -1;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void LayoutControls();
    void PaintSource(QPainter &painter);
    void PaintExisting(QPainter &painter);
};

} // namespace korvane
