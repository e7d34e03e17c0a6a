#include "browser/widgets/FilterBar.h"
#include "browser/FakeFilterList.h"
#include "database/ScannerTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::Item;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// A view's list as the bar sees it: two folders of pictures.
class TBarList : public test::TFakeList
{
public:
    TBarList()
    {
        Add(Named("/sea/IMG_0001.JPG", 4, 3000), 0);
        Add(Named("/sea/XIMG.nef", 0, 900), 0);
        Add(Named("/hills/walk.png", 2, 2048), 1);
    }
    void FilterApplied() override { ++Applied; }
    void SetFilterItemVisible(int item, bool visible) override
    {
        TFakeList::SetFilterItemVisible(item, visible);
        if (OnItem)
            OnItem();
    }
    int Applied = 0;
    std::function<void()> OnItem;

private:
    static TItemStruct Named(const char *path, int rating, int size)
    {
        TItemStruct item = Item(QString::fromUtf8(path));
        item.Rating = static_cast<int16_t>(rating);
        item.FileSize = size;
        return item;
    }
};

class FilterBarTest : public ::testing::Test
{
protected:
    TCatalogueFixture db;
    TBarList list;
    TFilterBar bar{&list, nullptr, nullptr, &db.Connection()};

    void Choose(QAction *entry) { entry->trigger(); }
    // The panels that are open.
    std::string OpenPanels()
    {
        QStringList open;
        for (int kind = fkFileName; kind <= fkDuplicates; ++kind)
            if (!bar.Panel(kind)->isHidden())
                open << bar.Panel(kind)->objectName();
        return open.join(QLatin1Char(' ')).toStdString();
    }
};

} // namespace

TEST_F(FilterBarTest, StartsShowingAllWithEveryPanelClosed)
{
    EXPECT_TRUE(bar.miFilterShowAll->isChecked());
    EXPECT_EQ(bar.tbFilter->text(), bar.miFilterShowAll->text());
    EXPECT_EQ(OpenPanels(), "");
    EXPECT_EQ(bar.Filter().Kind, fkShowAll);
    for (QComboBox *box : {bar.cbCaption, bar.cbCond1, bar.cbRating, bar.cvRatingVal, bar.cbExifDate, bar.cbDate,
                           bar.cbFileExt, bar.cbFileSize, bar.cbDublicates})
        EXPECT_EQ(box->currentIndex(), 0) << box->objectName().toStdString();
    EXPECT_EQ(bar.cbCameraModel->count(), 0);
}

TEST_F(FilterBarTest, ChoosingACriterionOpensOnlyItsPanelAndFiltersNothingUntilApplied)
{
    Choose(bar.miFilterFileName);
    EXPECT_EQ(OpenPanels(), "plFileName");
    EXPECT_EQ(bar.tbFilter->text(), bar.miFilterFileName->text());
    Choose(bar.miFilterType);
    EXPECT_EQ(OpenPanels(), "plImageExt");
    Choose(bar.miFilterType);
    EXPECT_EQ(OpenPanels(), "plImageExt");
    EXPECT_EQ(list.Shown(), "IMG_0001.JPG XIMG.nef walk.png");
    EXPECT_EQ(list.Applied, 0);

    bar.cbFileExt->setCurrentIndex(1); // RAW
    bar.BtnUpdate6->click();
    EXPECT_EQ(list.Shown(), "XIMG.nef");
    EXPECT_FALSE(list.FilterGroupVisible(1));
    EXPECT_EQ(list.Applied, 1);
}

TEST_F(FilterBarTest, ShowAllAppliesAtOnce)
{
    Choose(bar.miFilterRating);
    bar.cbRating->setCurrentIndex(0);    // >
    bar.cvRatingVal->setCurrentIndex(2); // 3
    bar.BtnUpdate3->click();
    ASSERT_EQ(list.Shown(), "IMG_0001.JPG");

    Choose(bar.miFilterShowAll);
    EXPECT_EQ(OpenPanels(), "");
    EXPECT_EQ(list.Shown(), "IMG_0001.JPG XIMG.nef walk.png");
    EXPECT_TRUE(list.FilterGroupVisible(1));
}

// Enter in each of these applies the panel's values.
TEST_F(FilterBarTest, EnterApplies)
{
    const struct
    {
        QAction *Entry;
        QWidget *Control;
        std::function<void()> Set;
        const char *Shown;
    } cases[] = {
        {bar.miFilterFileName, bar.EdFileName, [&] { bar.EdFileName->setText(QStringLiteral("img")); },
         "IMG_0001.JPG XIMG.nef"},
        {bar.miFilterFileName, bar.cbCaption,
         [&] {
             bar.cbCaption->setCurrentIndex(1);
             bar.EdFileName->setText(QStringLiteral("img"));
         },
         "IMG_0001.JPG"},
        {bar.miFilterSize, bar.EdFileSize, [&] { bar.EdFileSize->setText(QStringLiteral("1")); },
         "IMG_0001.JPG walk.png"},
        {bar.miFilterRating, bar.cvRatingVal, [&] { bar.cvRatingVal->setCurrentIndex(1); }, "IMG_0001.JPG"},
        {bar.miFilterKeyWords, bar.edKeyWord2, [&] { bar.edKeyWord2->setText(QStringLiteral("x")); }, ""},
    };
    for (const auto &c : cases) {
        Choose(c.Entry);
        c.Set();
        const int before = list.Applied;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(c.Control, &enter);
        EXPECT_EQ(list.Applied, before + 1) << c.Control->objectName().toStdString();
        EXPECT_EQ(list.Shown(), c.Shown) << c.Control->objectName().toStdString();
    }
}

