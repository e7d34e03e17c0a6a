/*
 * Shows a TDateTree model in a tree control and reports the selected years and months to the
 * panel. Items carry plain pointers to model nodes, so the control has to be rebuilt after the
 * model is reloaded. The user's actions arrive in the VST handlers, which bring the model up to
 * date and, where the selection has changed, emit DateSelected with a request built from it. While
 * the code changes the control itself, m_updating makes those handlers ignore the signals this
 * raises.
 */
#include "browser/widgets/FrDateTree.h"
#include "shared/widgets/WaitCursor.h"

#include "browser/widgets/NavigatorPictures.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int k_NodeHeight = 24;

// Takes the keyboard when the mouse comes over it, so that the wheel
// scrolls it.
class TDateTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (focusPolicy() != Qt::NoFocus && !hasFocus())
            setFocus(Qt::MouseFocusReason);
        QTreeWidget::mouseMoveEvent(event);
    }
};

} // namespace

TfrDateTree::TfrDateTree(QWidget *parent, TDbConnection *connection) : TFrParent(parent), m_tree(connection)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    VST = new TDateTreeWidget(this);
    VST->setObjectName(QStringLiteral("VST"));
    VST->setHeaderHidden(true);
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST->setIconSize(QSize(16, 16));
    // Without tracking, move events come only while a button is held, and hovering would not take
    // the keyboard.
    VST->setMouseTracking(true);
    layout->addWidget(VST);
    connect(VST, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) { VSTExpanding(item); });
    connect(VST, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) { VSTCollapsed(item); });
    // The view follows the selection once it is settled: a mouse click moves
    // the current node before it replaces the selection, so selecting and
    // reporting at the current-node change would add the previous selection.
    connect(VST, &QTreeWidget::itemSelectionChanged, this, [this] { VSTSelectionChanged(); });
    connect(VST, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { VSTFocusChanged(current); });
    TfrDateTree::Localize();
}

TfrDateTree::~TfrDateTree() = default;

TDateNode *TfrDateTree::NodeOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<TDateNode *>(item->data(0, Qt::UserRole).value<void *>()) : nullptr;
}

// Walks the whole control and compares node pointers. The result is null for a month whose year is
// collapsed, because it has no item then.
QTreeWidgetItem *TfrDateTree::ItemOf(const TDateNode *node) const
{
    for (QTreeWidgetItemIterator it(VST); *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

void TfrDateTree::Reload()
{
    {
        TWaitCursor wait;
        m_tree.Reload();
    }
    Rebuild();
    emit DateSelected(ViewRequest());
}

QTreeWidgetItem *TfrDateTree::AddItem(QTreeWidgetItem *parent, TDateNode *node)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(VST);
    item->setText(0, node->Caption);
    item->setIcon(0, NavigatorPicture(node->IsYear() ? TDateTree::k_YearImage : TDateTree::k_MonthImage));
    item->setForeground(0, Qt::black);
    item->setSizeHint(0, QSize(0, k_NodeHeight));
    // The item does not own its node; NodeOf reads this pointer back.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(node)));
    // Months are added only on expansion, so a year needs its arrow while it still has no child
    // items.
    if (node->IsYear())
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    item->setSelected(node->Selected);
    return item;
}

void TfrDateTree::AddMonths(QTreeWidgetItem *yearItem)
{
    for (const auto &month : NodeOf(yearItem)->Children)
        AddItem(yearItem, month.get());
}

// The control is made again from the model: a refresh can add and remove
// years anywhere.
void TfrDateTree::Rebuild()
{
    // Set before the clear: the old items may point to nodes that the reload has dropped, and a
    // handler running now would follow them.
    m_updating = true;
    VST->clear();
    for (const auto &year : m_tree.Years()) {
        QTreeWidgetItem *item = AddItem(nullptr, year.get());
        if (year->Expanded) {
            AddMonths(item);
            item->setExpanded(true);
        }
    }
    // The Current flag alone moves the current item without selecting it, so the selection
    // restored from the nodes stays intact.
    if (QTreeWidgetItem *current = ItemOf(m_tree.Current()))
        VST->setCurrentItem(current, 0, QItemSelectionModel::Current);
    m_updating = false;
}

void TfrDateTree::SyncSelection()
{
    if (m_updating)
        return;
    // Copies the control's selection into the model, which is what ViewRequest reads; it must
    // therefore run before DateSelected is emitted.
    for (QTreeWidgetItemIterator it(VST); *it; ++it)
        m_tree.SetSelected(NodeOf(*it), (*it)->isSelected());
}

void TfrDateTree::VSTExpanding(QTreeWidgetItem *item)
{
    TDateNode *year = NodeOf(item);
    // A year the model already holds as expanded has its month items, and adding them again would
    // double them.
    if (m_updating || !year || !year->IsYear() || year->Expanded)
        return;
    m_updating = true;
    {
        TWaitCursor wait;
        m_tree.Expand(year);
    }
    AddMonths(item);
    m_updating = false;
}

void TfrDateTree::VSTCollapsed(QTreeWidgetItem *item)
{
    TDateNode *year = NodeOf(item);
    if (m_updating || !year || !year->IsYear())
        return;
    // Read before the model collapses the year, which may move its current node.
    const bool currentGoes = m_tree.Current() && m_tree.Current()->Parent == year;
    m_updating = true;
    m_tree.Collapse(year);
    // The month items are deleted and made afresh at the next expansion.
    qDeleteAll(item->takeChildren());
    item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    // When the current month disappears, its year takes over as current and selected.
    if (currentGoes) {
        VST->setCurrentItem(item, 0, QItemSelectionModel::Current);
        item->setSelected(true);
    }
    m_updating = false;
    // This waits until m_updating is off, because SyncSelection returns at once while it is set.
    if (currentGoes) {
        SyncSelection();
        emit DateSelected(ViewRequest());
    }
}

void TfrDateTree::VSTFocusChanged(QTreeWidgetItem *current)
{
    if (m_updating)
        return;
    // The control's selection stays the one that counts.
    m_tree.SetCurrent(NodeOf(current));
    SyncSelection();
}

void TfrDateTree::VSTSelectionChanged()
{
    if (m_updating)
        return;
    SyncSelection();
    emit DateSelected(ViewRequest());
}

} // namespace korvane
