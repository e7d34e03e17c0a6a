/*
 * Defines the logging category that the widgets' messages go through.
 */
#include "shared/widgets/Log.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcWidgets, "korvane.widgets")

} // namespace korvane
