/*
 * Checks folder commands and the folder clipboard against real temporary folders and a catalogue
 * database. The fixture creates folders on disk, gives each a catalogue row and an image row, and
 * remembers their ids by folder name. A test then runs one command and reads the result back from
 * the disk, from the remaining rows and from the list of excluded folders. The tests without the
 * fixture need only the disk or a mime data object.
 */
#include "browser/FolderCommands.h"
#include "database/ScannerTestSupport.h"
#include "platform/FileOperations.h"
#include "safes/OpenSafeList.h"
#include "shared/ZQFileUtils.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace korvane;
using korvane::test::MakeTempFolder;
using korvane::test::ReadTestFile;
using korvane::test::WriteTestFile;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Hidden and System are both needed for a full picture: without System, Qt leaves out links whose
// target is missing. Sorting by name lets two listings be compared directly.
QStringList Listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// ASSERT_TRUE returns only from this helper, so a calling test carries on after a failure here.
// Missing parent folders are created too.
void MakeFolder(const QString &path)
{
    ASSERT_TRUE(QDir().mkpath(path)) << path.toStdString();
}

// Folders whose names share letters or look like LIKE wildcards, each with
// one catalogue row and its own thumbnail row.
class CatalogueFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_root = MakeTempFolder(QStringLiteral("folders"));
        // In a LIKE pattern "_" stands for any one character and "%" for any run of them. An
        // unescaped "My_Photos/%" would therefore also match paths under "MyXPhotos/", and "a_b"
        // would match "axb". "My_Photos2" catches a prefix test that forgets the slash.
        for (const char *name : {"My_Photos", "My_Photos/sub", "MyXPhotos", "My_Photos2", "50%_off", "a_b", "axb"}) {
            const QString folder = m_root + QLatin1Char('/') + QLatin1String(name);
            MakeFolder(folder);
            // The hash differs per folder, so no two rows share an image and an image falls out of
            // use as soon as its one row is gone.
            const qint64 image = db.AddImage(QByteArray("hash-") + name);
            m_rows[QLatin1String(name)] = db.AddRow(folder, QStringLiteral("x.jpg"), image);
            m_images[QLatin1String(name)] = image;
        }
    }

    // An empty name gives the root with a trailing slash, which the include test uses for the
    // parent entry.
    QString Path(const char *name) const { return m_root + QLatin1Char('/') + QLatin1String(name); }

    // Asks the database for each remembered row id and returns the folder names whose row still
    // exists, ready to compare with AllBut.
    std::set<QString> RowsLeft()
    {
        std::set<QString> left;
        for (const auto &[name, id] : m_rows)
            if (db.RowExists(id))
                left.insert(name);
        return left;
    }
    // Builds the expected set from the names SetUp recorded. A name that was not recorded erases
    // nothing.
    std::set<QString> AllBut(std::initializer_list<const char *> gone) const
    {
        std::set<QString> names;
        for (const auto &[name, id] : m_rows)
            names.insert(name);
        for (const char *name : gone)
            names.erase(QLatin1String(name));
        return names;
    }
    // Gives 1 while the folder's image row exists and 0 once it is removed; at() throws for a name
    // SetUp did not record.
    qint64 ImageRows(const char *name)
    {
        return db.Int("SELECT COUNT(*) FROM IMAGES WHERE ID = :ID", {{":ID", m_images.at(QLatin1String(name))}});
    }
    // Callers compare the returned list as a whole, so the order of the entries matters as well as
    // their text.
    QStringList Excluded()
    {
        QStringList list;
        db.Helper().GetNotScannedFolders(list, false);
        return list;
    }

    // GoogleTest builds a new fixture object for each test, so rows and exclusions do not carry
    // over from one test to the next.
    TCatalogueFixture db;
    QString m_root;
    std::map<QString, qint64> m_rows;
    std::map<QString, qint64> m_images;
};

} // namespace

