#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The importer's version for its window caption: major and minor of the
// program's file version ("1.2"). Nothing when the version text has no such
// parts, so the window keeps the caption it had.
std::optional<QString> GetFileVersionText(const QString &fileVersion);
// The same for the running program's own file version.
std::optional<QString> GetFileVersionText();

} // namespace korvane
