/*
 * Drives the strip view through its public calls and checks that grid, model, background loader,
 * thumbnail cache and folder watcher agree. Helper functions build groups and items, whose
 * ownership passes to the view. Tests then reach them by plain pointer or by path, and compare the
 * grid as text. The fixture gives each test its own card folder, catalogue and view. Tests that
 * wait for the loader first set the catalogue and ask for all images, because results arrive while
 * the event loop runs. The last test needs no view and compares two ways of dating a file.
 */
#include "importer/widgets/StripView.h"

#include "database/CatalogueTestSupport.h"
#include "importer/Exif.h"
#include "importer/ExifFixture.h"
#include "importer/StripTestSupport.h"
#include "safes/Fingerprint.h"
#include "shared/widgets/SlideBar.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The default span of 45000 to 45001 encloses Item's default date of 45000.5, so a test that does
// not care about time gets a group and items that fit together.
std::unique_ptr<TStripGroupDataObj> Group(const QString &caption, const QString &path, TDateTime from = 45000,
                                          TDateTime to = 45001)
{
    auto group = std::make_unique<TStripGroupDataObj>();
    group->Caption = caption;
    group->Path = path;
    group->MinTime = from;
    group->MaxTime = to;
    return group;
}

// The file need not exist, as only its name is taken from the path. Hash, size, file time and the
// loaded flag keep their defaults, so a value found there later was set by the view, the loader or
// the test itself.
std::unique_ptr<TStripItemDataObj> Item(const QString &path, TDateTime date = 45000.5)
{
    auto item = std::make_unique<TStripItemDataObj>();
    item->Path = path;
    item->DestName = QFileInfo(path).fileName();
    item->Date = date;
    return item;
}

// Group captions with their items' captions, in the grid's order, checked
// items marked "+".
QStringList Dump(TStripView &view)
{
    // A group with a checked a.jpg and an unchecked b.jpg reads "g: +a.jpg,b.jpg". An empty group
    // still gives a line, such as "series: ". The marks and captions come from the grid's items
    // and not from the model, so a grid that lags behind shows up in the comparison.
    QStringList out;
    for (int g = 0; g < view.GroupCount(); ++g) {
        TGridGroup *group = view.Group(g);
        QStringList names;
        for (int i = 0; i < group->Count(); ++i) {
            TGridItem *item = view.GroupItem(group, i);
            names << (item->Checked() ? QStringLiteral("+") : QString()) + item->Caption();
        }
        out << group->Caption() + QStringLiteral(": ") + names.join(QLatin1Char(','));
    }
    return out;
}

// Takes a position in the viewport's coordinates, the ones ItemRect and CheckBoxRect give. Both
// events are sent and not posted, so the handlers have run when this returns.
void Click(TThumbGrid &grid, const QPoint &pos)
{
    const QPointF global = grid.viewport()->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &press);
    // On release the button is named as the cause but is no longer among those held down, as with
    // a real mouse.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &release);
}

class StripViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder(QStringLiteral("card"));
        m_catalogue = NewCatalogue(MakeTempFolder(QStringLiteral("catalogue")));
        // The view has a size but stays hidden. Tests that use the mouse, or paint it on the
        // screen's terms, call show() themselves.
        m_view.resize(700, 500);
        m_view.SetOptions(0); // no watching unless a test asks for it
    }
    // Takes the seed before the size, while WriteStripJpeg takes it last. The returned path is the
    // one to give to Item.
    QString Jpeg(const QString &name, int seed = 0, int width = 120, int height = 80)
    {
        return WriteStripJpeg(m_folder + QLatin1Char('/') + name, width, height, seed);
    }
    // The file begins with the bytes of a JPEG and then breaks off, so it looks like a picture by
    // name and signature but cannot be decoded.
    QString Garbage(const QString &name)
    {
        QString path = m_folder + QLatin1Char('/') + name;
        WriteTestFile(path, QByteArray("\xFF\xD8\xFF") + " broken");
        return path;
    }
    // Waits until the loader has reported on each item, whether it succeeded or not, so tests
    // check the outcome separately. The list is read anew at each look, because items may come and
    // go meanwhile. An empty strip counts as loaded at once, so items have to be added first.
    bool AllLoaded()
    {
        return SpinUntil([&] {
            for (const TStripItemDataObj *item : m_view.Model().Items())
                if (!item->Loaded)
                    return false;
            return true;
        });
    }

    // Declared before the view, so it is there when the view is built and is destroyed after it.
    TScopedSyncObj m_sync;
    QString m_folder;
    QString m_catalogue;
    TStripView m_view;
};

} // namespace