// A new or renamed folder gets exactly one plain name; everything else is
// refused with its reason, and the folder is left as it was.
TEST(FolderCommandsTest, NamesAreOneNewPlainComponent)
{
    const QString parent = MakeTempFolder(QStringLiteral("names"));
    MakeFolder(parent + QStringLiteral("/taken"));
    WriteTestFile(parent + QStringLiteral("/file.txt"), "x");
    // QFileInfo::exists follows links and reports false for this one, so a check that relied on it
    // alone would take the name for free.
    ASSERT_TRUE(QFile::link(parent + QStringLiteral("/nowhere"), parent + QStringLiteral("/dangling")));
    const QStringList before = Listing(parent);

    struct TCase
    {
        QString Name;
        TFolderNameCheck Expected;
    };
    // The refusals fall into three sorts: nothing but blanks, something other than one plain
    // component (a dot name, a slash or a control character), and a name already used by a folder,
    // a file or a dangling link.
    const std::vector<TCase> cases = {
        {QString(), TFolderNameCheck::Empty},
        {QStringLiteral("   "), TFolderNameCheck::Empty},
        {QStringLiteral("."), TFolderNameCheck::Invalid},
        {QStringLiteral(".."), TFolderNameCheck::Invalid},
        {QStringLiteral("a/b"), TFolderNameCheck::Invalid},
        {QStringLiteral("../escape"), TFolderNameCheck::Invalid},
        {QStringLiteral("/abs"), TFolderNameCheck::Invalid},
        {QStringLiteral("tab\there"), TFolderNameCheck::Invalid},
        {QStringLiteral("line\nbreak"), TFolderNameCheck::Invalid},
        {QStringLiteral("del\x7f"), TFolderNameCheck::Invalid},
        {QStringLiteral("taken"), TFolderNameCheck::Exists},
        {QStringLiteral("file.txt"), TFolderNameCheck::Exists},
        {QStringLiteral("dangling"), TFolderNameCheck::Exists},
    };
    // Each name goes through the check, the creation and the renaming, so the three must agree on
    // refusing it. The output paths must stay empty.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        EXPECT_EQ(TFolderCommands::CheckNewName(parent, c.Name), c.Expected);
        QString created;
        QString error;
        EXPECT_FALSE(TFolderCommands::CreateFolder(parent, c.Name, created, error));
        EXPECT_TRUE(created.isEmpty());
        EXPECT_FALSE(error.isEmpty());
        QString renamed;
        // For "taken" this asks for the folder's own name, which is refused without being an
        // error, as the next test shows. That is why only the empty target is checked here.
        EXPECT_FALSE(TFolderCommands::RenameTarget(parent + QStringLiteral("/taken"), c.Name, renamed, error));
        EXPECT_TRUE(renamed.isEmpty());
    }
    EXPECT_EQ(Listing(parent), before);

    QString created;
    QString error;
    // A missing parent is an error and must not be created on the way, as mkpath would do.
    EXPECT_FALSE(
        TFolderCommands::CreateFolder(parent + QStringLiteral("/gone"), QStringLiteral("new"), created, error));
    EXPECT_FALSE(QFileInfo::exists(parent + QStringLiteral("/gone")));
}

