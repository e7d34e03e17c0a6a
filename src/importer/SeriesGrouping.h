#pragma once

#include "importer/SeriesSplit.h"
#include "importer/StripModel.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

using TStripItems = std::vector<std::unique_ptr<TStripItemDataObj>>;

// The grouping settings kept in "importer.ini"; nothing in the windows
// changes them.
struct TSeriesSettings
{
    int MinClusterCount = 5;   // least number of pictures for a series; shorter ones are merged
    int MinClustersCount = 10; // read and kept; no algorithm uses it
    int ClusterMul = 5;        // the algorithms' tuning number (calendar field for algorithm 1)
    int ClusterAlgo = 4;       // 0 one group, 1 calendar, 2 gap histogram, 3 largest gaps, 4 growing series
};

// What one position of the series selector groups by.
struct TSeriesChoice
{
    int Algorithm = 0;
    int ClusterMul = 0;
    bool operator==(const TSeriesChoice &) const = default;
};

// Puts pictures into the strip's groups: one group, one per folder, or time
// series. Every group it makes is handed to the rename hook (the name
// patterns) once its items are in. The window plugs in progress and stop.
class TSeriesGrouping
{
public:
    using TRenameGroup = std::function<void(TStripModel &model, TStripGroupDataObj *group)>;
    // Called after each group; setting stop puts the pictures not yet
    // grouped into one last group, so none is lost.
    using TProgress = std::function<void(int grouped, int total, bool &stop)>;

    TSeriesSettings Settings;
    QString SeriesCaption; // provisional caption and Path of series groups
    TRenameGroup RenameGroup;
    TProgress Progress;

    // The algorithm an out-of-range setting stands for: growing series.
    static int EffectiveAlgorithm(int clusterAlgo);
    // Positions 2 to 8 group by the calendar field their hints name (month,
    // day of week, day, hour, half hour, quarter hour, minute), 9 by growing
    // series and 10 by the gap histogram; 0 is one group and 1 per folder.
    TSeriesChoice ChoiceForPosition(int position) const;
    // The text every scan sets as SeriesCaption, in the current language
    // ("IMP_FILES_SCANNED_MSG"; the key itself while no language is loaded).
    static QString ScannedCaption();
    // The language key of the hint of a selector position.
    static QString HintKey(int position);

    // One group holding the items in their order, captioned with the folder
    // relative to the root; each item's check mark becomes its is-new flag.
    TStripGroupDataObj *AddFolderGroup(TStripModel &model, TStripItems items, const QString &folder,
                                       const QString &path, bool ascending, const QString &root);
    // Regroups the items by a series selector position (0 to 10).
    void RegroupItems(TStripModel &model, int position, const QString &root, bool ascending, TStripItems items);
    // Regroups after a change of sort order or options: per folder by the
    // configured algorithm, or one group.
    void RegroupByFolder(TStripModel &model, const QString &root, bool ascending, bool keepFolders, TStripItems items);
    // The whole regroup after an option or sort change: the strip's items in
    // date order, regrouped, with their check marks kept by path.
    void RegroupSeries(TStripModel &model, const QString &root, bool ascending, bool keepFolders);
    // The selector's regroup: a copy of the strip's items, in strip order,
    // regrouped by the position.
    void RegroupStrip(TStripModel &model, int position, const QString &root, bool ascending);

    // The series functions; each makes its groups itself.
    void GroupByCalendar(TStripModel &model, TStripItems items, int field, bool ascending);
    void GroupBySeries(TStripModel &model, TStripItems items, int algorithm, int clusterMul, bool ascending);
    void GroupByGrowingSeries(TStripModel &model, TStripItems items, int clusterMul, bool ascending);

    // The folder's path relative to the root; a text that is no absolute
    // path stays as it is, the root itself gives an empty text.
    static QString ExtractRelativePath(const QString &root, const QString &folder);
    // Sorts items by date without changing the order of equal dates.
    static void SortByDate(TStripItems &items, bool ascending);

private:
    void GroupByAlgorithm(TStripModel &model, TStripItems items, TSeriesChoice choice, const QString &root,
                          bool ascending);
    // Makes the groups of a series list over items in list order; when the
    // dates run newest first the list was computed on the reversed times.
    void MakeSeriesGroups(TStripModel &model, TStripItems &items, const TSeriesList &series, bool fromTimeList,
                          bool ascending, bool calendar);
    bool Report(int grouped, int total);

    int m_reportTotal = 0;
};

// The time list of the series algorithms: the item dates oldest first. When
// the first date is not below the last the list is read from the end, and
// `reversed` says so.
TMsTimes SeriesTimeList(const TStripItems &items, bool &reversed);

} // namespace korvane
