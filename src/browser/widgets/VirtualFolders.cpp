/*
 * Shows the category tree of a database in a tree control and lets the user add, rename, delete,
 * drag and re-icon categories. The model m_tree is the authority; an item keeps only its
 * category's ID, and SyncTree rebuilds the control from the model after a change. Commands go to
 * the model first, then through AfterChange or SelectCurrent to the rebuild and the signals. While
 * m_syncing is set the control's own signals are ignored, since otherwise a rebuild would act on
 * the model as if the user had clicked. Dialogs run an event loop of their own, so a command
 * checks afterwards that the frame still exists.
 */
#include "browser/widgets/VirtualFolders.h"

#include "browser/widgets/CategoryTreeWidget.h"
#include "browser/widgets/ChangeIconDlg.h"
#include "database/DataBaseHelper.h"
#include "shared/CustUtils.h"
#include "shared/widgets/EditBoxes.h"
#include "shared/widgets/img_collection.h"
#include "shared/widgets/vqz_messages.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace korvane {

namespace {

// Where a tree item keeps the ID of its category node.
constexpr int k_CategoryIdRole = Qt::UserRole;
// The tree's background, a stored colour value.
constexpr uint32_t k_TreeColor = 16510691;

// The root of the albums: a small stack of pictures.
QPixmap DrawRootPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(70, 90, 130));
    p.setBrush(QColor(236, 240, 248));
    // The half pixel offsets centre the one pixel pen on a pixel row, which keeps the outlines
    // sharp under antialiasing. The rear picture is drawn first and partly covered by the front
    // one.
    p.drawRoundedRect(QRectF(4.5, 1.5, 10, 9), 1, 1);
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRectF(1.5, 4.5, 11, 10), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 170, 225));
    p.drawRect(QRectF(3, 6, 8, 5));
    p.setBrush(QColor(90, 150, 80));
    QPainterPath hill;
    hill.moveTo(3, 11);
    hill.lineTo(6, 8);
    hill.lineTo(8, 10);
    hill.lineTo(11, 7.5);
    hill.lineTo(11, 11);
    hill.closeSubpath();
    p.drawPath(hill);
    return picture;
}

// A category without a picture of its own: a folder with a tag.
QPixmap DrawCategoryPicture()
{
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(168, 120, 30));
    p.setBrush(QColor(246, 200, 95));
    QPainterPath folder;
    folder.moveTo(1.5, 3.5);
    folder.lineTo(6, 3.5);
    folder.lineTo(7.5, 5);
    folder.lineTo(14.5, 5);
    folder.lineTo(14.5, 13.5);
    folder.lineTo(1.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
    // The front panel covers the lower part of the folder's outline, and the tag's dot goes on
    // last.
    p.setBrush(QColor(252, 226, 150));
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 80, 60));
    p.drawEllipse(QPointF(11, 10), 1.6, 1.6);
    return picture;
}

// The application's title, the caption of every message.
QString AppTitle()
{
    return ApplicationTitle();
}

} // namespace

