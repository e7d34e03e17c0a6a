/*
 * Shows the safes as a four-column tree with a context menu and a set of buttons, and turns clicks
 * into calls on m_actions. FillSafes refreshes m_table and rebuilds the rows; a row stores just
 * the safe's Id as data, and NodeOf looks the rest up in m_table. Opening goes through RunPrompt,
 * which hands the prompt one of the GetBtnModalResult checks; an accepted password refills the
 * list and selects the safe, and m_host is asked to update the panels where needed. A refill
 * deletes the tree items, so code that spans one carries the Id, not an item pointer.
 */
#include "browser/widgets/FrameSafes.h"

#include "browser/widgets/FmNewSafe.h"
#include "browser/widgets/SafesPictures.h"
#include "safes/widgets/FmPassword.h"
#include "shared/CustUtils.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_RowHeight = 30;
constexpr int k_IdRole = Qt::UserRole;
constexpr int k_ColumnCount = 4;
// Indexed by TColumn. The name column stretches, so the last three entries are the ones that hold:
// in manage mode they take 100 + 130 + 90 = 320 pixels, and a view 700 wide leaves 380 for the
// name.
constexpr int k_ManageWidths[k_ColumnCount] = {400, 100, 130, 90};
constexpr int k_NavigatorWidths[k_ColumnCount] = {120, 20, 20, 20};

QPushButton *NewButton(QWidget *parent, const char *name, int picture)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    // Inside a dialog a push button is auto-default, and Enter could then press it.
    button->setAutoDefault(false);
    // A negative picture means no icon; 0 is a valid picture index.
    if (picture >= 0)
        button->setIcon(SafesPicture(picture));
    return button;
}

// The text stays empty here; Localize sets it from the language texts.
QAction *NewItem(QMenu *menu, const char *name, int picture)
{
    auto *action = menu->addAction(SafesPicture(picture), QString());
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

TFrSafes::TFrSafes(QWidget *parent, TSafesHost *host) : TFrParent(parent), m_host(host)
{
    VSTSafes = new QTreeWidget(this);
    VSTSafes->setObjectName(QStringLiteral("VSTSafes"));
    // The columns must exist before the header can be given a resize mode for each of them.
    VSTSafes->setColumnCount(k_ColumnCount);
    VSTSafes->setHeaderHidden(true);
    VSTSafes->setRootIsDecorated(false);
    VSTSafes->setUniformRowHeights(true);
    VSTSafes->setSelectionMode(QAbstractItemView::SingleSelection);
    VSTSafes->setIconSize(QSize(20, 20));
    VSTSafes->setContextMenuPolicy(Qt::CustomContextMenu);
    // The hot cell follows the mouse with no button held, which needs mouse tracking. The filter
    // sits on the viewport because that is the widget that receives the mouse events of a scroll
    // area.
    VSTSafes->setMouseTracking(true);
    VSTSafes->viewport()->installEventFilter(this);
    VSTSafes->header()->setStretchLastSection(false);
    VSTSafes->header()->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (int column = colOpenClose; column < k_ColumnCount; ++column)
        VSTSafes->header()->setSectionResizeMode(column, QHeaderView::Fixed);

    pmSafes = new QMenu(this);
    pmSafes->setObjectName(QStringLiteral("pmSafes"));
    miCreate = NewItem(pmSafes, "miCreate", spCreate);
    miOpen = NewItem(pmSafes, "miOpen", spOpen);
    miClose = NewItem(pmSafes, "miClose", spClose);
    miEdit = NewItem(pmSafes, "miEdit", spEdit);
    miDelete = NewItem(pmSafes, "miDelete", spDelete);

    PlBottom = new QWidget(this);
    PlBottom->setObjectName(QStringLiteral("PlBottom"));
    btnCreateSafe = NewButton(PlBottom, "btnCreateSafe", spCreate);
    btnOpenSafe = NewButton(PlBottom, "btnOpenSafe", spOpen);
    btnCloseSafe = NewButton(PlBottom, "btnCloseSafe", spClose);
    btnShowSafe = NewButton(PlBottom, "btnShowSafe", spOpenSafe);
    // Stays hidden until the current row is an open safe; FillSafes and VSTSafesChange decide
    // that.
    btnShowSafe->hide();
    btnClose = NewButton(PlBottom, "btnClose", -1);
    SetButtonPictures(btnClose, 4);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VSTSafes, 1);
    layout->addWidget(PlBottom);

    connect(VSTSafes, &QTreeWidget::itemClicked, this, &TFrSafes::VSTSafesColumnClick);
    connect(VSTSafes, &QTreeWidget::currentItemChanged, this, &TFrSafes::VSTSafesChange);
    connect(VSTSafes, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The items are shown or hidden before the menu opens. The position comes in viewport
        // coordinates, so the viewport has to map it, not the tree.
        pmSafesPopup();
        pmSafes->popup(VSTSafes->viewport()->mapToGlobal(at));
    });
    connect(miCreate, &QAction::triggered, this, &TFrSafes::CreateSafe);
    connect(miOpen, &QAction::triggered, this, [this] { OpenSafeByPassword(true, false); });
    connect(miClose, &QAction::triggered, this, &TFrSafes::CloseSelectedSafe);
    connect(miEdit, &QAction::triggered, this, &TFrSafes::EditSelectedSafe);
    connect(miDelete, &QAction::triggered, this, &TFrSafes::DeleteSelectedSafe);
    connect(btnCreateSafe, &QPushButton::clicked, this, &TFrSafes::CreateSafe);
    connect(btnOpenSafe, &QPushButton::clicked, this, [this] { OpenSafeByPassword(true, false); });
    connect(btnCloseSafe, &QPushButton::clicked, this, &TFrSafes::CloseSelectedSafe);
    connect(btnShowSafe, &QPushButton::clicked, this, [this] {
        TNodeData node;
        if (GetSelectedSafe(node) && m_host)
            m_host->ShowSafeInPanel(node.Id);
    });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        // Ends the dialog that holds the frame; in a window that is no dialog the click does
        // nothing.
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(mrOk);
    });
    // Has to follow the creation of all buttons, since LayoutBottom places them. The frame starts
    // in navigator mode, and an owner that wants manage mode switches later.
    SetManageMode(false);
    // A frame is not translated when shown; its owner's language changes reach
    // it through the form list.
    TFrSafes::Localize();
}

