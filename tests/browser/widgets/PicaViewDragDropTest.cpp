/*
 * Exercises dragging and dropping on thumbnail views with real files, catalogue rows and Qt
 * events. Two views, one for each folder, share one recording host: DragOutOf builds the data and
 * notes the source in host.Drag, DragAndDrop plays the events on the target list, and the tests
 * compare files, catalogue values and host calls. Drops that a navigator tree forwards go straight
 * to DropFromTree. A finished drop clears the noted source, so it has to be set again before the
 * next drag.
 */
#include "browser/widgets/PicaViewDragDrop.h"
#include "browser/FakeBrowserHost.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/VirtualFolders.h"
#include "database/ScannerTestSupport.h"
#include "safes/OpenSafeList.h"
#include "shared/widgets/vqz_messages.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Two thumbnail views of the main window: one shows the folder src, the other
// the folder dst; every picture has a file on disk and a catalogue row.
class PicaViewDragDropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = test::MakeTempFolder(QStringLiteral("dragdrop"));
        src = root + QStringLiteral("/src/");
        dst = root + QStringLiteral("/dst/");
        QDir().mkpath(src);
        QDir().mkpath(dst);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            ids.append(AddFile(src, QString::fromLatin1(name)));
        // The order fixes the meaning of the ids used below: ids[0] to ids[2] are a, b and c in
        // src, ids[3] is d in dst.
        ids.append(AddFile(dst, QStringLiteral("d.jpg")));
        // The views read their rows from the catalogue when made, so the pictures have to be added
        // first.
        from = MakeView(src);
        to = MakeView(dst);
    }

    int AddFile(const QString &folder, const QString &name)
    {
        // Each file contains its own name, so after a move or a clash the content tells which
        // picture it was.
        EXPECT_TRUE(test::WriteFile(folder + name, name.toUtf8()));
        TDataBaseHelper helper = db.Helper();
        // The id is appended only after this method returns, so the seeds run 1, 2, 3, 4.
        const int seed = int(ids.size()) + 1;
        const int imageId = test::StoreThumbnail(helper, test::Photo(seed, 800, 600), seed);
        const int id = int(db.AddRow(folder, name, imageId));
        // Steps of ten leave room between neighbours: a picture moved before the one at 10 can
        // take 9 without renumbering the others.
        helper.SetSortField(id, 10.0 * id);
        return id;
    }

    std::unique_ptr<TFrPicaView> MakeView(const QString &folder)
    {
        auto view = std::make_unique<TFrPicaView>(&db.Connection(), &safes);
        view->SetHost(&host);
        view->pvMain->SetCurrentPath(folder);
        TDataBaseHelper helper = db.Helper();
        for (const TItemStruct &row : helper.GetFolderTreeItems(folder)) {
            TItemStruct item = row;
            // The list gets the same value that AddFile stored, so the view and the catalogue
            // start with the same user order.
            item.SortValue = 10.0 * row.Id;
            view->pvMain->AddItem(item);
        }
        view->resize(600, 400);
        view->show();
        return view;
    }

    TGridItem *Item(TFrPicaView &view, int id) { return view.pvMain->FindItemById(id); }
    QPoint Centre(TFrPicaView &view, int id) { return view.pvMain->ItemRect(Item(view, id)).center(); }
    // The ids must belong to pictures that this view lists. An earlier selection is dropped.
    void Select(TFrPicaView &view, const QList<int> &selected)
    {
        view.pvMain->ClearSelection();
        for (int id : selected)
            view.pvMain->SetSelected(Item(view, id), true);
    }

    // The data of a drag of the selection out of the view, as a drag starts it.
    std::unique_ptr<QMimeData> DragOutOf(TFrPicaView &view)
    {
        // Records what the start of a real drag would. The kind is always Folder here, so a test
        // dragging out of a category view has to change it afterwards. The caller owns the
        // returned data.
        host.Drag.DragSource = view.pvMain;
        host.Drag.SourceKind = TDragKind::Folder;
        return std::unique_ptr<QMimeData>(view.DragDrop()->CreateDragData());
    }

    // Sends drag-enter, drag-move and (when over accepted) the drop to the
    // list; the action the list chose, IgnoreAction when it refused.
    Qt::DropAction DragAndDrop(TFrPicaView &view, const QMimeData *data, const QPoint &point,
                               Qt::KeyboardModifiers keys = Qt::NoModifier, bool drop = true)
    {
        QWidget *target = view.pvMain->viewport();
        // All three actions are on offer, so the result shows what the list itself prefers.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(point, offered, data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(point, offered, data, Qt::LeftButton, keys);
        QApplication::sendEvent(target, &move);
        // As with a real drag, a refused position never gets a drop.
        if (!move.isAccepted())
            return Qt::IgnoreAction;
        if (drop) {
            QDropEvent event(point, offered, data, Qt::LeftButton, keys);
            // Hands the drop the action that was settled while hovering.
            event.setDropAction(move.dropAction());
            QApplication::sendEvent(target, &event);
        }
        // This is the answer given while hovering, even when a drop followed. It does not tell
        // whether the drop succeeded: a move cancelled in the name question still returns
        // MoveAction.
        return move.dropAction();
    }

    // Reads the catalogue, so it shows what was saved and not what the list displays.
    int SortField(int id) { return int(db.Int("SELECT SORTFIELD FROM ARCHIV WHERE ID = :ID", {{":ID", id}})); }

    test::TShippedTexts texts;
    TCatalogueFixture db{TCatalogueFixture::TContext::Existing};
    TOpenSafeList safes;
    test::TFakeBrowserHost host;
    QString root, src, dst;
    QList<int> ids;
    // Declared last and therefore destroyed first, while the catalogue, the safe list and the host
    // they use still exist.
    std::unique_ptr<TFrPicaView> from, to;
};

