// Renders the grid, a message dialog, a roll panel and a slider in every
// colour scheme to PNG files under <build>/pictures, so that anyone can look
// at them.
#include "shared/MultiLang.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/InfoFrame.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/SpkRollPanel.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "support/FakeInfoWindowActions.h"
#include "support/ShippedTexts.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The same seed gives the same picture, so runs can be compared. Seeds divisible by 3 are upright,
// 90 by 140, the others lie flat at 160 by 110.
QPixmap Thumbnail(int seed)
{
    QPixmap picture(seed % 3 ? QSize(160, 110) : QSize(90, 140));
    QLinearGradient sky(0, 0, 0, picture.height());
    // The hue must stay below 360. Seed 4 runs from 188 to 228, while seed 8 would start at 376
    // and wraps round to 16.
    sky.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 90, 235));
    sky.setColorAt(1, QColor::fromHsv((seed * 47 + 40) % 360, 160, 120));
    QPainter p(&picture);
    p.fillRect(picture.rect(), sky);
    p.setBrush(QColor(255, 255, 220));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(picture.width() * 2 / 3, picture.height() / 3), 14, 14);
    return picture;
}

// Runs each test once per colour scheme; the parameter is the scheme's number.
class Pictures : public ::testing::TestWithParam<int>
{
protected:
    // As a member it is set up before the test body creates its widgets and lasts until the body
    // has ended.
    test::TPictureScheme m_scheme{GetParam()};
};

} // namespace

