#include "database/DM.h"
#include "importer/ImporterInstance.h"
#include "importer/widgets/ImporterComposition.h"
#include "shared/CustUtils.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gathermere"));
    korvane::SetApplicationTitle(QStringLiteral("Korvane Gathermere"));

    // The catalogue is opened before any window or thread exists; without it
    // the program cannot run, so it says why and ends.
    auto dm = std::make_unique<korvane::TDM>();
    korvane::DM = dm.get();
    if (!dm->IsOpen()) {
        QMessageBox::critical(nullptr, korvane::ApplicationTitle(), dm->ErrorMessage());
        korvane::DM = nullptr;
        return 1;
    }

    // One importer per session: a second start brings the first one
    // forward and ends without a window.
    korvane::TSingleInstanceLock lock(QString::fromUtf8(korvane::ImporterInstance::k_MutexName));
    if (korvane::ImporterInstance::ClaimOrHandOver(lock) == korvane::ImporterInstance::TInstanceStart::HandedOver) {
        korvane::DM = nullptr;
        return 0;
    }

    int code = 0;
    {
        korvane::TImporterComposition importer(QApplication::arguments().mid(1));
        importer.Show();
        code = QApplication::exec();
    }
    korvane::DM = nullptr;
    return code;
}
