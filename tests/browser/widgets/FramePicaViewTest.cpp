/*
 * Drives a thumbnail view against a small catalogue and checks grouping, sorting, captions,
 * picture loading, the picture cache, the status line and clicks. Tests store thumbnails and add
 * grid items, then make the view paint; a paint hands missing pictures to a loader, whose results
 * go into the cache and cause further paints. Since those results arrive through the event loop,
 * tests that look at pictures must let it run, mostly through the fixture's settling helper.
 * Scroll signals are emitted by hand to switch between small previews and final pictures. The
 * tests that hold the catalogue lock check that painting does not wait for the database.
 */
#include "browser/widgets/FramePicaView.h"
#include "browser/ThumbViewTestSupport.h"
#include "database/ScannerTestSupport.h"
#include "safes/OpenSafeList.h"
#include "shared/MultiLang.h"
#include "support/EventPump.h"
#include "support/ShippedTexts.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// A thumbnail view on a fresh catalogue with the shipped English texts.
class FramePicaViewTest : public ::testing::Test
{
protected:
    // The view must be shown, because Qt's repaint() does nothing on a hidden widget and the
    // loader would then never be asked.
    void SetUp() override
    {
        m_view = std::make_unique<TFrPicaView>(&m_catalogue.Connection(), &m_safes);
        m_view->resize(700, 520);
        m_view->show();
    }
    // The view holds pointers to the catalogue connection and the safe list, so it goes while both
    // still exist.
    void TearDown() override { m_view.reset(); }

    // The id doubles as picture seed, so different items get different photos. portrait shapes the
    // stored thumbnail, while rowWidth and rowHeight are what the item claims; the orientation
    // tests make the two disagree on purpose.
    TGridItem *Add(int id, const QString &folder, const QString &name, double date, int rating, bool portrait = false,
                   int rowWidth = 4000, int rowHeight = 3000)
    {
        TDataBaseHelper helper = m_catalogue.Helper();
        const QImage photo = portrait ? test::Photo(id, 600, 800) : test::Photo(id, 800, 600);
        const int imageId = test::StoreThumbnail(helper, photo, id);
        return m_view->pvMain->AddItem(test::MakeItem(id, imageId, folder, name, date, rating, rowWidth, rowHeight));
    }

    // Paints, lets the loader finish and its results arrive, and paints again.
    void Settle()
    {
        // repaint() paints at once instead of queueing, so requests for missing pictures are made
        // before the wait starts.
        m_view->pvMain->viewport()->repaint();
        QElapsedTimer clock;
        clock.start();
        // After ten seconds the loop simply ends without a failure; it is the caller's
        // expectations that then report what is missing.
        while (clock.elapsed() < 10000) {
            QApplication::processEvents();
            // Zero pending is believed only if it still holds 5 ms and another round of events
            // later, as handling a late result may paint and ask for more.
            if (m_view->Loader().Pending() == 0) {
                QThread::msleep(5);
                QApplication::processEvents();
                if (m_view->Loader().Pending() == 0)
                    break;
            }
            QThread::msleep(2);
        }
        m_view->pvMain->viewport()->repaint();
    }

    QStringList Captions()
    {
        QStringList captions;
        for (int i = 0; i < m_view->pvMain->GroupCount(); ++i)
            captions << m_view->pvMain->Group(i)->Caption();
        return captions;
    }

    // The group index must be below GroupCount(); tests that depend on the number of groups assert
    // it first.
    QStringList Names(int group)
    {
        QStringList names;
        TGridGroup *g = m_view->pvMain->Group(group);
        for (int i = 0; i < g->Count(); ++i)
            names << m_view->pvMain->GroupItem(g, i)->Caption();
        return names;
    }

    // The order of these members matters: m_lang is initialised from m_catalogue, and m_view,
    // declared last, would also be destroyed first.
    TCatalogueFixture m_catalogue;
    TMultiLangObj &m_lang = test::ShippedEnglish(m_catalogue.Context().Language());
    TOpenSafeList m_safes;
    std::unique_ptr<TFrPicaView> m_view;
};

// Dates count days, with the time of day as the fraction: 45331 - 45296 = 35, the 26 days left in
// January plus 9. Adding 0.5 stays within January 5.
constexpr double k_Jan5 = 45296.0; // 2024-01-05
constexpr double k_Feb9 = 45331.0; // 2024-02-09

} // namespace

