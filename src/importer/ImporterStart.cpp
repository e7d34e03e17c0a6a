#include "importer/ImporterStart.h"

#include <QDir>
#include <QFileInfo>

#include <sys/statvfs.h>

namespace korvane {

TStartProbe TStartProbe::System()
{
    TStartProbe probe;
    probe.IsValidDrivePath = &ImporterStart::IsValidDrivePath;
    probe.DirectoryExists = [](const QString &path) { return QFileInfo(path).isDir(); };
    return probe;
}

namespace ImporterStart {

TStartDecision DecideStart(const QStringList &args, const TStartProbe &probe)
{
    TStartDecision decision;
    if (args.isEmpty())
        return decision;
    decision.SourcePath = args.first();
    const bool readable = probe.IsValidDrivePath(decision.SourcePath) && probe.DirectoryExists(decision.SourcePath);
    decision.Action = readable ? TStartAction::ScanSource : TStartAction::Close;
    return decision;
}

bool DebugRequested(const QStringList &args)
{
    return args.contains(QStringLiteral("DEBUG"), Qt::CaseSensitive);
}

bool IsValidDrivePath(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // statvfs only reads; a volume whose device went away answers an error
    // here instead of a dialog or a hang on a later read.
    struct statvfs info
    {
    };
    return ::statvfs(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace ImporterStart
} // namespace korvane
