#pragma once

#include "browser/DateTree.h"
#include "browser/ViewRequest.h"
#include "shared/widgets/ParentFrame.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

class TDbConnection;

// The shooting-date navigator of a browser panel: years with their numbers
// of images, months under an expanded year. The frame mirrors a TDateTree in
// its tree control; the current node's change asks the panel to show the
// selected years and months.
class TfrDateTree : public TFrParent
{
    Q_OBJECT

public:
    // On the data module's connection unless one is given (tests).
    explicit TfrDateTree(QWidget *parent = nullptr, TDbConnection *connection = nullptr);
    ~TfrDateTree() override;

    void Localize() override {}

    // The first time the years are read, later they are refreshed; either
    // way the selection is reported.
    void Reload();
    TDbStatement BuildCondition() const { return m_tree.BuildCondition(); }
    TDateTime GetSelectedDate() const { return m_tree.GetSelectedDate(); }
    TViewRequest ViewRequest() const { return m_tree.BuildRequest(); }

    TDateTree &Tree() { return m_tree; }
    QTreeWidgetItem *ItemOf(const TDateNode *node) const;

    QTreeWidget *VST;

signals:
    void DateSelected(const korvane::TViewRequest &request);

private:
    void Rebuild();
    QTreeWidgetItem *AddItem(QTreeWidgetItem *parent, TDateNode *node);
    void AddMonths(QTreeWidgetItem *yearItem);
    void SyncSelection();
    void VSTExpanding(QTreeWidgetItem *item);
    void VSTCollapsed(QTreeWidgetItem *item);
    void VSTFocusChanged(QTreeWidgetItem *current);
    void VSTSelectionChanged();
    static TDateNode *NodeOf(const QTreeWidgetItem *item);

    TDateTree m_tree;
    bool m_updating = false;
};

} // namespace korvane
