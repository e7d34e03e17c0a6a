// The main window as the program builds it, on a catalogue of real pictures:
// every command a user can reach through the menu bar, the tool bar, the
// thumbnail view's item menu and the folder menus is found in the widget
// tree and run, and what it did is looked at on disk, in the catalogue, on
// the clipboard or in the window it opened. A command added without a
// connection, or not listed here, fails the walk; so does a key that reaches
// no action or two.
#include "browser/FolderCommands.h"
#include "browser/ShellNode.h"
#include "browser/ThumbViewTestSupport.h"
#include "browser/widgets/AboutBox.h"
#include "browser/widgets/FmAdd2Safe.h"
#include "browser/widgets/FmMain.h"
#include "browser/widgets/FmSafes.h"
#include "browser/widgets/FolderMenu.h"
#include "browser/widgets/FramePanel.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/HelpWindow.h"
#include "browser/widgets/PicaViewCommands.h"
#include "browser/widgets/Preferences.h"
#include "browser/widgets/RefreshClass.h"
#include "browser/widgets/ScanFolderDlg.h"
#include "browser/widgets/SetCategory.h"
#include "database/DM.h"
#include "database/DataBaseHelper.h"
#include "platform/RegistryStore.h"
#include "platform/SpecialFolders.h"
#include "shared/IniRegistry.h"
#include "shared/ItemDataObj.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/QuickView.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"
#include "support/EventPump.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/WindowContext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

// The key path of a real keyboard: the shortcut map sees the key before the
// focused widget does.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject *o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString &text, bool autorep, ushort count);

namespace korvane {
namespace {

// Answers whatever window a command holds the program in, as a user would:
// a file or folder chooser picks the prepared path, a name prompt takes the
// prepared name, a question is answered with its first (default) button,
// every other dialog is closed. Each window's class is noted.
class TModalAnswerer : public QObject
{
public:
    // Polling works while a command is blocked in a dialog, because the dialog's own event loop
    // keeps running timers.
    TModalAnswerer()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, &TModalAnswerer::Look);
        m_timer.start();
    }

    // Class names in the order the windows were answered, without the namespace. The command walk
    // clears the list before each command, so an expectation sees that command's windows alone.
    QStringList Shown;
    // Must be set before a command that opens a file or folder chooser; it stays set until the
    // next one changes it.
    QString Path;
    QString Name;
    // The ids the category window was last opened with. Unlike Shown this is not cleared between
    // commands, but refilled when the next such window is answered.
    std::vector<int> CategoryItems;
    QStringList IptcFiles;

private:
    // The answer is posted: a timer's handler runs once at a time, so a
    // window the answer opens would otherwise never be answered.
    void Look()
    {
        // A window whose answer is already queued is left alone, or several ticks would queue
        // several answers for it.
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || m_posted == modal)
            return;
        m_posted = modal;
        QMetaObject::invokeMethod(
            this,
            [this, window = QPointer<QWidget>(modal)] {
                // Still the window that waits for an answer.
                if (window && window == QApplication::activeModalWidget())
                    Answer(window);
                // Reached after Answer has returned, including the time spent in any window the
                // answer opened. With the mark gone, a window that is still open at a later tick
                // is answered again.
                m_posted = nullptr;
            },
            Qt::QueuedConnection);
    }

    // A progress window goes by itself; closing it would cancel the work.
    static bool IsProgress(const QWidget *window) { return qobject_cast<const TfmGouge *>(window) != nullptr; }

    // The specific classes must be tested before plain QDialog: a QFileDialog is a QDialog too and
    // would be rejected there instead of receiving its path.
    void Answer(QWidget *modal)
    {
        if (IsProgress(modal))
            return;
        // Noted before the repeat check below, so a count above one there means the same class was
        // already answered during this command.
        Shown << QString::fromLatin1(modal->metaObject()->className()).remove(QStringLiteral("korvane::"));
        // A window that does not take the answer is closed the second time.
        if (Shown.count(Shown.last()) > 1 && m_lastAnswered == modal) {
            // Reached for instance when a chooser refuses the path and stays open. Without this
            // the command would never return and the test would hang.
            modal->close();
            return;
        }
        m_lastAnswered = modal;
        if (auto *chooser = qobject_cast<QFileDialog *>(modal)) {
            // Typed in full, as the folder's listing may still be loading.
            if (auto *typed = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                typed->setText(Path);
            // Called by name because QFileDialog::accept() is protected.
            QMetaObject::invokeMethod(chooser, "accept");
        } else if (auto *box = qobject_cast<TfmEditBox *>(modal)) {
            // The name goes in through the edit box and its OK button, so the prompt's own
            // handling of the text takes part in the test.
            box->Edit->setText(Name);
            box->btnOk->click();
        } else if (auto *question = qobject_cast<TZdMessage *>(modal)) {
            for (QPushButton *button : question->findChildren<QPushButton *>())
                if (button->isDefault())
                    button->click();
        } else if (auto *category = qobject_cast<TfmSetCategory *>(modal)) {
            // The ids are copied while the window still exists; it is then dismissed, so the
            // category test looks at what was passed in and not at a change.
            CategoryItems.clear();
            for (int i = 0; i < category->ItemIds.Count(); ++i)
                CategoryItems.push_back(category->ItemIds.GetId(i));
            category->reject();
        } else if (auto *editor = qobject_cast<TfmEditIPTC *>(modal)) {
            IptcFiles = editor->FileList();
            editor->reject();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }

    QTimer m_timer;
    // Guarded pointers turn null when their window is destroyed, so a new window at the same
    // address is not mistaken for an answered one.
    QPointer<QWidget> m_posted;
    QPointer<QWidget> m_lastAnswered;
};

// Swallows the shortcut events that reach actions and notes who got them.
class TShortcutTargets : public QObject
{
public:
    // Watches the actions that exist at construction; one created later would not be noticed.
    explicit TShortcutTargets(QWidget &window)
    {
        for (QAction *action : window.findChildren<QAction *>())
            action->installEventFilter(this);
    }
    QList<QAction *> Reached;
    bool Ambiguous = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        // Stays set once any event was ambiguous, until the caller resets it.
        Ambiguous = Ambiguous || static_cast<QShortcutEvent *>(event)->isAmbiguous();
        // The cast holds because the constructor installs this filter on actions and nothing else.
        Reached << static_cast<QAction *>(watched);
        // Returning true stops the event here. The action is not triggered, so every key can be
        // tried without opening windows or changing files.
        return true;
    }
};