// The rows are added out of order, so a sorted result cannot come from insertion order. Folder
// captions lose the trailing slash, and x.png precedes z.jpg in group b although it was added
// later.
TEST_F(FramePicaViewTest, GroupsByFolderMonthAndRatingInKeyOrder)
{
    Add(1, "/home/ann/b/", "z.jpg", k_Feb9, 2);
    Add(2, "/home/ann/A/", "y.jpg", k_Jan5, 0);
    Add(3, "/home/ann/b/", "x.png", k_Jan5 + 0.5, 2);
    Add(4, "/home/ann/c/", "w.jpg", k_Feb9 + 1, 5);
    EXPECT_EQ(Captions(), QStringList({"/home/ann/A", "/home/ann/b", "/home/ann/c"}));
    EXPECT_EQ(Names(1), QStringList({"x.png", "z.jpg"}));

    // Days 45296 and 45296.5 fall in January, 45331 and 45332 in February, which makes two groups
    // of two.
    m_view->SetGroupMode(gmByMonth);
    EXPECT_EQ(m_view->tbGrouping->text(), QStringLiteral("Group by date"));
    EXPECT_TRUE(m_view->miDate->isChecked());
    ASSERT_EQ(m_view->pvMain->GroupCount(), 2);
    // Inside a group still by full path: folder "A" before "b".
    EXPECT_EQ(Names(0), QStringList({"y.jpg", "x.png"}));
    // By name alone w.jpg would come first; folder b before folder c decides here.
    EXPECT_EQ(Names(1), QStringList({"z.jpg", "w.jpg"}));

    // The ratings in use are 0, 2 and 5. They give three groups in rising order, and the unused
    // ratings in between give none.
    m_view->SetGroupMode(gmByRating);
    ASSERT_EQ(m_view->pvMain->GroupCount(), 3);
    EXPECT_EQ(Names(0), QStringList({"y.jpg"}));
    EXPECT_EQ(Names(1), QStringList({"x.png", "z.jpg"}));
    EXPECT_EQ(Names(2), QStringList({"w.jpg"}));
}

// The capital B tells the name sorts apart: ignoring case it stands between a and c, while a plain
// character comparison would put it first. The dates rise in the order B, a, c and the ratings in
// the order c, B, a, so name, date and rating each need a different result.
TEST_F(FramePicaViewTest, SortsInsideAGroupByEachMode)
{
    Add(1, "/p/", "c.jpg", k_Jan5 + 2, 1);
    Add(2, "/p/", "a.jpg", k_Jan5 + 1, 3);
    Add(3, "/p/", "B.jpg", k_Jan5, 2);
    struct Case
    {
        int Mode;
        QStringList Order;
        const char *Caption;
    };
    const Case cases[] = {{smByName, {"a.jpg", "B.jpg", "c.jpg"}, "Sort by name"},
                          {smByDate, {"B.jpg", "a.jpg", "c.jpg"}, "Sort by date"},
                          {smByRating, {"c.jpg", "B.jpg", "a.jpg"}, "Sort by rating"},
                          {smByUser, {"B.jpg", "a.jpg", "c.jpg"}, "Own order"}};
    for (const Case &c : cases) {
        m_view->SetSortMode(c.Mode);
        EXPECT_EQ(Names(0), c.Order) << c.Caption;
        EXPECT_EQ(m_view->tbSorting->text(), QString::fromLatin1(c.Caption));
    }
}

// In a category view the leading cap_my_albums is a text key that appears translated as "My
// albums", whereas "Other/" has no such key and keeps even its slash.
TEST_F(FramePicaViewTest, GroupCaptionsFollowTheViewKind)
{
    m_view->SetNavKind(TNavKind::Category);
    EXPECT_EQ(m_view->pvMain->ViewKind, TCustomPicaView::vkCategory);
    Add(1, "cap_my_albums/Holiday/", "a.jpg", k_Jan5, 0);
    Add(2, "Other/", "b.jpg", k_Jan5, 0);
    EXPECT_EQ(Captions(), QStringList({"My albums/Holiday", "Other/"}));
    m_view->SetNavKind(TNavKind::Rating);
    EXPECT_EQ(m_view->pvMain->ViewKind, TCustomPicaView::vkRating);
}

