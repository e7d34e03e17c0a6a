// The rules of the safes dialogs without their windows: creating and editing a
// safe, the list of safes, opening, closing and deleting, and the password
// prompt for a safe file the scanner met.
#include "ScannerTestSupport.h"

#include "database/SafeActions.h"
#include "database/SafeEditor.h"
#include "database/SafesTable.h"
#include "safes/EncHelper.h"
#include "safes/Fingerprint.h"
#include "safes/OpenSafeList.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::scanner::TCatalogueFixture;

namespace {

// Checks the rules for safes by running the real editor, actions and table over a fresh temporary
// catalogue and an open-safe list that starts empty. The helpers build a new editor, action or
// table object at each call, so what one step leaves for the next lives only in the catalogue
// rows, the open list and the recovery file. Creating a safe writes its row and also opens it,
// which is why tests that need closed safes clear the list first. Results are then read back from
// the row, the open entry or the list of safes, not just from the return value.
class SafeRules : public ::testing::Test
{
protected:
    TSafeEditor Editor() { return TSafeEditor(&db.Connection(), &open, RecoveryFile()); }
    TSafeActions Actions() { return TSafeActions(&db.Connection(), &open); }
    // Refreshes a new table at each call, so a test must call this again after opening or closing
    // a safe to see the effect.
    TSafesTable Table()
    {
        TSafesTable table(&db.Connection(), &open);
        EXPECT_TRUE(table.Refresh());
        return table;
    }
    QString RecoveryFile() const { return db.Folder() + QStringLiteral("/safe.enc"); }

    // The repeat is set equal to the password, so an input passes that check unless a test
    // overwrites PasswordRepeat.
    static TNewSafeInput Input(const QString &name, const QString &password, int method = 2)
    {
        TNewSafeInput input;
        input.Name = name;
        input.Password = password;
        input.PasswordRepeat = password;
        input.Method = method;
        return input;
    }
    // Leaves one entry for the new safe in the open list. A failure is recorded but does not stop
    // the test, and the failing id is still returned.
    int Create(const QString &name, const QString &password, int method = 2, bool visible = true)
    {
        TNewSafeInput input = Input(name, password, method);
        input.Visible = visible;
        const int id = Editor().CreateSafe(input);
        EXPECT_GT(id, 0) << name.toStdString();
        return id;
    }
    // When the id has no row the failure is recorded and the info comes back without a row's
    // values, so the caller's own checks are likely to fail too.
    TSafeInfo Row(int id)
    {
        TSafeInfo info;
        EXPECT_TRUE(db.Helper().GetSafeById(id, info));
        return info;
    }

    TCatalogueFixture db;
    TOpenSafeList open;
};

} // namespace

TEST_F(SafeRules, ANewSafeIsRefusedForEveryReasonAtOnce)
{
    // The safe whose password the later cases collide with; it also accounts for the one row and
    // one open entry counted at the end.
    Create(QStringLiteral("Family"), QStringLiteral("taken"));
    struct TCase
    {
        const char *Name;
        QString SafeName, Password, Repeat;
        bool Recovery;
        QString Email;
        QStringList Errors;
    };
    // Errors are compared as lists, so their order counts as well as their content: name, password
    // or repeat, e-mail, then a password already in use. Three blanks count as no password, yet "
    // pass word " passes with its outer blanks. In the last case "taken" is reported twice over,
    // once for differing from "taken!" and once for belonging to Family.
    const TCase cases[] = {
        {"all well", "Holidays", " pass word ", " pass word ", false, "", {}},
        {"blank name", "   ", "pw", "pw", false, "", {"mess_write_safe_name"}},
        {"blank password", "Holidays", "   ", "   ", false, "", {"mess_write_safe_password"}},
        {"repeat differs", "Holidays", "secret", "secrte", false, "", {"mess_safe_passwords_differ"}},
        {"repeat lacks the blank", "Holidays", "secret ", "secret", false, "", {"mess_safe_passwords_differ"}},
        {"recovery needs an e-mail", "Holidays", "pw", "pw", true, "  ", {"mess_write_safe_e_mail"}},
        {"no recovery, no e-mail asked", "Holidays", "pw", "pw", false, "", {}},
        {"password of another safe", "Holidays", "taken", "taken", false, "", {"mess_safe_pass_exists"}},
        {"everything wrong",
         "",
         "taken",
         "taken!",
         true,
         "",
         {"mess_write_safe_name", "mess_safe_passwords_differ", "mess_write_safe_e_mail", "mess_safe_pass_exists"}},
    };
    for (const TCase &c : cases) {
        TNewSafeInput input = Input(c.SafeName, c.Password);
        input.PasswordRepeat = c.Repeat;
        input.WithRecovery = c.Recovery;
        input.Email = c.Email;
        EXPECT_EQ(Editor().CheckNewSafe(input), c.Errors) << c.Name;
        // Only refused inputs go on to CreateSafe. Creating the valid ones would add rows and open
        // entries and upset the counts below.
        if (!c.Errors.isEmpty()) {
            EXPECT_EQ(Editor().CreateSafe(input), -1) << c.Name;
        }
    }
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 1);
    EXPECT_EQ(open.Count(), 1);
}

