#include "importer/SeriesSplit.h"

#include <QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace korvane::SeriesSplit {

namespace {

int64_t Gap(const TMsTimes &times, int a, int b)
{
    const int64_t d = times[size_t(b)] - times[size_t(a)];
    return d < 0 ? -d : d;
}

struct TCalendarFields
{
    int Month = 0;
    int DayOfWeek = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
};

TCalendarFields Decode(int64_t ms)
{
    // Floor division keeps dates before the origin on their own day.
    int64_t day = ms / k_Day;
    int64_t inDay = ms % k_Day;
    if (inDay < 0) {
        inDay += k_Day;
        --day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    TCalendarFields fields;
    fields.Month = date.month();
    fields.DayOfWeek = date.dayOfWeek();
    fields.Day = date.day();
    fields.Hour = int(inDay / (3600 * k_Second));
    fields.Minute = int(inDay / (60 * k_Second) % 60);
    return fields;
}

bool StartsNewSeries(const TCalendarFields &ref, const TCalendarFields &cur, int field)
{
    switch (field) {
    case 0:
        return cur.Month != ref.Month;
    case 1:
        return cur.DayOfWeek != ref.DayOfWeek;
    case 2:
        return cur.Day != ref.Day;
    case 3:
        return cur.Hour != ref.Hour;
    case 4:
        return cur.Hour != ref.Hour || cur.Minute / 30 != ref.Minute / 30;
    case 5:
        return cur.Hour != ref.Hour || cur.Minute / 15 != ref.Minute / 15;
    case 6:
        return cur.Minute != ref.Minute;
    default:
        return false;
    }
}

TSeriesList SeriesFromCuts(const std::vector<int> &cuts, int n)
{
    TSeriesList result;
    int lastCut = -1;
    for (int cut : cuts) {
        result.push_back({lastCut + 1, cut});
        lastCut = cut;
    }
    if (lastCut < n - 1)
        result.push_back({lastCut + 1, n - 1});
    return result;
}

// The free pairs of pictures for the growing series: pair j joins pictures
// j and j + 1 and stays active while both are free. The tree answers the
// seed search in logarithmic time instead of a pass over every pair.
class TPairTree
{
public:
    static constexpr int64_t k_None = std::numeric_limits<int64_t>::max();

    explicit TPairTree(std::vector<int64_t> gaps) : m_gaps(std::move(gaps)), m_size(int(m_gaps.size()))
    {
        if (m_size > 0) {
            m_nodes.resize(4 * size_t(m_size));
            Build(1, 0, m_size - 1);
        }
    }

    int FirstActive() const { return m_size > 0 ? FirstActive(1, 0, m_size - 1) : -1; }

    // The smallest active gap above one second at or after `from` and its
    // first index (-1 when none).
    std::pair<int64_t, int> MinLongFrom(int from) const
    {
        std::pair<int64_t, int> best{k_None, -1};
        if (from < m_size)
            MinLongFrom(1, 0, m_size - 1, from, best);
        return best;
    }

    // The last active pair at or after `from` whose gap is below `bound`.
    int LastBelow(int from, int64_t bound) const
    {
        return from < m_size ? LastBelow(1, 0, m_size - 1, from, bound) : -1;
    }

    void Deactivate(int first, int last)
    {
        first = std::max(first, 0);
        last = std::min(last, m_size - 1);
        for (int j = first; j <= last; ++j)
            Deactivate(1, 0, m_size - 1, j);
    }

private:
    struct Node
    {
        int Active = 0;
        int64_t MinAll = k_None;
        int64_t MinLong = k_None;
        int MinLongAt = -1;
    };

    void Pull(int node)
    {
        const Node &l = m_nodes[2 * size_t(node)];
        const Node &r = m_nodes[2 * size_t(node) + 1];
        Node &n = m_nodes[size_t(node)];
        n.Active = l.Active + r.Active;
        n.MinAll = std::min(l.MinAll, r.MinAll);
        // The left side wins ties: the first of equal gaps lowers the best value.
        if (r.MinLong < l.MinLong) {
            n.MinLong = r.MinLong;
            n.MinLongAt = r.MinLongAt;
        } else {
            n.MinLong = l.MinLong;
            n.MinLongAt = l.MinLongAt;
        }
    }

    void SetLeaf(int node, int j, bool active)
    {
        Node &n = m_nodes[size_t(node)];
        const int64_t g = m_gaps[size_t(j)];
        n.Active = active ? 1 : 0;
        n.MinAll = active ? g : k_None;
        const bool isLong = active && g > k_Second;
        n.MinLong = isLong ? g : k_None;
        n.MinLongAt = isLong ? j : -1;
    }

    void Build(int node, int lo, int hi)
    {
        if (lo == hi) {
            SetLeaf(node, lo, true);
            return;
        }
        const int mid = (lo + hi) / 2;
        Build(2 * node, lo, mid);
        Build(2 * node + 1, mid + 1, hi);
        Pull(node);
    }

    void Deactivate(int node, int lo, int hi, int j)
    {
        if (lo == hi) {
            SetLeaf(node, lo, false);
            return;
        }
        const int mid = (lo + hi) / 2;
        if (j <= mid)
            Deactivate(2 * node, lo, mid, j);
        else
            Deactivate(2 * node + 1, mid + 1, hi, j);
        Pull(node);
    }

    int FirstActive(int node, int lo, int hi) const
    {
        if (m_nodes[size_t(node)].Active == 0)
            return -1;
        if (lo == hi)
            return lo;
        const int mid = (lo + hi) / 2;
        const int left = FirstActive(2 * node, lo, mid);
        return left >= 0 ? left : FirstActive(2 * node + 1, mid + 1, hi);
    }

    void MinLongFrom(int node, int lo, int hi, int from, std::pair<int64_t, int> &best) const
    {
        const Node &n = m_nodes[size_t(node)];
        if (hi < from || n.MinLong >= best.first)
            return;
        if (lo >= from) {
            best = {n.MinLong, n.MinLongAt};
            return;
        }
        const int mid = (lo + hi) / 2;
        MinLongFrom(2 * node, lo, mid, from, best);
        MinLongFrom(2 * node + 1, mid + 1, hi, from, best);
    }

    int LastBelow(int node, int lo, int hi, int from, int64_t bound) const
    {
        if (hi < from || m_nodes[size_t(node)].MinAll >= bound)
            return -1;
        if (lo == hi)
            return lo;
        const int mid = (lo + hi) / 2;
        const int right = LastBelow(2 * node + 1, mid + 1, hi, from, bound);
        return right >= 0 ? right : LastBelow(2 * node, lo, mid, from, bound);
    }

    std::vector<int64_t> m_gaps;
    int m_size = 0;
    std::vector<Node> m_nodes;
};

} // namespace

int64_t ToMs(TDateTime value)
{
    return std::llround(value * double(k_Day));
}

TSeriesList SplitByCalendar(const TMsTimes &times, int field)
{
    TSeriesList result;
    const int n = int(times.size());
    if (n == 0)
        return result;
    TCalendarFields ref = Decode(times[0]);
    int start = 0;
    for (int i = 1; i < n; ++i) {
        const TCalendarFields cur = Decode(times[size_t(i)]);
        if (StartsNewSeries(ref, cur, field)) {
            result.push_back({start, i - 1});
            start = i;
            ref = cur;
        }
    }
    result.push_back({start, n - 1});
    return result;
}

TSeriesList SplitByGapHistogram(const TMsTimes &times, int minCount, int clusterMul)
{
    const int n = int(times.size());
    if (n == 0)
        return {};
    if (n < minCount)
        return {{0, n - 1}};
    constexpr int64_t s = k_Second, m = 60 * s, h = 60 * m, d = k_Day;
    static constexpr std::array<int64_t, 26> bounds{
        0,     1 * s,  5 * s, 10 * s, 15 * s, 30 * s, 1 * m,  5 * m,  10 * m, 15 * m, 30 * m,  1 * h,   3 * h,
        6 * h, 12 * h, 1 * d, 2 * d,  5 * d,  7 * d,  10 * d, 15 * d, 30 * d, 90 * d, 180 * d, 365 * d, 100000 * d};
    // Gaps in no range (100000 days or more) count as the first range when
    // the cuts are made but are not counted themselves.
    auto bucketOf = [&](int64_t gap) {
        const auto above = std::upper_bound(bounds.begin(), bounds.end(), gap);
        const int k = int(above - bounds.begin()) - 1;
        return k >= 0 && k < int(bounds.size()) - 1 ? k : -1;
    };
    std::array<int, 25> counts{};
    std::vector<int> buckets(size_t(n), 0);
    for (int i = 0; i + 1 < n; ++i) {
        const int k = bucketOf(Gap(times, i, i + 1));
        if (k >= 0)
            ++counts[size_t(k)];
        buckets[size_t(i)] = std::max(k, 0);
    }
    // Round half to even, as the rest of the system rounds.
    const double threshold = std::nearbyint(clusterMul * 0.0025 * n);
    std::vector<int> cuts;
    for (int i = 0; i < n; ++i)
        if (counts[size_t(buckets[size_t(i)])] <= threshold)
            cuts.push_back(i);
    return MergeShortSeries(SeriesFromCuts(cuts, n), times, minCount);
}

TSeriesList SplitByLargestGaps(const TMsTimes &times, int minCount, int clusterMul)
{
    const int n = int(times.size());
    if (n == 0)
        return {};
    if (n < minCount)
        return {{0, n - 1}};
    // A negative tuning number asks for no cut at all.
    const int wanted = std::max((clusterMul / 4) * n / 100 + 1, 0);
    std::vector<int> order(size_t(n - 1));
    std::iota(order.begin(), order.end(), 0);
    // Cutting the largest uncut gap one at a time, the first of equal gaps
    // first, cuts exactly the gaps that lead this order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return Gap(times, a, a + 1) > Gap(times, b, b + 1); });
    if (size_t(wanted) < order.size())
        order.resize(size_t(wanted));
    std::sort(order.begin(), order.end());
    return MergeShortSeries(SeriesFromCuts(order, n), times, minCount);
}

TSeriesList SplitByGrowingSeries(const TMsTimes &times, int minCount, int clusterMul)
{
    const int n = int(times.size());
    if (n == 0 || n < minCount)
        return {};
    const int wholeFactor = (100 - clusterMul) / 4; // truncated on purpose: whole steps only
    const double factor = wholeFactor;
    std::vector<int64_t> gaps;
    for (int i = 0; i + 1 < n; ++i)
        gaps.push_back(Gap(times, i, i + 1));
    TPairTree pairs(gaps);
    std::vector<bool> used(size_t(n), false);
    TSeriesList result;

    for (;;) {
        // The seed scan, pair by pair, keeps the last pair whose gap is below
        // the running best, and only gaps above one second lower that best.
        // So the best ends as the smaller of the first free gap and the least
        // longer gap after it, reached at that gap's first occurrence; the
        // seed is the last pair after that point below the best, else that
        // point itself.
        const int first = pairs.FirstActive();
        if (first < 0)
            break;
        int64_t best = gaps[size_t(first)];
        int reached = first;
        const auto [longest, longAt] = pairs.MinLongFrom(first + 1);
        if (longAt >= 0 && longest < best) {
            best = longest;
            reached = longAt;
        }
        const int later = pairs.LastBelow(reached + 1, best);
        const int seed = later >= 0 ? later : reached;

        double mean = double(best);
        int count = 1;
        auto absorb = [&](int64_t gap) {
            if (gap > k_Second) {
                mean = (double(gap) + mean * count) / (count + 1);
                ++count;
            }
        };
        int s = seed;
        int p = seed + 1;
        while (p < n - 1) {
            if (double(gaps[size_t(p)]) > factor * mean)
                break;
            absorb(gaps[size_t(p - 1)]);
            if (used[size_t(p) + 1])
                break;
            ++p;
        }
        while (s > 0) {
            const int64_t gap = gaps[size_t(s - 1)];
            if (double(gap) > factor * mean)
                break;
            absorb(gap);
            if (used[size_t(s - 1)])
                break;
            --s;
        }
        result.push_back({s, p});
        for (int i = s; i <= p; ++i)
            used[size_t(i)] = true;
        pairs.Deactivate(s - 1, p);
    }
    for (int i = 0; i < n; ++i)
        if (!used[size_t(i)])
            result.push_back({i, i});
    std::sort(result.begin(), result.end(), [](const TSeries &a, const TSeries &b) { return a.First < b.First; });
    return MergeShortSeries(result, times, minCount);
}

TSeriesList MergeShortSeries(const TSeriesList &series, const TMsTimes &times, int minCount)
{
    // A linked list, so that each merge costs the same however long the list.
    const int count = int(series.size());
    TSeriesList work = series;
    std::vector<int> prev(static_cast<size_t>(count)), next(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        prev[size_t(i)] = i - 1;
        next[size_t(i)] = i + 1 < count ? i + 1 : -1;
    }
    auto unlink = [&](int i) {
        const int p = prev[size_t(i)], q = next[size_t(i)];
        if (p >= 0)
            next[size_t(p)] = q;
        if (q >= 0)
            prev[size_t(q)] = p;
    };
    int head = count > 0 ? 0 : -1;
    int i = head;
    while (i >= 0) {
        TSeries &cur = work[size_t(i)];
        const int p = prev[size_t(i)], q = next[size_t(i)];
        if (cur.Last - cur.First + 1 >= minCount || (p < 0 && q < 0)) {
            i = q;
            continue;
        }
        bool withNext;
        if (p < 0)
            withNext = true;
        else if (q < 0)
            withNext = false;
        else
            withNext = Gap(times, work[size_t(p)].Last, cur.First) >= Gap(times, cur.Last, work[size_t(q)].First);
        if (withNext) {
            cur.Last = work[size_t(q)].Last;
            unlink(q);
        } else {
            work[size_t(p)].Last = cur.Last;
            unlink(i);
            i = q;
        }
    }
    TSeriesList result;
    for (int j = head; j >= 0; j = next[size_t(j)])
        result.push_back(work[size_t(j)]);
    return result;
}

TSeriesList SplitSeries(const TMsTimes &times, int algorithm, int minCount, int clusterMul)
{
    switch (algorithm) {
    case 2:
        return SplitByGapHistogram(times, minCount, clusterMul);
    case 3:
        return SplitByLargestGaps(times, minCount, clusterMul);
    default:
        return {};
    }
}

} // namespace korvane::SeriesSplit
