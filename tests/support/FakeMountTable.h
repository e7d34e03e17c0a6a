#pragma once

#include "support/TestEnvironment.h"

#include <QFile>
#include <QSaveFile>

#include <gtest/gtest.h>

namespace korvane::test {

// A mount table of the test's own that every mount watcher of the process
// reads (KV_MOUNTINFO, polled every 20 ms) while the object lives. It starts
// with the root file system alone.
class TFakeMountTable
{
public:
    static constexpr const char *k_Root = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n";

    TFakeMountTable() : m_path(MakeTempFolder(QStringLiteral("mounts")) + QStringLiteral("/mountinfo"))
    {
        Write(k_Root);
        qputenv("KV_MOUNTINFO", QFile::encodeName(m_path));
        qputenv("KV_MOUNT_POLL_MS", "20");
    }
    ~TFakeMountTable()
    {
        qunsetenv("KV_MOUNTINFO");
        qunsetenv("KV_MOUNT_POLL_MS");
    }
    TFakeMountTable(const TFakeMountTable &) = delete;
    TFakeMountTable &operator=(const TFakeMountTable &) = delete;

    // Replaced in one step, as the kernel does: a half-written table would
    // read as volumes leaving.
    void Write(const QByteArray &text) const
    {
        QSaveFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        ASSERT_TRUE(file.commit());
    }
    QString Path() const { return m_path; }

private:
    QString m_path;
};

} // namespace korvane::test
