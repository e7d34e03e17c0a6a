#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace korvane {

// A program and its arguments as exec takes them: in the file system's
// encoding, the program first, ended by a null pointer. Everything is made
// when the object is, so that a child between fork and exec only reads it.
class TExecArguments
{
public:
    TExecArguments(const QString &program, const QStringList &args);
    // The pointers point into this object, which therefore stays where it is.
    TExecArguments(const TExecArguments &) = delete;
    TExecArguments &operator=(const TExecArguments &) = delete;

    const char *Program() const { return m_argv.front(); }
    char *const *Argv() const { return m_argv.data(); }

private:
    std::vector<std::string> m_words;
    std::vector<char *> m_argv;
};

} // namespace korvane
