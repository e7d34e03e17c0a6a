// Renders the gauge window of a move into a safe, as the user sees it half
// way through, to <build>/pictures/safe_move_gouge.png.
#include "browser/widgets/GougeForm.h"
#include "database/SafeMover.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/zqSync.h"
#include "support/ShippedTexts.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace korvane;

TEST(SafeMovePictures, GaugeHalfWay)
{
    test::TShippedTexts texts(nullptr, std::make_unique<TProgramDesign>());
    const TMultiLangObj &lang = texts.Language();
    {
        auto *gouge = new TfmGouge;
        // Set before the bar is advanced: the loop below takes 8 of 20 steps, which fills 40
        // percent.
        gouge->SetMax(20);
        gouge->show();
        for (int i = 0; i < 8; ++i)
            gouge->GaugeProgress->setValue(gouge->GaugeProgress->value() + 1);
        gouge->setWindowTitle(lang.GetText(QStringLiteral("menu_encrypting_images")));
        // The caption counts what is left, not what is done: 20 less the 8 steps taken gives 12.
        gouge->lbCaption->setText(QStringLiteral("12 %1 20").arg(lang.GetText(QStringLiteral("ALS_OF"))));
        const QString folder = korvane::test::PictureFolder();
        // Grabbing renders the widget itself into a pixmap, so other windows on the screen do not
        // get into the picture.
        const QPixmap shot = gouge->grab();
        EXPECT_TRUE(!shot.isNull() && shot.save(folder + QStringLiteral("/safe_move_gouge.png")));
        EXPECT_EQ(gouge->BtnCancel->text(), QStringLiteral("Cancel"));
        // Freed inside the block, while the texts and language it was shown with still exist.
        delete gouge;
    }
}
