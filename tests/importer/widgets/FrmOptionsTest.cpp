/*
 * Drives the options dialog through its own widgets and checks the results in three places: the
 * importer.ini of the common folder, the TImporterOptions object, and the record left by the
 * agent. The fixture puts a settings file and a shell script named as the agent into a temporary
 * program folder, then loads and shows the form, so each test starts from the same stored values.
 * A test changes widgets, ends the dialog with OK, Cancel or a close, and reads the ini file back
 * from disk. Messages go into a list and the chosen folder comes from a string, so no second
 * dialog waits for an answer.
 */
#include "importer/widgets/FrmOptions.h"
#include "support/ShippedTexts.h"

#include "importer/AutoPlayRegistration.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "shared/MultiLang.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace korvane;
using namespace korvane::test;

namespace {

// Tests compare the user's file with this byte for byte, so the order of keys and the line ends
// count. CHECKBOX2, CB_SILENT_AUTORUN, DeleteAfterCopy and the target folders are left out on
// purpose of the checks: what the form shows for them comes from its defaults.
const QByteArray k_Shipped = "[MAIN]\nCB_AUTORUN=1\nCHECKBOX1=1\n"
                             "[FILE_PATTERN]\nCOUNT=2\nVALUE0=IMG_[####]\nVALUE1=[name]\n"
                             "[FOLDER_PATTERN]\nCOUNT=1\nVALUE0=[date]\n";

// The dialog over a fresh user, the shipped settings and a stand-in agent
// that records each start.
class FrmOptions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_env = std::make_unique<ScopedEnvironment>();
        m_program = MakeTempFolder(QStringLiteral("program"));
        WriteTestFile(m_program + QStringLiteral("/importer.ini"), k_Shipped);
        const QString agent = m_program + QStringLiteral("/Spindrel");
        // The record appears whole (written aside, then renamed), so a test
        // that sees the file never reads it half written.
        WriteTestFile(agent, "#!/bin/sh\necho \"$*\" > \"$0.part\" && mv \"$0.part\" \"$0.starts\"\n");
        QFile::setPermissions(agent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_form = std::make_unique<TfrmOptions>(m_options);
        // The program folder has to be known before LoadSettings, because the settings of a fresh
        // user come from the importer.ini in it.
        m_form->SetProgramFolder(m_program);
        m_form->SetReporter([this](const QString &text) { m_reports.append(text); });
        // Reads m_browsed at the moment of the call, so a test can set the answer after SetUp.
        m_form->SetFolderBrowser([this](const QString &) { return m_browsed; });
        m_form->LoadSettings(false);
        // Starts the regroup flag from false, so RegroupNeeded later tells only of changes the
        // test made.
        m_form->ClearRegroup();
        m_form->show();
    }
    void TearDown() override
    {
        // The form goes before the environment whose folders it reads and writes.
        m_form.reset();
        m_env.reset();
    }

    QString CommonIni() const { return SpecialFolders::CommonFolder() + QStringLiteral("/importer.ini"); }
    // The agent is a process of its own and may finish after the click has returned, so this polls
    // every 20 ms for up to 20 seconds. The record is not removed, so a second call in the same
    // test returns at once.
    QByteArray AgentStarts() const
    {
        const QString log = m_program + QStringLiteral("/Spindrel.starts");
        QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(log) && !deadline.hasExpired())
            QThread::msleep(20);
        return ReadTestFile(log);
    }

    std::unique_ptr<ScopedEnvironment> m_env;
    test::TShippedTexts m_texts;
    // Refers into m_texts, which therefore has to be declared first.
    TMultiLangObj &m_lang = m_texts.Language();
    // The form is built on this object, so it is declared before m_form and outlives it.
    TImporterOptions m_options;
    QString m_program;
    QString m_browsed;
    QStringList m_reports;
    std::unique_ptr<TfrmOptions> m_form;
};

} // namespace

TEST_F(FrmOptions, AFreshUserSeesTheShippedSettings)
{
    EXPECT_EQ(ReadTestFile(CommonIni()), k_Shipped);
    EXPECT_EQ(m_form->cmbFilePattern->currentText(), QStringLiteral("IMG_[####]"));
    EXPECT_EQ(m_form->cmbFilePattern->count(), 2);
    EXPECT_TRUE(m_form->chbAutorun->isChecked());
    EXPECT_FALSE(m_form->chbSilentAutorun->isChecked());
    EXPECT_TRUE(m_form->chbDeleteFile->isChecked());
    // No target folders stored: the special folders serve, pictures first.
    ASSERT_GT(m_form->cmbFolder->count(), 0);
    EXPECT_EQ(m_form->TargetFolders().First(), m_env->Home() + QStringLiteral("/Pictures"));
    // The box shows a short name while the list behind it keeps the full path.
    EXPECT_EQ(m_form->cmbFolder->itemText(0), QStringLiteral("Pictures"));
    EXPECT_EQ(m_form->windowTitle(), QStringLiteral("Options"));
}

