// The panel's folder tree offscreen: which drops it takes, the effect of a
// drop, the drop handed to the panel, the Delete key and the folder menu,
// and a picture of the tree with its menu open.
#include "../FakeBrowserHost.h"
#include "SafesTestSupport.h"

#include "browser/widgets/FolderMenu.h"
#include "browser/widgets/ShellTreeSafe.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/vqz_messages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTreeWidget>
#include <QUrl>

using namespace korvane;
using namespace korvane::test;

namespace {

using TSource = TFrShellTreeSafe::TDropSource;

// Links the node both ways, child to parent and parent to child. The parent owns it, and the
// returned pointer stays valid when more siblings are added, since the vector moves the unique_ptr
// and not the node.
TShellNode *AddNode(TShellNode *parent, const QString &path, bool fixed = false,
                    TShellNodeKind kind = TShellNodeKind::Folder)
{
    auto node = std::make_unique<TShellNode>();
    node->Data.Path = path;
    node->Data.Fixed = fixed;
    node->Kind = kind;
    node->Parent = parent;
    parent->Children.push_back(std::move(node));
    // Taken from the vector because `node` is empty after the move.
    return parent->Children.back().get();
}

} // namespace

// A drop is taken only on a folder of the disk; a folder from a tree only
// where it may move; anything from elsewhere not on the current folder nor
// on its parent.
TEST(ShellTreeSafeRules, WhichDropsTheTreeTakes)
{
    // The tree is /d with the children a and c, and b below a, plus two nodes beside it that are
    // no folders on disk.
    TShellNode root;
    TShellNode *favourites = AddNode(&root, QStringLiteral("Favourites"), true, TShellNodeKind::Favorites);
    TShellNode *drive = AddNode(&root, QStringLiteral("/d"), true);
    TShellNode *a = AddNode(drive, QStringLiteral("/d/a"));
    TShellNode *b = AddNode(a, QStringLiteral("/d/a/b"));
    TShellNode *c = AddNode(drive, QStringLiteral("/d/c"));
    // Has the ordinary folder kind, so it must be refused for its path, which is no place on disk.
    TShellNode *named = AddNode(&root, QStringLiteral("Network"));
    // With `a` as the current folder, `drive` is the current folder's parent.
    const TShellNode *current = a;

    struct TCase
    {
        const char *Name;
        const TShellNode *Node;
        TSource Source;
        const char *Dragged;
        bool Expected;
    };
    // The source decides which rule applies. With /d/a dragged from the tree, c is fine, a and b
    // are the folder itself and its inside, and drive is where it already lies. From elsewhere, a
    // and drive are refused by their relation to the current folder, while b and c are taken. The
    // view may drop even on the current folder.
    const std::vector<TCase> cases = {
        {"nowhere", nullptr, TSource::View, "", false},
        {"pseudo node", favourites, TSource::View, "", false},
        {"no path on disk", named, TSource::View, "", false},
        {"view onto the current folder", a, TSource::View, "", true},
        {"view onto the drive", drive, TSource::View, "", true},
        {"folder onto a sibling", c, TSource::Tree, "/d/a", true},
        {"folder into itself", a, TSource::Tree, "/d/a", false},
        {"folder below itself", b, TSource::Tree, "/d/a", false},
        {"folder onto its parent", drive, TSource::Tree, "/d/a", false},
        {"tree without a current folder", c, TSource::Tree, "", false},
        {"other onto the current folder", a, TSource::Other, "", false},
        {"other onto the current folder's parent", drive, TSource::Other, "", false},
        {"other onto a sibling", c, TSource::Other, "", true},
        {"other onto a child", b, TSource::Other, "", true},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TFrShellTreeSafe::AcceptsDrop(c.Node, c.Source, QString::fromLatin1(c.Dragged), current), c.Expected)
            << c.Name;

    // Control turns a folder's move into a copy but leaves a rating's link as it is.
    struct TEffect
    {
        TDragKind Kind;
        bool Control;
        Qt::DropAction Expected;
    };
    for (const TEffect &e : std::vector<TEffect>{{TDragKind::None, false, Qt::MoveAction},
                                                 {TDragKind::Folder, false, Qt::MoveAction},
                                                 {TDragKind::Folder, true, Qt::CopyAction},
                                                 {TDragKind::Category, false, Qt::CopyAction},
                                                 {TDragKind::Rating, false, Qt::LinkAction},
                                                 {TDragKind::Rating, true, Qt::LinkAction}})
        EXPECT_EQ(TFrShellTreeSafe::DropEffect(e.Kind, e.Control), e.Expected) << static_cast<int>(e.Kind);

    // The caller owns the returned data, hence the unique_ptr. The URL gains a trailing slash that
    // the given path lacks.
    std::unique_ptr<QMimeData> data(TFrShellTreeSafe::FolderMimeData(QStringLiteral("/d/a")));
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/d/a/"))});
}

