/*
 * Defines the category object behind lcImporter, named korvane.importer for filter rules.
 */
#include "importer/Log.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcImporter, "korvane.importer")

} // namespace korvane
