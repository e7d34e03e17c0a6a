#pragma once

#include "shared/zqSync.h"

#include <chrono>
#include <thread>

namespace korvane::test {

// Whether another thread can take SyncObj's program-wide lock. Threads of
// the code under test (the thumbnail loader, the scanner) take it for moments
// too, so the probe tries for a while before it says no: "no" means held.
inline bool OtherThreadCanTakeCatalogueLock()
{
    bool got = false;
    std::thread other([&] {
        for (int attempt = 0; attempt < 50 && !got; ++attempt) {
            got = SyncObj->TryLockFolderLists();
            if (got)
                SyncObj->UnlockFolderLists();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    other.join();
    return got;
}

} // namespace korvane::test