TEST_F(StripViewTest, NewItemsAreCheckedUnlessMarksAreIgnored)
{
    for (const bool ignore : {false, true}) {
        m_view.ClearItems();
        // The options are set before the item is added, because its first mark is decided on
        // adding. The strip is cleared in each round so that only one group is compared.
        m_view.SetOptions(ignore ? opIgnoreMarks : 0);
        TStripGroupDataObj *group = m_view.AddGroup(Group("DCIM", m_folder), false, true);
        m_view.AddItem(group, Item(m_folder + "/a.jpg"), false, false);
        EXPECT_EQ(Dump(m_view), QStringList({ignore ? "DCIM: a.jpg" : "DCIM: +a.jpg"}));
        EXPECT_EQ(m_view.IsChecked(m_view.FindItem(m_folder + "/a.jpg")), !ignore);
    }
}

TEST_F(StripViewTest, GridFollowsTheModelsOrder)
{
    // Groups and items are added out of order on purpose. The dates decide: 45001 puts "early"
    // first, and 45010.2, 45010.5 and 45010.7 put the late pictures in the order 1, 2, 3.
    TStripGroupDataObj *late = m_view.AddTimeGroup("late", "series", 45010, 45011, true, true);
    TStripGroupDataObj *early = m_view.AddTimeGroup("early", "series", 45001, 45002, true, true);
    m_view.AddItem(late, Item("/c/3.jpg", 45010.7), false, true);
    m_view.AddItem(late, Item("/c/1.jpg", 45010.2), false, true);
    m_view.AddItem(late, Item("/c/2.jpg", 45010.5), false, true);
    m_view.AddItem(early, Item("/c/0.jpg", 45001.5), true, false);
    EXPECT_EQ(Dump(m_view), QStringList({"early: +0.jpg", "late: +1.jpg,+2.jpg,+3.jpg"}));

    // Renamed by the patterns: the caption follows the destination name.
    TStripItemDataObj *one = m_view.FindItem("/c/1.jpg");
    // The name is changed in the data object itself, which tells the grid nothing. RefreshItem
    // carries it over, and RefreshGroup does the same for the group's caption.
    one->DestName = "2024-01-01 001.jpg";
    m_view.RefreshItem(one);
    late->Caption = "2024-01-01";
    m_view.RefreshGroup(late);
    EXPECT_EQ(Dump(m_view), QStringList({"early: +0.jpg", "2024-01-01: +2024-01-01 001.jpg,+2.jpg,+3.jpg"}));

    // The model rearranged directly (as the regrouping and the copy run's
    // deletion of sources do) shows after ModelChanged; the view forgets a
    // removed item at once, so nothing reaches it in between.
    m_view.Model().RemoveItemByFile("/c/2.jpg");
    // Checked before ModelChanged is called, since a lookup in between must already miss the
    // removed picture.
    EXPECT_EQ(m_view.FindItem("/c/2.jpg"), nullptr);
    m_view.Model().SetChecked(m_view.FindItem("/c/3.jpg"), false);
    m_view.ModelChanged();
    EXPECT_EQ(Dump(m_view), QStringList({"early: +0.jpg", "2024-01-01: +2024-01-01 001.jpg,3.jpg"}));
    EXPECT_EQ(m_view.FindItem("/c/2.jpg"), nullptr);
}

