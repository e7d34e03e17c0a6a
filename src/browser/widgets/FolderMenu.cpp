/*
 * Builds the actions of a folder's context menu once and carries out the commands behind them.
 * Before a popup, aboutToShow runs UpdateItems, which reads FolderPath, View, Tag and the host to
 * decide what is visible, checked and enabled, so the owner must have set those by then. A folder
 * command tests its path and host again, asks through Ask or AskName, and leaves the disk and
 * catalogue work to TFolderCommands, FolderClipboard or the host. After a change it tells the rest
 * of the program through the host's notifier and often opens the resulting folder.
 */
#include "browser/widgets/FolderMenu.h"

#include "browser/FolderCommands.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/FmAdd2Safe.h"
#include "browser/widgets/GougeForm.h"
#include "database/DM.h"
#include "shared/CustUtils.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/PicaView.h"
#include "shared/widgets/WaitCursor.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>

namespace korvane {

namespace {

// The menu pictures by their numbers in the main window's picture list: the
// desktop's icon where its theme has one, else the style's nearest.
QIcon MenuPicture(int picture)
{
    struct TPicture
    {
        const char *Theme;
        int Number;
        QStyle::StandardPixmap Fallback;
    };
    // Picture 41, for example, becomes the theme's "edit-delete", or the style's trash icon where
    // the theme has none. A number without a row here yields a null icon, and its item shows no
    // picture.
    static const TPicture k_Pictures[] = {
        {"edit-delete", 41, QStyle::SP_TrashIcon},
        {"list-add", 42, QStyle::SP_ArrowDown},
        {"list-remove", 43, QStyle::SP_ArrowUp},
        {"edit-copy", 44, QStyle::SP_FileIcon},
        {"security-high", 45, QStyle::SP_DialogSaveButton},
        {"security-low", 46, QStyle::SP_DialogOpenButton},
        {"process-stop", 49, QStyle::SP_DialogCancelButton},
        {"folder-new", 50, QStyle::SP_FileDialogNewFolder},
        {"edit-rename", 51, QStyle::SP_FileDialogDetailedView},
        {"edit-paste", 53, QStyle::SP_DialogApplyButton},
        {"edit-cut", 54, QStyle::SP_DialogDiscardButton},
        {"view-refresh", 57, QStyle::SP_BrowserReload},
    };
    // Every tree and panel builds its own menu: the theme is searched once a
    // process, and the icons go with the application so none outlives it.
    static QHash<int, QIcon> s_made;
    static bool s_dropsWithApplication = false;
    // Registered once per application object. The flag is reset along with the icons, so that a
    // second application in the same process registers the routine again.
    if (!s_dropsWithApplication) {
        qAddPostRoutine([] {
            s_made.clear();
            s_dropsWithApplication = false;
        });
        s_dropsWithApplication = true;
    }
    const auto made = s_made.constFind(picture);
    if (made != s_made.cend())
        return *made;
    QIcon icon;
    // The loop does not stop at a match, so the numbers in the table must stay unique; with a
    // duplicate the last row would win.
    for (const TPicture &p : k_Pictures)
        if (p.Number == picture)
            icon = QIcon::fromTheme(QLatin1String(p.Theme), QApplication::style()->standardIcon(p.Fallback));
    // A null icon is stored as well, so an unknown number is not searched for again.
    s_made.insert(picture, icon);
    return icon;
}

QString AppTitle()
{
    return ApplicationTitle();
}

} // namespace

TForderPopupMenu::TForderPopupMenu(QWidget *parent, TBrowserHost *host) : QMenu(parent), m_host(host)
{
    miScanExclusion = AddItem("miScanExclusion", 49, &TForderPopupMenu::ToggleScanExclusion);
    // Qt flips a checkable action's mark on a click, before the command runs. The command
    // therefore goes by the host's exclusion list, and UpdateItems sets the mark anew at the next
    // popup.
    miScanExclusion->setCheckable(true);
    miScan = AddItem("miScan", -1, &TForderPopupMenu::ScanFolder);
    // These two commands take an argument, which AddItem's member pointer cannot carry, so their
    // object names and picture numbers are set by hand.
    miEncrypt = addAction(QString(), this, [this] { EncryptFolderFiles(true); });
    miEncrypt->setObjectName(QStringLiteral("miEncrypt"));
    miDecrypt = addAction(QString(), this, [this] { EncryptFolderFiles(false); });
    miDecrypt->setObjectName(QStringLiteral("miDecrypt"));
    m_pictures.emplace_back(miEncrypt, 45);
    m_pictures.emplace_back(miDecrypt, 46);
    miSep1 = addSeparator();
    miAddFavorite = AddItem("miAddFavorite", -1, &TForderPopupMenu::AddToFavorites);
    miRemoveFavorite = AddItem("miRemoveFavorite", -1, &TForderPopupMenu::RemoveFromFavorites);
    miSep2 = addSeparator();
    miCreate = AddItem("miCreate", 50, &TForderPopupMenu::CreateFolder);
    miDelete = AddItem("miDelete", 41, &TForderPopupMenu::DeleteFolder);
    miRename = AddItem("miRename", 51, &TForderPopupMenu::RenameFolder);
    miRefresh = AddItem("miRefresh", 57, &TForderPopupMenu::RefreshFolder);
    miCopy = AddItem("miCopy", 44, &TForderPopupMenu::CopyFolder);
    miCut = AddItem("miCut", 54, &TForderPopupMenu::CutFolder);
    miPaste = AddItem("miPaste", 53, &TForderPopupMenu::PasteIntoFolder);
    miPaste->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    miSep3 = addSeparator();
    miExpand = AddItem("miExpand", 42, &TForderPopupMenu::ExpandGroups);
    miCollapse = AddItem("miCollapse", 43, &TForderPopupMenu::CollapseGroups);
    miSep1->setObjectName(QStringLiteral("miSep1"));
    miSep2->setObjectName(QStringLiteral("miSep2"));
    miSep3->setObjectName(QStringLiteral("miSep3"));
    // Every way of showing the menu passes here first.
    connect(this, &QMenu::aboutToShow, this, &TForderPopupMenu::UpdateItems);
    // The actions were made without text and get their captions here. It has to come after the
    // last of them is created, because Localize dereferences their pointers.
    Localize();
}

TForderPopupMenu::~TForderPopupMenu() = default;

// Appends an action, so the order of the calls is the order in the menu. The picture number is
// only queued for ShowPictures; a negative one means the item has no picture.
QAction *TForderPopupMenu::AddItem(const char *name, int picture, void (TForderPopupMenu::*command)())
{
    QAction *action = addAction(QString(), this, command);
    action->setObjectName(QLatin1String(name));
    if (picture >= 0)
        m_pictures.emplace_back(action, picture);
    return action;
}

// Every tree and panel has a menu that most sessions never open; the
// pictures are looked up when one first does.
void TForderPopupMenu::ShowPictures()
{
    // The exchange leaves the list empty, so from the second popup on this loop has nothing to do.
    for (const auto &[action, picture] : std::exchange(m_pictures, {}))
        action->setIcon(MenuPicture(picture));
}

void TForderPopupMenu::Localize()
{
    const auto text = [](const char *key) { return LangText(QLatin1String(key)); };
    // This caption depends on the mark, so a language change while the folder is excluded keeps
    // the wording that offers to take it back.
    miScanExclusion->setText(text(miScanExclusion->isChecked() ? "cap_scanfolders" : "cap_notscanfolders"));
    miScan->setText(text("menu_scanfolders"));
    miEncrypt->setText(text("menu_encrypt_files"));
    miDecrypt->setText(text("menu_decrypt_files"));
    miAddFavorite->setText(text("ALS_ADD_FAVORITES"));
    miRemoveFavorite->setText(text("ALS_REMOVE_FAVORITES"));
    miCreate->setText(text("cap_create_folder"));
    miDelete->setText(text("ALS_DELETE"));
    miRename->setText(text("menu_rename_folder"));
    miRefresh->setText(text("ALS_REFRESH"));
    miCopy->setText(text("als_copy"));
    miCut->setText(text("menu_cut"));
    miPaste->setText(text("als_paste"));
    miExpand->setText(text("menu_expand"));
    miCollapse->setText(text("menu_collaps"));
}

QList<QAction *> TForderPopupMenu::Items() const
{
    return {miScanExclusion,  miScan, miEncrypt, miDecrypt, miSep1,   miAddFavorite,
            miRemoveFavorite, miSep2, miCreate,  miDelete,  miRename, miRefresh,
            miCopy,           miCut,  miPaste,   miSep3,    miExpand, miCollapse};
}

// Both pointers are borrowed and must outlive their use by the menu. Either may be null on its
// own, and that one then comes from the data module.
void TForderPopupMenu::SetCatalogue(TDbConnection *connection, const TOpenSafeList *openSafes)
{
    m_connection = connection;
    m_openSafes = openSafes;
}

// Looked up at every call rather than kept, so a data module created after the menu is still
// found. The result is null when there is neither a set connection nor a data module.
TDbConnection *TForderPopupMenu::Catalogue() const
{
    if (m_connection)
        return m_connection;
    return DM ? DM->ArchDatabase() : nullptr;
}

const TOpenSafeList *TForderPopupMenu::OpenSafes() const
{
    if (m_openSafes)
        return m_openSafes;
    return DM ? DM->OpenSafes() : nullptr;
}

// A menu without a view counts as showing a folder, so its clipboard items are not held back for
// want of one.
bool TForderPopupMenu::ViewShowsFolder() const
{
    return !View || View->ViewKind == TCustomPicaView::vkFolder;
}

void TForderPopupMenu::UpdateItems()
{
    ShowPictures();
    const bool favourite = m_host && m_host->IsFavorite(FolderPath);
    miAddFavorite->setVisible(!favourite);
    miRemoveFavorite->setVisible(favourite);

    // The exclusion list is asked with a trailing slash on the path, unlike the favourites above,
    // which get the path as it stands.
    const bool excluded = m_host && m_host->IsExcludedFolder(IncludeTrailingSlash(FolderPath));
    miScanExclusion->setChecked(excluded);
    miScanExclusion->setText(
        LangText(excluded ? QStringLiteral("cap_scanfolders") : QStringLiteral("cap_notscanfolders")));

    // Tested on the disk at each popup, so a folder removed since the last one loses the items
    // that need it.
    const bool exists = !FolderPath.isEmpty() && QFileInfo(FolderPath).isDir();
    for (QAction *item : {miScanExclusion, miScan, miEncrypt, miDecrypt, miCreate})
        item->setVisible(exists);
    const bool deletable = exists && !IsDriveRoot(FolderPath);
    miDelete->setVisible(deletable);
    miRename->setVisible(deletable);
    // Must follow the favourite test above, which has just made one of the two visible; for a
    // missing folder both are hidden.
    if (!exists) {
        miAddFavorite->setVisible(false);
        miRemoveFavorite->setVisible(false);
    }

    // Tag 1 rules the group items out even when the view has groups: the tree's menu does not
    // offer them.
    const bool groups = View && View->GroupCount() > 0 && Tag != 1;
    for (QAction *item : {miSep3, miExpand, miCollapse})
        item->setVisible(groups);

    const bool onDisk = !FolderPath.isEmpty() && !HasNoDriveLetter(FolderPath) && ViewShowsFolder();
    for (QAction *item : {miCopy, miCut, miPaste})
        item->setVisible(onDisk);
    // Visibility and enabled state are separate here: paste can be shown but grey while the host
    // has nothing to paste, and it is grey whenever there is no host.
    miPaste->setEnabled(m_host && m_host->PasteEnabled() && ViewShowsFolder());
}

// --- questions ---------------------------------------------------------------------------

int TForderPopupMenu::Ask(const QString &text, int kind, int buttonSet)
{
    // The result is compared with modal results such as mrYes, so a replacement has to answer in
    // the same numbers as the dialog.
    if (m_ask)
        return m_ask(text, kind, buttonSet);
    return ShowMessageDlg(text, AppTitle(), kind, nullptr, 0, 1, buttonSet, m_host ? m_host->HostWindow() : nullptr);
}

void TForderPopupMenu::ShowError(const QString &text)
{
    // An empty text shows nothing, which lets a command fail quietly by leaving its error string
    // empty.
    if (!text.isEmpty())
        Ask(text, 3, 1);
}

bool TForderPopupMenu::AskName(const QString &caption, QString &name)
{
    // The name goes both ways: its value on entry is the starting text, empty for a new folder and
    // the present name for a rename.
    if (m_askName)
        return m_askName(caption, name);
    return ShowEditBox(caption, name, m_host ? m_host->HostWindow() : nullptr) == mrOk;
}

// --- the commands --------------------------------------------------------------------

void TForderPopupMenu::ToggleScanExclusion()
{
    if (!m_host || FolderPath.isEmpty())
        return;
    TFolderCommands commands(Catalogue());
    if (m_host->IsExcludedFolder(IncludeTrailingSlash(FolderPath))) {
        commands.IncludeFolder(FolderPath);
        m_host->LoadExcludedFolders();
    } else {
        // The progress window can be destroyed while the work still runs. The QPointer then turns
        // null and further steps are skipped, as they are when the host supplies no window at all.
        QPointer<TfmGouge> gouge;
        TFolderProgress progress;
        progress.Start = [&](int maximum) {
            gouge = m_host->CreateGouge();
            if (gouge)
                gouge->SetMax(maximum);
        };
        progress.Step = [&] {
            if (gouge)
                gouge->Step(false);
        };
        // Here the host's list is reloaded through a callback handed to ExcludeFolder, whereas the
        // branch above reloads it itself after the call.
        commands.ExcludeFolder(FolderPath, progress, [this] { m_host->LoadExcludedFolders(); });
        if (gouge)
            gouge->close();
        if (QWidget *window = m_host->HostWindow())
            window->activateWindow();
    }
    emit m_host->CatalogNotifier().FoldersChanged(true);
    m_host->RestartTreeRepaint();
}

void TForderPopupMenu::ScanFolder()
{
    if (m_host && !FolderPath.isEmpty())
        m_host->ScanFolderTree(FolderPath);
}

void TForderPopupMenu::EncryptFolderFiles(bool encrypt)
{
    // The folder may have vanished between the popup and the click, and the command can also be
    // called directly, so the path is checked again.
    if (FolderPath.isEmpty() || !QFileInfo(FolderPath).isDir())
        return;
    QStringList names;
    {
        // The block ends the wait cursor before a message or the dialog appears.
        TWaitCursor wait;
        names = TFolderCommands(Catalogue()).SafeFileNames(FolderPath, encrypt, OpenSafes());
    }
    if (names.isEmpty()) {
        ShowError(
            LangText(encrypt ? QStringLiteral("ALS_IMAGES_NOT_FOUND") : QStringLiteral("ALS_ENC_IMAGES_NOT_FOUND")));
        return;
    }
    const TSafeMoveMode mode = encrypt ? TSafeMoveMode::EncryptNames : TSafeMoveMode::DecryptNames;
    // A set run replaces the dialog entirely, and receives only a list that is not empty.
    if (m_safeRun) {
        m_safeRun(mode, names);
        return;
    }
    TfmAdd2Safe dialog(m_host ? m_host->HostWindow() : nullptr, m_host);
    dialog.SetMode(mode);
    dialog.SetFileNames(names);
    // Encrypting opens the dialog modally and lets the user proceed; decrypting skips exec and
    // goes straight to the dialog's next step. The mode and names must be set before either.
    if (encrypt)
        dialog.exec();
    else
        dialog.BtnNextClick();
}

void TForderPopupMenu::AddToFavorites()
{
    if (m_host && !FolderPath.isEmpty())
        m_host->AddFavorite(FolderPath);
}

void TForderPopupMenu::RemoveFromFavorites()
{
    if (!m_host || FolderPath.isEmpty())
        return;
    m_host->RemoveFavorite(FolderPath);
    m_host->RefreshFavorites();
}

void TForderPopupMenu::CreateFolder()
{
    QString name;
    if (!AskName(LangText(QStringLiteral("cap_create_folder")), name) || FolderPath.isEmpty())
        return;
    QString created;
    QString error;
    // On success created holds the new folder's path, which is opened below; on failure error
    // holds the text to show.
    if (!TFolderCommands::CreateFolder(FolderPath, name, created, error)) {
        ShowError(error);
        return;
    }
    if (m_host) {
        emit m_host->CatalogNotifier().FoldersChanged(false);
        m_host->OpenFolder(created, QString(), true);
    }
}

void TForderPopupMenu::DeleteFolder()
{
    const QString path = ExcludeTrailingSlash(FolderPath);
    if (path.isEmpty() || !QFileInfo(path).isDir() || IsDriveRoot(path))
        return;
    // Asked before the catalogue lock is taken: the scanner must not wait on
    // the user.
    if (Ask(FormatLangText(QStringLiteral("mess_trash_folder"), {path}), 0, 3) != mrYes)
        return;
    // Worked out from the path alone and kept, since it is the folder to open once this one is
    // gone.
    const QString parent = WideExtractDir(path);
    bool deleted = false;
    {
        TWaitCursor wait;
        TFolderCommands commands(Catalogue());
        // TFolderCommands gets the way of removing the folder from here: it goes to the recycle
        // bin.
        commands.SetRecycle([](const QString &folder) { return RecycleFile(folder, false); });
        deleted = commands.DeleteFolder(path);
    }
    // The message is for a folder that is still there. Either way nothing is notified or opened.
    if (!deleted) {
        if (QFileInfo(path).isDir())
            ShowError(FormatLangText(QStringLiteral("mess_folder_not_trashed"), {path}));
        return;
    }
    if (m_host) {
        emit m_host->CatalogNotifier().FoldersChanged(true);
        m_host->OpenFolder(parent, QString(), true);
    }
}

void TForderPopupMenu::RenameFolder()
{
    const QString oldPath = ExcludeTrailingSlash(FolderPath);
    if (oldPath.isEmpty() || !m_host)
        return;
    QString name = TFolderCommands::FolderName(oldPath);
    if (!AskName(LangText(QStringLiteral("menu_rename_folder")), name))
        return;
    QString newPath;
    QString error;
    // This only checks the name and forms the new path; the renaming itself is left to the host
    // below.
    if (!TFolderCommands::RenameTarget(oldPath, name, newPath, error)) {
        ShowError(error);
        return;
    }
    // Success needs both the host's word and the old path's absence; otherwise the tree is not
    // notified and the view stays where it is.
    if (!m_host->RenameFolder(oldPath, newPath) || QFileInfo::exists(oldPath))
        return;
    emit m_host->CatalogNotifier().FoldersChanged(false);
    m_host->OpenFolder(newPath, QString(), true);
}

void TForderPopupMenu::RefreshFolder()
{
    if (!m_host)
        return;
    // The tree's menu asks listeners to reread the folders, while the thumbnail view's menu has
    // just its own folder scanned.
    if (Tag == 1)
        emit m_host->CatalogNotifier().FoldersChanged(false);
    else if (!FolderPath.isEmpty())
        m_host->ScanFolder(FolderPath);
}

// Cutting moves nothing yet: the flag travels with the path in the clipboard data, and the paste
// acts on it. The clipboard takes ownership of the data object.
void TForderPopupMenu::PutOnClipboard(bool cut)
{
    if (FolderPath.isEmpty())
        return;
    TWaitCursor wait;
    QApplication::clipboard()->setMimeData(FolderClipboard::MakeMimeData({ExcludeTrailingSlash(FolderPath)}, cut));
}

void TForderPopupMenu::CopyFolder()
{
    PutOnClipboard(false);
}

void TForderPopupMenu::CutFolder()
{
    PutOnClipboard(true);
}

void TForderPopupMenu::PasteIntoFolder()
{
    if (FolderPath.isEmpty())
        return;
    QStringList paths;
    bool cut = false;
    // A clipboard without folder data ends the command without a message.
    if (!FolderClipboard::ReadMimeData(QApplication::clipboard()->mimeData(), paths, cut))
        return;
    QString error;
    bool ok = false;
    {
        TWaitCursor wait;
        ok = FolderClipboard::PasteInto(paths, cut, FolderPath, error);
    }
    // A failed paste leaves the clipboard as it was, so the user can try again.
    if (!ok) {
        ShowError(error);
        return;
    }
    // What was cut is gone from where the clipboard says it is.
    if (cut)
        QApplication::clipboard()->clear();
}

void TForderPopupMenu::ExpandGroups()
{
    // The menu does not touch View itself; without a listener on this signal the command has no
    // effect.
    emit OnExpandGroups(true);
}

void TForderPopupMenu::CollapseGroups()
{
    emit OnExpandGroups(false);
}

} // namespace korvane
