// Renders the thumbnail view with a photographer's folders in every grouping
// mode, and a category view, to PNG files under <build>/pictures.
#include "browser/ThumbViewTestSupport.h"
#include "browser/widgets/FilterBar.h"
#include "browser/widgets/FramePicaView.h"
#include "database/ScannerTestSupport.h"
#include "safes/OpenSafeList.h"
#include "shared/MultiLang.h"
#include "support/ShippedTexts.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Builds the thumbnail view without a panel around it: Fill hands it items directly, Settle waits
// for the thumbnails and Save writes the picture.
class FramePicaViewPicturesTest : public ::testing::Test
{
protected:
    // Three folders of a summer, some rated, one picture upright, one in a
    // closed safe and one without a stored thumbnail.
    void Fill(TFrPicaView &view, const QStringList &folders)
    {
        TDataBaseHelper helper = m_catalogue.Helper();
        for (int i = 0; i < 18; ++i) {
            // Items 2, 7, 12 and 17 are upright.
            const bool portrait = i % 5 == 2;
            const int imageId = test::StoreThumbnail(
                helper, portrait ? test::Photo(i, 600, 800) : test::Photo(i, 800, 600), i + m_seed);
            // Item 7 gets an image id with no thumbnail behind it. Folders are dealt out in turn,
            // so three folders get six items each; every fourth item, from 0 on, is a PNG; and (i
            // * 7) % 6 runs through the ratings 0 to 5 again and again.
            TItemStruct item = test::MakeItem(i + 1, i == 7 ? 99999 : imageId, folders[i % folders.size()],
                                              QStringLiteral("IMG_%1.%2").arg(4100 + i).arg(i % 4 ? "JPG" : "PNG"),
                                              45470.0 + i * 9, (i * 7) % 6);
            // No safe is ever added to m_safes, so safe 3 counts as closed.
            if (i == 11)
                item.SafeId = 3;
            view.pvMain->AddItem(item);
        }
        // One test fills several views from the same catalogue. A fill uses 18 seeds, so a step of
        // 100 keeps the next fill's seeds apart from them: 0 to 17, then 100 to 117.
        m_seed += 100;
        view.UpdateStatusText(-1);
    }

    static void Settle(TFrPicaView &view)
    {
        // The second round paints again after the loader has finished, so thumbnails that arrived
        // after the first paint are in the picture.
        for (int round = 0; round < 2; ++round) {
            view.pvMain->viewport()->repaint();
            QElapsedTimer clock;
            clock.start();
            // The limit of ten seconds keeps a stuck loader from hanging the test; the picture is
            // then taken as it is.
            while (view.Loader().Pending() > 0 && clock.elapsed() < 10000) {
                QApplication::processEvents();
                QThread::msleep(2);
            }
            QThread::msleep(10);
            QApplication::processEvents();
        }
    }

    static bool Save(QWidget &widget, const QString &name)
    {
        const QString path = test::PictureFolder() + QLatin1Char('/') + name + QStringLiteral(".png");
        const QPixmap shot = widget.grab();
        return !shot.isNull() && shot.save(path);
    }

    TCatalogueFixture m_catalogue;
    // Members are set up in the order they are declared, and this one uses m_catalogue, so it has
    // to stay below it.
    TMultiLangObj &m_lang = test::ShippedEnglish(m_catalogue.Context().Language());
    TOpenSafeList m_safes;
    int m_seed = 0;
};

} // namespace

TEST_F(FramePicaViewPicturesTest, EveryGroupingMode)
{
    const struct
    {
        int Mode;
        const char *Name;
    } modes[] = {
        {gmByKeyField, "thumbview_by_folder"}, {gmByMonth, "thumbview_by_month"}, {gmByRating, "thumbview_by_rating"}};
    for (const auto &mode : modes) {
        // Each mode gets a fresh view, so no selection or grouping carries over, while the
        // catalogue is shared.
        TFrPicaView view(&m_catalogue.Connection(), &m_safes);
        view.resize(900, 700);
        view.show();
        Fill(view, {"/home/ann/Photos/2024/Lake/", "/home/ann/Photos/2024/Mountains/", "/home/ann/Photos/2024/Town/"});
        view.SetGroupMode(mode.Mode);
        // The group is tested before its first item is taken, and the assertion then stops an
        // empty view before the null item is used.
        TGridItem *first = view.pvMain->Group(0) ? view.pvMain->GroupItem(view.pvMain->Group(0), 0) : nullptr;
        ASSERT_NE(first, nullptr);
        view.pvMain->SetSelected(first, true);
        // The second item is made hot while the first is selected, so that both states appear in
        // one picture.
        view.pvMain->Model().SetHotItem(view.pvMain->GroupItem(view.pvMain->Group(0), 1));
        Settle(view);
        EXPECT_TRUE(Save(view, QString::fromLatin1(mode.Name)));
    }
}

TEST_F(FramePicaViewPicturesTest, CategoryViewAndEmptyView)
{
    TFrPicaView view(&m_catalogue.Connection(), &m_safes);
    view.resize(900, 520);
    view.show();
    view.SetNavKind(TNavKind::Category);
    view.SetThumbSize(180);
    Fill(view, {"cap_my_albums/Holidays/", "cap_my_albums/Family/"});
    Settle(view);
    EXPECT_TRUE(Save(view, QStringLiteral("thumbview_category")));

    TFrPicaView empty(&m_catalogue.Connection(), &m_safes);
    empty.resize(600, 300);
    empty.show();
    // An empty view has no thumbnails to wait for, so it needs the status text and one turn of the
    // event loop, not Settle.
    empty.UpdateStatusText(-1);
    QApplication::processEvents();
    EXPECT_TRUE(Save(empty, QStringLiteral("thumbview_empty")));
}

TEST_F(FramePicaViewPicturesTest, FilterBarOnACriterionAndFoldedGroups)
{
    TFrPicaView view(&m_catalogue.Connection(), &m_safes);
    view.resize(900, 620);
    view.show();
    Fill(view, {"/home/ann/Photos/2024/Lake/", "/home/ann/Photos/2024/Mountains/", "/home/ann/Photos/2024/Town/"});
    TFilterBar *bar = view.FilterBar();
    bar->miFilterRating->trigger();
    bar->cbRating->setCurrentIndex(0);    // >
    // A rating above 3 leaves 4 and 5, which Fill gives to six of the eighteen items: 4, 5, 10,
    // 11, 16 and 17.
    bar->cvRatingVal->setCurrentIndex(2); // 3
    bar->BtnUpdate3->click();
    Settle(view);
    EXPECT_TRUE(Save(view, QStringLiteral("thumbview_filter_rating")));

    bar->miFilterShowAll->trigger();
    view.pvMain->SetGroupCollapsed(view.pvMain->Group(0), true);
    // The three folders make three groups; folding the first and last leaves an open one between
    // them for comparison.
    view.pvMain->SetGroupCollapsed(view.pvMain->Group(2), true);
    Settle(view);
    EXPECT_TRUE(Save(view, QStringLiteral("thumbview_folded_groups")));
}
