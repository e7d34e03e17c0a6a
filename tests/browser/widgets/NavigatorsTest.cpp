/*
 * Drives the rating tree, the date tree and the search form through their own widgets and checks
 * the view requests they send. A test hooks a recorder to the frame's signal, changes the
 * selection by mouse events, the selection model or a button, then looks at the last request.
 * Rating requests are compared by their key; date and search requests by the file names their
 * statement finds in a small catalogue. The date tests call Reload before they fetch year nodes
 * and open a year before they fetch its months, since a closed year has none.
 */
#include "../NavigatorTestSupport.h"
#include "browser/widgets/FrDateTree.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FrSearch.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDragMoveEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <vector>

using namespace korvane;
using namespace korvane::test::navigators;

namespace {

// Keeps every view request a navigator sends.
template <class TFrame, class TSignal> std::vector<TViewRequest> *Record(TFrame &frame, TSignal signal)
{
    // Lives on the heap because both lambdas outlast this call; the frame's destroyed signal frees
    // it, so the pointer is good only while the frame lives. Requests sent before Record are
    // missed, so call it ahead of the action under test.
    auto *requests = new std::vector<TViewRequest>;
    QObject::connect(&frame, signal, &frame, [requests](const TViewRequest &r) { requests->push_back(r); });
    QObject::connect(&frame, &QObject::destroyed, [requests] { delete requests; });
    return requests;
}

TDateTime D(int year, int month, int day)
{
    return DateTime::Encode(year, month, day, 12);
}

// A left click on a tree node as the mouse makes it: press, then release.
void Click(QTreeWidget *tree, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Item views take mouse input on their viewport, and visualItemRect() answers in its
    // coordinates. A node inside a closed year has no rectangle to aim at, so the frame must be
    // shown and the year open.
    QWidget *viewport = tree->viewport();
    const QPointF at = tree->visualItemRect(item).center();
    const QPointF global = viewport->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(viewport, &press);
    // The buttons argument is the state after the event, hence NoButton here. The release is
    // needed: in extended selection a plain press on an already selected node changes nothing
    // until the button comes up.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(viewport, &release);
}

} // namespace

TEST(RatingFrameTest, StartsOnTheFirstNodeAndReportsTheSelection)
{
    TfrRatings frame;
    auto *requests = Record(frame, &TfrRatings::RatingSelected);
    // Rows 0 to 4 stand for ratings 1 to 5 and row 5 for Unrated, which is rating 0; so row 2 is
    // rating 3.
    EXPECT_EQ(frame.VSTRating->topLevelItemCount(), 6);
    EXPECT_EQ(frame.GetSelectedRatings(), QList<int>{1});
    EXPECT_EQ(frame.CurrentRating(), 1);

    // Ctrl-click on "Unrated", then on "3": both join the selection.
    auto *selection = frame.VSTRating->selectionModel();
    const auto index = [&](int row) { return frame.VSTRating->model()->index(row, 0); };
    selection->setCurrentIndex(index(5), QItemSelectionModel::Select);
    selection->setCurrentIndex(index(2), QItemSelectionModel::Select);
    ASSERT_EQ(requests->size(), 2u);
    // The key follows the order of the rows, not of the clicks: row 5 was added before row 2, yet
    // 0 comes last.
    EXPECT_EQ(requests->back().Key, QStringLiteral("1,3,0"));
    EXPECT_EQ(requests->back().Source, TViewRequest::vsRating);
    EXPECT_FALSE(requests->back().IsEmpty());

    // Everything deselected while the current node changes: an empty view.
    selection->setCurrentIndex(index(4), QItemSelectionModel::Clear);
    EXPECT_TRUE(requests->back().IsEmpty());
}

TEST(RatingFrameTest, ClicksShowExactlyTheSelectedRatings)
{
    TfrRatings frame;
    frame.resize(200, 300);
    frame.show();
    auto *requests = Record(frame, &TfrRatings::RatingSelected);
    QTreeWidget *tree = frame.VSTRating;
    struct TStep
    {
        int Row;
        Qt::KeyboardModifiers Modifiers;
        const char *Shown;
    } steps[] = {
        {2, Qt::NoModifier, "3"},                                           // a click: that rating alone
        {4, Qt::ControlModifier, "3,5"},                                    // Ctrl adds one
        {5, Qt::ControlModifier, "3,5,0"}, {2, Qt::ControlModifier, "5,0"}, // and takes one away
        {0, Qt::NoModifier, "1"},                                           // a plain click starts again
        {4, Qt::NoModifier, "5"},
    };
    // The steps share one tree, so each starts from the selection the one before left: Ctrl on row
    // 2 turns 3,5,0 into 5,0. Reordering them changes the expected keys.
    for (const TStep &step : steps) {
        Click(tree, tree->topLevelItem(step.Row), step.Modifiers);
        ASSERT_FALSE(requests->empty()) << step.Shown;
        EXPECT_EQ(requests->back().Key, QString::fromLatin1(step.Shown)) << step.Shown;
        EXPECT_EQ(requests->back().Key, TRatingTree::BuildRequest(frame.GetSelectedRatings()).Key) << step.Shown;
    }
}

