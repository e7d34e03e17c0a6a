#pragma once

#include "importer/ImporterDataBaseHelper.h"
#include "importer/StripDebugLog.h"
#include "importer/StripImageLoad.h"
#include "importer/StripModel.h"
#include "importer/StripThumbsCache.h"
#include "shared/widgets/ThumbGrid.h"

#include <QPixmap>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

class TDbConnection;
class TDirWatch;
class TSlideBar;

// Behaviour switches of the strip, bit by bit as the settings store them.
enum TStripViewOption : uint16_t {
    opSpyUpdate = 1 << 0,         // refresh an item whose file changed
    opSpyDelete = 1 << 1,         // remove items whose files vanished
    opSpyAdd = 1 << 2,            // add files that appear in a watched folder
    opUseDriveCache = 1 << 3,     // kept for the settings; no effect
    opUseCopyHistory = 1 << 4,    // the copy history unchecks copied pictures
    opFocusOnEnter = 1 << 5,      // the strip takes the keyboard when the mouse enters it
    opUseExifDateTime = 1 << 6,   // watched files take their EXIF date
    opDeleteUnsupported = 1 << 7, // items without a thumbnail are removed
    opIgnoreMarks = 1 << 8,       // new items are not checked
    opBigSelected = 1 << 9,       // unselected thumbnails drawn smaller by BigMargin percent
};
using TStripViewOptions = uint16_t;

// The importer's thumbnail strip: the pictures of a source, in folder or
// series groups, with check marks for what is to be copied. The items and
// groups live in a TStripModel, the grid model the strip shows directly; the
// strip keeps a loader thread busy making their thumbnails, draws those from
// the catalogue through a cache, and follows the source folders on disk.
//
// Code that fills the strip goes through its operations (AddGroup, AddItem,
// ...), which also watch the folders and feed the loader; code that fills or
// renames through the model itself calls ModelChanged afterwards. An item the
// model frees leaves the grid with it. Main thread only.
class TStripView : public TThumbGrid
{
    Q_OBJECT

public:
    explicit TStripView(QWidget *parent = nullptr);
    ~TStripView() override;

    // --- properties ---------------------------------------------------------
    int BigMargin() const { return m_bigMargin; }
    void SetBigMargin(int percent);
    TStripViewOptions Options() const { return m_options; }
    void SetOptions(TStripViewOptions options);
    bool HasOption(TStripViewOption option) const { return (m_options & option) != 0; }
    // Kept for the host; the strip does not consult them.
    QStringList IgnoredExtensions{QStringLiteral(".db"), QStringLiteral(".thm")};
    QStringList NonIgnoredExtensions{QStringLiteral(".enc")};
    bool WorkEnabled() const { return m_workEnabled; }
    void SetWorkEnabled(bool on);
    bool LoadAllImages() const { return m_loadAll; }
    void SetLoadAllImages(bool on);
    // Asked before every mouse press, release and double click; setting the
    // flag keeps the strip from handling it.
    std::function<void(bool &cancel)> OnCanItemClick;
    // Progress of renaming the items (phase 0 start, 1 running, 2 end; percent).
    std::function<void(QObject *sender, int phase, int percent)> OnProgress;

    // Opens the catalogue for painting and starts the loader on it. A missing
    // file leaves both without catalogue: pictures get no thumbnails.
    void SetDatabaseFile(const QString &fileName);
    QString DatabaseFile() const { return m_databaseFile; }
    void SetDebugMode(bool on) { m_log.SetEnabled(on); }
    void WriteDebugLog(const QString &text) { m_log.Write(text); }
    TStripDebugLog &DebugLog() { return m_log; }

    // --- items and groups ---------------------------------------------------
    TStripModel &Model() { return static_cast<TStripModel &>(TThumbGrid::Model()); }
    const TStripModel &Model() const { return static_cast<const TStripModel &>(TThumbGrid::Model()); }
    // The model was filled or renamed directly: the captions show the
    // records' names, the items' folders are watched and the loader learns
    // of new pictures.
    void ModelChanged();

    void ClearItems();
    // Removes the item of exactly this file; false when there is none.
    bool RemoveItemByFile(const QString &path);
    // Removes the items whose thumbnail could not be made, then empty groups.
    void RemoveFailedItems();
    // Deletes the stand-in files of the items (never a source file).
    void DeleteTempCopies();

