// Breaks every step of encrypting and decrypting in turn and checks that the
// photo exists exactly once, intact, afterwards.

#include "safes/EncHelper.h"
#include "safes/SafeTrailer.h"
#include "support/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString k_FaultPassword = QStringLiteral("fault-pass");
const QString k_Name = QStringLiteral("photo.jpg");
constexpr qsizetype k_Size = 40000;

// The injected faults. Allow() remembers the current step, so that write
// faults can aim at the body or at the trailer.
class TFaultyOps : public TSafeFileOps
{
public:
    // An empty optional is unequal to every step, so an object with nothing set lets each step
    // pass and writes normally.
    std::optional<TSafeStep> RefuseAt;
    std::optional<TSafeStep> ExitAt;       // ends the process there, as a crash would
    std::optional<TSafeStep> FailWritesIn; // with WriteErrno
    std::optional<TSafeStep> DropWritesIn; // the disk claims success but keeps nothing
    // Counted over all writes of the failing step together, not per call; 0 makes the very first
    // write fail.
    int64_t FailAfterBytes = 0;            // bytes that still land before the failure
    int WriteErrno = ENOSPC;
    bool FailSync = false;
    std::function<void(TSafeStep)> OnStep;

    // The order matters: the step is recorded first so that following writes are matched against
    // it, then the hook may change files, and only then can the process end or the step be
    // refused.
    bool Allow(TSafeStep step) override
    {
        m_current = step;
        if (OnStep)
            OnStep(step);
        // _exit runs no destructors or exit handlers, so no clean-up can tidy the folder. The code
        // 42 tells the parent that the step was reached, while a child that runs to its end
        // returns 0.
        if (ExitAt == step)
            ::_exit(42);
        return RefuseAt != step;
    }

    ssize_t Write(int fd, const void *data, size_t count) override
    {
        // Reports full success without touching the file, so the caller gets no error and the loss
        // shows only in what the file holds afterwards.
        if (DropWritesIn == m_current)
            return static_cast<ssize_t>(count);
        if (FailWritesIn == m_current) {
            if (m_landed < FailAfterBytes) {
                // Gives a short write at the limit, as a filling disk does. With FailAfterBytes
                // 100 and a first write of 4096 bytes, 100 land and 100 is returned; the next
                // write of that step gets -1 and WriteErrno.
                const auto n = static_cast<size_t>(std::min<int64_t>(FailAfterBytes - m_landed, int64_t(count)));
                const ssize_t put = ::write(fd, data, n);
                // A real write error returns -1 and must not lower the count.
                if (put > 0)
                    m_landed += put;
                return put;
            }
            errno = WriteErrno;
            return -1;
        }
        return ::write(fd, data, count);
    }

