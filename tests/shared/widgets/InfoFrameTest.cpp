/*
 * Tests the frame that lists a picture's details in panels, on small images made for each case. A
 * file name is set first and UpdateInfo or ArrangePanels then fills the panels, which hide when
 * they have nothing to show. The rows on view come from an ini file that the frame reads at the
 * start and writes back when destroyed, so one test ends the frame's life before reading that
 * file. Files that cannot be read directly go through a callback that supplies a readable copy.
 */
#include "shared/widgets/InfoFrame.h"
#include "shared/ZqPersist.h"
#include "shared/widgets/SpkRollPanel.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The flag also picks the file name, so both kinds can lie in the same folder. The tags are added
// to the finished file, which must therefore be written first.
QString CameraJpeg(const QString &dir, bool iptc)
{
    const QString path = dir + (iptc ? "/tagged.jpg" : "/camera.jpg");
    WriteTestFile(path, MakeJpeg(64, 48));
    WriteCameraExif(path);
    if (iptc) {
        AddRawIptc(path, "Iptc.Application2.ObjectName", "Pier");
        AddRawIptc(path, "Iptc.Application2.City", "Porto");
    }
    return path;
}

// Reads the row's key from the item's data and not its caption, so the result does not depend on
// the language.
QStringList Keys(const QTreeWidget *tree)
{
    QStringList keys;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        keys << tree->topLevelItem(i)->data(0, Qt::UserRole).toString();
    return keys;
}

} // namespace

TEST(InfoFrame, WithoutAFileOnlyTheNoFilesLabelShows)
{
    TfrInfo frame;
    frame.UpdateInfo();
    // The frame is never shown, so isVisible() would be false for each child. isHidden() tells
    // whether the frame itself has hidden the child, which is what counts here.
    EXPECT_FALSE(frame.lbNoFiles->isHidden());
    EXPECT_TRUE(frame.ScrollBox1->isHidden());
    EXPECT_FALSE(frame.ShowAll());
}

TEST(InfoFrame, IptcPanelOfEachKindOfFile)
{
    const QString dir = MakeTempFolder("info-frame");
    struct
    {
        QString Path;
        bool PanelShown;
        bool TreeShown;
    } cases[] = {
        {CameraJpeg(dir, false), true, false}, // a caption bar with its edit button
        {CameraJpeg(dir, true), true, true},
        {MakeImage(dir + "/flat.png", "PNG"), false, false},
    };
    // A JPEG without IPTC still gets the panel, since editing is allowed and the edit button sits
    // in its caption; it is then rolled up to the caption's height. With tags the tree opens, and
    // the PNG gets no panel at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        TfrInfo frame;
        frame.LoadVisibleRows(dir + "/InfoRecs.ini");
        frame.SetIptcEditAllowed(true);
        frame.OnEditIptc = [] {};
        frame.SetFileName(c.Path);
        frame.UpdateInfo();
        EXPECT_EQ(!frame.rpIPTC->isHidden(), c.PanelShown);
        EXPECT_EQ(!frame.VSTIptc->isHidden(), c.TreeShown);
        if (c.PanelShown && !c.TreeShown) {
            EXPECT_EQ(frame.rpIPTC->height(), frame.rpIPTC->RolledHeight());
        }
        EXPECT_FALSE(frame.rpInfo->isHidden());
        EXPECT_EQ(frame.VSTInfo->topLevelItemCount(), 8);
    }
}

