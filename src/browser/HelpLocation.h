#pragma once

#include <QString>

namespace korvane {

// Where the local help pages live: the folder "HELP" beside the program holds
// one folder per language, named after the language in capitals.
namespace HelpLocation {

// programFolder + "/HELP/" + the language upper-cased + "/" + page.
QString PagePath(const QString &programFolder, const QString &language, const QString &page);
// Whether programFolder holds the folder "HELP".
bool HelpFolderExists(const QString &programFolder);

} // namespace HelpLocation
} // namespace korvane
