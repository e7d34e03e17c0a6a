/*
 * Moves the test process into throwaway HOME and XDG folders by rewriting its environment
 * variables, and offers helpers for fixture files. IsolateEnvironment sets g_root and has to run
 * first, because ScopedEnvironment hangs its own folder below it. The variables belong to the
 * whole process, so scopes must end in the reverse of the order they began.
 */
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QUuid>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane::test {

namespace {

// PointAt's folder list and m_saved use the same order and length, so all three change together.
const char *const k_Variables[5] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_CACHE_HOME"};

QString g_root;

QString NewRoot()
{
    const QByteArray base = qgetenv("TMPDIR").isEmpty() ? QByteArray("/tmp") : qgetenv("TMPDIR");
    // Process id plus random digits keep parallel runs apart, as in /tmp/kvtest-4711-1a2b3c4d.
    QString root = QString::fromLocal8Bit(base) + QStringLiteral("/kvtest-") + QString::number(getpid()) +
                   QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8);
    QDir().mkpath(root);
    return root;
}

void PointAt(const QString &root)
{
    const QString dirs[5] = {root + "/home", root + "/home/.local/share", root + "/home/.config", root + "/runtime",
                             root + "/home/.cache"};
    for (int i = 0; i < 5; ++i) {
        QDir().mkpath(dirs[i]);
        setenv(k_Variables[i], QFile::encodeName(dirs[i]).constData(), 1);
    }
    // Index 3 is the runtime folder, which the XDG rules want open to its owner alone.
    chmod(QFile::encodeName(dirs[3]).constData(), 0700);
}

} // namespace

void IsolateEnvironment()
{
    g_root = NewRoot();
    PointAt(g_root);
    // Children started by tests share this environment unless a test moves it.
    setenv("KV_TEST_ROOT", QFile::encodeName(g_root).constData(), 1);
}

QString EnvironmentRoot()
{
    return g_root;
}

ScopedEnvironment::ScopedEnvironment()
{
    for (int i = 0; i < 5; ++i)
        m_saved[i] = qgetenv(k_Variables[i]);
    m_root = g_root + QStringLiteral("/env-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    PointAt(m_root);
}

ScopedEnvironment::~ScopedEnvironment()
{
    for (int i = 0; i < 5; ++i)
        setenv(k_Variables[i], m_saved[i].constData(), 1);
    QDir(m_root).removeRecursively();
}

QString ScopedEnvironment::Home() const
{
    return m_root + "/home";
}
QString ScopedEnvironment::DataHome() const
{
    return m_root + "/home/.local/share";
}
QString ScopedEnvironment::ConfigHome() const
{
    return m_root + "/home/.config";
}
QString ScopedEnvironment::RuntimeDir() const
{
    return m_root + "/runtime";
}

QString MakeTempFolder(const QString &hint)
{
    // Starting from HOME rather than g_root puts the folder inside whichever ScopedEnvironment is
    // active, so it goes away with that scope.
    const QString path = QFile::decodeName(qgetenv("HOME")) + QStringLiteral("/../") + hint + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::Id128).left(12);
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

void WriteTestFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed assertion leaves only this function; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

QByteArray ReadTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString PictureFolder()
{
    // Found from the program's own folder, so a QCoreApplication must exist; the pictures outlive
    // the temporary root.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../pictures");
    QDir().mkpath(folder);
    return QDir(folder).absolutePath();
}

} // namespace korvane::test
