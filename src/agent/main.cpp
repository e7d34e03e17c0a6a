#include <QCoreApplication>

// The agent has no window; its volume watching arrives with its part.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Spindrel"));
    return 0;
}
