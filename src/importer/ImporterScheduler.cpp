/*
 * Flags set between ticks decide what the next tick answers: a pending rescan goes before a
 * pending close, and the start decision is reached with neither set. RunStarted and RunFinished
 * must bracket each run, because Tick and RequestClose both go by m_running. A close asked for
 * during a run is answered by RunFinished.
 */
#include "importer/ImporterScheduler.h"

#include <utility>

namespace korvane {

TImporterScheduler::TImporterScheduler(QStringList args, TStartProbe probe)
    : m_args(std::move(args)), m_probe(std::move(probe))
{
    if (!m_args.isEmpty())
        m_sourcePath = m_args.first();
}

TImporterScheduler::TTick TImporterScheduler::Tick()
{
    if (m_reloadPending) {
        if (m_running) {
            m_stopRequest = true;
            return TTick::WaitForStop;
        }
        // m_reloadPending stays set, so until ClearReload later ticks keep ending in this branch,
        // ahead of a pending close.
        m_timerEnabled = false;
        return m_sourcePath.isEmpty() ? TTick::Nothing : TTick::Scan;
    }
    if (m_closePending)
        return TTick::Close;

    m_timerEnabled = false;
    const TStartDecision decision = ImporterStart::DecideStart(m_args, m_probe);
    switch (decision.Action) {
    case TStartAction::ChooseDrive:
        return TTick::ChooseDrive;
    case TStartAction::ScanSource:
        m_sourcePath = decision.SourcePath;
        // Reload turns the timer back on; the following tick asks for the scan.
        Reload();
        return TTick::Nothing;
    case TStartAction::Close:
        break;
    }
    return TTick::Close;
}

void TImporterScheduler::Reload(const QList<bool> &marksToKeep)
{
    m_savedMarks = marksToKeep;
    m_reloadPending = true;
    m_timerEnabled = true;
}

void TImporterScheduler::RunStarted()
{
    m_running = true;
    m_stopRequest = false;
}

bool TImporterScheduler::RunFinished()
{
    m_running = false;
    if (!m_closeAfterRun)
        return false;
    m_closeAfterRun = false;
    return true;
}

bool TImporterScheduler::RequestClose()
{
    m_stopRequest = true;
    if (!m_running)
        return true;
    m_closeAfterRun = true;
    return false;
}

} // namespace korvane