    int Sync(int fd) override
    {
        if (FailSync) {
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    }

private:
    TSafeStep m_current = TSafeStep::OpenSource;
    // Never reset, so an object serves for one run; the tests make a new one for each fault.
    int64_t m_landed = 0;
};

struct TFault
{
    const char *Name;
    std::function<void(TFaultyOps &)> Set;
};

// Builds the faults for one direction: nine refusals, four write or flush faults and two trailer
// faults when encrypting, 15 in all; 12 when decrypting, which has no trailer to write.
std::vector<TFault> Faults(bool encrypting)
{
    std::vector<TFault> faults;
    const std::pair<TSafeStep, const char *> steps[] = {
        {TSafeStep::OpenSource, "refused: open"},
        {TSafeStep::CreateTemp, "refused: create"},
        {TSafeStep::WriteBody, "refused: body"},
        {TSafeStep::WriteTrailer, "refused: trailer"},
        {TSafeStep::Sync, "refused: sync"},
        {TSafeStep::Verify, "refused: verify"},
        {TSafeStep::Publish, "refused: publish"},
        {TSafeStep::Commit, "refused: commit"},
        {TSafeStep::RemoveSource, "refused: remove source"},
    };
    for (const auto &[step, name] : steps) {
        if (!encrypting && step == TSafeStep::WriteTrailer)
            continue;
        // A plain copy, because lambdas cannot portably capture a structured binding before C++20.
        // By value, since the lambda outlives the loop.
        const TSafeStep s = step;
        faults.push_back({name, [s](TFaultyOps &ops) { ops.RefuseAt = s; }});
    }
    faults.push_back({"write error in the body", [](TFaultyOps &ops) {
                          ops.FailWritesIn = TSafeStep::WriteBody;
                          ops.WriteErrno = EIO;
                      }});
    faults.push_back({"disk full in the body", [](TFaultyOps &ops) {
                          ops.FailWritesIn = TSafeStep::WriteBody;
                          ops.FailAfterBytes = 100; // even a well-compressed ZIP body is longer
                      }});
    faults.push_back({"body lost by the disk", [](TFaultyOps &ops) { ops.DropWritesIn = TSafeStep::WriteBody; }});
    faults.push_back({"flush fails", [](TFaultyOps &ops) { ops.FailSync = true; }});
    if (encrypting) {
        faults.push_back({"disk full in the trailer", [](TFaultyOps &ops) {
                              ops.FailWritesIn = TSafeStep::WriteTrailer;
                              // Lets the start of the trailer land after a whole body, unlike the
                              // next fault, where none of it does.
                              ops.FailAfterBytes = 30;
                          }});
        faults.push_back({"trailer missing", [](TFaultyOps &ops) { ops.DropWritesIn = TSafeStep::WriteTrailer; }});
    }
    return faults;
}

struct TScene
{
    QString Folder;
    QString Plain;
    QByteArray Data;
    time_t Modified;
};

// Each scene gets its own folder, so a test can compare the complete list of entries. The old
// modification time makes a rewritten file noticeable unless its time was restored.
TScene MakeScene()
{
    TScene scene;
    scene.Folder = MakeTempFolder();
    scene.Plain = scene.Folder + QLatin1Char('/') + k_Name;
    scene.Data = PatternBytes(k_Size, 3);
    scene.Modified = LocalTime(2019, 8, 9, 10, 11, 12);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a scene.
    EXPECT_TRUE(WriteFile(scene.Plain, scene.Data));
    EXPECT_TRUE(SetModified(scene.Plain, scene.Modified));
    return scene;
}

// The photo is intact as a plain file with its time.
void ExpectPlainIntact(const TScene &scene, const char *context)
{
    EXPECT_EQ(ReadFile(scene.Plain), scene.Data) << context;
    // Compares whole seconds only.
    EXPECT_EQ(Modified(scene.Plain).tv_sec, scene.Modified) << context;
}

// The photo is intact inside its safe file: it decrypts to the original.
void ExpectSafeIntact(const TScene &scene, const QString &safe, const char *context)
{
    // The probe lies in the scene's folder, so callers must list the folder before calling this.
    const QString probe = scene.Folder + "/probe.out";
    TEncHelper helper;
    // A failing ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(helper.DecryptFile(safe, probe, k_FaultPassword)) << context;
    EXPECT_EQ(ReadFile(probe), scene.Data) << context;
    QFile::remove(probe);
}

} // namespace

class FaultInjection : public ::testing::TestWithParam<int>
{
};

TEST_P(FaultInjection, EncryptingLeavesThePlainFileAlone)
{
    const uint8_t method = static_cast<uint8_t>(GetParam());
    for (const TFault &fault : Faults(true)) {
        const TScene scene = MakeScene();
        TFaultyOps ops;
        fault.Set(ops);
        TEncHelper helper(&ops);
        // EncryptFile signals failure with an empty result, otherwise it returns the path of the
        // safe file.
        EXPECT_TRUE(helper.EncryptFile(scene.Plain, method, k_FaultPassword, QString(), false).isEmpty()) << fault.Name;
        EXPECT_FALSE(helper.LastError().isEmpty()) << fault.Name;
        // The list includes hidden names, so it also rules out a leftover temporary file. With
        // Commit or RemoveSource refused, the safe file already had its final name and must have
        // been taken back.
        EXPECT_EQ(FolderEntries(scene.Folder), QStringList{k_Name}) << fault.Name;
        ExpectPlainIntact(scene, fault.Name);
    }
}