    TStripGroupDataObj *AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending);
    TStripGroupDataObj *AddTimeGroup(const QString &caption, const QString &path, TDateTime a, TDateTime b, bool search,
                                     bool ascending);
    // The item's caption is its destination name unless keepCaption, when it
    // shows the file name; its folder is watched.
    TStripItemDataObj *AddItem(TStripGroupDataObj *group, std::unique_ptr<TStripItemDataObj> item, bool keepCaption,
                               bool sorted);
    void UpdateGroupTimes(TStripGroupDataObj *group);
    // Shows a changed caption (destination name) and a changed group caption.
    void RefreshItem(const TStripItemDataObj *item);
    void RefreshGroup(const TStripGroupDataObj *group);

    bool IsChecked(const TStripItemDataObj *item) const { return Model().IsChecked(item); }
    void SetChecked(const TStripItemDataObj *item, bool checked);
    void CheckAll(bool checked);

    TStripItemDataObj *FindItem(const QString &path) const { return Model().FindItem(path); }
    static TStripItemDataObj *GetItemData(const TGridItem *item) { return TStripModel::ItemData(item); }
    static TStripGroupDataObj *GetGroupData(const TGridGroup *group) { return TStripModel::GroupData(group); }
    TGridItem *GridItem(const TStripItemDataObj *item) const { return Model().GridItem(item); }
    TGridGroup *GridGroup(const TStripGroupDataObj *group) const { return Model().GridGroup(group); }
    // The item under a point of the viewport, or none.
    TStripItemDataObj *GroupAt(const QPoint &viewportPos);
    // Which part of an item lies under a point of the viewport: one of the
    // hit flags, 0 off every item.
    static constexpr int k_HitPicture = 0x02;
    static constexpr int k_HitCaption = 0x04;
    static constexpr int k_HitCheckBox = 0x40;
    int HitFlags(const QPoint &viewportPos);

    // --- thumbnails -------------------------------------------------------------
    // The 300-pixel JPEG of the item, made now when the loader has not got to
    // it yet; nothing when it cannot be made.
    std::optional<QByteArray> GetThumbnail(TStripItemDataObj *item);
    // The catalogue's 300-pixel JPEG of a loaded, catalogued item.
    std::optional<QByteArray> GetCachedPreview(const TStripItemDataObj *item) const;
    int FindImageIdByHash(const QByteArray &hash) const;
    // The shooting date of a picture, 0 when it has none.
    static TDateTime GetImageDate(const QString &path);
    const TStripThumbsCache &Cache() const { return m_cache; }
    // Drawn for an item whose thumbnail is not there yet.
    const QPixmap &PlaceholderPicture() const { return m_placeholder; }

    // A loader result arrived on the main thread; one for a strip that was
    // cleared since it was asked for is dropped.
    void WMItemLoaded(const TStripLoadResult &result);
    // Finishes an item the loader or a refresh has handled.
    void ItemLoaded(TStripItemDataObj *item, bool found);
    // Which strip filling the loader's results belong to; grows with every clear.
    quint64 Generation() const { return m_generation; }
    // Nothing left for the loader (tests and the copy run wait for it).
    bool LoaderIdle() const { return !m_loader || (m_loader->Idle() && !m_queueDirty); }

    // --- the source folders ---------------------------------------------------
    void WatchFolder(const QString &path);
    // Goes through the items below the watch's folder: changed files are
    // refreshed, missing ones removed (opSpyDelete).
    void FolderChanged(TDirWatch *watcher);
    void AddOrUpdateFile(const QString &path);
    QStringList WatchedFolders() const;

    // --- size -------------------------------------------------------------------
    // Cells of side x side pixels, keeping the first visible item in view.
    void SetThumbSize(int side);
    // Makes the slider's position the cell size from now on.
    void FollowSlider(TSlideBar *slider);

signals:
    // After ItemLoaded: the copy history's check of the item.
    void ItemLoadedNotify(korvane::TStripItemDataObj *item);
    // A picture left the strip or the watch added one: counts over the
    // strip are out of date.
    void ItemsChanged();

protected:
    void PaintItem(QPainter &painter, TGridItem *item, const TItemPaintInfo &info) override;
    void enterEvent(QEnterEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void DeleteGroupIfEmpty(TStripGroupDataObj *group);
    bool CanClick();
    void StartLoader();
    void ScheduleQueue();
    void PushQueue();
    void UpdateVisibleRange();
    void StopWatchers();
    void OnWatchNotify(TDirWatch *watcher, int action, const QString &path);
    const QImage *Thumbnail(TStripItemDataObj *item);
    void PaintPicture(QPainter &painter, TStripItemDataObj *data, const TItemPaintInfo &info);
    void PaintDecoration(QPainter &painter, const QRect &picture, const TItemPaintInfo &info);
    bool MakeThumbnailNow(TStripItemDataObj *item);
    TDateTime WatchedFileDate(const QString &path, TDateTime written) const;

    int m_bigMargin = 10;
    TStripViewOptions m_options = opSpyUpdate | opSpyDelete | opFocusOnEnter;
    bool m_workEnabled = true;
    bool m_loadAll = false;

    QString m_databaseFile;
    std::unique_ptr<TDbConnection> m_connection;
    std::unique_ptr<TImporterDataBaseHelper> m_helper;
    std::unique_ptr<TStripImageLoad> m_loader;
    quint64 m_generation = 1;
    bool m_queueDirty = false;

    TStripThumbsCache m_cache;
    TStripDebugLog m_log;
    QPixmap m_placeholder;
    std::vector<std::unique_ptr<TDirWatch>> m_watchers;
    QString m_lastAddedPath;
};

} // namespace korvane