TEST_F(FilterBarTest, TheDateModeSwitchesBetweenCountAndPickers)
{
    Choose(bar.miFilterDate);
    EXPECT_FALSE(bar.EdDate->isHidden());
    EXPECT_TRUE(bar.seExifDate1->isHidden());
    bar.cbExifDate->setCurrentIndex(1);
    EXPECT_TRUE(bar.EdDate->isHidden());
    EXPECT_TRUE(bar.cbDate->isHidden());
    EXPECT_FALSE(bar.seExifDate1->isHidden());
    EXPECT_FALSE(bar.seExifDate2->isHidden());

    const QDateTime from(QDate(2020, 5, 1), QTime(8, 0));
    const QDateTime to(QDate(2020, 5, 31), QTime(20, 0));
    bar.seExifDate1->setDateTime(from);
    bar.seExifDate2->setDateTime(to);
    bar.BtnUpdate4->click();
    EXPECT_EQ(bar.Filter().DateMode, 1);
    EXPECT_DOUBLE_EQ(bar.Filter().DateFrom, DateTime::FromQDateTime(from));
    EXPECT_DOUBLE_EQ(bar.Filter().DateTo, DateTime::FromQDateTime(to));

    bar.cbExifDate->setCurrentIndex(0);
    bar.EdDate->setText(QStringLiteral("2"));
    bar.cbDate->setCurrentIndex(duDays);
    const TDateTime before = TItemFilter::NotOlderThan(QDateTime::currentDateTime(), 2, duDays);
    bar.BtnUpdate4->click();
    const TDateTime after = TItemFilter::NotOlderThan(QDateTime::currentDateTime(), 2, duDays);
    EXPECT_GE(bar.Filter().DateFrom, before);
    EXPECT_LE(bar.Filter().DateFrom, after);
}

// The camera selector takes the second name after its fill, but never an
// index outside its entries.
TEST_F(FilterBarTest, TheCameraSelectorIsFilledOnceAndClampedToItsEntries)
{
    const struct
    {
        QStringList Cameras;
        int Index;
        const char *Text;
        const char *Shown; // the list's items have no camera
    } cases[] = {
        {{}, -1, "", "IMG_0001.JPG XIMG.nef walk.png"},
        {{QStringLiteral("Nikon D70")}, 0, "Nikon D70", ""},
        {{QStringLiteral("Nikon D70"), QStringLiteral("Canon EOS"), QStringLiteral("Pentax")}, 1, "Nikon D70", ""},
    };
    for (const auto &c : cases) {
        TCatalogueFixture catalogue;
        TDataBaseObj w(&catalogue.Connection());
        for (const QString &camera : c.Cameras) {
            const qint64 id = catalogue.AddRow(QStringLiteral("/p"), camera + QStringLiteral(".jpg"));
            w.WriteSql("UPDATE ARCHIV SET CAMERA = :C WHERE ID = :ID", {{":C", camera}, {":ID", id}});
        }
        TBarList cameraList;
        TFilterBar cameraBar(&cameraList, nullptr, nullptr, &catalogue.Connection());
        cameraBar.miFilterCamera->trigger();
        EXPECT_EQ(cameraBar.cbCameraModel->count(), c.Cameras.size());
        EXPECT_EQ(cameraBar.cbCameraModel->currentIndex(), c.Index);
        EXPECT_EQ(cameraBar.cbCameraModel->currentText().toStdString(), c.Text);
        cameraBar.BtnUpdate5->click();
        EXPECT_EQ(cameraList.Shown(), c.Shown);

        // A later choice keeps the entries it has.
        w.WriteSql("UPDATE ARCHIV SET CAMERA = 'Leica'");
        cameraBar.miFilterShowAll->trigger();
        cameraBar.miFilterCamera->trigger();
        EXPECT_EQ(cameraBar.cbCameraModel->count(), c.Cameras.size());
    }
}

TEST_F(FilterBarTest, EveryDuplicatesApplicationReadsTheCatalogueAgain)
{
    Choose(bar.miFilterDuplicates);
    bar.BtnUpdate8->click();
    EXPECT_EQ(list.Shown(), "");
    db.AddRow(QStringLiteral("/a"), QStringLiteral("walk.png"));
    db.AddRow(QStringLiteral("/b"), QStringLiteral("walk.png"));
    bar.BtnUpdate8->click();
    EXPECT_EQ(list.Shown(), "walk.png");
}

TEST_F(FilterBarTest, TheButtonGoesIntoTheViewsToolBarWhenGiven)
{
    QToolBar toolBar;
    TFilterBar docked(&list, nullptr, &toolBar, &db.Connection());
    EXPECT_EQ(docked.tbFilter->parentWidget(), &toolBar);
    EXPECT_EQ(bar.tbFilter->parentWidget(), &bar);
}

// A notice handled in the middle of an application could add or remove items
// under the loop; pending events wait until it is done.
TEST_F(FilterBarTest, ApplyingRunsNoPendingEventsBetweenItems)
{
    bool ran = false;
    bool ranDuring = false;
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    list.OnItem = [&] { ranDuring = ranDuring || ran; };
    Choose(bar.miFilterType);
    bar.BtnUpdate6->click();
    EXPECT_FALSE(ranDuring);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