TEST_F(StripViewTest, AnItemTheModelFreesLeavesTheViewAtOnce)
{
    // The copy run removes deleted sources from the model itself while the
    // window goes on painting and handling input: the view must hold nothing
    // of a freed picture, not even as the selected, focused or hot item.
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        m_view.AddItem(group, Item(m_folder + "/" + name), false, false);
    m_view.show();
    TGridItem *shown = m_view.GridItem(m_view.FindItem(m_folder + "/b.jpg"));
    ASSERT_NE(shown, nullptr);
    m_view.SetSelected(shown, true);
    m_view.SetFocusedItem(shown);
    // The hot item comes from mouse movement, so a move event goes to the middle of the picture.
    // With it b.jpg is selected, focused and hot at once, and the checks after the removal cover
    // all three.
    const QPointF at = m_view.ItemRect(shown).center();
    QMouseEvent move(QEvent::MouseMove, at, m_view.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(m_view.viewport(), &move);
    // Without this, the later check for no hot item would pass even if there had never been one.
    ASSERT_EQ(m_view.HotItem(), shown);
    QList<TGridItem *> freed;
    // The pointers are only collected and compared, never followed, because the items are being
    // freed.
    QObject::connect(&m_view, &TThumbGrid::ItemFreeing, [&](TGridItem *item) { freed << item; });

    ASSERT_TRUE(m_view.Model().RemoveItemByFile(m_folder + "/b.jpg"));

    // One signal for one picture: neither a second announcement nor one for a neighbour.
    EXPECT_EQ(freed, QList<TGridItem *>{shown});
    EXPECT_EQ(m_view.ItemCount(), 2);
    EXPECT_EQ(m_view.SelectedCount(), 0);
    EXPECT_EQ(m_view.FocusedItem(), nullptr);
    EXPECT_EQ(m_view.HotItem(), nullptr);
    EXPECT_EQ(m_view.FindItem(m_folder + "/b.jpg"), nullptr);
    EXPECT_EQ(Dump(m_view), QStringList({"g: +a.jpg,+c.jpg"}));
    // Painting and the loader's look at the visible items go through what is left.
    m_view.grab();
    m_view.SetThumbSize(90);
    EXPECT_EQ(m_view.Model().Items().size(), 2U);
}

TEST_F(StripViewTest, ChecksMoveBetweenGridAndModel)
{
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        m_view.AddItem(group, Item(m_folder + "/" + name), false, false);
    m_view.show();
    TStripItemDataObj *b = m_view.FindItem(m_folder + "/b.jpg");

    // Set through the view, the mark has to change on both sides, in the model and on the grid's
    // item.
    m_view.SetChecked(b, false);
    EXPECT_FALSE(m_view.Model().IsChecked(b));
    EXPECT_FALSE(m_view.GridItem(b)->Checked());
    // A click on the check box of the item checks it in the model as well.
    Click(m_view, m_view.CheckBoxRect(m_view.ItemRect(m_view.GridItem(b))).center());
    EXPECT_TRUE(m_view.Model().IsChecked(b));
    // The host may refuse the click.
    m_view.OnCanItemClick = [](bool &cancel) { cancel = true; };
    Click(m_view, m_view.CheckBoxRect(m_view.ItemRect(m_view.GridItem(b))).center());
    // The picture was checked before the refused click. Had the click gone through, it would now
    // be unchecked.
    EXPECT_TRUE(m_view.Model().IsChecked(b));
    m_view.OnCanItemClick = nullptr;

    m_view.CheckAll(false);
    EXPECT_EQ(m_view.CheckedCount(), 0);
    EXPECT_EQ(Dump(m_view), QStringList({"g: a.jpg,b.jpg,c.jpg"}));
    m_view.CheckAll(true);
    EXPECT_EQ(Dump(m_view), QStringList({"g: +a.jpg,+b.jpg,+c.jpg"}));
}

TEST_F(StripViewTest, LoaderFillsTheItemsAndFailuresBecomePlaceholders)
{
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    // Twice as wide as high, so that swapped sides would show in the checks on width, height and
    // preview.
    const QString good = Jpeg("good.jpg", 1, 200, 100);
    const QString bad = Garbage("bad.jpg");
    m_view.AddItem(group, Item(good), false, false);
    m_view.AddItem(group, Item(bad), false, false);
    ASSERT_TRUE(AllLoaded());

    const TStripItemDataObj *g = m_view.FindItem(good);
    QByteArray hash;
    // The fingerprint is taken again straight from the file, so the item's hash is compared with a
    // value the loader did not supply.
    ASSERT_TRUE(FileFingerprint(good, 0, hash));
    EXPECT_EQ(g->Hash, QString::fromLatin1(hash));
    EXPECT_TRUE(g->InCatalogue);
    EXPECT_EQ(g->Width, 200);
    EXPECT_EQ(g->Height, 100);
    EXPECT_NE(m_view.FindImageIdByHash(hash), -1);
    const auto preview = m_view.GetCachedPreview(g);
    ASSERT_TRUE(preview);
    // The preview is scaled to 300 on its longer side, even upwards: 200 x 100 becomes 300 x 150.
    // The item's width and height remain those of the file.
    EXPECT_EQ(QImage::fromData(*preview).size(), QSize(300, 150));

    const TStripItemDataObj *b = m_view.FindItem(bad);
    // A failed picture gets "!" in place of a hash. It counts as handled and stays in the strip,
    // but has no preview.
    EXPECT_EQ(b->Hash, "!");
    EXPECT_TRUE(b->InCatalogue);
    EXPECT_FALSE(m_view.GetCachedPreview(b));

    // Failed pictures can be taken out afterwards, with their groups.
    TStripGroupDataObj *other = m_view.AddGroup(Group("other", m_folder + "/x"), false, true);
    m_view.AddItem(other, Item(Garbage("bad2.jpg")), false, false);
    ASSERT_TRUE(AllLoaded());
    // With the flag cleared, bad2.jpg is removed, and its group goes with it as nothing else is in
    // it. bad.jpg carries "!" too but keeps its flag and stays, so the flag decides here and not
    // the hash.
    m_view.FindItem(m_folder + "/bad2.jpg")->InCatalogue = false; // as the loader reported it
    m_view.RemoveFailedItems();
    EXPECT_EQ(Dump(m_view), QStringList({"g: +good.jpg,+bad.jpg"}));
}

TEST_F(StripViewTest, UnsupportedItemsAreRemovedWithTheirGroup)
{
    m_view.SetOptions(opDeleteUnsupported);
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *kept = m_view.AddGroup(Group("kept", m_folder), false, true);
    TStripGroupDataObj *gone = m_view.AddGroup(Group("gone", m_folder), false, true);
    m_view.AddItem(kept, Item(Jpeg("a.jpg")), false, false);
    m_view.AddItem(kept, Item(Garbage("b.jpg")), false, false);
    m_view.AddItem(gone, Item(Garbage("c.jpg")), false, false);
    // The count falls from three to one when both broken files are out. LoaderIdle is asked as
    // well, so that the comparison does not run while the loader is still at work.
    ASSERT_TRUE(SpinUntil([&] { return m_view.Model().ItemCount() == 1 && m_view.LoaderIdle(); }));
    EXPECT_EQ(Dump(m_view), QStringList({"kept: +a.jpg"}));
    // "gone" lost its only picture and disappears, while "kept" still has one and stays.
    EXPECT_EQ(m_view.Model().GroupCount(), 1);
}

// A result that was on its way while the strip was cleared and filled again
// must not land on the new item of the same file.
TEST_F(StripViewTest, ResultsForAClearedStripAreDropped)
{
    const QString path = m_folder + "/a.jpg";
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    m_view.AddItem(group, Item(path), false, false);
    TStripLoadResult late;
    // The result is built by hand with the generation of the first filling, which makes the late
    // arrival repeatable without depending on the loader's timing.
    late.Generation = m_view.Generation();
    late.Path = path;
    late.InCatalogue = true;
    late.Hash = "0123456789ABCDEF0123456789ABCDEF";
    late.Width = 640;

    // The new item has the same path as the old one, so the path cannot tell the two fillings
    // apart. Only the generation can, and clearing the strip has to change it.
    m_view.ClearItems();
    group = m_view.AddGroup(Group("g", m_folder), false, true);
    m_view.AddItem(group, Item(path), false, false);
    m_view.WMItemLoaded(late);
    const TStripItemDataObj *item = m_view.FindItem(path);
    EXPECT_FALSE(item->Loaded);
    EXPECT_TRUE(item->Hash.isEmpty());
    EXPECT_EQ(item->Width, 0);

    // The same result is now accepted with nothing but its generation changed, which shows that
    // the generation was the reason for dropping it.
    late.Generation = m_view.Generation();
    m_view.WMItemLoaded(late);
    EXPECT_TRUE(item->Loaded);
    EXPECT_EQ(item->Width, 640);
}

TEST_F(StripViewTest, GetThumbnailMakesItBeforeTheLoaderDoes)
{
    m_view.SetWorkEnabled(false); // the loader sleeps
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    TStripItemDataObj *item = m_view.AddItem(group, Item(Jpeg("a.jpg", 2, 90, 60)), false, false);
    // The call does the work itself and returns the finished JPEG. The 90 x 60 file gives a
    // thumbnail of 300 x 200, and the item is filled in as if the loader had done it.
    const auto jpeg = m_view.GetThumbnail(item);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(QImage::fromData(*jpeg).size(), QSize(300, 200));
    EXPECT_TRUE(item->Loaded);
    EXPECT_EQ(item->Width, 90);
    // A file that cannot be decoded gives a null result and no empty picture.
    EXPECT_FALSE(m_view.GetThumbnail(m_view.AddItem(group, Item(Garbage("b.jpg")), false, false)));
}

TEST_F(StripViewTest, PaintedThumbnailsGoThroughTheBoundedCache)
{
    // Rows the catalogue already has: painting decodes them into the cache.
    TDbConnection connection;
    ASSERT_TRUE(connection.Open(m_catalogue));
    TImporterDataBaseHelper helper(&connection);
    const QByteArray jpeg = StripJpeg(30, 20);
    m_view.SetDatabaseFile(m_catalogue);
    m_view.SetThumbSize(100);
    m_view.resize(3100, 2400);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    // Two more than the limit, because the cache may hold one above it. The items 0 to k_Limit + 1
    // are therefore one too many, and exactly one has to go.
    const int count = TStripThumbsCache::k_Limit + 2;
    for (int i = 0; i < count; ++i) {
        // Each number is padded with zeros on the left to 32 characters, the length of a hash.
        // Item 7 gets 31 zeros and a 7, so each row has its own key.
        const QByteArray hash = QByteArray::number(i).rightJustified(32, '0');
        ASSERT_NE(helper.AddImage(hash, "BM", 1.0, jpeg), -1);
        auto item = Item(m_folder + QStringLiteral("/%1.jpg").arg(i));
        item->Hash = QString::fromLatin1(hash);
        // Marked as loaded and in the catalogue, the items already have what the loader would
        // supply, and painting can go by their hash.
        item->Loaded = item->InCatalogue = true;
        item->Width = 30;
        item->Height = 20;
        m_view.AddItem(group, std::move(item), false, false);
    }
    m_view.show();
    // Two rounds, the second scrolled on, so that every item is painted.
    for (int round = 0; round < 2; ++round) {
        m_view.grab();
        m_view.verticalScrollBar()->setValue(m_view.verticalScrollBar()->maximum());
    }
    // Brings the last item into view, so that its thumbnail has been painted when the cache is
    // counted.
    m_view.ScrollToItem(m_view.GridItem(m_view.Model().Items().back()));
    m_view.grab();
    // The cache is allowed one entry more than k_Limit, and stops there.
    EXPECT_EQ(m_view.Cache().Count(), TStripThumbsCache::k_Limit + 1);
    // Every one was painted: the first went out for the last.
    EXPECT_EQ(m_view.Cache().Find(QByteArray::number(0).rightJustified(32, '0')), nullptr);
    EXPECT_NE(m_view.Cache().Find(QByteArray::number(count - 1).rightJustified(32, '0')), nullptr);
}

TEST_F(StripViewTest, SliderSetsTheCellSize)
{
    TSlideBar slider;
    slider.SetMin(100);
    slider.SetMax(300);
    m_view.FollowSlider(&slider);
    // Both ends of the slider's range are tried. Each position has to become the side of a square
    // cell.
    for (const int side : {100, 300}) {
        slider.SetPosition(side);
        EXPECT_EQ(m_view.CellSize(), QSize(side, side));
    }
}

TEST_F(StripViewTest, OneWatcherForAFolderAndItsSubfolders)
{
    m_view.SetOptions(opSpyUpdate);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    // The folders have to exist on disk to be watched, although the pictures in them are only
    // names.
    QDir().mkpath(m_folder + "/sub/deeper");
    QDir().mkpath(m_folder + " 2");
    m_view.AddItem(group, Item(m_folder + "/a.jpg"), false, false);
    m_view.AddItem(group, Item(m_folder + "/sub/b.jpg"), false, false);
    m_view.AddItem(group, Item(m_folder + "/sub/deeper/c.jpg"), false, false);
    // A folder whose name only starts like the watched one is not below it.
    m_view.AddItem(group, Item(m_folder + " 2/d.jpg"), false, false);
    // Four pictures lie in four folders, but two watchers are enough: "sub" and "sub/deeper" are
    // covered by the card folder. The folder ending in " 2" begins with the same text but has no
    // slash after it, so it needs its own.
    EXPECT_EQ(m_view.WatchedFolders(), QStringList({m_folder, m_folder + " 2"}));
    m_view.ClearItems();
    EXPECT_TRUE(m_view.WatchedFolders().isEmpty());
    // Without the option no watcher is made, even for a folder that was watched before.
    m_view.SetOptions(0);
    group = m_view.AddGroup(Group("g", m_folder), false, true);
    m_view.AddItem(group, Item(m_folder + "/a.jpg"), false, false);
    EXPECT_TRUE(m_view.WatchedFolders().isEmpty());
}

TEST_F(StripViewTest, WatchedFolderAddsNewPicturesToItsFolderGroupAndDropsVanishedOnes)
{
    m_view.SetOptions(opSpyAdd | opSpyDelete | opSpyUpdate);
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    // Written before any item is added, so that it is not taken for a new arrival.
    const QString first = Jpeg("first.jpg");
    // A series group that happens to hold a picture of the folder, then the folder's own group.
    TStripGroupDataObj *series = m_view.AddTimeGroup("series", "Files scanned", 40000, 50000, false, true);
    TStripGroupDataObj *folder = m_view.AddGroup(Group("card", m_folder + "/", 40000, 40001), false, true);
    m_view.AddItem(series, Item(first), false, false);
    ASSERT_TRUE(AllLoaded());

    // This file appears while the folder is already watched, and nothing but the watcher tells the
    // strip about it.
    const QString copied = Jpeg("copied.jpg", 4);
    ASSERT_TRUE(SpinUntil([&] { return m_view.FindItem(copied) != nullptr; }));
    // The picture goes to the group whose path is its folder, even though the neighbour from that
    // folder sits in the series. The group's path ends in a slash, which must not keep it from
    // matching.
    EXPECT_EQ(m_view.FindItem(copied)->Group, folder);
    ASSERT_TRUE(AllLoaded());
    EXPECT_TRUE(m_view.FindItem(copied)->InCatalogue);

    QFile::remove(first);
    ASSERT_TRUE(SpinUntil([&] { return m_view.FindItem(first) == nullptr; }));
    // When a file vanishes, only its item goes. The emptied series group stays, unlike the groups
    // of failed pictures.
    EXPECT_EQ(Dump(m_view), QStringList({"series: ", "card: +copied.jpg"}));
}

// A picture taken out of the strip and put back (its file vanished and came
// back) is a new item for the loader.
TEST_F(StripViewTest, AnItemPutBackIsLoadedAgain)
{
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    const QString path = Jpeg("a.jpg");
    m_view.AddItem(group, Item(path), false, false);
    ASSERT_TRUE(AllLoaded());
    ASSERT_TRUE(m_view.RemoveItemByFile(path));
    // The old pointer is dead after the removal, so the test goes on with the new one. As the only
    // item, it has to be loaded itself for the next wait to succeed.
    TStripItemDataObj *again = m_view.AddItem(group, Item(path), false, false);
    ASSERT_TRUE(AllLoaded());
    EXPECT_TRUE(again->InCatalogue);
    // Item leaves the size unset, so a matching value shows that it was filled in anew.
    EXPECT_EQ(again->Size, QFileInfo(path).size());
}

// The row is stored with the file's own time, so that a later look at the
// file finds it up to date even when the strip dates pictures by EXIF.
TEST_F(StripViewTest, ThumbnailRowCarriesTheFileTime)
{
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    const QString path = Jpeg("a.jpg");
    auto item = Item(path, 40000.25); // a shooting date
    // Kept in a variable of its own, because the item is moved into the view before the time is
    // needed again. It differs from the shooting date of 40000.25, so the two cannot be confused.
    const TDateTime written = DateTime::FromQDateTime(QFileInfo(path).lastModified());
    item->FileTime = written;
    m_view.AddItem(group, std::move(item), false, false);
    ASSERT_TRUE(AllLoaded());
    TDbConnection connection;
    ASSERT_TRUE(connection.Open(m_catalogue));
    TImporterDataBaseHelper helper(&connection);
    // -1 means that no outdated row was found for this hash and file time. A row stored with the
    // shooting date would not match the time asked for.
    EXPECT_EQ(helper.FindOutdatedImage(m_view.FindItem(path)->Hash.toLatin1(), written), -1);
}

TEST_F(StripViewTest, AChangedFileGetsANewThumbnail)
{
    m_view.SetOptions(opSpyUpdate);
    m_view.SetLoadAllImages(true);
    m_view.SetDatabaseFile(m_catalogue);
    TStripGroupDataObj *group = m_view.AddGroup(Group("g", m_folder), false, true);
    const QString path = Jpeg("a.jpg", 1, 120, 80);
    auto item = Item(path);
    // The item starts with the file's present time, which gives the watcher's later look something
    // to compare with.
    item->FileTime = DateTime::FromQDateTime(QFileInfo(path).lastModified());
    TStripItemDataObj *added = m_view.AddItem(group, std::move(item), false, false);
    ASSERT_TRUE(AllLoaded());
    const QString before = added->Hash;

    // Edited in another program: other contents, a later time.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The sides are swapped from 120 x 80 to 80 x 120, so that old and new values cannot be
    // mistaken for each other.
    file.write(StripJpeg(80, 120, 2));
    // A minute ahead, the time differs from the old one even where a file system counts in whole
    // seconds.
    file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    file.close();
    // The item was loaded once already, so its flag says nothing about the second pass. The wait
    // is for another hash in the same object.
    ASSERT_TRUE(SpinUntil([&] { return added->Hash != before; }));
    EXPECT_EQ(added->Width, 80);
    EXPECT_EQ(added->Height, 120);
    EXPECT_NE(m_view.FindImageIdByHash(added->Hash.toLatin1()), -1);
    const auto preview = m_view.GetCachedPreview(added);
    ASSERT_TRUE(preview);
    // Now the height is the longer side and becomes 300, which makes the width 200.
    EXPECT_EQ(QImage::fromData(*preview).size(), QSize(200, 300));
}

// A watched file is dated by the reader the scan uses: a camera file whose
// EXIF block the importer reads gets the same date in both.
TEST(StripViewDates, WatchedFilesAreDatedAsTheScanDatesThem)
{
    TExifBuilder builder;
    // In the EXIF standard, 271 is the camera maker in the main directory and 36867 the moment of
    // shooting in the sub-directory. The date is written with colons throughout.
    builder.Ascii(builder.Ifd0, 271, "Lumenar");
    builder.Ascii(builder.Sub, 36867, "2009:06:01 08:00:05");
    const QString path = MakeTempFolder(QStringLiteral("dates")) + QStringLiteral("/IMG_0001.JPG");
    WriteTestFile(path, builder.Jpeg());

    // Makes sure that a real date was read. Otherwise two readers that both failed would agree in
    // the next line and prove nothing.
    ASSERT_GT(GetImageDate(path), 1.0);
    EXPECT_DOUBLE_EQ(TStripView::GetImageDate(path), GetImageDate(path));
}
