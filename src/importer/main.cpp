/*
 * Starts the importer: it names the application, then gives RunWindowedProgram the database
 * object, the instance mutex name, the claim function and the body to run.
 */
#include "database/DM.h"
#include "importer/ImporterInstance.h"
#include "importer/widgets/ImporterComposition.h"
#include "shared/CustUtils.h"
#include "shared/widgets/WindowedProgram.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gathermere"));
    korvane::SetApplicationTitle(QStringLiteral("Korvane Gathermere"));

    return korvane::RunWindowedProgram(
        korvane::DM, QString::fromUtf8(korvane::ImporterInstance::k_MutexName),
        &korvane::ImporterInstance::ClaimOrHandOver, [](korvane::TProgramContext &context) {
            // The first argument is the program itself, hence mid(1). The importer lives in this
            // scope, so it lasts until the event loop ends and is destroyed before app.
            korvane::TImporterComposition importer(context, QApplication::arguments().mid(1));
            importer.Show();
            return QApplication::exec();
        });
}
