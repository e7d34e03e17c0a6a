/*
 * Drives the category windows against a catalogue holding three categories and checks both what
 * the tree shows and what the database holds afterwards. A shared fixture adds the categories
 * before each of its tests. A test then builds a frame or dialog on the fixture's connection,
 * selects a node and runs a command, a key press or a drop. Commands that open a window block
 * until it is answered, so the answer is set up first through the helpers. One test stands apart
 * from the fixture and covers the icon dialog's file filters and preview.
 */
#include "browser/widgets/VirtualFolders.h"
#include "browser/widgets/CategoryTreeWidget.h"
#include "browser/widgets/ChangeIconDlg.h"
#include "browser/widgets/SetCategory.h"
#include "database/ScannerTestSupport.h"
#include "shared/MultiLang.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/vqz_messages.h"
#include "support/ModalDialog.h"
#include "support/ShippedTexts.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Types the name into the input box and answers OK (or Cancel).
void AnswerName(const QString &name, bool ok = true)
{
    test::WhenOpen<TfmEditBox>([name, ok](TfmEditBox *box) {
        box->Edit->setText(name);
        (ok ? box->btnOk : box->btnCancel)->click();
    });
}

// Notes the message's text and presses its button of that result.
void AnswerMessage(QString *text, int result)
{
    // The text is written through the pointer when the message opens, so the caller's string must
    // still be alive then.
    test::WhenOpen<TZdMessage>([text, result](TZdMessage *message) {
        *text = message->TextLabel()->text();
        message->done(result);
    });
}

// Stored paths start with the language key of the root, not with its translated caption "My
// albums" that the tree shows. P("Trips/Sea") gives "cap_my_albums/Trips/Sea".
QString P(const char *below)
{
    return QStringLiteral("cap_my_albums/") + QString::fromUtf8(below);
}

// The iterator also visits items under closed nodes, so the result shows which items have been
// created, not which are visible. It takes a non-const tree, hence the cast.
QStringList ItemTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        texts.append((*it)->text(0));
    return texts;
}

class CategoryWindows : public ::testing::Test
{
protected:
    // Three rows are the starting point the later counts build on: a refused or cancelled command
    // leaves 3, a deletion leaves 2.
    void SetUp() override
    {
        TDataBaseHelper h = db.Helper();
        trips = h.AddVirtualFolder(0, QStringLiteral("Trips"), P("Trips"));
        sea = h.AddVirtualFolder(trips, QStringLiteral("Sea"), P("Trips/Sea"));
        best = h.AddVirtualFolder(0, QStringLiteral("Best"), P("Best"));
    }

    int CategoryCount() { return static_cast<int>(db.Int("SELECT COUNT(*) FROM VIRTUALFOLDERS")); }

    // Must stay declared before m_lang, whose initializer already uses this catalogue's context.
    TCatalogueFixture db;
    TMultiLangObj &m_lang = test::ShippedEnglish(db.Context().Language());
    int trips = 0, sea = 0, best = 0;
};

} // namespace