// A small executable that notes its arguments in the file.
QString NotingProgram(const QString &folder, const QString &name, const QString &note)
{
    // The script appends, so each start adds a line and a second start shows up in the note. The
    // note's path stands in single quotes and may contain spaces, but not a single quote.
    QString program = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(test::WriteFile(program, "#!/bin/sh\necho \"$@\" >> '" + note.toUtf8() + "'\n"));
    // Without the owner's execute permission the program under test could not start the script.
    EXPECT_TRUE(QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    return program;
}

// A missing note and an empty one both read as an empty string, so callers can poll this until the
// program has run. Trimming removes the line end that echo writes.
QString Noted(const QString &note)
{
    QFile file(note);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The size as the file stores it, with the EXIF orientation left out. A rotation that merely
// changed the orientation tag would still give the old size here.
QSize StoredSize(const QString &file)
{
    QImageReader reader(file);
    reader.setAutoTransform(false);
    return reader.size();
}

// Gives an empty digest when the file cannot be opened; it serves only to notice that the contents
// changed.
QByteArray Digest(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5) : QByteArray();
}

// A clipboard without URLs gives an empty list, so comparing with the expected paths also covers
// an empty clipboard.
QStringList ClipboardFiles()
{
    QStringList files;
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        for (const QUrl &url : data->urls())
            files << url.toLocalFile();
    return files;
}

void PutFilesOnClipboard(const QStringList &files)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &file : files)
        urls << QUrl::fromLocalFile(file);
    data->setUrls(urls);
    // The clipboard takes ownership of the data, which is why it is created with new and not
    // deleted here.
    QApplication::clipboard()->setMimeData(data);
}

// What a user reaches: a menu entry or a tool-bar button.
struct TCommand
{
    // A QAction or a QToolButton, the two kinds Fire knows how to operate. It belongs to the
    // window, so a table must not be used after the window is gone.
    QObject *Control;
    QString Name;
    // May be empty when the command needs no set-up.
    std::function<void()> Prepare;
    // Called without a check after the command has run, so an offered command must have one.
    std::function<void()> Expect;
    // False for an entry the menu hides in the state prepared: it must not
    // be usable there.
    bool Offered = true;
};

