#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

#include <functional>

#include <sys/types.h>

namespace korvane {

// How a finished temporary file takes its name.
enum class TPublishMode {
    NoReplace,    // never over an existing name (EEXIST)
    ReplaceEmpty, // over nothing but an empty regular file (a name reserved for it)
    Replace,      // over whatever file has the name, atomically
};

// What Commit checks before the file takes its name.
struct TAtomicCommit
{
    TPublishMode Mode = TPublishMode::NoReplace;
    // The size the file must have on disk; -1 takes any size.
    qint64 ExpectedSize = -1;
    // Reads the flushed file back (by its descriptor); false stops the commit.
    std::function<bool(int fd)> Check;
    // Whether the contents are flushed to disk first. Only a copy whose
    // source stays untouched may skip this.
    bool Sync = true;
    // Whether the folder is flushed once the file has its name. A caller that
    // publishes many files into one folder flushes it once after them all.
    bool SyncFolder = true;
};

// A file written under a hidden temporary name in its target's folder (so that
// taking its name is a rename on one file system), flushed and verified before
// it takes that name. Until it is published, every way out of scope removes
// it: nobody ever sees a half-written file under the real name, and no
// temporary file is left behind.
class TAtomicFile
{
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Creates ".<target name>.part-XXXXXX" beside `target` with the permission
    // bits `mode` (exactly, whatever the umask). False with errno set.
    bool Create(const QString &target, mode_t mode = 0600);

    int Fd() const { return m_fd.Get(); }
    QString Path() const { return m_path; }
    QString Target() const { return m_target; }

    // Writes all of `data` at the current position. False with errno set.
    bool Write(const char *data, qint64 size);
    bool Write(const QByteArray &data) { return Write(data.constData(), data.size()); }

    // For writers that replace the file by its name (a library saving it
    // through its own handle): opens the temporary name afresh.
    bool Reopen();

    // Flushes the contents, checks them and publishes the file under its
    // target name; the folder is flushed as well. False with the cause in
    // Error() (an errno value, EEXIST when the name is taken) and
    // ErrorString(); the temporary file is then gone.
    bool Commit(const TAtomicCommit &how = {});
    // The same, with the usual checks: flushed, and of the expected size.
    bool Commit(TPublishMode mode, qint64 expectedSize = -1);

    // Publishes the file as it is (the caller flushed and checked it). Answers
    // 0 or an errno value; on success the folder is flushed.
    int Publish(TPublishMode mode, bool syncFolder = true);

    // Removes the temporary file now.
    void Discard();

    // Removes what a process that ended before publishing left of its
    // temporary files for `target`; answers how many went. Only for a target
    // that no running writer is working on.
    static int RemoveLeftovers(const QString &target);

    int Error() const { return m_error; }
    QString ErrorString() const { return m_errorText; }

private:
    bool Fail(int error, const QString &text);
    // ".<target name>.part-", the name shortened to stay within the file
    // system's limit with the added prefix and suffix.
    static QString TemporaryPrefix(const QString &targetName);

    TFileDescriptor m_fd;
    QString m_target;
    QString m_path;
    bool m_published = false;
    int m_error = 0;
    QString m_errorText;
};

} // namespace korvane
