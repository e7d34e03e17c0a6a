// Renders the filter bar with each criterion's panel open, as a user sets it
// up, and its menu, in every colour scheme, to PNG files under <build>/pictures.
#include "browser/FakeFilterList.h"
#include "browser/widgets/FilterBar.h"
#include "database/ScannerTestSupport.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "support/TestEnvironment.h"

#include "support/ShippedTexts.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Each run gets one scheme number. Members are made in the order they stand, so m_scheme exists
// before the catalogue and before any widget, and it is destroyed last.
class FilterBarPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam()};
    void SetUp() override
    {
        // The camera selector is filled from the catalogue when its criterion is first chosen, so
        // the three cameras must be stored before the test body runs.
        TDataBaseObj w(&db.Connection());
        for (const char *camera : {"Canon EOS 80D", "FUJIFILM X-T3", "NIKON D750"}) {
            const qint64 id = db.AddRow(QStringLiteral("/p"), QString::fromLatin1(camera) + QStringLiteral(".jpg"));
            w.WriteSql("UPDATE ARCHIV SET CAMERA = :C WHERE ID = :ID",
                       {{":C", QString::fromLatin1(camera)}, {":ID", id}});
        }
    }
    TCatalogueFixture db{TCatalogueFixture::TContext::Existing};
    test::TFakeList list;
};

} // namespace

TEST_P(FilterBarPictures, Panels)
{
    QWidget view;
    auto *layout = new QVBoxLayout(&view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolBar = new QToolBar(&view);
    toolBar->addAction(QStringLiteral("Grouping"));
    layout->addWidget(toolBar);
    // Given the tool bar, the filter bar puts its button there, while the panels stay in the bar
    // itself.
    auto *bar = new TFilterBar(&list, &view, toolBar, &db.Connection());
    layout->addWidget(bar);
    auto *rest = new QLabel(&view); // where the thumbnails go
    rest->setMinimumHeight(40);
    layout->addWidget(rest, 1);
    view.resize(760, 110);
    ApplyDesign(&view);
    bar->Localize();
    // Made after the window took its look; the values below are set before
    // any criterion is chosen.
    bar->BuildPanels();
    bar->EdFileName->setText(QStringLiteral("IMG_"));
    bar->edKeyWord1->setText(QStringLiteral("beach"));
    bar->edKeyWord2->setText(QStringLiteral("sunset"));
    bar->cbCond1->setCurrentIndex(1);
    bar->cvRatingVal->setCurrentIndex(3);
    bar->EdDate->setText(QStringLiteral("2"));
    bar->cbDate->setCurrentIndex(duWeeks);
    bar->EdFileSize->setText(QStringLiteral("500"));
    bar->cbFileSize->setCurrentIndex(0);

    const struct
    {
        QAction *Entry;
        const char *Name;
    } panels[] = {
        {bar->miFilterFileName, "name"}, {bar->miFilterKeyWords, "keywords"},     {bar->miFilterRating, "rating"},
        {bar->miFilterDate, "date"},     {bar->miFilterCamera, "camera"},         {bar->miFilterType, "type"},
        {bar->miFilterSize, "size"},     {bar->miFilterDuplicates, "duplicates"},
    };
    for (const auto &p : panels) {
        // Opens this criterion's panel and closes the previous one. No update button is pressed,
        // so the values set above are shown but not applied to the list.
        p.Entry->trigger();
        view.show();
        // EXPECT rather than ASSERT, so one picture that cannot be written does not stop the rest.
        // The panel's name goes into the file name, which keeps the pictures of one scheme apart.
        EXPECT_TRUE(test::SaveWidgetPicture(
            view, QStringLiteral("FilterBar_%1_%2")
                      .arg(QString::fromLatin1(p.Name), QString::fromLatin1(test::SchemeName(GetParam())))))
            << p.Name;
    }
    // The loop ends on the duplicates panel, so the date panel has to be opened again. Mode 1 then
    // swaps the count and unit for two pickers, which get fixed dates to keep the picture the same
    // from day to day.
    bar->miFilterDate->trigger();
    bar->cbExifDate->setCurrentIndex(1);
    bar->seExifDate1->setDateTime(QDateTime(QDate(2023, 7, 1), QTime(0, 0)));
    bar->seExifDate2->setDateTime(QDateTime(QDate(2023, 7, 31), QTime(23, 59)));
    EXPECT_TRUE(test::SaveWidgetPicture(
        view, QStringLiteral("FilterBar_between_%1").arg(QString::fromLatin1(test::SchemeName(GetParam())))));

    bar->pmFilter->adjustSize();
    EXPECT_TRUE(test::SaveWidgetPicture(
        *bar->pmFilter, QStringLiteral("FilterBar_menu_%1").arg(QString::fromLatin1(test::SchemeName(GetParam())))));
}

// Range leaves out its end, so the schemes run are 0, 1, 2 and 3.
INSTANTIATE_TEST_SUITE_P(Schemes, FilterBarPictures, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return std::string(test::SchemeName(info.param));
                         });
