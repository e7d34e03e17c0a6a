/*
 * Connects the options, the import history and the strip: a scan fills the model, then the
 * pictures are regrouped and their groups named through a hook that reads the current options.
 * Scanning, sorting and accepted option changes share one regrouping path, while the series
 * selector has its own. Both record the folder mode and file pattern they applied, which is how a
 * later options change is recognised.
 */
#include "importer/ImportController.h"

#include "importer/Exif.h"
#include "importer/ImporterDBHelper.h"
#include "importer/ImporterOptions.h"

#include <QSet>

namespace korvane {

namespace {

// What the selector's first two positions stand for: one group numbered
// across the whole card, or one group per folder.
const QString k_WidePattern = QStringLiteral("[######]");
const QString k_SeriesPattern = QStringLiteral("[####]");

} // namespace

TImportController::TImportController(TStripModel &model, TImporterOptions &options, TImporterDBHelper *history)
    : m_model(model), m_options(options), m_history(history)
{
    // The hook captures this object, so it must not be called after the controller is gone.
    m_grouping.RenameGroup = [this](TStripModel &strip, TStripGroupDataObj *group) { NameGroup(strip, group); };
    SettingsLoaded();
}

void TImportController::SettingsLoaded()
{
    // These are copies, so the grouping sees changed cluster options only after another call.
    m_grouping.Settings.MinClusterCount = m_options.MinClusterCount;
    m_grouping.Settings.MinClustersCount = m_options.MinClustersCount;
    m_grouping.Settings.ClusterMul = m_options.ClusterMul;
    m_grouping.Settings.ClusterAlgo = m_options.ClusterAlgo;
}

TImportController::TApplied TImportController::Current() const
{
    return {m_options.KeepFolders, m_options.FilePattern};
}

QString TImportController::GetFolderPattern() const
{
    return m_options.KeepFolders ? QStringLiteral("[folder]") : QString();
}

TStripNaming TImportController::Naming() const
{
    TStripNaming naming;
    naming.FilePattern = m_options.FilePattern;
    naming.GroupPattern = GetFolderPattern();
    naming.Root = m_root;
    naming.Ascending = m_options.SortUp;
    naming.Progress = m_namingProgress;
    return naming;
}

void TImportController::NameGroup(TStripModel &model, TStripGroupDataObj *group)
{
    RenameStripGroup(model, group, Naming());
}

bool TImportController::SortUp() const
{
    return m_options.SortUp;
}

bool TImportController::Scan(const QString &folder, const TFolderScan::TProgress &progress,
                             const TFolderScan::TRepaint &repaint)
{
    m_root = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_grouping.SeriesCaption = TSeriesGrouping::ScannedCaption();
    // The strip is emptied before the folder is looked at, so a failed scan leaves it empty.
    m_model.ClearItems();

    TFolderScan scan(m_grouping);
    scan.DateReader = GetImageDate;
    // Without an open history the hook stays unset, and the scan then marks every picture as new.
    if (m_history && m_history->IsOpen()) {
        const TImporterDBHelper *history = m_history;
        scan.IsKnown = [history](const QString &name, int64_t size, TDateTime fileTime) {
            return history->IsImported(name, size, fileTime);
        };
    }
    scan.Progress = progress;
    scan.Repaint = repaint;
    // The walk's own folder groups only show the pictures while it runs;
    // naming them would be thrown away with them.
    const TSeriesGrouping::TRenameGroup rename = std::move(m_grouping.RenameGroup);
    m_grouping.RenameGroup = nullptr;
    const bool found = scan.ScanFolder(m_root, m_model, m_options.KeepFolders, m_options.SortUp, m_options.LoadExif);
    // The hook must be back before the regrouping below, which makes the groups that keep their
    // names.
    m_grouping.RenameGroup = rename;
    if (found)
        RegroupSeries();
    return found;
}

void TImportController::RegroupSeries()
{
    // The selector's next position applies again, even the one it shows.
    m_seriesPosition = -1;
    m_applied = Current();
    // The ignore-marks state is put back afterwards, so regrouping does not change it for the
    // caller.
    const bool ignored = m_model.IgnoreMarks();
    m_grouping.RegroupSeries(m_model, m_root, m_options.SortUp, m_options.KeepFolders);
    m_model.SetIgnoreMarks(ignored);
}

void TImportController::SetSortUp(bool ascending)
{
    m_options.SortUp = ascending;
    RegroupSeries();
}

bool TImportController::SeriesAlgorithmChanged(int position)
{
    if (position == m_seriesPosition)
        return false;
    m_seriesPosition = position;
    if (position == 0) {
        m_options.KeepFolders = false;
        m_options.FilePattern = k_WidePattern;
    } else {
        // Positions other than 0 and 1 leave the folder mode as it was: after position 0 it is
        // still off.
        if (position == 1)
            m_options.KeepFolders = true;
        m_options.FilePattern = k_SeriesPattern;
    }
    // Recorded here too, so accepting unchanged options later does not replace the grouping just
    // chosen.
    m_applied = Current();
    // The user's marks stay with their files, not with the new-picture flags.
    QSet<QString> checked;
    for (const TStripItemDataObj *item : m_model.Items())
        if (m_model.IsChecked(item))
            checked.insert(item->Path);
    m_grouping.RegroupStrip(m_model, position, m_root, m_options.SortUp);
    // Marks are matched by path, and each item is set either way, which also clears marks the
    // regrouping may have set.
    for (const TStripItemDataObj *item : m_model.Items())
        m_model.SetChecked(item, checked.contains(item->Path));
    return true;
}

bool TImportController::OptionsAccepted()
{
    // Only folder mode and file pattern are compared; a change to the sort order or cluster
    // options alone returns false.
    if (Current() == m_applied || m_model.IsEmpty())
        return false;
    RegroupSeries();
    return true;
}

} // namespace korvane