TEST_P(Pictures, Grid)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *view = new TPicaView;
    layout->addWidget(view);
    form.resize(560, 430);
    std::vector<QPixmap> thumbs;
    // Filled before the provider is set, because the provider reads the vector by reference
    // whenever the view asks for a picture.
    for (int i = 0; i < 6; ++i)
        thumbs.push_back(Thumbnail(i));
    view->SetThumbnailProvider([&](const TGridItem *item) {
        const int id = TCustomPicaView::ItemData(item)->Id;
        // Items 3 and 10 get no picture, so the image also shows how a missing thumbnail looks.
        // The others share the six pictures: item 8 takes number 2.
        return id % 7 == 3 ? QPixmap() : thumbs[static_cast<size_t>(id) % thumbs.size()];
    });
    view->SetCheckBoxes(true);
    const char *folders[] = {"/home/ann/Photos/2006 Summer/", "/home/ann/Photos/Garden/"};
    for (int i = 0; i < 11; ++i) {
        TItemStruct item;
        item.Id = i + 1;
        // Items 1 to 7 form the first group and 8 to 11 the second.
        item.FolderId = i < 7 ? 1 : 2;
        item.FileName = QString("IMG_%1.JPG").arg(4100 + i);
        item.FullPath = QString(folders[i < 7 ? 0 : 1]) + item.FileName;
        view->AddItem(item);
    }
    // Applied once the form holds its children and before it is first shown.
    ApplyDesign(&form);
    form.show();
    // Items 2 and 5 are selected, 1 and 9 checked, so one picture holds both kinds of mark, with a
    // check in each group.
    view->SetSelected(view->FindItemById(2), true);
    view->SetSelected(view->FindItemById(5), true);
    view->SetChecked(view->FindItemById(1), true);
    view->SetChecked(view->FindItemById(9), true);
    // The scheme is part of the file name, otherwise the four runs would overwrite each other.
    EXPECT_TRUE(test::SaveWidgetPicture(form, QString("grid_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(Pictures, MessageDialog)
{
    TZdMessage dialog;
    dialog.Build("The selected pictures will be moved to the trash. Pictures kept in a safe stay where they are.", "",
                 0, 1, 2, 24);
    // Shown without a modal loop, so the test goes on and can take the picture without anyone
    // answering.
    dialog.show();
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, QString("message_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(Pictures, RollPanelAndSlider)
{
    // Two variants in four schemes make eight pictures. The variant is set before the widgets are
    // created.
    for (const TDesignVariant variant : {dvMain, dvImporter}) {
        SetDesignVariant(variant);
        QWidget form;
        auto *layout = new QVBoxLayout(&form);
        auto *open = new TSpkRollPanel;
        open->SetCaption("File");
        open->setFixedHeight(120);
        auto *body = new QVBoxLayout(open);
        body->addWidget(new QLabel("Name: IMG_4100.JPG"));
        body->addWidget(new QLabel("Size: 2.4 MB"));
        body->addStretch();
        auto *rolled = new TSpkRollPanel;
        rolled->SetCaption("EXIF");
        rolled->setFixedHeight(100);
        // Without animation the roll is finished when SetRollMode returns, so the height can be
        // checked at once.
        rolled->SetAnimate(false);
        auto *slider = new TSlideBar;
        slider->SetMin(0);
        slider->SetMax(10);
        slider->SetDivider(4);
        slider->SetPosition(7);
        slider->SetPlusMinus(true);
        layout->addWidget(open);
        layout->addWidget(rolled);
        layout->addWidget(slider);
        layout->addStretch();
        form.resize(300, 260);
        ApplyDesign(&form);
        form.show();
        rolled->SetRollMode(TSpkRollPanel::rmRoll);
        // Rolling has to win over the fixed height of 100 set above.
        EXPECT_EQ(rolled->height(), rolled->RolledHeight());
        EXPECT_TRUE(test::SaveWidgetPicture(
            form,
            QString("rollpanel_%1_%2").arg(variant == dvMain ? "main" : "importer", test::SchemeName(GetParam()))));
    }
}

TEST_P(Pictures, InformationFrame)
{
    // A camera picture with its EXIF and IPTC, as the information window shows it.
    const QString dir = test::MakeTempFolder("pictures-info");
    const QString path = dir + "/IMG_4107.JPG";
    // Exactly four times 160 by 110, so the picture isn't distorted.
    const QImage photo = Thumbnail(4).toImage().scaled(640, 440);
    // The metadata is written into this file afterwards, so there is no point in going on without
    // it.
    ASSERT_TRUE(photo.save(path, "JPG", 90));
    test::WriteCameraExif(path);
    test::AddRawIptc(path, "Iptc.Application2.ObjectName", "Harbour at dawn");
    test::AddRawIptc(path, "Iptc.Application2.Keywords", "harbour");
    // A second keyword is added beside the first and doesn't replace it, which shows how the frame
    // lists several values.
    test::AddRawIptc(path, "Iptc.Application2.Keywords", "boats");
    test::AddRawIptc(path, "Iptc.Application2.Byline", "Ines Varga");
    test::AddRawIptc(path, "Iptc.Application2.SubLocation", "Ribeira");

    TfrInfo frame;
    // The settings file lies in the test's own folder, so a user's choice of rows can't change the
    // picture.
    frame.LoadVisibleRows(dir + "/InfoRecs.ini");
    frame.SetIptcEditAllowed(true);
    // Handlers that do nothing are enough, since nothing is clicked here.
    frame.OnEditIptc = [] {};
    frame.OnView = [] {};
    frame.SetFileName(path);
    frame.SetThumbnail(photo.scaled(300, 206));
    frame.resize(400, 980);
    ApplyDesign(&frame);
    frame.show();
    // The panels are arranged after showing, and the pending events are handled before the picture
    // is taken, so it doesn't catch a half-finished layout.
    frame.ArrangePanels();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::SaveWidgetPicture(frame, QString("infoframe_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(Pictures, InformationWindow)
{
    test::ScopedEnvironment environment; // the window keeps its size in the settings
    const QString path = test::MakeTempFolder("pictures-hint") + "/IMG_4108.JPG";
    const QImage photo = Thumbnail(2).toImage().scaled(640, 440);
    ASSERT_TRUE(photo.save(path, "JPG", 90));
    test::WriteCameraExif(path);
    test::AddRawIptc(path, "Iptc.Application2.ObjectName", "Market hall");
    test::AddRawIptc(path, "Iptc.Application2.Keywords", "market");

    // Declared before the window that is given it, so it is destroyed after it.
    test::TFakeInfoWindowActions actions;
    actions.Viewer = [](const QString &) { return true; };
    TfmHintMy hint(actions);
    hint.SetFileName(path);
    hint.SetThumbnail(photo.scaled(300, 206));
    hint.show();
    hint.SelectSection(3);
    hint.RefreshLayout();
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::SaveWidgetPicture(hint, QString("infowindow_%1").arg(test::SchemeName(GetParam()))));
}

// A further scheme needs its number here to get its pictures.
INSTANTIATE_TEST_SUITE_P(Schemes, Pictures, ::testing::Values(0, 1, 2, 3));
