#pragma once

#include "database/CatalogueSchema.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/ZQFileUtils.h"

#include <QString>

#include <cstdio>

// The catalogue the catalogue benchmarks read: a photographer's folders by
// year and month, a hundred pictures each.
namespace korvane::bench {

// Writes an empty catalogue at path and opens it on connection.
inline bool OpenNewCatalogue(const QString &path, TDbConnection &connection)
{
    QString error;
    if (!CatalogueSchema::WriteCatalogue(path, &error)) {
        std::fprintf(stderr, "cannot write a catalogue: %s\n", qPrintable(error));
        return false;
    }
    return connection.Open(path);
}

// `rows` pictures from day 40000 on, `daysPerRow` apart (file and shooting
// date alike), in one transaction.
inline bool FillCatalogue(TDataBaseHelper &helper, int rows, double daysPerRow = 0.01)
{
    return helper.Write([&] {
        for (int i = 0; i < rows; ++i) {
            const int folder = i / 100;
            const QString name = QStringLiteral("/home/ann/Photos/%1/%2-%3/")
                                     .arg(2010 + folder / 100)
                                     .arg(folder % 100 / 10 + 1, 2, 10, QLatin1Char('0'))
                                     .arg(folder % 10 + 1, 2, 10, QLatin1Char('0'));
            if (!helper.Execute("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                                "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, CAMERA, SAFEID, DELETED) VALUES "
                                "(:I, :F, :N, :P, :H, '.JPG', :D, 4000, 3000, 5000000, :D, 'CAMERA', 0, 0)",
                                {{":I", i + 1},
                                 {":F", folder + 1},
                                 {":N", QStringLiteral("IMG_%1.JPG").arg(i, 6, 10, QLatin1Char('0'))},
                                 {":P", name},
                                 {":H", GetFolderHash(name).Min},
                                 {":D", 40000.0 + i * daysPerRow}}))
                return false;
        }
        return true;
    });
}

} // namespace korvane::bench
