/*
 * Tests how pictures reach the external viewer: a session file is written first, then the program
 * is started, with pictures from open safes handed over as decrypted working copies. Shell scripts
 * stand in for the viewer, the desktop opener and the filter product; they record their arguments
 * and run until a release file appears, which gives the tests control over how long a copy must
 * live. Later tests take an edited copy back into its safe file and check that failures leave the
 * stored bytes alone. Settings, files and session data go to a temporary environment made anew for
 * each test.
 */
#include "browser/ViewerLauncher.h"
#include "platform/IniFile.h"
#include "platform/ProcessStart.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "safes/EncHelper.h"
#include "shared/IniRegistry.h"
#include "shared/ZQFileUtils.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace korvane;
using namespace korvane::test;

namespace {

const QString k_LauncherSafePassword = QStringLiteral("Lagune 12");

// Opens safes through the public list and records the questions and updates the launcher sends, so
// tests can check which safe and which item were meant and how often.
class TRecordingCatalogue final : public TLauncherCatalogue
{
public:
    const TOpenSafeList *OpenSafes() const override { return &Safes; }
    QString SafeEmail(int safeId) override
    {
        EmailAsked.append(safeId);
        return QStringLiteral("owner@example.org");
    }
    void UpdateItemHash(int itemId, const QByteArray &fingerprint) override { Updates.append({itemId, fingerprint}); }

    TOpenSafeList Safes;
    QList<int> EmailAsked;
    QList<QPair<int, QByteArray>> Updates;
};

// A stand-in program: it writes its arguments, one a line, beside itself and
// runs until a file "release" appears there.
QString MakeStandIn(const QString &folder, const QString &name)
{
    // The script writes args.part and then renames it to args. A test that sees args therefore
    // sees it complete, and its existence serves as the sign that the program has started.
    const QString path = folder + QLatin1Char('/') + name;
    // It lets go of the test's output at once, and ends as well when its
    // folder goes with the test's environment.
    EXPECT_TRUE(WriteFile(path, "#!/bin/sh\n"
                                "exec >/dev/null 2>&1 </dev/null\n"
                                "here=$(dirname \"$0\")\n"
                                "printf '%s\\n' \"$@\" > \"$here/args.part\" && mv \"$here/args.part\" \"$here/args\"\n"
                                "while [ ! -e \"$here/release\" ] && [ -d \"$here\" ]; do sleep 0.02; done\n"));
    // Without the execute bit the script could not be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Polls a condition for at most 30 seconds while letting Qt events run, since work that depends on
// timers or signals in this thread would stand still during a plain sleep.
bool WaitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more, so a condition that comes true just as the time runs out still counts.
    return done();
}

QStringList Entries(const QString &folder)
{
    // Hidden entries are listed too, so a leftover temporary file with a leading dot also fails
    // the checks.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

class ViewerLauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TWorkingCopy::Sweep();
        // Both folder names contain a blank on purpose: a start that split the program path at
        // blanks would fail in each test that waits for the viewer.
        m_programFolder = MakeTempFolder(QStringLiteral("Program Files")) + QStringLiteral("/Korvane Suite");
        QDir().mkpath(m_programFolder);
        m_launcher.SetViewerProgram(MakeStandIn(m_programFolder, QStringLiteral("KorvaneViewer")));
        TViewerSessionOwner owner;
        owner.Version = QStringLiteral("3.1.0.7");
        owner.Date = QStringLiteral("17.12.2026");
        owner.ColorScheme = 1;
        owner.LangData = QStringLiteral("/opt/korvane/library/Languages/English.lng");
        m_launcher.SetSessionOwner(owner);
    }
    void TearDown() override
    {
        Release();
        // The opener is set for the whole process, not for one launcher, so it has to be put back
        // or later tests would call a script whose folder is gone.
        ProcessStart::SetDocumentOpenerProgram(QStringLiteral("xdg-open"));
    }

    QString Args() const { return QString::fromUtf8(ReadFile(m_programFolder + QStringLiteral("/args"))); }
    bool ViewerStarted() const { return QFileInfo::exists(m_programFolder + QStringLiteral("/args")); }
    void Release() { WriteFile(m_programFolder + QStringLiteral("/release"), "1"); }

