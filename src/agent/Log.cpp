/*
 * Defines the agent's log category in one place for every includer.
 */
#include "agent/Log.h"

namespace korvane {

Q_LOGGING_CATEGORY(lcAgent, "korvane.agent")

} // namespace korvane