TEST(FolderCommandsTest, CreatesAndRenamesNamesThatLookLikeWildcards)
{
    const QString parent = MakeTempFolder(QStringLiteral("create"));
    for (const QString &name : {QStringLiteral("50%_off"), QStringLiteral("a_b"), QStringLiteral("Ünïcode name")}) {
        QString created;
        QString error;
        // The parent is passed with a trailing slash, and the created path must still hold a
        // single slash before the name.
        ASSERT_TRUE(TFolderCommands::CreateFolder(parent + QLatin1Char('/'), name, created, error))
            << error.toStdString();
        EXPECT_EQ(created, parent + QLatin1Char('/') + name);
        EXPECT_TRUE(QFileInfo(created).isDir());
        EXPECT_TRUE(error.isEmpty());
    }
    EXPECT_EQ(Listing(parent),
              (QStringList{QStringLiteral("50%_off"), QStringLiteral("a_b"), QStringLiteral("Ünïcode name")}));

    QString target;
    QString error;
    // The last component is replaced even behind a trailing slash: ".../a_b/" with "axb" gives
    // ".../axb".
    EXPECT_TRUE(TFolderCommands::RenameTarget(parent + QStringLiteral("/a_b/"), QStringLiteral("axb"), target, error));
    EXPECT_EQ(target, parent + QStringLiteral("/axb"));
    // Keeping the name is no rename and no error.
    EXPECT_FALSE(TFolderCommands::RenameTarget(parent + QStringLiteral("/a_b"), QStringLiteral("a_b"), target, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(TFolderCommands::FolderName(parent + QStringLiteral("/50%_off/")), QStringLiteral("50%_off"));
}

// Excluding a folder takes its subtree's rows (and their unused thumbnails)
// out of the catalogue and nothing that merely begins with the same letters.
TEST_F(CatalogueFolders, ExcludingTakesOnlyTheSubtree)
{
    TFolderCommands commands(&db.Connection());
    int maximum = -1;
    int steps = 0;
    // The first callback receives the total and the second is called once per step. My_Photos and
    // My_Photos/sub hold one row each, so the result, the total and the steps are all 2.
    const int removed = commands.ExcludeFolder(Path("My_Photos"), {[&](int m) { maximum = m; }, [&] { ++steps; }});
    EXPECT_EQ(removed, 2);
    EXPECT_EQ(maximum, 2);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(RowsLeft(), AllBut({"My_Photos", "My_Photos/sub"}));
    // The image row goes because its only catalogue row went; the neighbour's image is still in
    // use.
    EXPECT_EQ(ImageRows("My_Photos"), 0);
    EXPECT_EQ(ImageRows("MyXPhotos"), 1);
    // One entry covers the whole subtree, and it is stored with a trailing slash although the path
    // was passed without one.
    EXPECT_EQ(Excluded(), QStringList{Path("My_Photos/")});

    // With or without a trailing slash in the argument, the stored entry has the same form. The
    // row of "axb" must survive the exclusion of "a_b".
    commands.ExcludeFolder(Path("50%_off/"));
    commands.ExcludeFolder(Path("a_b"));
    EXPECT_EQ(RowsLeft(), AllBut({"My_Photos", "My_Photos/sub", "50%_off", "a_b"}));
    EXPECT_EQ(Excluded(), (QStringList{Path("My_Photos/"), Path("50%_off/"), Path("a_b/")}));
}

// Taking a folder back removes its own entry and the entries above it, never
// those of neighbours with similar names or of folders below it.
TEST_F(CatalogueFolders, IncludingRemovesTheFolderAndItsParentsOnly)
{
    TDataBaseHelper helper = db.Helper();
    // The empty name adds the root, which is the entry above My_Photos. After the call that entry
    // and the folder's own are gone, leaving three of the five.
    for (const char *name : {"", "My_Photos", "My_Photos/sub", "MyXPhotos", "My_Photos2"})
        helper.AddNotScannedFolder(IncludeTrailingSlash(Path(name)));
    TFolderCommands(&db.Connection()).IncludeFolder(Path("My_Photos"));
    EXPECT_EQ(Excluded(), (QStringList{Path("My_Photos/sub/"), Path("MyXPhotos/"), Path("My_Photos2/")}));
}

// The folder's rows leave the catalogue only when the folder went to the trash.
TEST_F(CatalogueFolders, DeletingRemovesRowsOnlyAfterTheTrashTookTheFolder)
{
    TFolderCommands commands(&db.Connection());
    QStringList asked;
    // Replaces the trash with a callback that records the path and reports failure, so nothing on
    // disk is touched.
    commands.SetRecycle([&](const QString &path) {
        asked << path;
        return false;
    });
    // The path arrives with a trailing slash but is handed to the trash without it. After the
    // refusal both the folder and all rows must still be there.
    EXPECT_FALSE(commands.DeleteFolder(Path("My_Photos/")));
    EXPECT_EQ(asked, QStringList{Path("My_Photos")});
    EXPECT_TRUE(QFileInfo(Path("My_Photos")).isDir());
    EXPECT_EQ(RowsLeft(), AllBut({}));

    // A drive root is never offered to the trash.
    asked.clear();
    EXPECT_FALSE(commands.DeleteFolder(QStringLiteral("/")));
    EXPECT_TRUE(asked.isEmpty());

    // From here the real trash is used, so the folder does leave its place and the rows of the
    // subtree may go.
    commands.SetRecycle([](const QString &path) { return TFileOperations().Trash(path); });
    EXPECT_TRUE(commands.DeleteFolder(Path("My_Photos")));
    EXPECT_FALSE(QFileInfo::exists(Path("My_Photos")));
    EXPECT_TRUE(QFileInfo(Path("MyXPhotos")).isDir());
    EXPECT_EQ(RowsLeft(), AllBut({"My_Photos", "My_Photos/sub"}));
    // The folder's own record goes as well as its file rows. Folder names are stored with a
    // trailing slash, so the query needs one to find anything.
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM FOLDERS WHERE NAME = :N", {{":N", Path("My_Photos/")}}), 0);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM FOLDERS WHERE NAME = :N", {{":N", Path("MyXPhotos/")}}), 1);
}