    // A picture in a safe of method `method`, in its own folder.
    QString MakeSafeFile(const QString &name, int method, const QByteArray &bytes)
    {
        const QString plain = MakeTempFolder() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteFile(plain, bytes));
        EXPECT_TRUE(SetModified(plain, LocalTime(2019, 5, 6, 7, 8, 10)));
        TEncHelper helper;
        const QString safe =
            helper.EncryptFile(plain, static_cast<uint8_t>(method), k_LauncherSafePassword, QString(), false);
        EXPECT_FALSE(safe.isEmpty());
        return safe;
    }
    QByteArray Decrypted(const QString &safe)
    {
        const QString out = MakeTempFolder() + QStringLiteral("/out");
        TEncHelper helper;
        // A failed decryption gives a marker text rather than an empty array, so it cannot pass
        // for a file that is really empty.
        return helper.DecryptFile(safe, out, k_LauncherSafePassword) ? ReadFile(out) : QByteArray("<not decrypted>");
    }

    // The environment is declared first and so goes last, after the keeper and launcher that work
    // inside it. The launcher is built from the catalogue and the keeper and therefore follows
    // them.
    ScopedEnvironment m_env;
    QString m_programFolder;
    TRecordingCatalogue m_catalogue;
    TWorkingCopyKeeper m_keeper{20};
    TViewerLauncher m_launcher{m_catalogue, m_keeper};
};

} // namespace

TEST_F(ViewerLauncherTest, SessionForAFolder)
{
    const QString ini = TViewerLauncher::SessionFileName();
    EXPECT_EQ(ini, SpecialFolders::CommonFolder() + QStringLiteral("/QRTW_sessions/safe.ini"));
    // An older session is put in place first, because the point is that its file list and its
    // changed files do not survive into the new one.
    ASSERT_TRUE(WriteFile(ini, "[ChangedFiles]\nFile1=/old.jpg\n[FileList]\nFileCount=1\nFile1=/old.jpg\n"));
    ASSERT_TRUE(
        m_launcher.WriteViewerSession({}, QStringLiteral("/photos/2026"), QStringLiteral("/photos/2026/a.jpg")));

    const TIniFile session(ini);
    const struct
    {
        const char *Section, *Key, *Value;
    } expected[] = {
        {"Owner", "Application", "Safe"},
        {"Owner", "Version", "3.1.0.7"},
        {"Owner", "Date", "17.12.2026"},
        {"Owner", "ColorScheme", "1"},
        {"Files", "CurrentDir", "/photos/2026/"},
        {"Files", "AllowFileChanging", "1"},
        {"Files", "LangData", "/opt/korvane/library/Languages/English.lng"},
        {"Files", "CurrentFile", "/photos/2026/a.jpg"},
        {"Params", "LensBrightness", "0"},
        {"Params", "RTWColorScheme", "10"},
        {"Params", "PreserveScale", "0"},
        {"Params", "SessionBufferLength", "5"},
        {"AppData", "Closed", "0"},
    };
    for (const auto &e : expected)
        EXPECT_EQ(
            session.ReadString(QString::fromLatin1(e.Section), QString::fromLatin1(e.Key), QStringLiteral("<none>")),
            QString::fromLatin1(e.Value))
            << e.Section << "/" << e.Key;
    EXPECT_FALSE(session.SectionExists(QStringLiteral("FileList")));
    EXPECT_FALSE(session.SectionExists(QStringLiteral("ChangedFiles")));
}

TEST_F(ViewerLauncherTest, SessionWithAFileList)
{
    // A folder session comes first. The exact comparison of the Files section below then shows
    // that its CurrentDir and AllowFileChanging are gone, not merely overridden.
    ASSERT_TRUE(m_launcher.WriteViewerSession({}, QStringLiteral("/photos"), QString()));
    ASSERT_TRUE(m_launcher.WriteViewerSession({QStringLiteral("/p/a.jpg"), QStringLiteral("/p/b c.png")}, QString(),
                                              QStringLiteral("/p/b c.png")));
    const TIniFile session(TViewerLauncher::SessionFileName());
    // Entries are numbered from 1 and FileCount gives their number. The blank in the second path
    // needs no quoting.
    EXPECT_EQ(session.ReadSectionValues(QStringLiteral("FileList")),
              QStringList({"FileCount=2", "File1=/p/a.jpg", "File2=/p/b c.png"}));
    EXPECT_EQ(session.ReadSectionValues(QStringLiteral("Files")),
              QStringList({"LangData=/opt/korvane/library/Languages/English.lng", "CurrentFile=/p/b c.png"}));
}

