#include "platform/RegistryStore.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

using namespace korvane;

namespace {

constexpr int k_ValuesPerProcess = 60;
const QString k_Key = QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\Settings\\ColorScheme");

} // namespace

// Writes its values one transaction at a time while the parent does the same.
KV_TEST_CHILD(RegistryWriter)
{
    TRegistry registry;
    if (!registry.OpenKey(QStringLiteral("\\Shared"), true))
        return 1;
    try {
        for (int i = 0; i < k_ValuesPerProcess; ++i)
            registry.WriteInteger(args.value(0) + QString::number(i), i);
    } catch (const ERegistryException &) {
        return 2;
    }
    return 0;
}

TEST(RegistryStore, KeysAreCreatedWithTheirParentsAndMatchWithoutCase)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    EXPECT_FALSE(registry.OpenKey(k_Key, false));
    EXPECT_FALSE(registry.HasCurrentKey());
    ASSERT_TRUE(registry.OpenKey(k_Key, true));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("SOFTWARE\\Korvane\\Quillstead\\Settings\\ColorScheme"));
    EXPECT_TRUE(QFileInfo::exists(env.ConfigHome() + QStringLiteral("/Korvane/registry.db")));

    EXPECT_TRUE(registry.KeyExists(QStringLiteral("\\SOFTWARE\\Korvane")));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("\\software\\KORVANE\\quillstead\\settings\\colorscheme")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\SOFTWARE\\Korvane\\Quill")));

    // A path without a leading "\" is below the current key.
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\Korvane"), false));
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Quillstead\\Settings"), false));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("SOFTWARE\\Korvane\\Quillstead\\Settings"));
    EXPECT_EQ(registry.GetKeyNames(), QStringList({"ColorScheme"}));
    // A failed open leaves the current key as it was.
    EXPECT_FALSE(registry.OpenKey(QStringLiteral("Missing"), false));
    EXPECT_EQ(registry.CurrentPath(), QStringLiteral("SOFTWARE\\Korvane\\Quillstead\\Settings"));
}

TEST(RegistryStore, TheStoreAndItsSideFilesAreTheOwnersAlone)
{
    // A fresh store, and one left readable by all by an older version.
    for (const bool wideBefore : {false, true}) {
        SCOPED_TRACE(wideBefore ? "wide store" : "fresh store");
        test::ScopedEnvironment env;
        const QString file = test::MakeTempFolder() + QStringLiteral("/registry.db");
        if (wideBefore) {
            // Made on a thread of its own, whose connection ends with it, as
            // the older version's ended with its process.
            std::thread([&] {
                TRegistry registry(file);
                EXPECT_TRUE(registry.OpenKey(k_Key, true));
            }).join();
            for (const char *suffix : {"", "-wal", "-shm"}) {
                const QByteArray path = QFile::encodeName(file) + suffix;
                if (QFileInfo::exists(QFile::decodeName(path))) {
                    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
                }
            }
        }
        TRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(k_Key, true));
        registry.WriteString(QStringLiteral("Name"), QStringLiteral("value"));
        // Checked while the store is open, when SQLite's side files exist.
        for (const char *suffix : {"", "-wal", "-shm"}) {
            struct stat st
            {
            };
            const QByteArray path = QFile::encodeName(file) + suffix;
            ASSERT_EQ(::stat(path.constData(), &st), 0) << path.constData();
            EXPECT_EQ(st.st_mode & 07777, 0600u) << path.constData();
        }
    }
}

TEST(RegistryStore, ValuesAndTheirTypes)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(k_Key, true));
    EXPECT_FALSE(registry.ValueExists(QString()));
    EXPECT_EQ(registry.ReadString(QString()), QString()); // a missing text reads empty
    EXPECT_THROW(registry.ReadInteger(QString()), ERegistryException);

    registry.WriteInteger(QString(), -1);
    registry.WriteString(QStringLiteral("Path"), QStringLiteral("/home/ann/Größe"));
    EXPECT_EQ(registry.GetDataType(QString()), TRegistry::rdInteger);
    EXPECT_EQ(registry.ReadInteger(QString()), -1);
    EXPECT_EQ(registry.ReadString(QStringLiteral("path")), QStringLiteral("/home/ann/Größe"));
    EXPECT_THROW(registry.ReadString(QString()), ERegistryException);
    EXPECT_THROW(registry.ReadInteger(QStringLiteral("Path")), ERegistryException);
    EXPECT_EQ(registry.GetValueNames(), QStringList({"", "Path"}));

    // Rewriting changes the type with the value.
    registry.WriteString(QString(), QStringLiteral("text"));
    EXPECT_EQ(registry.ReadString(QString()), QStringLiteral("text"));
    EXPECT_TRUE(registry.DeleteValue(QStringLiteral("Path")));
    EXPECT_FALSE(registry.DeleteValue(QStringLiteral("Path")));
    EXPECT_FALSE(registry.ValueExists(QStringLiteral("Path")));

    TRegistry other; // a second connection sees the committed values
    ASSERT_TRUE(other.OpenKeyReadOnly(k_Key));
    EXPECT_EQ(other.ReadString(QString()), QStringLiteral("text"));
    EXPECT_THROW(other.WriteString(QString(), QStringLiteral("x")), ERegistryException);
    other.CloseKey();
    EXPECT_THROW(other.ReadString(QString()), ERegistryException); // no key open
}

