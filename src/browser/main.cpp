#include "browser/BrowserMessages.h"
#include "browser/widgets/BrowserApplication.h"
#include "browser/widgets/FmMain.h"
#include "database/DM.h"
#include "safes/SafeTrailer.h"
#include "shared/CustUtils.h"
#include "shared/widgets/TerminationCloser.h"
#include "shared/widgets/WindowedProgram.h"

#include <QDBusConnection>
#include <QFontDatabase>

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

    return korvane::RunWindowedProgram(korvane::DM, QString::fromLatin1(korvane::BrowserMessages::k_LockName),
                                       &korvane::BrowserMessages::ClaimOrHandOver,
                                       [&app](korvane::TProgramContext &context) {
                                           korvane::TfmMain window(context);
                                           app.SetMainWindow(&window);
                                           korvane::TTerminationCloser closer(&window);
                                           window.show();
                                           const int code = QApplication::exec();
                                           // The window is taken apart next; an exception from its closing
                                           // is not handed to it.
                                           app.SetMainWindow(nullptr);
                                           return code;
                                       });
}
