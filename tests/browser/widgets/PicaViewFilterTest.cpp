/*
 * Drives the thumbnail view's filter through its own controls: a menu entry is triggered, the
 * fields of its panel are set and the panel's update button is clicked, then item and group
 * visibility, the status text and the layout are read back. The fixture is rebuilt for each test,
 * so each starts from the same six pictures. They go straight into the list, so a picture added
 * later is handed to FilterItem by the test itself. Filtering hides items without removing them,
 * so clearing the criterion can bring them back.
 */
#include "browser/ItemFilter.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/widgets/FilterBar.h"
#include "browser/widgets/FramePicaView.h"
#include "database/ScannerTestSupport.h"
#include "platform/DateTime.h"
#include "safes/OpenSafeList.h"
#include "shared/MultiLang.h"
#include "support/ShippedTexts.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

constexpr double k_Old = 45296.0; // 2024-01-05

// A thumbnail view with its filter bar, filled with six pictures in three
// folders: /p/a/ IMG_0001.JPG (5 stars, 2 KB, "Dogs, Cats", Canon, today),
// ximg.jpg (unrated, 500 bytes, Nikon); /p/b/ beach.CR2 (3 stars, 5000 KB,
// "sea", Canon), shell.CR2 (2 stars, 3000 KB); /p/c/ notes (1 star, 1 KB,
// "cat", today), z.png (4 stars, 10 KB).
class PicaViewFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<TFrPicaView>(&m_catalogue.Connection(), &m_safes);
        view->resize(700, 520);
        view->show();
        bar = view->FilterBar();
        // Ten minutes back keeps the two recent pictures from being dated in the future when the
        // date filter compares them with the clock.
        const double today = DateTime::FromQDateTime(QDateTime::currentDateTime().addSecs(-600));
        Add("/p/a/", "IMG_0001.JPG", 5, 2048, "Dogs, Cats", "Canon", today);
        Add("/p/a/", "ximg.jpg", 0, 500, "", "Nikon", k_Old);
        Add("/p/b/", "beach.CR2", 3, 5000 * 1024, "sea", "Canon", k_Old);
        Add("/p/b/", "shell.CR2", 2, 3000 * 1024, "", "Nikon", k_Old);
        Add("/p/c/", "notes", 1, 1024, "cat", "Nikon", today);
        Add("/p/c/", "z.png", 4, 10 * 1024, "", "", k_Old);
        // Refreshed once after the six additions, so the count shown takes in all of them.
        view->UpdateStatusText(-1);
    }
    // The view is declared before the catalogue and the safe list and would otherwise be destroyed
    // after them, although it was given pointers to both.
    void TearDown() override { view.reset(); }

    TGridItem *Add(const char *folder, const char *name, int rating, int size, const char *keywords, const char *camera,
                   double date)
    {
        // One counter supplies both numbers passed to MakeItem, so each picture of a test has its
        // own, starting at 1.
        ++m_id;
        TItemStruct item = test::MakeItem(m_id, m_id, QString::fromUtf8(folder), QString::fromUtf8(name), date, rating);
        item.FileSize = size;
        item.Keywords = QString::fromUtf8(keywords);
        item.Camera = QString::fromUtf8(camera);
        return view->pvMain->AddItem(item);
    }

    // The file names of the shown items, in list order.
    std::string Shown()
    {
        QStringList names;
        view->pvMain->ForEachItem([&](TGridItem *item) {
            // Reads the item's own flag, not that of its group, so the group state needs the
            // separate check in ShownGroups.
            if (item->Visible())
                names << TCustomPicaView::ItemData(item)->FileName;
        });
        return names.join(QLatin1Char(' ')).toStdString();
    }
    // The captions of the shown groups.
    std::string ShownGroups()
    {
        QStringList captions;
        for (int i = 0; i < view->pvMain->GroupCount(); ++i)
            if (view->pvMain->Group(i)->Visible())
                captions << view->pvMain->Group(i)->Caption();
        return captions.join(QLatin1Char(' ')).toStdString();
    }
    bool StatusCounts(int count) const
    {
        // The colon and space before the number keep a longer count from matching: ": 16" does not
        // end with ": 6".
        return view->LbItemsCount->text().endsWith(QStringLiteral(": %1").arg(count));
    }

    std::unique_ptr<TFrPicaView> view;
    TFilterBar *bar = nullptr;

