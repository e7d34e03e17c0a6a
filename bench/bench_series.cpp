// Times grouping a card's pictures into the strip by each series algorithm
// at 2,000 and at 20,000 pictures and prints, for the algorithm slowest at
// 20,000, how many times longer the larger card takes:
//   BENCH series_scaling <ratio> x
// Ten times the pictures should cost about ten times the time; a quadratic
// step would show as a ratio near a hundred.
// Usage: bench_series [--quick]
#include "importer/SeriesGrouping.h"

#include "BenchSupport.h"

#include <cstdio>
#include <cstring>
#include <random>

using namespace korvane;

namespace {

// Days of shooting: bursts of shots a second or less apart, pauses of
// seconds to minutes between subjects, hours and days between outings.
std::vector<TDateTime> CardDates(int count)
{
    std::mt19937 rng(4711);
    std::uniform_int_distribution<int> kind(0, 99);
    std::vector<TDateTime> dates;
    double seconds = 0;
    for (int i = 0; i < count; ++i) {
        const int k = kind(rng);
        if (k < 25)
            seconds += 0;
        else if (k < 50)
            seconds += 1;
        else if (k < 80)
            seconds += std::uniform_int_distribution<int>(2, 30)(rng);
        else if (k < 95)
            seconds += std::uniform_int_distribution<int>(60, 1800)(rng);
        else if (k < 99)
            seconds += std::uniform_int_distribution<int>(3600, 6 * 3600)(rng);
        else
            seconds += std::uniform_int_distribution<int>(1, 20)(rng) * 86400.0;
        dates.push_back(44000.0 + seconds / 86400.0);
    }
    return dates;
}

TStripItems Items(const std::vector<TDateTime> &dates)
{
    TStripItems items;
    for (size_t i = 0; i < dates.size(); ++i) {
        auto item = std::make_unique<TStripItemDataObj>();
        item->Path = QStringLiteral("/media/card/DCIM/100CANON/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0'));
        item->DestName = item->FileName();
        item->Date = dates[i];
        items.push_back(std::move(item));
    }
    return items;
}

struct TAlgorithm
{
    const char *Name;
    int Position; // of the series selector
};

// The median over rounds of grouping the dates by one selector position; the
// item records are made outside the timed part.
double GroupMs(std::vector<TDateTime> dates, int position, bool ascending, int rounds, bool &lost)
{
    if (!ascending)
        std::reverse(dates.begin(), dates.end());
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        TStripItems items = Items(dates);
        TSeriesGrouping grouping;
        grouping.SeriesCaption = QStringLiteral("Pictures found");
        TStripModel model;
        const auto start = bench::Clock::now();
        grouping.RegroupItems(model, position, QStringLiteral("/media/card/"), ascending, std::move(items));
        times.push_back(bench::Ms(bench::Clock::now() - start));
        lost = lost || model.ItemCount() != int(dates.size());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    // The small card takes a few milliseconds, so it gets more rounds for a
    // steady median; both run once untimed first.
    const int rounds = quick ? 5 : 15;
    const int smallRounds = quick ? 21 : 41;
    const std::vector<TAlgorithm> algorithms{
        {"calendar (quarter hour)", 7}, {"growing series", 9}, {"gap histogram", 10}};
    const std::vector<TDateTime> small = CardDates(2000);
    const std::vector<TDateTime> large = CardDates(20000);
    double slowest = -1;
    double ratio = 0;
    bool lost = false;
    for (const TAlgorithm &a : algorithms)
        for (bool ascending : {true, false}) {
            GroupMs(small, a.Position, ascending, 1, lost);
            const double s = GroupMs(small, a.Position, ascending, smallRounds, lost);
            const double l = GroupMs(large, a.Position, ascending, rounds, lost);
            std::fprintf(stderr, "%-24s %-13s 2000: %8.3f ms  20000: %8.3f ms  ratio %.1f\n", a.Name,
                         ascending ? "oldest first" : "newest first", s, l, l / s);
            if (l > slowest) {
                slowest = l;
                ratio = l / s;
            }
        }
    if (lost) {
        std::fprintf(stderr, "grouping lost pictures\n");
        return 1;
    }
    std::printf("BENCH series_scaling %.1f x\n", ratio);
    return 0;
}
