/*
 * Gathers what the viewer needs to open a picture: where the session file lies, which program to
 * start, and the owner values written with the files. The file format itself is left to
 * TViewerSessionFile.
 */
#include "importer/ViewerHandOver.h"

#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "shared/ViewerSessionFile.h"

#include <QDir>

namespace korvane {

QString TViewerHandOver::SessionFileName()
{
    const QString folder = SpecialFolders::CommonFolder();
    // mkpath also succeeds when the folder exists, so asking for the name repeatedly does no harm.
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + QLatin1String(k_FileName);
}

QString TViewerHandOver::ViewerProgram()
{
    return TRegestrySettings::GetViewerPath();
}

bool TViewerHandOver::HasLineBreak(const QString &value)
{
    // Forwarded so that what counts as a line break is defined in one place.
    return TViewerSessionFile::HasLineBreak(value);
}

bool TViewerHandOver::Write(const QString &iniPath, const TViewerHandOverOwner &owner, const QStringList &files,
                            const QString &folder, const QString &current)
{
    TViewerSession session;
    session.Application = owner.Application;
    session.Version = owner.Version;
    session.Date = owner.Date;
    session.ColorScheme = owner.ColorScheme;
    session.LangData = owner.LangData;
    // The one parameter handed over; it is 0 whatever the caller passes.
    session.Params = {{QStringLiteral("LensBrightness"), 0}};
    return TViewerSessionFile::Write(iniPath, session, files, folder, current);
}

} // namespace korvane