private:
    TCatalogueFixture m_catalogue;
    // Must follow m_catalogue, because members are initialised in declaration order and this one
    // takes the language object from the catalogue's context.
    TMultiLangObj &m_lang = test::ShippedEnglish(m_catalogue.Context().Language());
    TOpenSafeList m_safes;
    int m_id = 0;
};

} // namespace

TEST_F(PicaViewFilterTest, TheViewOwnsItsBarWithTheButtonInItsToolBar)
{
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(&view->Filter(), &bar->Filter());
    EXPECT_EQ(view->tbFilter, bar->tbFilter);
    EXPECT_EQ(view->pmFilter, bar->pmFilter);
    EXPECT_EQ(view->tbFilter->parentWidget(), view->AdvToolBar1);
    EXPECT_EQ(view->tbFilter->text(), bar->miFilterShowAll->text());
    // Shown and in its language, the view still waits for a criterion to
    // make the panels.
    EXPECT_TRUE(bar->findChildren<QComboBox *>().isEmpty());
    // Walks the filter kinds by number, so it relies on the values between the two ends all being
    // valid kinds.
    for (int kind = fkFileName; kind <= fkDuplicates; ++kind)
        EXPECT_TRUE(bar->Panel(kind)->isHidden()) << kind;
    // The pickers exist before the panels do and start at the current time; two minutes of
    // tolerance covers a slow start.
    for (QDateTimeEdit *picker : {bar->seExifDate1, bar->seExifDate2})
        EXPECT_LE(std::abs(picker->dateTime().secsTo(QDateTime::currentDateTime())), 120);
    // Between the tool bar and the list.
    EXPECT_LE(bar->geometry().bottom(), view->pvMain->geometry().top());
    EXPECT_GE(bar->geometry().top(), view->AdvToolBar1->geometry().bottom());
}

