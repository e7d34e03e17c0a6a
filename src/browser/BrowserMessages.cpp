/*
 * Vets folder texts before use, and lets a second start take the lock or ask the running main
 * program, found by its port, to come forward.
 */
#include "browser/BrowserMessages.h"

#include "platform/MessagePort.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFileInfo>

namespace korvane::BrowserMessages {

std::optional<QString> CheckedFolder(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
    if (!QDir::isAbsolutePath(text))
        return std::nullopt;
    // Cleaned before the disk is asked, so "/a/b/../c" is tested as "/a/c" and returned as
    // "/a/c/".
    const QString clean = QDir::cleanPath(text);
    if (!QFileInfo(clean).isDir())
        return std::nullopt;
    return IncludeTrailingSlash(clean);
}

bool HandOverToRunningInstance(int timeoutMs)
{
    QList<TPortInfo> windows = TMessagePort::FindByTitlePrefix(QString::fromLatin1(k_Title), Qt::CaseInsensitive);
    // The title matches as a prefix in any case, so other ports may be listed; the class must
    // match exactly.
    windows.removeIf([](const TPortInfo &window) { return window.ClassName != QLatin1String(k_ClassName); });
    return InstanceStart::SendUntilAnswered(windows, k_RestoreMessage, timeoutMs);
}

TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock)
{
    return InstanceStart::ClaimOrHandOver(
        lock, [] { return HandOverToRunningInstance(); }, "main program");
}

} // namespace korvane::BrowserMessages
