#include "platform/SpecialFolders.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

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

// The session's runtime folder is where the port, the instance lock and the
// decrypted copies go: a planted link or a folder that others can reach is
// refused as it stands, never followed or mended.
TEST(SpecialFolders, RuntimeFolderIsUsedOnlyWhenPrivate)
{
    struct TCase
    {
        const char *Name;
        // Puts something at the folder's place; answers false to skip.
        std::function<bool(const QString &folder, const QString &elsewhere)> Plant;
        bool Used;
    };
    const auto folderWithMode = [](mode_t mode) {
        return [mode](const QString &folder, const QString &) {
            return mkdir(QFile::encodeName(folder).constData(), 0700) == 0 &&
                   chmod(QFile::encodeName(folder).constData(), mode) == 0;
        };
    };
    const TCase cases[] = {
        {"missing: made private", [](const QString &, const QString &) { return true; }, true},
        {"private folder", folderWithMode(0700), true},
        {"private folder without write for the group", folderWithMode(0500 | 0200), true},
        {"readable by the group", folderWithMode(0750), false},
        {"open to everyone", folderWithMode(0777), false},
        {"sticky and open to everyone", folderWithMode(01777), false},
        {"link to a private folder",
         [](const QString &folder, const QString &elsewhere) {
             return symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()) == 0;
         },
         false},
        {"dangling link",
         [](const QString &folder, const QString &elsewhere) {
             return symlink(QFile::encodeName(elsewhere + QStringLiteral("/gone")).constData(),
                            QFile::encodeName(folder).constData()) == 0;
         },
         false},
        {"a file",
         [](const QString &folder, const QString &) {
             QFile file(folder);
             return file.open(QIODevice::WriteOnly);
         },
         false},
        {"another user's folder",
         [](const QString &folder, const QString &) {
             return getuid() == 0 && mkdir(QFile::encodeName(folder).constData(), 0700) == 0 &&
                    chown(QFile::encodeName(folder).constData(), 54321, 54321) == 0;
         },
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        test::ScopedEnvironment env;
        const QString base = test::MakeTempFolder(QStringLiteral("runtime"));
        const QString elsewhere = test::MakeTempFolder(QStringLiteral("elsewhere"));
        ASSERT_EQ(chmod(QFile::encodeName(elsewhere).constData(), 0755), 0);
        ScopedVariable runtime("XDG_RUNTIME_DIR", QFile::encodeName(base));
        const QString folder = base + QStringLiteral("/korvane");
        if (!c.Plant(folder, elsewhere)) {
            std::cout << "skipped: " << c.Name << '\n';
            continue;
        }
        const struct stat before = StatOf(folder);

        const QString got = SpecialFolders::RuntimeFolder();

        if (c.Used) {
            EXPECT_EQ(got, folder);
            EXPECT_TRUE(S_ISDIR(StatOf(folder).st_mode));
            EXPECT_EQ(StatOf(folder).st_mode & 077, 0u);
        } else {
            EXPECT_EQ(got, QString());
            // Left exactly as it was, its target untouched.
            EXPECT_EQ(StatOf(folder).st_mode, before.st_mode);
            EXPECT_EQ(StatOf(elsewhere).st_mode & 07777, 0755u);
            EXPECT_TRUE(QDir(elsewhere).isEmpty());
        }
    }
}