// The left folder holds p0.jpg to p3.jpg with catalogue rows. The other folder holds o0.jpg with a
// row and o1.jpg on disk alone. The command tables act on these shared files one after another, so
// later entries depend on the state earlier ones leave behind.
class MainWindowCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment comes first, since the settings and folders used below are looked up in
        // it.
        m_env = std::make_unique<test::ScopedEnvironment>();
        // The mount table has a single line, an ext4 file system at the root, and is made known
        // through KV_MOUNTINFO before the catalogue is created.
        const QString mounts = test::MakeTempFolder(QStringLiteral("mounts")) + QStringLiteral("/mountinfo");
        ASSERT_TRUE(test::WriteFile(mounts, "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"));
        qputenv("KV_MOUNTINFO", mounts.toLocal8Bit());
        auto dm =
            std::make_unique<TDM>(test::MakeTempFolder(QStringLiteral("common")), SpecialFolders::ProgramFolder());
        // Has to be checked here, because dm is empty after the move on the next line. A failed
        // assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(dm->IsOpen());
        m_context = test::MakeWindowContext(std::move(dm));
        // Both folder paths end in a slash, as file names are appended to them directly.
        m_folder = test::MakeTempFolder(QStringLiteral("photos")) + QLatin1Char('/');
        m_other = test::MakeTempFolder(QStringLiteral("other")) + QLatin1Char('/');
        TDataBaseHelper db(DM->ArchDatabase());
        // The test's folders lie below /tmp, which the default exclusions
        // hold: taken back as the folder menu's "scan this folder" does.
        db.DeleteNotScannedParents(m_folder);
        db.DeleteNotScannedParents(m_other);
        for (int i = 0; i < 4; ++i)
            m_ids[QStringLiteral("p%1.jpg").arg(i)] = AddPicture(db, m_folder, QStringLiteral("p%1.jpg").arg(i), i);
        AddPicture(db, m_other, QStringLiteral("o0.jpg"), 7);
        // o1.jpg gets no catalogue row: it is the source file for the paste commands.
        ASSERT_TRUE(test::Photo(8, 320, 240).save(m_other + QStringLiteral("o1.jpg"), "JPG"));
        // The window reads its left folder from the settings, so this has to be stored before the
        // window is made.
        TRegestrySettings().SetLeftPath(m_folder);
        SetUpPrograms();
    }
    // The reverse of the set-up: the window was built on the context and must go before it, and
    // the environment goes last.
    void TearDown() override
    {
        m_window.reset();
        m_context.reset();
        qunsetenv("KV_MOUNTINFO");
        m_env.reset();
    }

    // A picture on disk with its catalogue row; the row's id.
    static int AddPicture(TDataBaseHelper &db, const QString &folder, const QString &name, int seed)
    {
        // One picture serves as both the file and its thumbnail, and its 320 x 240 matches the
        // size written into the row.
        const QImage picture = test::Photo(seed, 320, 240);
        EXPECT_TRUE(picture.save(folder + name, "JPG"));
        const int imageId = test::StoreThumbnail(db, picture, seed);
        // The folder id, name and hash are all taken from the same string, trailing slash
        // included, so the row agrees with itself. The date and the file size of 100 are fixed
        // fillers, not measured from the file.
        return static_cast<int>(
            db.InsertRow("INSERT INTO ARCHIV (IMAGE_ID, FOLDER_ID, FILENAME, FOLDERNAME, FOLDERHASH, FILEEXT, "
                         "DATETIME, WIDTH, HEIGHT, FILESIZE, EXIFDATETIME, SAFEID, DELETED) VALUES (:IMG, :FID, "
                         ":FILE, :FOLDER, :HASH, '.JPG', 45000, 320, 240, 100, 45000, 0, 0)",
                         {{":IMG", imageId},
                          {":FID", db.GetOrAddFolder(folder)},
                          {":FILE", name},
                          {":FOLDER", folder},
                          {":HASH", GetFolderHash(folder).Min}}));
    }

    // The importer, the viewer and the filter product the settings name are
    // small programs that note how they were started.
    void SetUpPrograms()
    {
        const QString tools = test::MakeTempFolder(QStringLiteral("tools"));
        m_importerNote = tools + QStringLiteral("/importer.note");
        m_viewerNote = tools + QStringLiteral("/viewer.note");
        m_filterNote = tools + QStringLiteral("/filter.note");
        // The settings receive the paths NotingProgram returns, so each script already exists when
        // its setting is written.
        TRegistry registry(TRegistry::DefaultStoreFile());
        ASSERT_TRUE(registry.OpenKey(TRegestrySettings::SettingsKey() + QStringLiteral("\\ViewerPath"), true));
        registry.WriteString(QString(), NotingProgram(tools, QStringLiteral("viewer"), m_viewerNote));
        registry.CloseKey();
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("\\SOFTWARE\\Korvane\\Quillstead\\ImporterPath"), true));
        registry.WriteString(QString(), NotingProgram(tools, QStringLiteral("importer"), m_importerNote));
        registry.CloseKey();
        // The returned path is not needed: the ini file below names the folder and the program
        // separately.
        NotingProgram(tools, QStringLiteral("filter"), m_filterNote);
        const QString product = SpecialFolders::DataHome() + QStringLiteral("/Korvane/Frostvale/1");
        ASSERT_TRUE(QDir().mkpath(product));
        ASSERT_TRUE(test::WriteFile(product + QStringLiteral("/zt.ini"),
                                    "[QBPluginPath]\nFilterFolder=" + tools.toUtf8() + "\nNameFilterApp=filter\n"));
    }

    // The window as the program's main block makes it, shown, with the
    // fixture folder in its left panel.
    TfmMain &Window()
    {
        // Kept in the fixture because List, Commands, Select and the command tables all go through
        // m_window; none of them may be called before this.
        m_window = std::make_unique<TfmMain>(*m_context);
        // Nothing of the fixture is below a scanned folder; the scanner
        // would only compete for the catalogue.
        m_window->Scanner()->SetStartDelay(600000);
        m_window->show();
        m_window->activateWindow();
        // p3.jpg is the last of the four pictures added to the folder, so its appearance is taken
        // as the sign that the list has been filled.
        EXPECT_TRUE(test::PumpUntil([&] { return List()->FindItemByFileName(QStringLiteral("p3.jpg")) != nullptr; }));
        return *m_window;
    }

    TCustomPicaView *List() const { return m_window->LeftPanel()->List(); }
    TPicaViewCommands *Commands() const { return m_window->LeftPanel()->View()->Commands(); }

    void Select(const QStringList &names)
    {
        // A command before may have had the view filled again.
        EXPECT_TRUE(test::PumpUntil([this] { return !m_window->LeftPanel()->Fill().FillRequested(); }));
        for (const QString &name : names)
            EXPECT_TRUE(test::PumpUntil([&] { return List()->FindItemByFileName(name) != nullptr; }))
                << qPrintable(name);
        // Calling this with no names therefore just clears the selection. Items are looked up
        // again below instead of being kept from the wait, since events handled in between could
        // have refilled the list.
        List()->ClearSelection();
        for (const QString &name : names)
            if (TGridItem *item = List()->FindItemByFileName(name))
                List()->SetSelected(item, true);
        // Lets whatever follows a change of selection happen before the command is tried.
        QApplication::processEvents();
    }

    // Reads the catalogue and not the list, so it shows what was really stored. Works for names in
    // m_ids; any other name makes at() throw.
    int Rating(const QString &name) const
    {
        return TDataBaseHelper(DM->ArchDatabase()).GetItem(QString(), m_ids.at(name), -1).Rating;
    }

    // Every command a user can reach in the window as it stands: the menu
    // bar's entries (the Edit menu after it has been opened), the shown
    // tool-bar buttons, the thumbnail view's item menu and the folder menus.
    std::vector<QObject *> ReachableCommands()
    {
        std::vector<QObject *> found;
        // A std::function, because a lambda cannot call itself by name. It descends into submenus
        // and records their entries, not the submenu's own action, and an action found in several
        // menus is taken once. Visibility is not looked at, so entries a menu currently hides
        // count too; that is how a command with Offered set to false can still be in the walk.
        std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
            for (QAction *action : actions) {
                if (action->isSeparator())
                    continue;
                if (action->menu())
                    walk(action->menu()->actions());
                else if (std::find(found.cbegin(), found.cend(), action) == found.cend())
                    found.push_back(action);
            }
        };
        // The Edit menu is opened and closed again before its entries are read, because opening it
        // is what brings them up to date.
        m_window->miEdit->popup(m_window->mapToGlobal(QPoint(10, 10)));
        QApplication::processEvents();
        m_window->miEdit->close();
        walk(m_window->menuBar()->actions());
        // The button itself is recorded, not its action, to match the tables, which list the tool
        // bar's buttons as controls.
        for (QAction *action : m_window->ToolBarButtons->actions())
            if (auto *button = qobject_cast<QToolButton *>(m_window->ToolBarButtons->widgetForAction(action)))
                if (action->isVisible() && button->isVisibleTo(m_window.get()))
                    found.push_back(button);
        walk(Commands()->pmEdit->actions());
        for (TForderPopupMenu *menu : m_window->findChildren<TForderPopupMenu *>())
            walk(menu->actions());
        return found;
    }

    // These need the window to exist, and the order in which the test joins them is the order in
    // which the commands run.
    std::vector<TCommand> MainWindowCommands();
    std::vector<TCommand> ToolBarCommands();
    std::vector<TCommand> ItemMenuCommands();
    std::vector<TCommand> FolderMenuCommands(TForderPopupMenu *menu, const QString &label);
    std::vector<TCommand> LayoutCommands();

    std::unique_ptr<test::ScopedEnvironment> m_env;
    std::unique_ptr<TProgramContext> m_context;
    std::unique_ptr<TfmMain> m_window;
    // Runs for the whole life of the fixture, so any modal window a command opens finds an answer.
    TModalAnswerer m_answers;
    QString m_folder;
    QString m_other;
    // File name to row id, for pictures of the left folder; the refresh command's preparation adds
    // p9.jpg later.
    std::map<QString, int> m_ids;
    QString m_importerNote;
    QString m_viewerNote;
    QString m_filterNote;
};

