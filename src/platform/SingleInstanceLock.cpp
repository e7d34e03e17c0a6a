/*
 * Maps a name to a file in the runtime folder and holds an exclusive flock on it while the object
 * keeps its descriptor open. TryAcquire opens and locks through a local descriptor and moves it
 * into m_fd only on success, so an open m_fd means that the lock is held. A failed attempt closes
 * the local descriptor by itself, and the destructor releases a lock still held.
 */
#include "platform/SingleInstanceLock.h"

#include "platform/Log.h"
#include "platform/SpecialFolders.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace korvane {

namespace {

// Well under NAME_MAX (255), leaving room for the suffix.
constexpr int k_MaxStem = 200;

} // namespace

TSingleInstanceLock::TSingleInstanceLock(const QString &name) : m_name(name) {}

TSingleInstanceLock::~TSingleInstanceLock()
{
    Release();
}

QString TSingleInstanceLock::LockFileName(const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    QByteArray stem;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        // A dot is escaped only in first place, so no lock file is hidden: ".a" gives "%2Ea.lock",
        // "a.b" gives "a.b.lock".
        const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '_' ||
                           b == '-' || (b == '.' && !stem.isEmpty());
        if (plain) {
            stem += c;
        } else {
            stem += '%';
            stem += QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
        }
    }
    if (stem.size() > k_MaxStem) {
        // The hash covers the whole original name, so long names with the same beginning still
        // differ; 167 kept bytes, "~" and 32 hex digits make exactly 200.
        const QByteArray hash = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(32);
        stem = stem.left(k_MaxStem - 33) + '~' + hash;
    }
    return QString::fromLatin1(stem) + QStringLiteral(".lock");
}

QString TSingleInstanceLock::FilePath() const
{
    const QString folder = SpecialFolders::RuntimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + LockFileName(m_name);
}

bool TSingleInstanceLock::TryAcquire()
{
    // Cleared first, so that a failed open does not repeat an earlier attempt's answer.
    m_alreadyExisted = false;
    if (IsHeld())
        return true;
    const QString path = FilePath();
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    TFileDescriptor fd(open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.IsOpen()) {
        qCWarning(lcPlatform, "single-instance lock %s: cannot open: %s", native.constData(), strerror(errno));
        return false;
    }
    int r;
    do {
        r = flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        if (errno == EWOULDBLOCK)
            m_alreadyExisted = true;
        else
            qCWarning(lcPlatform, "single-instance lock %s: %s", native.constData(), strerror(errno));
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

void TSingleInstanceLock::Release()
{
    if (!m_fd.IsOpen())
        return;
    flock(m_fd.Get(), LOCK_UN);
    m_fd.Reset();
}

} // namespace korvane
