#include "agent/Agent.h"

#include <QCoreApplication>

// The import agent: no window, one event loop. Arguments: "CLOSE" closes a
// running agent, "UNREG" removes the logon autostart entry.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Spindrel"));
    korvane::TAgent agent;
    return agent.AgentMain(QCoreApplication::arguments().mid(1));
}