TEST_F(SafeRules, ANewSafeIsStoredAsTypedAndOpenAtOnce)
{
    // Covers each accepted method, 0 to 3. The password carries the number, for instance " pw 2 ",
    // because a second safe with the same password would be refused.
    for (int method = 0; method <= 3; ++method) {
        const QString password = QStringLiteral(" pw %1 ").arg(method);
        TNewSafeInput input = Input(QStringLiteral(" Safe %1 ").arg(method), password, method);
        input.Visible = method % 2 == 0;
        // An e-mail is kept even though recovery is not asked for.
        input.Email = QStringLiteral("kept@example.org");
        const int id = Editor().CreateSafe(input);
        ASSERT_GT(id, 0);
        const TSafeInfo row = Row(id);
        EXPECT_EQ(row.Name, input.Name); // untrimmed
        EXPECT_EQ(row.PasswordHash, PasswordHash(password));
        // Guards against hashing a trimmed password: the user who typed the blanks must type them
        // again to open the safe.
        EXPECT_NE(row.PasswordHash, PasswordHash(password.trimmed()));
        EXPECT_EQ(row.EncryptType, method);
        EXPECT_EQ(row.Visible, method % 2 == 0);
        EXPECT_FALSE(row.WithRecovery);
        EXPECT_EQ(row.Email, input.Email);
        // The open entry holds the password itself, while the row has only its hash.
        const TSafeRec entry = open.GetOpenSafe(id);
        EXPECT_EQ(entry.Password, password);
        EXPECT_EQ(entry.Method, method);
    }
    EXPECT_FALSE(QFile::exists(RecoveryFile())); // no safe asked for recovery

    // One past the highest accepted method; name and password are fine, so the method alone causes
    // the refusal.
    TNewSafeInput bad = Input(QStringLiteral("x"), QStringLiteral("y"), 4);
    EXPECT_EQ(Editor().CreateSafe(bad), -1);
}

TEST_F(SafeRules, RecoveryAppendsOneRecordOrCancelsTheSafe)
{
    TNewSafeInput input = Input(QStringLiteral("Kept"), QStringLiteral("secret"));
    input.WithRecovery = true;
    input.Email = QStringLiteral("ann@example.org");
    const int id = Editor().CreateSafe(input);
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Row(id).WithRecovery);
    const QFileInfo record(RecoveryFile());
    ASSERT_TRUE(record.exists());
    EXPECT_GT(record.size(), 4);
    EXPECT_EQ(record.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    // Nothing of the secret is in the file in the clear.
    const QByteArray bytes = test::ReadFile(RecoveryFile());
    EXPECT_FALSE(bytes.contains("secret"));
    // QString keeps its text as UTF-16, where a zero byte follows each of these letters. The
    // search above would miss that form, so the twelve bytes of the six letters are looked for as
    // well.
    const QString wide = QStringLiteral("secret");
    EXPECT_FALSE(bytes.contains(QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)));

    // A recovery file that cannot be written: no row, no open entry.
    TNewSafeInput second = Input(QStringLiteral("Lost"), QStringLiteral("other"));
    second.WithRecovery = true;
    second.Email = QStringLiteral("ann@example.org");
    // The folder "missing" is never made, so the record has nowhere to go and the creation has to
    // be undone as a whole.
    TSafeEditor editor(&db.Connection(), &open, db.Folder() + QStringLiteral("/missing/safe.enc"));
    EXPECT_EQ(editor.CreateSafe(second), -1);
    // The error text may be shown or logged, so it must not carry the password.
    EXPECT_FALSE(editor.LastError().contains(QStringLiteral("other")));
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 1);
    EXPECT_EQ(open.GetOpenSafeId(QStringLiteral("other")), -1);
    // A transaction left open would swallow later work on this shared connection.
    EXPECT_FALSE(db.Connection().InTransaction());
    EXPECT_EQ(test::ReadFile(RecoveryFile()), bytes);
}

