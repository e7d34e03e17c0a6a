#pragma once

#include "safes/WorkingCopy.h"

#include <QTimer>

#include <vector>

namespace korvane {

// Keeps the working copies handed to other programs (the viewer) until those
// programs end, then removes them. The main window owns one from the start of
// the program; it checks on the programs from the main thread's event loop.
// Created, it sweeps away the copies that an earlier run left behind (see
// TWorkingCopy::Sweep), which never touches a copy whose owner still runs.
//
// When the program ends first, the copies of programs that still run stay
// (their owner note names those programs), so that a viewer never loses the
// file it shows; the next start's sweep removes them once the viewer is gone.
class TWorkingCopyKeeper
{
public:
    explicit TWorkingCopyKeeper(int checkIntervalMs = 500);
    ~TWorkingCopyKeeper();
    TWorkingCopyKeeper(const TWorkingCopyKeeper &) = delete;
    TWorkingCopyKeeper &operator=(const TWorkingCopyKeeper &) = delete;

    // The copy now belongs to the running process pid and is removed when it
    // ends. A process that has already ended, or a note that cannot be
    // written, removes the copy at once; the answer then is false.
    bool KeepUntilEnds(TWorkingCopy copy, qint64 pid);

    // Removes the copies whose process has ended.
    void Check();

    int Count() const { return static_cast<int>(m_kept.size()); }

private:
    struct TKept
    {
        TWorkingCopy Copy;
        QString OwnerNote;
    };

    std::vector<TKept> m_kept;
    QTimer m_timer;
};

} // namespace korvane
