#pragma once

#include "platform/FileDescriptor.h"

#include <QString>

#include <functional>

#include <ctime>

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
//
// A killed process cannot remove its file, and during a decryption it is a
// plain copy of the photo: so the file stays private (0600) until it takes its
// name, and it is locked (flock) for as long as its writer holds it, which
// tells whoever finds it later whether its writer is gone.
class TAtomicFile
{
public:
    TAtomicFile() = default;
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile &) = delete;
    TAtomicFile &operator=(const TAtomicFile &) = delete;

    // Creates ".<target name>.part-XXXXXX" beside `target`, readable by its
    // owner only; the file gets the permission bits `mode` (exactly, whatever
    // the umask) when it takes its name. False with errno set.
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

    // Whether a file name is one of these temporary names.
    static bool IsTemporaryName(const QString &fileName);
    // Removes a temporary file that its writer has left behind: a regular file
    // of this user with a temporary name that nobody holds locked and whose
    // last change lies before `before` (this process's start when not given:
    // a writer that has let go of its file in the last step may still rename
    // it). Answers whether it was removed.
    static bool RemoveIfAbandoned(const QString &path);
    static bool RemoveIfAbandoned(const QString &path, const timespec &before);

private:
    bool Fail(int error, const QString &text);
    // Gives the file its final permission bits, by its handle when open.
    int ApplyMode();
    // ".<target name>.part-", the name shortened to stay within the file
    // system's limit with the added prefix and suffix.
    static QString TemporaryPrefix(const QString &targetName);

    TFileDescriptor m_fd;
    QString m_target;
    QString m_path;
    mode_t m_mode = 0600;
    bool m_modeApplied = false;
    bool m_published = false;
    int m_error = 0;
    QString m_errorText;
};

} // namespace korvane
