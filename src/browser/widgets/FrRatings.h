#pragma once

#include "browser/RatingTree.h"
#include "browser/ViewRequest.h"
#include "shared/widgets/ParentFrame.h"

#include <QList>

#include <functional>

class QDropEvent;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvane {

// The rating navigator of a browser panel: six nodes, "1" to "5" and
// "Unrated", several of which may be selected. The current node's change
// asks the panel to show the selected ratings; a node dragged onto the
// thumbnail view carries its rating.
class TfrRatings : public TFrParent
{
    Q_OBJECT

public:
    // A dragged rating carries its decimal rating in this format.
    static constexpr const char *k_RatingMimeType = "application/x-korvane-rating";
    static constexpr const char *k_TreeName = "VSTRating";

    explicit TfrRatings(QWidget *parent = nullptr);
    ~TfrRatings() override;

    void Localize() override {}

    QList<int> GetSelectedRatings() const;
    TViewRequest ViewRequest() const { return TRatingTree::BuildRequest(GetSelectedRatings()); }
    // The rating of the current node; -1 when there is none.
    int CurrentRating() const;

    // The panel takes the drops onto the tree (the node's rating, or -1 off
    // the nodes).
    using TDropHandler = std::function<void(QDropEvent *, int rating)>;
    void SetDropHandler(TDropHandler handler) { m_dropHandler = std::move(handler); }
    void VSTRatingDragDrop(QDropEvent *event, QTreeWidgetItem *target);

    QTreeWidget *VSTRating;

signals:
    void RatingSelected(const korvane::TViewRequest &request);

private:
    void VSTRatingSelectionChanged();

    TRatingTree m_tree;
    TDropHandler m_dropHandler;
};

} // namespace korvane