TEST_F(FramePicaViewTest, PreviewWhileMovingFinalAtRest)
{
    for (int i = 1; i <= 6; ++i)
        Add(i, "/p/", QStringLiteral("%1.jpg").arg(i), k_Jan5, 0);
    TGridItem *first = m_view->pvMain->FindItemById(1);
    const int imageId = TCustomPicaView::ItemData(first)->ImageId;

    // Nothing really scrolls; the signal alone switches the view to preview quality, and it stays
    // so until ScrollEnded.
    emit m_view->pvMain->ScrollStarted();
    EXPECT_FALSE(m_view->FinalQuality());
    Settle();
    const TCacheItem *preview = m_view->ThumbsCache().FindThumb(imageId);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->Final);
    EXPECT_LE(preview->Bitmap.width(), 96);
    EXPECT_EQ(m_view->Loader().Pending(), 0);

    // The preview in the cache no longer satisfies the view from here on, so the next paint asks
    // for the 300-pixel final picture, which replaces it.
    emit m_view->pvMain->ScrollEnded();
    EXPECT_TRUE(m_view->FinalQuality());
    Settle();
    const TCacheItem *final = m_view->ThumbsCache().FindThumb(imageId);
    ASSERT_NE(final, nullptr);
    EXPECT_TRUE(final->Final);
    EXPECT_EQ(final->Bitmap.width(), 300);

    // Moving again draws the final picture as it is; it is not replaced.
    emit m_view->pvMain->ScrollStarted();
    Settle();
    EXPECT_TRUE(m_view->ThumbsCache().FindThumb(imageId)->Final);
}

// The stored thumbnail is 600 x 800 but the row says 4000 x 3000. Once the picture has arrived,
// its shape wins and the item's two sides are swapped to 3000 x 4000.
TEST_F(FramePicaViewTest, PortraitThumbnailTurnsALandscapeRow)
{
    TGridItem *item = Add(1, "/p/", "tall.jpg", k_Jan5, 0, true, 4000, 3000);
    Settle();
    EXPECT_EQ(TCustomPicaView::ItemData(item)->Width, 3000);
    EXPECT_EQ(TCustomPicaView::ItemData(item)->Height, 4000);
}

TEST_F(FramePicaViewTest, AFrameLeavesIconsToTheLoaderRatherThanWaitForTheCatalogue)
{
    QApplication::processEvents(); // the list laid out in the window
    for (int i = 1; i <= 6; ++i)
        Add(i, "/p/", QStringLiteral("%1.jpg").arg(i), k_Jan5, 0);
    // The rows are stored and the id is read before the lock is taken below, as adding a row
    // writes to the catalogue.
    const int imageId = TCustomPicaView::ItemData(m_view->pvMain->FindItemById(1))->ImageId;
    emit m_view->pvMain->ScrollStarted();
    {
        // Another thread holds the catalogue lock (as a scroll does): the
        // frame draws what it has and asks the loader, which reads on its own
        // connection and delivers while the lock is still held.
        test::TCatalogueLockHolder holder;
        m_view->pvMain->viewport()->repaint();
        // No events have been processed since the paint, so a picture in the cache now would mean
        // that the paint had read it itself.
        EXPECT_EQ(m_view->ThumbsCache().Count(), 0);
        EXPECT_TRUE(test::PumpUntil([&] { return m_view->ThumbsCache().FindThumb(imageId) != nullptr; }, 5000));
    }
    const TCacheItem *preview = m_view->ThumbsCache().FindThumb(imageId);
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->Final);
}

TEST_F(FramePicaViewTest, AnIconTheLoaderFindsNoneOfGetsThePlaceholderAndIsNotAskedAgain)
{
    QApplication::processEvents();
    m_view->pvMain->AddItem(test::MakeItem(1, 4242, "/p/", "gone.jpg", k_Jan5, 0)); // no such image row
    emit m_view->pvMain->ScrollStarted();
    {
        test::TCatalogueLockHolder holder;
        m_view->pvMain->viewport()->repaint(); // the icon goes to the loader
    }
    Settle();
    {
        // Had the view not kept the loader's answer, this paint would ask
        // again and the request would wait behind the lock.
        test::TCatalogueLockHolder holder;
        m_view->pvMain->viewport()->repaint();
        EXPECT_EQ(m_view->Loader().Pending(), 0);
    }
    // A picture that was not found leaves no cache entry; the answer is remembered apart from the
    // cached pictures.
    EXPECT_EQ(m_view->ThumbsCache().Count(), 0);
}

