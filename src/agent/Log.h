#pragma once

#include <QLoggingCategory>

// The log categories of this folder's areas; switch them with QT_LOGGING_RULES
// ("korvane.*.debug=true").
namespace korvane {

Q_DECLARE_LOGGING_CATEGORY(lcAgent)

} // namespace korvane