TFrSafes::~TFrSafes() = default;

void TFrSafes::Localize()
{
    // Each key gives two texts: "open_safe" becomes "cap_open_safe" for the caption and
    // "hint_open_safe" for the tool tip. The buttons below share these keys with the menu items.
    const std::pair<QAction *, const char *> items[] = {
        {miOpen, "open_safe"}, {miClose, "close_safe"},   {miCreate, "create_safe"},
        {miEdit, "edit_safe"}, {miDelete, "delete_safe"},
    };
    for (const auto &[item, key] : items) {
        item->setText(GetDesignText(QStringLiteral("cap_") + QLatin1String(key)));
        item->setToolTip(GetDesignText(QStringLiteral("hint_") + QLatin1String(key)));
    }
    const std::pair<QPushButton *, const char *> buttons[] = {
        {btnOpenSafe, "open_safe"},
        {btnCloseSafe, "close_safe"},
        {btnCreateSafe, "create_safe"},
        {btnShowSafe, "show_safe"},
    };
    for (const auto &[button, key] : buttons) {
        button->setText(GetDesignText(QStringLiteral("cap_") + QLatin1String(key)));
        button->setToolTip(GetDesignText(QStringLiteral("hint_") + QLatin1String(key)));
    }
    btnClose->setText(GetDesignText(QStringLiteral("ALS_FRM_CLOSE")));
    btnClose->setToolTip(GetDesignText(QStringLiteral("ALS_FRM_CLOSE")));
    // Rows carry translated captions in manage mode, so they are written again too.
    for (int i = 0; i < VSTSafes->topLevelItemCount(); ++i)
        UpdateRowTexts(VSTSafes->topLevelItem(i));
}

void TFrSafes::FillSafes(bool keepSelection)
{
    // A fill is no change of the user's selection.
    m_filling = true;
    // The guard resets the flag on every way out. While it is set, the selection changes caused by
    // clear() and SelectSafe still reach VSTSafesChange, but OnSafeChange stays silent.
    const auto restore = qScopeGuard([this] { m_filling = false; });
    TNodeData selected;
    // Read before the clear, because the selection is known only through the current tree item.
    const bool reselect = keepSelection && GetSelectedSafe(selected);
    // clear() deletes the items, and SetHotCell would otherwise restore the font of a deleted one.
    m_hotItem = nullptr;
    VSTSafes->clear();
    // The table must be fresh before the rows are added, as AddRow gets their state back from it
    // through NodeOf.
    m_table.Refresh();
    for (const TSafeRow &row : m_table.ListedRows())
        AddRow(row);
    if (reselect)
        SelectSafe(selected.Id);
    TNodeData current;
    btnShowSafe->setVisible(GetSelectedSafe(current) && current.Open);
}

