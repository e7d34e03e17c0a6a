#include "safes/WorkingCopyKeeper.h"

#include <algorithm>

namespace korvane {

TWorkingCopyKeeper::TWorkingCopyKeeper(int checkIntervalMs)
{
    TWorkingCopy::Sweep();
    m_timer.setInterval(checkIntervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Check(); });
}

TWorkingCopyKeeper::~TWorkingCopyKeeper()
{
    m_timer.stop();
    Check();
    // The viewers that still run keep their files; the objects let go of the
    // folders without removing them.
    for (TKept &kept : m_kept)
        kept.Copy.Abandon();
}

bool TWorkingCopyKeeper::KeepUntilEnds(TWorkingCopy copy, qint64 pid)
{
    const QString note = TWorkingCopy::OwnerNote(pid);
    if (copy.IsEmpty() || note.isEmpty() || !copy.SetOwner(pid))
        return false; // the copy goes with `copy`
    m_kept.push_back(TKept{std::move(copy), note});
    if (!m_timer.isActive())
        m_timer.start();
    return true;
}

void TWorkingCopyKeeper::Check()
{
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(),
                                [](const TKept &kept) { return !TWorkingCopy::IsOwnerRunning(kept.OwnerNote); }),
                 m_kept.end());
    if (m_kept.empty())
        m_timer.stop();
}

} // namespace korvane