TEST_F(PicaViewDragDropTest, ThumbnailsDroppedOnAnotherFolderViewMoveTheFilesAndTheMainWindowFollows)
{
    Select(*from, {ids[0], ids[1]});
    const std::unique_ptr<QMimeData> data = DragOutOf(*from);
    ASSERT_TRUE(data);
    // The drag carries the program's own format beside the file URLs that other programs
    // understand.
    EXPECT_TRUE(data->hasFormat(QString::fromLatin1(k_DragTextMimeType)));
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(src + QStringLiteral("a.jpg")),
                                         QUrl::fromLocalFile(src + QStringLiteral("b.jpg"))}));

    // The drop lands on picture d, but the target is the folder of the view, so the files go to
    // dst.
    EXPECT_EQ(DragAndDrop(*to, data.get(), Centre(*to, ids[3])), Qt::MoveAction);
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("b.jpg")));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("c.jpg")));
    // A move changes two folders, so both the target and the source have to be scanned.
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + dst));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + src));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("FolderChanged")));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("ViewsStale")));
    // The drop ends the drag: the source is forgotten and the receiving list is noted as the
    // target.
    EXPECT_EQ(host.Drag.DragSource, nullptr);
    EXPECT_EQ(host.Drag.DropTarget, to->pvMain);
    EXPECT_EQ(host.Drag.TargetKind, TDragKind::Folder);
}

