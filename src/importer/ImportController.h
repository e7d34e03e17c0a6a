#pragma once

#include "importer/FolderScan.h"
#include "importer/SeriesGrouping.h"
#include "importer/StripModel.h"
#include "importer/StripNaming.h"

#include <QString>

#include <functional>

namespace korvane {

class TImporterDBHelper;
class TImporterOptions;

// What the importer does with the strip between choosing a source and
// copying, without any window: the scan, the grouping into folders and
// series, and the names the patterns give the pictures and groups. The main
// window drives it and repaints; the options are the window's own (the
// options dialog edits the same object).
class TImportController
{
public:
    // history: the import history the scan marks new pictures by; none
    // leaves every picture unmarked.
    TImportController(TStripModel &model, TImporterOptions &options, TImporterDBHelper *history);

    // Takes the grouping numbers of "importer.ini" after the options were read.
    void SettingsLoaded();

    // Walks the folder, then groups the pictures (series within each kept
    // folder) and names them. The scan's is-new marks stay with their files.
    // False when the folder does not exist (the strip stays empty).
    bool Scan(const QString &folder, const TFolderScan::TProgress &progress, const TFolderScan::TRepaint &repaint);
    // The strip's pictures in date order, grouped anew by the options and
    // named; every check mark stays with its file.
    void RegroupSeries();
    // A new sort order, regrouped at once.
    void SetSortUp(bool ascending);
    bool SortUp() const;
    // A position of the series selector (0 to 10). False, and nothing
    // changes, when it is the position applied last.
    bool SeriesAlgorithmChanged(int position);
    int SeriesPosition() const { return m_seriesPosition; }
    // After OK of the options dialog: regroups only when what the strip's
    // groups and names depend on (keep-folders, the file-name pattern)
    // differs from what they were made with. True when it regrouped.
    bool OptionsAccepted();

    // The scanned folder, with a trailing "/"; empty before the first scan.
    const QString &Root() const { return m_root; }
    // The patterns and order that name the strip now.
    TStripNaming Naming() const;
    // The group-caption pattern: "[folder]" with keep-folders, else empty.
    QString GetFolderPattern() const;
    TSeriesGrouping &Grouping() { return m_grouping; }
    // Progress of naming a large group (phase 0 before, 1 with the percent,
    // 2 after); without it the naming runs silently.
    void SetNamingProgress(std::function<void(int phase, int percent)> progress)
    {
        m_namingProgress = std::move(progress);
    }
    TStripModel &Model() { return m_model; }

private:
    // What the current groups and names were made from.
    struct TApplied
    {
        bool KeepFolders = true;
        QString FilePattern;
        bool operator==(const TApplied &) const = default;
    };
    TApplied Current() const;
    void NameGroup(TStripModel &model, TStripGroupDataObj *group);

    TStripModel &m_model;
    TImporterOptions &m_options;
    TImporterDBHelper *m_history;
    TSeriesGrouping m_grouping;
    QString m_root;
    TApplied m_applied;
    int m_seriesPosition = -1;
    std::function<void(int phase, int percent)> m_namingProgress;
};

} // namespace korvane