namespace {

// A copy of one drop handed to the panel. The mime data itself is gone once DropOn returns, so its
// URLs are kept here by value.
struct TDrop
{
    QString Folder;
    QList<QUrl> Urls;
    Qt::DropAction Effect;
};

// A tree over a disk of its own: disk/home/Documents, disk/home/Pictures,
// disk/data/a/b, disk/data/c.
class ShellTreeSafe : public TSafesFixture
{
protected:
    // The base fixture comes first because it publishes the program context the frame works in.
    void SetUp() override
    {
        TSafesFixture::SetUp();
        // Set before the first use of D, which builds its paths from it.
        disk = MakeTempFolder(QStringLiteral("disk"));
        for (const char *folder : {"home/Documents", "home/Pictures/trip", "data/a/b", "data/c"})
            ASSERT_TRUE(QDir().mkpath(D(folder)));
        TShellTreeFolders folders;
        folders.Documents = D("home/Documents");
        folders.Pictures = D("home/Pictures");
        folders.ComputerCaption = QStringLiteral("Computer");
        folders.NetworkCaption = QStringLiteral("Network");
        folders.FavoritesCaption = QStringLiteral("Favourites");
        frame = std::make_unique<TFrShellTreeSafe>(nullptr, &host, folders, D("shelltree.ini"));
        TMountEntry drive;
        drive.MountPoint = disk;
        drive.FileSystem = QStringLiteral("ext4");
        drive.IsDrive = true;
        frame->Model().SetDrives({drive});
        // Stands in for the panel: drops are recorded and nothing is copied or moved.
        frame->SetDropHandler([this](const QString &folder, const QMimeData *data, Qt::DropAction effect) {
            drops.push_back({folder, data->urls(), effect});
        });
        // Takes the place of the question window, so a deletion doesn't block: the text is noted
        // and the test's `answer` is returned.
        frame->Menu()->SetAsk([this](const QString &text, int, int) {
            asked << text;
            return answer;
        });
        frame->resize(280, 400);
        frame->InitTree(nullptr);
        frame->show();
    }
    void TearDown() override
    {
        // The frame has to go before the base fixture takes down the context.
        frame.reset();
        TSafesFixture::TearDown();
    }

    QString D(const char *below) const { return disk + QLatin1Char('/') + QLatin1String(below); }
    // Searches the whole tree, not just its top level, but finds only folders that already have an
    // item. Items without a node are passed over.
    QTreeWidgetItem *ItemOf(const QString &path)
    {
        for (QTreeWidgetItemIterator it(frame->TreeView); *it; ++it)
            if (const TShellNode *node = frame->NodeOf(*it); node && node->Data.Path == path)
                return *it;
        return nullptr;
    }
    void DropOn(const QString &path, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeWidgetItem *item = ItemOf(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/p.jpg"))});
        const QPoint at = frame->TreeView->visualItemRect(item).center();
        // Both actions are offered, so the effect the panel receives is the tree's own choice and
        // not the sole one possible.
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        // A drop is preceded by a drag-enter, as in a real drag. Both go to the viewport, where a
        // scroll area receives its drag events.
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(frame->TreeView->viewport(), &enter);
        QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(frame->TreeView->viewport(), &drop);
    }
    void PressDelete()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(frame->TreeView, &press);
    }

    QString disk;
    // Declared before `frame`, which keeps its address, so it is destroyed after it.
    TFakeBrowserHost host;
    std::unique_ptr<TFrShellTreeSafe> frame;
    std::vector<TDrop> drops;
    QStringList asked;
    // The reply to the menu's next question; a test changes it before pressing a key.
    int answer = mrYes;
};

} // namespace

