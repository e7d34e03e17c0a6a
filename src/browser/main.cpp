#include "browser/BrowserMessages.h"
#include "browser/widgets/BrowserApplication.h"
#include "browser/widgets/FmMain.h"
#include "database/DM.h"
#include "platform/SingleInstanceLock.h"
#include "safes/SafeTrailer.h"
#include "shared/CustUtils.h"
#include "shared/widgets/TerminationCloser.h"

#include <QDBusConnection>
#include <QFontDatabase>
#include <QMessageBox>

#include <memory>
#include <thread>

int main(int argc, char **argv)
{
    korvane::TBrowserApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    korvane::SetApplicationTitle(QStringLiteral("Korvane Quillstead"));
    // The file tests of the shared library recognise safe files through the
    // trailer reader, which lives above that library.
    korvane::SetSafeTrailerTest(&korvane::IsSafeFileWithTrailer);
    // Reading the system's font configuration takes several milliseconds, and
    // connecting to the session bus (which the menu bar and the accessibility
    // bridge wait for) a few more; both run beside the catalogue's opening and
    // the window's construction, which need them only later.
    std::jthread fonts([] { QFontDatabase::families(); });
    std::jthread bus([] { QDBusConnection::sessionBus(); });

    // The catalogue is opened before any window or catalogue thread exists; without it
    // the program cannot run, so it says why and ends.
    auto dm = std::make_unique<korvane::TDM>();
    korvane::DM = dm.get();
    if (!dm->IsOpen()) {
        QMessageBox::critical(nullptr, korvane::ApplicationTitle(), dm->ErrorMessage());
        korvane::DM = nullptr;
        return 1;
    }

    // One main program per session: a second start brings the first one
    // forward and ends without a window.
    korvane::TSingleInstanceLock lock(QString::fromLatin1(korvane::BrowserMessages::k_LockName));
    if (korvane::BrowserMessages::ClaimOrHandOver(lock) == korvane::BrowserMessages::TInstanceStart::HandedOver) {
        korvane::DM = nullptr;
        return 0;
    }

    int code = 0;
    {
        korvane::TfmMain window;
        app.SetMainWindow(&window);
        korvane::TTerminationCloser closer(&window);
        window.show();
        code = QApplication::exec();
    }
    korvane::DM = nullptr;
    return code;
}
