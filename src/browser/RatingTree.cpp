/*
 * Sets up the six fixed rating nodes and turns a selection of them into a view request. Selected
 * rows go through RatingsAt to become ratings, and BuildRequest makes the key and the bound SQL
 * from those.
 */
#include "browser/RatingTree.h"

#include <algorithm>

namespace korvane {

TRatingTree::TRatingTree()
{
    // Positions 0 to 4 hold ratings 1 to 5; rating 0 takes the last row.
    for (int position = 0; position < 5; ++position)
        m_nodes[size_t(position)] = {position + 1, position, QString::number(position + 1)};
    m_nodes[5] = {0, 5, QStringLiteral("Unrated")};
}

int TRatingTree::ImageIndex(const TRatingNode &node)
{
    // Rating 1 at position 0 gets picture 7, rating 5 gets 11.
    return node.Rating == 0 ? k_UnratedImage : node.Position + k_FirstRatingImage;
}

QList<int> TRatingTree::RatingsAt(const QList<int> &positions) const
{
    QList<int> sorted = positions;
    std::sort(sorted.begin(), sorted.end());
    // unique removes only neighbouring duplicates, so the sort must come first.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    QList<int> ratings;
    for (int position : sorted)
        if (position >= 0 && position < k_NodeCount)
            ratings.append(m_nodes[size_t(position)].Rating);
    return ratings;
}

TViewRequest TRatingTree::BuildRequest(const QList<int> &ratings)
{
    TViewRequest request;
    request.Source = TViewRequest::vsRating;
    QStringList keys;
    std::string condition;
    for (qsizetype i = 0; i < ratings.size(); ++i) {
        keys.append(QString::number(ratings[i]));
        const std::string name = ":RATING" + std::to_string(i);
        // Ratings 1 and 5 give "RATING = :RATING0 OR RATING = :RATING1" and the key "1,5".
        condition += (i == 0 ? "" : " OR ") + std::string("RATING = ") + name;
        request.Statement.Params.push_back({name, ratings[i]});
    }
    request.Key = keys.join(QLatin1Char(','));
    // With nothing selected the view is empty rather than every row.
    if (!condition.empty())
        request.Statement.Sql = "SELECT * FROM ARCHIV WHERE (" + condition + ") order by ID";
    return request;
}

} // namespace korvane
