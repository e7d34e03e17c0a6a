#include "importer/FolderScan.h"

#include "shared/CustUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// Dates outside the years 1 to 9999 cannot be a picture's; a reader that
// answers one has misread the file.
bool IsPlausibleDate(TDateTime value)
{
    return std::isfinite(value) && value > 1e-5 && value < 2958466.0;
}

struct TEntry
{
    QString Name;
    bool IsFolder = false;
};

// The folder's entries in name order: the listing order of the file system
// is arbitrary, and a card's counters read in name order.
std::vector<TEntry> ListFolder(const QString &folder)
{
    std::vector<TEntry> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder is never entered: it could lead out of the
        // source or round in a circle. Hidden folders are not entered either.
        const bool folderEntry = info.isDir() && !info.isSymLink() && !info.fileName().startsWith(QLatin1Char('.'));
        entries.push_back({info.fileName(), folderEntry});
    }
    std::sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) { return a.Name < b.Name; });
    return entries;
}

} // namespace

TFolderScan::TFolderScan(TSeriesGrouping &grouping)
    : IsImageFile([](const QString &path) { return IsKnownImageFile(path, TNameRules::Importer); }),
      m_grouping(grouping)
{
}

bool TFolderScan::ScanFolder(const QString &folder, TStripModel &model, bool keepFolders, bool ascending, bool readExif)
{
    m_inProgress = true;
    struct TEnd
    {
        bool &flag;
        ~TEnd() { flag = false; }
    } end{m_inProgress};
    m_sinceRepaint.start();
    m_model = &model;
    m_keepFolders = keepFolders;
    m_ascending = ascending;
    m_readExif = readExif;
    m_stop = false;
    m_count = 0;
    m_global.clear();
    QString root = folder;
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    m_root = root;
    const QFileInfo info(root);
    if (!info.exists() || !info.isDir())
        return false;
    WalkFolder(root);
    if (!keepFolders && !m_global.empty())
        m_grouping.AddFolderGroup(model, std::move(m_global), root, root, ascending, root);
    m_global.clear();
    m_model = nullptr;
    return true;
}

bool TFolderScan::Report(const QString &text)
{
    if (Progress)
        Progress(0, text, m_count, m_stop);
    return m_stop;
}

void TFolderScan::InsertByDate(TStripItems &list, std::unique_ptr<TStripItemDataObj> item, bool ascending)
{
    const int64_t ms = SeriesSplit::ToMs(item->Date);
    // The list is in order already, so the place is found by halving.
    const auto place = std::upper_bound(list.begin(), list.end(), ms, [ascending](int64_t value, const auto &other) {
        const int64_t o = SeriesSplit::ToMs(other->Date);
        return ascending ? o > value : o < value;
    });
    list.insert(place, std::move(item));
}

void TFolderScan::WalkFolder(const QString &folder)
{
    if (Report(folder))
        return;
    TStripItems local;
    QStringList subFolders;
    for (const TEntry &entry : ListFolder(folder)) {
        if (m_stop)
            break;
        if (Repaint && m_sinceRepaint.elapsed() > 300) {
            Repaint();
            m_sinceRepaint.restart();
        }
        if (entry.IsFolder) {
            subFolders << folder + entry.Name + QLatin1Char('/');
        } else if (IsImageFile && IsImageFile(folder + entry.Name)) {
            if (Report(folder + entry.Name))
                break;
            InsertByDate(local, CreateItemData(folder, entry.Name, m_readExif), m_ascending);
            ++m_count;
        }
        Report(folder);
    }
    for (size_t i = 0; i < local.size(); ++i)
        local[i]->CopyState = int32_t(i);
    if (m_keepFolders) {
        if (!local.empty())
            m_grouping.AddFolderGroup(*m_model, std::move(local), folder, folder, m_ascending, m_root);
    } else {
        for (auto &item : local)
            InsertByDate(m_global, std::move(item), m_ascending);
    }
    for (const QString &sub : subFolders) {
        if (m_stop)
            break;
        WalkFolder(sub);
    }
}

std::unique_ptr<TStripItemDataObj> TFolderScan::CreateItemData(const QString &folder, const QString &name,
                                                               bool readExif)
{
    auto item = std::make_unique<TStripItemDataObj>();
    item->Path = folder + name;
    item->DestName = name;
    const QFileInfo info(item->Path);
    item->FileTime = DateTime::FromQDateTime(info.lastModified());
    item->Date = item->FileTime;
    item->Size = info.size();
    if (readExif && DateReader) {
        // One unreadable picture must not end the scan of a whole card.
        try {
            const TDateTime exif = DateReader(item->Path);
            if (IsPlausibleDate(exif))
                item->Date = exif;
        } catch (...) {
        }
    }
    item->IsNew = !(IsKnown && IsKnown(name, item->Size, item->FileTime));
    return item;
}

} // namespace korvane
