#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>

namespace korvane {

// The bytes the system calls take for a path (the locale's file name encoding).
QByteArray NativePath(const QString &path);

// The system's message for an errno value, for the error texts of file work.
QString ErrnoText(int error = errno);

} // namespace korvane