TEST_F(FramePicaViewTest, AnArrivingPictureRepaintsItsOwnCellOnly)
{
    std::vector<TGridItem *> items;
    for (int i = 1; i <= 6; ++i)
        items.push_back(Add(i, "/p/", QStringLiteral("%1.jpg").arg(i), k_Jan5, 0));
    // A full preview pass comes first, so that every cell already shows something and the recorded
    // paints come from final pictures replacing previews.
    emit m_view->pvMain->ScrollStarted();
    Settle();
    QRegion cells;
    for (TGridItem *item : items)
        cells += m_view->pvMain->ItemRect(item);

    // Records the region of every paint of the list after the first.
    struct TPaintRecorder : QObject
    {
        QList<QRegion> Regions;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                Regions << static_cast<QPaintEvent *>(event)->region();
            return QObject::eventFilter(watched, event);
        }
    } recorder;
    emit m_view->pvMain->ScrollEnded();
    // This paint happens before the filter is installed and is therefore not among the recorded
    // regions.
    m_view->pvMain->viewport()->repaint(); // asks the loader for the final pictures
    m_view->pvMain->viewport()->installEventFilter(&recorder);
    Settle();
    m_view->pvMain->viewport()->removeEventFilter(&recorder);
    // Settle's own paints of the whole list first and last, the arrivals' between.
    ASSERT_GE(recorder.Regions.size(), 3);
    const QRegion whole(m_view->pvMain->viewport()->rect());
    // Guards the check below: if the cells' bounding rectangle filled the viewport, even a repaint
    // of the whole list would pass.
    ASSERT_FALSE(whole.subtracted(cells.boundingRect()).isEmpty());
    // Skips the first and last entries: with eight regions, numbers 1 to 6 are checked. The limit
    // is the rectangle round the six cells, so gaps between them are allowed.
    for (qsizetype i = 1; i + 1 < recorder.Regions.size(); ++i)
        EXPECT_TRUE(recorder.Regions[i].subtracted(cells.boundingRect()).isEmpty()) << i;
    EXPECT_TRUE(m_view->ThumbsCache().FindThumb(TCustomPicaView::ItemData(items[0])->ImageId)->Final);
}

TEST_F(FramePicaViewTest, ImageWithoutThumbnailShowsThePlaceholderAndIsNotCached)
{
    // Image id 4242 has no stored thumbnail. The second Settle paints the cell again after the
    // loader has answered, which is when a repeated request would show.
    m_view->pvMain->AddItem(test::MakeItem(1, 4242, "/p/", "gone.jpg", k_Jan5, 0));
    Settle();
    Settle();
    EXPECT_EQ(m_view->ThumbsCache().FindThumb(4242), nullptr);
    EXPECT_EQ(m_view->Loader().Pending(), 0); // asked once, not on every paint
}

TEST_F(FramePicaViewTest, CacheHoldsTwiceTheVisibleCells)
{
    m_view->resize(1600, 1200);
    m_view->SetThumbSize(120);
    QApplication::processEvents();
    // The room is read from the viewport, not taken from the window's size, as the frame's other
    // widgets use part of it. Whole cells count: 1580 x 1100 would give 13 * 9 = 117 cells and a
    // capacity of at least 234.
    const QSize room = m_view->pvMain->viewport()->size();
    const int visible = (room.width() / 120) * (room.height() / 120);
    EXPECT_GE(m_view->ThumbsCache().Capacity(), 2 * visible);
    EXPECT_GE(m_view->ThumbsCache().Capacity(), TThumbsCache::k_DefaultCapacity);
}

TEST_F(FramePicaViewTest, LiveNoticesChangeTheListStatusAndCache)
{
    EXPECT_EQ(m_view->LbItemsCount->text(), QStringLiteral("Images: 0"));
    EXPECT_FALSE(m_view->btnFolderEmpty->isHidden());

    TGridItem *item = Add(1, "/p/", "a.jpg", k_Jan5, 0);
    Add(2, "/p/", "b.jpg", k_Jan5, 0);
    // Adding rows is followed by an explicit status update here, while the change of selection
    // below must reach the label without one.
    m_view->UpdateStatusText(-1);
    EXPECT_EQ(m_view->LbItemsCount->text(), QStringLiteral("Images: 2"));
    EXPECT_TRUE(m_view->btnFolderEmpty->isHidden());
    m_view->pvMain->SetSelected(item, true);
    EXPECT_EQ(m_view->LbItemsCount->text(), QStringLiteral("Images: 2 Selected 1"));

    Settle();
    EXPECT_GT(m_view->ThumbsCache().Count(), 0);
    // A changed row: the item moves to its new group and every cached picture goes.
    m_view->SetGroupMode(gmByRating);
    // A copy of the row is edited and handed back. Rating 4 against the other item's 0 is what
    // makes the second group.
    TItemStruct changed = m_view->pvMain->ItemStructOf(item);
    changed.Rating = 4;
    m_view->pvMain->UpdateItem(item, changed);
    m_view->DropThumbnail(changed.ImageId);
    EXPECT_EQ(m_view->ThumbsCache().Count(), 0);
    EXPECT_EQ(m_view->pvMain->GroupCount(), 2);
    Settle();
    // Both pictures had to be loaded again, although the drop named just one image.
    EXPECT_EQ(m_view->ThumbsCache().Count(), 2);

    EXPECT_TRUE(m_view->pvMain->DeleteItemById(1));
    EXPECT_TRUE(m_view->pvMain->DeleteItemById(2));
    m_view->UpdateStatusText(-1);
    EXPECT_EQ(m_view->LbItemsCount->text(), QStringLiteral("Images: 0"));
    EXPECT_FALSE(m_view->btnFolderEmpty->isHidden());
}