std::vector<TCommand> MainWindowCommandsTest::MainWindowCommands()
{
    TfmMain &w = *m_window;
    // Builds an expectation that a window of the given class was answered during the command. On
    // failure it prints what was shown instead.
    const auto shown = [this](const char *dialog) {
        return [this, dialog] {
            EXPECT_TRUE(m_answers.Shown.contains(QString::fromLatin1(dialog))) << qPrintable(m_answers.Shown.join(' '));
        };
    };
    std::vector<TCommand> commands = {
        {w.actScanProcess,
         "actScanProcess",
         {},
         [&w] {
             // Triggering a checked action unchecks it, so it must have been checked before. It is
             // checked again to leave the later commands the state they started from.
             EXPECT_FALSE(w.actScanProcess->isChecked());
             w.actScanProcess->setChecked(true);
         }},
        {w.actClassic, "actClassic", {}, [] { EXPECT_EQ(CurrentColorScheme, int(csClassic)); }},
        {w.actBlue, "actBlue", {}, [] { EXPECT_EQ(CurrentColorScheme, int(csBlue)); }},
        {w.actOlive, "actOlive", {}, [] { EXPECT_EQ(CurrentColorScheme, int(csOlive)); }},
        {w.actSilver, "actSilver", {}, [] { EXPECT_EQ(CurrentColorScheme, int(csSilver)); }},
        {w.actIgnoredFolders, "actIgnoredFolders", {}, shown("TfmScanFolders")},
        {w.actPreferences, "actPreferences", {}, shown("TfmPreferences")},
        {w.actAbout, "actAbout", {}, shown("TAboutBox1")},
        {w.actMngSafes, "actMngSafes", [this] { Select({}); }, shown("TfmSafes")},
        {w.actRescan, "actRescan",
         [] { test::WriteFile(DM->CommonFolder() + QStringLiteral("/LastScan.tree"), "queued\n"); },
         [] { EXPECT_FALSE(QFile::exists(DM->CommonFolder() + QStringLiteral("/LastScan.tree"))); }},
        {w.ActImport,
         "ActImport",
         {},
         [this] { EXPECT_TRUE(test::PumpUntil([this] { return QFileInfo::exists(m_importerNote); })); }},
        {w.actOpenFolder, "actOpenFolder", [this] { m_answers.Path = ExcludeTrailingSlash(m_other); },
         [this, &w] {
             // The left panel now shows the other folder. The actOpen entry that follows brings it
             // back, and the later tables select pictures of m_folder, so these two must keep
             // their order.
             EXPECT_EQ(w.PanelFolder(0), m_other)
                 << qPrintable(w.PanelFolder(0)) << " after " << qPrintable(m_answers.Shown.join(' '));
             // The panel's folder changes at once, while its list is filled later through the
             // event loop.
             EXPECT_TRUE(test::PumpUntil([this] {
                 return List()->FindItemByFileName(QStringLiteral("o0.jpg")) != nullptr;
             })) << List()->ItemCount();
         }},
        {w.actOpen, "actOpen", [this] { m_answers.Path = m_folder + QStringLiteral("p1.jpg"); },
         [this, &w] {
             // A file was chosen here, and what is expected is the folder that contains it.
             EXPECT_EQ(w.PanelFolder(0), m_folder)
                 << qPrintable(w.PanelFolder(0)) << " after " << qPrintable(m_answers.Shown.join(' '));
             EXPECT_TRUE(test::PumpUntil([this] {
                 return List()->FindItemByFileName(QStringLiteral("p3.jpg")) != nullptr;
             })) << List()->ItemCount()
                 << " " << qPrintable(List()->CurrentPath()) << " " << qPrintable(m_window->LeftPanel()->ViewKey());
         }},
    };
    // Each language of the menu is taken and stored.
    for (QAction *language : w.miLanguages->actions())
        commands.push_back({language, QStringLiteral("language ") + language->text(), {}, [language] {
                                // The walk leaves the program in the menu's last language, so
                                // later expectations rely on class names, files and ids and not on
                                // displayed texts.
                                EXPECT_TRUE(language->isChecked());
                                EXPECT_EQ(TRegestrySettings().GetLanguage(), MultiLangObj->LanguageName());
                            }});
    return commands;
}

std::vector<TCommand> MainWindowCommandsTest::ToolBarCommands()
{
    TfmMain &w = *m_window;
    // Notes of the small programs are removed before each use: the Import menu entry has already
    // written one, and the old file would satisfy the check by itself. The two rotations are a
    // pair, the second one bringing p0.jpg back from 240 x 320 to 320 x 240.
    std::vector<TCommand> commands = {
        {w.gbtnImport, "gbtnImport", [this] { QFile::remove(m_importerNote); },
         [this] { EXPECT_TRUE(test::PumpUntil([this] { return QFileInfo::exists(m_importerNote); })); }},
        {w.gbtnSafes, "gbtnSafes", [this] { Select({QStringLiteral("p0.jpg")}); },
         [this] { EXPECT_TRUE(m_answers.Shown.contains(QStringLiteral("TfmAdd2Safe"))); }},
        {w.tbCategory, "tbCategory",
         [this] {
             Select({QStringLiteral("p0.jpg"), QStringLiteral("p1.jpg")});
         },
         [this] {
             // Compares the order as well as the set of ids: the window must receive p0 before p1.
             EXPECT_EQ(m_answers.CategoryItems,
                       (std::vector<int>{m_ids.at(QStringLiteral("p0.jpg")), m_ids.at(QStringLiteral("p1.jpg"))}));
         }},
        {w.tbRotate90, "tbRotate90", [this] { Select({QStringLiteral("p0.jpg")}); },
         [this] { EXPECT_EQ(StoredSize(m_folder + QStringLiteral("p0.jpg")), QSize(240, 320)); }},
        {w.tbRotate90minus, "tbRotate90minus", [this] { Select({QStringLiteral("p0.jpg")}); },
         [this] { EXPECT_EQ(StoredSize(m_folder + QStringLiteral("p0.jpg")), QSize(320, 240)); }},
        {w.gbtnViewer, "gbtnViewer",
         [this] {
             QFile::remove(m_viewerNote);
             Select({QStringLiteral("p0.jpg")});
         },
         [this] { EXPECT_TRUE(test::PumpUntil([this] { return !Noted(m_viewerNote).isEmpty(); })); }},
        {w.gBtnFrostvale, "gBtnFrostvale",
         [this] {
             QFile::remove(m_filterNote);
             Select({QStringLiteral("p0.jpg")});
         },
         [this] {
             // An exact match with one path: had the program been started twice, the note would
             // hold two lines and the wait would fail.
             EXPECT_TRUE(test::PumpUntil([this] { return Noted(m_filterNote) == m_folder + QStringLiteral("p0.jpg"); }))
                 << qPrintable(Noted(m_filterNote));
         }},
    };
    for (int rating = 0; rating <= 5; ++rating)
        commands.push_back({w.tbRating[rating], w.tbRating[rating]->objectName(),
                            [this] {
                                Select({QStringLiteral("p0.jpg"), QStringLiteral("p1.jpg")});
                            },
                            [this, rating] {
                                // The ratings are read from the catalogue, and the wait allows for
                                // their being stored after the click has returned.
                                EXPECT_TRUE(test::PumpUntil([this, rating] {
                                    return Rating(QStringLiteral("p0.jpg")) == rating &&
                                           Rating(QStringLiteral("p1.jpg")) == rating;
                                })) << Rating(QStringLiteral("p0.jpg"))
                                    << " " << Rating(QStringLiteral("p1.jpg"));
                                // p2.jpg was not selected and must stay unrated. The item menu's
                                // entries rate it later, so this table has to run before that one.
                                EXPECT_EQ(Rating(QStringLiteral("p2.jpg")), 0);
                            }});
    // Uses the same visibility test as ReachableCommands, so the button is either in both lists or
    // in neither.
    if (w.gbtnHelp->isVisibleTo(&w))
        commands.push_back({w.gbtnHelp, "gbtnHelp", {}, [&w] {
                                EXPECT_TRUE(test::PumpUntil([&w] { return w.HelpWindow()->isVisible(); }));
                            }});
    return commands;
}

