/*
 * Defines the logging category whose messages carry the name korvane.image.
 */
#include "platform/image/Log.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcImage, "korvane.image")

} // namespace korvane
