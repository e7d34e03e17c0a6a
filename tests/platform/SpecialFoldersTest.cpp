#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace korvane;

namespace {

// Sets an environment variable for one scope (empty value: unset).
class ScopedVariable
{
public:
    ScopedVariable(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

struct stat StatOf(const QString &path)
{
    struct stat st
    {
    };
    lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

} // namespace

// Without a session runtime folder the fallback lies in the shared temporary
// folder, where anyone may have made the name first; decrypted copies must
// never land in a folder that someone else owns or can reach.
TEST(SpecialFolders, RuntimeFallbackIsPrivateOrNothing)
{
    test::ScopedEnvironment env;
    const QString tmp = test::MakeTempFolder(QStringLiteral("shared-tmp"));
    ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
    ScopedVariable tmpdir("TMPDIR", QFile::encodeName(tmp));
    const QString base = tmp + QStringLiteral("/korvane-") + QString::number(getuid());

    // Fresh: made private.
    const QString made = SpecialFolders::RuntimeFolder();
    ASSERT_EQ(made, base + QStringLiteral("/korvane"));
    EXPECT_EQ(StatOf(base).st_mode & 07777, 0700u);
    EXPECT_EQ(StatOf(made).st_mode & 07777, 0700u);
    ASSERT_TRUE(QDir(base).removeRecursively());

    // A symbolic link put in its place, even to a folder of ours.
    const QString elsewhere = test::MakeTempFolder(QStringLiteral("elsewhere"));
    ASSERT_EQ(symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(base).constData()), 0);
    EXPECT_EQ(SpecialFolders::RuntimeFolder(), QString());
    EXPECT_FALSE(QDir(elsewhere + QStringLiteral("/korvane")).exists());
    ASSERT_EQ(unlink(QFile::encodeName(base).constData()), 0);

    // A folder that another user made first.
    if (getuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(base));
        ASSERT_EQ(chown(QFile::encodeName(base).constData(), 54321, 54321), 0);
        EXPECT_EQ(SpecialFolders::RuntimeFolder(), QString());
        ASSERT_TRUE(QDir(base).removeRecursively());
    }
}