// With true the call returns every file of the subtree, whatever safe it belongs to; with false it
// returns only files whose safe is in the open list. The last AddRow argument is the safe number,
// so safe 3 is open here and safe 4 is closed.
TEST_F(CatalogueFolders, SafeRunsCollectTheSubtreeFilesThatFitTheRun)
{
    const qint64 open = db.AddRow(Path("My_Photos/sub"), QStringLiteral("open.jpg.enc"), 1, 40000.0, false, 3);
    const qint64 closed = db.AddRow(Path("My_Photos"), QStringLiteral("closed.jpg.enc"), 1, 40000.0, false, 4);
    db.AddRow(Path("MyXPhotos"), QStringLiteral("other.jpg.enc"), 1, 40000.0, false, 3);
    ASSERT_GT(open, 0);
    ASSERT_GT(closed, 0);
    TOpenSafeList safes;
    safes.Add(3, QStringLiteral("pw"), 1, false);
    TFolderCommands commands(&db.Connection());

    QStringList encrypt = commands.SafeFileNames(Path("My_Photos"), true, &safes);
    // Sorted so that the comparison does not depend on the order in which the rows were found.
    encrypt.sort();
    EXPECT_EQ(encrypt, (QStringList{Path("My_Photos/closed.jpg.enc"), Path("My_Photos/sub/open.jpg.enc"),
                                    Path("My_Photos/sub/x.jpg"), Path("My_Photos/x.jpg")}));
    // closed.jpg.enc drops out because safe 4 is not open, the two x.jpg because they are in no
    // safe, and other.jpg.enc because it lies outside the subtree.
    EXPECT_EQ(commands.SafeFileNames(Path("My_Photos/"), false, &safes),
              QStringList{Path("My_Photos/sub/open.jpg.enc")});
    TOpenSafeList none;
    EXPECT_TRUE(commands.SafeFileNames(Path("My_Photos"), false, &none).isEmpty());
    // a_b holds only a plain file, so an open safe makes no difference.
    EXPECT_TRUE(commands.SafeFileNames(Path("a_b"), false, &safes).isEmpty());
}