TEST_F(CategoryWindows, TheTreeShowsTheRootOpenAndReadsChildrenWhenANodeOpens)
{
    TFrVirtualFolders frame(nullptr, &db.Connection());
    EXPECT_EQ(ItemTexts(frame.VST),
              (QStringList{QStringLiteral("My albums"), QStringLiteral("Trips"), QStringLiteral("Best")}));
    QTreeWidgetItem *tripsItem = frame.ItemOf(frame.Tree().FindById(trips));
    ASSERT_NE(tripsItem, nullptr);
    // Trips has no child items yet, so only the forced indicator lets the user see that it can be
    // opened.
    EXPECT_EQ(tripsItem->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    tripsItem->setExpanded(true);
    EXPECT_EQ(ItemTexts(frame.VST).size(), 4);
    EXPECT_EQ(tripsItem->child(0)->text(0), QStringLiteral("Sea"));

    // Connected after the frame is built and Trips is opened, so the count covers the selection
    // alone.
    int changes = 0;
    QObject::connect(&frame, &TFrVirtualFolders::OnCategoryChange, [&changes] { ++changes; });
    frame.VST->setCurrentItem(tripsItem->child(0));
    ASSERT_EQ(changes, 1);
    EXPECT_EQ(frame.CurrentPath(), P("Trips/Sea"));
    // Closing a node whose child is current makes the node current.
    tripsItem->setExpanded(false);
    EXPECT_EQ(frame.CurrentNode()->ID, trips);
    EXPECT_EQ(frame.VST->currentItem()->text(0), QStringLiteral("Trips"));

    // Trips is closed again at this point, so the path has to lead to a node under a collapsed
    // parent.
    frame.SelectPath(P("Trips/Sea"));
    EXPECT_EQ(frame.VST->currentItem()->text(0), QStringLiteral("Sea"));
}

TEST_F(CategoryWindows, AddAsksForANameAndRefusesABadOneWithAMessage)
{
    TFrVirtualFolders frame(nullptr, &db.Connection());
    int changed = 0;
    QObject::connect(&frame, &TFrVirtualFolders::CategoriesChanged, [&changed] { ++changed; });

    AnswerName(QStringLiteral("Travel"), false);
    frame.EditCategory(1);
    EXPECT_EQ(CategoryCount(), 3);

    QString message;
    // The answer to the message is set up inside the box's own handler, before OK is clicked,
    // because the message opens during that click while the box is still on screen.
    test::WhenOpen<TfmEditBox>([&message](TfmEditBox *box) {
        box->Edit->setText(QStringLiteral("Best"));
        AnswerMessage(&message, mrOk);
        box->btnOk->click();
    });
    frame.EditCategory(1);
    EXPECT_EQ(message, QStringLiteral("A category of this name exists here already."));
    EXPECT_EQ(CategoryCount(), 3);
    EXPECT_EQ(changed, 0);

    // The blanks around the name are dropped before it is stored: the category is found under the
    // path that ends in "Travel".
    AnswerName(QStringLiteral(" Travel "));
    frame.EditCategory(1);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(db.Helper().GetVirtualFolderByPath(P("Travel")).ParentId, 0);
    EXPECT_EQ(frame.VST->currentItem()->text(0), QStringLiteral("Travel"));

    AnswerName(QStringLiteral("Lisbon"));
    frame.EditCategory(3); // rename the new current category
    EXPECT_EQ(db.Helper().GetVirtualFolderPath(frame.CurrentNode()->ID), P("Lisbon"));
    EXPECT_EQ(frame.VST->currentItem()->text(0), QStringLiteral("Lisbon"));
}

TEST_F(CategoryWindows, DeleteRefusesTheRootAndAsksBeforeItDeletes)
{
    TFrVirtualFolders frame(nullptr, &db.Connection());
    QString message;
    // Nothing has been selected in the new frame, so the command meets the root as the current
    // category.
    AnswerMessage(&message, mrOk);
    frame.EditCategory(2);
    EXPECT_EQ(message, QStringLiteral("The root of the albums cannot be deleted."));

    frame.VST->setCurrentItem(frame.ItemOf(frame.Tree().FindById(best)));
    AnswerMessage(&message, mrCancel);
    frame.EditCategory(2);
    EXPECT_EQ(message, QStringLiteral("Delete the category:\nBest"));
    EXPECT_EQ(CategoryCount(), 3);

    // The Delete key runs the same command.
    AnswerMessage(&message, mrOk);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(frame.VST, &del);
    EXPECT_EQ(CategoryCount(), 2);
    // With Best gone, the selection moves to Trips, the sibling before it, so that a category
    // stays current.
    EXPECT_EQ(frame.VST->currentItem()->text(0), QStringLiteral("Trips"));
}

TEST_F(CategoryWindows, ACategoryDraggedOverItselfOrItsSubtreeIsRefused)
{
    TFrVirtualFolders frame(nullptr, &db.Connection());
    // Children are read only when their parent opens. Going to Sea first makes its node exist, so
    // the cases below can use it as a target; Best is then made current instead.
    frame.SelectPath(P("Trips/Sea"));
    frame.VST->setCurrentItem(frame.ItemOf(frame.Tree().FindById(best)));
    struct TCase
    {
        int Dragged;
        int Target;
        bool Accepted;
    };
    // Sea over Trips is accepted although Trips is already its parent; only the category itself
    // and nodes below it are refused. Target 0 is the root.
    const std::vector<TCase> cases = {
        {trips, sea, false}, {trips, trips, false}, {sea, trips, true}, {sea, 0, true}, {trips, best, true},
    };
    for (const TCase &c : cases) {
        QMimeData data;
        data.setData(QString::fromLatin1(TFrVirtualFolders::k_CategoryMimeType), QByteArray::number(c.Dragged));
        // The drag offers copy as well as move, so the check on the drop action shows that the
        // tree itself settles on a move.
        QDragMoveEvent event(QPoint(1, 1), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        frame.VST->DragOver(&event, frame.ItemOf(frame.Tree().FindById(c.Target)));
        EXPECT_EQ(event.isAccepted(), c.Accepted) << c.Dragged << " over " << c.Target;
        if (c.Accepted) {
            EXPECT_EQ(event.dropAction(), Qt::MoveAction);
        }
    }

    // Dropped files go into the category under the drop point.
    const qint64 item = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg"));
    // The file already has a row in the catalogue, and the drop is expected to link that row to
    // Sea, the node passed in, rather than to the current category Best.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/a.jpg"))});
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    frame.VST->DragDrop(&drop, frame.ItemOf(frame.Tree().FindById(sea)));
    EXPECT_TRUE(db.Helper().IsItemInVirtualFolder(sea, static_cast<int>(item)));
    EXPECT_EQ(frame.CurrentNode()->ID, sea);
}

TEST_F(CategoryWindows, SetCategoryOffersOkOnlyForACategoryAndFillsEveryChosenOne)
{
    std::vector<int> items;
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
        items.push_back(static_cast<int>(db.AddRow(QStringLiteral("/p/"), QString::fromLatin1(name))));
    TfmSetCategory dialog(nullptr, &db.Connection());
    for (const int item : items)
        dialog.ItemIds.Add(item, QString(), 0, false);
    dialog.show();
    // A new dialog stands on the root, which is no category to file pictures under.
    EXPECT_FALSE(dialog.BtnOk->isEnabled());

    TFrVirtualFolders *frame = dialog.FrVirtualFolders1;
    frame->VST->setCurrentItem(frame->ItemOf(frame->Tree().FindById(best)));
    EXPECT_TRUE(dialog.BtnOk->isEnabled());
    // Adds Trips to the selection while Best stays the current item. The IDs come back as Best,
    // Trips, although Trips stands first in the tree.
    frame->ItemOf(frame->Tree().FindById(trips))->setSelected(true);
    EXPECT_EQ(frame->SelectedIds(), (QList<int>{best, trips}));

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &enter);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.CategoryIds.Count(), 2);
    EXPECT_EQ(dialog.CategoryIds.GetId(0), best);
    // Three pictures in two categories make 3 * 2 = 6 links.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM VIRTUALARCHIV"), 6);
}