std::vector<TCommand> MainWindowCommandsTest::ItemMenuCommands()
{
    TPicaViewCommands *c = Commands();
    const QString p1 = m_folder + QStringLiteral("p1.jpg");
    const auto one = [this] { Select({QStringLiteral("p1.jpg")}); };
    std::vector<TCommand> commands = {
        {c->miSelectAll, "miSelectAll", one, [this] { EXPECT_EQ(List()->SelectedCount(), List()->ItemCount()); }},
        {c->miClearSelection, "miClearSelection", one, [this] { EXPECT_EQ(List()->SelectedCount(), 0); }},
        {c->miInvertSelection, "miInvertSelection", one,
         [this] {
             // With four pictures and p1.jpg selected, inverting gives 4 - 1 = 3 selected, and
             // p1.jpg is not one of them.
             EXPECT_EQ(List()->SelectedCount(), List()->ItemCount() - 1);
             EXPECT_FALSE(List()->FindItemByFileName(QStringLiteral("p1.jpg"))->Selected());
         }},
        {c->miFileInfo, "miFileInfo", one,
         [this] {
             TfmHintMy *hint = m_window->HintWindow();
             EXPECT_TRUE(test::PumpUntil([hint] { return hint->isVisible(); }));
             // Closed again so that it does not stay open over the commands that follow.
             hint->close();
         }},
        {c->miFullView, "miFullView",
         [this, one] {
             QFile::remove(m_viewerNote);
             one();
         },
         [this] { EXPECT_TRUE(test::PumpUntil([this] { return !Noted(m_viewerNote).isEmpty(); })); }},
        {c->miQuickView, "miQuickView", one,
         [] {
             // Searched for among the application's top-level windows, as the test has no accessor
             // for it; the pointer stays null if the wait runs out.
             TfmQuickView *view = nullptr;
             EXPECT_TRUE(test::PumpUntil([&view] {
                 for (QWidget *top : QApplication::topLevelWidgets())
                     if (auto *quick = qobject_cast<TfmQuickView *>(top); quick && quick->isVisible())
                         view = quick;
                 return view != nullptr;
             }));
             // EXPECT_TRUE does not stop the function, so a view that never appeared has to be
             // guarded against here.
             if (view)
                 view->close();
         }},
        {c->miEditwithKorvaneFrostvale, "miEditwithKorvaneFrostvale",
         [this, one] {
             QFile::remove(m_filterNote);
             one();
         },
         [this, p1] { EXPECT_TRUE(test::PumpUntil([this, p1] { return Noted(m_filterNote) == p1; })); }},
        {c->miCopyImage, "miCopyImage",
         [one] {
             QApplication::clipboard()->clear();
             one();
         },
         [] { EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(320, 240)); }},
        {c->miCopy, "miCopy", one, [p1] { EXPECT_EQ(ClipboardFiles(), QStringList{p1}); }},
        {c->miCut, "miCut",
         [one] {
             // The copy command just before put the same path on the clipboard. Without clearing
             // it, the check would pass even if cutting did nothing.
             QApplication::clipboard()->clear();
             one();
         },
         [p1] {
             // Cutting puts the path on the clipboard and leaves the file in place.
             EXPECT_EQ(ClipboardFiles(), QStringList{p1});
             EXPECT_TRUE(QFile::exists(p1));
         }},
        {c->miPaste, "miPaste",
         [this] {
             // The window is told of the new clipboard contents directly, without waiting for the
             // system's notice. The emitted signal then stands for a right click on the first
             // group's caption.
             PutFilesOnClipboard({m_other + QStringLiteral("o1.jpg")});
             m_window->ClipboardChanged();
             emit List()->GroupClicked(List()->Group(0), Qt::RightButton);
         },
         [this] {
             EXPECT_TRUE(test::PumpUntil([this] { return QFile::exists(m_folder + QStringLiteral("o1.jpg")); }));
             // The source must remain: this is a copy, and the folder menus' paste entries use
             // o1.jpg again later.
             EXPECT_TRUE(QFile::exists(m_other + QStringLiteral("o1.jpg")));
         }},
        {c->miRotate90, "miRotate90", [this] { Select({QStringLiteral("p2.jpg")}); },
         [this] { EXPECT_EQ(StoredSize(m_folder + QStringLiteral("p2.jpg")), QSize(240, 320)); }},
        {c->miRotate90minus, "miRotate90minus", [this] { Select({QStringLiteral("p2.jpg")}); },
         [this] { EXPECT_EQ(StoredSize(m_folder + QStringLiteral("p2.jpg")), QSize(320, 240)); }},
        {c->miCategory, "miCategory", one,
         [this] { EXPECT_EQ(m_answers.CategoryItems, std::vector<int>{m_ids.at(QStringLiteral("p1.jpg"))}); }},
        {c->miEditIPTC, "miEditIPTC", one,
         [this, p1] { EXPECT_EQ(m_answers.IptcFiles, QStringList{p1}) << qPrintable(m_answers.Shown.join(' ')); }},
        {c->miEncryptSelected, "miEncryptSelected", one,
         [this] { EXPECT_TRUE(m_answers.Shown.contains(QStringLiteral("TfmAdd2Safe"))); }},
        {c->miRefreshAll, "miRefreshAll",
         [this] {
             // The file and its row are added behind the window's back, so p9.jpg can reach the
             // list only through a refill. The delete entry further down then uses it up.
             TDataBaseHelper db(DM->ArchDatabase());
             m_ids[QStringLiteral("p9.jpg")] = AddPicture(db, m_folder, QStringLiteral("p9.jpg"), 9);
         },
         [this] {
             EXPECT_TRUE(
                 test::PumpUntil([this] { return List()->FindItemByFileName(QStringLiteral("p9.jpg")) != nullptr; }));
         }},
        {c->miRenameFile, "miRenameFile",
         [this] {
             // The prompt receives a name without an extension, and the file is expected to keep
             // its .jpg. After this p3.jpg no longer exists, so no later entry may select it.
             m_answers.Name = QStringLiteral("renamed");
             Select({QStringLiteral("p3.jpg")});
         },
         [this] {
             EXPECT_TRUE(QFile::exists(m_folder + QStringLiteral("renamed.jpg")));
             EXPECT_FALSE(QFile::exists(m_folder + QStringLiteral("p3.jpg")));
         }},
        {c->miDelSelected, "miDelSelected", [this] { Select({QStringLiteral("p9.jpg")}); },
         [this] {
             EXPECT_TRUE(test::PumpUntil([this] { return !QFile::exists(m_folder + QStringLiteral("p9.jpg")); }));
         }},
    };
    // A half turn keeps the proportions and changes the picture.
    const QString p2 = m_folder + QStringLiteral("p2.jpg");
    // Shared, because Prepare and Expect are separate closures that are copied into the table. A
    // digest captured by value would still be the empty one when Expect compares it.
    auto before = std::make_shared<QByteArray>();
    commands.push_back({c->miRotate180, "miRotate180",
                        [this, p2, before] {
                            *before = Digest(p2);
                            Select({QStringLiteral("p2.jpg")});
                        },
                        [p2, before] {
                            // A half turn leaves 320 x 240 unchanged, so the size alone could not
                            // tell whether anything happened; the digest does.
                            EXPECT_EQ(StoredSize(p2), QSize(320, 240));
                            EXPECT_NE(Digest(p2), *before);
                        }});
    // Taking pictures out of a safe is offered only for pictures in one (the
    // safe tests run it).
    commands.push_back({c->miDecryptSelected, "miDecryptSelected", [this] { Select({QStringLiteral("p2.jpg")}); },
                        [c] { EXPECT_FALSE(c->miDecryptSelected->isVisible()); }, false});
    // Both arrays are indexed by the rating itself, with the unrated entry at 0.
    QAction *const ratings[] = {c->miUnrated, c->miRating1, c->N21, c->N31, c->N41, c->N51};
    const char *names[] = {"miUnrated", "miRating1", "N21", "N31", "N41", "N51"};
    // Counting down from 5 makes each entry change the value the one before left, and the last one
    // returns p2.jpg to unrated.
    for (int rating = 5; rating >= 0; --rating)
        commands.push_back({ratings[rating], names[rating], [this] { Select({QStringLiteral("p2.jpg")}); },
                            [this, rating] { EXPECT_EQ(Rating(QStringLiteral("p2.jpg")), rating); }});
    // The menu's entries are set up for the items as it opens.
    for (TCommand &command : commands)
        command.Prepare = [this, prepare = command.Prepare] {
            // The entry's own preparation was captured before being replaced by this wrapper. It
            // runs first, as the menu sets up its entries from the selection present when it
            // opens.
            if (prepare)
                prepare();
            QMenu *menu = Commands()->pmEdit;
            menu->popup(m_window->mapToGlobal(QPoint(40, 40)));
            QApplication::processEvents();
            // Closed before the command is fired: the action is triggered directly and needs just
            // the state that opening produced.
            menu->close();
        };
    return commands;
}

