/*
 * Drives a filter bar through its own menu entries and controls and checks what becomes visible in
 * a small fake list. The usual path is to trigger an entry, which opens its panel, then set the
 * panel's controls, then click its update button or press Enter, which applies the filter and
 * counts one application. Show all is the exception and applies at once. The controls do not exist
 * until a criterion is chosen or the panels are asked for, so their pointers are null before that
 * and the order of calls matters. The camera and duplicates tests also write catalogue rows,
 * because those criteria read the database.
 */
#include "browser/widgets/FilterBar.h"
#include "browser/FakeFilterList.h"
#include "database/ScannerTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::Item;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// A view's list as the bar sees it: two folders of pictures.
class TBarList : public test::TFakeList
{
public:
    // Two items in group 0 and one in group 1, with ratings 4, 0 and 2 and sizes 3000, 900 and
    // 2048. The expected lists below follow from these values, so changing one means checking the
    // tests again.
    TBarList()
    {
        Add(Named("/sea/IMG_0001.JPG", 4, 3000), 0);
        Add(Named("/sea/XIMG.nef", 0, 900), 0);
        Add(Named("/hills/walk.png", 2, 2048), 1);
    }
    void FilterApplied() override { ++Applied; }
    void SetFilterItemVisible(int item, bool visible) override
    {
        // The base class records the change first, so OnItem runs between two items of an
        // application, with the current one already done.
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

// The bar keeps pointers to the list and the connection, so db and list are declared before it and
// outlive it. It starts without panels in each test.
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
        // Relies on the criteria from fkFileName to fkDuplicates being consecutive. Asking for a
        // panel also makes the panels if there are none yet. The test is isHidden, not isVisible,
        // because the bar is never shown and isVisible would be false for an open panel too.
        for (int kind = fkFileName; kind <= fkDuplicates; ++kind)
            if (!bar.Panel(kind)->isHidden())
                open << bar.Panel(kind)->objectName();
        return open.join(QLatin1Char(' ')).toStdString();
    }
};

// What the panels show, in the order they were made.
QStringList PanelTexts(TFilterBar &bar)
{
    // The search goes through all levels below the bar. Selector entries are included as well as
    // captions, so a text left in the old language inside a list is noticed too.
    QStringList texts;
    for (QWidget *w : bar.findChildren<QWidget *>()) {
        if (auto *label = qobject_cast<QLabel *>(w))
            texts << label->text();
        else if (auto *button = qobject_cast<QPushButton *>(w))
            texts << button->text();
        else if (auto *box = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
    }
    return texts;
}

} // namespace

// A view's bar costs its start no panel: the controls are made by the first
// criterion chosen, once, and then work as if they had always been there.
TEST_F(FilterBarTest, ThePanelsAreMadeByTheFirstCriterionChosen)
{
    const auto controls = [&] {
        return bar.findChildren<QComboBox *>().size() + bar.findChildren<QLineEdit *>().size() +
               bar.findChildren<QPushButton *>().size() + bar.findChildren<QDateTimeEdit *>().size();
    };
    EXPECT_EQ(controls(), 0);
    EXPECT_EQ(bar.cbFileExt, nullptr);

    // Show all, a language change and an application need no panel.
    bar.Localize();
    // Counts as the first application even with no panel made; choosing Show all next is the
    // second.
    bar.btnFilterClick();
    Choose(bar.miFilterShowAll);
    EXPECT_EQ(bar.Filter().Kind, fkShowAll);
    EXPECT_EQ(list.Applied, 2);
    EXPECT_EQ(list.Shown(), "IMG_0001.JPG XIMG.nef walk.png");
    EXPECT_EQ(controls(), 0);
    // Show all has no panel, and asking for it must not make the others as a side effect.
    EXPECT_EQ(bar.Panel(fkShowAll), nullptr);
    EXPECT_EQ(controls(), 0);

    Choose(bar.miFilterType);
    // Kept as a reference rather than a fixed number, so adding a control to a panel does not
    // break the test.
    const auto made = controls();
    EXPECT_GT(made, 0);
    EXPECT_EQ(OpenPanels(), "plImageExt");
    for (int kind = fkFileName; kind <= fkDuplicates; ++kind)
        EXPECT_EQ(bar.Panel(kind)->parentWidget(), &bar) << kind;
    bar.cbFileExt->setCurrentIndex(1); // RAW
    bar.BtnUpdate6->click();
    EXPECT_EQ(list.Shown(), "XIMG.nef");
    // Two applications from before the panels existed plus this click.
    EXPECT_EQ(list.Applied, 3);

    // Asking again makes nothing twice.
    bar.BuildPanels();
    Choose(bar.miFilterDate);
    EXPECT_EQ(controls(), made);
    EXPECT_EQ(OpenPanels(), "plExifDate");
}

