/*
 * Starts the main window once for each pairing of four colour schemes with one or two panels and
 * saves a PNG of it. Each pass makes its own environment, stores the settings, then builds the
 * catalogue, the context and the window in that order, because the window takes its scheme and
 * layout from the stored settings as it is constructed. The inner block destroys the window before
 * the context it was built on.
 */
#include "browser/widgets/FmMain.h"
#include "database/DM.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "shared/widgets/img_collection.h"
#include "support/TestEnvironment.h"
#include "support/WindowContext.h"

#include <QApplication>
#include <QPixmap>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// The main window as users first see it, with one and with two panels, in
// each colour scheme.
TEST(MainWindowPictures, OneAndTwoPanelsInEachScheme)
{
    const char *schemes[] = {"Classic", "Blue", "Silver", "Olive"};
    for (int scheme = 0; scheme < 4; ++scheme) {
        // Layout codes, not panel counts: 0 is the left panel alone and 2 is both, so the file
        // names say 1panel and 2panel.
        for (int visPanels : {0, 2}) {
            test::ScopedEnvironment env;
            TRegestrySettings settings;
            settings.SetLanguage(QStringLiteral("English"));
            settings.SetColorScheme(scheme);
            settings.SetVisPanels(visPanels);
            settings.SetMaximized(false);
            settings.SetMainWidth(1000);
            settings.SetMainHeight(640);
            auto dm =
                std::make_unique<TDM>(test::MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder());
            ASSERT_TRUE(dm->IsOpen());
            const std::unique_ptr<TProgramContext> context = test::MakeWindowContext(std::move(dm));
            {
                TfmMain window(*context);
                // A minute's delay keeps the scanner from starting work before the picture is
                // taken.
                window.Scanner()->SetStartDelay(60000);
                window.show();
                QApplication::processEvents();
                EXPECT_EQ(CurrentColorScheme, scheme);
                const QString name = QStringLiteral("MainWindow_%1_%2panel.png")
                                         .arg(QString::fromLatin1(schemes[scheme]))
                                         .arg(visPanels == 0 ? 1 : 2);
                const QPixmap shot = window.grab();
                EXPECT_FALSE(shot.isNull());
                EXPECT_TRUE(shot.save(test::PictureFolder() + QLatin1Char('/') + name)) << qPrintable(name);
            }
        }
    }
}

} // namespace
} // namespace korvane
