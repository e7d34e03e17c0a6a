// The hint under the Copy button, rendered to <build>/pictures in two colour
// schemes.
#include "importer/widgets/CopyBalloon.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The parameter is the colour scheme. The member applies it while the fixture is built, so it is
// in place before the test body makes the balloon.
class CopyBalloonPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam(), dvImporter};
};

} // namespace

TEST_P(CopyBalloonPictures, Balloon)
{
    QWidget owner;
    TCopyBalloon balloon(&owner);
    balloon.SetTitle(MultiLangObj->GetTextW(QStringLiteral("IMP_COPY_BalloonTitle")));
    balloon.SetText(QStringLiteral("12 pictures marked (48 MB), to be copied to '/home/ann/Pictures/2026-12-17'"));
    balloon.ShowAt(QPoint(400, 300));
    QApplication::processEvents();
    // The y of the point given to ShowAt becomes the balloon's top edge: 300 in, 300 out.
    EXPECT_EQ(balloon.geometry().top(), 300);
    // The scheme goes into the file name so that the second run does not overwrite the first
    // picture. A value other than csBlue is named silver.
    const QString scheme = GetParam() == csBlue ? QStringLiteral("blue") : QStringLiteral("silver");
    const QPixmap shot = balloon.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(
        shot.save(test::PictureFolder() + QStringLiteral("/importer_copyballoon_") + scheme + QStringLiteral(".png")));
}

INSTANTIATE_TEST_SUITE_P(Schemes, CopyBalloonPictures, ::testing::Values(int(csBlue), int(csSilver)));