TEST_F(FramePicaViewTest, TheEmptyHintNeverStaysOverPictures)
{
    Add(1, "/p/", "a.jpg", k_Jan5, 0);
    Settle();
    ASSERT_TRUE(m_view->btnFolderEmpty->isHidden());
    // A new fill: the list is emptied, then its rows arrive before the next paint.
    m_view->pvMain->Clear();
    EXPECT_FALSE(m_view->btnFolderEmpty->isHidden());
    Add(2, "/q/", "b.jpg", k_Jan5, 0);
    Add(3, "/q/", "c.jpg", k_Jan5, 0);
    // UpdateStatusText is not called in this test: the hint has to follow the list through the
    // paints and events of Settle alone.
    Settle();
    EXPECT_TRUE(m_view->btnFolderEmpty->isHidden());
    // And it comes back when the last picture goes.
    m_view->pvMain->DeleteItemById(2);
    m_view->pvMain->DeleteItemById(3);
    Settle();
    EXPECT_FALSE(m_view->btnFolderEmpty->isHidden());
}

// The mirror case of the portrait test: an 800 x 600 thumbnail against a 3000 x 4000 row, so the
// swap must work in both directions.
TEST_F(FramePicaViewTest, ALandscapeThumbnailTurnsAPortraitRow)
{
    // Orientations 5 to 8: the file stores 3000 x 4000, the picture shows 4000 x 3000.
    TGridItem *item = Add(1, "/p/", "wide.jpg", k_Jan5, 0, false, 3000, 4000);
    Settle();
    EXPECT_EQ(TCustomPicaView::ItemData(item)->Width, 4000);
    EXPECT_EQ(TCustomPicaView::ItemData(item)->Height, 3000);
}

TEST_F(FramePicaViewTest, CornerClickAsksForItsCommandWhateverTheFileType)
{
    TGridItem *item = Add(1, "/p/", "flat.png", k_Jan5, 0);
    Settle();
    // Starts as None, so a click that raises no signal fails the final check.
    TOverlayButton asked = TOverlayButton::None;
    QObject::connect(m_view.get(), &TFrPicaView::OverlayButtonClicked,
                     [&](TGridItem *, TOverlayButton button) { asked = button; });
    const QRect cell = m_view->pvMain->ItemRect(item);
    // Ten pixels in from the cell's top left corner lies on the rotate-left button. Press and
    // release use the same point, which makes a click and not a drag.
    const QPoint corner = cell.topLeft() + QPoint(10, 10);
    QWidget *viewport = m_view->pvMain->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, corner, viewport->mapToGlobal(corner), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, corner, viewport->mapToGlobal(corner), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &release);
    EXPECT_EQ(asked, TOverlayButton::RotateLeft);
}

TEST_F(FramePicaViewTest, SelectFileScrollsTheExactNameToTheTop)
{
    // The numbers are padded to three digits, so that name order equals number order and IMG_050
    // lies well below the first screen.
    for (int i = 1; i <= 60; ++i)
        Add(i, "/p/", QStringLiteral("IMG_%1.jpg").arg(i, 3, 10, QLatin1Char('0')), k_Jan5, 0);
    // The layout has to be done before scrolling, otherwise the scroll bar has no range yet and
    // its value would stay 0.
    QApplication::processEvents();
    m_view->SelectFile(QStringLiteral("img_050.jpg")); // another case: not the file
    EXPECT_EQ(m_view->pvMain->verticalScrollBar()->value(), 0);
    m_view->SelectFile(QStringLiteral("IMG_050.jpg"));
    EXPECT_GT(m_view->pvMain->verticalScrollBar()->value(), 0);
}
