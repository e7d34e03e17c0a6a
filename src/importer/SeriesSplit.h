#pragma once

#include "platform/DateTime.h"

#include <cstdint>
#include <vector>

namespace korvane {

// The series algorithms of the importer's strip on a list of picture times in
// whole milliseconds, oldest first. A series list covers the indices without
// gap or overlap, in order. Comparing whole milliseconds keeps the limits
// exact: a gap of one second is 1000, never 999.9999.
struct TSeries
{
    int First = 0;
    int Last = 0;
    bool operator==(const TSeries &) const = default;
};
using TSeriesList = std::vector<TSeries>;
using TMsTimes = std::vector<int64_t>;

namespace SeriesSplit {

constexpr int64_t k_Second = 1000;
constexpr int64_t k_Day = 86400 * k_Second;

// A picture date in whole milliseconds since the date-time origin.
int64_t ToMs(TDateTime value);

// Calendar series: a new series starts where the field that `field` names
// differs from that of the series' first picture (0 month, 1 day of week,
// 2 day of month, 3 hour, 4 half hour, 5 quarter hour, 6 minute); any other
// field gives one series.
TSeriesList SplitByCalendar(const TMsTimes &times, int field);
// Series end after gaps whose size class (one of 25 ranges from one second
// to 100000 days) is rare in this list.
TSeriesList SplitByGapHistogram(const TMsTimes &times, int minCount, int clusterMul);
// The (clusterMul div 4) * n div 100 + 1 largest gaps are cut, the first of
// equal gaps first.
TSeriesList SplitByLargestGaps(const TMsTimes &times, int minCount, int clusterMul);
// Series grown from the closest pair of free pictures while the next gap
// stays within (100 - clusterMul) div 4 times their mean gap.
TSeriesList SplitByGrowingSeries(const TMsTimes &times, int minCount, int clusterMul);
// Series shorter than minCount join a neighbour: the first the next one, the
// last the one before, any other the side across the smaller gap (the next
// one at equal gaps). A lone series stays as it is.
TSeriesList MergeShortSeries(const TSeriesList &series, const TMsTimes &times, int minCount);

// Algorithm 2 or 3 by number; any other number gives an empty list.
TSeriesList SplitSeries(const TMsTimes &times, int algorithm, int minCount, int clusterMul);

} // namespace SeriesSplit
} // namespace korvane
