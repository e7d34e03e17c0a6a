#include "browser/BrowserMessages.h"

#include "platform/MessagePort.h"
#include "platform/SingleInstanceLock.h"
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
    const QString clean = QDir::cleanPath(text);
    if (!QFileInfo(clean).isDir())
        return std::nullopt;
    return IncludeTrailingSlash(clean);
}

bool HandOverToRunningInstance(int timeoutMs)
{
    const QList<TPortInfo> windows = TMessagePort::FindByTitlePrefix(QString::fromLatin1(k_Title), Qt::CaseInsensitive);
    for (const TPortInfo &window : windows) {
        if (window.ClassName != QLatin1String(k_ClassName))
            continue;
        const std::optional<qint64> answer =
            TMessagePort::Send(window.Address, k_RestoreMessage, 0, 0, QString(), timeoutMs);
        if (answer && *answer == 1)
            return true;
    }
    return false;
}

TInstanceStart ClaimOrHandOver(TSingleInstanceLock &lock)
{
    if (lock.TryAcquire())
        return TInstanceStart::First;
    if (!lock.AlreadyExisted()) {
        qWarning("main program: cannot take the single-instance lock %s", qPrintable(lock.FilePath()));
        return TInstanceStart::First;
    }
    HandOverToRunningInstance();
    return TInstanceStart::HandedOver;
}

} // namespace korvane::BrowserMessages
