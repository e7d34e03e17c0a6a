// Renders a browser panel with a filled thumbnail view beside each of its six
// navigator pages to PNG files under <build>/pictures.
#include "browser/widgets/FrDateTree.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FrSearch.h"
#include "browser/widgets/PanelTestSupport.h"
#include "browser/widgets/VirtualFolders.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QLineEdit>
#include <QToolBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Puts nine more rows and a fixed size and design on the shared panel fixture, so that each saved
// picture has a filled view beside its navigator page.
class FramePanelPictures : public test::TPanelFixture
{
protected:
    void SetUp() override
    {
        // AddPhoto and panel belong to the base fixture, so its set-up has to come before the rows
        // and the resize.
        test::TPanelFixture::SetUp();
        // A summer's photographs beside the fixture's.
        for (int i = 0; i < 9; ++i)
            AddPhoto(i % 3 ? "Photo/" : "Photo/sub/",
                     QByteArray("IMG_" + QByteArray::number(4100 + i) + ".JPG").constData(), (i * 2) % 6);
        ApplyDesign(panel.get());
        panel->resize(960, 600);
    }

    void SettleView()
    {
        // Each round repaints the list and then waits, so that work set off by one paint can show
        // in the next; the three rounds wait about 450 ms.
        for (int round = 0; round < 3; ++round) {
            panel->List()->viewport()->repaint();
            Settle(150);
        }
    }

    bool Save(const char *name)
    {
        SettleView();
        const QString path = test::PictureFolder() + QStringLiteral("/browser-panel-") + QString::fromUtf8(name) +
                             QStringLiteral(".png");
        // A null grab and a failed write both return false, so either one fails the EXPECT_TRUE of
        // the caller.
        const QPixmap shot = panel->grab();
        return !shot.isNull() && shot.save(path);
    }

    std::unique_ptr<TProgramPart> Design() override { return std::make_unique<TProgramDesign>(csSilver); }
};

TEST_F(FramePanelPictures, EachNavigatorPageWithItsView)
{
    panel->FrShellTree->SelectFolder(D("Photo"), true, true);
    panel->ShowNavPage(TViewSource::Folder);
    // The nine rows from SetUp lie in Photo or Photo/sub, and the view of Photo includes its
    // subfolders; the fixture's own rows may add to them.
    EXPECT_GE(Shown().size(), 9);
    EXPECT_TRUE(Save("folders"));

    panel->VirtualFolders()->Reload();
    panel->VirtualFolders()->SelectPath(Category("Trips"));
    panel->ShowNavPage(TViewSource::Category);
    EXPECT_EQ(Shown().size(), 2);
    EXPECT_TRUE(Save("categories"));

    panel->ShowSafe(vault);
    EXPECT_EQ(Shown().size(), 1);
    EXPECT_TRUE(Save("safes"));

    panel->ShowNavPage(TViewSource::Rating);
    QTreeWidget *ratings = panel->Ratings()->VSTRating;
    ratings->topLevelItem(2)->setSelected(true);
    // The Select flag adds the fifth row to the selection, where a plain setCurrentItem could drop
    // the third row selected just before.
    ratings->setCurrentItem(ratings->topLevelItem(4), 0, QItemSelectionModel::Select);
    EXPECT_FALSE(Shown().isEmpty());
    EXPECT_TRUE(Save("ratings"));

    panel->ShowNavPage(TViewSource::Search);
    panel->Search()->EdFileName->setText(QStringLiteral("IMG"));
    panel->Search()->BtnStartSearchClick();
    // SetUp names its rows IMG_4100.JPG to IMG_4108.JPG, so the text IMG finds exactly those nine.
    EXPECT_EQ(Shown().size(), 9);
    EXPECT_TRUE(Save("search"));

    panel->ShowNavPage(TViewSource::Date);
    QTreeWidget *dates = panel->DateTree()->VST;
    ASSERT_GT(dates->topLevelItemCount(), 0);
    dates->setCurrentItem(dates->topLevelItem(0));
    EXPECT_FALSE(Shown().isEmpty());
    EXPECT_TRUE(Save("dates"));
}

} // namespace
