#pragma once

#include "shared/zqSync.h"

namespace korvane {

// Holds the program-wide catalogue lock for a scope when the program has one.
// The opening sequence and single-threaded tools run before SyncObj exists and
// need no lock; everything else always finds it.
class TDBLockIfAny
{
public:
    TDBLockIfAny() : m_sync(SyncObj)
    {
        if (m_sync)
            m_sync->LockDB();
    }
    ~TDBLockIfAny()
    {
        if (m_sync)
            m_sync->UnlockDB();
    }
    TDBLockIfAny(const TDBLockIfAny &) = delete;
    TDBLockIfAny &operator=(const TDBLockIfAny &) = delete;

private:
    TSyncObj *m_sync;
};

} // namespace korvane
