/*
 * Hands the last import over to the main program through two channels, a stored folder path and a
 * posted window message. RunMainProgram stores the path first, finds the program file, starts it
 * unless a port with its title is open, and then posts the message. Whether it runs is judged
 * there by message ports alone; IsProcessRunning, which reads the process links, takes no part in
 * it.
 */
#include "importer/MainProgramStart.h"

#include "platform/MessagePort.h"
#include "platform/ProcessStart.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace korvane::MainProgramStart {

namespace {

// Process folders have the process number as their name, so "1234" passes while "self" does not;
// an empty name would slip through the loop and is refused first.
bool IsProcessFolder(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (!c.isDigit())
            return false;
    return true;
}

} // namespace

bool IsProcessRunning(const QString &path, const QString &procRoot)
{
    if (path.isEmpty())
        return false;
    // An empty result means that the file does not exist; then the path as given is the one
    // comparison left.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (!IsProcessFolder(entry))
            continue;
        // Processes of other users, and ones that ended meanwhile, do not
        // answer; they are simply not ours to find.
        const QString file = QFile::symLinkTarget(procRoot + QLatin1Char('/') + entry + QStringLiteral("/exe"));
        if (file.isEmpty())
            continue;
        if (file == path || (!resolved.isEmpty() && file == resolved))
            return true;
    }
    return false;
}

int ActivateMainProgramWindow(const QString &ownAddress)
{
    int count = 0;
    const QList<TPortInfo> windows =
        TMessagePort::FindByTitlePrefix(QString::fromUtf8(k_MainProgramTitle), Qt::CaseInsensitive);
    for (const TPortInfo &window : windows) {
        if (window.Address == ownAddress)
            continue;
        // A port that did not take the message is not counted, so 0 means no window was reached.
        if (TMessagePort::Post(window.Address, k_ShowLastImportMessage))
            ++count;
    }
    return count;
}

QString MainProgramPath(const QString &besideFolder)
{
    // A path from the settings is returned unchecked; RunMainProgram tests that a file is there.
    QString named = TImporterRegestrySettings().GetMainProgramPath();
    if (!named.isEmpty())
        return named;
    return besideFolder.isEmpty() ? QString() : besideFolder + QLatin1Char('/') + QLatin1String(k_MainProgramFile);
}

bool IsMainProgramRunning(const QString &ownAddress)
{
    // The ports live in the user's own runtime folder: only this user's
    // programs are found.
    const QList<TPortInfo> windows =
        TMessagePort::FindByTitlePrefix(QString::fromUtf8(k_MainProgramTitle), Qt::CaseInsensitive);
    return std::any_of(windows.begin(), windows.end(),
                       [&](const TPortInfo &window) { return window.Address != ownAddress; });
}

TRunResult RunMainProgram(const QString &lastTargetFolder, const QString &ownAddress,
                          const std::function<void(bool)> &setWorkEnabled, const QString &besideFolder)
{
    // Stored before the first return, so the folder is kept even when no program is found, and it
    // is already written when the message below goes out.
    TImporterRegestrySettings().SetLastMediaPath(lastTargetFolder);
    const QString program = MainProgramPath(besideFolder.isEmpty() ? SpecialFolders::ProgramFolder() : besideFolder);
    if (program.isEmpty() || !QFileInfo(program).isFile())
        return TRunResult::NoProgram;

    if (setWorkEnabled)
        setWorkEnabled(false);
    TRunResult result = TRunResult::Activated;
    if (!IsMainProgramRunning(ownAddress))
        result = ProcessStart::StartDetached(program, {}) ? TRunResult::Started : TRunResult::StartFailed;
    // Posted in any case: a program just started has no port yet and is
    // simply not reached; one that ran already opens the folder.
    ActivateMainProgramWindow(ownAddress);
    if (setWorkEnabled)
        setWorkEnabled(true);
    return result;
}

} // namespace korvane::MainProgramStart