TEST(ChangeIcon, TheFilterListsEveryImageTypeAndThePreviewIsFramed)
{
    // The filter is a flat list of label and pattern pairs, so 44 parts make the 22 entries of the
    // file dialog, and part 3 is the pattern of the second pair.
    const QStringList parts = TChangeIcon::GetDefaultFilter().split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 44);
    EXPECT_EQ(parts.at(3), QStringLiteral("*.*"));
    EXPECT_EQ(TChangeIcon::FileDialogFilters().size(), 22);
    EXPECT_EQ(TChangeIcon::FileDialogFilters().at(3), QStringLiteral("JPEG (*.jpg *.jpeg)"));

    const QString file = test::MakeTempFolder(QStringLiteral("preview")) + QStringLiteral("/wide.jpg");
    ASSERT_TRUE(test::WriteFile(file, test::MakeJpeg(400, 200)));
    const QImage preview = TChangeIcon::MakePreview(file, 105, Qt::gray);
    ASSERT_EQ(preview.size(), QSize(105, 105));
    // Down the middle: the form's colour above the wide picture, then its frame.
    int y = 0;
    // A 400 x 200 picture fitted to a width of 105 is about 52 high, which leaves some 26 rows
    // above it when centred. The bound on y is tested first, so no pixel outside the image is
    // read.
    while (y < 105 && preview.pixelColor(50, y) == QColor(Qt::gray))
        ++y;
    EXPECT_GT(y, 20);
    EXPECT_EQ(preview.pixelColor(50, y), QColor(0x89, 0xC0, 0xED));
    EXPECT_TRUE(TChangeIcon::MakePreview(file + QStringLiteral(".missing"), 105, Qt::gray).isNull());
}

TEST_F(CategoryWindows, EveryTextTheCategoryWindowsShowIsInTheShippedLanguage)
{
    const char *keys[] = {
        "cap_my_albums",
        "cap_add_category",
        "ALS_DELETE",
        "cap_changeicon",
        "ALS_EDIT",
        "cap_create_category",
        "cap_edit_category",
        "mess_delete_root_category",
        "mess_delete_virtual_folder_err",
        "mess_delete_question",
        "mess_category_name_invalid",
        "mess_category_name_exists",
        "mess_category_into_itself",
        "cap_pathtoimage",
        "hint_select_folder",
        "hint_path",
        "hint_cancel",
        "cap_virt_folders",
        "ALS_FRM_CLOSE",
        "ALS_OK",
        "ALS_FRM_CANCEL",
        "mess_file_not_supported",
        "ALS_ALL_SUPPORTED",
        "ALS_ALL_FILES",
    };
    // A key that comes back as its own text counts as missing from the shipped language.
    for (const char *key : keys)
        EXPECT_NE(m_lang.GetTextW(QString::fromLatin1(key)), QString::fromLatin1(key)) << key;
}
