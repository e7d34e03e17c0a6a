/*
 * Splits the pictures of the strip into groups by folder, by calendar unit or by series of dates.
 * RegroupStrip and RegroupSeries copy the model's items, clear the model and hand the copies down
 * by ownership until AddFolderGroup or MakeSeriesGroups puts them into new groups. RegroupStrip
 * goes by a position, RegroupSeries by the settings and, if asked, folder by folder. The time
 * splits work on ascending times, so SeriesTimeList tells whether it turned the list round and
 * MakeSeriesGroups maps the ranges back. They expect items already sorted by date.
 */
#include "importer/SeriesGrouping.h"

#include "shared/MultiLang.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// The trailing slash is kept: "/card/a/1.jpg" gives "/card/a/". A path without a slash gives an
// empty folder.
QString FolderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

} // namespace

TMsTimes SeriesTimeList(const TStripItems &items, bool &reversed)
{
    TMsTimes times;
    times.reserve(items.size());
    for (const auto &item : items)
        times.push_back(SeriesSplit::ToMs(item->Date));
    // Only the first and last times are compared, which is enough for a sorted list. Equal ends, a
    // single picture included, also count as reversed; the ranges are mirrored back later, so each
    // picture still lands in one group.
    reversed = !times.empty() && !(times.front() < times.back());
    if (reversed)
        std::reverse(times.begin(), times.end());
    return times;
}

int TSeriesGrouping::EffectiveAlgorithm(int clusterAlgo)
{
    // Numbers outside 0 to 4 fall back to 4, the growing series that GroupByAlgorithm runs by
    // default.
    return clusterAlgo >= 0 && clusterAlgo <= 4 ? clusterAlgo : 4;
}

TSeriesChoice TSeriesGrouping::ChoiceForPosition(int position) const
{
    // For algorithm 1 the second value is the calendar field instead of a multiplier: position 5
    // gives field 3. Positions not handled here or below, such as 9, end at the growing series.
    if (position >= 2 && position <= 8)
        return {1, position - 2};
    if (position == 10)
        return {2, Settings.ClusterMul};
    return {4, Settings.ClusterMul};
}

QString TSeriesGrouping::ScannedCaption()
{
    return LangText(QStringLiteral("IMP_FILES_SCANNED_MSG"));
}

QString TSeriesGrouping::HintKey(int position)
{
    static const std::array<const char *, 11> keys{
        "IMP_ALGO_HINT_ALL",  "IMP_ALGO_HINT_DIRS",         "IMP_ALGO_HINT_MONTH",        "IMP_ALGO_HINT_WEEKS",
        "IMP_ALGO_HINT_DAY",  "IMP_ALGO_HINT_HOUR",         "IMP_ALGO_HINT_30MIN",        "IMP_ALGO_HINT_15MIN",
        "IMP_ALGO_HINT_MINS", "IMP_ALGO_HINT_INTELLECTUAL", "IMP_ALGO_HINT_INTELLECTUAL1"};
    // The index is the position that RegroupItems takes, so the order of the keys must follow it;
    // a position outside 0 to 10 has no hint.
    return position >= 0 && position < int(keys.size()) ? QString::fromLatin1(keys[size_t(position)]) : QString();
}

QString TSeriesGrouping::ExtractRelativePath(const QString &root, const QString &folder)
{
    // Text that is no absolute path, such as a caption passed as the folder, comes back unchanged.
    if (!folder.startsWith(QLatin1Char('/')))
        return folder;
    // The prefix is cut only when root ends with a slash; otherwise "/m/card" would also match
    // "/m/card2/" and leave "2/".
    if (folder.startsWith(root) && root.endsWith(QLatin1Char('/')))
        return folder.mid(root.size());
    if (folder + QLatin1Char('/') == root || folder == root)
        return QString();
    QString relative = QDir(root).relativeFilePath(folder);
    // relativeFilePath cleans the path and loses the trailing slash, so it is put back.
    if (folder.endsWith(QLatin1Char('/')) && !relative.endsWith(QLatin1Char('/')))
        relative += QLatin1Char('/');
    return relative;
}

