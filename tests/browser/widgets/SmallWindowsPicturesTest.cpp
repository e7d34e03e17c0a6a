// Renders the small windows of the main program as the user sees them to
// <build>/pictures.
#include "browser/widgets/AboutBox.h"
#include "browser/widgets/DockHandler.h"
#include "browser/widgets/HelpWindow.h"
#include "browser/widgets/Preferences.h"
#include "browser/widgets/ProgressForm.h"
#include "browser/widgets/ScanFolderDlg.h"
#include "shared/widgets/img_collection.h"
#include "shared/zqSync.h"

#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

bool SaveWhenPainted(QWidget &widget, const QString &name)
{
    // Pending layout and paint events run first, so the grab shows the settled window. The result
    // is false when the grab is empty or the file can't be written.
    QApplication::processEvents();
    const QPixmap shot = widget.grab();
    return !shot.isNull() && shot.save(PictureFolder() + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QPixmap Preview()
{
    QPixmap picture(45, 34);
    QPainter painter(&picture);
    // A new QPixmap has undefined content, so the whole area is filled first. The lower strip
    // starts at 22 and is 12 high, which ends exactly at the height of 34.
    painter.fillRect(picture.rect(), QColor(90, 140, 200));
    painter.fillRect(QRect(0, 22, 45, 12), QColor(70, 120, 60));
    painter.setBrush(QColor(250, 220, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(32, 9), 5, 5);
    return picture;
}

class SmallWindowsPictures : public ::testing::Test
{
protected:
    // Being a fixture member, the scheme is set before a test body creates its window and lasts
    // until that window is gone.
    TPictureScheme m_scheme{csSilver};
};

} // namespace

TEST_F(SmallWindowsPictures, AboutBox)
{
    TAboutBox1 box;
    box.show();
    EXPECT_TRUE(SaveWhenPainted(box, QStringLiteral("small_about_box")));
}

TEST_F(SmallWindowsPictures, ExcludedFolders)
{
    QStringList excluded{QStringLiteral("/proc/"),
                         QStringLiteral("/sys/"),
                         QStringLiteral("/home/anna/.cache/"),
                         QStringLiteral("/home/anna/Pictures/Scans/"),
                         QStringLiteral("*CACHE*"),
                         QStringLiteral("*TRASH*")};
    // Neither a catalogue helper nor a host is passed, as the picture needs only the list and the
    // edit.
    TfmScanFolders dialog(excluded, nullptr, nullptr);
    dialog.show();
    // Counting from 0, this is the Scans folder; it puts a selected row in the picture.
    dialog.lbNonScanList->item(3)->setSelected(true);
    dialog.EdPath->setText(QStringLiteral("/home/anna/Downloads"));
    EXPECT_TRUE(SaveWhenPainted(dialog, QStringLiteral("small_excluded_folders")));
    dialog.close();
}

TEST_F(SmallWindowsPictures, ScanProgress)
{
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Korvane Quillstead"));
    main.resize(700, 450);
    main.show();
    for (const char *platform : {"xcb", "wayland"}) {
        TfmProgress progress(&main, QString::fromLatin1(platform));
        progress.SetFolder(QStringLiteral("/home/anna/Pictures/2009/Holiday at the sea/Second week/Day trips"));
        progress.lbFile->setText(QStringLiteral("IMG_0412.JPG"));
        progress.ImProgress->setPixmap(Preview());
        progress.ShowFaded();
        // Stops the fade straight after it starts, so the event processing before the grab can't
        // make the window fainter.
        progress.Timer1->stop();
        // An overlay is a child of the main window and is pictured inside it; otherwise the
        // progress window is grabbed alone.
        if (progress.IsOverlay())
            EXPECT_TRUE(SaveWhenPainted(main, QStringLiteral("small_scan_progress_overlay")));
        else
            EXPECT_TRUE(SaveWhenPainted(progress, QStringLiteral("small_scan_progress")));
    }
}

TEST_F(SmallWindowsPictures, Preferences)
{
    // Declared before the dialog, so it is in place when the dialog is built and is undone only
    // after the dialog is destroyed.
    ScopedEnvironment env;
    TfmPreferences dialog;
    dialog.show();
    EXPECT_TRUE(SaveWhenPainted(dialog, QStringLiteral("small_preferences")));
}

TEST_F(SmallWindowsPictures, HelpDocked)
{
    QMainWindow main;
    main.resize(900, 560);
    auto *centre = new QLabel(QStringLiteral("Thumbnails"));
    centre->setAlignment(Qt::AlignCenter);
    main.setCentralWidget(centre);
    TDockHandler *handler = TDockHandler::Instance(&main);
    auto *help = new TfmHelp(*handler);
    // Adding the dock makes the main window its parent, so the help window made with new is
    // deleted along with main.
    main.addDockWidget(Qt::RightDockWidgetArea, help);
    main.show();
    help->ShowHelpWindow();
    help->ShowPage(QStringLiteral("index.html"));
    EXPECT_TRUE(SaveWhenPainted(main, QStringLiteral("small_help_docked")));
}
