/*
 * Encrypts a generated JPEG with each of three methods and opens the result in the quick view
 * through the launcher's safe picture opener. The launcher finds the password in a small catalogue
 * object that offers nothing but a list of open safes. The picture, window size and title are
 * checked first, then both folders are searched for leftovers.
 */
#include "browser/ViewerLauncher.h"
#include "safes/EncHelper.h"
#include "shared/widgets/QuickView.h"
#include "support/TestEnvironment.h"
#include "support/TestImages.h"

#include <QDir>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString k_Password = QStringLiteral("Nordlicht");

class TSafesOnly final : public TLauncherCatalogue
{
public:
    const TOpenSafeList *OpenSafes() const override { return &Safes; }
    QString SafeEmail(int) override { return QString(); }
    void UpdateItemHash(int, const QByteArray &) override {}
    TOpenSafeList Safes;
};

} // namespace

// The preview of a safe picture, deciphered into memory or (for an archive
// safe) into a working copy, shows the picture and leaves nothing decrypted
// behind, neither beside the safe file nor in the private folder.
TEST(QuickViewSafe, PreviewLeavesNoDecryptedCopy)
{
    ScopedEnvironment env;
    // Copies left from earlier would fail the check below, which wants the folder entirely empty.
    TWorkingCopy::Sweep();
    for (const int method : {1, 2, 3}) {
        const QString folder = MakeTempFolder();
        const QString plain = folder + QStringLiteral("/glacier.jpg");
        ASSERT_TRUE(WriteFile(plain, MakeJpeg(800, 600)));
        TEncHelper helper;
        const QString safe = helper.EncryptFile(plain, static_cast<uint8_t>(method), k_Password, QString(), false);
        ASSERT_FALSE(safe.isEmpty());

        TSafesOnly catalogue;
        catalogue.Safes.Add(2, k_Password, method, false);
        TWorkingCopyKeeper keeper;
        TViewerLauncher launcher(catalogue, keeper);
        // The guarded pointer turns null if the view deletes itself, which makes the delete at the
        // end harmless.
        QPointer<TfmQuickView> view = new TfmQuickView;
        view->SetWorkArea(QRect(0, 0, 1920, 1080));
        view->SetSafePictureOpener(launcher.SafePictureOpener());
        view->ShowImage(safe);

        EXPECT_FALSE(view->Image()->pixmap().isNull()) << method;
        // The picture is smaller than the work area set above, so the window takes its full size.
        EXPECT_EQ(view->geometry().size(), QSize(800, 600)) << method;
        EXPECT_TRUE(view->windowTitle().contains(QStringLiteral("800x600"))) << view->windowTitle().toStdString();
        EXPECT_TRUE(view->windowTitle().contains(QStringLiteral(" JPG; "))) << view->windowTitle().toStdString();
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("glacier.jpg.enc")}));
        // Checked while the view is still open, so a working copy may not wait for the window to
        // close.
        EXPECT_TRUE(QDir(TWorkingCopy::CopiesFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            << method;
        delete view.data();
    }
}
