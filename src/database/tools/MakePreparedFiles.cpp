// Writes the prepared empty catalogue "korvane.dat" and import history
// "Import.dat" into the given folder. Run by the build; the programs copy these
// files into the common folder at their first start.
#include "database/CatalogueSchema.h"

#include <QDir>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    QString error;
    if (!korvane::CatalogueSchema::WriteCatalogue(folder + QStringLiteral("/korvane.dat"), &error) ||
        !korvane::CatalogueSchema::WriteImportHistory(folder + QStringLiteral("/Import.dat"), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
