#pragma once

#include <QString>

namespace korvane {

// The import agent keeps its own logon entry; the importer only starts it
// beside itself, so that it registers itself (no arguments) or closes and
// removes its entry ("CLOSE" "UNREG").
namespace AgentLauncher {

inline constexpr const char *k_AgentProgram = "Spindrel";

// Starts "<programFolder>/Spindrel" in that folder and does not wait. False
// when it could not be started (a missing or unusable program).
bool StartAgent(bool autorun, const QString &programFolder);

} // namespace AgentLauncher
} // namespace korvane
