#pragma once

#include "browser/PicaViewRules.h"
#include "browser/ThumbLoader.h"
#include "browser/ThumbsCache.h"
#include "browser/ViewKinds.h"
#include "shared/widgets/ParentFrame.h"
#include "shared/widgets/PicaView.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSet>

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolBar;
class QToolButton;

namespace korvane {

class TBrowserHost;
class TDbConnection;
class TFilterBar;
class TItemFilter;
class TPicaViewFilterList;
class TOpenSafeList;
class TPicaViewCommands;
class TPicaViewDragDrop;

// The thumbnail view of one browser panel: tool bar (grouping, sorting,
// thumbnail size), the thumbnail list pvMain, a status line with the counts
// and a hint when nothing is shown. The panel fills the list and applies the
// scanner's notices through the list's operations; the view draws the items
// from its thumbnail cache, loading the 96-pixel icon while the list moves
// and the 300-pixel thumbnail (decoded on the loader thread) at rest.
class TFrPicaView : public TFrParent
{
    Q_OBJECT

public:
    // The main thread's catalogue connection (the loader thread opens its own
    // to the same file) and the open safes whose thumbnails may be shown.
    TFrPicaView(TDbConnection *connection, const TOpenSafeList *openSafes, QWidget *parent = nullptr);
    ~TFrPicaView() override;

    void Localize() override;

    // Draws at full quality again and repaints.
    void InvalidateView();
    void BeginBusy();
    void EndBusy();
    // With -1 the visible items the groups count; otherwise the items whose
    // visible flag is set.
    void UpdateStatusText(int countMode = -1);
    void UpdateEmptyHint();
    // No item of the list is visible (none at all, or all filtered out).
    bool ShowsNoPicture() const;
    // Scrolls the item of exactly this file name to the top.
    void SelectFile(const QString &fileName);
    // Forgets every cached thumbnail (a changed image may have new pictures).
    void DropThumbnail(int imageId);

    void SetGroupMode(int mode);
    void SetSortMode(int mode);
    void SetThumbSize(int size);

    TNavKind NavKind() const { return m_navKind; }
    void SetNavKind(TNavKind kind);

    bool FinalQuality() const { return m_finalQuality; }
    TThumbsCache &ThumbsCache() { return m_thumbsCache; }
    TThumbLoader &Loader() { return *m_loader; }
    QPoint MouseDownPoint() const { return m_mouseDownPoint; }
    // The commands on the items, their actions and the item menu, and the
    // drags of the items and drops on the list; they come with the main
    // window that they report to, handed once by the panel. Null until then.
    void SetHost(TBrowserHost *host);
    TPicaViewCommands *Commands() const { return m_commands; }
    TGridGroup *ClickedGroup() const { return m_clickedGroup; }
    TPicaViewDragDrop *DragDrop() const { return m_dragDrop; }
    // The view's filter and its bar (the criterion button in the tool bar,
    // the criterion's panel above the list); both live as long as the view.
    TItemFilter &Filter();
    TFilterBar *FilterBar() const { return m_filterBar; }
    // An item that arrives while a criterion is active is tested at once;
    // answers whether it is shown.
    bool FilterItem(TGridItem *item);

    TPicaView *pvMain = nullptr;
    QToolBar *AdvToolBar1 = nullptr;
    QToolButton *tbtnPrevFolder = nullptr;
    QToolButton *tbGrouping = nullptr;
    QToolButton *tbSorting = nullptr;
    QToolButton *tbFilter = nullptr; // the filter bar's
    QSlider *hsSize = nullptr;
    QMenu *AdvPopupMenu1 = nullptr;
    QMenu *pmSort = nullptr;
    QMenu *pmFilter = nullptr; // the filter bar's
    QAction *miFolder = nullptr;
    QAction *miDate = nullptr;
    QAction *miRating = nullptr;
    QAction *miSortUser = nullptr;
    QAction *miSortFolder = nullptr;
    QAction *miSortDate = nullptr;
    QAction *miSortRating = nullptr;
    QFrame *plItemCount = nullptr;
    QLabel *LbItemsCount = nullptr;
    QPushButton *btnFolderEmpty = nullptr;

signals:
    void OnStartScroll(korvane::TFrPicaView *view);
    void OnEndScroll(korvane::TFrPicaView *view);
    void OnMouseDownNotify(korvane::TFrPicaView *view);
    void OnRefreshRequest(korvane::TFrPicaView *view);
    void OnGroupClick(const QString &key);
    void OnFullScreen(const QString &fileName, int mode);
    void OnPrevFolder(korvane::TFrPicaView *view);
    // A click on one of the hot item's corner buttons, or with the middle
    // button (quick view); the commands run them.
    void OverlayButtonClicked(korvane::TGridItem *item, korvane::TOverlayButton button);
    void SelectionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateToolBar();
    void CreateStatusBar();
    void ConnectList();
    void PaintThumbnail(QPainter &painter, const TGridItem *item, const TItemPaintInfo &info);
    // The picture of the item from the cache or the catalogue; null when
    // none, with pending set when it is on its way from the loader.
    QImage ThumbnailFor(TItemDataObj &data, bool &pending);
    void Ask(const TItemDataObj &data, bool final);
    void PaintDecorations(QPainter &painter, const TItemDataObj &data, const QRect &picture,
                          const TItemPaintInfo &info);
    void OnThumbLoaded(const TLoadedThumb &thumb);
    void OnItemClicked(TGridItem *item, Qt::MouseButton button);
    void OnGroupClicked(TGridGroup *group, Qt::MouseButton button);
    void AfterPaint();
    void SizeSliderMoved(int position);
    void PlaceEmptyHint();
    void UpdateCacheCapacity();
    QString GroupCaption(const TGroupeStruct &group) const;

    TDbConnection *m_connection;
    const TOpenSafeList *m_openSafes;
    TThumbsCache m_thumbsCache;
    std::unique_ptr<TThumbLoader> m_loader;
    QSet<int> m_missing;      // images whose thumbnail the catalogue cannot give
    QSet<int> m_missingIcons; // and those whose icon the loader found none of
    // The cells on screen by image (as of the last paint of the whole list),
    // so that a picture arriving repaints its own cell only.
    QHash<int, QRect> m_cellsShown;
    // Pictures asked of the loader and not come yet, and those a paint asked
    // for, handed over together once it has drawn.
    QSet<qint64> m_asked;
    std::vector<TThumbLoader::TRequest> m_requests;
    QPixmap m_placeholder;
    QElapsedTimer m_frameClock; // since the list began its current paint
    TNavKind m_navKind = TNavKind::Folder;
    QPoint m_mouseDownPoint;
    TGridGroup *m_clickedGroup = nullptr;
    TPicaViewCommands *m_commands = nullptr;
    bool m_finalQuality = true;
    bool m_sliderLocked = false;
    TPicaViewDragDrop *m_dragDrop = nullptr;
    std::unique_ptr<TPicaViewFilterList> m_filterList;
    TFilterBar *m_filterBar = nullptr;
};

} // namespace korvane
