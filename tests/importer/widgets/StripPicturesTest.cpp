// Renders the importer's strip (folder groups and series groups, checked and
// unchecked pictures, a picture without thumbnail, a selected and a turned
// one) in two colour schemes to PNG files under <build>/pictures.
#include "importer/widgets/StripView.h"

#include "database/CatalogueTestSupport.h"
#include "importer/StripTestSupport.h"
#include "shared/widgets/img_collection.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include "support/TestEnvironment.h"

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// A landscape or portrait photo with a sky, a sun and a hill.
QByteArray Photo(int seed)
{
    // Every fourth photo is a portrait one. For the seeds 0 to 10 used below, these are 3 and 7.
    const QSize size = seed % 4 == 3 ? QSize(300, 400) : QSize(400, 300);
    QImage picture(size, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, size.height());
    // Multiplying the seed moves neighbouring photos far apart in hue, and the modulo keeps it
    // below 360: seed 9 gives 369, which becomes 9.
    sky.setColorAt(0, QColor::fromHsv((seed * 41) % 360, 90, 240));
    sky.setColorAt(1, QColor::fromHsv((seed * 41 + 30) % 360, 150, 150));
    p.fillRect(picture.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 180));
    p.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 4), 30, 30);
    p.setBrush(QColor::fromHsv((seed * 67 + 90) % 360, 160, 110));
    // The hill's centre lies on the bottom edge, so only its upper half shows. At 400 x 300 that
    // is an ellipse around (133, 300) with radii of 266 and 150.
    p.drawEllipse(QPoint(size.width() / 3, size.height()), size.width() * 2 / 3, size.height() / 2);
    // Painting has to be finished before the image is encoded.
    p.end();
    return TJpegCodec::Encode(picture, 90);
}

class StripPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam(), dvImporter};
};

} // namespace

TEST_P(StripPictures, Strip)
{
    const QString card = MakeTempFolder(QStringLiteral("card")) + QStringLiteral("/DCIM");
    const QString catalogue = NewCatalogue(MakeTempFolder(QStringLiteral("catalogue")));
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // Created without a parent: addWidget makes it a child of the form, which then deletes it.
    auto *strip = new TStripView;
    layout->addWidget(strip);
    form.resize(720, 560);
    strip->SetOptions(opFocusOnEnter);
    // The form is shown only after the wait below, so loading must not depend on which items are
    // visible.
    strip->SetLoadAllImages(true);
    strip->SetDatabaseFile(catalogue);
    strip->SetThumbSize(130);

    struct Group
    {
        const char *caption;
        const char *folder; // empty: a series group
        int count;
    } groups[] = {{"100CANON", "100CANON", 4}, {"2024-06-01 Lake", "", 5}, {"101CANON", "101CANON", 2}};
    // The seed runs on across the groups. It gives unique names from IMG_4100 to IMG_4110 and
    // equals the item's index in the vector below.
    int seed = 0;
    std::vector<TStripItemDataObj *> items;
    for (const Group &g : groups) {
        const QString folder = card + QLatin1Char('/') + (*g.folder ? g.folder : "series");
        auto data = std::make_unique<TStripGroupDataObj>();
        data->Caption = g.caption;
        // A series group has no folder of its own and carries a text here, although its files are
        // written to a real folder.
        data->Path = *g.folder ? folder : QStringLiteral("Files scanned");
        TStripGroupDataObj *group = strip->AddGroup(std::move(data), false, true);
        for (int i = 0; i < g.count; ++i, ++seed) {
            const QString path = folder + QStringLiteral("/IMG_%1.JPG").arg(4100 + seed);
            // One file in the middle cannot be read as a picture.
            WriteTestFile(path, seed == 6 ? QByteArray("not a picture") : Photo(seed));
            auto item = std::make_unique<TStripItemDataObj>();
            item->Path = path;
            item->DestName = QFileInfo(path).fileName();
            // Dates count in days, so the first picture is at noon and each next one an hour
            // later. The last, seed 10, is at 22:00 of the same day.
            item->Date = 45444.5 + seed / 24.0;
            // The strip takes over the item. The vector keeps plain pointers, which serve as long
            // as the strip holds these items.
            items.push_back(strip->AddItem(group, std::move(item), false, true));
        }
    }
    // The unreadable file must be reported as loaded too, or this wait would fail.
    ASSERT_TRUE(SpinUntil([&] {
        for (const TStripItemDataObj *item : items)
            if (!item->Loaded)
                return false;
        return true;
    }));
    // New pictures are checked; the copied ones are not.
    for (int i : {1, 2, 8})
        strip->SetChecked(items[static_cast<size_t>(i)], false);
    // This is the first picture of the series group, turned after the loader has reported on it.
    items[4]->Orientation = 2;
    ApplyDesign(&form);
    form.show();
    // The selection covers two groups: the second picture of the series and the first one of the
    // last folder.
    strip->SetSelected(strip->GridItem(items[5]), true);
    strip->SetSelected(strip->GridItem(items[9]), true);
    const QString path =
        PictureFolder() + QStringLiteral("/strip_%1.png").arg(GetParam() == csSilver ? "silver" : "olive");
    const QPixmap shot = form.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(path));
}

INSTANTIATE_TEST_SUITE_P(Schemes, StripPictures, ::testing::Values(int(csSilver), int(csOlive)));
