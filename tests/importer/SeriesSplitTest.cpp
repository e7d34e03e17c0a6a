/*
 * Checks how a card of pictures is cut into series by calendar field, by rare gap sizes, by the
 * largest gaps and by growing outward from a close pair. Helpers build lists of picture times in
 * milliseconds, and tables of cases compare the index ranges that come back, where {First, Last}
 * includes both ends. Slow reference versions of two splitters and of the merge of short series
 * apply the rules one cut, one seed or one join at a time. The random test feeds the same times to
 * these and to the library and expects equal lists. Both reference splitters end in the reference
 * merge, so a wrong join there would show up in all three comparisons.
 */
#include "importer/SeriesSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace korvane;
using namespace korvane::SeriesSplit;

namespace {

constexpr int64_t S = k_Second;
constexpr int64_t H = 3600 * S;

// Times from gaps: the first picture at `start`, each next one a gap later.
TMsTimes FromGaps(const std::vector<int64_t> &gaps, int64_t start = 45000 * k_Day)
{
    // One more time than there are gaps comes out: nine gaps make ten pictures, and no gaps still
    // make one.
    TMsTimes times{start};
    for (int64_t g : gaps)
        times.push_back(times.back() + g);
    return times;
}

// Appends to its own copy of the list. From an empty list the first picture lands on day 45000 and
// counts towards `count`, so Burst({}, 10, g) holds ten pictures. After Pause, which already adds
// the first picture of the next burst, pass one fewer.
TMsTimes Burst(TMsTimes times, int count, int64_t gap)
{
    for (int i = 0; i < count; ++i)
        times.push_back(times.empty() ? 45000 * k_Day : times.back() + gap);
    return times;
}

// The first picture of the next burst, one pause after the last picture.
TMsTimes Pause(TMsTimes times, int64_t pause)
{
    // Needs at least one picture in the list, since the pause is measured from the last one.
    times.push_back(times.back() + pause);
    return times;
}

// The rules as they read, one cut or one seed at a time, to check the
// faster forms against.
TSeriesList ReferenceMerge(TSeriesList list, const TMsTimes &t, int minCount)
{
    auto gap = [&](int a, int b) { return std::llabs(t[size_t(b)] - t[size_t(a)]); };
    size_t i = 0;
    while (i < list.size()) {
        // A series of at least minCount pictures is passed over, and so is the only one left,
        // since it has nothing to join. Any other is joined below without moving i, so what then
        // stands at i is measured with its new length.
        if (list[i].Last - list[i].First + 1 >= minCount || list.size() == 1) {
            ++i;
            continue;
        }
        if (i == 0) {
            list[0].Last = list[1].Last;
            list.erase(list.begin() + 1);
        } else if (i == list.size() - 1) {
            // The series before was passed over as long enough, so nothing has to be looked at
            // again; the erase leaves i at the end and the loop stops.
            list[i - 1].Last = list[i].Last;
            // After this branch i stands past the last series, which ends the loop.
            list.erase(list.begin() + long(i));
        } else if (gap(list[i - 1].Last, list[i].First) >= gap(list[i].Last, list[i + 1].First)) {
            // The gap before is larger or equal, so the series takes in the later one and stays at
            // i. With times 2, 5, 8 around a lone picture both gaps are 3, and the tie goes to the
            // later side.
            list[i].Last = list[i + 1].Last;
            list.erase(list.begin() + long(i) + 1);
        } else {
            // The earlier side is nearer. The series before grows, and i now points to the one
            // that followed the short series.
            list[i - 1].Last = list[i].Last;
            list.erase(list.begin() + long(i));
        }
    }
    return list;
}

TSeriesList ReferenceLargestGaps(const TMsTimes &t, int minCount, int clusterMul)
{
    const int n = int(t.size());
    if (n < minCount)
        return {{0, n - 1}};
    // Both divisions drop the remainder, and the order matters: clusterMul 5 with 250 pictures
    // gives 5 / 4 = 1, then 250 / 100 = 2, plus 1 is three cuts. A clusterMul from -3 to 3 gives
    // one cut, and a strongly negative one gives a count below zero, so the loop makes none.
    const int wanted = (clusterMul / 4) * n / 100 + 1;
    // cut[i] stands for the gap between pictures i and i + 1, hence one entry fewer than pictures.
    std::vector<bool> cut(size_t(std::max(n - 1, 0)), false);
    for (int made = 0; made < wanted; ++made) {
        // Each round takes the widest gap not cut yet. The strict comparison keeps the first of
        // equal gaps, which fixes the order of cuts on ties.
        int best = -1;
        for (int i = 0; i + 1 < n; ++i)
            if (!cut[size_t(i)] &&
                (best < 0 || t[size_t(i) + 1] - t[size_t(i)] > t[size_t(best) + 1] - t[size_t(best)]))
                best = i;
        // More cuts were wanted than there are gaps: each gap is cut and each picture stands alone
        // until the merge.
        if (best < 0)
            break;
        cut[size_t(best)] = true;
    }
    TSeriesList list;
    int last = -1;
    for (int i = 0; i + 1 < n; ++i)
        if (cut[size_t(i)]) {
            list.push_back({last + 1, i});
            last = i;
        }
    if (last < n - 1)
        list.push_back({last + 1, n - 1});
    return ReferenceMerge(list, t, minCount);
}

// Each round seeds a series from a close pair of free pictures and extends it first to later, then
// to earlier pictures, while the next gap is at most f times a running mean. Each round uses up at
// least two pictures, so the loop ends.
TSeriesList ReferenceGrowing(const TMsTimes &t, int minCount, int clusterMul)
{
    const int n = int(t.size());
    if (n < minCount)
        return {};
    // The division is done on whole numbers before the conversion: clusterMul 5 gives 95 / 4 = 23,
    // not 23.75. From 97 to 99 the factor is 0, and any gap above zero then stops the growth.
    const double f = double((100 - clusterMul) / 4);
    auto gap = [&](int a, int b) { return t[size_t(b)] - t[size_t(a)]; };
    std::vector<bool> used(size_t(n), false);
    TSeriesList list;
    for (;;) {
        int seed = -1;
        int64_t best = 0;
        for (int i = 0; i + 1 < n; ++i) {
            if (used[size_t(i)] || used[size_t(i) + 1])
                continue;
            // The first free pair sets the mark whatever its gap, even one of a second or less.
            if (seed < 0) {
                seed = i;
                best = gap(i, i + 1);
            } else if (gap(i, i + 1) < best) {
                // A smaller gap moves the seed, but the mark drops only if that gap is over a
                // second. After a first gap of 10 s, each later one-second gap still counts as
                // smaller, so the seed ends on the last of them with the mark at 10 s.
                seed = i;
                if (gap(i, i + 1) > S)
                    best = gap(i, i + 1);
            }
        }
        if (seed < 0)
            break;
        // The mean starts from the mark, not from the seed's own gap, and the two differ when the
        // seed moved to a gap of a second or less.
        double m = double(best);
        int k = 1;
        int s = seed, p = seed + 1;
        while (p < n - 1) {
            if (double(gap(p, p + 1)) > f * m)
                break;
            // Going forward, the mean takes in the gap that led to p, not the one just tested. The
            // test above must therefore come first, and the last gap accepted may never enter the
            // mean.
            if (gap(p - 1, p) > S) {
                m = (double(gap(p - 1, p)) + m * k) / (k + 1);
                ++k;
            }
            // Checked after the mean is updated, so running into another series still changes the
            // mean that the backward growth starts with.
            if (used[size_t(p) + 1])
                break;
            ++p;
        }
        while (s > 0) {
            if (double(gap(s - 1, s)) > f * m)
                break;
            // Going backward, the gap just tested enters the mean at once, unlike in the forward
            // loop. Gaps of a second or less are left out in both.
            if (gap(s - 1, s) > S) {
                m = (double(gap(s - 1, s)) + m * k) / (k + 1);
                ++k;
            }
            if (used[size_t(s) - 1])
                break;
            --s;
        }
        list.push_back({s, p});
        for (int i = s; i <= p; ++i)
            used[size_t(i)] = true;
    }
    // Pictures that no seed reached become series of one, so the merge gets a list that covers
    // each picture.
    for (int i = 0; i < n; ++i)
        if (!used[size_t(i)])
            list.push_back({i, i});
    // Series were found in order of their seeds, not of time, and the merge joins neighbours in
    // the list, so sorting must come before it.
    std::sort(list.begin(), list.end(), [](const TSeries &a, const TSeries &b) { return a.First < b.First; });
    return ReferenceMerge(list, t, minCount);
}

// Gaps are zero or more, so the times never run backwards. Exactly one second and one second plus
// a millisecond stand on either side of the "over a second" test, and zero gaps give pictures with
// the same time.
TMsTimes RandomTimes(std::mt19937 &rng)
{
    std::uniform_int_distribution<int> length(1, 400);
    std::uniform_int_distribution<int> kind(0, 9);
    const int n = length(rng);
    TMsTimes times{45000 * k_Day};
    for (int i = 1; i < n; ++i) {
        int64_t g = 0;
        switch (kind(rng)) {
        case 0:
        case 1:
            g = 0;
            break;
        case 2:
            g = S;
            break;
        case 3:
            g = S + 1;
            break;
        case 4:
        case 5:
            g = std::uniform_int_distribution<int64_t>(0, 10 * S)(rng);
            break;
        case 6:
            g = std::uniform_int_distribution<int64_t>(0, 120 * S)(rng);
            break;
        case 7:
            g = 3 * S * (1 + i % 3); // repeated values make ties
            break;
        default:
            g = std::uniform_int_distribution<int64_t>(0, 30 * H)(rng);
            break;
        }
        times.push_back(times.back() + g);
    }
    return times;
}

} // namespace

