#pragma once

#include "database/DbValue.h"

#include <QString>

namespace korvane {

// What a navigator asks its browser panel to show: the view source, the view
// key the panel keeps, and the statement its fill reads the rows with. An
// empty statement means an empty view (nothing selected, nothing to search).
struct TViewRequest
{
    // The panel's view sources of the three statement navigators.
    enum TSource : int { vsRating = 3, vsSearch = 4, vsDate = 5 };

    int Source = vsRating;
    QString Key;
    TDbStatement Statement;

    bool IsEmpty() const { return Statement.Sql.empty(); }
};

} // namespace korvane
