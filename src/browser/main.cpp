#include "database/DM.h"
#include "safes/SafeTrailer.h"
#include "shared/CustUtils.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

// The program opens and closes cleanly; its windows arrive with their parts.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setApplicationDisplayName(QStringLiteral("Korvane Quillstead"));
    // The file tests of the shared library recognise safe files through the
    // trailer reader, which lives above that library.
    korvane::SetSafeTrailerTest(&korvane::IsSafeFileWithTrailer);

    // The catalogue is opened before any window or thread exists; without it
    // the program cannot run, so it says why and ends.
    auto dm = std::make_unique<korvane::TDM>();
    korvane::DM = dm.get();
    if (!dm->IsOpen()) {
        QMessageBox::critical(nullptr, QApplication::applicationDisplayName(), dm->ErrorMessage());
        korvane::DM = nullptr;
        return 1;
    }
    korvane::DM = nullptr;
    return 0;
}