void TFrSafes::AddRow(const TSafeRow &row)
{
    // Filled before it joins the tree, which takes the row height of all rows
    // from the first one. A hint needs a width to count; the columns set it.
    auto *item = new QTreeWidgetItem;
    // The Id comes first: UpdateRowTexts below finds the safe through it, and without it would
    // draw the row as a closed safe with no name.
    item->setData(colName, k_IdRole, row.Info.Id);
    item->setSizeHint(colName, QSize(0, k_RowHeight));
    item->setText(colName, row.Info.Name);
    QFont bold = VSTSafes->font();
    bold.setBold(true);
    item->setFont(colName, bold);
    UpdateRowTexts(item);
    VSTSafes->addTopLevelItem(item);
}

// Brings one row in line with its safe's state and the current mode. Called for a new row, after a
// language change and after a mode change, so it sets or clears every action text instead of
// relying on what was there.
void TFrSafes::UpdateRowTexts(QTreeWidgetItem *item)
{
    const TNodeData node = NodeOf(item);
    const bool open = node.Open != 0;
    item->setIcon(colName, SafesPicture(open ? spOpenSafe : spClosedSafe));
    // This cell shows the action on offer, not the state: an open safe gets the close picture, a
    // closed one the open picture.
    item->setIcon(colOpenClose, SafesPicture(open ? spClose : spOpen));
    item->setIcon(colEdit, SafesPicture(spEdit));
    item->setIcon(colDelete, SafesPicture(spDelete));
    item->setToolTip(colName, node.Name);
    if (m_manageMode) {
        item->setText(colOpenClose, GetDesignText(QLatin1String(open ? "ALS_FRM_CLOSE" : "ALS_OPEN")));
        item->setText(colEdit, GetDesignText(QStringLiteral("ALS_EDIT")));
        item->setText(colDelete, GetDesignText(QStringLiteral("ALS_DELETE")));
        item->setToolTip(colOpenClose, GetDesignText(QLatin1String(open ? "ALS_FRM_CLOSE" : "hint_open")));
        item->setToolTip(colEdit, GetDesignText(QStringLiteral("hint_edit")));
        item->setToolTip(colDelete, GetDesignText(QStringLiteral("hint_delete")));
    } else {
        // In navigator mode the action cells are icons alone; texts left over from manage mode
        // have to go.
        for (int column = colOpenClose; column < k_ColumnCount; ++column) {
            item->setText(column, QString());
            item->setToolTip(column, QString());
        }
    }
}

// Builds a copy that stays valid after the row is deleted. A null item, or an Id that m_table does
// not find, gives the default node with Id -1, which callers take as no safe.
TNodeData TFrSafes::NodeOf(const QTreeWidgetItem *item) const
{
    TNodeData node;
    if (!item)
        return node;
    const auto row = m_table.Locate(item->data(colName, k_IdRole).toInt());
    if (!row)
        return node;
    node.Id = row->Info.Id;
    node.Name = row->Info.Name;
    node.EncryptType = row->Info.EncryptType;
    node.Visible = row->Info.Visible ? 1 : 0;
    node.PasswordHash = row->Info.PasswordHash;
    node.Open = row->Open ? 1 : 0;
    node.WithRecovery = row->Info.WithRecovery ? 1 : 0;
    return node;
}

bool TFrSafes::GetSelectedSafe(TNodeData &data) const
{
    // The current item counts as the selection, so whoever wants to act on a row must make it
    // current first.
    data = NodeOf(VSTSafes->currentItem());
    return data.Id != -1;
}

QTreeWidgetItem *TFrSafes::FindItem(int safeId) const
{
    for (int i = 0; i < VSTSafes->topLevelItemCount(); ++i)
        if (VSTSafes->topLevelItem(i)->data(colName, k_IdRole).toInt() == safeId)
            return VSTSafes->topLevelItem(i);
    return nullptr;
}

