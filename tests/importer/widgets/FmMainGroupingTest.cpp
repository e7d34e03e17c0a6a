// The importer's main window built as the program builds it: the sort
// button, the series selector and OK of the options dialog reach the
// grouping and naming of the strip, and the copy-progress window's delete
// box decides about the card's originals when the copies are done.
#include "importer/widgets/FmMain.h"

#include "RecordingPrompts.h"

#include "importer/widgets/FormCopyProgress.h"
#include "importer/widgets/FormSelectAlgo.h"
#include "importer/widgets/FrmOptions.h"
#include "importer/widgets/StripView.h"
#include "platform/IniFile.h"
#include "shared/MultiLang.h"
#include "shared/widgets/SlideBar.h"
#include "support/EventPump.h"
#include "support/FakeMountTable.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMenu>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace korvane;
using test::PumpUntil;

namespace {

// Six shots a second apart, then six more two days later, all in one
// camera folder; the card's numbering runs against the shooting order.
QString TwoBurstCard()
{
    // With b = 1 and i = 5 the name is 1000 + 100 + 6 - 5, IMG_1101, and the time 16:30:05 on 3
    // March: the lowest number of a burst is its newest picture, so ordering by file name gives a
    // different result from ordering by time.
    QString card = test::MakeTempFolder("CARD");
    const QDateTime starts[] = {QDateTime(QDate(2024, 3, 1), QTime(10, 0, 0)),
                                QDateTime(QDate(2024, 3, 3), QTime(16, 30, 0))};
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < 6; ++i) {
            const QString path = card + QStringLiteral("/DCIM/100CANON/IMG_%1.JPG").arg(1000 + b * 100 + 6 - i);
            QDir().mkpath(QFileInfo(path).path());
            QImage image(48, 32, QImage::Format_RGB32);
            image.fill(QColor::fromHsv((b * 6 + i) * 29 % 360, 140, 210));
            EXPECT_TRUE(image.save(path, "JPG"));
            // The time is set after the picture is written, because saving stamps the file with
            // the present and the two bursts would run together.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadWrite));
            EXPECT_TRUE(file.setFileTime(starts[b].addSecs(i), QFileDevice::FileModificationTime));
        }
    }
    return card;
}

QStringList Captions(const TStripModel &model)
{
    QStringList captions;
    for (int g = 0; g < model.GroupCount(); ++g)
        captions << model.Group(g)->Caption;
    return captions;
}

// The paths are sorted so that two lists are equal when the same files are checked, whatever order
// the strip holds them in.
QStringList CheckedPaths(const TStripModel &model)
{
    QStringList paths;
    for (const TStripItemDataObj *item : model.Items())
        if (model.IsChecked(item))
            paths << item->Path;
    paths.sort();
    return paths;
}

