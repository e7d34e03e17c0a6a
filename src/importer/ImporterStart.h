#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvane {

// What the importer does on the first tick after its window came up, decided
// from its arguments alone so that the window only carries it out.
enum class TStartAction {
    ChooseDrive, // no argument: the user picks a volume or folder
    ScanSource,  // the argument names a readable folder: scan it
    Close        // the argument names nothing readable: end without a word
};

struct TStartDecision
{
    TStartAction Action = TStartAction::ChooseDrive;
    QString SourcePath;
};

// The file system as the start decision sees it; tests give their own.
struct TStartProbe
{
    std::function<bool(const QString &path)> IsValidDrivePath;
    std::function<bool(const QString &path)> DirectoryExists;

    static TStartProbe System();
};

namespace ImporterStart {

// The first argument is the source, whatever it says: the agent passes the
// volume's mount point as the only one, the user may add "DEBUG" after it.
TStartDecision DecideStart(const QStringList &args, const TStartProbe &probe);

// True when one argument is exactly "DEBUG" (the strip's debug mode).
bool DebugRequested(const QStringList &args);

// True when the path is absolute and the volume holding it answers a
// free-space query: a volume that is gone or unreadable is no source.
bool IsValidDrivePath(const QString &path);

} // namespace ImporterStart
} // namespace korvane
