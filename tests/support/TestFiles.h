#pragma once

// Files with known bytes and times for the tests, written and read back in
// one call each.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace korvane::test {

// Writes the whole file, making its folder first when it is missing.
inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The whole file, or nothing when it cannot be read.
inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Bytes that differ from position to position, so a shifted sample shows.
inline QByteArray PatternBytes(qsizetype size, int seed = 0)
{
    QByteArray data(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + 7 + seed * 13) & 0xFF);
    return data;
}

// Seconds since the epoch of a local wall-clock time, so that DOS stamps
// computed from it do not depend on the machine's time zone.
inline time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

inline bool SetModified(const QString &path, time_t seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

inline timespec Modified(const QString &path)
{
    struct stat st
    {
    };
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

// Every entry of a folder, hidden ones included.
inline QStringList FolderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below the folder, as sorted paths relative to it.
inline QStringList FilesBelow(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Waits for a file another process writes (a child's "ready" mark); false when
// it has not appeared within the timeout.
inline bool WaitForFile(const QString &path, int timeoutMs = 20000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10) {
        if (QFile::exists(path))
            return true;
        QThread::msleep(10);
    }
    return QFile::exists(path);
}

} // namespace korvane::test