TEST_F(PicaViewDragDropTest, ANameTakenInTheTargetFolderIsAskedAboutAndTheRestGoOn)
{
    const QString a = QStringLiteral("a.jpg");
    const QString b = QStringLiteral("b.jpg");
    // Marks an absent file, which a plain read could not tell from an empty one.
    const QByteArray missing("<missing>");
    const auto content = [&](const QString &path) { return QFileInfo::exists(path) ? test::ReadFile(path) : missing; };
    // After the answer, the columns give the content of a.jpg in dst, a_1.jpg in dst, a.jpg in src
    // and b.jpg in dst. The old target file contains keep. With KeepBoth it stays, the dragged
    // picture arrives as a_1.jpg and its source is gone.
    const struct
    {
        TConflictAnswer Answer;
        QByteArray TargetA, KeptBeside, SourceA, TargetB;
    } cases[] = {
        {TConflictAnswer::Replace, "a.jpg", missing, missing, "b.jpg"},
        {TConflictAnswer::Skip, "keep", missing, "a.jpg", "b.jpg"},
        {TConflictAnswer::KeepBoth, "keep", "a.jpg", missing, "b.jpg"},
        // Cancelled at the first file, so the second stays too.
        {TConflictAnswer::Cancel, "keep", missing, "a.jpg", missing},
    };
    for (const auto &c : cases) {
        const int row = int(&c - cases);
        // The previous row may have moved or replaced files, so each row restores the same start.
        // A leftover b.jpg in dst would raise a second question, and a leftover a_1.jpg would
        // occupy the name that KeepBoth needs.
        for (const QString &name : {a, b})
            ASSERT_TRUE(test::WriteFile(src + name, name.toUtf8()));
        ASSERT_TRUE(test::WriteFile(dst + a, "keep"));
        QFile::remove(dst + b);
        QFile::remove(dst + QStringLiteral("a_1.jpg"));
        host.Calls.clear();
        host.Questions.Asked.clear();
        host.Questions.Answer = {c.Answer, false};

        // The host only records the scan requests, so the source view still lists both pictures
        // and they can be selected again in each round.
        Select(*from, {ids[0], ids[1]});
        const std::unique_ptr<QMimeData> data = DragOutOf(*from);
        // The action was settled before the question appeared, so it is the same for all four
        // answers, Cancel included.
        EXPECT_EQ(DragAndDrop(*to, data.get(), Centre(*to, ids[3])), Qt::MoveAction) << row;
        // Exactly one question: b.jpg is free in dst and goes through unasked.
        EXPECT_EQ(host.Questions.Asked, QStringList({QStringLiteral("clash %1 %2").arg(src + a, dst + a)})) << row;
        EXPECT_EQ(content(dst + a), c.TargetA) << row;
        EXPECT_EQ(content(dst + QStringLiteral("a_1.jpg")), c.KeptBeside) << row;
        EXPECT_EQ(content(src + a), c.SourceA) << row;
        EXPECT_EQ(content(dst + b), c.TargetB) << row;
        // Nothing is lost: the dropped pictures are in one place or the other.
        EXPECT_TRUE(QFileInfo::exists(src + b) != QFileInfo::exists(dst + b)) << row;
        // The catalogue follows whatever happened through the scanner.
        EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + dst)) << row;
        // Both folders are scanned even after Skip or Cancel.
        EXPECT_TRUE(host.Calls.contains(QStringLiteral("ScanFolder ") + src)) << row;
    }
}