TEST_F(FilterBarTest, PanelsMadeAfterALanguageChangeShowItsTexts)
{
    TFilterBar early(&list, nullptr, nullptr, &db.Connection());
    early.BuildPanels();
    // Stops here if the bar already had panels, since the comparison below would then prove
    // nothing about late ones.
    ASSERT_EQ(bar.cbCaption, nullptr);

    test::ShippedEnglish(db.Context().Language());
    early.Localize();
    bar.Localize();
    // No Localize follows, so the panels must take the current language while they are being made.
    bar.BuildPanels();
    EXPECT_EQ(bar.lbFileName->text(), LangText(QStringLiteral("ALS_FILE_NAME")));
    EXPECT_EQ(bar.BtnUpdate8->text(), LangText(QStringLiteral("ALS_UPDATE")));
    EXPECT_EQ(PanelTexts(bar), PanelTexts(early));
}

TEST_F(FilterBarTest, StartsShowingAllWithEveryPanelClosed)
{
    EXPECT_TRUE(bar.miFilterShowAll->isChecked());
    EXPECT_EQ(bar.tbFilter->text(), bar.miFilterShowAll->text());
    // Has to come before the loop below: OpenPanels makes the panels, and until then the selector
    // pointers are null.
    EXPECT_EQ(OpenPanels(), "");
    EXPECT_EQ(bar.Filter().Kind, fkShowAll);
    for (QComboBox *box : {bar.cbCaption, bar.cbCond1, bar.cbRating, bar.cvRatingVal, bar.cbExifDate, bar.cbDate,
                           bar.cbFileExt, bar.cbFileSize, bar.cbDublicates})
        EXPECT_EQ(box->currentIndex(), 0) << box->objectName().toStdString();
    // The cameras are read when the camera criterion is chosen, not when the panels are made.
    EXPECT_EQ(bar.cbCameraModel->count(), 0);
}

TEST_F(FilterBarTest, ChoosingACriterionOpensOnlyItsPanelAndFiltersNothingUntilApplied)
{
    Choose(bar.miFilterFileName);
    EXPECT_EQ(OpenPanels(), "plFileName");
    EXPECT_EQ(bar.tbFilter->text(), bar.miFilterFileName->text());
    Choose(bar.miFilterType);
    EXPECT_EQ(OpenPanels(), "plImageExt");
    // Choosing the open criterion again must leave its panel open, not toggle it shut.
    Choose(bar.miFilterType);
    EXPECT_EQ(OpenPanels(), "plImageExt");
    EXPECT_EQ(list.Shown(), "IMG_0001.JPG XIMG.nef walk.png");
    EXPECT_EQ(list.Applied, 0);

    bar.cbFileExt->setCurrentIndex(1); // RAW
    bar.BtnUpdate6->click();
    EXPECT_EQ(list.Shown(), "XIMG.nef");
    // Group 1 holds only walk.png, so with that item filtered out the whole group goes.
    EXPECT_FALSE(list.FilterGroupVisible(1));
    EXPECT_EQ(list.Applied, 1);
}

TEST_F(FilterBarTest, ShowAllAppliesAtOnce)
{
    Choose(bar.miFilterRating);
    bar.cbRating->setCurrentIndex(0);    // >
    // Index 2 means a rating of 3, so "greater than 3" keeps the item rated 4 and drops those
    // rated 0 and 2.
    bar.cvRatingVal->setCurrentIndex(2); // 3
    bar.BtnUpdate3->click();
    ASSERT_EQ(list.Shown(), "IMG_0001.JPG");

    // No update button is clicked after this; the choice alone brings back the items and the
    // hidden group.
    Choose(bar.miFilterShowAll);
    EXPECT_EQ(OpenPanels(), "");
    EXPECT_EQ(list.Shown(), "IMG_0001.JPG XIMG.nef walk.png");
    EXPECT_TRUE(list.FilterGroupVisible(1));
}

// Enter in each of these applies the panel's values.
TEST_F(FilterBarTest, EnterApplies)
{
    // The table below copies the control pointers when it is built, so the panels must exist by
    // then.
    bar.BuildPanels();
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
             // Index 1 keeps names that begin with the text, so XIMG.nef drops out although it
             // contains "img". Case is ignored in both modes.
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
        // Compared with the count before the key, so each control must cause exactly one
        // application, not zero or two.
        const int before = list.Applied;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Sent straight to the control, which needs neither focus nor a visible window. sendEvent
        // returns after the event is handled, so the result can be checked at once.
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
    // The bar takes the current time itself during the click. Computing the limit just before and
    // just after gives a range that its value must fall into, however slow the run is.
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
    // The selector aims at index 1. With no entries it stays at -1 and the criterion hides
    // nothing; with one entry it falls back to 0. With three, index 1 is Nikon D70 although that
    // was stored first, so entries do not follow the order of insertion.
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
        // A new catalogue and bar for each case, because a bar fills its selector only once.
        TCatalogueFixture catalogue(TCatalogueFixture::TContext::Existing);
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
        // All rows now carry one camera, so a refill would shrink the three entries of the last
        // case to one.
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
    // Two rows with the same file name in different folders make a duplicate. The list's own
    // walk.png lies in a third folder, so the match does not depend on the folder.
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
    // Queued, so it runs when events are next processed and not during this call.
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    list.OnItem = [&] { ranDuring = ranDuring || ran; };
    Choose(bar.miFilterType);
    bar.BtnUpdate6->click();
    EXPECT_FALSE(ranDuring);
    // Shows that the event really was waiting; without this the check above would also pass if it
    // had never been queued.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran);
}