TEST_P(FaultInjection, DecryptingLeavesTheSafeFileAlone)
{
    const uint8_t method = static_cast<uint8_t>(GetParam());
    for (const TFault &fault : Faults(false)) {
        const TScene scene = MakeScene();
        // Has no faults, so the safe file is made normally and the plain file is gone before
        // decrypting starts.
        TEncHelper plainHelper;
        const QString safe = plainHelper.EncryptFile(scene.Plain, method, k_FaultPassword, QString(), false);
        ASSERT_FALSE(safe.isEmpty());
        const QByteArray safeBytes = ReadFile(safe);

        TFaultyOps ops;
        fault.Set(ops);
        TEncHelper helper(&ops);
        EXPECT_FALSE(helper.DecryptAndRemove(safe, scene.Plain, k_FaultPassword)) << fault.Name;
        EXPECT_EQ(FolderEntries(scene.Folder), QStringList{QFileInfo(safe).fileName()}) << fault.Name;
        // Compares the raw bytes, which is stricter than checking that the file still decrypts.
        EXPECT_EQ(ReadFile(safe), safeBytes) << fault.Name;
    }
}

// The methods are the numbers 0 to 3. The crash tests start a process per case and use fewer: 0, 2
// and 3 for encrypting, 1 and 3 for decrypting.
INSTANTIATE_TEST_SUITE_P(Methods, FaultInjection, ::testing::Values(0, 1, 2, 3));

namespace {

// Reverses the QString::number(int(step)) of the parent tests. Text that is no number gives 0.
TSafeStep StepFromArg(const QString &arg)
{
    return static_cast<TSafeStep>(arg.toInt());
}

} // namespace

// Runs in its own process because ExitAt ends it. The arguments are the plain file, the method and
// the step, in the order RunChild passes them.
KV_TEST_CHILD(EncryptUntilCrash)
{
    TFaultyOps ops;
    ops.ExitAt = StepFromArg(args.at(2));
    TEncHelper helper(&ops);
    helper.EncryptFile(args.at(0), static_cast<uint8_t>(args.at(1).toInt()), k_FaultPassword, QString(), false);
    return 0; // a crash step that is never reached
}

KV_TEST_CHILD(DecryptUntilCrash)
{
    TFaultyOps ops;
    ops.ExitAt = StepFromArg(args.at(2));
    TEncHelper helper(&ops);
    helper.DecryptAndRemove(args.at(0), args.at(1), k_FaultPassword);
    return 0;
}

TEST(FaultInjectionCrash, EncryptingCrashAtEveryStep)
{
    const TSafeStep steps[] = {
        TSafeStep::OpenSource, TSafeStep::CreateTemp, TSafeStep::WriteBody, TSafeStep::WriteTrailer, TSafeStep::Sync,
        TSafeStep::Verify,     TSafeStep::Publish,    TSafeStep::Commit,    TSafeStep::RemoveSource, TSafeStep::Done};
    for (int method : {0, 2, 3}) {
        for (TSafeStep step : steps) {
            const TScene scene = MakeScene();
            const int code =
                RunChild("EncryptUntilCrash", {scene.Plain, QString::number(method), QString::number(int(step))});
            // Any other code means that the step was not reached, and the checks below would then
            // prove nothing.
            ASSERT_EQ(code, 42) << int(step);
            QStringList visible;
            for (const QString &name : FolderEntries(scene.Folder)) {
                // A crash skips clean-up, so a hidden part file may stay behind, but only under
                // this prefix.
                if (name.startsWith('.'))
                    EXPECT_TRUE(name.startsWith(".photo.jpg.enc.part-")) << name.toStdString();
                else
                    visible << name;
            }
            // Done is reported after the plain file is removed, so the safe file is the only copy
            // left.
            if (step == TSafeStep::Done) {
                EXPECT_EQ(visible, QStringList{k_Name + ".enc"});
                ExpectSafeIntact(scene, scene.Plain + ".enc", "crash after removal");
                continue;
            }
            ExpectPlainIntact(scene, "crash");
            if (step == TSafeStep::Commit || step == TSafeStep::RemoveSource) {
                // Stopped between publishing and removing: the finished safe file
                // and the untouched plain file, both whole (the catalogue's
                // journal settles them at the next start).
                EXPECT_EQ(visible, QStringList({k_Name, k_Name + ".enc"}));
                ExpectSafeIntact(scene, scene.Plain + ".enc", "crash before removal");
            } else {
                // Publish belongs here too: Allow is asked before the step acts, so the final name
                // does not exist yet.
                EXPECT_EQ(visible, QStringList{k_Name}) << int(step);
            }
        }
    }
}