TEST_F(ViewerLauncherTest, ValuesWithLineBreaksAreRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(m_launcher.WriteViewerSession({}, QStringLiteral("/photos"), QStringLiteral("/photos/a.jpg")));
    const QByteArray before = ReadFile(TViewerLauncher::SessionFileName());
    // An ini value ends at the line break, so what follows would be read as a section and key of
    // its own and change the buffer length.
    const QString sneaky = QStringLiteral("/photos/x.jpg\n[Params]\nSessionBufferLength=99999");
    EXPECT_FALSE(m_launcher.WriteViewerSession({}, QStringLiteral("/photos"), sneaky));
    // A carriage return counts as a line break too, and one bad entry anywhere in the list refuses
    // the whole session.
    EXPECT_FALSE(
        m_launcher.WriteViewerSession({QStringLiteral("/a.jpg"), QStringLiteral("/b\r.jpg")}, QString(), QString()));
    EXPECT_FALSE(m_launcher.WriteViewerSession({}, QStringLiteral("/photos\n"), QString()));
    // The values are checked before the file is touched, so the earlier session is still there
    // byte for byte.
    EXPECT_EQ(ReadFile(TViewerLauncher::SessionFileName()), before);

    // Nor is such a file handed to the viewer.
    const QString folder = MakeTempFolder();
    EXPECT_FALSE(m_launcher.ViewImages(folder + QStringLiteral("/x\n.jpg")));
    EXPECT_FALSE(ViewerStarted());
}

TEST_F(ViewerLauncherTest, ViewerStartsFromAFolderWithBlanksWithItsOneArgument)
{
    const std::optional<qint64> pid = m_launcher.StartViewer();
    ASSERT_TRUE(pid);
    ASSERT_TRUE(WaitFor([this] { return ViewerStarted(); }));
    // The script prints one argument a line, so this single line proves that there was exactly
    // one.
    EXPECT_EQ(Args(), QStringLiteral("Safe.mutex\n"));
}

TEST_F(ViewerLauncherTest, SessionCarriesTheSchemeShownAtTheTimeOfEachHandOver)
{
    // A new launcher without a session owner, so the scheme can come only from SetColorScheme.
    TViewerLauncher launcher(m_catalogue, m_keeper);
    // The file is opened afresh on each call, so the second reading cannot return values from the
    // first.
    auto written = [&] {
        return TIniFile(TViewerLauncher::SessionFileName())
            .ReadString(QStringLiteral("Owner"), QStringLiteral("ColorScheme"), QStringLiteral("<none>"));
    };
    launcher.SetColorScheme(3);
    ASSERT_TRUE(launcher.WriteViewerSession({}, QStringLiteral("/photos"), QString()));
    EXPECT_EQ(written(), QStringLiteral("3"));
    // Zero has to be written like any other value; if it were left out, the 3 from the hand-over
    // before could remain.
    launcher.SetColorScheme(0);
    ASSERT_TRUE(launcher.WriteViewerSession({}, QStringLiteral("/photos"), QString()));
    EXPECT_EQ(written(), QStringLiteral("0"));
}

TEST_F(ViewerLauncherTest, ViewerPathComesFromTheSetting)
{
    TViewerLauncher launcher(m_catalogue, m_keeper);
    // With no setting and no program set by hand, the viewer is expected in the program folder.
    EXPECT_EQ(launcher.ViewerProgram(), SpecialFolders::ProgramFolder() + QStringLiteral("/KorvaneViewer"));
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\ViewerPath"), true));
    // The path is the key's unnamed value, hence the empty name.
    registry.WriteString(QString(), QStringLiteral("/usr/local/bin/my viewer"));
    // The same launcher object returns the new path, so the setting is read at each call and not
    // kept from construction.
    EXPECT_EQ(launcher.ViewerProgram(), QStringLiteral("/usr/local/bin/my viewer"));
}

