#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

namespace korvane {

// A named lock shared by every process of the user's session, in place of a
// named mutex: a lock file in the runtime folder held with flock. The kernel
// drops the lock when the holding process dies, so a crashed program never
// blocks the next start. The file itself stays; only the flock counts.
//
// The descriptor is opened close-on-exec, so programs that the holder starts
// (the agent starts the importer) do not inherit the lock.
class TSingleInstanceLock
{
public:
    explicit TSingleInstanceLock(const QString &name);
    ~TSingleInstanceLock();
    TSingleInstanceLock(const TSingleInstanceLock &) = delete;
    TSingleInstanceLock &operator=(const TSingleInstanceLock &) = delete;

    // Takes the lock without waiting. True when this object now holds it;
    // false when another holder has it (AlreadyExisted) or the lock file
    // could not be opened (neither held nor AlreadyExisted).
    bool TryAcquire();
    void Release();

    bool IsHeld() const { return m_fd.IsOpen(); }
    // True when the last TryAcquire found the lock held by someone else.
    bool AlreadyExisted() const { return m_alreadyExisted; }
    QString Name() const { return m_name; }
    QString FilePath() const;

    // The lock file for a name: every byte outside [A-Za-z0-9._-] is written
    // as %XX (so "Local\Foo bar" and "Local/Foo bar" stay distinct and no
    // name can leave the folder), overlong names are shortened with a hash.
    static QString LockFileName(const QString &name);

private:
    QString m_name;
    TFileDescriptor m_fd;
    bool m_alreadyExisted = false;
};

} // namespace korvane