class FmMainGrouping : public ::testing::Test
{
protected:
    // The settings are on disk before the window is built, and the import question has its answer
    // before events run. If the wait at the end fails, the test body is skipped but TearDown still
    // runs.
    void SetUp() override
    {
        m_env = std::make_unique<test::ScopedEnvironment>();
        m_mounts = std::make_unique<test::TFakeMountTable>();
        m_context = test::MakeWindowContext();
        m_target = test::MakeTempFolder("PHOTOS");
        test::WriteTestFile(Ini(), "[MAIN]\nCHECKBOX1=1\nSORT_UP=0\n[COPY]\nDeleteAfterCopy=1\nRunSafe=0\n"
                                   "[FILE_PATTERN]\nCOUNT=1\nVALUE0=[YEAR4]-[MONTH]-[DAY]_[####]\n"
                                   "[FOLDER_PATTERN]\nCOUNT=1\nVALUE0=[date]\n"
                                   "[IMPORT_FOLDERS]\nCOUNT=1\nVALUE0=" +
                                       QFile::encodeName(m_target) + "\n");
        m_card = TwoBurstCard();
        m_window = std::make_unique<TfmMain>(*m_context, QStringList{m_card}, m_prompts);
        m_prompts.ImportQuestion = test::MarkOnly;
        m_window->show();
        ASSERT_TRUE(PumpUntil([&] { return m_window->Strip().ItemCount() == 12 && !m_window->ScanInProgress(); }));
    }
    // Takes down in reverse of SetUp: the window was built on the context, so it has to go before
    // it.
    void TearDown() override
    {
        m_window.reset();
        m_context.reset();
        m_mounts.reset();
        m_env.reset();
    }
    QString Ini() const { return m_env->DataHome() + "/Korvane/Common/importer.ini"; }
    const TStripModel &Strip() const { return m_window->Strip(); }
    // Unchecks every third picture, as a user picking from the strip would.
    QStringList UncheckSome()
    {
        // Of twelve items, numbers 0, 3, 6 and 9 lose their mark and eight paths come back. The
        // model is reached through the view because Strip() is const.
        TStripModel &model = m_window->svThumb->Model();
        const std::vector<TStripItemDataObj *> items = model.Items();
        for (size_t i = 0; i < items.size(); i += 3)
            model.SetChecked(items[i], false);
        return CheckedPaths(model);
    }

    std::unique_ptr<test::ScopedEnvironment> m_env;
    std::unique_ptr<test::TFakeMountTable> m_mounts;
    std::unique_ptr<TProgramContext> m_context;
    QString m_target;
    QString m_card;
    test::TRecordingPrompts m_prompts;
    std::unique_ptr<TfmMain> m_window;
};

} // namespace

TEST_F(FmMainGrouping, ScanEndsWithSeriesNamedByThePatterns)
{
    // Newest first puts the burst of 3 March in front. Both bursts come from 100CANON, so the
    // later one gets (1) to keep the captions apart. The front picture is the sixth shot of its
    // burst and is named 0006: numbers follow the shooting time, not the place on the strip.
    EXPECT_EQ(Captions(Strip()), QStringList({"100canon(1)", "100canon"}));
    const TStripItemDataObj *newest = Strip().Items().front();
    EXPECT_EQ(newest->DestName, QStringLiteral("2024-03-03_0006.JPG"));
    EXPECT_EQ(CheckedPaths(Strip()).size(), 12);
}

TEST_F(FmMainGrouping, SortButtonTurnsTheOrderRegroupsAndIsSaved)
{
    // Turning the order moves the item at index 0 to index 11, so marks kept by position would
    // land on other files. The path list taken here shows whether they stayed with theirs.
    const QStringList checked = UncheckSome();
    EXPECT_EQ(m_window->gbtnSort->toolTip(), LangText(QStringLiteral("IMP_SORT_DOWN")));
    const QImage down = m_window->gbtnSort->icon().pixmap(16).toImage();

    m_window->gbtnSort->click();

    EXPECT_EQ(m_window->gbtnSort->toolTip(), LangText(QStringLiteral("IMP_SORT_UP")));
    // The comparison with LangText above would also hold if both sides were the bare key; this
    // line rules that out.
    EXPECT_NE(m_window->gbtnSort->toolTip(), QStringLiteral("IMP_SORT_UP")) << "the language file holds the hint";
    EXPECT_NE(m_window->gbtnSort->icon().pixmap(16).toImage(), down);
    EXPECT_EQ(Captions(Strip()), QStringList({"100canon", "100canon(1)"}));
    EXPECT_EQ(Strip().Items().front()->DestName, QStringLiteral("2024-03-01_0001.JPG"));
    EXPECT_EQ(CheckedPaths(Strip()), checked);
    // The default is false, so true can come only from the file, read here afresh.
    EXPECT_TRUE(TIniFile(Ini()).ReadBool(QStringLiteral("MAIN"), QStringLiteral("SORT_UP"), false));
}