TEST_F(ViewerLauncherTest, SafePictureIsViewedThroughACopyThatLivesAsLongAsTheViewer)
{
    const QByteArray picture = PatternBytes(9000);
    const QString safe = MakeSafeFile(QStringLiteral("dune.jpg"), 2, picture);
    // Opening the safe is what allows a decrypted copy; the test with the closed safe further down
    // leaves this out.
    m_catalogue.Safes.Add(4, k_LauncherSafePassword, 2, false);

    ASSERT_TRUE(m_launcher.ViewImages(safe));
    ASSERT_TRUE(WaitFor([this] { return ViewerStarted(); }));
    const TIniFile session(TViewerLauncher::SessionFileName());
    const QString current = session.ReadString(QStringLiteral("Files"), QStringLiteral("CurrentFile"));
    // The copy's name is a prefix and the original name without .enc, so the viewer still finds
    // the picture's own extension.
    EXPECT_EQ(QFileInfo(current).fileName(), QStringLiteral("qsvt_temp_dune.jpg"));
    EXPECT_TRUE(current.startsWith(TWorkingCopy::CopiesFolder() + QLatin1Char('/')));
    // The current folder is the copy's, not the safe file's, so it matches the file the viewer is
    // given.
    EXPECT_EQ(session.ReadString(QStringLiteral("Files"), QStringLiteral("CurrentDir")),
              QFileInfo(current).path() + QLatin1Char('/'));
    EXPECT_EQ(ReadFile(current), picture);
    EXPECT_EQ(Entries(QFileInfo(safe).path()), QStringList({QStringLiteral("dune.jpg.enc")}))
        << "nothing decrypted lies beside the safe file";

    // While the viewer runs, the copy stays, and another start does not take it.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
    // Sweep clears out copies left behind, as a newly started program would. It has to pass over
    // this one, because the viewer still has it open.
    EXPECT_EQ(TWorkingCopy::Sweep(), 0);
    EXPECT_TRUE(QFileInfo::exists(current));

    Release();
    // Once the script ends, the keeper drops its entry and the copy is deleted. That happens only
    // while events are processed, hence the wait.
    EXPECT_TRUE(WaitFor([this] { return m_keeper.Count() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(current));
    EXPECT_TRUE(Entries(TWorkingCopy::CopiesFolder()).isEmpty());
}

TEST_F(ViewerLauncherTest, CopyGoesAtOnceWhenTheViewerCannotBeHandedIt)
{
    const QString safe = MakeSafeFile(QStringLiteral("rock.jpg"), 1, PatternBytes(700));
    m_catalogue.Safes.Add(4, k_LauncherSafePassword, 1, false);

    // The hand-over folder cannot be made: a file holds its name.
    const QString sessions = SpecialFolders::CommonFolder() + QStringLiteral("/QRTW_sessions");
    // A plain file under the folder's name makes creating the folder fail, so the session cannot
    // be written although the copy already exists.
    ASSERT_TRUE(WriteFile(sessions, "in the way"));
    EXPECT_FALSE(m_launcher.ViewImages(safe));
    EXPECT_TRUE(Entries(TWorkingCopy::CopiesFolder()).isEmpty());
    // Removed again, or the second half would fail at the session and never get as far as starting
    // the program.
    ASSERT_TRUE(QFile::remove(sessions));

    // The viewer is no program that can run.
    const QString broken = MakeTempFolder() + QStringLiteral("/KorvaneViewer");
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // would be read as part of \x7f. The length is 1 for that byte plus 14 for the text, 15 in
    // all.
    ASSERT_TRUE(WriteFile(broken, QByteArray("\x7f"
                                             "ELF not really",
                                             15)));
    QFile::setPermissions(broken, QFile::ReadOwner | QFile::ExeOwner);
    m_launcher.SetViewerProgram(broken);
    EXPECT_FALSE(m_launcher.ViewImages(safe));
    EXPECT_TRUE(Entries(TWorkingCopy::CopiesFolder()).isEmpty());
    // Neither failure leaves an entry in the keeper; one would wait for a viewer that never ran.
    EXPECT_EQ(m_keeper.Count(), 0);
}

TEST_F(ViewerLauncherTest, ClosedSafeFilesGoToTheViewerAsTheyAre)
{
    const QString safe = MakeSafeFile(QStringLiteral("bay.jpg"), 2, PatternBytes(700));
    // A closed safe is no failure here: the viewer receives the encrypted file's own path and no
    // copy is made.
    ASSERT_TRUE(m_launcher.ViewImages(safe));
    ASSERT_TRUE(WaitFor([this] { return ViewerStarted(); }));
    const TIniFile session(TViewerLauncher::SessionFileName());
    EXPECT_EQ(session.ReadString(QStringLiteral("Files"), QStringLiteral("CurrentFile")), safe);
    EXPECT_TRUE(Entries(TWorkingCopy::CopiesFolder()).isEmpty());
}

TEST_F(ViewerLauncherTest, WithoutAViewerPlainFilesOpenInTheDesktopViewerAndSafeFilesNowhere)
{
    const QString openerFolder = MakeTempFolder();
    ProcessStart::SetDocumentOpenerProgram(MakeStandIn(openerFolder, QStringLiteral("opener")));
    // The release file is there from the start, so the opener ends as soon as it has recorded its
    // arguments.
    WriteFile(openerFolder + QStringLiteral("/release"), "1");
    m_launcher.SetViewerProgram(MakeTempFolder() + QStringLiteral("/no-such-viewer"));

    const QString safe = MakeSafeFile(QStringLiteral("cliff.jpg"), 2, PatternBytes(700));
    m_catalogue.Safes.Add(4, k_LauncherSafePassword, 2, false);
    // The safe is open, so the refusal comes from the missing viewer and not from a missing
    // password. The desktop opener is no substitute for safe files, whether one is viewed or a
    // list.
    EXPECT_FALSE(m_launcher.ViewImages(safe));
    EXPECT_FALSE(m_launcher.ViewFiles({safe}, safe));
    EXPECT_TRUE(Entries(TWorkingCopy::CopiesFolder()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(openerFolder + QStringLiteral("/args")));

    const QString plain = MakeTempFolder() + QStringLiteral("/meadow.jpg");
    ASSERT_TRUE(WriteFile(plain, "jpeg"));
    EXPECT_TRUE(m_launcher.ViewImages(plain));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(openerFolder + QStringLiteral("/args")); }));
    // The opener gets the path as it stands, as its only argument.
    EXPECT_EQ(ReadFile(openerFolder + QStringLiteral("/args")), plain.toUtf8() + '\n');
    EXPECT_FALSE(ViewerStarted());
}

