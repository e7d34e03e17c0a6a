#pragma once

#include <QString>

namespace korvane::test {

// Points HOME and the XDG folders at a fresh temporary folder for the whole
// test program, so that no test reads or writes the real user's settings.
// Called once by the test main before any Qt object exists.
void IsolateEnvironment();

// The root of the isolated environment (HOME lives below it).
QString EnvironmentRoot();

// Gives one test its own HOME and XDG folders below a new temporary folder and
// puts the previous ones back when it goes out of scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment();
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

    QString Root() const { return m_root; }
    QString Home() const;
    QString DataHome() const;
    QString ConfigHome() const;
    QString RuntimeDir() const;

private:
    QString m_root;
    QByteArray m_saved[5];
};

// A new empty folder below the current environment root, removed with the
// whole environment at the end of the run.
QString MakeTempFolder(const QString &hint = QStringLiteral("tmp"));

// <build>/pictures, where picture tests leave their PNGs for people to look
// at; made when missing.
QString PictureFolder();

// Writes a fixture file, making its folders; a failure fails the current test.
void WriteTestFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or "<missing>" when it cannot be read, so that a missing
// file never compares equal to an empty one.
QByteArray ReadTestFile(const QString &path);

} // namespace korvane::test
