/*
 * Offers the picture list's commands as actions with shortcuts, as a context menu and through the
 * list's own signals, and carries them out on the selected items. A command collects its items
 * with GetSelectedItems() or one of the methods built on it, leaves most work on files and the
 * catalogue to m_commands, and then updates the view and notifies the host. m_commands in turn
 * calls back here for file checks, progress and questions.
 */
#include "browser/widgets/PicaViewCommands.h"

#include "browser/ViewerLauncher.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/FmAdd2Safe.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/SetCategory.h"
#include "database/DataBaseHelper.h"
#include "shared/CustUtils.h"
#include "shared/MultiLang.h"
#include "shared/ZQImgUtils.h"
#include "shared/ZQPolyDib.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/EditIPTC.h"
#include "shared/widgets/HintFormMy.h"
#include "shared/widgets/QuickView.h"
#include "shared/widgets/WaitCursor.h"
#include "shared/widgets/vqz_messages.h"
#include "shared/zqSync.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

namespace korvane {

namespace {

// A menu shows what follows a tab in an entry's text in its shortcut column.
QString MenuText(const QString &caption, const QKeySequence &shortcut)
{
    if (shortcut.isEmpty())
        return caption;
    return caption + QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
}

// Clears a flag whichever way the command ends.
class TBusyGuard
{
public:
    // The destructor sets the flag to false rather than to its earlier value, so two guards on the
    // same flag must not be nested. The flag has to outlive the guard.
    explicit TBusyGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~TBusyGuard() { m_flag = false; }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
    bool &m_flag;
};

// The main window's gauge; closing it gives back the catalogue lock it holds.
class TGougeProgress final : public TCommandProgress
{
public:
    // The gauge may be null. The progress then shows nothing and Step() lets the command run on.
    TGougeProgress(TfmGouge *gouge, const QString &caption, int count) : m_gouge(gouge)
    {
        if (!m_gouge)
            return;
        m_gouge->lbCaption->setText(caption);
        m_gouge->SetMax(count);
    }
    // Closing in the destructor covers every way out of a command, early returns included.
    ~TGougeProgress() override
    {
        if (m_gouge)
            m_gouge->close();
    }
    TGougeProgress(const TGougeProgress &) = delete;
    TGougeProgress &operator=(const TGougeProgress &) = delete;

    // Gives false once the user has cancelled, and the caller has to stop then. An empty caption
    // or label leaves the shown text as it is.
    bool Step(const QString &caption, const QString &label) override
    {
        if (!m_gouge)
            return true;
        if (!caption.isEmpty())
            m_gouge->setWindowTitle(caption);
        if (!label.isEmpty())
            m_gouge->lbCaption->setText(label);
        m_gouge->Step(true);
        // The pointer is tested again because it turns null if the gauge is deleted during Step();
        // that counts as cancelled.
        return m_gouge && !m_gouge->Cancelled;
    }

private:
    // The gauge is not owned here, so a guarded pointer notices when it goes away.
    QPointer<TfmGouge> m_gouge;
};

} // namespace

// The view is the QObject parent, so the commands are deleted with it. m_commands is given this
// object for its callbacks while the constructor is still running.
TPicaViewCommands::TPicaViewCommands(TFrPicaView *view, TBrowserHost *host, TDbConnection *connection,
                                     const TOpenSafeList *openSafes)
    : QObject(view), m_view(view), m_host(host), m_connection(connection), m_commands(connection, openSafes, this)
{
    Ask = [this](const QString &text, int kind, int buttonSet) {
        return ShowMessageDlg(text, ApplicationTitle(), kind, nullptr, 0, 1, buttonSet, m_view->window());
    };
    AskName = [this](QString &name) {
        return ShowEditBox(LangText("menu_rename_file"), name, m_view->window(), TViewCommands::k_MaxNameLength) ==
               mrOk;
    };
    // The order matters: the menu entries are made from the actions, and Localize() sets texts on
    // both.
    CreateActions();
    CreateMenu();
    Localize();

    TCustomPicaView *list = m_view->pvMain;
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, &TPicaViewCommands::ContextPopup);
    // Routes the list's key presses through eventFilter().
    list->installEventFilter(this);
    connect(pmEdit, &QMenu::aboutToShow, this, &TPicaViewCommands::FillEditMenu);
    connect(m_view, &TFrPicaView::OverlayButtonClicked, this, &TPicaViewCommands::OnOverlayButton);
}

TPicaViewCommands::~TPicaViewCommands() = default;