TEST_F(PicaViewFilterTest, EachCriterionHidesTheFailingItemsAndTheGroupsLeftEmpty)
{
    // The table below copies the update button pointers when it is initialised, so the panels are
    // made first instead of by the first triggered entry.
    bar->BuildPanels();
    const struct
    {
        const char *Name;
        QAction *Entry;
        std::function<void()> Set;
        QPushButton *Update;
        const char *Shown;
        const char *Groups;
    } cases[] = {
        {"name starts", bar->miFilterFileName,
         [&] {
             bar->cbCaption->setCurrentIndex(1);
             // The match ignores case and is tied to the start: IMG_0001.JPG passes, while
             // ximg.jpg has the same letters one place later and fails.
             bar->EdFileName->setText(QStringLiteral("img"));
         },
         bar->BtnUpdate1, "IMG_0001.JPG", "/p/a"},
        {"name lacks", bar->miFilterFileName,
         [&] {
             bar->cbCaption->setCurrentIndex(2);
             // beach.CR2, shell.CR2 and notes contain an "e", which empties /p/b but leaves z.png
             // to keep /p/c shown.
             bar->EdFileName->setText(QStringLiteral("e"));
         },
         bar->BtnUpdate1, "IMG_0001.JPG ximg.jpg z.png", "/p/a /p/c"},
        {"keywords and", bar->miFilterKeyWords,
         [&] {
             bar->edKeyWord1->setText(QStringLiteral("cat"));
             // Both words must be found, as parts of words and in either case: "Dogs, Cats" has
             // both, while notes has only "cat".
             bar->edKeyWord2->setText(QStringLiteral("dog"));
         },
         bar->BtnUpdate2, "IMG_0001.JPG", "/p/a"},
        {"rating below 1", bar->miFilterRating,
         [&] {
             bar->cbRating->setCurrentIndex(2);
             // The value list starts at 1, so index 0 asks for ratings below 1 and only the
             // unrated picture passes.
             bar->cvRatingVal->setCurrentIndex(0);
         },
         bar->BtnUpdate3, "ximg.jpg", "/p/a"},
        {"today", bar->miFilterDate,
         [&] {
             bar->cbExifDate->setCurrentIndex(0);
             bar->EdDate->setText(QStringLiteral("1"));
             bar->cbDate->setCurrentIndex(1);
         },
         bar->BtnUpdate4, "IMG_0001.JPG notes", "/p/a /p/c"},
        {"camera", bar->miFilterCamera,
         [&] {
             // The catalogue knows no camera: the selector gets the list's own.
             bar->cbCameraModel->addItems({QStringLiteral("Canon"), QStringLiteral("Nikon")});
             bar->cbCameraModel->setCurrentIndex(0);
         },
         bar->BtnUpdate5, "IMG_0001.JPG beach.CR2", "/p/a /p/b"},
        {"raw", bar->miFilterType, [&] { bar->cbFileExt->setCurrentIndex(1); }, bar->BtnUpdate6, "beach.CR2 shell.CR2",
         "/p/b"},
        {"not raw", bar->miFilterType, [&] { bar->cbFileExt->setCurrentIndex(2); }, bar->BtnUpdate6,
         "IMG_0001.JPG ximg.jpg notes z.png", "/p/a /p/c"},
        {"size over 4000 KB", bar->miFilterSize,
         [&] {
             bar->cbFileSize->setCurrentIndex(0);
             // The field is in KB: beach.CR2 with 5000 passes and shell.CR2 with 3000 does not.
             bar->EdFileSize->setText(QStringLiteral("4000"));
         },
         bar->BtnUpdate7, "beach.CR2", "/p/b"},
        {"size 0 KB", bar->miFilterSize,
         [&] {
             bar->cbFileSize->setCurrentIndex(1);
             // Sizes are compared in KB, so the 500 bytes of ximg.jpg count as 0, while the 1024
             // bytes of notes already make 1.
             bar->EdFileSize->setText(QStringLiteral("0"));
         },
         bar->BtnUpdate7, "ximg.jpg", "/p/a"},
        {"nothing", bar->miFilterRating,
         [&] {
             bar->cbRating->setCurrentIndex(0);
             // Index 4 is five stars, and no rating lies above that, so this case reaches the
             // empty list.
             bar->cvRatingVal->setCurrentIndex(4);
         },
         bar->BtnUpdate3, "", ""},
    };
    // Measured before the first filter, as the height that each case must fall below and that
    // showing everything must restore.
    const int fullHeight = view->pvMain->ContentHeight();
    // Nothing is reset between cases, so each filter has to judge all six pictures anew: the
    // rating case shows ximg.jpg, which the keyword case before it had hidden.
    for (const auto &c : cases) {
        c.Entry->trigger();
        c.Set();
        c.Update->click();
        EXPECT_EQ(Shown(), c.Shown) << c.Name;
        EXPECT_EQ(ShownGroups(), c.Groups) << c.Name;
        // Skipping empty parts makes the empty expectation count as 0; a plain split of an empty
        // string would give one part.
        const int count = static_cast<int>(QString::fromUtf8(c.Shown).split(' ', Qt::SkipEmptyParts).size());
        EXPECT_TRUE(StatusCounts(count)) << c.Name << ": " << view->LbItemsCount->text().toStdString();
        EXPECT_EQ(view->btnFolderEmpty->isVisible(), count == 0) << c.Name;
        // Hidden items and groups leave the layout.
        EXPECT_LT(view->pvMain->ContentHeight(), fullHeight) << c.Name;
    }

    bar->miFilterShowAll->trigger();
    EXPECT_EQ(Shown(), "IMG_0001.JPG ximg.jpg beach.CR2 shell.CR2 notes z.png");
    EXPECT_EQ(ShownGroups(), "/p/a /p/b /p/c");
    EXPECT_TRUE(StatusCounts(6));
    EXPECT_FALSE(view->btnFolderEmpty->isVisible());
    EXPECT_EQ(view->pvMain->ContentHeight(), fullHeight);
}

