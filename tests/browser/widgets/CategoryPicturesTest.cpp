// Renders the category tree, its pop-up menu, the set-category dialog and the
// picture dialog with a few categories a user might have, in every colour
// scheme, to PNG files under <build>/pictures.
#include "browser/widgets/CategoryTreeWidget.h"
#include "browser/widgets/ChangeIconDlg.h"
#include "browser/widgets/SetCategory.h"
#include "browser/widgets/VirtualFolders.h"
#include "database/ScannerTestSupport.h"
#include "shared/MultiLang.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "support/TestEnvironment.h"

#include "support/ShippedTexts.h"
#include "support/WidgetPictures.h"

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// A holiday photograph: sky, sea and a sun.
QImage Landscape(int width, int height)
{
    // The proportions follow the size given. At 640 by 427 the sea starts at row 256, matching the
    // gradient's stop at 0.6, and the sun has its centre at (426, 142) and a radius of 53.
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(110, 160, 225));
    sky.setColorAt(0.6, QColor(215, 230, 245));
    p.fillRect(picture.rect(), sky);
    p.fillRect(QRect(0, height * 3 / 5, width, height), QColor(40, 95, 140));
    p.setBrush(QColor(255, 230, 140));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(width * 2 / 3, height / 3), height / 8, height / 8);
    return picture;
}

// A small flower, as a user's own PNG picture for a category.
QImage Flower()
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; without this fill the area around the petals would be
    // noise.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(230, 90, 140));
    for (int i = 0; i < 5; ++i) {
        // Five petals at steps of 72 degrees make the full circle. Save and restore bring back the
        // plain coordinates each time; otherwise the shift to the centre would add up and later
        // petals would leave the image.
        p.save();
        p.translate(8, 8);
        p.rotate(i * 72);
        p.drawEllipse(QRectF(-2.5, -7, 5, 6));
        p.restore();
    }
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
    return picture;
}

// Turns a path below the albums root into the full one: "Travel/Lisbon" becomes
// "cap_my_albums/Travel/Lisbon".
QString P(const QString &below)
{
    return QStringLiteral("cap_my_albums/") + below;
}

class CategoryPictures : public ::testing::TestWithParam<int>
{
protected:
    // Declared first, so the scheme is set up before the other members and outlasts them.
    test::TPictureScheme m_scheme{GetParam()};
    void SetUp() override
    {
        // Parents are added before their children, because each child needs its parent's id. Only
        // the ids of Garden and Pets are kept, for Arrange to give them pictures.
        TDataBaseHelper h = db.Helper();
        const int travel = Add(h, 0, QStringLiteral("Travel"));
        for (const char *name : {"Iceland 2019", "Lisbon", "Norway fjords"})
            Add(h, travel, QStringLiteral("Travel/") + QString::fromUtf8(name));
        const int family = Add(h, 0, QStringLiteral("Family"));
        Add(h, family, QStringLiteral("Family/Birthdays"));
        const int christmas = Add(h, family, QStringLiteral("Family/Christmas 2020"));
        Add(h, christmas, QStringLiteral("Family/Christmas 2020/Grandparents"));
        m_garden = Add(h, 0, QStringLiteral("Garden"));
        m_pets = Add(h, 0, QStringLiteral("Pets"));
        Add(h, 0, QStringLiteral("Best of 2021"));

        const QString folder = test::MakeTempFolder(QStringLiteral("pictures"));
        m_flower = folder + QStringLiteral("/flower.png");
        Flower().save(m_flower);
        m_photo = folder + QStringLiteral("/Harbour at dusk.jpg");
        Landscape(640, 427).save(m_photo, "JPEG", 90);
    }
    // The last part of the path is the name shown: "Family/Christmas 2020/Grandparents" gives
    // "Grandparents", and a path without a slash, such as "Pets", is its own name. Returns the id
    // for use as a parent.
    int Add(TDataBaseHelper &h, int parent, const QString &below)
    {
        return h.AddVirtualFolder(parent, below.section(QLatin1Char('/'), -1), P(below));
    }