// Values confirmed unchanged are not written again: while another program
// holds the store's write lock they return at once instead of waiting it out.
TEST(RegistryStore, AnUnchangedValueIsNotWrittenAgain)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(k_Key, true));
    registry.WriteInteger(QStringLiteral("Scheme"), 2);
    registry.WriteString(QStringLiteral("Path"), QStringLiteral("/home/ann"));

    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(TRegistry::DefaultStoreFile()).constData(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_NO_THROW(registry.WriteInteger(QStringLiteral("scheme"), 2));
    EXPECT_NO_THROW(registry.WriteString(QStringLiteral("Path"), QStringLiteral("/home/ann")));
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // The same digits as text are a change of type, and are written.
    registry.WriteString(QStringLiteral("Scheme"), QStringLiteral("2"));
    EXPECT_EQ(registry.GetDataType(QStringLiteral("Scheme")), TRegistry::rdString);
    registry.WriteInteger(QStringLiteral("Scheme"), 3);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Scheme")), 3);
}

// Visits share a connection while the store stays the same file: one that
// was replaced on disk in between is opened afresh, not read through the
// connection to the old one.
TEST(RegistryStore, AVisitAfterTheStoreWasReplacedReadsTheNewOne)
{
    test::ScopedEnvironment env;
    const QString file = TRegistry::DefaultStoreFile();
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(k_Key, true));
        registry.WriteInteger(QStringLiteral("Scheme"), 2);
    }
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKeyReadOnly(k_Key));
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("Scheme")), 2);
    }
    for (const char *suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    {
        TRegistry registry;
        EXPECT_FALSE(registry.KeyExists(k_Key));
        ASSERT_TRUE(registry.OpenKey(k_Key, true));
        registry.WriteInteger(QStringLiteral("Scheme"), 3);
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKeyReadOnly(k_Key));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Scheme")), 3);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(RegistryStore, DeleteKeyTakesTheSubtreeOnly)
{
    test::ScopedEnvironment env;
    TRegistry registry;
    for (const char *key : {"\\A\\B_C", "\\A\\B_C\\D", "\\A\\BxC", "\\A\\B_CD", "\\A\\B%"}) {
        ASSERT_TRUE(registry.OpenKey(QString::fromUtf8(key), true));
        registry.WriteString(QString(), QString::fromUtf8(key));
    }
    EXPECT_TRUE(registry.DeleteKey(QStringLiteral("\\a\\b_c")));
    EXPECT_FALSE(registry.HasCurrentKey() && registry.CurrentPath().startsWith("A\\B_C\\"));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\A\\B_C")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("\\A\\B_C\\D")));
    for (const char *kept : {"\\A\\BxC", "\\A\\B_CD", "\\A\\B%"}) {
        ASSERT_TRUE(registry.OpenKey(QString::fromUtf8(kept), false)) << kept;
        EXPECT_EQ(registry.ReadString(QString()), QString::fromUtf8(kept));
    }
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("\\A\\B_C")));
    EXPECT_FALSE(registry.DeleteKey(QStringLiteral("\\")));

    // Writing to a key that another object deleted brings it back.
    TRegistry other;
    ASSERT_TRUE(other.OpenKey(QStringLiteral("\\A\\BxC"), false));
    ASSERT_TRUE(registry.DeleteKey(QStringLiteral("\\A\\BxC")));
    other.WriteInteger(QStringLiteral("n"), 5);
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("\\A\\BxC")));
}

TEST(RegistryStore, UnusableStoreFailsQuietlyOnOpen)
{
    test::ScopedEnvironment env;
    TRegistry registry(test::MakeTempFolder() + QStringLiteral("/missing/folder/registry.db"));
    EXPECT_FALSE(registry.OpenKey(k_Key, true));
    EXPECT_FALSE(registry.KeyExists(k_Key));
    EXPECT_THROW(registry.WriteInteger(QString(), 1), ERegistryException);
}

TEST(RegistryStore, TwoProcessesWriteAtOnce)
{
    test::ScopedEnvironment env;
    const qint64 child = test::StartChild(QStringLiteral("RegistryWriter"), {QStringLiteral("child")});
    ASSERT_GT(child, 0);
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\Shared"), true));
    for (int i = 0; i < k_ValuesPerProcess; ++i)
        registry.WriteInteger(QStringLiteral("parent") + QString::number(i), i);
    ASSERT_EQ(test::WaitChild(child), 0);
    EXPECT_EQ(registry.GetValueNames().size(), 2 * k_ValuesPerProcess);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("child59")), 59);
}