TEST_F(PicaViewFilterTest, AHiddenGroupTakesNoRoomAndItsHeaderCannotBeHit)
{
    TGridGroup *middle = view->pvMain->Group(1);
    const int top = view->pvMain->Model().GroupTop(middle);
    // Proves that the point lies on a header before filtering, so the same point can later show
    // which group moved there.
    ASSERT_EQ(view->pvMain->GroupHeaderAt(QPoint(20, top + 2)), middle);
    bar->miFilterType->trigger();
    bar->cbFileExt->setCurrentIndex(2); // not RAW: the middle folder holds only raw files
    bar->BtnUpdate6->click();
    ASSERT_FALSE(middle->Visible());
    // Hidden groups keep their index, so the last folder is still number 2.
    TGridGroup *last = view->pvMain->Group(2);
    EXPECT_EQ(view->pvMain->Model().GroupTop(last), top);
    EXPECT_EQ(view->pvMain->GroupHeaderAt(QPoint(20, top + 2)), last);
    // Keys pass over it: Down from the first folder lands in the last.
    TGridItem *first = view->pvMain->GroupItem(view->pvMain->Group(0), 0);
    TGridItem *next = view->pvMain->Model().Step(first, Qt::Key_Down);
    EXPECT_EQ(next->Group(), last);
}

TEST_F(PicaViewFilterTest, ItemsArrivingWhileACriterionIsActiveAreTestedAtOnce)
{
    // Without a criterion nothing is tested.
    TGridItem *early = Add("/p/d/", "early.CR2", 0, 100, "", "", k_Old);
    // The picture is a raw file that the JPEG criterion below would reject; with no criterion set
    // it passes.
    EXPECT_TRUE(view->FilterItem(early));
    EXPECT_TRUE(early->Visible());

    bar->miFilterType->trigger();
    bar->cbFileExt->setCurrentIndex(0); // JPEG
    bar->BtnUpdate6->click();
    ASSERT_EQ(Shown(), "IMG_0001.JPG ximg.jpg");
    ASSERT_EQ(ShownGroups(), "/p/a");

    // A failing item in a new folder hides the folder; a passing one shows
    // the hidden folder it joins.
    TGridItem *raw = Add("/p/e/", "x.CR2", 0, 100, "", "", k_Old);
    EXPECT_FALSE(view->FilterItem(raw));
    EXPECT_FALSE(raw->Visible());
    EXPECT_FALSE(raw->Group()->Visible());
    // /p/b is hidden at this point because both its pictures are raw. The new one brings the
    // folder back, but beach.CR2 and shell.CR2 stay hidden in it.
    TGridItem *jpeg = Add("/p/b/", "sun.jpg", 0, 100, "", "", k_Old);
    EXPECT_TRUE(view->FilterItem(jpeg));
    EXPECT_TRUE(jpeg->Visible());
    EXPECT_EQ(ShownGroups(), "/p/a /p/b");
    EXPECT_EQ(Shown(), "IMG_0001.JPG ximg.jpg sun.jpg");

    bar->miFilterShowAll->trigger();
    EXPECT_EQ(ShownGroups(), "/p/a /p/b /p/c /p/d /p/e");
    // Six pictures from the fixture and three added here, including those the criterion had
    // hidden.
    EXPECT_TRUE(StatusCounts(9));
}

TEST_F(PicaViewFilterTest, AnotherGroupingKeepsTheFilteredItemsAndHidesTheGroupsLeftWithoutOne)
{
    bar->miFilterRating->trigger();
    bar->cbRating->setCurrentIndex(0);    // >
    bar->cvRatingVal->setCurrentIndex(2); // 3
    bar->BtnUpdate3->click();
    ASSERT_EQ(Shown(), "IMG_0001.JPG z.png");
    view->SetGroupMode(gmByRating);
    // The six pictures carry the ratings 0 to 5, one each, so every rating gets a group, even
    // where its only picture is hidden.
    EXPECT_EQ(view->pvMain->GroupCount(), 6);
    // The order turns round because the groups now run by rising rating: z.png has 4 stars and
    // IMG_0001.JPG has 5.
    EXPECT_EQ(Shown(), "z.png IMG_0001.JPG");
    int shownGroups = 0;
    for (int i = 0; i < view->pvMain->GroupCount(); ++i) {
        TGridGroup *group = view->pvMain->Group(i);
        EXPECT_EQ(group->Visible(), group->VisibleCount() > 0) << group->Caption().toStdString();
        shownGroups += group->Visible() ? 1 : 0;
    }
    EXPECT_EQ(shownGroups, 2);
    // Going back to folders builds the groups a second time, and the criterion must still hold:
    // /p/b has no picture above 3 stars.
    view->SetGroupMode(gmByKeyField);
    EXPECT_EQ(ShownGroups(), "/p/a /p/c");
}