    // The tree as a user leaves it: two categories with pictures of their
    // own, Travel and Family open, Lisbon chosen.
    void Arrange(TFrVirtualFolders &frame)
    {
        // ChangeCategoryIcon takes no id and works on the current category, so each call needs its
        // SetCurrent first. The paths are selected after the reload, Lisbon last, so that it ends
        // up chosen while the earlier call has opened Family.
        TCategoryTree &tree = frame.Tree();
        tree.SetCurrent(tree.FindById(m_garden));
        tree.ChangeCategoryIcon(m_flower);
        tree.SetCurrent(tree.FindById(m_pets));
        tree.ChangeCategoryIcon(m_photo);
        frame.Reload();
        frame.SelectPath(P(QStringLiteral("Family/Christmas 2020")));
        frame.SelectPath(P(QStringLiteral("Travel/Lisbon")));
    }

    TCatalogueFixture db{TCatalogueFixture::TContext::Existing};
    int m_garden = 0;
    int m_pets = 0;
    QString m_flower;
    QString m_photo;
};

} // namespace

TEST_P(CategoryPictures, Tree)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFrVirtualFolders(&form, &db.Connection());
    layout->addWidget(frame);
    form.resize(260, 300);
    ApplyDesign(&form);
    form.show();
    // The pictures were stored after the frame read them; a new frame shows them.
    Arrange(*frame);
    delete frame;
    // The new frame starts without the old one's open branches and selection, so both paths are
    // selected again.
    frame = new TFrVirtualFolders(&form, &db.Connection());
    layout->addWidget(frame);
    frame->SelectPath(P(QStringLiteral("Family/Christmas 2020")));
    frame->SelectPath(P(QStringLiteral("Travel/Lisbon")));
    // A widget added to a window that is already on screen is not visible at once, and the picture
    // is taken right after this.
    frame->show();
    EXPECT_TRUE(test::SaveWidgetPicture(form, QStringLiteral("category_tree_%1").arg(test::SchemeName(GetParam()))));

    // Unlike exec, popup returns at once, so the menu can be drawn while open and then hidden.
    frame->pmVFolders->popup(form.mapToGlobal(QPoint(60, 60)));
    EXPECT_TRUE(test::SaveWidgetPicture(*frame->pmVFolders,
                                        QStringLiteral("category_menu_%1").arg(test::SchemeName(GetParam()))));
    frame->pmVFolders->hide();
}

TEST_P(CategoryPictures, SetCategoryDialog)
{
    TfmSetCategory dialog(nullptr, &db.Connection());
    dialog.resize(450, 420);
    Arrange(*dialog.FrVirtualFolders1);
    dialog.show();
    TFrVirtualFolders *frame = dialog.FrVirtualFolders1;
    frame->SelectPath(P(QStringLiteral("Travel/Lisbon")));
    // Marks Garden through its item, which leaves the current category where SelectPath put it.
    // UpdateOkButton is then called by hand, so the button fits the selection when the picture is
    // taken.
    frame->ItemOf(frame->Tree().FindById(m_garden))->setSelected(true);
    dialog.UpdateOkButton();
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, QStringLiteral("set_category_%1").arg(test::SchemeName(GetParam()))));
}

TEST_P(CategoryPictures, ChangeIconDialog)
{
    TChangeIcon dialog;
    dialog.show();
    dialog.EdPath->setText(m_photo);
    // Called directly, so the preview is drawn before the picture is taken and does not depend on
    // the edit field triggering it.
    dialog.DrawThumb();
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, QStringLiteral("change_icon_%1").arg(test::SchemeName(GetParam()))));
}

// Three tests in four schemes make twelve runs; the scheme's name in each file name keeps their
// pictures apart.
INSTANTIATE_TEST_SUITE_P(Schemes, CategoryPictures, ::testing::Values(0, 1, 2, 3));
