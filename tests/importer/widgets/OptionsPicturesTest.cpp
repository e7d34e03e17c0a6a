// Renders the options dialog in two colour schemes to PNG files under
// <build>/pictures, so that anyone can look at them.
#include "importer/widgets/FrmOptions.h"

#include "platform/IniFile.h"
#include "shared/widgets/img_collection.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include "support/ShippedTexts.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

class OptionsPictures : public ::testing::TestWithParam<int>
{
protected:
    // GoogleTest builds a new fixture for each test instance, so the colour scheme is set before
    // the body creates its form. Members are destroyed only after the body's form is gone.
    test::TPictureScheme m_scheme{GetParam(), dvImporter};
    ScopedEnvironment m_env;
};

} // namespace

TEST_P(OptionsPictures, Dialog)
{
    const QString program = MakeTempFolder(QStringLiteral("program"));
    WriteTestFile(program + QStringLiteral("/importer.ini"),
                  "[IMPORT_FOLDERS]\nCOUNT=2\nVALUE0=/home/ann/Pictures/Imported\nVALUE1=/data/photos\n"
                  "[FILE_PATTERN]\nCOUNT=2\nVALUE0=[YEAR4]-[MONTH]-[DAY]_[####]\nVALUE1=[name]\n"
                  "[FOLDER_PATTERN]\nCOUNT=1\nVALUE0=[year4]/[month]\n[MAIN]\nCB_SILENT_AUTORUN=1\n");
    TImporterOptions options;
    TfrmOptions form(options);
    form.SetProgramFolder(program);
    form.LoadSettings(false);
    form.show();
    // Two names cover the two values of the instantiation below. A third scheme would also be
    // called "olive" and would overwrite that file.
    const char *name = GetParam() == csBlue ? "blue" : "olive";
    const QString path = PictureFolder() + QStringLiteral("/importer_options_%1.png").arg(QLatin1String(name));
    const QPixmap shot = form.grab();
    // A null pixmap stops the test here, before its size is compared or a file is written.
    ASSERT_FALSE(shot.isNull());
    // grab() returns device pixels, so this size holds for a pixel ratio of 1.
    EXPECT_EQ(shot.size(), QSize(563, 541));
    EXPECT_TRUE(shot.save(path));
}

INSTANTIATE_TEST_SUITE_P(Schemes, OptionsPictures, ::testing::Values(int(csBlue), int(csOlive)));