TEST_F(ShellTreeSafe, DropsGoToThePanelWithTheTargetFolderAndEffect)
{
    frame->SelectFolder(D("data/a"), false, true);
    TPicaView view;
    // A view as the drag source makes this a drop from the program's own pictures, which may land
    // even on the current folder.
    host.Drag.DragSource = &view;
    DropOn(D("data/c"));
    // data/a is the current folder. Control changes the effect from move to copy, as the second
    // record shows.
    DropOn(D("data/a"), Qt::ControlModifier);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].Folder, D("data/c"));
    EXPECT_EQ(drops[0].Effect, Qt::MoveAction);
    EXPECT_EQ(drops[0].Urls, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/pictures/p.jpg"))});
    EXPECT_EQ(drops[1].Folder, D("data/a"));
    EXPECT_EQ(drops[1].Effect, Qt::CopyAction);
    // The drag state also learns where the drop ended: the tree as the target, with a folder as
    // its kind.
    EXPECT_EQ(host.Drag.DropTarget, frame->TreeView);
    EXPECT_EQ(host.Drag.TargetKind, TDragKind::Folder);

    // From another program: not onto the folder it would come back to.
    drops.clear();
    // With no source left, the drag counts as coming from outside.
    host.Drag.Clear();
    DropOn(D("data/a"));
    // data is the parent of the current folder data/a, so both of these drops are refused, while
    // the child data/a/b below is accepted.
    DropOn(D("data"));
    EXPECT_TRUE(drops.empty());
    DropOn(D("data/a/b"));
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].Folder, D("data/a/b"));
}

TEST_F(ShellTreeSafe, DeleteKeyTrashesThePlainCurrentFolderOnly)
{
    // The drive's node is fixed, so Delete must not even ask.
    frame->SelectFolder(disk, false, true);
    ASSERT_TRUE(frame->CurrentNode()->Data.Fixed);
    PressDelete();
    EXPECT_TRUE(asked.isEmpty());

    frame->SelectFolder(D("data/a"), false, true);
    // Answering No keeps the folder, though the question has been put once.
    answer = mrNo;
    PressDelete();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(QFileInfo(D("data/a")).isDir());

    answer = mrYes;
    PressDelete();
    EXPECT_FALSE(QFileInfo::exists(D("data/a")));
    // The full list of calls: first the notice of changed folders, then the move to the parent, as
    // the current folder no longer exists. Neither of the earlier key presses added a call.
    EXPECT_EQ(host.Calls,
              (QStringList{QStringLiteral("FoldersChanged 1"), QStringLiteral("OpenFolder %1  1").arg(D("data"))}));
}

TEST_F(ShellTreeSafe, ContextMenuActsOnTheCurrentFolder)
{
    TPicaView view;
    view.AddGroup(QStringLiteral("2024"));
    frame->SetView(&view);
    frame->SelectFolder(D("data/c"), false, true);
    TForderPopupMenu *menu = frame->Menu();
    EXPECT_EQ(menu->Tag, 1);
    // The popup handler is called directly with a point inside the current row, in viewport
    // coordinates like visualItemRect.
    frame->TreeViewContextPopup(frame->TreeView->visualItemRect(frame->TreeView->currentItem()).center());
    // The menu must be pointed at the folder before it appears, since its actions work on
    // FolderPath.
    EXPECT_EQ(menu->FolderPath, D("data/c"));
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(menu->miDelete->isVisible());
    EXPECT_FALSE(menu->miExpand->isVisible());
    menu->close();
}

TEST_F(ShellTreeSafe, PictureOfTheTreeWithItsFolderMenu)
{
    // data/c is made a favourite before the menu opens, so the picture shows the menu for a
    // favourite folder.
    host.Favorites = {D("data/c")};
    frame->SelectFolder(D("data/c"), true, true);
    QApplication::processEvents();
    TForderPopupMenu *menu = frame->Menu();
    const QRect item = frame->TreeView->visualItemRect(frame->TreeView->currentItem());
    frame->TreeViewContextPopup(item.center());
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());

    // The menu is a window of its own and isn't part of the frame's grab, so the two are taken
    // separately and put together below.
    const QPixmap tree = frame->grab();
    const QPixmap shown = menu->grab();
    // The row's centre is in viewport coordinates and is mapped to the frame, then shifted by 4
    // pixels each way to place the menu.
    const QPoint at = frame->TreeView->viewport()->mapTo(frame.get(), item.center()) + QPoint(4, 4);
    // The picture grows where the menu sticks out: with a tree 280 wide, a menu 200 wide placed at
    // x = 120 needs max(280, 320) = 320.
    QImage picture(std::max(tree.width(), at.x() + shown.width()), std::max(tree.height(), at.y() + shown.height()),
                   QImage::Format_RGB32);
    picture.fill(QColor(236, 236, 236));
    {
        // The inner block ends the painter before the image is saved.
        QPainter p(&picture);
        p.drawPixmap(0, 0, tree);
        p.drawPixmap(at, shown);
    }
    menu->close();
    EXPECT_TRUE(picture.save(PictureFolder() + QStringLiteral("/shell_tree_folder_menu.png")));
}