TEST_F(PicaViewDragDropTest, RefusedTargetsShowNoEffectAndChangeNothing)
{
    Select(*from, {ids[2]});
    const std::unique_ptr<QMimeData> thumbs = DragOutOf(*from);
    QTreeWidget categoryTree;
    // A plain tree widget takes the place of the category tree; its object name is what marks it.
    categoryTree.setObjectName(QStringLiteral("VST"));
    TDataBaseHelper helper = db.Helper();
    const int trips = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    helper.AddVirtualFolder(trips, QStringLiteral("Sea"), QStringLiteral("cap_my_albums/Trips/Sea"));
    QMimeData category;
    // A dragged category travels as its id in decimal text.
    category.setData(QString::fromLatin1(TFrVirtualFolders::k_CategoryMimeType), QByteArray::number(trips));
    QMimeData foreign;
    foreign.setText(QStringLiteral("no files here"));

    // A null source means the drag did not start in one of the program's own widgets. A category
    // may not go onto itself or below itself, since it would become its own ancestor.
    struct
    {
        const char *Name;
        TNavKind Nav;
        const QMimeData *Data;
        QWidget *Source;
        QString Path;
        Qt::DropAction Action;
    } cases[] = {
        {"onto a date view", TNavKind::Date, thumbs.get(), from->pvMain, dst, Qt::IgnoreAction},
        {"onto a search view", TNavKind::Search, thumbs.get(), from->pvMain, dst, Qt::IgnoreAction},
        {"onto a rating view", TNavKind::Rating, thumbs.get(), from->pvMain, dst, Qt::IgnoreAction},
        {"text without files", TNavKind::Folder, &foreign, nullptr, dst, Qt::IgnoreAction},
        {"a category onto itself", TNavKind::Category, &category, &categoryTree, QStringLiteral("cap_my_albums/Trips"),
         Qt::IgnoreAction},
        {"a category onto its child", TNavKind::Category, &category, &categoryTree,
         QStringLiteral("cap_my_albums/Trips/Sea"), Qt::IgnoreAction},
        {"a category onto the root", TNavKind::Category, &category, &categoryTree, QStringLiteral("cap_my_albums"),
         Qt::MoveAction},
    };
    for (const auto &c : cases) {
        to->SetNavKind(c.Nav);
        // Emptied, so that the fixed point used below cannot hit a picture and the view as a whole
        // is the target.
        to->pvMain->Clear();
        to->pvMain->SetCurrentPath(c.Path);
        host.Drag.DragSource = c.Source;
        host.Drag.SourceKind = c.Source == &categoryTree ? TDragKind::Category : TDragKind::Folder;
        // Hovering only. The one accepted case is therefore never dropped, which is why Trips must
        // still have its old path at the end.
        EXPECT_EQ(DragAndDrop(*to, c.Data, QPoint(20, 60), Qt::NoModifier, false), c.Action) << c.Name;
        // The drop itself refuses what the drag-over refused.
        QDropEvent drop(QPointF(20, 60), Qt::MoveAction, c.Data, Qt::LeftButton, Qt::NoModifier);
        // The drop is sent directly, because DragAndDrop would hold it back after a refusal. The
        // list must check again by itself and not rely on the hover.
        if (c.Action == Qt::IgnoreAction) {
            QApplication::sendEvent(to->pvMain->viewport(), &drop);
            EXPECT_FALSE(drop.isAccepted()) << c.Name;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("c.jpg")));
    EXPECT_EQ(helper.GetVirtualFolderPath(trips), QStringLiteral("cap_my_albums/Trips"));
    // Across all the cases the main window heard nothing.
    EXPECT_EQ(host.Calls, QStringList());
}

TEST_F(PicaViewDragDropTest, ReorderingInItsGroupWritesTheUserOrderOrAsksToSwitchToIt)
{
    Select(*from, {ids[2]});
    const std::unique_ptr<QMimeData> data = DragOutOf(*from);
    QStringList asked;
    int answer = mrCancel;
    from->DragDrop()->SetAsk([&](const QString &text) {
        asked << text;
        return answer;
    });

    // Sorted by name: the list asks and moves nothing.
    EXPECT_EQ(DragAndDrop(*from, data.get(), Centre(*from, ids[0])), Qt::MoveAction);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("The pictures are not sorted")));
    EXPECT_FALSE(from->miSortUser->isChecked());
    answer = mrOk;
    // The cancelled drop has cleared the source. Without it the list could not recognise the drag
    // as its own.
    host.Drag.DragSource = from->pvMain;
    DragAndDrop(*from, data.get(), Centre(*from, ids[0]));
    EXPECT_TRUE(from->miSortUser->isChecked());
    EXPECT_EQ(from->pvMain->SortMode(), smByUser);
    // Agreeing only switches the order; the drop itself moves nothing yet. The value is still the
    // 30 that AddFile stored for the third picture.
    EXPECT_EQ(SortField(ids[2]), 30);

    // Sorted by user: c goes before a, the first of its group.
    host.Drag.DragSource = from->pvMain;
    DragAndDrop(*from, data.get(), Centre(*from, ids[0]));
    // The first picture of the group has 10, so the one placed before it gets 9.
    EXPECT_EQ(SortField(ids[2]), 9);
    TGridGroup *group = from->pvMain->Group(0);
    EXPECT_EQ(from->pvMain->GroupItem(group, 0), Item(*from, ids[2]));
    // Onto the first selected item itself: nothing.
    host.Drag.DragSource = from->pvMain;
    // Hovering over the dragged picture itself is refused, so no drop is tried.
    EXPECT_EQ(DragAndDrop(*from, data.get(), Centre(*from, ids[2]), Qt::NoModifier, false), Qt::IgnoreAction);
    // Still two questions: once the user order is on, a reorder goes ahead without asking.
    EXPECT_EQ(asked.size(), 2);
}