TEST_F(ViewerLauncherTest, SeveralFilesWithSafeOnesAsCopies)
{
    const QString safe = MakeSafeFile(QStringLiteral("reef.png"), 0, PatternBytes(700, 3));
    m_catalogue.Safes.Add(4, k_LauncherSafePassword, 0, false);
    const QString plain = MakeTempFolder() + QStringLiteral("/lake.jpg");
    ASSERT_TRUE(WriteFile(plain, "jpeg"));
    // Named but never created: the launcher leaves it out, so the count is 2 and the numbering
    // closes up.
    const QString missing = QFileInfo(plain).path() + QStringLiteral("/gone.jpg");

    ASSERT_TRUE(m_launcher.ViewFiles({plain, missing, safe}, safe));
    ASSERT_TRUE(WaitFor([this] { return ViewerStarted(); }));
    const TIniFile session(TViewerLauncher::SessionFileName());
    const QString copy = session.ReadString(QStringLiteral("Files"), QStringLiteral("CurrentFile"));
    EXPECT_EQ(QFileInfo(copy).fileName(), QStringLiteral("qsvt_temp_reef.png"));
    // The safe file is both in the list and the current one. Both places have to name the same
    // copy, or the viewer would not find its current file in its list, and the keeper holds just
    // one entry for it.
    EXPECT_EQ(session.ReadSectionValues(QStringLiteral("FileList")),
              QStringList({"FileCount=2", "File1=" + plain, "File2=" + copy}));
    EXPECT_EQ(m_keeper.Count(), 1);
    Release();
    EXPECT_TRUE(WaitFor([this] { return m_keeper.Count() == 0; }));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// ---- re-encryption of an edited copy

class ReencryptTest : public ViewerLauncherTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ReencryptTest, EditedCopyReplacesTheSafeFileAtomically)
{
    const int method = GetParam();
    const QString safe = MakeSafeFile(QStringLiteral("forest.jpg"), method, PatternBytes(20000));
    m_catalogue.Safes.Add(6, k_LauncherSafePassword, method, false);
    // Taken before the edit, as the reference for the date that re-encryption has to preserve.
    const TFileTimes before = GetFileTimes(safe);