// An Id that is not listed leaves the selection as it is. Called outside a fill, a move to another
// row fires OnSafeChange; reselecting the row that is already current does not.
void TFrSafes::SelectSafe(int safeId)
{
    if (QTreeWidgetItem *item = FindItem(safeId)) {
        VSTSafes->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TFrSafes::SetManageMode(bool manage)
{
    // Set first, because LayoutBottom and UpdateRowTexts both read it.
    m_manageMode = manage;
    const int *widths = manage ? k_ManageWidths : k_NavigatorWidths;
    for (int column = 0; column < k_ColumnCount; ++column)
        VSTSafes->setColumnWidth(column, widths[column]);
    btnClose->setVisible(manage);
    LayoutBottom();
    for (int i = 0; i < VSTSafes->topLevelItemCount(); ++i)
        UpdateRowTexts(VSTSafes->topLevelItem(i));
}

void TFrSafes::LayoutBottom()
{
    // A widget takes a new layout only once the old one is gone. Deleting the layout leaves the
    // buttons alive, as they are children of PlBottom; on the first call there is none and the
    // delete does nothing.
    delete PlBottom->layout();
    QBoxLayout *layout = m_manageMode ? static_cast<QBoxLayout *>(new QHBoxLayout(PlBottom))
                                      : static_cast<QBoxLayout *>(new QVBoxLayout(PlBottom));
    layout->setContentsMargins(6, 6, 6, 6);
    for (QPushButton *button : {btnCreateSafe, btnOpenSafe, btnCloseSafe, btnShowSafe})
        layout->addWidget(button);
    // The stretch pushes btnClose to the far end of the horizontal row.
    if (m_manageMode)
        layout->addStretch();
    layout->addWidget(btnClose);
}

int TFrSafes::RunPrompt(void (TFrSafes::*check)(int &), const QString &captionLabel, bool showFoundText, bool autoClose)
{
    // On the heap and watched: the prompt may outlive a frame that a refill
    // of the panels replaces, and the frame may go first.
    QPointer<TfmPassword> prompt = new TfmPassword(window());
    // The checks take no prompt argument and read the password through this member, so it must be
    // set before exec().
    m_prompt = prompt;
    if (!captionLabel.isEmpty()) {
        prompt->lbCaption->setText(captionLabel);
        prompt->lbCaption->show();
    }
    if (showFoundText)
        prompt->ShowFoundFileText();
    prompt->SetAutoClose(autoClose);
    QPointer<TFrSafes> self = this;
    // Holds the frame weakly: if the frame is destroyed while the prompt is up, the check is
    // skipped and modalResult stays untouched.
    prompt->OnCheckPassword = [self, check](int &modalResult) {
        if (self)
            ((*self).*check)(modalResult);
    };
    const int result = prompt->exec();
    // The result is taken before the delete. If the parent window has already destroyed the
    // prompt, the pointer is null and the delete does nothing.
    delete prompt;
    return result;
}

// Names no safe: the typed password decides which one opens, so no selection is needed. The panels
// are refilled only after the check accepted, that is, set the result to 1.
void TFrSafes::OpenSafeByPassword(bool refillPanels, bool showFoundText)
{
    if (RunPrompt(&TFrSafes::GetBtnModalResultSafe, QString(), showFoundText, false) == 1 && refillPanels)
        RefillPanels();
}

void TFrSafes::GetBtnModalResultSafe(int &modalResult)
{
    const int id = m_actions.OpenSafeByPassword(m_prompt->Password());
    // Negative means that no safe was opened; 0 passes as an Id. A result of 0 keeps the prompt up
    // for another try, while an Id of 7 refills the list, selects safe 7 and ends the prompt with
    // 1.
    if (id < 0) {
        m_prompt->ShowWrongPassword();
        modalResult = 0;
        return;
    }
    AfterOpening(id);
    RefreshSafesLists();
    modalResult = 1;
}

bool TFrSafes::OpenSelectedSafe(bool refillPanels)
{
    TNodeData node;
    if (!GetSelectedSafe(node))
        return false;
    // The caption names the safe, since only its own password will do here, unlike in
    // OpenSafeByPassword.
    const QString label =
        GetDesignText(QStringLiteral("ALS_SAFE_PASS")) + QStringLiteral(" \"") + node.Name + QLatin1Char('"');
    if (RunPrompt(&TFrSafes::GetBtnModalResultSelectedSafe, label, false, false) != 1)
        return false;
    if (refillPanels)
        RefillPanels();
    return true;
}

void TFrSafes::GetBtnModalResultSelectedSafe(int &modalResult)
{
    TNodeData node;
    TSafeInfo safe;
    // The safe is read from the selection again at each check, because the prompt passes nothing
    // but the result. The selection must therefore still be on the safe that the caption names.
    if (GetSelectedSafe(node)) {
        safe.Id = node.Id;
        safe.EncryptType = node.EncryptType;
        safe.WithRecovery = node.WithRecovery != 0;
    }
    if (!m_actions.OpenSelectedSafe(safe, m_prompt->Password())) {
        m_prompt->ShowWrongPassword();
        modalResult = 0;
        return;
    }
    AfterOpening(safe.Id);
    VSTSafes->setFocus();
    modalResult = 1;
}

void TFrSafes::AskPasswordForFile(const QString &fileName)
{
    // Stored for GetBtnModalResultFile, which has no parameter for it; it must be set before the
    // prompt runs.
    m_fileName = fileName;
    RunPrompt(&TFrSafes::GetBtnModalResultFile, QString(), true, true);
}

void TFrSafes::GetBtnModalResultFile(int &modalResult)
{
    int safeId = -1;
    if (!m_actions.OpenSafeForFile(m_fileName, m_prompt->Password(), safeId)) {
        m_prompt->ShowWrongPassword();
        modalResult = 0;
        return;
    }
    // The call can succeed and leave safeId at -1. The password is then accepted, but there is no
    // safe to select and the lists stay as they are.
    if (safeId >= 0) {
        AfterOpening(safeId);
        RefreshSafesLists();
    }
    modalResult = 1;
}

void TFrSafes::AfterOpening(int safeId)
{
    // Filled without the old selection, then the opened safe is selected outside the fill, so that
    // OnSafeChange reports it.
    FillSafes(false);
    SelectSafe(safeId);
}

void TFrSafes::CloseSafe(int safeId, bool refillPanels)
{
    switch (m_actions.CloseSafe(safeId)) {
    case TSafeActions::TCloseResult::NotFound:
        return;
    case TSafeActions::TCloseResult::AlreadyClosed:
        ShowMessageDlg(QStringLiteral("mess_safe_already_closed"), ApplicationTitle(), 2, nullptr, 0, 1, 1, this);
        return;
    case TSafeActions::TCloseResult::Closed:
        if (refillPanels)
            RefillPanels();
        FillSafes(false);
        // The closed safe is selected again by its Id. If it is no longer listed, no row is found
        // and nothing gets selected.
        SelectSafe(safeId);
        return;
    }
}

void TFrSafes::CloseSelectedSafe()
{
    TNodeData node;
    if (GetSelectedSafe(node))
        CloseSafe(node.Id, true);
}

void TFrSafes::CreateSafe()
{
    QPointer<TfmNewSafe> dialog = new TfmNewSafe(window());
    dialog->SetMode(TfmNewSafe::nmCreate);
    dialog->exec();
    // The dialog is watched because its parent window may destroy it during exec(); its Id then
    // counts as -1. With -1 the refill keeps the former selection, otherwise the new safe takes
    // it.
    const int id = dialog ? dialog->SafeId() : -1;
    delete dialog;
    FillSafes(true);
    if (id >= 0)
        SelectSafe(id);
}

void TFrSafes::EditSelectedSafe()
{
    TNodeData node;
    if (!GetSelectedSafe(node))
        return;
    QPointer<TfmNewSafe> dialog = new TfmNewSafe(window());
    dialog->SetSafeId(node.Id);
    dialog->SetMode(TfmNewSafe::nmEdit);
    dialog->exec();
    delete dialog;
    // This refill already restores the selection silently, so the SelectSafe after it changes
    // nothing while the row is still listed.
    FillSafes(true);
    SelectSafe(node.Id);
}

void TFrSafes::DeleteSelectedSafe()
{
    TNodeData node;
    if (!GetSelectedSafe(node))
        return;
    // Any answer but mrOk leaves the safe alone.
    if (ShowMessageDlg(QStringLiteral("mess_delete_safe"), QString(), 0, nullptr, 0, 1, 2, this) != mrOk)
        return;
    // Only who knows the password may remove a safe.
    if (!m_actions.IsSafeOpen(node.Id)) {
        OpenSelectedSafe();
        // Asks for the state itself instead of the prompt's answer: a cancelled or failed prompt
        // leaves the safe closed, and the deletion stops here.
        if (!m_actions.IsSafeOpen(node.Id))
            return;
    }
    switch (m_actions.DeleteSafe(node.Id)) {
    case TSafeActions::TDeleteResult::NotOpen:
        return;
    case TSafeActions::TDeleteResult::HasFiles:
        ShowMessageDlg(QStringLiteral("mess_delete_safe_err"), QString(), 3, nullptr, 0, 1, 1, this);
        return;
    case TSafeActions::TDeleteResult::Deleted:
        // The row is gone, so there is no selection to keep.
        FillSafes(false);
        return;
    }
}

void TFrSafes::VSTSafesColumnClick(QTreeWidgetItem *item, int column)
{
    if (!item)
        return;
    // Has to come before the switch, as the methods called there work on the current item, not on
    // the one clicked.
    VSTSafes->setCurrentItem(item);
    const TNodeData node = NodeOf(item);
    switch (column) {
    case colName:
    case colOpenClose:
        // On a closed safe both columns ask for the password. On an open one, column 1 closes it,
        // while a click on the name in column 0 only selects the row.
        if (!node.Open)
            OpenSelectedSafe();
        else if (column == colOpenClose)
            CloseSelectedSafe();
        break;
    case colEdit:
        EditSelectedSafe();
        break;
    case colDelete:
        DeleteSelectedSafe();
        break;
    default:
        break;
    }
}

void TFrSafes::VSTSafesChange()
{
    TNodeData node;
    // Updated during a fill as well; only the callback below is held back.
    btnShowSafe->setVisible(GetSelectedSafe(node) && node.Open);
    if (!m_filling && OnSafeChange)
        OnSafeChange(this);
}

void TFrSafes::pmSafesPopup()
{
    // Depends on the list having rows, not on a selection; the handlers that need a selected safe
    // check for it themselves.
    const bool any = VSTSafes->topLevelItemCount() > 0;
    for (QAction *item : {miOpen, miClose, miEdit, miDelete})
        item->setVisible(any);
    miCreate->setVisible(true);
}

bool TFrSafes::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VSTSafes->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
            // Hovering moves the keyboard focus to the list, but only in the active window, so
            // that the mouse passing over does not disturb another one.
            if (isActiveWindow() && !VSTSafes->hasFocus())
                VSTSafes->setFocus();
            SetHotCell(VSTSafes->itemAt(at), VSTSafes->columnAt(at.x()));
        } else if (event->type() == QEvent::Leave) {
            SetHotCell(nullptr, -1);
        }
    }
    // The event is only observed here and goes on to the tree, which still needs it for its own
    // handling.
    return TFrParent::eventFilter(watched, event);
}

