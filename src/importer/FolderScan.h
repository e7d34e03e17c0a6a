#pragma once

#include "importer/SeriesGrouping.h"
#include "importer/StripModel.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace korvane {

// Turns a source folder (a card, a volume or any folder) into the strip's
// pictures: walks the tree, makes one item per picture file, marks what the
// import history does not know as new and groups the items per folder or as
// one group. Runs on the caller's thread; the window keeps itself usable
// through the progress hook.
class TFolderScan
{
public:
    // The picture's own date (0 when it has none). May throw on a file it
    // cannot read; the file then keeps its file time.
    using TDateReader = std::function<TDateTime(const QString &path)>;
    // Whether the import history knows a picture by name, size and file time.
    using TIsKnown = std::function<bool(const QString &name, int64_t size, TDateTime fileTime)>;
    using TImageTest = std::function<bool(const QString &path)>;
    // (phase, always 0; folder or file; files found so far; stop, in-out)
    using TProgress = std::function<void(int phase, const QString &text, int count, bool &stop)>;
    // Called at most every 300 ms during the walk so the strip can repaint.
    using TRepaint = std::function<void()>;

    explicit TFolderScan(TSeriesGrouping &grouping);

    TDateReader DateReader;
    TIsKnown IsKnown;
    TImageTest IsImageFile; // the importer's picture test unless replaced
    TProgress Progress;
    TRepaint Repaint;

    // Scans the folder into the model. Returns false when the folder does
    // not exist (nothing added).
    bool ScanFolder(const QString &folder, TStripModel &model, bool keepFolders, bool ascending, bool readExif);

    // The item of one found file, without its group.
    std::unique_ptr<TStripItemDataObj> CreateItemData(const QString &folder, const QString &name, bool readExif);

    bool Stopped() const { return m_stop; }
    int FileCount() const { return m_count; }
    // True from the start to the end of a scan.
    bool ScanInProgress() const { return m_inProgress; }

private:
    void WalkFolder(const QString &folder);
    bool Report(const QString &text);
    // Inserts the item after every item whose date is not beyond its own in
    // the sort order, so equal dates keep the order they were found in.
    static void InsertByDate(TStripItems &list, std::unique_ptr<TStripItemDataObj> item, bool ascending);

    TSeriesGrouping &m_grouping;
    TStripModel *m_model = nullptr;
    QString m_root;
    bool m_keepFolders = true;
    bool m_ascending = false;
    bool m_readExif = false;
    bool m_stop = false;
    bool m_inProgress = false;
    int m_count = 0;
    TStripItems m_global;
    QElapsedTimer m_sinceRepaint;
};

} // namespace korvane
