// Renders every importer dialog in two colour schemes to PNG files under
// <build>/pictures, so that anyone can look at them.
#include "importer/widgets/FormCopyProgress.h"
#include "importer/widgets/FormGlobalProgress.h"
#include "importer/widgets/FormRewrite.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/ufCloseImport.h"
#include "importer/widgets/ufMessageCopy.h"
#include "importer/widgets/ufRename.h"
#include "importer/widgets/ufSelectDrive.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/img_collection.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

QImage Landscape(QSize size, int hue)
{
    QImage picture(size, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 235));
    // The modulo keeps the second hue in the range fromHsv accepts: 200 gives 240, while 340 would
    // give 20 and not 380.
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 120));
    QPainter p(&picture);
    p.fillRect(picture.rect(), sky);
    p.setBrush(QColor(255, 255, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(size.width() * 2 / 3, size.height() / 3), size.height() / 10, size.height() / 10);
    return picture;
}

class ImporterPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam(), dvImporter};
    // Grabs the widget into a file named after the dialog and the scheme, such as
    // importer_rename_blue.png. It returns false both for an empty grab and for a failed write, so
    // a test needs one check only.
    bool Save(QWidget &widget, const QString &name) const
    {
        // Showing a widget and setting its values leaves events in the queue. They are handled
        // first, so that the picture has the final state.
        QApplication::processEvents();
        const QString scheme = GetParam() == csBlue ? QStringLiteral("blue") : QStringLiteral("silver");
        const QString path = test::PictureFolder() + QStringLiteral("/importer_") + name + QLatin1Char('_') + scheme +
                             QStringLiteral(".png");
        const QPixmap shot = widget.grab();
        return !shot.isNull() && shot.save(path);
    }
};

} // namespace

TEST_P(ImporterPictures, CopyProgress)
{
    TfmCopyProgress window;
    // The preview is small, but has the 4:3 shape of the 4000 x 3000 pixels reported as the
    // picture's size.
    window.Preview = Landscape({300, 225}, 200);
    window.PixelSize = {4000, 3000};
    window.lbSrc->setText(QStringLiteral("/media/ann/CARD/DCIM/100CANON/IMG_0042.JPG"));
    window.show();
    window.pbProc->setValue(420);
    window.pbFile->setValue(800);
    EXPECT_TRUE(Save(window, QStringLiteral("copyprogress")));
}

TEST_P(ImporterPictures, FileExists)
{
    const QString folder = test::MakeTempFolder(QStringLiteral("pictures")) + QStringLiteral("/Photos/2006/Summer");
    // QImage::save creates no folders, so the whole path has to exist before the target is
    // written.
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/IMG_0042.JPG");
    // The target is a real file on disk. The source is only a path, and its picture and size are
    // handed to the dialog through SourcePreview and SourceSize.
    ASSERT_TRUE(Landscape({640, 480}, 30).save(target, "JPG"));
    TfmRewrite dialog;
    dialog.Item.Path = QStringLiteral("/media/ann/CARD/DCIM/100CANON/IMG_0042.JPG");
    dialog.Item.Orientation = 255;
    dialog.TargetPath = target;
    dialog.SourcePreview = Landscape({300, 225}, 30);
    dialog.SourceSize = {640, 480};
    dialog.show();
    EXPECT_TRUE(Save(dialog, QStringLiteral("fileexists")));
}

TEST_P(ImporterPictures, GeneralProgress)
{
    TfmProgress window;
    window.show();
    window.ProgressBar->setValue(630);
    EXPECT_TRUE(Save(window, QStringLiteral("progress")));
}

TEST_P(ImporterPictures, SeriesSelector)
{
    TfmSelectAlgo selector;
    selector.show();
    selector.Slider->SetPosition(7);
    EXPECT_TRUE(Save(selector, QStringLiteral("seriesselector")));
}