TEST(SeriesSplit, CalendarFieldsStartSeriesAgainstTheSeriesFirstPicture)
{
    using DateTime::Encode;
    struct Case
    {
        int field;
        std::vector<TDateTime> dates;
        TSeriesList expected;
    };
    // Cases 3, 4 and 5 show the hour, half hour and quarter hour: 10:05 and 10:50 on different
    // days share field 3, while 10:29:59.999 and 10:30 differ in field 4. Field 7 keeps pictures
    // years apart in one series.
    const std::vector<Case> cases{
        // month: the year is not compared
        {0, {Encode(2023, 1, 5), Encode(2024, 1, 20), Encode(2024, 2, 1)}, {{0, 1}, {2, 2}}},
        // day of week: two Mondays, then a Tuesday
        {1, {Encode(2024, 6, 3), Encode(2024, 6, 10), Encode(2024, 6, 11)}, {{0, 1}, {2, 2}}},
        // day of month: the month is not compared
        {2, {Encode(2024, 5, 7), Encode(2024, 6, 7), Encode(2024, 6, 8)}, {{0, 1}, {2, 2}}},
        {3, {Encode(2024, 5, 7, 10, 5), Encode(2024, 5, 8, 10, 50), Encode(2024, 5, 8, 11, 0)}, {{0, 1}, {2, 2}}},
        {4,
         {Encode(2024, 5, 7, 10, 0), Encode(2024, 5, 7, 10, 29, 59, 999), Encode(2024, 5, 7, 10, 30)},
         {{0, 1}, {2, 2}}},
        {5, {Encode(2024, 5, 7, 10, 0), Encode(2024, 5, 7, 10, 14, 59), Encode(2024, 5, 7, 10, 15)}, {{0, 1}, {2, 2}}},
        // minute: the hour is not compared
        {6, {Encode(2024, 5, 7, 10, 5), Encode(2024, 5, 7, 11, 5, 59), Encode(2024, 5, 7, 11, 6)}, {{0, 1}, {2, 2}}},
        {7, {Encode(2020, 1, 1), Encode(2024, 5, 7, 11, 5, 59), Encode(2025, 5, 7, 11, 6)}, {{0, 2}}},
        // the reference is the series' first picture, not the one before
        {3, {Encode(2024, 5, 7, 10, 0), Encode(2024, 5, 7, 11, 0), Encode(2024, 5, 7, 11, 59)}, {{0, 0}, {1, 2}}},
    };
    for (const Case &c : cases) {
        TMsTimes times;
        for (TDateTime d : c.dates)
            times.push_back(ToMs(d));
        EXPECT_EQ(SplitByCalendar(times, c.field), c.expected) << "field " << c.field;
    }
}

