/*
 * Lets the user pick an image file and shows a framed preview of it. The constructor builds the
 * widgets and has Localize fill in their texts. The browse button runs a file dialog, puts the
 * chosen path into EdPath and calls DrawThumb, which reads the path back from that field, checks
 * it and has MakePreview paint the picture.
 */
#include "browser/widgets/ChangeIconDlg.h"

#include "platform/SpecialFolders.h"
#include "shared/CustUtils.h"
#include "shared/ZQFileUtils.h"
#include "shared/ZQImgUtils.h"
#include "shared/ZQPolyDib.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace korvane {

namespace {

// The frame drawn round the preview, a stored colour value.
constexpr uint32_t k_PreviewFrameColor = 0xEDC089;

} // namespace

TChangeIcon::TChangeIcon(QWidget *parent) : TfmParent(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(356, 185);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 356, 185);
    lbPath = new QLabel(Panel1);
    lbPath->setObjectName(QStringLiteral("lbPath"));
    lbPath->setGeometry(12, 12, 210, 18);
    EdPath = new QLineEdit(Panel1);
    EdPath->setObjectName(QStringLiteral("EdPath"));
    EdPath->setGeometry(12, 34, 186, 26);
    btnSelectFolder = new QPushButton(QStringLiteral("..."), Panel1);
    btnSelectFolder->setObjectName(QStringLiteral("btnSelectFolder"));
    btnSelectFolder->setGeometry(202, 34, 28, 26);
    // A focused auto-default button takes over the Enter key. It is switched off here and on
    // btnCancel, so that Enter stays with BtnOk.
    btnSelectFolder->setAutoDefault(false);
    // The design's padding is meant for captions; three dots need the room.
    btnSelectFolder->setStyleSheet(QStringLiteral("padding: 0px;"));
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(239, 12, k_PreviewSize, k_PreviewSize);
    Image1->setAlignment(Qt::AlignCenter);
    BtnOk = new QPushButton(Panel1);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setGeometry(158, 143, 90, 30);
    BtnOk->setDefault(true);
    btnCancel = new QPushButton(Panel1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(254, 143, 90, 30);
    btnCancel->setAutoDefault(false);
    // The icons are optional; without the collection the buttons show their captions only.
    if (ImageCollection) {
        BtnOk->setIcon(ImageCollection->Picture(4));
        btnCancel->setIcon(ImageCollection->Picture(1));
    }
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSelectFolder, &QPushButton::clicked, this, [this] { btnSelectFolderClick(); });
    TChangeIcon::Localize();
}

void TChangeIcon::Localize()
{
    setWindowTitle(GetDesignText(QStringLiteral("cap_changeicon")));
    lbPath->setText(GetDesignText(QStringLiteral("cap_pathtoimage")));
    BtnOk->setText(GetDesignText(QStringLiteral("ALS_OK")));
    btnCancel->setText(GetDesignText(QStringLiteral("ALS_FRM_CANCEL")));
    btnSelectFolder->setToolTip(GetDesignText(QStringLiteral("hint_select_folder")));
    EdPath->setToolTip(GetDesignText(QStringLiteral("hint_path")));
    BtnOk->setToolTip(GetDesignText(QStringLiteral("ALS_OK")));
    btnCancel->setToolTip(GetDesignText(QStringLiteral("hint_cancel")));
}

// Names and patterns alternate in one string, as in "name|patterns|name|patterns", in contrast to
// the list that FileDialogFilters makes for Qt.
QString TChangeIcon::GetDefaultFilter()
{
    QStringList parts;
    for (const TImageFileType &type : ImageFileTypes())
        parts << GetDesignText(type.Name) << type.Patterns;
    return parts.join(QLatin1Char('|'));
}

QStringList TChangeIcon::FileDialogFilters()
{
    QStringList filters;
    for (const TImageFileType &type : ImageFileTypes()) {
        QString patterns = type.Patterns;
        // Qt expects blanks between the patterns in the brackets: "*.jpg;*.jpeg" becomes "(*.jpg
        // *.jpeg)".
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(GetDesignText(type.Name), patterns);
    }
    return filters;
}

void TChangeIcon::btnSelectFolderClick()
{
    // exec runs a nested event loop in which this window can be destroyed, and the file dialog,
    // its child, with it. Both pointers turn null then, and no member may be touched after that.
    QPointer<TChangeIcon> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(this);
    OpenDialog1 = dialog;
    dialog->setObjectName(QStringLiteral("OpenDialog1"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(SpecialFolders::ProgramFolder() + QStringLiteral("/Icons"));
    dialog->setNameFilters(FileDialogFilters());
    const int result = dialog->exec();
    if (!self || !dialog)
        return;
    // Copied out before the dialog, which holds the selection, is deleted. On cancel the path, the
    // preview and FileName stay as they were.
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    OpenDialog1 = nullptr;
    if (result != QDialog::Accepted || chosen.isEmpty())
        return;
    // The field must be set before DrawThumb, which takes the path from there.
    EdPath->setText(chosen.first());
    DrawThumb();
    FileName = chosen.first();
}

// Gives a square picture of the given size with the thumbnail centred on the background colour, or
// a null image when the file yields no thumbnail; DrawThumb tests for that.
QImage TChangeIcon::MakePreview(const QString &fileName, int size, const QColor &background)
{
    TPolyDib dib;
    if (!dib.LoadThumbnail(fileName, size, size) || dib.Picture().isNull())
        return {};
    const QImage &thumb = dib.Picture();
    QImage preview(size, size, QImage::Format_ARGB32);
    preview.fill(background);
    QPainter p(&preview);
    const QRect place(GetCenterOffset(thumb.width(), thumb.height(), size, size), thumb.size());
    p.drawImage(place, thumb);
    p.setPen(ColorFromTColor(k_PreviewFrameColor));
    p.setBrush(Qt::NoBrush);
    // With a pen one pixel wide, drawRect reaches one pixel further right and down than the
    // rectangle's size, hence the -1. A 96 by 64 thumbnail gives a rectangle of 95 by 63, whose
    // outline covers exactly the picture's edge pixels. The intersection keeps the frame inside
    // the preview if the thumbnail is larger.
    p.drawRect(place.adjusted(0, 0, -1, -1).intersected(preview.rect().adjusted(0, 0, -1, -1)));
    return preview;
}

void TChangeIcon::DrawThumb()
{
    const QString fileName = EdPath->text();
    // A path that names no file leaves the current preview standing. An unsupported type clears it
    // and tells the user, while a supported file that cannot be loaded clears it without a
    // message.
    if (!QFileInfo(fileName).isFile())
        return;
    if (!IsSupportedImageFile(fileName)) {
        Image1->clear();
        ShowMessageDlg(QStringLiteral("mess_file_not_supported"), ApplicationTitle(), 3, nullptr, 0, 1, 1, this);
        return;
    }
    // The window colour as background lets the area around a narrow or flat picture blend into the
    // dialog.
    const QImage preview = MakePreview(fileName, k_PreviewSize, palette().color(QPalette::Window));
    if (preview.isNull())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(preview));
}

} // namespace korvane
