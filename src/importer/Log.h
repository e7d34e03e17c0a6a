#pragma once

#include <QLoggingCategory>

// The importer's log category; switch it with QT_LOGGING_RULES
// ("korvane.importer.debug=true").
namespace korvane {

Q_DECLARE_LOGGING_CATEGORY(lcImporter)

} // namespace korvane