TEST(InfoFrame, ClickingRowsChoosesWhatShows)
{
    const QString dir = MakeTempFolder("info-frame");
    const QString ini = dir + "/InfoRecs.ini";
    {
        TfrInfo frame;
        frame.LoadVisibleRows(ini);
        frame.SetFileName(CameraJpeg(dir, true));
        frame.UpdateInfo();
        // Only the default EXIF rows show; the toggle offers the others.
        EXPECT_FALSE(Keys(frame.VSTExif).contains("EXIF_Orientation"));
        EXPECT_FALSE(frame.gbShow2->isHidden());
        // The file also has a city, but that is not among the default rows, so only the title is
        // listed.
        EXPECT_EQ(Keys(frame.VSTIptc), QStringList({"IPTC_ObjectName"}));

        // Down: every row, those outside the section grey.
        frame.gbShow2->click();
        ASSERT_TRUE(frame.gbShow2->isChecked());
        const int orientation = static_cast<int>(Keys(frame.VSTExif).indexOf("EXIF_Orientation"));
        ASSERT_GE(orientation, 0);
        QTreeWidgetItem *row = frame.VSTExif->topLevelItem(orientation);
        EXPECT_EQ(row->background(0).color(), QColor(128, 128, 128));
        // The click adds the row to the EXIF section, number 2, and takes away its grey. The
        // lookup below uses lower case on purpose: keys are compared without regard to case.
        frame.VSTInfoColumnClick(frame.VSTExif, row);
        EXPECT_EQ(row->background(0).style(), Qt::NoBrush);
        EXPECT_TRUE(frame.VisibleRows().Contains(2, "exif_orientation"));

        // Every EXIF row dropped and the toggle up: the panel goes.
        for (const QString &key : QStringList(frame.VisibleRows().Keys(2)))
            frame.VisibleRows().Toggle(2, key);
        frame.gbShow2->click();
        ASSERT_FALSE(frame.gbShow2->isChecked());
        EXPECT_TRUE(frame.rpExif->isHidden());
        // Puts a single row back, so the saved section must hold just this key and none of the
        // earlier defaults.
        frame.VisibleRows().Toggle(2, "EXIF_Orientation");
    } // the frame writes its rows when it goes

    TStrPersist exif(ini, "EXIF_VISIBLE");
    exif.Load();
    EXPECT_EQ(exif.Strings(), QStringList({"EXIF_Orientation"}));
    TStrPersist main(ini, "MAIN_VISIBLE");
    main.Load();
    // The main section was never touched, yet its eight default rows are saved along with the
    // changed one.
    EXPECT_EQ(main.Strings().size(), 8);
}

TEST(InfoFrame, ReadableCopyIsGoneAfterTheLoad)
{
    const QString dir = MakeTempFolder("info-frame");
    const QString shown = CameraJpeg(dir, true);
    const QString copy = dir + "/qsvt_temp_0001.jpg";
    TfrInfo frame;
    frame.LoadVisibleRows(dir + "/InfoRecs.ini");
    // No such file is created; the frame can only get its data through the callback below.
    frame.SetFileName(dir + "/IMG_0001.jpg.enc");
    frame.OnGetReadableFile = [&](QString &name) {
        // The callback makes the copy and puts its path in place of the name. The frame then
        // deletes that copy, which is why the picture itself is not handed over.
        QFile::copy(shown, copy);
        name = copy;
    };
    frame.UpdateInfo();
    EXPECT_FALSE(QFile::exists(copy));
    ASSERT_EQ(frame.VSTInfo->topLevelItemCount(), 8);
    // The name shown is the copy's, since the rows are filled from the file that was read.
    EXPECT_EQ(frame.VSTInfo->topLevelItem(0)->text(1), "qsvt_temp_0001.jpg");
    EXPECT_TRUE(QFile::exists(shown));
}

TEST(InfoFrame, PreviewAndHistogramFollowTheThumbnail)
{
    const QString dir = MakeTempFolder("info-frame");
    TfrInfo frame;
    frame.resize(400, 700);
    frame.SetFileName(CameraJpeg(dir, false));
    frame.show();
    // Called directly to lay the panels out at once, before and after the thumbnail is set, so the
    // two states can be compared.
    frame.ArrangePanels();
    EXPECT_TRUE(frame.rpImage->isHidden()); // no preview yet
    frame.SetThumbnail(UprightPattern(160, 120));
    frame.ArrangePanels();
    EXPECT_FALSE(frame.rpImage->isHidden());
    EXPECT_FALSE(frame.rpHistogram->isHidden());
    EXPECT_FALSE(frame.ImGistrogram->pixmap().isNull());
    // Without loaded texts the caption is the key itself. The button may start in either state, so
    // the check follows its checked flag.
    EXPECT_EQ(frame.btnColor->text(), frame.btnColor->isChecked() ? "cap_monochrome" : "cap_color");
}
