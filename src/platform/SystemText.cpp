/*
 * Converts Qt paths to the system's bytes and the system's error messages to QString.
 */
#include "platform/SystemText.h"

#include <QFile>

#include <cstring>

namespace korvane {

QByteArray NativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace korvane
