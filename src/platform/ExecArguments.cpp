/*
 * Encodes the program and its arguments into strings this object owns, then builds a pointer array
 * over them, once m_words has stopped growing and its buffers stay put.
 */
#include "platform/ExecArguments.h"

#include <QFile>

namespace korvane {

TExecArguments::TExecArguments(const QString &program, const QStringList &args)
{
    m_words.reserve(size_t(args.size()) + 1);
    m_words.push_back(QFile::encodeName(program).toStdString());
    for (const QString &arg : args)
        m_words.push_back(QFile::encodeName(arg).toStdString());
    m_argv.reserve(m_words.size() + 1);
    for (std::string &word : m_words)
        m_argv.push_back(word.data());
    m_argv.push_back(nullptr);
}

} // namespace korvane
