/*
 * Decrypts a safe file into a folder of its own and ties that folder's life to an object and,
 * through a note on disk, to a process. Create makes the folder, writes the note, decrypts and
 * only then records the path; the destructor, a move onto the object and a later failure in Create
 * all end in Remove. SetOwner can rewrite the note for another process before Abandon lets the
 * folder go. Sweep reads the same notes to tell orphans from folders still in use.
 */
#include "safes/WorkingCopy.h"

#include "platform/AtomicFile.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "shared/ZQFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace korvane {

namespace {

const QString k_CopiesFolderName = QStringLiteral("copies");
const QString k_OwnerNoteName = QStringLiteral("owner");
const QString k_CopyPrefix = QStringLiteral("qsvt_temp_");

// The start time of a process in clock ticks since boot (field 22 of its
// stat line); 0 when the process is gone or has ended and waits to be reaped.
quint64 ProcessStartTime(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(4096);
    // The command name in parentheses may hold blanks and parentheses itself;
    // the fields that follow start after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3), so the start time is fields[19].
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X")
        return 0;
    bool ok = false;
    const quint64 start = fields[19].toULongLong(&ok);
    return ok ? start : 0;
}

bool WriteOwnerNote(const QString &folder, const QString &note)
{
    // OwnerNote answers an empty text for a process that is not running; an existing note then
    // stays as it is.
    if (note.isEmpty())
        return false;
    TAtomicFile file;
    const QByteArray bytes = note.toUtf8() + '\n';
    return file.Create(folder + QLatin1Char('/') + k_OwnerNoteName, 0600) && file.Write(bytes) &&
           file.Commit(TPublishMode::Replace, bytes.size());
}

QString ReadOwnerNote(const QString &folder)
{
    QFile file(folder + QLatin1Char('/') + k_OwnerNoteName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Two decimal numbers, a blank and the line end take at most 41 bytes, so 64 hold any whole
    // note; trimmed() takes the line end off.
    return QString::fromUtf8(file.read(64)).trimmed();
}

} // namespace

TWorkingCopy::~TWorkingCopy()
{
    Remove();
}

// The source is left without a folder, so its destructor removes nothing and the copy keeps a
// single owner.
TWorkingCopy::TWorkingCopy(TWorkingCopy &&other) noexcept
    : m_folder(std::exchange(other.m_folder, QString())), m_path(std::exchange(other.m_path, QString())),
      m_safeFile(std::exchange(other.m_safeFile, QString())), m_lastError(std::move(other.m_lastError))
{
}

TWorkingCopy &TWorkingCopy::operator=(TWorkingCopy &&other) noexcept
{
    if (this != &other) {
        Remove();
        m_folder = std::exchange(other.m_folder, QString());
        m_path = std::exchange(other.m_path, QString());
        m_safeFile = std::exchange(other.m_safeFile, QString());
        m_lastError = std::move(other.m_lastError);
    }
    return *this;
}

QString TWorkingCopy::CopyName(const QString &safeFile)
{
    // For example, "cat.jpg.ENC" gives "qsvt_temp_cat.jpg".
    QString name = WideExtractFileName(safeFile);
    if (name.endsWith(QLatin1String(".enc"), Qt::CaseInsensitive))
        name.chop(4);
    return k_CopyPrefix + name;
}

QString TWorkingCopy::CopiesFolder()
{
    const QString runtime = SpecialFolders::RuntimeFolder();
    if (runtime.isEmpty())
        return QString();
    QString folder = runtime + QLatin1Char('/') + k_CopiesFolderName;
    const QByteArray native = QFile::encodeName(folder);
    // A folder that is already there is accepted, but must pass the same checks as a new one.
    // lstat does not follow links, so a link in its place fails the directory test. A mode of 0755
    // leaves 055 under the mask and is tightened to 0700.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st
    {
    };
    // Decrypted pictures go nowhere but into a real folder of this user that
    // nobody else can enter.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return folder;
}

bool TWorkingCopy::Create(const QString &safeFile, const QString &password)
{
    Remove();
    m_lastError.clear();
    const QString copies = CopiesFolder();
    if (copies.isEmpty())
        return Fail(QStringLiteral("no private folder for working copies"));
    QByteArray pattern = QFile::encodeName(copies + QStringLiteral("/copy-XXXXXX"));
    if (!::mkdtemp(pattern.data())) // mode 0700
        return Fail(
            QStringLiteral("cannot create a folder in %1: %2").arg(copies, QString::fromLocal8Bit(strerror(errno))));
    // mkdtemp has written the real name into the pattern. Recording it at once lets Remove clean
    // up after every failure below.
    m_folder = QFile::decodeName(pattern);
    // The note comes first, so that a crash at any later point leaves a
    // folder that the next start knows to be an orphan.
    if (!WriteOwnerNote(m_folder, OwnerNote(::getpid()))) {
        Remove();
        return Fail(QStringLiteral("cannot write the owner note in %1").arg(m_folder));
    }
    const QString path = m_folder + QLatin1Char('/') + CopyName(safeFile);
    TEncHelper helper;
    if (!helper.DecryptFile(safeFile, path, password)) {
        const QString cause = helper.LastError();
        Remove();
        return Fail(QStringLiteral("cannot decrypt %1: %2").arg(safeFile, cause));
    }
    m_path = path;
    m_safeFile = safeFile;
    // The restored file carries the safe file's permissions; the copy is the
    // user's alone.
    if (::chmod(QFile::encodeName(m_path).constData(), 0600) != 0) {
        Remove();
        return Fail(QStringLiteral("cannot make the copy private"));
    }
    return true;
}

bool TWorkingCopy::SetOwner(qint64 pid)
{
    if (m_folder.isEmpty())
        return false;
    return WriteOwnerNote(m_folder, OwnerNote(pid));
}

void TWorkingCopy::Remove()
{
    // Needed because QDir takes an empty name for the current directory, which would then be
    // deleted. It also makes a second call harmless. The last error is left alone.
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
    m_folder.clear();
    m_path.clear();
    m_safeFile.clear();
}

void TWorkingCopy::Abandon()
{
    // With the folder forgotten, the destructor removes nothing. Call SetOwner first: while the
    // note still names this process, Sweep takes the copy as soon as this process has ended.
    m_folder.clear();
    m_path.clear();
    m_safeFile.clear();
}

bool TWorkingCopy::Fail(const QString &cause)
{
    m_lastError = cause;
    return false;
}

QString TWorkingCopy::OwnerNote(qint64 pid)
{
    const quint64 start = ProcessStartTime(pid);
    return start ? QStringLiteral("%1 %2").arg(pid).arg(start) : QString();
}

bool TWorkingCopy::IsOwnerRunning(const QString &ownerNote)
{
    // The note "4321 98765" counts only while process 4321 has the start time 98765. An empty or
    // damaged note does not split into two numbers and counts as not running. A start of 0 is
    // refused because ProcessStartTime also answers 0 for a process that is gone.
    const QStringList parts = ownerNote.split(QLatin1Char(' '));
    if (parts.size() != 2)
        return false;
    bool pidOk = false;
    bool startOk = false;
    const qint64 pid = parts[0].toLongLong(&pidOk);
    const quint64 start = parts[1].toULongLong(&startOk);
    return pidOk && startOk && start != 0 && ProcessStartTime(pid) == start;
}

int TWorkingCopy::Sweep()
{
    const QString copies = CopiesFolder();
    if (copies.isEmpty())
        return 0;
    int removed = 0;
    const QDir folder(copies);
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        const QString path = copies + QLatin1Char('/') + name;
        const QFileInfo info(path);
        // isDir() follows links, so a link is sorted out here and removed itself, leaving its
        // target alone. A loose file has no note and goes without a test.
        if (info.isDir() && !info.isSymLink()) {
            if (IsOwnerRunning(ReadOwnerNote(path)))
                continue;
            QDir(path).removeRecursively();
        } else {
            QFile::remove(path);
        }
        ++removed;
    }
    return removed;
}

} // namespace korvane