std::vector<TCommand> MainWindowCommandsTest::FolderMenuCommands(TForderPopupMenu *menu, const QString &label)
{
    // The label differs between the two menus, so their folders and files do not collide: "tree
    // made" for one and "view made" for the other.
    const QString made = m_folder + label + QStringLiteral(" made");
    const QString renamed = m_folder + label + QStringLiteral(" renamed");
    // Gives the menu its folder and list and updates its entries, in place of a real right click.
    // It returns a closure, so on(folder) can serve directly as a Prepare step.
    const auto on = [this, menu](const QString &folder) {
        return [this, menu, folder] {
            menu->FolderPath = folder;
            menu->View = List();
            menu->UpdateItems();
        };
    };
    auto excluded = std::make_shared<bool>(false);
    // The order carries state from entry to entry: create makes a folder, rename renames that
    // folder and delete removes it under its new name. Adding a favourite comes before removing
    // it, and collapsing a group before expanding it.
    return {
        {menu->miScanExclusion, label + QStringLiteral(" miScanExclusion"),
         [this, on, excluded] {
             on(m_other)();
             *excluded = m_window->IsExcludedFolder(m_other);
         },
         [this, menu, on, excluded] {
             // The entry is a switch, so the check is that the state changed, whichever way it
             // stood before.
             EXPECT_NE(m_window->IsExcludedFolder(m_other), *excluded);
             // And back.
             on(m_other)();
             // Triggered a second time to restore the exclusion state, which the run for the next
             // menu starts from.
             menu->miScanExclusion->trigger();
             EXPECT_EQ(m_window->IsExcludedFolder(m_other), *excluded);
         }},
        {menu->miScan, label + QStringLiteral(" miScan"), on(m_folder),
         [this] {
             // A scan asked for by the user stands first in the queue and is marked with a leading
             // asterisk; the refresh entry below expects a path without one. value(0) gives an
             // empty string for an empty queue, so the check fails cleanly.
             EXPECT_EQ(m_window->Scanner()->QueueItems().value(0), QLatin1Char('*') + ExcludeTrailingSlash(m_folder));
         }},
        {menu->miEncrypt, label + QStringLiteral(" miEncrypt"), on(m_folder),
         [this] { EXPECT_TRUE(m_answers.Shown.contains(QStringLiteral("TfmAdd2Safe"))); }},
        {menu->miDecrypt, label + QStringLiteral(" miDecrypt"), on(m_folder),
         [this] { EXPECT_TRUE(m_answers.Shown.contains(QStringLiteral("TZdMessage"))); }},
        {menu->miAddFavorite, label + QStringLiteral(" miAddFavorite"), on(m_folder),
         [this] { EXPECT_TRUE(m_window->IsFavorite(m_folder)); }},
        {menu->miRemoveFavorite, label + QStringLiteral(" miRemoveFavorite"), on(m_folder),
         [this] { EXPECT_FALSE(m_window->IsFavorite(m_folder)); }},
        {menu->miCreate, label + QStringLiteral(" miCreate"),
         [this, on, label] {
             on(m_folder)();
             // Read by the answerer when the name prompt opens, so it must be set before the
             // command is fired.
             m_answers.Name = label + QStringLiteral(" made");
         },
         [made] { EXPECT_TRUE(QFileInfo(made).isDir()); }},
        {menu->miRename, label + QStringLiteral(" miRename"),
         [this, on, made, label] {
             // Needs the folder the create entry has just made.
             on(made)();
             m_answers.Name = label + QStringLiteral(" renamed");
         },
         [made, renamed] {
             EXPECT_TRUE(QFileInfo(renamed).isDir());
             EXPECT_FALSE(QFileInfo::exists(made));
         }},
        {menu->miDelete, label + QStringLiteral(" miDelete"), on(renamed),
         [renamed] { EXPECT_FALSE(QFileInfo::exists(renamed)); }},
        {menu->miRefresh, label + QStringLiteral(" miRefresh"),
         [this, on, menu] {
             // Tag 1 marks the folder tree's menu. Its refresh rereads the tree, so a new
             // subfolder is made for it to find, while the other menu's refresh queues the folder
             // for scanning.
             on(menu->Tag == 1 ? m_folder : m_other)();
             if (menu->Tag == 1)
                 QDir().mkpath(m_folder + QStringLiteral("appeared"));
         },
         [this, menu] {
             if (menu->Tag == 1) {
                 // The tree's own refresh finds the new subfolder of the folder it shows.
                 const TShellNode *node = m_window->LeftPanel()->FrShellTree->CurrentNode();
                 // The assertion ends this expectation if the tree has no current node, before the
                 // pointer is used.
                 ASSERT_NE(node, nullptr);
                 EXPECT_TRUE(node->HasChildren) << qPrintable(node->Data.Path);
             } else {
                 EXPECT_EQ(m_window->Scanner()->QueueItems().value(0), ExcludeTrailingSlash(m_other));
             }
         }},
        {menu->miCopy, label + QStringLiteral(" miCopy"), on(m_other),
         [this] { EXPECT_EQ(ClipboardFiles(), QStringList{ExcludeTrailingSlash(m_other)}); }},
        {menu->miCut, label + QStringLiteral(" miCut"),
         [this, on] {
             // The copy entry before this one left the same folder on the clipboard, which would
             // otherwise hide a cut that did nothing.
             QApplication::clipboard()->clear();
             on(m_other)();
         },
         [this] {
             EXPECT_EQ(ClipboardFiles(), QStringList{ExcludeTrailingSlash(m_other)});
             EXPECT_TRUE(QFileInfo(m_other).isDir());
         }},
        {menu->miPaste, label + QStringLiteral(" miPaste"),
         [this, on, label] {
             // The source gets a name of its own, since the item menu's paste has already put an
             // o1.jpg into the target folder and a file found there would prove nothing.
             const QString source = m_other + label + QStringLiteral(".jpg");
             QFile::copy(m_other + QStringLiteral("o1.jpg"), source);
             PutFilesOnClipboard({source});
             m_window->ClipboardChanged();
             // The menu is updated last, after the window has learned of the clipboard, so that
             // its paste entry reflects the new contents.
             on(m_folder)();
         },
         [this, label] { EXPECT_TRUE(QFile::exists(m_folder + label + QStringLiteral(".jpg"))); }},
        // The folder tree's menu never offers the view's groups.
        {menu->miCollapse, label + QStringLiteral(" miCollapse"), on(m_folder),
         [this] { EXPECT_TRUE(List()->Group(0)->Collapsed()); }, menu->Tag != 1},
        {menu->miExpand, label + QStringLiteral(" miExpand"), on(m_folder),
         [this] { EXPECT_FALSE(List()->Group(0)->Collapsed()); }, menu->Tag != 1},
    };
}

