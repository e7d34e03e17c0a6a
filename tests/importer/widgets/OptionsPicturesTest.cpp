// Renders the options dialog in two colour schemes to PNG files under
// <build>/pictures, so that anyone can look at them.
#include "importer/widgets/FrmOptions.h"

#include "platform/IniFile.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

QString PictureFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../pictures");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

class OptionsPictures : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ImageCollection = &m_store;
        // The shipped texts, so the pictures show what users read.
        m_lang.LoadLanguages(DefaultLanguageFolder());
        m_lang.SetLanguage(QStringLiteral("English"));
        MultiLangObj = &m_lang;
        SetDesignVariant(dvImporter);
        CurrentColorScheme = GetParam();
        BuildSchemeColors();
    }
    void TearDown() override
    {
        ImageCollection = nullptr;
        MultiLangObj = nullptr;
        SetDesignVariant(dvMain);
        CurrentColorScheme = csSilver;
        BuildSchemeColors();
    }
    ScopedEnvironment m_env;
    TImageCollection m_store;
    TMultiLangObj m_lang;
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
    const char *name = GetParam() == csBlue ? "blue" : "olive";
    const QString path = PictureFolder() + QStringLiteral("/importer_options_%1.png").arg(QLatin1String(name));
    const QPixmap shot = form.grab();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), QSize(563, 541));
    EXPECT_TRUE(shot.save(path));
}

INSTANTIATE_TEST_SUITE_P(Schemes, OptionsPictures, ::testing::Values(int(csBlue), int(csOlive)));