TEST_F(SafeRules, EditingChangesNameVisibilityAndEmailOnly)
{
    TNewSafeInput input = Input(QStringLiteral("Before"), QStringLiteral("pw"), 1);
    input.WithRecovery = true;
    input.Email = QStringLiteral("a@b.c");
    const int id = Editor().CreateSafe(input);
    ASSERT_GT(id, 0);

    TNewSafeInput edit;
    edit.Name = QString(); // stored as typed, unchecked
    edit.Visible = false;
    edit.WithRecovery = false;
    edit.Email = QStringLiteral("new@b.c");
    // Method and password differ from those at creation, so the checks below would notice if
    // editing wrote them.
    edit.Method = 3;
    edit.Password = QStringLiteral("ignored");
    EXPECT_TRUE(Editor().EditSafe(id, edit));
    const TSafeInfo row = Row(id);
    EXPECT_TRUE(row.Name.isEmpty());
    EXPECT_FALSE(row.Visible);
    EXPECT_EQ(row.Email, edit.Email);
    // From here on the values are those of the creation: recovery, method 1 and the hash of "pw"
    // survive the edit.
    EXPECT_TRUE(row.WithRecovery);
    EXPECT_EQ(row.EncryptType, 1);
    EXPECT_EQ(row.PasswordHash, PasswordHash(QStringLiteral("pw")));
    // An id without a row is reported as a failure, not as an edit that changed nothing.
    EXPECT_FALSE(Editor().EditSafe(id + 100, edit));
}

TEST_F(SafeRules, TheListShowsVisibleSafesAndHiddenOnesOnlyWhileOpen)
{
    const int shown = Create(QStringLiteral("Shown"), QStringLiteral("a"));
    const int hidden = Create(QStringLiteral("Hidden"), QStringLiteral("b"), 2, false);
    // Both safes are open from their creation; without this the hidden one would be listed from
    // the start.
    open.Clear();
    auto listedIds = [&] {
        QList<int> ids;
        for (const TSafeRow &row : Table().ListedRows())
            ids << row.Info.Id;
        return ids;
    };
    EXPECT_EQ(listedIds(), QList<int>({shown}));
    // The password alone finds the safe, hidden or not, and the result is its id.
    EXPECT_EQ(Actions().OpenSafeByPassword(QStringLiteral("b")), hidden);
    EXPECT_EQ(listedIds(), QList<int>({shown, hidden}));
    const TSafesTable table = Table();
    EXPECT_TRUE(table.Locate(hidden)->Open);
    EXPECT_FALSE(table.Locate(shown)->Open);
    EXPECT_FALSE(table.Locate(hidden + 10).has_value());
    // One close is enough, as clearing the list dropped the entry made at creation.
    EXPECT_EQ(Actions().CloseSafe(hidden), TSafeActions::TCloseResult::Closed);
    EXPECT_EQ(listedIds(), QList<int>({shown}));
}

TEST_F(SafeRules, OpeningChecksThePasswordAgainstTheRightSafe)
{
    const int first = Create(QStringLiteral("First"), QStringLiteral("one"), 1);
    const int second = Create(QStringLiteral("Second"), QStringLiteral("two"), 3);
    open.Clear();
    EXPECT_EQ(Actions().OpenSafeByPassword(QStringLiteral("nobody's")), -1);
    EXPECT_EQ(open.Count(), 0);

    // The prompt of the first safe given the second safe's password opens neither.
    const TSafeInfo firstRow = Row(first);
    // "two" is a valid password, only of another safe. Looking it up without regard to the
    // selected row would open the second safe here.
    EXPECT_FALSE(Actions().OpenSelectedSafe(firstRow, QStringLiteral("two")));
    EXPECT_FALSE(open.IsSafeOpen(first));
    EXPECT_FALSE(open.IsSafeOpen(second));
    EXPECT_TRUE(Actions().OpenSelectedSafe(firstRow, QStringLiteral("one")));
    const TSafeRec entry = open.GetOpenSafe(first);
    EXPECT_EQ(entry.Password, QStringLiteral("one"));
    // The method comes from the selected safe's row: 1, where the second safe has 3.
    EXPECT_EQ(entry.Method, 1);
    EXPECT_FALSE(open.IsSafeOpen(second));
}

TEST_F(SafeRules, OpeningTwiceNeedsClosingTwice)
{
    const int id = Create(QStringLiteral("Twice"), QStringLiteral("pw"));
    EXPECT_EQ(Actions().OpenSafeByPassword(QStringLiteral("pw")), id); // created open, now twice
    // Entries are counted per safe: creation and the opening above make two, the first close
    // leaves one and the safe still open, the second leaves none. A third close finds nothing to
    // remove.
    EXPECT_EQ(Actions().CloseSafe(id), TSafeActions::TCloseResult::Closed);
    EXPECT_TRUE(open.IsSafeOpen(id));
    EXPECT_EQ(Actions().CloseSafe(id), TSafeActions::TCloseResult::Closed);
    EXPECT_FALSE(open.IsSafeOpen(id));
    EXPECT_EQ(Actions().CloseSafe(id), TSafeActions::TCloseResult::AlreadyClosed);
    // An id the catalogue does not have is told apart from a safe that is merely closed.
    EXPECT_EQ(Actions().CloseSafe(id + 50), TSafeActions::TCloseResult::NotFound);
}