void TSeriesGrouping::SortByDate(TStripItems &items, bool ascending)
{
    // Each date is converted once and paired with its index; the sort moves these small pairs, and
    // the items themselves move once afterwards.
    std::vector<std::pair<int64_t, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(SeriesSplit::ToMs(items[i]->Date), i);
    std::stable_sort(keys.begin(), keys.end(), [ascending](const auto &a, const auto &b) {
        // Descending order has its own comparison instead of a reversed result, which would turn
        // equal dates round and undo the stable sort.
        return ascending ? a.first < b.first : a.first > b.first;
    });
    TStripItems sorted;
    sorted.reserve(items.size());
    for (const auto &key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

bool TSeriesGrouping::Report(int grouped, int total)
{
    // Stays false without a callback, so grouping then runs to its end.
    bool stop = false;
    if (Progress)
        Progress(grouped, total, stop);
    return stop;
}

TStripGroupDataObj *TSeriesGrouping::AddFolderGroup(TStripModel &model, TStripItems items, const QString &folder,
                                                    const QString &path, bool ascending, const QString &root)
{
    auto data = std::make_unique<TStripGroupDataObj>();
    data->Caption = ExtractRelativePath(root, folder);
    data->Path = path;
    TStripGroupDataObj *group = model.AddGroup(std::move(data), true, ascending);
    bool first = true;
    TDateTime minTime = group->MinTime, maxTime = group->MaxTime;
    for (auto &item : items) {
        const TDateTime date = item->Date;
        // The range starts from the first picture's date, so the times the new group came with do
        // not widen it.
        if (first) {
            minTime = maxTime = date;
            first = false;
        }
        // Read before the move below, after which item is empty.
        const bool isNew = item->IsNew;
        const TStripItemDataObj *added = model.AddItem(group, std::move(item), false);
        minTime = std::min(minTime, date);
        maxTime = std::max(maxTime, date);
        model.SetChecked(added, isNew);
    }
    model.SetGroupTimes(group, minTime, maxTime);
    // Called last, when the group already holds its pictures, marks and times.
    if (RenameGroup)
        RenameGroup(model, group);
    return group;
}

void TSeriesGrouping::MakeSeriesGroups(TStripModel &model, TStripItems &items, const TSeriesList &series,
                                       bool fromTimeList, bool ascending, bool calendar)
{
    const int n = int(items.size());
    TSeriesList list = series;
    // A list that leaves pictures out would drop them from the strip.
    if (list.empty() && n > 0)
        list.push_back({0, n - 1});
    // Ranges made on the reversed time list are mirrored to item indices. With 10 pictures, {0, 2}
    // becomes {7, 9}. First and Last trade places in the formula, so First stays the smaller one.
    for (TSeries &s : list)
        if (fromTimeList)
            s = {n - s.Last - 1, n - s.First - 1};
    int grouped = 0;
    for (size_t k = 0; k < list.size(); ++k) {
        TSeries s = list[k];
        bool stop = false;
        // Not asked before the first group, so a stop still leaves every picture in a group.
        if (k > 0 && Report(grouped, n)) {
            // The rest of the list joins one last group.
            for (size_t r = k + 1; r < list.size(); ++r) {
                // Both ends are widened because mirrored ranges can run downwards: with {7, 9},
                // {4, 6}, {0, 3} and a stop at the second, the last group becomes {0, 6}.
                s.First = std::min(s.First, list[r].First);
                s.Last = std::max(s.Last, list[r].Last);
            }
            stop = true;
        }
        // These references point into items that the loop below moves away, so they must not be
        // used after AddTimeGroup.
        const auto &front = items[size_t(s.First)];
        const auto &back = items[size_t(s.Last)];
        // A calendar group takes the path of its earliest picture, which is the back one when the
        // items run from newest to oldest.
        const QString &path = calendar ? (fromTimeList ? back : front)->Path : SeriesCaption;
        TStripGroupDataObj *group = model.AddTimeGroup(SeriesCaption, path, front->Date, back->Date, true, ascending);
        for (int i = s.First; i <= s.Last; ++i)
            model.AddItem(group, std::move(items[size_t(i)]), false);
        if (calendar)
            model.UpdateGroupTimes(group);
        if (RenameGroup)
            RenameGroup(model, group);
        grouped += s.Last - s.First + 1;
        if (stop)
            break;
    }
    // The answer is dropped, as no group is left to cut short.
    Report(grouped, n);
}

void TSeriesGrouping::GroupByCalendar(TStripModel &model, TStripItems items, int field, bool ascending)
{
    bool reversed = false;
    const TMsTimes times = SeriesTimeList(items, reversed);
    MakeSeriesGroups(model, items, SeriesSplit::SplitByCalendar(times, field), reversed, ascending, true);
}

void TSeriesGrouping::GroupBySeries(TStripModel &model, TStripItems items, int algorithm, int clusterMul,
                                    bool ascending)
{
    bool reversed = false;
    const TMsTimes times = SeriesTimeList(items, reversed);
    // The split sees ascending times whichever way the strip is sorted; reversed carries the
    // direction on to MakeSeriesGroups.
    const TSeriesList series = SeriesSplit::SplitSeries(times, algorithm, Settings.MinClusterCount, clusterMul);
    MakeSeriesGroups(model, items, series, reversed, ascending, false);
}

void TSeriesGrouping::GroupByGrowingSeries(TStripModel &model, TStripItems items, int clusterMul, bool ascending)
{
    bool reversed = false;
    const TMsTimes times = SeriesTimeList(items, reversed);
    const TSeriesList series = SeriesSplit::SplitByGrowingSeries(times, Settings.MinClusterCount, clusterMul);
    MakeSeriesGroups(model, items, series, reversed, ascending, false);
}

void TSeriesGrouping::GroupByAlgorithm(TStripModel &model, TStripItems items, TSeriesChoice choice, const QString &root,
                                       bool ascending)
{
    switch (EffectiveAlgorithm(choice.Algorithm)) {
    case 0:
        AddFolderGroup(model, std::move(items), SeriesCaption, SeriesCaption, ascending, root);
        break;
    case 1:
        GroupByCalendar(model, std::move(items), choice.ClusterMul, ascending);
        break;
    case 2:
    case 3:
        GroupBySeries(model, std::move(items), choice.Algorithm, choice.ClusterMul, ascending);
        break;
    default:
        GroupByGrowingSeries(model, std::move(items), choice.ClusterMul, ascending);
        break;
    }
}

void TSeriesGrouping::RegroupItems(TStripModel &model, int position, const QString &root, bool ascending,
                                   TStripItems items)
{
    if (items.empty())
        return;
    if (position == 1) {
        // folders and parts share one index. Folders keep the order in which they first appear,
        // and pictures keep their order within them, since this branch does not sort.
        QStringList folders;
        std::vector<TStripItems> parts;
        for (auto &item : items) {
            const QString folder = FolderOf(item->Path);
            qsizetype at = folders.indexOf(folder);
            if (at < 0) {
                folders << folder;
                parts.emplace_back();
                at = folders.size() - 1;
            }
            parts[size_t(at)].push_back(std::move(item));
        }
        for (qsizetype i = 0; i < folders.size(); ++i)
            AddFolderGroup(model, std::move(parts[size_t(i)]), folders[i], folders[i], ascending, root);
        return;
    }
    // The time groupings read the pictures in date order; equal dates keep
    // the order they had, so the counters of a burst do not shuffle.
    SortByDate(items, ascending);
    // Too few pictures are not split: with MinClusterCount at 10, nine go into one group. It gets
    // root as its folder, so for an absolute root its caption starts out empty.
    if (position == 0)
        AddFolderGroup(model, std::move(items), SeriesCaption, root, ascending, root);
    else if (int(items.size()) >= Settings.MinClusterCount)
        GroupByAlgorithm(model, std::move(items), ChoiceForPosition(position), root, ascending);
    else
        AddFolderGroup(model, std::move(items), root, root, ascending, root);
}

void TSeriesGrouping::RegroupByFolder(TStripModel &model, const QString &root, bool ascending, bool keepFolders,
                                      TStripItems items)
{
    if (items.empty())
        return;
    if (!keepFolders) {
        AddFolderGroup(model, std::move(items), SeriesCaption, root, ascending, root);
        return;
    }
    QStringList folders;
    // The set answers the lookup quickly, while the list holds the folders for sorting.
    QSet<QString> seen;
    for (const auto &item : items) {
        const QString folder = FolderOf(item->Path);
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders << folder;
        }
    }
    // Sorted as text without regard to case; folders that differ only in
    // case stay apart, as the file system keeps them.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    const TSeriesChoice choice{Settings.ClusterAlgo, Settings.ClusterMul};
    for (const QString &folder : folders) {
        // Pictures taken by an earlier folder have left empty pointers in items, which the loop
        // must skip before it reads a path. The order within a part is that of items, so they have
        // to arrive sorted by date.
        TStripItems part;
        for (auto &item : items)
            if (item && FolderOf(item->Path) == folder)
                part.push_back(std::move(item));
        if (int(part.size()) >= Settings.MinClusterCount)
            GroupByAlgorithm(model, std::move(part), choice, root, ascending);
        else
            AddFolderGroup(model, std::move(part), root, root, ascending, root);
    }
}

void TSeriesGrouping::RegroupSeries(TStripModel &model, const QString &root, bool ascending, bool keepFolders)
{
    TStripItems items;
    // Marks are remembered by path, because the item objects are replaced by copies.
    QSet<QString> checked;
    for (const TStripItemDataObj *item : model.Items()) {
        auto copy = std::make_unique<TStripItemDataObj>();
        copy->Assign(*item);
        // The copied pointer names a group of the old layout; AddItem gets the new group as an
        // argument.
        copy->Group = nullptr;
        if (model.IsChecked(item))
            checked.insert(item->Path);
        items.push_back(std::move(copy));
    }
    // RegroupByFolder does not sort, so the date order its time splits need is made here.
    SortByDate(items, ascending);
    // Comes after the copying, since the items read above belong to the model.
    model.ClearItems();
    model.SetIgnoreMarks(true);
    RegroupByFolder(model, root, ascending, keepFolders, std::move(items));
    // Every mark is put back as it was; a folder group would otherwise check
    // again the new pictures the user had unchecked.
    for (const TStripItemDataObj *item : model.Items())
        model.SetChecked(item, checked.contains(item->Path));
}

void TSeriesGrouping::RegroupStrip(TStripModel &model, int position, const QString &root, bool ascending)
{
    // Unlike RegroupSeries, this saves no marks: folder groups check the pictures that are new. An
    // empty strip just stays cleared, because RegroupItems returns at once.
    TStripItems items;
    for (const TStripItemDataObj *item : model.Items()) {
        auto copy = std::make_unique<TStripItemDataObj>();
        copy->Assign(*item);
        copy->Group = nullptr;
        items.push_back(std::move(copy));
    }
    model.ClearItems();
    RegroupItems(model, position, root, ascending, std::move(items));
}

} // namespace korvane
