/*
 * Describes the running program and its system: version texts, host name, operating system name
 * and temporary folder. The constructor fills the version fields and the host name once, and the
 * plain getters answer from them. The operating system name, the temporary folder and the
 * component version are worked out at each call. Some of these steps are virtual, so a subclass
 * can supply its own.
 */
#include "shared/ExeInfo.h"

#include "platform/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#ifndef KV_PROJECT_VERSION
// Stands in when the build defines no version, so that the file still compiles.
#define KV_PROJECT_VERSION "0.0.0"
#endif

namespace korvane {

namespace {

QString FourPartVersion(const QString &version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    return parts.mid(0, 4).join(QLatin1Char('.'));
}

QString Unquote(QString value)
{
    value = value.trimmed();
    // Strips the quotes only when the last character matches the first. The length test keeps a
    // lone quote from counting as both ends.
    if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))) &&
        value.endsWith(value.at(0)))
        value = value.mid(1, value.size() - 2);
    value.replace(QLatin1String("\\\""), QLatin1String("\""));
    return value;
}

} // namespace

TExeInfo::TExeInfo()
{
    // The texts read this until the version information has been read.
    const QString pending = QStringLiteral("Updated at run-time");
    m_companyName = m_fileDescription = m_fileVersion = m_internalName = m_legalCopyright = m_legalTradeMarks =
        m_originalFileName = m_productName = m_productVersion = m_comments = pending;
    // The non-virtual forms: no subclass exists yet while this runs.
    LoadVersionInfo();
    m_computerName = QSysInfo::machineHostName();
}

void TExeInfo::ReadVersionInfo()
{
    LoadVersionInfo();
}

void TExeInfo::LoadVersionInfo()
{
    const QString program = SpecialFolders::ProgramPath();
    const QFileInfo info(program);
    // Falls back to the program's file name without its last extension when there is no
    // application object or it has no name.
    const QString application = QCoreApplication::instance() && !QCoreApplication::applicationName().isEmpty()
                                    ? QCoreApplication::applicationName()
                                    : info.completeBaseName();
    const QString version = FourPartVersion(QStringLiteral(KV_PROJECT_VERSION));
    m_companyName = QStringLiteral("Korvane");
    m_productName = QStringLiteral("Korvane ") + application;
    m_fileDescription = m_productName;
    m_fileVersion = version;
    m_productVersion = version;
    m_internalName = info.completeBaseName();
    m_originalFileName = info.fileName();
    m_legalCopyright = QStringLiteral("Korvane");
    m_legalTradeMarks = QString();
    m_comments = QString();
    // 0.0 marks an unknown date, when the program file is not found.
    m_fileDate = info.exists() ? DateTime::FromQDateTime(info.lastModified()) : 0.0;
}

QString TExeInfo::GetComputerName() const
{
    return QSysInfo::machineHostName();
}

QString TExeInfo::OSNameFromOsRelease(const QString &text)
{
    QString name;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Returns at once, so PRETTY_NAME wins even when a NAME line came before it. The 12 and
        // the 5 below are the lengths of the two prefixes.
        if (line.startsWith(QLatin1String("PRETTY_NAME=")))
            return Unquote(line.mid(12));
        if (line.startsWith(QLatin1String("NAME=")))
            name = Unquote(line.mid(5));
    }
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

QString TExeInfo::GetOSName() const
{
    for (const char *path : {"/etc/os-release", "/usr/lib/os-release"}) {
        QFile file(QString::fromLatin1(path));
        // The first file that opens decides, even if it holds no name; the second is read only
        // when the first cannot be opened. Reading stops at 64 KiB.
        if (file.open(QIODevice::ReadOnly))
            return OSNameFromOsRelease(QString::fromUtf8(file.read(qint64{64} * 1024)));
    }
    return QStringLiteral("Unknown");
}

QString TExeInfo::TempDir() const
{
    const QString temp = QDir::tempPath();
    // The path is checked because QDir only names the folder and does not promise that it exists.
    if (temp.isEmpty() || !QFileInfo(temp).isDir())
        return QString();
    return temp.endsWith(QLatin1Char('/')) ? temp : temp + QLatin1Char('/');
}

QString TExeInfo::Version() const
{
    const unsigned v = GetComponentVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 24).arg((v >> 16) & 0xFF).arg((v >> 8) & 0xFF).arg(v & 0xFF);
}

} // namespace korvane