TEST(FolderClipboardTest, CopyAndCutTravelAsTheDesktopSharesThem)
{
    // The percent sign, the blank and the hash sign have to be escaped in a URL, so these paths
    // only survive the round trip if they are encoded and decoded properly.
    const QStringList paths{QStringLiteral("/home/ann/50%_off"), QStringLiteral("/home/ann/a b#c")};
    for (const bool cut : {false, true}) {
        std::unique_ptr<QMimeData> data(FolderClipboard::MakeMimeData(paths, cut));
        EXPECT_EQ(data->urls().size(), 2);
        EXPECT_EQ(data->urls().first(), QUrl::fromLocalFile(paths.first()));
        // The first line of this format is the verb and the URLs follow, one per line. The "%" of
        // "50%_off" travels as "%25".
        const QByteArray copied = data->data(QStringLiteral("x-special/gnome-copied-files"));
        EXPECT_TRUE(copied.startsWith(cut ? "cut\nfile:///home/ann/50%25_off\n" : "copy\nfile:///home/ann/50%25_off\n"))
            << copied.toStdString();
        QStringList read;
        // Starts as the opposite of the expected value, so the check fails if ReadMimeData leaves
        // it alone.
        bool readCut = !cut;
        ASSERT_TRUE(FolderClipboard::ReadMimeData(data.get(), read, readCut));
        EXPECT_EQ(read, paths);
        EXPECT_EQ(readCut, cut);
    }

    // A plain URL list is a copy; addresses that are no local files are no files.
    QMimeData plain;
    plain.setUrls({QUrl(QStringLiteral("https://example.org/x.jpg")), QUrl::fromLocalFile(QStringLiteral("/p/x.jpg"))});
    QStringList read;
    bool cut = true;
    ASSERT_TRUE(FolderClipboard::ReadMimeData(&plain, read, cut));
    EXPECT_EQ(read, QStringList{QStringLiteral("/p/x.jpg")});
    EXPECT_FALSE(cut);
    QMimeData text;
    // Text that merely looks like a path is not taken for a file.
    text.setText(QStringLiteral("/etc/passwd"));
    EXPECT_FALSE(FolderClipboard::ReadMimeData(&text, read, cut));
}

// Pasting never overwrites: a taken name gets a free one beside it, a
// folder never goes into itself, and a cut into its own folder stays put.
TEST(FolderClipboardTest, PasteKeepsWhatIsThere)
{
    const QString root = MakeTempFolder(QStringLiteral("paste"));
    MakeFolder(root + QStringLiteral("/from/50%_off"));
    MakeFolder(root + QStringLiteral("/to"));
    WriteTestFile(root + QStringLiteral("/from/50%_off/p.jpg"), "new");
    WriteTestFile(root + QStringLiteral("/from/a_b.jpg"), "file");
    MakeFolder(root + QStringLiteral("/to/50%_off"));
    WriteTestFile(root + QStringLiteral("/to/50%_off/p.jpg"), "old");

    const QStringList sources{root + QStringLiteral("/from/50%_off"), root + QStringLiteral("/from/a_b.jpg")};
    QString error;
    // The target already has a folder 50%_off, so the copied one becomes 50%_off_1 and both p.jpg
    // files keep their contents. a_b.jpg finds its name free and keeps it.
    ASSERT_TRUE(FolderClipboard::PasteInto(sources, false, root + QStringLiteral("/to"), error)) << error.toStdString();
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/to/50%_off/p.jpg")), "old");
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/to/50%_off_1/p.jpg")), "new");
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/to/a_b.jpg")), "file");
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/from/a_b.jpg")));

    // Cut: moved, and a second paste of the same name gets a free one.
    ASSERT_TRUE(FolderClipboard::PasteInto({root + QStringLiteral("/from/a_b.jpg")}, true,
                                           root + QStringLiteral("/to/"), error));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/from/a_b.jpg")));
    // The earlier copy holds a_b.jpg, so the moved file gets its number before the extension.
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/to/a_b_1.jpg")), "file");

    const QStringList before = Listing(root + QStringLiteral("/from"));
    // Refused both for a folder below the source and for the source itself, whether cut or copied.
    EXPECT_FALSE(FolderClipboard::PasteInto({root + QStringLiteral("/from")}, true,
                                            root + QStringLiteral("/from/50%_off"), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(
        FolderClipboard::PasteInto({root + QStringLiteral("/from")}, false, root + QStringLiteral("/from"), error));
    // This counts as success but changes nothing: no 50%_off_1 appears and p.jpg is still in
    // place.
    EXPECT_TRUE(FolderClipboard::PasteInto({root + QStringLiteral("/from/50%_off")}, true,
                                           root + QStringLiteral("/from"), error));
    EXPECT_EQ(Listing(root + QStringLiteral("/from")), before);
    EXPECT_EQ(ReadTestFile(root + QStringLiteral("/from/50%_off/p.jpg")), "new");
}