TEST(RatingFrameTest, ADragCarriesTheCurrentRatingAndNeverLandsOnItsOwnTree)
{
    TfrRatings frame;
    frame.VSTRating->setCurrentItem(frame.VSTRating->topLevelItem(2));
    QMimeData *data = frame.VSTRating->model()->mimeData({frame.VSTRating->model()->index(2, 0)});
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(QString::fromLatin1(TfrRatings::k_RatingMimeType)), QByteArray("3"));

    // A value outside the ratings 0 to 5, so a handler that was not called fails the check below.
    int dropped = -2;
    frame.SetDropHandler([&](QDropEvent *event, int rating) {
        dropped = rating;
        event->acceptProposedAction();
    });
    // The event keeps only a pointer to the data, which the test owns; that is why data is deleted
    // last.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    frame.VSTRatingDragDrop(&drop, frame.VSTRating->topLevelItem(4));
    // The handler gets the rating of the node under the drop, 5 for row 4, not the 3 being
    // carried.
    EXPECT_EQ(dropped, 5);
    delete data;
}

TEST(DateFrameTest, ReloadExpandAndSelect)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TCatalogueFixture db;
    AddRow(db, {"a.jpg", D(2008, 3, 1)});
    AddRow(db, {"b.jpg", D(2008, 11, 1)});
    AddRow(db, {"c.jpg", D(2010, 7, 14)});
    TfrDateTree frame(nullptr, &db.Connection());
    auto *requests = Record(frame, &TfrDateTree::DateSelected);

    frame.Reload();
    ASSERT_EQ(frame.VST->topLevelItemCount(), 2);
    EXPECT_EQ(frame.VST->topLevelItem(0)->text(0), QStringLiteral("2008 (2)"));
    ASSERT_FALSE(requests->empty());
    // Nothing has been clicked yet: Reload itself selects the last year, 2010, and sends its
    // request.
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("c.jpg"));

    QTreeWidgetItem *y2008 = frame.VST->topLevelItem(0);
    y2008->setExpanded(true);
    ASSERT_EQ(y2008->childCount(), 2);
    EXPECT_EQ(y2008->child(1)->text(0), QStringLiteral("November (1)"));

    // A click on November: it alone is selected and shown.
    frame.VST->setCurrentItem(y2008->child(1));
    EXPECT_TRUE(y2008->child(1)->isSelected());
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("b.jpg"));

    // Ctrl-click on 2010 adds it.
    frame.VST->selectionModel()->setCurrentIndex(frame.VST->model()->index(1, 0), QItemSelectionModel::Select);
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("b.jpg c.jpg"));

    // The year loses its images: the next opening of the page drops it.
    db.Helper().WriteSql("UPDATE ARCHIV SET DELETED = 1 WHERE FILENAME <> 'c.jpg'", {});
    frame.Reload();
    ASSERT_EQ(frame.VST->topLevelItemCount(), 1);
    EXPECT_EQ(frame.VST->topLevelItem(0)->text(0), QStringLiteral("2010 (1)"));
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("c.jpg"));
}

TEST(DateFrameTest, AClickShowsExactlyTheClickedNode)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TCatalogueFixture db;
    AddRow(db, {"a.jpg", D(2008, 3, 1)});
    AddRow(db, {"b.jpg", D(2008, 11, 1)});
    AddRow(db, {"c.jpg", D(2010, 7, 14)});
    TfrDateTree frame(nullptr, &db.Connection());
    frame.resize(200, 300);
    frame.show();
    auto *requests = Record(frame, &TfrDateTree::DateSelected);
    // Has to follow Record, or the request for the starting selection would be lost and back()
    // would read an empty vector.
    frame.Reload();
    QTreeWidgetItem *y2008 = frame.VST->topLevelItem(0);
    QTreeWidgetItem *y2010 = frame.VST->topLevelItem(1);
    y2008->setExpanded(true);
    ASSERT_EQ(y2008->childCount(), 2);
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("c.jpg"));

    // The last year was selected at the start; a click on November replaces it.
    Click(frame.VST, y2008->child(1));
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("b.jpg"));
    EXPECT_FALSE(y2010->isSelected());
    Click(frame.VST, y2008->child(0));
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("a.jpg"));
    Click(frame.VST, y2010, Qt::ControlModifier);
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("a.jpg c.jpg"));
    // A year stands for all its months, so March and November both come back, and the plain click
    // drops 2010.
    Click(frame.VST, y2008);
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("a.jpg b.jpg"));
}

TEST(DateFrameTest, CollapsingAYearFreesItsMonths)
{
    TCatalogueFixture db;
    AddRow(db, {"a.jpg", D(2008, 3, 1)});
    TfrDateTree frame(nullptr, &db.Connection());
    frame.Reload();
    QTreeWidgetItem *year = frame.VST->topLevelItem(0);
    year->setExpanded(true);
    frame.VST->setCurrentItem(year->child(0));
    // The current node is one of the months about to be removed, so the frame has to make the year
    // current; otherwise it would refer to a node that is gone.
    year->setExpanded(false);
    EXPECT_EQ(year->childCount(), 0);
    EXPECT_EQ(frame.Tree().Current(), frame.Tree().Years()[0].get());
    year->setExpanded(true);
    EXPECT_EQ(year->childCount(), 1);
}