TEST_F(PicaViewDragDropTest, ForwardedRatingDropsRateOnlyWithinZeroToFive)
{
    QTreeWidget ratingTree;
    ratingTree.setObjectName(QString::fromLatin1(TfrRatings::k_TreeName));
    Select(*from, {ids[0], ids[2]});
    const auto rating = [&](int id) { return int(db.Int("SELECT RATING FROM ARCHIV WHERE ID = :ID", {{":ID", id}})); };

    std::unique_ptr<QMimeData> data = DragOutOf(*from);
    // The tree passes its node as text, and the rating goes to the pictures selected in the view:
    // a and c change, while b stays at 0.
    EXPECT_TRUE(from->DragDrop()->DropFromTree(&ratingTree, QStringLiteral("4"), data.get(), Qt::MoveAction));
    EXPECT_EQ(rating(ids[0]), 4);
    EXPECT_EQ(rating(ids[1]), 0);
    EXPECT_EQ(rating(ids[2]), 4);
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("RefillPanels")));

    data = DragOutOf(*from);
    // Nine is outside the range, so the four set before has to survive.
    from->DragDrop()->DropFromTree(&ratingTree, QStringLiteral("9"), data.get(), Qt::MoveAction);
    EXPECT_EQ(rating(ids[0]), 4);

    // A rating dragged from the tree onto one picture.
    for (const char *text : {"2", "7"}) {
        // The valid rating comes first: d gets 2, and the 7 that follows must leave it there.
        QMimeData stars;
        stars.setData(QString::fromLatin1(TfrRatings::k_RatingMimeType), QByteArray(text));
        host.Drag.DragSource = &ratingTree;
        DragAndDrop(*to, &stars, Centre(*to, ids[3]));
    }
    EXPECT_EQ(rating(ids[3]), 2);
}

TEST_F(PicaViewDragDropTest, TheDragImageStacksUpToFourPicturesWithACountBadge)
{
    Select(*from, {ids[0], ids[1], ids[2]});
    const QPixmap picture = from->DragDrop()->DragImage();
    ASSERT_FALSE(picture.isNull());
    // One picture needs 96 plus 10 on each side, which is 116. Each further picture shifts the
    // stack by 10, so three give 136. The size is taken in device-independent units and does not
    // change with the screen's scale.
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(96 + 2 * 10 + 2 * 10, 96 + 2 * 10 + 2 * 10));
    EXPECT_TRUE(picture.save(test::PictureFolder() + QStringLiteral("/PicaViewDragImage.png")));
    Select(*from, {ids[0]});
    EXPECT_EQ(from->DragDrop()->DragImage().deviceIndependentSize().toSize(), QSize(116, 116));
}

TEST_F(PicaViewDragDropTest, ThumbnailsOutOfACategoryViewAreCopiedEvenByAMove)
{
    from->SetNavKind(TNavKind::Category);
    Select(*from, {ids[0]});
    const std::unique_ptr<QMimeData> data = DragOutOf(*from);
    // Set after DragOutOf, which has just noted the kind as Folder. This value is what tells the
    // target that the pictures come from a category.
    host.Drag.SourceKind = TDragKind::Category;
    // Other programs get the disk file, not the category path.
    EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(src + QStringLiteral("a.jpg"))}));
    EXPECT_EQ(DragAndDrop(*to, data.get(), Centre(*to, ids[3])), Qt::MoveAction);
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("a.jpg")));
    // The list answers with a move, yet the original stays: pictures from a category are copied.
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
}

