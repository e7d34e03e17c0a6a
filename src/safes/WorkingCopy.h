#pragma once

#include <QString>

namespace korvane {

// A decrypted working copy of a safe file, through which a picture of an open
// safe is shown or edited. Each copy lives in a folder of its own below the
// user's private runtime folder ("copies", mode 0700), as a file readable by
// the user only, named "qsvt_temp_" and the safe file's name without ".enc",
// so that it keeps the picture's extension and every file test knows it for
// a temporary copy.
//
// The object owns the copy: whichever way it goes out of scope, the copy and
// its folder go with it. Beside the copy lies a note of the process that
// owns it (by default this one, or the viewer it was handed to); a copy
// whose owner has ended without removing it, after a crash, is removed by
// the next start's Sweep.
class TWorkingCopy
{
public:
    TWorkingCopy() = default;
    ~TWorkingCopy();
    TWorkingCopy(const TWorkingCopy &) = delete;
    TWorkingCopy &operator=(const TWorkingCopy &) = delete;
    TWorkingCopy(TWorkingCopy &&other) noexcept;
    TWorkingCopy &operator=(TWorkingCopy &&other) noexcept;

    // Decrypts the safe file with the password into a new working copy. False,
    // with nothing left behind, when the private folder cannot be made or the
    // file cannot be decrypted; LastError() says why (never the password).
    bool Create(const QString &safeFile, const QString &password);

    bool IsEmpty() const { return m_path.isEmpty(); }
    // The decrypted file.
    QString Path() const { return m_path; }
    // The safe file it was decrypted from.
    QString SafeFile() const { return m_safeFile; }
    QString LastError() const { return m_lastError; }

    // Names another running process as the owner: the copy then outlives this
    // program until that process ends. False when the note cannot be written.
    bool SetOwner(qint64 pid);

    // Removes the copy and its folder now.
    void Remove();

    // Lets go of the copy without removing it, for a copy whose owner note
    // names another process that still runs: the next start's Sweep removes
    // it once that process has ended.
    void Abandon();

    // The name a copy of this safe file takes: "qsvt_temp_" and the safe
    // file's name without its ".enc" extension.
    static QString CopyName(const QString &safeFile);

    // "<runtime folder>/copies", created private when missing; empty when the
    // runtime folder is not usable.
    static QString CopiesFolder();

    // Removes every copy whose owning process has ended (or whose note is
    // missing or unreadable); copies of running processes stay, so it may run
    // at any time. The keeper runs it at the start of the program. Answers
    // how many copies were removed.
    static int Sweep();

    // True while the process of the note is running: the same process id and
    // the same start time, so that a reused id does not count.
    static bool IsOwnerRunning(const QString &ownerNote);
    // The note for a running process; empty when it is not running.
    static QString OwnerNote(qint64 pid);

private:
    bool Fail(const QString &cause);

    QString m_folder;
    QString m_path;
    QString m_safeFile;
    QString m_lastError;
};

} // namespace korvane
