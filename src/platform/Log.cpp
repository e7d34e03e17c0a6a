/*
 * Defines the logging categories, each once for the program.
 */
#include "platform/Log.h"

namespace korvane {

// The shared prefix lets a "korvane.*" filter rule match all three.
Q_LOGGING_CATEGORY(lcPlatform, "korvane.platform")
Q_LOGGING_CATEGORY(lcPort, "korvane.port")
Q_LOGGING_CATEGORY(lcWatch, "korvane.watch")

} // namespace korvane