    QString path = safe;
    TWorkingCopy copy;
    TEncRec trailer;
    // On success the path is changed to the copy's, and the trailer receives the safe file's
    // details, which are needed later to encrypt the copy back.
    ASSERT_TRUE(m_launcher.DecryptForViewer(path, copy, &trailer));
    ASSERT_EQ(path, copy.Path());
    // The edit is shorter than the original, 15000 bytes against 20000, so a leftover tail of the
    // old content would show in the comparison.
    const QByteArray edited = PatternBytes(15000, 9);
    ASSERT_TRUE(WriteFile(copy.Path(), edited));
    // The item id is filled in by the caller. It decides which catalogue row receives the new
    // fingerprint, as the recorded update shows.
    trailer.ItemId = 77;

    ASSERT_TRUE(m_launcher.ReencryptViewedFile(copy, trailer));
    EXPECT_EQ(Decrypted(safe), edited);
    TEncHelper helper;
    TEncRec now;
    ASSERT_TRUE(helper.ReadTrailer(safe, now));
    EXPECT_EQ(now.Method, method);
    // The trailer keeps the picture's original name, not the prefixed name of the working copy it
    // was encrypted from.
    EXPECT_EQ(now.FileName, QStringLiteral("forest.jpg"));
    ASSERT_EQ(m_catalogue.Updates.size(), 1);
    EXPECT_EQ(m_catalogue.Updates[0].first, 77);
    // Catalogue and trailer have to agree on the fingerprint, so the value is compared with one
    // read back from the file.
    EXPECT_EQ(m_catalogue.Updates[0].second, now.Fingerprint);
    EXPECT_EQ(m_catalogue.EmailAsked, QList<int>({6}));
    EXPECT_EQ(GetFileTimes(safe).LastWrite.tv_sec, before.LastWrite.tv_sec) << "the safe file keeps its date";
    // The new file takes the old one's place under the same name and leaves nothing temporary
    // behind.
    EXPECT_EQ(Entries(QFileInfo(safe).path()), QStringList({QStringLiteral("forest.jpg.enc")}));
}

INSTANTIATE_TEST_SUITE_P(Methods, ReencryptTest, ::testing::Values(0, 1, 2, 3));

TEST_F(ViewerLauncherTest, OnlyADecryptedCopyIsEncryptedBack)
{
    const QByteArray picture = PatternBytes(4000);
    const QString safe = MakeSafeFile(QStringLiteral("pier.jpg"), 2, picture);
    const QByteArray stored = ReadFile(safe);
    TEncHelper helper;
    TEncRec trailer;
    // The trailer is read directly from the safe file and is valid, so the refusal further down
    // cannot be blamed on it.
    ASSERT_TRUE(helper.ReadTrailer(safe, trailer));

    // The safe is closed: the path stays the safe file's, and no copy exists
    // that could go back.
    QString path = safe;
    TWorkingCopy copy;
    EXPECT_FALSE(m_launcher.DecryptForViewer(path, copy, &trailer));
    EXPECT_EQ(path, safe);
    // The safe is opened only now. The password is therefore at hand, and the refusal rests solely
    // on the copy never having been decrypted.
    m_catalogue.Safes.Add(6, k_LauncherSafePassword, 2, false);
    EXPECT_FALSE(m_launcher.ReencryptViewedFile(copy, trailer));
    EXPECT_EQ(ReadFile(safe), stored);
    EXPECT_TRUE(m_catalogue.Updates.isEmpty());
}