TEST_F(FrmOptions, OkWritesTheSettingsRegistersAndStartsTheAgent)
{
    m_browsed = QStringLiteral("/data/photos");
    m_form->btnSelectSubFolder->click();
    m_form->chbLoadExif->setChecked(true);
    m_form->chbSilentAutorun->setChecked(true);
    m_form->chbDeleteFile->setChecked(false);
    m_form->cmbFilePattern->setEditText(QStringLiteral("  [name]  "));
    m_form->gbtnOK->click();

    // OK ends with 1; Cancel and closing the window end with 2.
    EXPECT_EQ(m_form->result(), 1);
    EXPECT_TRUE(m_reports.isEmpty()) << m_reports.join('|').toStdString();
    const TIniFile ini(CommonIni());
    EXPECT_EQ(ini.ReadString("MAIN", "CHECKBOX2"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("MAIN", "CB_SILENT_AUTORUN"), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString("COPY", "DeleteAfterCopy"), QStringLiteral("0"));
    EXPECT_EQ(ini.ReadString("IMPORT_FOLDERS", "VALUE0"), QStringLiteral("/data/photos"));
    // The typed pattern, trimmed, moved to the top instead of added twice.
    EXPECT_EQ(ini.ReadInteger("FILE_PATTERN", "COUNT", 0), 2);
    EXPECT_EQ(ini.ReadString("FILE_PATTERN", "VALUE0"), QStringLiteral("[name]"));
    EXPECT_EQ(ini.ReadString("FILE_PATTERN", "VALUE1"), QStringLiteral("IMG_[####]"));
    EXPECT_FALSE(m_options.DeleteAfterCopy);
    EXPECT_TRUE(QFileInfo::exists(TAutoPlayRegistration::EntryPath()));
    // With autorun on, the agent starts without arguments, which leaves just the line end.
    EXPECT_EQ(AgentStarts(), QByteArray("\n"));
}

TEST_F(FrmOptions, OkWithAutorunClearedClosesTheAgentAndRemovesTheHandler)
{
    // The entry is put there first; otherwise its absence after OK would prove nothing.
    TAutoPlayRegistration().RegisterAutoPlay(true, "/opt/Gathermere", "Import");
    m_form->chbAutorun->setChecked(false);
    m_form->gbtnOK->click();
    EXPECT_EQ(AgentStarts(), QByteArray("CLOSE UNREG\n"));
    EXPECT_FALSE(QFileInfo::exists(TAutoPlayRegistration::EntryPath()));
    EXPECT_EQ(TIniFile(CommonIni()).ReadString("MAIN", "CB_AUTORUN"), QStringLiteral("0"));
}

TEST_F(FrmOptions, CancelWritesNothingAndShowsTheStoredValuesAgain)
{
    m_form->chbLoadExif->setChecked(true);
    m_form->cmbFilePattern->setEditText(QStringLiteral("[date]"));
    m_form->gbtnResetOptions->click(); // a reset that is not confirmed
    m_form->chbAutorun->setChecked(false);
    m_form->gbtnCancel->click();

    EXPECT_EQ(m_form->result(), 2);
    EXPECT_EQ(ReadTestFile(CommonIni()), k_Shipped);
    EXPECT_FALSE(m_form->chbLoadExif->isChecked());
    EXPECT_TRUE(m_form->chbAutorun->isChecked());
    EXPECT_EQ(m_form->cmbFilePattern->currentText(), QStringLiteral("IMG_[####]"));
    // Looks for the record directly, since AgentStarts would wait its full 20 seconds for a file
    // that must not appear.
    EXPECT_FALSE(QFileInfo::exists(m_program + QStringLiteral("/Spindrel.starts")));
}

TEST_F(FrmOptions, ResetReadsTheShippedFileWithoutWritingIt)
{
    // Makes the user's file differ from the shipped one, so the reset has something to undo on
    // screen.
    TIniFile(CommonIni()).WriteBool("MAIN", "CHECKBOX2", true);
    m_form->LoadSettings(false);
    ASSERT_TRUE(m_form->chbLoadExif->isChecked());
    const QByteArray stored = ReadTestFile(CommonIni());
    m_form->gbtnResetOptions->click();
    EXPECT_FALSE(m_form->chbLoadExif->isChecked());
    EXPECT_EQ(ReadTestFile(CommonIni()), stored);
}

TEST_F(FrmOptions, ExamplesFollowThePatterns)
{
    struct TCase
    {
        QComboBox *Box;
        QLabel *Example;
        QString Pattern;
        QString Shown;
    };
    // The sample file is "test" with number 1, padded to four digits by [####]. The second row
    // shows that variables match in either case and that a colon becomes an underscore; the last,
    // that an unclosed bracket stays as plain text.
    const TCase cases[] = {
        {m_form->cmbFilePattern, m_form->lblExampleFilePattern, "[name]_[####]", "Example: test_0001.jpg"},
        {m_form->cmbFilePattern, m_form->lblExampleFilePattern, "Trip:[NAME]", "Example: Trip_test.jpg"},
        {m_form->cmbFolderPattern, m_form->lblExampleFolresPattern, "[folder]", "Example: images/"},
        {m_form->cmbFolderPattern, m_form->lblExampleFolresPattern, "abc[", "Example: abc["},
    };
    for (const TCase &c : cases) {
        c.Box->setEditText(c.Pattern);
        EXPECT_EQ(c.Example->text(), c.Shown) << c.Pattern.toStdString();
    }
}

TEST_F(FrmOptions, VariableMenuAppendsToTheBoxThatOpenedIt)
{
    m_form->cmbFolderPattern->setEditText(QStringLiteral("x"));
    m_form->btnFolderPattern->click();
    // Tags count from 1 and indexes from 0: actions[2] is tag 3, the date, and actions[11] is tag
    // 12, the padded number. The list is read once and used for both openings, so the menu has to
    // keep its actions.
    const QList<QAction *> actions = m_form->PopupMenu1->actions();
    ASSERT_EQ(actions.size(), 12);
    // Name, source folder and the counters mean nothing for a folder.
    for (int tag : {1, 2, 11, 12})
        EXPECT_FALSE(actions[tag - 1]->isEnabled()) << tag;
    EXPECT_TRUE(actions[2]->isEnabled());
    actions[2]->trigger();
    // Triggering an action from code does not close the menu as a user's click would.
    m_form->PopupMenu1->hide();
    EXPECT_EQ(m_form->cmbFolderPattern->currentText(), QStringLiteral("x[date]"));

    m_form->btnFilePattern->click();
    EXPECT_TRUE(actions[11]->isEnabled());
    actions[11]->trigger();
    m_form->PopupMenu1->hide();
    EXPECT_EQ(m_form->cmbFilePattern->currentText(), QStringLiteral("IMG_[####][####]"));
    EXPECT_EQ(actions[11]->text(), QStringLiteral("Number with leading zeros"));
}

TEST_F(FrmOptions, OnlyKeepFoldersOrTheFilePatternAskForANewGrouping)
{
    m_form->chbDeleteFile->click();
    EXPECT_FALSE(m_form->RegroupNeeded());
    m_form->chbKeepFolsres->click();
    EXPECT_TRUE(m_form->RegroupNeeded());
    EXPECT_EQ(m_form->GetFolderPattern(), QString());
    // Without this the flag set by the check box would still be up and hide whether the pattern
    // raises it.
    m_form->ClearRegroup();
    m_form->cmbFilePattern->setEditText(QStringLiteral("[date]"));
    EXPECT_TRUE(m_form->RegroupNeeded());
}

TEST_F(FrmOptions, AFolderNameWithALineBreakIsRefused)
{
    const QStringList before = m_form->TargetFolders().Paths();
    // An ini value ends with its line, so such a path could not be read back whole.
    m_browsed = QStringLiteral("/data/two\nlines");
    m_form->btnSelectSubFolder->click();
    EXPECT_EQ(m_form->TargetFolders().Paths(), before);
    EXPECT_EQ(m_reports.size(), 1);
}

TEST_F(FrmOptions, AHandlerThatCannotBeWrittenIsReportedAndShownOff)
{
    // A plain file takes the place of the folder the entry belongs in, so the entry cannot be
    // written.
    WriteTestFile(m_env->DataHome() + QStringLiteral("/applications"), "not a folder");
    m_form->chbSilentAutorun->setChecked(true);
    m_form->gbtnOK->click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0], m_lang.GetTextW("IMP_AUTOPLAY_NOT_REGISTERED"));
    EXPECT_FALSE(m_form->chbSilentAutorun->isChecked());
    // The failure reaches the stored settings too, so the next load does not show the option as
    // on.
    EXPECT_EQ(TIniFile(CommonIni()).ReadString("MAIN", "CB_SILENT_AUTORUN"), QStringLiteral("0"));
}

TEST_F(FrmOptions, AnAgentThatCannotStartIsReportedAndShownOff)
{
    // The settings still ask for autorun, but OK now finds no agent to start.
    QFile::remove(m_program + QStringLiteral("/Spindrel"));
    m_form->gbtnOK->click();
    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_EQ(m_reports[0], m_lang.GetTextW("IMP_AGENT_NOT_STARTED"));
    EXPECT_FALSE(m_form->chbAutorun->isChecked());
    EXPECT_EQ(TIniFile(CommonIni()).ReadString("MAIN", "CB_AUTORUN"), QStringLiteral("0"));
}

TEST_F(FrmOptions, ClosingTheWindowCountsAsCancel)
{
    m_form->chbLoadExif->setChecked(true);
    m_form->close();
    EXPECT_EQ(m_form->result(), 2);
    EXPECT_FALSE(m_form->chbLoadExif->isChecked());
    EXPECT_EQ(ReadTestFile(CommonIni()), k_Shipped);
}