TEST_P(ImporterPictures, DriveChooser)
{
    // The chooser gets a made-up set of drives: three folders act as mount points, and a mount
    // table in a second temporary folder names them as volumes.
    const QString media = test::MakeTempFolder(QStringLiteral("media"));
    for (const char *name : {"CARD", "EOS_DIGITAL", "HOLIDAY_DVD"})
        QDir().mkpath(media + QLatin1Char('/') + QLatin1String(name));
    const QString table = test::MakeTempFolder(QStringLiteral("mounts")) + QStringLiteral("/mountinfo");
    QFile file(table);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray m = media.toUtf8();
    // The lines follow the layout of Linux's mountinfo: mount id, parent id, device number, root,
    // mount point and options, then a dash, the file system, the device and its options. In the
    // second line, mount 2 lies below mount 1 and /dev/sdb1 holds a vfat card. The DVD is the one
    // mounted read-only.
    file.write("1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
               "2 1 8:17 / " +
               m +
               "/CARD rw - vfat /dev/sdb1 rw\n"
               "3 1 8:33 / " +
               m +
               "/EOS_DIGITAL rw - exfat /dev/sdc1 rw\n"
               "4 1 11:0 / " +
               m + "/HOLIDAY_DVD ro - udf /dev/sr0 ro\n");
    // Closing writes out the buffered lines, so that the table is complete when it is opened by
    // name.
    file.close();
    // Set before the chooser is created and removed after it has closed, so that the table does
    // not reach later tests in the same process.
    qputenv("KV_MOUNTINFO", table.toUtf8());
    TfrmSelectDrive chooser;
    chooser.HomeFolder = test::MakeTempFolder(QStringLiteral("ann"));
    chooser.VolumeRoots = {media};
    bool saved = false;
    // Execute returns only once the dialog is closed, so the picture has to be taken from inside
    // its event loop. The zero timer is queued now and fires in that loop, then reject() lets
    // Execute return. If the timer never fired, saved would stay false and the test would fail.
    QTimer::singleShot(0, [&] {
        saved = Save(chooser, QStringLiteral("drivechooser"));
        chooser.reject();
    });
    QString root;
    bool pickFolder = false;
    chooser.Execute(root, pickFolder);
    qunsetenv("KV_MOUNTINFO");
    EXPECT_TRUE(saved);
}

TEST_P(ImporterPictures, Rename)
{
    TfrmRename dialog;
    dialog.setWindowTitle(QStringLiteral("Rename file"));
    dialog.lblCaption->setText(QStringLiteral("Type a new name for the copy"));
    dialog.Edit1->setText(QStringLiteral("IMG_0042 (2).JPG"));
    dialog.show();
    EXPECT_TRUE(Save(dialog, QStringLiteral("rename")));
}

TEST_P(ImporterPictures, EndOfImport)
{
    TfrmCloseImport dialog;
    bool saved = false;
    // As in the drive chooser, the picture is taken by a timer inside Execute's event loop. Here
    // done(1) ends the dialog. The references stay valid because Execute returns before this body
    // does.
    QTimer::singleShot(0, [&] {
        saved = Save(dialog, QStringLiteral("endofimport"));
        dialog.done(1);
    });
    bool runMain = true;
    dialog.Execute(128, QStringLiteral("/home/ann/Pictures/2006 Summer"), runMain);
    EXPECT_TRUE(saved);
}

TEST_P(ImporterPictures, ImportQuestion)
{
    TfrmMessageCopy dialog;
    dialog.setWindowTitle(QStringLiteral("Pictures found"));
    dialog.lblText->setText(QStringLiteral("86 new pictures were found on the card. Copy them now?"));
    dialog.show();
    EXPECT_TRUE(Save(dialog, QStringLiteral("importquestion")));
}

// Each of the eight tests runs once per scheme, and the scheme is part of the file name, so the
// two runs do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Schemes, ImporterPictures, ::testing::Values(int(csBlue), int(csSilver)));