TEST_F(PicaViewDragDropTest, NavigatorNodesForwardedToTheViewAskFirstThenMoveOrCopy)
{
    QTreeWidget folderTree;
    folderTree.setObjectName(QStringLiteral("TreeView"));
    QTreeWidget categoryTree;
    categoryTree.setObjectName(QStringLiteral("VST"));
    TDataBaseHelper helper = db.Helper();
    const int trips = helper.AddVirtualFolder(0, QStringLiteral("Trips"), QStringLiteral("cap_my_albums/Trips"));
    const int best = helper.AddVirtualFolder(0, QStringLiteral("Best"), QStringLiteral("cap_my_albums/Best"));
    // Trips holds picture a alone, so a folder made from it later has one known file.
    helper.AddItemToVirtualFolder(QString(), QString(), trips, ids[0]);

    QStringList asked;
    int answer = mrCancel;
    to->DragDrop()->SetAsk([&](const QString &text) {
        asked << text;
        return answer;
    });
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(src)});
    QMimeData category;
    category.setData(QString::fromLatin1(TFrVirtualFolders::k_CategoryMimeType), QByteArray::number(trips));

    // A folder onto the folder tree's node dst, cancelled and then confirmed.
    host.Drag.DragSource = &folderTree;
    // A cancelled question makes the call return false and leaves the folder alone.
    EXPECT_FALSE(to->DragDrop()->DropFromTree(&folderTree, dst, &folder, Qt::MoveAction));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Do you want to move the folder,\nto ") + root + QStringLiteral("/dst?"));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
    answer = mrOk;
    host.Drag.DragSource = &folderTree;
    // The folder is copied as a whole under its own name, so b.jpg is found in dst/src while the
    // original stays in place.
    EXPECT_TRUE(to->DragDrop()->DropFromTree(&folderTree, dst, &folder, Qt::CopyAction));
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("src/b.jpg")));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("b.jpg")));
    // The view goes on to show the folder that has just arrived.
    EXPECT_EQ(to->pvMain->CurrentPath(), dst + QStringLiteral("src/"));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("FoldersChanged 1")));
    // A moved folder is announced, so that views showing it follow it.
    const QString moving = root + QStringLiteral("/moving/");
    QDir().mkpath(moving);
    QMimeData moved;
    moved.setUrls({QUrl::fromLocalFile(moving)});
    host.Drag.DragSource = &folderTree;
    // The announcement names the old path and the new one, both with a trailing slash.
    EXPECT_TRUE(to->DragDrop()->DropFromTree(&folderTree, dst, &moved, Qt::MoveAction));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("FolderMoved %1 %2").arg(moving, dst + QStringLiteral("moving/"))))
        << host.Calls.join(QLatin1Char('\n')).toStdString();

    // A category onto a folder becomes a folder of its members.
    host.Drag.DragSource = &categoryTree;
    EXPECT_TRUE(to->DragDrop()->DropFromTree(&folderTree, dst, &category, Qt::CopyAction));
    // The members' files are copied into a new folder named after the category.
    EXPECT_TRUE(QFileInfo::exists(dst + QStringLiteral("Trips/a.jpg")));
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Do you want to copy the folder,")));

    // In a category view: a category under another, a folder's pictures
    // into a category.
    to->SetNavKind(TNavKind::Category);
    // The pictures of the folder listed before do not belong to a category view.
    to->pvMain->Clear();
    host.Drag.DragSource = &categoryTree;
    EXPECT_TRUE(
        to->DragDrop()->DropFromTree(&categoryTree, QStringLiteral("cap_my_albums/Best"), &category, Qt::MoveAction));
    // The question shows the readable name My albums where the stored path begins with
    // cap_my_albums.
    EXPECT_EQ(asked.last(), QStringLiteral("Do you want to move the folder,\nto My albums/Best?"));
    // Trips moves below Best with its id unchanged, so its path is looked up by the same id.
    EXPECT_EQ(helper.GetVirtualFolderPath(trips), QStringLiteral("cap_my_albums/Best/Trips"));
    EXPECT_TRUE(host.Calls.contains(QStringLiteral("CategoriesChanged cap_my_albums/Best/Trips")));
    host.Drag.DragSource = &folderTree;
    EXPECT_TRUE(
        to->DragDrop()->DropFromTree(&categoryTree, QStringLiteral("cap_my_albums/Best"), &folder, Qt::MoveAction));
    // All three pictures of src become members of Best, although the folder was dropped and not
    // its pictures.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(helper.IsItemInVirtualFolder(best, ids[i])) << i;
    // Even with a move action only memberships are written; the files stay in their folder.
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("a.jpg")));
}

} // namespace