TEST_F(SafeRules, DeletingNeedsTheSafeOpenAndEmptyAndForgetsItsPassword)
{
    const int id = Create(QStringLiteral("Gone"), QStringLiteral("pw"));
    EXPECT_EQ(Actions().OpenSafeByPassword(QStringLiteral("pw")), id); // two entries
    // One live catalogue row that belongs to the safe, which is enough to block its deletion.
    const qint64 row = db.AddRow(QStringLiteral("/p/"), QStringLiteral("a.jpg.enc"), 1, 40000, false, id);
    EXPECT_EQ(Actions().DeleteSafe(id), TSafeActions::TDeleteResult::HasFiles);
    EXPECT_TRUE(open.IsSafeOpen(id));

    // With the file gone and the list cleared, not being open is the only obstacle left.
    db.Helper().DeleteItem(static_cast<int>(row), 1);
    open.Clear();
    EXPECT_EQ(Actions().DeleteSafe(id), TSafeActions::TDeleteResult::NotOpen);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 1);

    // Opened twice on purpose: deletion must drop both entries, since removing just one would
    // leave the password of a deleted safe in memory.
    Actions().OpenSafeByPassword(QStringLiteral("pw"));
    Actions().OpenSafeByPassword(QStringLiteral("pw"));
    EXPECT_EQ(Actions().DeleteSafe(id), TSafeActions::TDeleteResult::Deleted);
    EXPECT_EQ(db.Int("SELECT COUNT(*) FROM SAFES"), 0);
    EXPECT_FALSE(open.IsSafeOpen(id));
    QString password;
    EXPECT_FALSE(open.FindOpenSafeByHash(PasswordHash(QStringLiteral("pw")), password));
}

TEST_F(SafeRules, TheFoundFilePromptAcceptsOnlyThePasswordInTheFilesTrailer)
{
    const QString folder = db.Folder() + QStringLiteral("/found");
    const QString plain = folder + QStringLiteral("/IMG_1.JPG");
    ASSERT_TRUE(test::WriteFile(plain, test::PatternBytes(3000)));
    // Makes a real safe file with a trailer for "found pw", while the catalogue has no safe with
    // that password.
    const QString safeFile = TEncHelper().EncryptFile(plain, 2, QStringLiteral("found pw"), QString(), false);
    ASSERT_FALSE(safeFile.isEmpty());
    const int other = Create(QStringLiteral("Other"), QStringLiteral("other pw"));
    open.Clear();

    // A value no result below uses, so the -1 afterwards shows that the call itself set it.
    int safeId = 7;
    // The catalogue does not know the safe yet: accepted, nothing opened.
    EXPECT_TRUE(Actions().OpenSafeForFile(safeFile, QStringLiteral("found pw"), safeId));
    EXPECT_EQ(safeId, -1);
    EXPECT_EQ(open.Count(), 0);

    bool isNew = false;
    // Registers the safe by the hash of its password and its method, after which the same prompt
    // can open it.
    const int found = db.Helper().AddFoundSafe(PasswordHash(QStringLiteral("found pw")), 2, isNew);
    // This password opens a safe the catalogue knows, but not the one this file was encrypted for,
    // so neither is opened.
    EXPECT_FALSE(Actions().OpenSafeForFile(safeFile, QStringLiteral("other pw"), safeId));
    EXPECT_FALSE(open.IsSafeOpen(other));
    EXPECT_TRUE(Actions().OpenSafeForFile(safeFile, QStringLiteral("found pw"), safeId));
    EXPECT_EQ(safeId, found);
    EXPECT_TRUE(open.IsSafeOpen(found));

    // A file without a readable trailer accepts nothing.
    const QString broken = folder + QStringLiteral("/broken.jpg.enc");
    ASSERT_TRUE(test::WriteFile(broken, QByteArray("no trailer here")));
    EXPECT_FALSE(Actions().OpenSafeForFile(broken, QStringLiteral("found pw"), safeId));
    // A path with no file behind it is refused in the same way.
    EXPECT_FALSE(Actions().OpenSafeForFile(folder + QStringLiteral("/none.enc"), QString(), safeId));
}