// Enter in the list opens the viewer. A key of the list rather than a
// shortcut of the view: the filter bar's fields in the same view take Enter
// to apply the filter.
bool TPicaViewCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->pvMain && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The Enter key of the number pad carries the keypad modifier, which is masked out so that
        // both keys count. Enter with Ctrl, Shift or Alt goes on to the list.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (ActFullScreen->isEnabled())
                ActFullScreen->trigger();
            // The key is used up even when the action is disabled, so the list does not act on it
            // either.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QAction *TPicaViewCommands::AddAction(const char *name, const QString &text, const QKeySequence &shortcut,
                                      void (TPicaViewCommands::*handler)())
{
    auto *action = new QAction(text, m_view);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    // The shortcuts act while the view has the focus; the main window's
    // Edit menu shows the same actions.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A null handler is for callers that connect the action themselves or leave it without a
    // handler of this class.
    if (handler)
        connect(action, &QAction::triggered, this, handler);
    m_view->addAction(action);
    t.append(action);
    return action;
}

void TPicaViewCommands::CreateActions()
{
    actRotate90minus = AddAction("actRotate90minus", QStringLiteral("Rotate CCW (-90)"),
                                 QKeySequence(Qt::CTRL | Qt::Key_L), &TPicaViewCommands::RotateLeft);
    actRotate90 = AddAction("actRotate90", QStringLiteral("Rotate CW (90)"), QKeySequence(Qt::CTRL | Qt::Key_R),
                            &TPicaViewCommands::RotateRight);
    ActRotate180 = AddAction("ActRotate180", QStringLiteral("Rotate 180"), {}, &TPicaViewCommands::RotateHalf);
    ActRotate180->setVisible(false);
    actSelectAll = AddAction("actSelectAll", QStringLiteral("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A),
                             &TPicaViewCommands::SelectAll);
    actClearSelection = AddAction("actClearSelection", QString(), {}, &TPicaViewCommands::ClearSelection);
    actInvertSelection = AddAction("actInvertSelection", QString(), {}, &TPicaViewCommands::InvertSelection);
    ActCopyToClipboard = AddAction("ActCopyToClipboard", QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                                   &TPicaViewCommands::CopyToClipboard);
    ActCut = AddAction("ActCut", QStringLiteral("Cut to clipboard"), QKeySequence(Qt::CTRL | Qt::Key_X),
                       &TPicaViewCommands::CutToClipboard);
    ActPaste = AddAction("ActPaste", QString(), QKeySequence(Qt::CTRL | Qt::Key_V), &TPicaViewCommands::Paste);
    ActCopyImageToClippboard = AddAction("ActCopyImageToClippboard", QStringLiteral("Copy image to clippboard"), {},
                                         &TPicaViewCommands::CopyImage);
    ActRenameFile = AddAction("ActRenameFile", QStringLiteral("Rename"), QKeySequence(Qt::Key_F2),
                              &TPicaViewCommands::RenameSelected);
    actDeleteFiles = AddAction("actDeleteFiles", QStringLiteral("De&lete"), QKeySequence(Qt::Key_Delete),
                               &TPicaViewCommands::DeleteSelected);
    actEditWithZT = AddAction("actEditWithZT", QStringLiteral("Edit with Korvane Frostvale"), {},
                              &TPicaViewCommands::EditWithFilterProduct);
    actEncryptFiles = AddAction("actEncryptFiles", QString(), {}, &TPicaViewCommands::EncryptFiles);
    actDecryptFiles = AddAction("actDecryptFiles", QString(), {}, &TPicaViewCommands::DecryptFiles);
    // Names and target pointers stand in the order of the ratings, so the index is the rating. The
    // digit keys have consecutive codes: rating 3 gets Ctrl+3.
    QAction **ratings[] = {&actUnrated, &actRating1, &actRating2, &actRating3, &actRating4, &actRating5};
    const char *ratingNames[] = {"actUnrated", "actRating1", "actRating2", "actRating3", "actRating4", "actRating5"};
    for (int rating = 0; rating <= 5; ++rating) {
        QAction *action =
            AddAction(ratingNames[rating], rating == 0 ? QStringLiteral("Unrated") : QString::number(rating),
                      QKeySequence(Qt::CTRL | (Qt::Key_0 + rating)), nullptr);
        // Connected here rather than in AddAction() because the handler takes a rating, which the
        // lambda keeps by value.
        connect(action, &QAction::triggered, this, [this, rating] { SetRating(rating); });
        *ratings[rating] = action;
    }
    actRefreshAll = AddAction("actRefreshAll", QStringLiteral("Refresh"), {}, &TPicaViewCommands::RefreshAll);
    ActFileInfo = AddAction("ActFileInfo", QString(), QKeySequence(Qt::CTRL | Qt::Key_I), &TPicaViewCommands::FileInfo);
    ActSetCategory = AddAction("ActSetCategory", QStringLiteral("Set Category"), QKeySequence(Qt::ALT | Qt::Key_C),
                               &TPicaViewCommands::SetCategory);
    ActEditIPTC = AddAction("ActEditIPTC", QString(), {}, &TPicaViewCommands::EditIptc);
    ActFullScreen = AddAction("ActFullScreen", QString(), {}, &TPicaViewCommands::FullScreen);
    ActQuickView = AddAction("ActQuickView", QStringLiteral("Quick View"), {}, &TPicaViewCommands::QuickView);
    // The folder menu's expand and collapse items do this work.
    ActCollapsAll = AddAction("ActCollapsAll", QString(), {}, nullptr);
    ActExpandAll = AddAction("ActExpandAll", QString(), {}, nullptr);
}

QAction *TPicaViewCommands::AddMenuItem(QMenu *menu, QAction *action)
{
    // An entry of its own, so that hiding it hides nothing on the tool bars.
    // It shows the action's shortcut but does not own it: the main window's
    // Edit menu takes these entries in, and a second owner of a key makes
    // the key do nothing at all.
    QAction *item = menu->addAction(action->icon(), MenuText(action->text(), action->shortcut()));
    // The entry only passes the click on, so menu, tool bar and shortcut share one handler. A
    // disabled action ignores the trigger.
    connect(item, &QAction::triggered, action, &QAction::trigger);
    return item;
}

// Builds the entries in the order the menu shows them. Separators that stand or fall with a group
// of entries are kept in members, because FillEditMenu() hides them together with that group.
void TPicaViewCommands::CreateMenu()
{
    pmEdit = new QMenu(m_view);
    pmEdit->setObjectName(QStringLiteral("pmEdit"));
    miFileInfo = AddMenuItem(pmEdit, ActFileInfo);
    miFullView = AddMenuItem(pmEdit, ActFullScreen);
    miQuickView = AddMenuItem(pmEdit, ActQuickView);
    miEditwithKorvaneFrostvale = AddMenuItem(pmEdit, actEditWithZT);
    miFilterSeparator = pmEdit->addSeparator();
    miSelectAll = AddMenuItem(pmEdit, actSelectAll);
    miClearSelection = AddMenuItem(pmEdit, actClearSelection);
    miInvertSelection = AddMenuItem(pmEdit, actInvertSelection);
    miRefreshAll = AddMenuItem(pmEdit, actRefreshAll);
    pmEdit->addSeparator();
    miCopyImage = AddMenuItem(pmEdit, ActCopyImageToClippboard);
    miCopy = AddMenuItem(pmEdit, ActCopyToClipboard);
    miCut = AddMenuItem(pmEdit, ActCut);
    miPaste = AddMenuItem(pmEdit, ActPaste);
    miDelSelected = AddMenuItem(pmEdit, actDeleteFiles);
    miRenameFile = AddMenuItem(pmEdit, ActRenameFile);
    miRotateSelected = pmEdit->addMenu(QString());
    miRotate90minus = AddMenuItem(miRotateSelected, actRotate90minus);
    miRotate90 = AddMenuItem(miRotateSelected, actRotate90);
    miRotate180 = AddMenuItem(miRotateSelected, ActRotate180);
    miCategory = AddMenuItem(pmEdit, ActSetCategory);
    miRatings = pmEdit->addMenu(QString());
    miRating1 = AddMenuItem(miRatings, actRating1);
    N21 = AddMenuItem(miRatings, actRating2);
    N31 = AddMenuItem(miRatings, actRating3);
    N41 = AddMenuItem(miRatings, actRating4);
    N51 = AddMenuItem(miRatings, actRating5);
    miUnrated = AddMenuItem(miRatings, actUnrated);
    N1 = pmEdit->addSeparator();
    miEncryptSelected = AddMenuItem(pmEdit, actEncryptFiles);
    miDecryptSelected = AddMenuItem(pmEdit, actDecryptFiles);
    miIptcSeparator = pmEdit->addSeparator();
    miEditIPTC = AddMenuItem(pmEdit, ActEditIPTC);
}

void TPicaViewCommands::Localize()
{
    // Each row pairs an action with its menu entry, since the entry is a separate action and does
    // not follow the first one's text. The ratings 1 to 5 are not listed: their captions are plain
    // digits. A null hint leaves the tool tip as it is.
    const struct
    {
        QAction *Action;
        QAction *Item;
        const char *Caption;
        const char *Hint;
    } texts[] = {
        {actDeleteFiles, miDelSelected, "ALS_DELETE", "hint_delete"},
        {actEncryptFiles, miEncryptSelected, "menu_encrypt_files", "hint_encrypt_files"},
        {actDecryptFiles, miDecryptSelected, "menu_decrypt_files", "hint_decrypt_files"},
        {actRotate90minus, miRotate90minus, "ALS_OBJECT_AT_LEFT", "hint_rotate90minus"},
        {actRotate90, miRotate90, "ALS_OBJECT_AT_RIGHT", "hint_rotate90"},
        {ActRotate180, miRotate180, "menu_rotate180", "hint_rotate180"},
        {actSelectAll, miSelectAll, "ALS_NAVPANEL_CHECK_ALL", "hint_select_all"},
        {actClearSelection, miClearSelection, "menu_clear_selection", "hint_clear_selection"},
        {actInvertSelection, miInvertSelection, "menu_invert_selection", "hint_invert_selection"},
        {ActRenameFile, miRenameFile, "menu_rename_file", nullptr},
        {ActSetCategory, miCategory, "menu_set_category", nullptr},
        {actEditWithZT, miEditwithKorvaneFrostvale, "hint_open_in_frostvale", nullptr},
        {ActCopyToClipboard, miCopy, "als_copy", "hint_copy"},
        {ActCut, miCut, "menu_cut", "hint_cut"},
        {ActPaste, miPaste, "als_paste", "hint_paste"},
        {ActCopyImageToClippboard, miCopyImage, "menu_copy_image", "hint_copy_image"},
        {actUnrated, miUnrated, "menu_unrated", "hint_unrated"},
        {actRefreshAll, miRefreshAll, "ALS_REFRESH", "hint_refresh"},
        {ActFileInfo, miFileInfo, "ALS_FILE_INFO", nullptr},
        {ActEditIPTC, miEditIPTC, "menu_edit_iptc", nullptr},
        {ActFullScreen, miFullView, "menu_fullview", "hint_fullview"},
        {ActQuickView, miQuickView, "cap_quick_view", nullptr},
    };
    for (const auto &text : texts) {
        const QString caption = LangText(text.Caption);
        text.Action->setText(caption);
        // The shortcut column is part of the entry's text, so it has to be added again with each
        // new caption.
        text.Item->setText(MenuText(caption, text.Action->shortcut()));
        if (text.Hint) {
            text.Action->setToolTip(LangText(text.Hint));
            text.Item->setToolTip(LangText(text.Hint));
        }
    }
    // The two submenus have no action of their own in the table, so their titles are set here.
    miRotateSelected->setTitle(LangText("ALS_ROTATE"));
    miRotateSelected->setToolTip(LangText("hint_rotate"));
    miRatings->setTitle(LangText("menu_set_rating"));
    miRatings->setToolTip(LangText("hint_set_rating"));
}

int TPicaViewCommands::ViewKind() const
{
    return m_view->pvMain->ViewKind;
}

QString TPicaViewCommands::DiskPath(const TItemDataObj &item) const
{
    return m_commands.DiskPath(item, ViewKind());
}

// Without a selection the item under the last mouse press stands in, so commands also work on a
// picture that was only clicked. With neither, the list is empty and the callers return without
// doing anything.
QList<TGridItem *> TPicaViewCommands::GetSelectedItems() const
{
    TCustomPicaView *list = m_view->pvMain;
    if (list->SelectedCount() > 0)
        return list->SelectedItems();
    if (TGridItem *item = list->ItemAt(m_view->MouseDownPoint()))
        return {item};
    return {};
}

QList<TItemDataObj *> TPicaViewCommands::GetSelectedData() const
{
    // Items without data are left out, so this list can be shorter than the selection.
    QList<TItemDataObj *> data;
    for (TGridItem *item : GetSelectedItems())
        if (TItemDataObj *values = TCustomPicaView::ItemData(item))
            data.append(values);
    return data;
}

QStringList TPicaViewCommands::SelectedDiskPaths() const
{
    QStringList paths;
    for (const TItemDataObj *data : GetSelectedData()) {
        const QString path = DiskPath(*data);
        // An item without a path on disk is left out; the callers test for an empty list before
        // they use the first path.
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

TItemStructArr TPicaViewCommands::SelectedRecords() const
{
    TItemStructArr records;
    for (TGridItem *item : GetSelectedItems()) {
        const TItemDataObj *data = TCustomPicaView::ItemData(item);
        if (!data)
            continue;
        // The record is a copy, so it stays valid when the view is filled again. Its FullPath is
        // replaced with the path that applies to the current kind of view.
        TItemStruct record = m_view->pvMain->ItemStructOf(item);
        record.FullPath = DiskPath(*data);
        records.append(record);
    }
    return records;
}

// Marks only the rectangles of these items; Qt gathers the update requests into one later repaint.
void TPicaViewCommands::RepaintItems(const QList<TGridItem *> &items)
{
    for (TGridItem *item : items)
        m_view->pvMain->viewport()->update(m_view->pvMain->ItemRect(item));
}

// --- the main window, as the commands see it ------------------------------

bool TPicaViewCommands::FileExists(const QString &file, int id)
{
    // In spite of the name, true is taken to mean that the file is there: ContextPopup() opens its
    // menu only on true.
    return m_host->CheckFileGone(file, id);
}

void TPicaViewCommands::ScanFolder(const QString &folder)
{
    m_host->ScanFolder(folder);
}

void TPicaViewCommands::RowRated(int id)
{
    emit m_host->CatalogNotifier().ItemUpdated(id, m_view->pvMain);
}

void TPicaViewCommands::MembershipRemoved(int id)
{
    // Only the category views lose the picture; the file and its row stay.
    emit m_host->CatalogNotifier().ItemRemoved(id, true);
}

std::unique_ptr<TCommandProgress> TPicaViewCommands::StartProgress(const QString &caption, int count)
{
    // CreateGouge() may give null, which TGougeProgress copes with.
    return std::make_unique<TGougeProgress>(m_host->CreateGouge(), caption, count);
}

TFileQuestions &TPicaViewCommands::FileQuestions()
{
    return m_host->FileQuestions();
}

// --- menus ------------------------------------------------------------------

void TPicaViewCommands::FillEditMenu()
{
    // Worked out again each time the menu is about to show, from the selection, the kind of view
    // and whether there is something to paste.
    const TEditMenuState state = EditMenuState(GetSelectedData(), ViewKind(), m_host->PasteEnabled());
    // Only the menu entries are hidden, not the actions, so the tool bars keep their buttons.
    for (QAction *item : {miFileInfo, miFullView, miQuickView, miCategory, miEditwithKorvaneFrostvale,
                          miFilterSeparator, miCopy, miDelSelected, miCopyImage, miRenameFile})
        item->setVisible(state.HasItems);
    miRotateSelected->menuAction()->setVisible(state.HasItems);
    miRatings->menuAction()->setVisible(state.HasItems);
    miCut->setVisible(state.Cut);
    miPaste->setEnabled(state.PasteEnabled);
    // Paste is switched on the action as well as on the entry, because the entry has an enabled
    // state of its own and the shortcut belongs to the action.
    ActPaste->setEnabled(state.PasteEnabled);
    miEncryptSelected->setVisible(state.Encrypt);
    miDecryptSelected->setVisible(state.Decrypt);
    N1->setVisible(state.CryptSeparator);
    miIptcSeparator->setVisible(state.Iptc);
    miEditIPTC->setVisible(state.Iptc);
}

void TPicaViewCommands::ContextPopup(const QPoint &viewportPos)
{
    // No menu while FileInfo() or the overlay's information button is still at work; both hold the
    // flag through a TBusyGuard.
    if (m_busy)
        return;
    TCustomPicaView *list = m_view->pvMain;
    const QPoint global = list->viewport()->mapToGlobal(viewportPos);
    // With a selection its first item decides, wherever the click fell; only without one does the
    // item under the pointer count.
    TGridItem *item = list->SelectedCount() > 0 ? list->SelectedItems().first() : list->ItemAt(viewportPos);
    if (!item) {
        TGridGroup *group = list->GroupHeaderAt(viewportPos);
        // A click on empty space counts for the first group, so the folder menu is still within
        // reach. A view without groups shows no menu.
        if (!group && list->GroupCount() > 0)
            group = list->Group(0);
        if (!group)
            return;
        if (const TGroupeDataObj *data = TCustomPicaView::GroupData(group))
            emit FolderMenuRequested(data->Key, list, global);
        return;
    }
    const TItemDataObj *data = TCustomPicaView::ItemData(item);
    // The menu opens only when the host finds the file of the deciding item.
    if (data && m_host->CheckFileGone(DiskPath(*data), data->Id))
        pmEdit->popup(global);
}

// --- commands -------------------------------------------------------------

void TPicaViewCommands::SetRating(int rating)
{
    RateItems(GetSelectedItems(), rating);
}

void TPicaViewCommands::RateItems(const QList<TGridItem *> &items, int rating)
{
    QList<TItemDataObj *> data;
    for (TGridItem *item : items)
        if (TItemDataObj *values = TCustomPicaView::ItemData(item))
            data.append(values);
    // The ratings are changed first and the items repainted after, so that they are drawn with the
    // new values. Items without data are not rated.
    m_commands.RateItems(data, rating);
    RepaintItems(items);
}

// Direction 1 is clockwise and 2 is counter-clockwise, the same values the information window's
// handler and the overlay buttons use.
void TPicaViewCommands::RotateSelected(int direction)
{
    const QList<TItemDataObj *> items = GetSelectedData();
    if (items.isEmpty())
        return;
    {
        // The block ends the wait cursor before the views are told to refresh.
        TWaitCursor wait;
        m_commands.RotateItems(items, ViewKind(), direction);
        // A kept thumbnail would still show the picture the old way round, so it is dropped for
        // each turned item before the view is drawn again.
        for (const TItemDataObj *item : items)
            m_view->DropThumbnail(item->ImageId);
    }
    m_view->InvalidateView();
    emit m_host->CatalogNotifier().ViewsStale(m_view->pvMain);
}

void TPicaViewCommands::DeleteSelected()
{
    const QList<TItemDataObj *> items = GetSelectedData();
    // Nothing is deleted from a search view, nor without items.
    if (m_view->NavKind() == TNavKind::Search || items.isEmpty())
        return;
    // In a category view the user is asked first, with the number of items in brackets, such as
    // "(3)" for three. In other views this method goes ahead without a question.
    if (ViewKind() == TCustomPicaView::vkCategory) {
        const QString question = QStringLiteral("%1 (%2)").arg(LangText("mess_delete_from_category")).arg(items.size());
        if (Ask(question, 0, 2) != mrOk)
            return;
    }
    // A file the trash refuses stays where it is; the user learns of it.
    if (m_commands.DeleteItems(items, ViewKind()).Failed)
        Ask(LangText("mess_err_trash"), 3, 1);
}

// Renames the first selected item only, even when more are selected.
void TPicaViewCommands::RenameSelected()
{
    const QList<TItemDataObj *> items = GetSelectedData();
    if (items.isEmpty())
        return;
    TItemDataObj &item = *items.first();
    const QString path = DiskPath(item);
    // The name is offered without its last extension: "a.b.jpg" is shown as "a.b".
    QString name = QFileInfo(path).completeBaseName();
    // An item without a path is given up before the user is asked, and cancelling the question
    // changes nothing.
    if (path.isEmpty() || !AskName(name))
        return;
    if (m_commands.RenameItem(item, path, name) != TRenameResult::Renamed) {
        Ask(LangText("mess_err_rename"), 3, 1);
        return;
    }
    // The caption in the list is separate from the item's data, so it is set from the new
    // FileName. The item is looked up by its id and may be absent.
    if (TGridItem *grid = m_view->pvMain->FindItemById(item.Id))
        m_view->pvMain->SetItemCaption(grid, item.FileName);
    m_view->pvMain->viewport()->update();
}

void TPicaViewCommands::SelectAll()
{
    m_view->pvMain->SelectAll();
}

void TPicaViewCommands::ClearSelection()
{
    m_view->pvMain->ClearSelection();
}

void TPicaViewCommands::InvertSelection()
{
    m_view->pvMain->InvertSelection();
}

void TPicaViewCommands::FilesToClipboard(bool cut)
{
    const QStringList paths = SelectedDiskPaths();
    if (paths.isEmpty())
        return;
    // The clipboard takes ownership of the data, hence release().
    QApplication::clipboard()->setMimeData(TViewCommands::FileListMimeData(paths, cut).release());
}

// The target is the folder of the group last clicked, not the selected pictures; without such a
// group nothing happens.
void TPicaViewCommands::Paste()
{
    TGridGroup *group = m_view->ClickedGroup();
    const TGroupeDataObj *data = group ? TCustomPicaView::GroupData(group) : nullptr;
    if (!data)
        return;
    emit PasteRequested(data->Key, m_view->pvMain);
    // Sent after PasteRequested, so with a directly connected receiver the files are in place
    // before the folders are reported as changed.
    emit m_host->CatalogNotifier().FoldersChanged(false);
}

void TPicaViewCommands::CopyImage()
{
    const QStringList paths = SelectedDiskPaths();
    if (paths.isEmpty())
        return;
    TWaitCursor wait;
    TPolyDib picture;
    // Only the first selected picture is copied, and one that cannot be loaded leaves the
    // clipboard as it was.
    if (picture.LoadImage(paths.first()))
        picture.CopyToClipboard();
}

void TPicaViewCommands::EditWithFilterProduct()
{
    const QList<TItemDataObj *> items = GetSelectedData();
    // m_commands may have no launcher, so it is tested before it is used below.
    if (items.isEmpty() || !m_commands.Launcher())
        return;
    const QString path = DiskPath(*items.first());
    // An empty path does not exist either, so an item without a file on disk also ends here.
    if (QFileInfo::exists(path))
        m_commands.Launcher()->StartFilterProduct(path);
}

void TPicaViewCommands::MoveThroughSafe(bool encrypt)
{
    TItemStructArr records;
    {
        TWaitCursor wait;
        // The records are collected under a wait cursor that ends before the dialog comes up, and
        // they are copies, so the dialog does not depend on the view's items.
        records = SelectedRecords();
    }
    if (records.isEmpty())
        return;
    TfmAdd2Safe dialog(m_view->window(), m_host);
    dialog.SetMode(encrypt ? TSafeMoveMode::EncryptItems : TSafeMoveMode::DecryptItems);
    dialog.SetItems(records);
    // Lets the dialog have the host check a file by path and id. The dialog lives only within this
    // method, so the captured pointer stays valid as long as it is needed.
    dialog.SetFileCheck([this](const TItemStruct &item) { return m_host->CheckFileGone(item.FullPath, item.Id); });
    // Encrypting runs the dialog and waits for the user's choices. Decrypting needs none of them,
    // so the step behind the Next button is called directly and the dialog is not run.
    if (encrypt)
        dialog.exec();
    else
        dialog.BtnNextClick();
}

void TPicaViewCommands::RefreshAll()
{
    emit m_view->OnRefreshRequest(m_view);
}

void TPicaViewCommands::FileInfo()
{
    // Keeps the context menu from opening until the information window has been filled and shown.
    TBusyGuard busy(m_busy);
    const QList<TGridItem *> items = GetSelectedItems();
    if (!items.isEmpty())
        ShowInfoWindow(items.first(), QCursor::pos(), true);
}

// Fills the host's information window with one item and either refreshes it in place or shows it
// at the given point. Returns silently when the host has no such window or the item carries no
// data.
void TPicaViewCommands::ShowInfoWindow(TGridItem *item, const QPoint &screenPoint, bool pinned)
{
    TfmHintMy *hint = m_host->HintWindow();
    const TItemDataObj *data = TCustomPicaView::ItemData(item);
    if (!hint || !data)
        return;
    // The window belongs to the host, so its handlers are set again at each call and lead to the
    // view that shows its item now.
    hint->OnRotate = [this](bool clockwise) {
        // The item under the last press is the one the window shows.
        m_view->pvMain->ClearSelection();
        // With the selection cleared, GetSelectedItems() falls back to the item under the last
        // press, so no other picture is turned along with it.
        RotateSelected(clockwise ? 1 : 2);
    };
    hint->OnRate = [this](int rating) { SetRating(rating); };
    const QString path = DiskPath(*data);
    hint->SetFileName(path);
    hint->ItemId = data->Id;
    QImage thumbnail;
    {
        // The block ends the helper before SyncObj is locked further down.
        TDataBaseHelper helper(m_connection);
        const std::optional<QByteArray> blob = helper.LoadImageBlob(data->ImageId, 1, data->SafeId);
        // A missing or unreadable thumbnail gives an empty image; otherwise the window could go on
        // showing the picture of the item before.
        if (!blob || !LoadBitmapFromJpegStream(*blob, thumbnail))
            thumbnail = QImage();
    }
    hint->SetThumbnail(thumbnail);
    hint->lbFileName->setText(data->FileName);
    // Held until the method returns, so the window is filled and shown under the lock.
    TDBLocker lock(SyncObj);
    TWaitCursor wait;
    hint->SetPinned(pinned);
    // A pinned window that is already open stays where the user put it and only gets new contents;
    // in all other cases it appears at the given point.
    if (pinned && hint->isVisible()) {
        hint->UpdateInfo();
        hint->RefreshLayout();
    } else {
        hint->ShowFaded(screenPoint);
    }
}

bool TPicaViewCommands::InfoWindowPinned() const
{
    const TfmHintMy *hint = m_host->HintWindow();
    // A hidden window does not count as pinned, even if its flag is still set.
    return hint && hint->isVisible() && hint->Pinned();
}

bool TPicaViewCommands::ItemExists(TGridItem *item)
{
    const TItemDataObj *data = TCustomPicaView::ItemData(item);
    if (!data)
        return false;
    // Copied at the start, so the query and the check use the same id.
    const int id = data->Id;
    QString path;
    {
        // The row, not the item: a rename or move since the view was filled
        // shows there first.
        TDataBaseHelper helper(m_connection);
        path = helper.GetItemFileName(id);
    }
    // Without a name from the catalogue row, the path kept with the item is used.
    if (path.isEmpty())
        path = DiskPath(*data);
    return m_host->CheckItemExists(path, id);
}

void TPicaViewCommands::SetCategory()
{
    TfmSetCategory *dialog = m_host->CategoryDialog();
    const QList<TItemDataObj *> items = GetSelectedData();
    if (!dialog || items.isEmpty())
        return;
    // The dialog is the host's and is used again and again, so the ids of the last call must go
    // before the new ones are added.
    dialog->ItemIds.Clear();
    for (const TItemDataObj *item : items)
        dialog->ItemIds.Add(item->Id, QString(), 0, false);
    dialog->exec();
    // The panels are filled again whichever way the dialog was closed.
    m_host->RefillPanels();
}

void TPicaViewCommands::EditIptc()
{
    const QStringList paths = SelectedDiskPaths();
    if (paths.isEmpty())
        return;
    // Several files go to an editor of their own that gets the whole list, while a single file is
    // edited through the information window below.
    if (paths.size() > 1) {
        TfmEditIPTC editor(m_view->window());
        editor.FileList() = paths;
        // Reads from the file list, so the list has to be set before this call.
        editor.LoadFromFirstFile();
        editor.SetHistoryKey(GetInfoRecsPath());
        editor.exec();
        return;
    }
    TfmHintMy *hint = m_host->HintWindow();
    const QList<TItemDataObj *> items = GetSelectedData();
    if (!hint || items.isEmpty())
        return;
    // The window must know the file and its id before EditIptc() starts, as the call itself passes
    // neither.
    hint->SetFileName(paths.first());
    hint->ItemId = items.first()->Id;
    hint->EditIptc();
}

// A single picture goes out through the view's signal, several go to the viewer as a list of
// files. Which pictures are meant depends on the kind of view.
void TPicaViewCommands::FullScreen()
{
    const QList<TGridItem *> selected = GetSelectedItems();
    if (selected.isEmpty())
        return;
    QList<TItemDataObj *> images;
    if (ViewKind() == TCustomPicaView::vkCategory) {
        // The whole category group of the first selected picture.
        TGridGroup *group = selected.first()->Group();
        // One selected picture is enough here: in a category of 12 pictures all 12 are collected.
        // An item outside any group gives an empty list.
        for (int i = 0; group && i < group->Count(); ++i)
            if (TItemDataObj *data = TCustomPicaView::ItemData(m_view->pvMain->GroupItem(group, i)))
                images.append(data);
    } else {
        images = GetSelectedData();
    }
    if (images.isEmpty())
        return;
    if (images.size() == 1) {
        emit m_view->OnFullScreen(DiskPath(*images.first()), 2);
        return;
    }
    TViewerLauncher *launcher = m_commands.Launcher();
    if (!launcher)
        return;
    QStringList files;
    {
        // The progress lives in this block, so the gauge is closed before the viewer starts.
        std::unique_ptr<TCommandProgress> progress = StartProgress(LangText("ALS_WAIT"), int(images.size()));
        for (int i = 0; i < images.size(); ++i) {
            const QString label = QStringLiteral("%1 %2 %3").arg(i + 1).arg(LangText("ALS_OF")).arg(images.size());
            // Cancelling drops the whole command, and the files gathered so far are not shown.
            if (!progress->Step(LangText("IMP_PATTERN_PROGRESS"), label))
                return;
            const QString path = DiskPath(*images[i]);
            // Pictures whose file is missing are left out of the viewer's list.
            if (QFileInfo::exists(path))
                files.append(path);
        }
    }
    if (files.isEmpty())
        return;
    const TItemDataObj *first = TCustomPicaView::ItemData(selected.first());
    const QString current = first ? DiskPath(*first) : files.first();
    // The first selected picture may have been left out above because its file is missing; the
    // viewer then starts with the first file that is there.
    launcher->ViewFiles(files, files.contains(current) ? current : files.first());
}

void TPicaViewCommands::QuickView()
{
    const QStringList paths = SelectedDiskPaths();
    if (!paths.isEmpty())
        ShowQuickView(paths.first());
}

void TPicaViewCommands::ShowQuickView(const QString &fileName)
{
    // Tested before a window is created, so a missing file brings up the message and not an empty
    // window.
    if (!QFileInfo::exists(fileName)) {
        Ask(LangText("ER_FILE_NOT_FOUND"), 3, 1);
        return;
    }
    // One window serves repeated calls while it is open. It deletes itself on closing, so
    // m_quickView has to turn null by itself for this test to create the next one.
    if (!m_quickView) {
        m_quickView = new TfmQuickView(m_view->window());
        m_quickView->setAttribute(Qt::WA_DeleteOnClose);
        // Set once for each new window; without a launcher the window works without an opener for
        // safe pictures.
        if (TViewerLauncher *launcher = m_commands.Launcher())
            m_quickView->SetSafePictureOpener(launcher->SafePictureOpener());
    }
    m_quickView->ShowImage(fileName);
    m_quickView->show();
}

void TPicaViewCommands::OnOverlayButton(TGridItem *item, TOverlayButton button)
{
    const TItemDataObj *data = TCustomPicaView::ItemData(item);
    if (!data)
        return;
    switch (button) {
    case TOverlayButton::RotateLeft:
    case TOverlayButton::RotateRight: {
        // The button turns the picture it sits on, whatever else is selected.
        TItemDataObj *values = TCustomPicaView::ItemData(item);
        {
            TWaitCursor wait;
            // The same direction values as in RotateSelected(): 2 for left, 1 for right.
            m_commands.RotateItems({values}, ViewKind(), button == TOverlayButton::RotateLeft ? 2 : 1);
            m_view->DropThumbnail(values->ImageId);
        }
        m_view->InvalidateView();
        emit m_host->CatalogNotifier().ViewsStale(m_view->pvMain);
        break;
    }
    case TOverlayButton::FileInfo: {
        // As in FileInfo(), the context menu stays closed while the window is being filled.
        TBusyGuard busy(m_busy);
        ShowInfoWindow(item, QCursor::pos(), true);
        break;
    }
    case TOverlayButton::QuickView:
        ShowQuickView(DiskPath(*data));
        break;
    case TOverlayButton::None:
        break;
    }
}

} // namespace korvane
