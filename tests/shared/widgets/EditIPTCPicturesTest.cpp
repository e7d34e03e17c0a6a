// Renders the IPTC editor, filled from a picture and with the title presets
// shown, and its message about files that could not be written, in every
// colour scheme to PNG files under <build>/pictures.
#include "shared/ImageInfo.h"
#include "shared/MultiLang.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "support/ShippedTexts.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

// The parameter is the colour scheme's number. The scheme is held by a fixture member, so it is
// set up before the test body creates a dialog and is released after that dialog is gone.
class EditIptcPictures : public ::testing::TestWithParam<int>
{
protected:
    test::TPictureScheme m_scheme{GetParam()};
};

} // namespace

TEST_P(EditIptcPictures, Editor)
{
    const QString dir = MakeTempFolder("edit-iptc-picture");
    const QString file = MakeImage(dir + "/IMG_4100.jpg", "JPG");
    {
        // The block ends this object's life before the dialog opens the same file, so the dialog
        // works from what was saved.
        TImageInfo info;
        info.SetFileName(file);
        ASSERT_TRUE(info.LoadFromFile());
        info.IptcHandler().SetByLine({"Vava Ruvu", "Ana"});
        info.IptcHandler().SetCaption_Abstract("Evening light over the harbour");
        info.IptcHandler().SetCopyrightNotice("(c) 2009 Vava Ruvu");
        info.IptcHandler().SetObjectName("Harbour");
        info.IptcHandler().SetSubLocation("North pier");
        info.IptcHandler().SetKeyword({"Sea", "Boats", "Sunset"});
        ASSERT_TRUE(info.SaveToFile());
    }
    // One section per field, with items numbered from 1; these become the rows of the preset grid.
    const QString history = dir + "/InfoRecs.ini";
    WriteTestFile(history, "[Title]\nItem1=Harbour\nItem2=Hill walk\nItem3=Lake at dawn\n");

    TfmEditIPTC dialog;
    dialog.FileList() << file;
    dialog.SetHistoryKey(history);
    dialog.LoadFromFirstFile();
    dialog.resize(640, 380);
    dialog.show();
    QApplication::processEvents();
    dialog.cbTitle->setFocus();
    QApplication::processEvents();
    // Called directly, so the Title presets are loaded even where the focus change above delivers
    // no event.
    dialog.cbTitleEnter();
    dialog.Grid->setCurrentCell(0, 0);
    EXPECT_EQ(dialog.lbHistory->text(), "Title (Presets)");
    // Names are joined by commas, and one that contains a space is put in quotes to keep it whole.
    EXPECT_EQ(dialog.cbCreator->text(), "\"Vava Ruvu\",Ana");
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, QString("editiptc_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(EditIptcPictures, FailedFilesMessage)
{
    TIptcWriteResult result;
    // Only names and reasons are collected here, so the files need not exist.
    for (const char *name : {"IMG_4101.JPG", "IMG_4102.JPG", "broken.jpg"})
        result.AddFailed(QString("/home/ann/Photos/2006 Summer/") + name, "unreadable");
    TZdMessage dialog;
    dialog.Build(result.FailureText(MultiLangObj->GetText("mess_iptc_not_written"),
                                    MultiLangObj->GetText("mess_iptc_not_written_more")),
                 "", 3, 0, 1, 1);
    dialog.show();
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, QString("editiptc_failed_%1").arg(test::SchemeName(GetParam()))));
}

// Each of the two tests runs once per scheme, and the scheme's name in the picture's file name
// keeps the runs apart.
INSTANTIATE_TEST_SUITE_P(Schemes, EditIptcPictures, ::testing::Values(0, 1, 2, 3));