std::vector<TCommand> MainWindowCommandsTest::LayoutCommands()
{
    TfmMain &w = *m_window;
    // Makes an expectation for one panel mode. The entries below run right, both, left, both,
    // right, left, so each has to change the mode the one before set. The exit command hides the
    // window and must stay last.
    const auto mode = [&w](int expected) { return [&w, expected] { EXPECT_EQ(w.PanelMode(), expected); }; };
    return {
        {w.actPanelRight, "actPanelRight", {}, mode(TfmMain::pmRight)},
        {w.ActPanelBoth, "ActPanelBoth", {}, mode(TfmMain::pmBoth)},
        {w.actPanelLeft, "actPanelLeft", {}, mode(TfmMain::pmLeft)},
        {w.tbPanelBoth, "tbPanelBoth", {}, mode(TfmMain::pmBoth)},
        {w.tbPanelRight, "tbPanelRight", {}, mode(TfmMain::pmRight)},
        {w.tbPanelLeft, "tbPanelLeft", {}, mode(TfmMain::pmLeft)},
        {w.actExit, "actExit", {}, [&w] { EXPECT_FALSE(w.isVisible()); }},
    };
}

// Clicking or triggering a disabled control does nothing and says nothing, hence the assertions.
// They leave this function alone, so the caller still runs the expectation. If the command opens a
// modal window, the call returns after the answerer has dealt with it.
void Fire(const TCommand &command)
{
    if (auto *button = qobject_cast<QToolButton *>(command.Control)) {
        ASSERT_TRUE(button->isEnabled()) << qPrintable(command.Name);
        button->click();
    } else if (auto *action = qobject_cast<QAction *>(command.Control)) {
        ASSERT_TRUE(action->isEnabled()) << qPrintable(command.Name);
        action->trigger();
    }
    // Work the command has queued gets a first chance to run before the expectation looks.
    QApplication::processEvents();
}

