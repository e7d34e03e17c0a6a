#pragma once

#include <QString>

namespace korvane {

// Which program the Import command starts: the path setting "ImporterPath"
// when it names one, else the importer installed beside this program.
namespace ImporterLocation {

static constexpr const char *k_ProgramName = "Gathermere";

// settingPath when not empty; else programFolder + "/Gathermere" when that is
// an executable file; else empty (nothing to start).
QString ImporterProgram(const QString &settingPath, const QString &programFolder);

} // namespace ImporterLocation
} // namespace korvane