TFrVirtualFolders::TFrVirtualFolders(QWidget *parent, TDbConnection *connection) : TFrParent(parent), m_tree(connection)
{
    setObjectName(QString());
    setFrameShape(QFrame::NoFrame);
    VST = new TCategoryTreeWidget(this);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setFrameShape(QFrame::NoFrame);
    VST->setHeaderHidden(true);
    VST->setColumnCount(1);
    VST->setRootIsDecorated(true);
    VST->setAnimated(false);
    VST->setAutoExpandDelay(700);
    // Without tracking, moves with no button held would not arrive, and eventFilter could not give
    // the tree the focus.
    VST->setMouseTracking(true);
    VST->setIconSize(QSize(16, 16));
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    VST->setSelectionMode(QAbstractItemView::SingleSelection);
    const QColor background = ColorFromTColor(k_TreeColor);
    // The selector matches by object name, so it depends on the name given to VST above.
    VST->setStyleSheet(
        QStringLiteral("QTreeWidget#VST { background: %1; color: black; border: none; }").arg(background.name()));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(VST);

    pmVFolders = new QMenu(this);
    pmVFolders->setObjectName(QStringLiteral("pmVFolders"));
    // The actions get their captions in Localize, which can run again when the language changes.
    miAddSub = pmVFolders->addAction(QIcon::fromTheme(QStringLiteral("folder-new")), QString());
    miAddSub->setObjectName(QStringLiteral("miAddSub"));
    miEdit = pmVFolders->addAction(QIcon::fromTheme(QStringLiteral("document-edit")), QString());
    miEdit->setObjectName(QStringLiteral("miEdit"));
    miDelete = pmVFolders->addAction(QIcon::fromTheme(QStringLiteral("edit-delete")), QString());
    miDelete->setObjectName(QStringLiteral("miDelete"));
    N1 = pmVFolders->addSeparator();
    miEditIcon = pmVFolders->addAction(QIcon::fromTheme(QStringLiteral("insert-image")), QString());
    miEditIcon->setObjectName(QStringLiteral("miEditIcon"));
    connect(miAddSub, &QAction::triggered, this, [this] { miAddSubClick(); });
    connect(miEdit, &QAction::triggered, this, [this] { EditCategory(3); });
    connect(miDelete, &QAction::triggered, this, [this] { EditCategory(2); });
    connect(miEditIcon, &QAction::triggered, this, [this] { miEditIconClick(); });

    connect(VST, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { VSTChange(current); });
    connect(VST, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { VSTExpanding(item); });
    connect(VST, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) { VSTCollapsed(item); });
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) { VSTContextPopup(pos); });
    connect(VST, &QTreeWidget::itemSelectionChanged, this, [this] { VSTSelectionChanged(); });
    VST->RenderData = [this](const QList<QTreeWidgetItem *> &items) { return VSTRenderOLEData(items); };
    VST->DragOver = [this](QDragMoveEvent *event, QTreeWidgetItem *target) { VSTDragOver(event, target); };
    VST->DragDrop = [this](QDropEvent *event, QTreeWidgetItem *target) { VSTDragDrop(event, target); };
    // Key events arrive at the tree and mouse moves at its viewport, so both are watched.
    VST->installEventFilter(this);
    VST->viewport()->installEventFilter(this);

    BuildImages();
    // The menu has to exist by now. The tree is still empty, so Localize skips the root's caption
    // and SyncTree supplies it. Naming the class makes it plain that a constructor runs this
    // version, not an override.
    TFrVirtualFolders::Localize();
    SyncTree();
}

TFrVirtualFolders::~TFrVirtualFolders() = default;

void TFrVirtualFolders::Localize()
{
    miAddSub->setText(GetDesignText(QStringLiteral("cap_add_category")));
    miDelete->setText(GetDesignText(QStringLiteral("ALS_DELETE")));
    miEditIcon->setText(GetDesignText(QStringLiteral("cap_changeicon")));
    miEdit->setText(GetDesignText(QStringLiteral("ALS_EDIT")));
    // The root's name is a text key and is translated; the names of other categories are shown as
    // they are.
    if (QTreeWidgetItem *root = VST->topLevelItem(0))
        root->setText(0, GetDesignText(m_tree.Root()->Name));
}

// --- the tree control over the model ---------------------------------------

TCategoryNode *TFrVirtualFolders::NodeOf(const QTreeWidgetItem *item) const
{
    // Items hold an ID instead of a pointer because the model frees nodes, for example when a
    // branch is collapsed.
    return item ? m_tree.FindById(item->data(0, k_CategoryIdRole).toInt()) : nullptr;
}

QTreeWidgetItem *TFrVirtualFolders::ItemOf(const TCategoryNode *node) const
{
    if (!node)
        return nullptr;
    // Walks over the existing items, collapsed ones included. A node whose parent has not been
    // filled has no item yet, and the result is null.
    for (QTreeWidgetItemIterator it(VST); *it; ++it)
        if ((*it)->data(0, k_CategoryIdRole).toInt() == node->ID)
            return *it;
    return nullptr;
}

QIcon TFrVirtualFolders::LargeImage(int index) const
{
    // An index outside the list falls back to entry 1, the plain category picture.
    return index >= 0 && index < m_largeImages.size() ? m_largeImages.at(index) : m_largeImages.value(1);
}

void TFrVirtualFolders::BuildImages()
{
    // The order is fixed, as a node's ImageIndex points into this list: root picture, plain
    // category picture, then the model's own pictures.
    m_largeImages.clear();
    m_largeImages.append(QIcon(DrawRootPicture()));
    m_largeImages.append(QIcon(DrawCategoryPicture()));
    for (const QImage &picture : m_tree.IconImages())
        m_largeImages.append(QIcon(QPixmap::fromImage(picture)));
}