// Works in two stages. The tables are first compared in both directions with what the window
// offers, then every entry is prepared, fired and checked in table order, on the same window and
// files.
TEST_F(MainWindowCommandsTest, EveryReachableCommandActsOnTheCatalogueAndItsFiles)
{
    TfmMain &window = Window();
    std::vector<TCommand> table;
    const auto append = [&table](const std::vector<TCommand> &part) {
        table.insert(table.end(), part.begin(), part.end());
    };
    // The order is part of the test: the first part ends with the left panel back on the picture
    // folder, and the last one closes the window.
    append(MainWindowCommands());
    append(ToolBarCommands());
    append(ItemMenuCommands());
    TFrPanel *panel = window.LeftPanel();
    for (TForderPopupMenu *menu : panel->findChildren<TForderPopupMenu *>())
        append(FolderMenuCommands(menu, menu->Tag == 1 ? QStringLiteral("tree") : QStringLiteral("view")));
    append(LayoutCommands());
    // The help menu's entry of the filter product's help has no command: it
    // stays disabled.
    EXPECT_FALSE(window.actZTH->isEnabled());
    std::set<QObject *> excused{window.actZTH};

    // Collected before any command runs, so the comparison sees the window in its first state.
    const std::vector<QObject *> reachable = ReachableCommands();
    std::set<QObject *> listed;
    for (const TCommand &command : table)
        listed.insert(command.Control);
    // First direction: a command the window offers but no table describes is reported by its
    // object name and text.
    for (QObject *control : reachable) {
        const QAction *action = qobject_cast<QAction *>(control);
        EXPECT_TRUE(listed.count(control) || excused.count(control))
            << "nothing tells what this command does: " << qPrintable(control->objectName()) << " "
            << qPrintable(action ? action->text() : QString());
    }
    // Second direction: an entry for a control that has left the menus or the tool bar fails here,
    // even if firing it would still work.
    for (const TCommand &command : table)
        EXPECT_NE(std::find(reachable.cbegin(), reachable.cend(), command.Control), reachable.cend())
            << qPrintable(command.Name) << " cannot be reached";

    for (const TCommand &command : table) {
        SCOPED_TRACE(command.Name.toStdString());
        // Otherwise a window shown by an earlier command could satisfy this one's expectation.
        m_answers.Shown.clear();
        if (command.Prepare)
            command.Prepare();
        if (!command.Offered) {
            const auto *action = qobject_cast<QAction *>(command.Control);
            // A command that is not offered must be both hidden and disabled; it is then neither
            // fired nor followed by its expectation.
            EXPECT_TRUE(action && !action->isVisible() && !action->isEnabled());
            continue;
        }
        Fire(command);
        command.Expect();
    }
}

TEST_F(MainWindowCommandsTest, EveryKeyReachesExactlyOneEnabledAction)
{
    TfmMain &window = Window();
    // With a picture selected, commands that need a selection are enabled and their keys take
    // part.
    Select({QStringLiteral("p0.jpg")});
    TCustomPicaView *list = List();
    list->setFocus();
    // Qt matches window shortcuts against the active window and the focused widget, so without
    // both the key presses below would reach nothing.
    ASSERT_TRUE(test::PumpUntil([&] { return window.isActiveWindow() && list->hasFocus(); }));
    window.miEdit->popup(window.mapToGlobal(QPoint(10, 10)));
    QApplication::processEvents();
    window.miEdit->close();

    // A key of an entry of a pop-up menu works only while the menu is open;
    // the others are the window's.
    const auto outsideMenus = [](const QAction *action) {
        // An action counts if at least one widget that is not a menu holds it; one that sits in
        // menus alone is left out.
        const QList<QObject *> owners = action->associatedObjects();
        return std::any_of(owners.cbegin(), owners.cend(),
                           [](QObject *owner) { return owner->isWidgetType() && !qobject_cast<QMenu *>(owner); });
    };
    // Maps a key with its modifiers to the enabled actions that claim it. The first key of a
    // sequence is what is filed and later sent.
    std::map<int, QList<QAction *>> owners;
    for (QAction *action : window.findChildren<QAction *>())
        if (action->isEnabled() && outsideMenus(action))
            for (const QKeySequence &key : action->shortcuts())
                owners[key[0].toCombined()] << action;
    // An empty map would let the loop below pass without testing a key.
    ASSERT_FALSE(owners.empty());
    // Created after the actions were collected. From here on shortcut events are recorded and
    // swallowed, so no command runs.
    TShortcutTargets recorder(window);
    for (const auto &[combined, actions] : owners) {
        const QKeyCombination key = QKeyCombination::fromCombined(combined);
        // The record is emptied for each key, so the count below belongs to this key alone.
        recorder.Reached.clear();
        recorder.Ambiguous = false;
        qt_sendShortcutOverrideEvent(list, 0, key.key(), key.keyboardModifiers(), QString(), false, 1);
        qt_sendShortcutOverrideEvent(list, 0, Qt::Key_Shift, Qt::NoModifier, QString(), false, 1);
        const QString name = QKeySequence(key).toString();
        // Must stop the test when it fails, since first() below needs an entry. Zero means a key
        // that reaches no action.
        ASSERT_EQ(recorder.Reached.size(), 1) << qPrintable(name);
        EXPECT_FALSE(recorder.Ambiguous) << qPrintable(name);
        // One event is not enough: it must have gone to an action that claims this key.
        EXPECT_TRUE(actions.contains(recorder.Reached.first()))
            << qPrintable(name) << " reached " << qPrintable(recorder.Reached.first()->objectName());
    }
}

} // namespace
} // namespace korvane
