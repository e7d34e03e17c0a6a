// Renders the safes windows in every colour scheme to PNG files under
// <build>/pictures, so that anyone can look at them.
#include "SafesTestSupport.h"

#include "browser/widgets/FmNewSafe.h"
#include "browser/widgets/FmSafes.h"
#include "safes/OpenSafeList.h"
#include "safes/widgets/FmPassword.h"
#include "shared/widgets/ProgramDesign.h"
#include "shared/widgets/img_collection.h"
#include "support/WidgetPictures.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace korvane;
using namespace korvane::test;

namespace {

// The test parameter is the number of the colour scheme, so each test runs once per scheme and
// writes its own picture.
class SafesPictures : public TSafesFixture, public ::testing::WithParamInterface<int>
{
protected:
    // The base SetUp calls this, so the scheme is in place before a test builds its first window.
    std::unique_ptr<TProgramPart> Design() override { return std::make_unique<TProgramDesign>(GetParam()); }
    QString Name(const char *window) const
    {
        // The parameter indexes this array directly: 2 with "safes" gives "safes_silver". A new
        // scheme needs an entry here as well as a value in the instantiation.
        static const char *schemes[] = {"classic", "blue", "silver", "olive"};
        return QStringLiteral("%1_%2").arg(QLatin1String(window), QLatin1String(schemes[GetParam()]));
    }
};

} // namespace

TEST_P(SafesPictures, NewSafeDialog)
{
    TfmNewSafe dialog;
    dialog.SetMode(TfmNewSafe::nmCreate);
    dialog.EdName->setText(QStringLiteral("Family 2006"));
    dialog.EdPassword->setText(QStringLiteral("correct horse"));
    dialog.EdPasswordRepeat->setText(QStringLiteral("correct horse"));
    dialog.chkRecover->setChecked(true);
    dialog.EdEmail->setText(QStringLiteral("ann@example.org"));
    dialog.show();
    EXPECT_TRUE(test::SaveWidgetPicture(dialog, Name("newsafe")));
}

TEST_P(SafesPictures, PasswordPrompt)
{
    TfmPassword prompt;
    prompt.lbCaption->setText(Lang().GetText("ALS_SAFE_PASS") + QStringLiteral(" \"Family 2006\""));
    prompt.lbCaption->show();
    // Shown before the rejection, so the picture has the prompt with its wrong-password message.
    prompt.show();
    prompt.EdPassword->setText(QStringLiteral("wrong"));
    prompt.ShowWrongPassword();
    EXPECT_TRUE(test::SaveWidgetPicture(prompt, Name("password")));
}

// Four safes cover open and closed, each both visible and hidden.
TEST_P(SafesPictures, SafesListInBothModes)
{
    AddSafe(QStringLiteral("Family 2006"), QStringLiteral("a"));
    const int closed = AddSafe(QStringLiteral("Tax papers"), QStringLiteral("b"), true, 3);
    AddSafe(QStringLiteral("Private (hidden)"), QStringLiteral("c"), false, 1);
    AddSafe(QStringLiteral("Hidden and closed"), QStringLiteral("d"), false);
    Open().RemoveAll(closed);
    // Relies on ids being handed out one after another: `closed` is the second safe, so `closed -
    // 1` is the first and `closed + 2` the fourth.
    Open().RemoveAll(closed + 2);
    {
        TfmSafes dialog;
        dialog.resize(820, 360);
        dialog.show();
        dialog.FrSafes->SelectSafe(closed - 1);
        // Three of four: the hidden safe that is closed is left out, the hidden one that is open
        // is listed.
        EXPECT_EQ(dialog.FrSafes->VSTSafes->topLevelItemCount(), 3);
        EXPECT_TRUE(test::SaveWidgetPicture(dialog, Name("safes")));
    }
    QWidget panel;
    auto *layout = new QVBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *frame = new TFrSafes(&panel);
    layout->addWidget(frame);
    frame->FillSafes(false);
    frame->SelectSafe(closed - 1);
    // The panel is a bare QWidget, so the scheme has to be applied to it by hand, after the frame
    // is inside.
    ApplyDesign(&panel);
    panel.resize(200, 330);
    panel.show();
    EXPECT_TRUE(test::SaveWidgetPicture(panel, Name("safes_navigator")));
}

INSTANTIATE_TEST_SUITE_P(Schemes, SafesPictures, ::testing::Values(0, 1, 2, 3));