TEST_F(FmMainGrouping, SeriesSelectorFromThePopUpMenuRegroups)
{
    ASSERT_TRUE(m_window->AdvPopupMenu1->actions().contains(m_window->acSelectAlgo));
    const QStringList checked = UncheckSome();
    m_window->acSelectAlgo->trigger();
    TfmSelectAlgo *selector = m_window->SeriesSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_TRUE(selector->isVisible());
    EXPECT_EQ(Strip().GroupCount(), 2) << "opening the selector groups nothing";

    // Going to 0 first makes the step to 1 a change, whatever position the selector opened with.
    selector->Slider->SetPosition(0);
    selector->Slider->SetPosition(1);
    EXPECT_EQ(Strip().GroupCount(), 1) << "one group for the one folder";
    // The single group spans two days, and its names carry no date, just the number: the newest of
    // twelve is 0012.
    EXPECT_EQ(Strip().Items().front()->DestName, QStringLiteral("0012.JPG"));
    EXPECT_EQ(CheckedPaths(Strip()), checked);
}

TEST_F(FmMainGrouping, OptionsOkRegroupsOnlyForWhatTheStripDependsOn)
{
    const QStringList checked = UncheckSome();
    const TStripItemDataObj *first = Strip().Items().front();
    int questions = 0;
    m_prompts.ImportQuestion = [&](TfrmMessageCopy &) {
        ++questions;
        return 2;
    };
    const auto ok = [&](const std::function<void(TfrmOptions &)> &change) {
        // The handler outlives this call, so it holds its own copy of the change. Nobody presses a
        // button here, so it saves the settings itself, after the change, and answers 1 for OK.
        m_prompts.OptionsQuestion = [change](TfrmOptions &dialog) {
            change(dialog);
            dialog.SaveSettings();
            return 1;
        };
        m_window->acOptionsExecute();
    };

    // Comparing the pointer, not the name, shows that the strip was not built anew.
    ok([](TfrmOptions &dialog) { dialog.chbDeleteFile->setChecked(false); });
    EXPECT_EQ(Strip().Items().front(), first) << "the delete box alone leaves the strip";
    EXPECT_FALSE(m_window->Options().DeleteAfterCopy);
    EXPECT_EQ(CheckedPaths(Strip()), checked);

    ok([](TfrmOptions &dialog) { dialog.cmbFilePattern->setEditText(QStringLiteral("trip_[##]")); });
    EXPECT_EQ(Strip().Items().front()->DestName, QStringLiteral("trip_06.JPG"));
    EXPECT_EQ(CheckedPaths(Strip()), checked) << "each mark stays with its file";
    EXPECT_EQ(Strip().ItemCount(), 12);
    // A rescan would come on a later tick, so the zero means something only after events have run
    // for a while.
    test::Pump(200);
    EXPECT_EQ(questions, 0) << "OK neither rescans nor asks to import again";
}

TEST_F(FmMainGrouping, UntickingTheDeleteBoxDuringTheCopyKeepsTheOriginals)
{
    // The settings ask for deletion, so the originals survive only if the box is read again after
    // this hook has run.
    m_prompts.OnCopyRun = [](TfmCopyProgress &progress) { progress.cbDelete->setChecked(false); };
    m_prompts.CloseImportQuestion = [](int, const QString &, bool &runMain) {
        runMain = false;
        return true;
    };
    m_window->acCopyFilesExecute();

    const QStringList copied = test::FilesBelow(m_target);
    ASSERT_EQ(copied.size(), 12) << copied.join(' ').toStdString();
    // The leading folder is taken from the result itself, which is why the count is asserted
    // first: first() needs a list that is not empty.
    EXPECT_TRUE(copied.contains(copied.first().section('/', 0, 0) + "/100canon/2024-03-01_0001.JPG"))
        << copied.join(' ').toStdString();
    EXPECT_EQ(test::FilesBelow(m_card).size(), 12) << "the box was unticked before the copies were done";
}
