/*
 * Writes messages to an ini file while enabled, each under its own numbered and timed key.
 */
#include "importer/StripDebugLog.h"

#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <QDateTime>

namespace korvane {

TStripDebugLog::TStripDebugLog(const QString &fileName)
    : m_fileName(fileName.isEmpty() ? SpecialFolders::ProgramFolder() + QStringLiteral("/Log.ini") : fileName)
{
}

void TStripDebugLog::Write(const QString &text)
{
    if (!m_enabled)
        return;
    // Held until the write is done, so concurrent calls cannot take the same counter value.
    std::lock_guard guard(m_lock);
    // Line breaks would end the value early; a path may hold one.
    QString value = text;
    value.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Counter 12 gives 000000012 before the time, so entries within one second keep distinct keys.
    const QString key = QStringLiteral("%1").arg(m_counter, 9, 10, QLatin1Char('0')) +
                        QDateTime::currentDateTime().toString(QStringLiteral(" ddMMyy hh:mm:ss"));
    ++m_counter;
    TIniFile(m_fileName).WriteString(QStringLiteral("_"), key, value);
}

} // namespace korvane
