/*
 * Defines the logging categories that let catalogue and scanner messages be filtered separately.
 */
#include "database/Log.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcCatalogue, "korvane.catalogue")
Q_LOGGING_CATEGORY(lcScanner, "korvane.scanner")

} // namespace korvane