QTreeWidgetItem *TFrVirtualFolders::MakeItem(TCategoryNode *node)
{
    auto *item = new QTreeWidgetItem;
    item->setData(0, k_CategoryIdRole, node->ID);
    item->setText(0, node->IsRoot() ? GetDesignText(node->Name) : node->Name);
    item->setIcon(0, LargeImage(node->ImageIndex));
    // A node can have children that are not loaded yet. The arrow is shown for it all the same,
    // since expanding the item is what loads them.
    item->setChildIndicatorPolicy(node->HasChildren || !node->Children.empty()
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    return item;
}

void TFrVirtualFolders::FillChildren(QTreeWidgetItem *item, TCategoryNode *node)
{
    // takeChildren hands the items over to the caller, so they have to be deleted here. Callers
    // set m_syncing around this method, because expanding items below would otherwise come back
    // through VSTExpanding.
    qDeleteAll(item->takeChildren());
    for (const auto &child : node->Children) {
        QTreeWidgetItem *childItem = MakeItem(child.get());
        // The item has to be in the tree before setExpanded, which has no effect on one that
        // belongs to no view.
        item->addChild(childItem);
        if (child->Expanded) {
            FillChildren(childItem, child.get());
            childItem->setExpanded(true);
        }
    }
    // Set again because loading may have shown that there are no children after all, and then the
    // arrow goes.
    item->setChildIndicatorPolicy(node->HasChildren || !node->Children.empty()
                                      ? QTreeWidgetItem::ShowIndicator
                                      : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// The control is rebuilt from the model after every change: a category
// tree is small, and the model alone knows which nodes exist.
void TFrVirtualFolders::SyncTree()
{
    // The earlier value is restored at the end, so a call from code that is already syncing does
    // not unmute the handlers too soon.
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // Pictures the model took on since the list was made.
    if (m_largeImages.size() != TCategoryTree::k_FirstIconIndex + m_tree.IconImages().size())
        BuildImages();
    // Deletes every item, so item pointers held by a caller are invalid after this.
    VST->clear();
    QTreeWidgetItem *root = MakeItem(m_tree.Root());
    // Added before it is filled, as expanding needs an item that is already in the control.
    VST->addTopLevelItem(root);
    if (m_tree.Root()->Expanded) {
        FillChildren(root, m_tree.Root());
        root->setExpanded(true);
    }
    // Making the item current also selects it. The handlers are muted, so the model is not told
    // about its own current node.
    if (QTreeWidgetItem *current = ItemOf(m_tree.Current())) {
        VST->setCurrentItem(current);
        VST->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    }
    // A multiple selection does not survive a rebuild; only the current category remains in the
    // order.
    m_selectionOrder.clear();
    if (NodeOf(VST->currentItem()))
        m_selectionOrder.append(NodeOf(VST->currentItem())->ID);
    m_syncing = wasSyncing;
}

void TFrVirtualFolders::SelectCurrent(bool announce)
{
    SyncTree();
    // Without announce the model is not asked at all. With it, the signal goes out only if
    // NodeChanged returns true.
    if (announce && m_tree.NodeChanged(m_tree.Current()))
        emit OnCategoryChange(this);
}

QList<int> TFrVirtualFolders::SelectedIds() const
{
    return m_selectionOrder;
}

void TFrVirtualFolders::SetMultiSelect(bool multi)
{
    VST->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TFrVirtualFolders::Reload()
{
    // A path can still be compared after the reload, whatever became of the node objects.
    const QString before = CurrentPath();
    m_tree.Reload();
    // The current category may have gone with a change made elsewhere.
    SelectCurrent(CurrentPath() != before);
}

void TFrVirtualFolders::SelectPath(const QString &path)
{
    // An empty path leaves everything as it is. Any other path is reported, even when it was
    // already the current one.
    if (path.isEmpty())
        return;
    m_tree.SelectPath(path);
    SyncTree();
    emit OnCategoryChange(this);
}

// --- tree handlers ------------------------------------------------------------

void TFrVirtualFolders::VSTChange(QTreeWidgetItem *current)
{
    if (m_syncing)
        return;
    if (m_tree.NodeChanged(NodeOf(current)))
        emit OnCategoryChange(this);
}

void TFrVirtualFolders::VSTSelectionChanged()
{
    if (m_syncing)
        return;
    // Keeps the IDs in the order in which they were picked, while the iterator delivers them in
    // tree order. With 5, 9 remembered and 2, 9 now selected, 5 is dropped and 2 is appended,
    // giving 9, 2. Several picked in one step follow tree order.
    QList<int> selected;
    for (QTreeWidgetItemIterator it(VST, QTreeWidgetItemIterator::Selected); *it; ++it)
        if (const TCategoryNode *node = NodeOf(*it))
            selected.append(node->ID);
    m_selectionOrder.removeIf([&selected](int id) { return !selected.contains(id); });
    for (const int id : selected)
        if (!m_selectionOrder.contains(id))
            m_selectionOrder.append(id);
}

void TFrVirtualFolders::VSTExpanding(QTreeWidgetItem *item)
{
    if (m_syncing)
        return;
    TCategoryNode *node = NodeOf(item);
    if (!node)
        return;
    // The model loads the children first, then the items are made from them. Filling can expand
    // nested items, hence the muting.
    m_tree.Expand(node);
    m_syncing = true;
    FillChildren(item, node);
    m_syncing = false;
}

void TFrVirtualFolders::VSTCollapsed(QTreeWidgetItem *item)
{
    if (m_syncing)
        return;
    TCategoryNode *node = NodeOf(item);
    if (!node)
        return;
    // Only compared later, never followed: the node may be freed by the collapse.
    const TCategoryNode *before = m_tree.Current();
    m_tree.Collapse(node);
    // The items of freed nodes are removed. Deleting them can move the control's current item, and
    // that must not reach the model as a choice by the user.
    m_syncing = true;
    FillChildren(item, node);
    m_syncing = false;
    // The current category was among the freed children.
    if (m_tree.Current() != before)
        SelectCurrent(true);
}

void TFrVirtualFolders::VSTContextPopup(const QPoint &pos)
{
    QTreeWidgetItem *item = VST->itemAt(pos);
    if (!item)
        return;
    // The menu commands work on the current category, so the item under the pointer becomes
    // current first. The model follows through VSTChange. Empty space gets no menu.
    VST->setCurrentItem(item);
    pmVFolders->popup(VST->viewport()->mapToGlobal(pos));
}

bool TFrVirtualFolders::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VST && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // Going through the action means that a disabled Delete command also disables the key.
        miDelete->trigger();
        return true;
    }
    // Pointing into the tree gives it the keyboard, so Delete reaches it.
    if (watched == VST->viewport() && event->type() == QEvent::MouseMove && !VST->hasFocus() &&
        VST->focusPolicy() != Qt::NoFocus && VST->isEnabled() && VST->isVisible())
        VST->setFocus(Qt::MouseFocusReason);
    return TFrParent::eventFilter(watched, event);
}

// --- commands -----------------------------------------------------------------

void TFrVirtualFolders::ShowError(const QString &key)
{
    // An empty key means there is nothing to tell.
    if (!key.isEmpty())
        ShowMessageDlg(key, AppTitle(), 3, nullptr, 0, 1, 1, this);
}

void TFrVirtualFolders::AfterChange(const TCategoryEditResult &result, bool announce)
{
    // The message is shown whether or not the change was made; tree and listeners are updated only
    // if it was.
    ShowError(result.MessageKey);
    if (!result.Done)
        return;
    SelectCurrent(announce);
    emit CategoriesChanged();
}

void TFrVirtualFolders::EditCategory(int mode)
{
    // 0 and 1 both add and are passed on to the model, 2 deletes, 3 renames, and other values do
    // nothing.
    switch (mode) {
    case 0:
    case 1:
        AddCategory(mode);
        break;
    case 2:
        DeleteCategory();
        break;
    case 3:
        RenameCategory();
        break;
    default:
        break;
    }
}

void TFrVirtualFolders::miAddSubClick()
{
    EditCategory(1);
    VST->setFocus();
}

void TFrVirtualFolders::AddCategory(int mode)
{
    // The frame may be destroyed while the box is open. The pointer is null then, and m_tree must
    // not be touched.
    QPointer<TFrVirtualFolders> self(this);
    QString name;
    if (ShowEditBox(GetDesignText(QStringLiteral("cap_create_category")), name, this) != mrOk || !self)
        return;
    // Announced only when adding made another node current.
    const TCategoryNode *before = m_tree.Current();
    const TCategoryEditResult result = m_tree.AddCategory(mode, name);
    AfterChange(result, m_tree.Current() != before);
}

void TFrVirtualFolders::DeleteCategory()
{
    QTreeWidgetItem *item = VST->currentItem();
    TCategoryNode *node = NodeOf(item);
    // The current item need not be selected: with multiple selection it can be deselected with
    // Ctrl. Nothing is deleted in that case.
    if (!node || !item->isSelected())
        return;
    // Checked before asking, so the user is not made to confirm something the model refuses.
    const QString refusal = m_tree.DeleteRefusal(node);
    if (!refusal.isEmpty()) {
        ShowError(refusal);
        return;
    }
    QPointer<TFrVirtualFolders> self(this);
    const QString question = GetDesignText(QStringLiteral("mess_delete_question")) + QStringLiteral(":\n") + node->Name;
    if (ShowMessageDlg(question, AppTitle(), 1, nullptr, 0, 1, 2, this) != mrOk || !self)
        return;
    AfterChange(m_tree.DeleteCategory(node), true);
}

void TFrVirtualFolders::RenameCategory()
{
    TCategoryNode *node = m_tree.Current();
    // The root stays as it is, since its name is a text key and not a user's name.
    if (!node || node->IsRoot())
        return;
    QPointer<TFrVirtualFolders> self(this);
    // The box starts with the present name and writes the new one into the same variable.
    QString name = node->Name;
    if (ShowEditBox(GetDesignText(QStringLiteral("cap_edit_category")), name, this) != mrOk || !self)
        return;
    // The same category stays current, so only CategoriesChanged is sent.
    AfterChange(m_tree.RenameCategory(node, name), false);
}

void TFrVirtualFolders::miEditIconClick()
{
    // The dialog is a child of this frame. If the frame is destroyed during exec, the dialog goes
    // with it, so a null pointer here also means that this object is gone.
    QPointer<TChangeIcon> dialog = new TChangeIcon(this);
    const int result = dialog->exec();
    if (!dialog)
        return;
    // Copied out before the dialog is deleted.
    const QString fileName = dialog->FileName;
    delete dialog;
    if (result != QDialog::Accepted || fileName.isEmpty())
        return;
    if (!m_tree.ChangeCategoryIcon(fileName))
        return;
    // Brings the new picture into the items; the current category has not changed, so no signal is
    // sent.
    SyncTree();
}

// --- drag and drop ------------------------------------------------------------

QMimeData *TFrVirtualFolders::VSTRenderOLEData(const QList<QTreeWidgetItem *> &items) const
{
    // Only the first item is carried, and the root not at all.
    const TCategoryNode *node = items.isEmpty() ? nullptr : NodeOf(items.first());
    if (!node || node->IsRoot())
        return nullptr;
    auto *data = new QMimeData;
    // The ID travels as decimal text: category 42 becomes "42", which the drop handlers turn back
    // with toInt.
    data->setData(QString::fromLatin1(k_CategoryMimeType), QByteArray::number(node->ID));
    return data;
}

void TFrVirtualFolders::VSTDragOver(QDragMoveEvent *event, QTreeWidgetItem *target)
{
    const TCategoryNode *node = NodeOf(target);
    // Null when the drag comes from another program, so it is tested before its name is read.
    const QObject *source = event->source();
    const bool refused = !node || (source && source->objectName() == QLatin1String(k_RatingTreeName)) ||
                         // A node of a tree onto the current node of this one: onto itself.
                         (qobject_cast<const QTreeWidget *>(source) && target == VST->currentItem());
    if (refused) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    const QString format = QString::fromLatin1(k_CategoryMimeType);
    // A dragged category is checked against the target and moves, or copies with Ctrl. Anything
    // else is taken as a copy.
    if (data->hasFormat(format)) {
        if (!m_tree.CanDropCategory(data->data(format).toInt(), node->ID)) {
            event->ignore();
            return;
        }
        event->setDropAction(event->modifiers().testFlag(Qt::ControlModifier) ? Qt::CopyAction : Qt::MoveAction);
    } else {
        event->setDropAction(Qt::CopyAction);
    }
    event->accept();
}

void TFrVirtualFolders::VSTDragDrop(QDropEvent *event, QTreeWidgetItem *target)
{
    TCategoryNode *node = NodeOf(target);
    if (!node) {
        event->ignore();
        return;
    }
    const QMimeData *data = event->mimeData();
    const QString format = QString::fromLatin1(k_CategoryMimeType);
    // Checked again here, so that the drop does not rely on the last move event.
    if (data->hasFormat(format) && !m_tree.CanDropCategory(data->data(format).toInt(), node->ID)) {
        event->ignore();
        return;
    }
    // A handler takes over completely, including accepting the event. What follows runs only
    // without one.
    if (m_dropHandler) {
        m_dropHandler(event, node);
        return;
    }
    QStringList files;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    m_tree.AddFilesToCategory(files, node);
    event->acceptProposedAction();
    VST->clearSelection();
    // The target becomes the current category. SelectCurrent then rebuilds the control, which
    // deletes the item passed in as target, so that item must not be used afterwards.
    m_tree.SetCurrent(node);
    SelectCurrent(true);
}

} // namespace korvane