// The two rows differ in name, keyword and camera, so a result tells which criterion found it. db
// is declared before frame because the frame takes its connection when built and must be destroyed
// first.
class SearchFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddRow(db, {"beach.jpg", D(2008, 7, 1), 0, 100, ".JPG", "sea", "NIKON D70"});
        AddRow(db, {"forest.jpg", D(2008, 7, 1), 0, 100, ".JPG", "trees", "Canon EOS 20D"});
        frame.SetErrorReporter([this](const QString &key) { errors.append(key); });
        requests = Record(frame, &TfrSearch::SearchStarted);
    }

    TCatalogueFixture db;
    TfrSearch frame{nullptr, &db.Connection()};
    QStringList errors;
    std::vector<TViewRequest> *requests = nullptr;
};

TEST_F(SearchFrameTest, OnlyTheFileNameCriterionAtStart)
{
    // isHidden() tells whether a widget was hidden itself; isVisible() would be false for all
    // panels here, as the frame is not shown.
    EXPECT_FALSE(frame.plFileName->isHidden());
    for (QWidget *panel : {frame.plFileDate, frame.plFileSize, frame.plFileFormat, frame.plExifdate,
                           frame.plIptcKeywords, frame.plCameraModel})
        EXPECT_TRUE(panel->isHidden()) << panel->objectName().toStdString();
    EXPECT_TRUE(frame.miFileName->isChecked());
    EXPECT_TRUE(frame.rbAnd->isChecked());
    EXPECT_EQ(frame.cbFileFormat->count(), 18);
}

TEST_F(SearchFrameTest, AnEmptySearchSaysSoAndEmptiesTheView)
{
    frame.BtnStartSearch->click();
    EXPECT_EQ(errors, QStringList{QStringLiteral("mess_nothing_to_search")});
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_TRUE(requests->back().IsEmpty());
    EXPECT_EQ(requests->back().Source, TViewRequest::vsSearch);
}

TEST_F(SearchFrameTest, EnterOnTheSelectButtonStartsTheSearch)
{
    frame.EdFileName->setText(QStringLiteral("BEACH"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.BtnSelect, &enter);
    ASSERT_EQ(requests->size(), 1u);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(FileNames(db, requests->back().Statement), QStringLiteral("beach.jpg"));
}

TEST_F(SearchFrameTest, ChosenCriteriaTakePartAndClosedOnesLeave)
{
    // The frame was built before SetUp added its rows, so the two cameras must be read later than
    // the constructor.
    frame.miCameramodel->trigger();
    EXPECT_FALSE(frame.plCameraModel->isHidden());
    EXPECT_TRUE(frame.miCameramodel->isChecked());
    // The camera list is the catalogue's cameras, sorted.
    ASSERT_EQ(frame.cbCameraModel->count(), 2);
    EXPECT_EQ(frame.cbCameraModel->itemText(0), QStringLiteral("Canon EOS 20D"));

    // With OR, beach finds one row and canon the other; joined by And, no row would match both.
    frame.rbOR->setChecked(true);
    frame.EdFileName->setText(QStringLiteral("beach"));
    frame.cbCameraModel->setCurrentText(QStringLiteral("canon"));
    EXPECT_EQ(FileNames(db, frame.BuildCondition()), QStringLiteral("beach.jpg forest.jpg"));

    // The file name panel's close button: only the camera is left.
    frame.plFileName->findChild<QToolButton *>()->click();
    EXPECT_TRUE(frame.plFileName->isHidden());
    EXPECT_FALSE(frame.miFileName->isChecked());
    EXPECT_EQ(FileNames(db, frame.BuildCondition()), QStringLiteral("forest.jpg"));

    // Choosing it again brings it back with its text.
    frame.miFileName->trigger();
    EXPECT_FALSE(frame.plFileName->isHidden());
    EXPECT_EQ(FileNames(db, frame.BuildCondition()), QStringLiteral("beach.jpg forest.jpg"));
}

TEST_F(SearchFrameTest, PresetsEndNow)
{
    const QDateTime before = QDateTime::currentDateTime();
    // true sets the Exif dates, false the file dates.
    frame.ApplyDatePreset(true, TfrSearch::prLastWeek);
    frame.ApplyDatePreset(false, TfrSearch::prLast24Hours);
    // The end is set after before was taken, so the two differ by the running time; a minute each
    // way leaves room for a slow run and for rounding.
    EXPECT_GE(frame.dtpExifEndDate->dateTime().secsTo(before), -60);
    EXPECT_LE(frame.dtpExifEndDate->dateTime().secsTo(before), 60);
    EXPECT_EQ(frame.dtpExifBegDate->dateTime().daysTo(frame.dtpExifEndDate->dateTime()), 7);
    EXPECT_NEAR(frame.dtpBegDate->dateTime().secsTo(frame.dtpEndDate->dateTime()), 24 * 3600, 60);
}
