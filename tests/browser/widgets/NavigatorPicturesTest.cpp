// Renders the rating tree, the date tree with an open year and the search
// form with a few criteria a user might choose, in every colour scheme, to
// PNG files under <build>/pictures.
#include "../NavigatorTestSupport.h"
#include "browser/widgets/FrDateTree.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FrSearch.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "support/TestEnvironment.h"

#include "support/ShippedTexts.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test::navigators;

namespace {

// Each test runs once per colour scheme, with the scheme number as its parameter. The scheme
// member is declared before the catalogue, so it is set up first and goes away last, after the
// widgets a test builds.
class NavigatorPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam()};
    void SetUp() override
    {
        // The default locale decides the month names in the date tree; fixing it keeps the
        // pictures independent of the machine's settings. It stays set for the rest of the
        // process.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        // A few years of a family's photographs.
        const struct
        {
            int Year, Month, Count;
        } shots[] = {{2019, 8, 3}, {2020, 12, 2}, {2021, 4, 5}, {2021, 7, 12}, {2021, 12, 4}, {2022, 6, 7}};
        // Runs on across the months, so the 33 rows are named IMG_1.JPG to IMG_33.JPG with no name
        // used twice.
        int n = 0;
        for (const auto &s : shots)
            for (int i = 0; i < s.Count; ++i) {
                const QByteArray name = QByteArray("IMG_") + QByteArray::number(++n) + ".JPG";
                // The day is 1 + i, so a month with 12 shots fills days 1 to 12; a Count above 28
                // could give a day the month lacks.
                AddRow(db, {name.constData(), DateTime::Encode(s.Year, s.Month, 1 + i, 10), 0, 3000000, ".JPG", "",
                            i % 2 ? "Canon EOS 80D" : "Pixel 6"});
            }
    }
    // The frame as a navigator page shows it.
    template <class TFrame> void Show(QWidget &form, TFrame *frame, QSize size)
    {
        auto *layout = new QVBoxLayout(&form);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(frame);
        form.resize(size);
        ApplyDesign(&form);
        form.show();
    }

    TCatalogueFixture db{TCatalogueFixture::TContext::Existing};
};

} // namespace

TEST_P(NavigatorPictures, Ratings)
{
    QWidget form;
    auto *frame = new TfrRatings(&form);
    Show(form, frame, QSize(220, 200));
    // Row 4 is rating 5. setSelected() adds it to the starting selection and leaves the current
    // node alone.
    frame->VSTRating->topLevelItem(4)->setSelected(true);
    EXPECT_TRUE(
        test::SaveWidgetPicture(form, QStringLiteral("navigator_ratings_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(NavigatorPictures, DateTree)
{
    QWidget form;
    auto *frame = new TfrDateTree(&form, &db.Connection());
    Show(form, frame, QSize(220, 260));
    frame->Reload();
    // Opening 2021 creates its month nodes, so this has to come before child(1), which is July:
    // the months are April, July, December.
    frame->VST->topLevelItem(2)->setExpanded(true);
    frame->VST->setCurrentItem(frame->VST->topLevelItem(2)->child(1));
    EXPECT_TRUE(test::SaveWidgetPicture(form, QStringLiteral("navigator_dates_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(NavigatorPictures, Search)
{
    QWidget form;
    auto *frame = new TfrSearch(&form, &db.Connection());
    Show(form, frame, QSize(240, 520));
    frame->EdFileName->setText(QStringLiteral("IMG_"));
    frame->miFileSize->trigger();
    frame->miCameramodel->trigger();
    frame->cbCameraModel->setCurrentText(QStringLiteral("Canon"));
    frame->rbOR->setChecked(true);
    EXPECT_TRUE(test::SaveWidgetPicture(form, QStringLiteral("navigator_search_%1").arg(test::SchemeName(GetParam()))));

    // popup() returns at once, so the open menu can be drawn. It is a window of its own and would
    // not appear in a picture of the form.
    frame->MainMenu->popup(form.mapToGlobal(QPoint(20, 40)));
    EXPECT_TRUE(test::SaveWidgetPicture(*frame->MainMenu,
                                        QStringLiteral("navigator_search_menu_%1").arg(test::SchemeName(GetParam()))));
    frame->MainMenu->hide();
}

INSTANTIATE_TEST_SUITE_P(Schemes, NavigatorPictures, ::testing::Values(0, 1, 2, 3));
