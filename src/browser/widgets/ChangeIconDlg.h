#pragma once

#include "shared/widgets/ParentForm.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvane {

// The choice of an image file as a category's picture, with a preview of it.
// Made and freed by the category frame for one choice.
class TChangeIcon : public TfmParent
{
    Q_OBJECT

public:
    static constexpr int k_PreviewSize = 105;

    explicit TChangeIcon(QWidget *parent = nullptr);
    void Localize() override;

    void btnSelectFolderClick();
    // Shows the file named in EdPath; an unsupported one is refused with a message.
    void DrawThumb();
    // The image-file filter: each row's text and pattern separated by "|",
    // the rows joined with "|".
    static QString GetDefaultFilter();
    // The same rows as the file dialog takes them ("text (*.a *.b)").
    static QStringList FileDialogFilters();
    // The preview of an image file: the picture at most size x size, centred
    // on the background and framed. Null when the file cannot be read.
    static QImage MakePreview(const QString &fileName, int size, const QColor &background);

    QWidget *Panel1;
    QLabel *lbPath;
    QLineEdit *EdPath;
    QPushButton *btnSelectFolder;
    QLabel *Image1;
    QPushButton *BtnOk;
    QPushButton *btnCancel;
    QFileDialog *OpenDialog1 = nullptr;
    // The file chosen with the browse button; empty until one is chosen.
    QString FileName;
};

} // namespace korvane
