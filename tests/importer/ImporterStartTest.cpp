/*
 * Checks two decisions that need no window: what the importer does with its start arguments, and
 * whether a mount change takes away the volume being imported. DecideStart() asks a probe two
 * questions, whether the path can be read and whether the folder exists, so most cases use fixed
 * lists in place of a disk. One test runs the system probe on a temporary folder to show that the
 * real answers lead to the same decisions.
 */
#include "importer/ImporterStart.h"
#include "importer/SourceRemoval.h"

#include "support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// Readable volumes and existing folders as the test says they are.
TStartProbe Probe(const QStringList &readable, const QStringList &folders)
{
    TStartProbe probe;
    // Both answers compare whole paths, so a folder below a readable volume has to be listed
    // itself to count as readable.
    probe.IsValidDrivePath = [readable](const QString &path) { return readable.contains(path); };
    probe.DirectoryExists = [folders](const QString &path) { return folders.contains(path); };
    return probe;
}

} // namespace

TEST(ImporterStart, DecisionFollowsTheFirstArgument)
{
    const TStartProbe probe =
        Probe({"/media/u/CARD", "/media/u/CARD/gone", "/home/u/in"}, {"/media/u/CARD", "/home/u/in"});
    // An empty list leads to choosing a drive, while a list holding one empty string has a first
    // argument and closes. The source path is filled in even when the action is Close.
    struct Case
    {
        QStringList args;
        TStartAction action;
        QString source;
    } cases[] = {
        {{}, TStartAction::ChooseDrive, ""},
        {{"/media/u/CARD"}, TStartAction::ScanSource, "/media/u/CARD"},
        {{"/home/u/in", "DEBUG"}, TStartAction::ScanSource, "/home/u/in"},
        // The volume answers but the folder is not there.
        {{"/media/u/CARD/gone"}, TStartAction::Close, "/media/u/CARD/gone"},
        // A folder on a volume that does not answer.
        {{"/media/u/OTHER"}, TStartAction::Close, "/media/u/OTHER"},
        // Only the first argument is the source, even when it is "DEBUG".
        {{"DEBUG", "/media/u/CARD"}, TStartAction::Close, "DEBUG"},
        {{""}, TStartAction::Close, ""},
    };
    for (const Case &c : cases) {
        const TStartDecision decision = ImporterStart::DecideStart(c.args, probe);
        EXPECT_EQ(decision.Action, c.action) << c.args.join(' ').toStdString();
        EXPECT_EQ(decision.SourcePath, c.source) << c.args.join(' ').toStdString();
    }
}

TEST(ImporterStart, DebugOnlyInExactCase)
{
    EXPECT_TRUE(ImporterStart::DebugRequested({"/media/u/CARD", "DEBUG"}));
    EXPECT_FALSE(ImporterStart::DebugRequested({"/media/u/CARD", "debug"}));
    // The whole argument has to be DEBUG; a path that ends in it does not count.
    EXPECT_FALSE(ImporterStart::DebugRequested({"/media/u/DEBUG"}));
}

TEST(ImporterStart, SystemProbeOnRealFolders)
{
    const QString folder = test::MakeTempFolder("source");
    const TStartProbe probe = TStartProbe::System();
    EXPECT_EQ(ImporterStart::DecideStart({folder}, probe).Action, TStartAction::ScanSource);
    EXPECT_EQ(ImporterStart::DecideStart({folder + "/missing"}, probe).Action, TStartAction::Close);
    // The path exists but is a plain file, and a source has to be a folder.
    test::WriteTestFile(folder + "/file.jpg", "x");
    EXPECT_EQ(ImporterStart::DecideStart({folder + "/file.jpg"}, probe).Action, TStartAction::Close);
    // A relative path names no volume.
    EXPECT_FALSE(ImporterStart::IsValidDrivePath(QDir(folder).dirName()));
    EXPECT_TRUE(ImporterStart::IsValidDrivePath("/"));
}

TEST(SourceRemoval, OnlyTheSourceVolumeItselfCloses)
{
    // Builds a change for a local drive. IsDrive stays true in each case, so a different result
    // for a network or disc volume comes from that flag alone.
    auto change = [](TMountChange::TKind kind, const QString &point, bool network = false, bool disc = false) {
        TMountChange c;
        c.Kind = kind;
        c.Entry.MountPoint = point;
        c.Entry.IsDrive = true;
        c.Entry.IsNetwork = network;
        c.Entry.IsDisc = disc;
        return c;
    };
    const QString card = "/media/u/CARD";
    // Closing needs a Removed change whose mount point equals the source character by character.
    // Another letter case, a trailing slash or a longer name such as CARD2 breaks the match. Two
    // empty paths are equal and still do not close anything.
    struct Case
    {
        TMountChange change;
        QString source;
        bool closes;
    } cases[] = {
        {change(TMountChange::Removed, card), card, true},
        {change(TMountChange::Arrived, card), card, false},
        {change(TMountChange::Removed, "/media/u/STICK"), card, false},
        // A source below the mount point is not the volume.
        {change(TMountChange::Removed, card), card + "/DCIM", false},
        {change(TMountChange::Removed, card), card + "/", false},
        {change(TMountChange::Removed, "/media/u/card"), card, false},
        {change(TMountChange::Removed, "/media/u/CARD2"), card, false},
        {change(TMountChange::Removed, card, true), card, false},
        {change(TMountChange::Removed, card, false, true), card, false},
        {change(TMountChange::Removed, ""), "", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SourceRemoval::IsSourceVolumeRemoval(c.change, c.source), c.closes)
            << c.change.Entry.MountPoint.toStdString() << " / " << c.source.toStdString();
}