TEST(SeriesSplit, GapHistogramCutsAtRareGapClasses)
{
    struct Case
    {
        const char *what;
        TMsTimes times;
        int minCount;
        int clusterMul;
        TSeriesList expected;
    };
    // 200 pictures: threshold Round(2.5) = 2, half to even.
    auto bursts = [](std::vector<int> sizes) {
        TMsTimes t;
        for (size_t b = 0; b < sizes.size(); ++b) {
            if (b > 0)
                t = Pause(t, 4 * H);
            // The pause before each later burst has already added one picture, so sizes {70, 70,
            // 60} make exactly 200.
            t = Burst(t, sizes[b] - (b > 0 ? 1 : 0), 2 * S);
        }
        return t;
    };
    // In the two six-picture cases even a class with a single gap is too full to cut. The
    // 99999-day gap therefore stays inside the series, and the 100000-day gap cuts only because no
    // class counts it.
    const std::vector<Case> cases{
        {"twenty pictures: threshold 0, one series",
         Burst(Pause(Burst({}, 10, 2 * S), 5 * H), 9, 2 * S),
         5,
         5,
         {{0, 19}}},
        {"two long pauses among 200 are rare", bursts({70, 70, 60}), 5, 5, {{0, 69}, {70, 139}, {140, 199}}},
        {"three long pauses among 200 are not", bursts({50, 50, 50, 50}), 5, 5, {{0, 199}}},
        {"100000 days is in no class and cuts like the first class",
         FromGaps({2 * S, 2 * S, 2 * S, 100000 * k_Day, 2 * S}),
         1,
         5,
         {{0, 3}, {4, 5}}},
        {"99999 days is counted", FromGaps({2 * S, 2 * S, 2 * S, 99999 * k_Day, 2 * S}), 1, 5, {{0, 5}}},
        {"one second is in the second class", FromGaps({S, S, S - 1}), 1, 100, {{0, 2}, {3, 3}}},
        {"fewer than the least count: one series", FromGaps({S, 9 * H, S}), 5, 5, {{0, 3}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitByGapHistogram(c.times, c.minCount, c.clusterMul), c.expected) << c.what;
}

TEST(SeriesSplit, LargestGapsCutsTheFirstOfEqualGapsFirst)
{
    // Pauses of 10, 12, 11 and 12 hours follow pictures 50, 100, 150 and 200. Three cuts take both
    // 12-hour pauses and the 11-hour one, leaving the 10-hour pause inside {0, 100}.
    TMsTimes card = Burst({}, 51, S);
    card = Burst(Pause(card, 10 * H), 49, S); // gap 50
    card = Burst(Pause(card, 12 * H), 49, S); // gap 100
    card = Burst(Pause(card, 11 * H), 49, S); // gap 150
    card = Burst(Pause(card, 12 * H), 48, S); // gap 200
    // The expected ranges and the number of cuts rest on this count.
    ASSERT_EQ(card.size(), 250u);
    struct Case
    {
        const char *what;
        TMsTimes times;
        int minCount;
        int clusterMul;
        TSeriesList expected;
    };
    const TMsTimes even = FromGaps(std::vector<int64_t>(9, S));
    // By the formula in ReferenceLargestGaps, ten pictures with clusterMul 40 get 10 * 10 / 100 +
    // 1 = 2 cuts. With a least count of 5 the pieces {0, 0}, {1, 1}, {2, 9} then fold into one:
    // the first takes the second, is still short with two pictures, and takes the third.
    const std::vector<Case> cases{
        {"250 pictures: three cuts", card, 5, 5, {{0, 100}, {101, 150}, {151, 200}, {201, 249}}},
        {"equal gaps: the first", even, 1, 0, {{0, 0}, {1, 9}}},
        {"equal gaps: two cuts, in order", even, 1, 40, {{0, 0}, {1, 1}, {2, 9}}},
        {"a short first series joins the next", even, 5, 40, {{0, 9}}},
        {"more cuts than gaps", FromGaps({S, 2 * S}), 1, 99 * 4, {{0, 0}, {1, 1}, {2, 2}}},
        {"a negative number cuts nothing", FromGaps(std::vector<int64_t>(200, S)), 1, -1000, {{0, 200}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitByLargestGaps(c.times, c.minCount, c.clusterMul), c.expected) << c.what;
}

TEST(SeriesSplit, GrowingSeriesSeedsAndGrows)
{
    struct Case
    {
        const char *what;
        TMsTimes times;
        TSeriesList expected;
    };
    // With clusterMul 5 the factor is 23, so a burst with 2 s gaps stops at any gap over 46 s, far
    // below the three-hour pause. In the one-second case the mean starts at 10 s, which allows
    // gaps up to 230 s.
    const std::vector<Case> cases{
        {"two bursts three hours apart", Burst(Pause(Burst({}, 10, 2 * S), 3 * H), 9, 2 * S), {{0, 9}, {10, 19}}},
        {"shots within one second seed and grow", Burst(Pause(Burst({}, 8, 0), H), 5, 10 * S), {{0, 7}, {8, 13}}},
        // The one-second gaps move the seed to the last of them but never
        // lower the mean, so the 100 s pause stays inside the series.
        {"one-second gaps stay out of the mean", FromGaps({10 * S, S, S, S, S, 100 * S, S, S, S, S}), {{0, 10}}},
        {"a lone straggler joins its neighbour", Burst(Pause(Burst({}, 6, 2 * S), 20 * H), 0, 0), {{0, 6}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitByGrowingSeries(c.times, 5, 5), c.expected) << c.what;
    // Below the least count this splitter gives an empty list, where the gap histogram gives one
    // series with all the pictures.
    EXPECT_TRUE(SplitByGrowingSeries(FromGaps({S, S, S}), 5, 5).empty());
}

TEST(SeriesSplit, ShortSeriesMerge)
{
    struct Case
    {
        const char *what;
        TMsTimes times;
        TSeriesList series;
        TSeriesList expected;
    };
    // The least count is 3 in each case. In "a merged series is looked at again", {0, 0} takes {1,
    // 1}, is still short with two pictures, and takes {2, 2}; at three it stops, so {3, 5} stays
    // apart.
    const std::vector<Case> cases{
        {"joins the later side across the smaller gap",
         {0, 1, 2, 10, 12, 13, 14},
         {{0, 2}, {3, 3}, {4, 6}},
         {{0, 2}, {3, 6}}},
        {"joins the earlier side across the smaller gap",
         {0, 1, 2, 4, 20, 21, 22},
         {{0, 2}, {3, 3}, {4, 6}},
         {{0, 3}, {4, 6}}},
        {"equal gaps: the later side", {0, 1, 2, 5, 8, 9, 10}, {{0, 2}, {3, 3}, {4, 6}}, {{0, 2}, {3, 6}}},
        {"the first joins the second across any gap", {0, 1000, 1001, 1002}, {{0, 0}, {1, 3}}, {{0, 3}}},
        {"the last joins the one before", {0, 1, 2, 1000}, {{0, 2}, {3, 3}}, {{0, 3}}},
        {"a lone short series stays", {0, 1}, {{0, 1}}, {{0, 1}}},
        {"a merged series is looked at again", {0, 1, 2, 3, 4, 5}, {{0, 0}, {1, 1}, {2, 2}, {3, 5}}, {{0, 2}, {3, 5}}},
        {"the last series is examined too", {0, 1, 2, 10, 11, 12}, {{0, 2}, {3, 4}, {5, 5}}, {{0, 2}, {3, 5}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MergeShortSeries(c.series, c.times, 3), c.expected) << c.what;
}

TEST(SeriesSplit, FastFormsGiveTheGroupsOfTheRulesAsWritten)
{
    // A fixed seed makes a failing round come back on the next run.
    std::mt19937 rng(20240517);
    for (int round = 0; round < 400; ++round) {
        const TMsTimes times = RandomTimes(rng);
        const int minCount = std::uniform_int_distribution<int>(1, 8)(rng);
        // The range reaches both ends of the formulas: 99 gives a growth factor of 0, and -20
        // gives 30, with no cuts at all on a long list.
        const int clusterMul = std::uniform_int_distribution<int>(-20, 99)(rng);
        ASSERT_EQ(SplitByGrowingSeries(times, minCount, clusterMul), ReferenceGrowing(times, minCount, clusterMul))
            << "round " << round;
        ASSERT_EQ(SplitByLargestGaps(times, minCount, clusterMul), ReferenceLargestGaps(times, minCount, clusterMul))
            << "round " << round;
        TSeriesList pieces;
        // Cuts the list into neighbouring pieces of one to seven pictures with no holes, the last
        // one clipped to the end, so that with least counts of 1 to 8 short and long pieces mix.
        for (int first = 0; first < int(times.size());) {
            const int last = std::min(int(times.size()) - 1, first + std::uniform_int_distribution<int>(0, 6)(rng));
            pieces.push_back({first, last});
            first = last + 1;
        }
        ASSERT_EQ(MergeShortSeries(pieces, times, minCount), ReferenceMerge(pieces, times, minCount))
            << "round " << round;
    }
}

TEST(SeriesSplit, SplitSeriesKnowsOnlyAlgorithmsTwoAndThree)
{
    // Seven pictures, above the least count of 5; with fewer than that, SplitByGrowingSeries gives
    // an empty list, which would look the same as an unknown algorithm.
    const TMsTimes times = FromGaps({S, S, S, S, S, S});
    EXPECT_FALSE(SplitSeries(times, 2, 5, 5).empty());
    EXPECT_FALSE(SplitSeries(times, 3, 5, 5).empty());
    for (int algorithm : {0, 1, 4, -1})
        EXPECT_TRUE(SplitSeries(times, algorithm, 5, 5).empty()) << algorithm;
    // Pins the unit and the zero point of the times: milliseconds from midnight of 30 December
    // 1899.
    EXPECT_EQ(ToMs(DateTime::Encode(1899, 12, 30, 0, 0, 1)), 1000);
}