void TFrSafes::SetHotCell(QTreeWidgetItem *item, int column)
{
    // Only columns 1 to 3 of a real row act as links. Over the name, or over empty space where the
    // item is null, the cursor stays an arrow.
    const bool action = item && column >= colOpenClose && column < k_ColumnCount;
    // The old cell is restored before the new one is marked, so at most one is underlined. The
    // name column is left out because the plain font would undo its bold one.
    if (m_hotItem && m_hotColumn >= colOpenClose) {
        m_hotItem->setFont(m_hotColumn, VSTSafes->font());
        m_hotItem->setForeground(m_hotColumn, QBrush(Qt::black));
    }
    m_hotItem = item;
    m_hotColumn = column;
    if (action) {
        QFont underlined = VSTSafes->font();
        underlined.setUnderline(true);
        item->setFont(column, underlined);
        item->setForeground(column, VSTSafes->palette().color(QPalette::Link));
    }
    VSTSafes->viewport()->setCursor(action ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TFrSafes::RefillPanels()
{
    // The host is optional; without one the frame still works, and only its own list follows a
    // change.
    if (m_host)
        m_host->RefillPanels();
}

void TFrSafes::RefreshSafesLists()
{
    if (m_host)
        m_host->RefreshSafesLists();
}

} // namespace korvane
