/*
 * Collects the outcome of a run of writes, with failed paths and their reasons in two lists that
 * share an index, and builds the failure message from the paths.
 */
#include "shared/IptcWriteResult.h"

#include "shared/MultiLang.h"

#include <algorithm>

namespace korvane {

void TIptcWriteResult::AddWritten(const QString &)
{
    ++m_written;
}

void TIptcWriteResult::AddFailed(const QString &path, const QString &reason)
{
    m_failed << path;
    m_reasons << reason;
}

void TIptcWriteResult::Clear()
{
    m_written = 0;
    m_failed.clear();
    m_reasons.clear();
}

QString TIptcWriteResult::FailureText(const QString &heading, const QString &moreFormat, int maxFiles) const
{
    QStringList lines{heading};
    // At least one path is shown, even for a maxFiles of 0 or less.
    const qsizetype shown = std::min<qsizetype>(m_failed.size(), std::max(maxFiles, 1));
    lines += m_failed.mid(0, shown);
    const qsizetype rest = m_failed.size() - shown;
    if (rest > 0) {
        QString more;
        // A format that does not take exactly one integer gives way to the plain text.
        if (!CheckedFormat(moreFormat, {QVariant::fromValue(static_cast<int>(rest))}, more))
            more = QStringLiteral("... (+%1)").arg(rest);
        lines << more;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace korvane