TEST_F(ViewerLauncherTest, FailedReencryptionKeepsTheSafeFileAndLeavesNoTemporaryFile)
{
    const QByteArray picture = PatternBytes(4000);
    const QString safe = MakeSafeFile(QStringLiteral("quay.jpg"), 2, picture);
    // The stored bytes are the measure for both failures below: the safe file must not change
    // until its replacement is complete.
    const QByteArray stored = ReadFile(safe);
    m_catalogue.Safes.Add(6, k_LauncherSafePassword, 2, true);
    QString path = safe;
    TWorkingCopy copy;
    TEncRec trailer;
    ASSERT_TRUE(m_launcher.DecryptForViewer(path, copy, &trailer));
    ASSERT_TRUE(WriteFile(copy.Path(), PatternBytes(100, 5)));

    // The trailer cannot be written once the body is: the recovery key is unusable.
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\RecoveryKey"), true));
    registry.WriteString(QString(), QStringLiteral("not a key"));
    EXPECT_FALSE(m_launcher.ReencryptViewedFile(copy, trailer));
    EXPECT_EQ(ReadFile(safe), stored);
    // The body had been written somewhere by the time the trailer failed, so this listing shows
    // that the unfinished file was removed.
    EXPECT_EQ(Entries(QFileInfo(safe).path()), QStringList({QStringLiteral("quay.jpg.enc")}));
    EXPECT_TRUE(m_catalogue.Updates.isEmpty());

    // A safe closed meanwhile.
    ASSERT_TRUE(WriteFile(copy.Path(), PatternBytes(100, 5)));
    // Emptying the list closes the safe between decrypting and encrypting back, as can happen
    // while a picture is open in the viewer.
    m_catalogue.Safes.Clear();
    EXPECT_FALSE(m_launcher.ReencryptViewedFile(copy, trailer));
    EXPECT_EQ(ReadFile(safe), stored);
    EXPECT_EQ(Entries(QFileInfo(safe).path()), QStringList({QStringLiteral("quay.jpg.enc")}));
}

// ---- the filter product

TEST_F(ViewerLauncherTest, FilterProductGetsTheAbsolutePathAsItsOneArgument)
{
    const QString productFolder = MakeTempFolder();
    const QString product = MakeStandIn(productFolder, QStringLiteral("zt"));
    // Released in advance, since this test needs only the recorded arguments and not a running
    // program.
    WriteFile(productFolder + QStringLiteral("/release"), "1");
    TIniFile settings(SpecialFolders::DataHome() + QStringLiteral("/Korvane/Frostvale/4/zt.ini"));
    // The settings folder does not exist in a new environment, and the values below could not be
    // saved without it.
    QDir().mkpath(QFileInfo(settings.FileName()).path());
    // The program is found by joining two settings, the folder here and the file name in the next
    // one.
    ASSERT_TRUE(settings.WriteString(QStringLiteral("QBPluginPath"), QStringLiteral("FilterFolder"), productFolder));
    ASSERT_TRUE(
        settings.WriteString(QStringLiteral("QBPluginPath"), QStringLiteral("NameFilterApp"), QStringLiteral("zt")));

    const QString folder = MakeTempFolder();
    // A leading dash and a blank: passed on as typed, the name could be taken for options or split
    // in two. As an absolute path it starts with a slash.
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("/-rf a.jpg"), "jpeg"));
    // The working folder belongs to the whole process. It is changed only around the one call and
    // restored before the result is asserted, because a failing ASSERT leaves the test at once.
    const QString saved = QDir::currentPath();
    QDir::setCurrent(folder);
    const bool started = m_launcher.StartFilterProduct(QStringLiteral("-rf a.jpg"));
    QDir::setCurrent(saved);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(productFolder + QStringLiteral("/args")); }));
    EXPECT_EQ(ReadFile(productFolder + QStringLiteral("/args")), (folder + QStringLiteral("/-rf a.jpg\n")).toUtf8());

    // A path with no file behind it is refused before the program is started.
    EXPECT_FALSE(m_launcher.StartFilterProduct(folder + QStringLiteral("/missing.jpg")));
    EXPECT_FALSE(m_launcher.StartFilterProduct(folder + QStringLiteral("/a\n.jpg")));
}