TEST(FaultInjectionCrash, DecryptingCrashAtEveryStep)
{
    // WriteTrailer is left out because decrypting never reports it; the child would return 0 and
    // fail the check for 42.
    const TSafeStep steps[] = {TSafeStep::OpenSource, TSafeStep::CreateTemp,   TSafeStep::WriteBody,
                               TSafeStep::Sync,       TSafeStep::Verify,       TSafeStep::Publish,
                               TSafeStep::Commit,     TSafeStep::RemoveSource, TSafeStep::Done};
    for (int method : {1, 3}) {
        for (TSafeStep step : steps) {
            const TScene scene = MakeScene();
            TEncHelper helper;
            const QString safe =
                helper.EncryptFile(scene.Plain, static_cast<uint8_t>(method), k_FaultPassword, {}, false);
            ASSERT_FALSE(safe.isEmpty());
            const int code = RunChild("DecryptUntilCrash", {safe, scene.Plain, QString::number(int(step))});
            ASSERT_EQ(code, 42) << int(step);
            QStringList visible;
            for (const QString &name : FolderEntries(scene.Folder))
                if (!name.startsWith('.'))
                    visible << name;
            if (step == TSafeStep::Done) {
                EXPECT_EQ(visible, QStringList{k_Name});
                ExpectPlainIntact(scene, "crash after removal");
                continue;
            }
            // Until Done the safe file must still decrypt, whatever has become of the plain
            // output.
            ExpectSafeIntact(scene, safe, "crash");
            if (step == TSafeStep::Commit || step == TSafeStep::RemoveSource) {
                EXPECT_EQ(visible, QStringList({k_Name, k_Name + ".enc"}));
                ExpectPlainIntact(scene, "crash before removal");
            } else {
                EXPECT_EQ(visible, QStringList{k_Name + ".enc"}) << int(step);
            }
        }
    }
}

// Changes the source by size, by time or by replacement at three moments. Each time encrypting
// must give up and leave just the plain file, whose contents are not compared because one change
// alters them.
TEST(FaultInjectionChange, FileChangedWhileEncryptingStaysPlain)
{
    const std::pair<const char *, std::function<void(const TScene &)>> changes[] = {
        {"grows",
         [](const TScene &s) {
             QFile f(s.Plain);
             f.open(QIODevice::Append);
             f.write("more");
         }},
        {"time moves", [](const TScene &s) { SetModified(s.Plain, s.Modified + 60); }},
        {"replaced",
         [](const TScene &s) {
             // The new file has the same bytes and modification time, so comparing only these
             // would miss the exchange.
             QFile::remove(s.Plain);
             WriteFile(s.Plain, s.Data);
             SetModified(s.Plain, s.Modified);
         }},
    };
    for (const auto &[name, change] : changes) {
        // At Sync the body has already been written, and at RemoveSource the safe file is already
        // published and has to be withdrawn.
        for (TSafeStep at : {TSafeStep::Sync, TSafeStep::Publish, TSafeStep::RemoveSource}) {
            const TScene scene = MakeScene();
            TFaultyOps ops;
            bool changed = false;
            ops.OnStep = [&](TSafeStep step) {
                // The flag limits the change to one per run, even if the step is reported again.
                if (step == at && !changed) {
                    change(scene);
                    changed = true;
                }
            };
            TEncHelper helper(&ops);
            EXPECT_TRUE(helper.EncryptFile(scene.Plain, 2, k_FaultPassword, QString(), false).isEmpty()) << name;
            EXPECT_EQ(FolderEntries(scene.Folder), QStringList{k_Name}) << name << " " << int(at);
        }
    }
}
