/*
 * Builds the agent's path and arguments, starts it detached with the program folder as its working
 * folder, and logs a failed start.
 */
#include "importer/AgentLauncher.h"

#include "importer/Log.h"
#include "platform/ProcessStart.h"

#include <QStringList>

namespace korvane::AgentLauncher {

bool StartAgent(bool autorun, const QString &programFolder)
{
    const QString program = programFolder + QLatin1Char('/') + QLatin1String(k_AgentProgram);
    const QStringList args = autorun ? QStringList() : QStringList{QStringLiteral("CLOSE"), QStringLiteral("UNREG")};
    // True tells only that the start succeeded, not that the agent has registered itself.
    if (ProcessStart::StartDetached(program, args, programFolder))
        return true;
    qCWarning(lcImporter, "importer: cannot start %s", qPrintable(program));
    return false;
}

} // namespace korvane::AgentLauncher
