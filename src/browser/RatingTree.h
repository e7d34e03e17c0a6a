#pragma once

#include "browser/ViewRequest.h"

#include <QList>
#include <QString>

#include <array>

namespace korvane {

// One node of the rating navigator.
struct TRatingNode
{
    int Rating = 0;   // 1 to 5, 0 for unrated
    int Position = 0; // 0 to 5, the node's row
    QString Caption;
};

// The rating navigator without widgets: its six fixed nodes ("1" to "5",
// then "Unrated") and the view of a selection of them.
class TRatingTree
{
public:
    static constexpr int k_NodeCount = 6;
    // Pictures of the navigators' image list.
    static constexpr int k_UnratedImage = 6;
    static constexpr int k_FirstRatingImage = 7;

    TRatingTree();

    const std::array<TRatingNode, k_NodeCount> &Nodes() const { return m_nodes; }
    static int ImageIndex(const TRatingNode &node);

    // The ratings of the selected positions, in tree order.
    QList<int> RatingsAt(const QList<int> &positions) const;

    // The rows of any of the ratings, by id; the key is the ratings in
    // decimal joined by ",". No rating gives an empty statement.
    static TViewRequest BuildRequest(const QList<int> &ratings);

private:
    std::array<TRatingNode, k_NodeCount> m_nodes;
};

} // namespace korvane
