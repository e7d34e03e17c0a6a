/*
 * The thumbnail pane of the browser: a tool bar, a filter bar, the item list and a status line,
 * with pictures taken from a memory cache that fills while painting. A paint of the list passes
 * through eventFilter, which opens the frame, then PaintThumbnail for the cells, then AfterPaint,
 * which sends the collected requests to the loader; OnThumbLoaded stores each answer and repaints
 * its cell. The flag m_finalQuality steers this: scrolling and slider dragging switch it off, so
 * that any cached picture will do, and InvalidateView switches it on again and repaints. Small
 * icons may also be read directly on the main thread, but only while the catalogue lock is free.
 */
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/ToolBarPictures.h"
#include "shared/widgets/ThemeIcon.h"

#include "browser/widgets/FilterBar.h"
#include "browser/widgets/PicaViewFilterList.h"

#include "browser/widgets/PicaViewCommands.h"
#include "browser/widgets/PicaViewDragDrop.h"
#include "browser/widgets/SafesPictures.h"
#include "database/DataBaseHelper.h"
#include "database/DbConnection.h"
#include "shared/MultiLang.h"
#include "shared/ZQImgUtils.h"
#include "shared/zqSync.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int k_IconKind = 0; // the 96-pixel ICON stream
// From this many items on, SizeSliderMoved no longer asks for a repaint of its own: 999 items get
// one, 1000 do not.
constexpr int k_RepaintLimit = 1000;
constexpr int k_ShadowWidth = 6;
// Icons read on the main thread within one paint; the rest of the screen's
// icons come from the loader, so a fast scroll never waits on the catalogue
// for more than this.
constexpr qint64 k_IconBudgetMs = 3;

// The catalogue lock for as long as it lives, taken only when no other thread
// holds it. The folder-list pair of SyncObj is the catalogue lock itself, and
// the only pair that can be tried.
class TCatalogueTryLock
{
public:
    // Without a SyncObj there is nothing to contend with, so the lock counts as held. m_held is
    // computed from m_sync, so m_sync must stay declared first, as members are initialised in that
    // order.
    TCatalogueTryLock() : m_sync(SyncObj), m_held(!m_sync || m_sync->TryLockFolderLists()) {}
    ~TCatalogueTryLock()
    {
        // Unlocks only what the constructor really locked; after a failed try the lock belongs to
        // another thread.
        if (m_sync && m_held)
            m_sync->UnlockFolderLists();
    }
    // Not copyable, since two copies would unlock the same lock twice.
    TCatalogueTryLock(const TCatalogueTryLock &) = delete;
    TCatalogueTryLock &operator=(const TCatalogueTryLock &) = delete;
    bool Held() const { return m_held; }

private:
    TSyncObj *m_sync;
    bool m_held;
};

// The key of one picture of an image among those asked of the loader.
qint64 AskKey(int imageId, bool final)
{
    // Icon and final picture of one image get neighbouring numbers: image 21 gives 42 for the icon
    // and 43 for the final picture. AfterPaint gets the image back with key / 2, so the two must
    // be changed together. The widening to 64 bits comes before the doubling, so large ids do not
    // overflow.
    return qint64(imageId) * 2 + (final ? 1 : 0);
}

// Drawn in code rather than loaded, on a transparent ground so that it fits light and dark lists
// alike. Being a pixmap, it can be made only once the GUI application exists.
QPixmap MakePlaceholder()
{
    QPixmap picture(64, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    painter.drawRoundedRect(QRectF(2, 2, 60, 44), 4, 4);
    painter.drawEllipse(QRectF(10, 10, 10, 10));
    painter.drawPolyline(
        QPolygonF({QPointF(6, 40), QPointF(24, 24), QPointF(34, 32), QPointF(44, 20), QPointF(58, 40)}));
    return picture;
}

// The stars of a rating, drawn small at the corner of a cell.
void PaintRating(QPainter &painter, const QRect &box, int rating)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter.setBrush(QColor(0xFF, 0xC8, 0x20));
    QPainterPath star;
    const QPointF centre = QRectF(box).center();
    // Ten corners, 36 degrees apart, alternate between the outer radius 7.5 and the inner 3.2,
    // which makes five points. The start at -90 degrees is straight up, as y grows downwards:
    // corner 0 lies 7.5 pixels above the centre. The star is thus 15 pixels high at most and fits
    // the 16-pixel box PaintDecorations passes.
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? 3.2 : 7.5;
        const double angle = -M_PI / 2 + i * M_PI / 5;
        const QPointF point(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle));
        i == 0 ? star.moveTo(point) : star.lineTo(point);
    }
    star.closeSubpath();
    painter.drawPath(star);
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, QString::number(rating));
    painter.restore();
}

// Gives a null icon for None, and also where the theme lacks the name; PaintOverlayButton tests
// for that and draws a sign itself.
QIcon OverlayIcon(TOverlayButton button)
{
    switch (button) {
    case TOverlayButton::RotateLeft:
        return QIcon::fromTheme(QStringLiteral("object-rotate-left"));
    case TOverlayButton::RotateRight:
        return QIcon::fromTheme(QStringLiteral("object-rotate-right"));
    case TOverlayButton::FileInfo:
        return QIcon::fromTheme(QStringLiteral("dialog-information"));
    case TOverlayButton::QuickView:
        return QIcon::fromTheme(QStringLiteral("zoom-in"));
    case TOverlayButton::None:
        break;
    }
    return {};
}

// A button face with the action's picture, or a drawn sign where the theme has none.
void PaintOverlayButton(QPainter &painter, const QRect &square, TOverlayButton button, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette.color(QPalette::Mid));
    painter.setBrush(palette.color(QPalette::Button));
    // The half-pixel inset puts the one-pixel outline on pixel centres, so antialiasing does not
    // smear it over two rows.
    painter.drawRoundedRect(QRectF(square).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const QRect inner = square.adjusted(4, 4, -4, -4);
    const QIcon icon = OverlayIcon(button);
    if (!icon.isNull()) {
        icon.paint(&painter, inner);
    } else {
        painter.setPen(QPen(palette.color(QPalette::ButtonText), 2));
        painter.setBrush(Qt::NoBrush);
        switch (button) {
        case TOverlayButton::RotateLeft:
            // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
            // This one starts at twelve o'clock and sweeps three quarters of a circle to the left;
            // the right-hand sign has the same start and a negative sweep.
            painter.drawArc(inner, 90 * 16, 270 * 16);
            break;
        case TOverlayButton::RotateRight:
            painter.drawArc(inner, 90 * 16, -270 * 16);
            break;
        case TOverlayButton::FileInfo:
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("i"));
            break;
        // The quick view sign, a magnifying glass: a circle with a short handle towards the lower
        // right corner.
        default:
            painter.drawEllipse(inner.adjusted(1, 1, -4, -4));
            painter.drawLine(inner.bottomRight() - QPoint(4, 4), inner.bottomRight());
            break;
        }
    }
    painter.restore();
}

} // namespace

// The connection must not be null, as the loader is given its file name at once. The order in the
// body matters too: the filter bar is built on the tool bar and the list, ConnectList needs the
// list, and Localize sets texts on all the widgets, so it comes after the last of them.
TFrPicaView::TFrPicaView(TDbConnection *connection, const TOpenSafeList *openSafes, QWidget *parent)
    : TFrParent(parent), m_connection(connection), m_openSafes(openSafes),
      m_loader(std::make_unique<TThumbLoader>(connection->FileName(), openSafes)), m_placeholder(MakePlaceholder())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    layout->addWidget(AdvToolBar1);
    pvMain = new TPicaView(this);
    // The callback writes to the status line and the empty hint, both of which are created further
    // down, so no filter may be run before the constructor has got that far.
    m_filterList = std::make_unique<TPicaViewFilterList>(*pvMain, [this] { UpdateStatusText(-1); });
    m_filterBar = new TFilterBar(m_filterList.get(), this, AdvToolBar1, connection);
    tbFilter = m_filterBar->tbFilter;
    pmFilter = m_filterBar->pmFilter;
    layout->addWidget(m_filterBar);
    pvMain->setObjectName(QStringLiteral("pvMain"));
    pvMain->SetItemBorder(8);
    pvMain->SetCellSize(QSize(k_SizeDefault, k_SizeDefault));
    layout->addWidget(pvMain, 1);
    CreateStatusBar();
    layout->addWidget(plItemCount);
    // A flat, disabled button serving as a label on top of the list. It is in no layout, so
    // PlaceEmptyHint has to move it whenever the list changes size.
    btnFolderEmpty = new QPushButton(pvMain);
    btnFolderEmpty->setObjectName(QStringLiteral("btnFolderEmpty"));
    btnFolderEmpty->setEnabled(false);
    btnFolderEmpty->setFlat(true);
    btnFolderEmpty->hide();
    ConnectList();
    // The loader hands its pictures over on this thread, current ones only.
    connect(m_loader.get(), &TThumbLoader::Loaded, this, &TFrPicaView::OnThumbLoaded);
    TFrPicaView::Localize();
    UpdateStatusText(-1);
}

TFrPicaView::~TFrPicaView()
{
    // The pane can go while the slider is still held down; the release handler would then never
    // run, and the catalogue would stay locked for the whole program.
    if (m_sliderLocked && SyncObj)
        SyncObj->UnlockDB();
    // The drag handler watches the list and the commands act on it: both go
    // before it.
    delete m_dragDrop;
    // Both are deleted by hand because child widgets would otherwise go only in the base
    // destructor, after this class's own members.
    delete m_commands;
    // The list's items go before the loader and the cache they refer to; its
    // parts send events while they die, which this frame no longer watches.
    pvMain->viewport()->removeEventFilter(this);
    pvMain->removeEventFilter(this);
    delete pvMain;
    // eventFilter looks at this pointer first and does none of its own work once it is null.
    pvMain = nullptr;
}

TItemFilter &TFrPicaView::Filter()
{
    return m_filterBar->Filter();
}

bool TFrPicaView::FilterItem(TGridItem *item)
{
    if (!item)
        return false;
    // With no filter set, the item's present visibility is the answer and nothing is matched
    // again. A null item never passes.
    if (Filter().Kind == fkShowAll)
        return item->Visible();
    return m_filterList->MatchOne(Filter(), item);
}

void TFrPicaView::SetHost(TBrowserHost *host)
{
    // Commands and drag and drop exist only from here on. A null host is ignored, and the first
    // host stays: a later call creates only what is still absent. Until then clicks and double
    // clicks take the paths in this class that do without m_commands.
    if (!host)
        return;
    if (!m_commands)
        m_commands = new TPicaViewCommands(this, host, m_connection, m_openSafes);
    if (!m_dragDrop)
        m_dragDrop = new TPicaViewDragDrop(*this, m_connection, host);
}

void TFrPicaView::CreateToolBar()
{
    AdvToolBar1 = new QToolBar(this);
    AdvToolBar1->setObjectName(QStringLiteral("AdvToolBar1"));
    AdvToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbtnPrevFolder = new QToolButton(AdvToolBar1);
    tbtnPrevFolder->setIcon(ThemeIcon(QStringLiteral("go-up"), ToolPicture(TToolPicture::FolderUp)));
    connect(tbtnPrevFolder, &QToolButton::clicked, this, [this] { emit OnPrevFolder(this); });
    AdvToolBar1->addWidget(tbtnPrevFolder);

    AdvPopupMenu1 = new QMenu(this);
    auto *grouping = new QActionGroup(this);
    const auto addGroupItem = [&](int mode) {
        QAction *action = AdvPopupMenu1->addAction(QString());
        action->setCheckable(true);
        grouping->addAction(action);
        // The action reports only triggered, which setChecked does not emit. So SetGroupMode can
        // tick the entry without calling itself again, and ticking the default below does not
        // reach for the list, which does not exist yet.
        connect(action, &QAction::triggered, this, [this, mode] { SetGroupMode(mode); });
        return action;
    };
    miFolder = addGroupItem(gmByKeyField);
    miDate = addGroupItem(gmByMonth);
    miRating = addGroupItem(gmByRating);
    miFolder->setChecked(true);
    tbGrouping = new QToolButton(AdvToolBar1);
    tbGrouping->setMenu(AdvPopupMenu1);
    tbGrouping->setPopupMode(QToolButton::InstantPopup);
    AdvToolBar1->addWidget(tbGrouping);

    pmSort = new QMenu(this);
    auto *sorting = new QActionGroup(this);
    const auto addSortItem = [&](int mode) {
        QAction *action = pmSort->addAction(QString());
        action->setCheckable(true);
        sorting->addAction(action);
        // Uses triggered for the same reason as the grouping menu: SetSortMode ticks the entry
        // itself.
        connect(action, &QAction::triggered, this, [this, mode] { SetSortMode(mode); });
        return action;
    };
    miSortUser = addSortItem(smByUser);
    miSortFolder = addSortItem(smByName);
    miSortDate = addSortItem(smByDate);
    miSortRating = addSortItem(smByRating);
    miSortFolder->setChecked(true);
    tbSorting = new QToolButton(AdvToolBar1);
    tbSorting->setMenu(pmSort);
    tbSorting->setPopupMode(QToolButton::InstantPopup);
    AdvToolBar1->addWidget(tbSorting);

    hsSize = new QSlider(Qt::Horizontal, AdvToolBar1);
    hsSize->setObjectName(QStringLiteral("hsSize"));
    hsSize->setRange(k_SizeMin, k_SizeMax);
    hsSize->setValue(k_SizeDefault);
    hsSize->setMaximumWidth(160);
    // Connected after the range and the default are set, because SizeSliderMoved uses pvMain,
    // which the constructor creates only after the tool bar.
    connect(hsSize, &QSlider::valueChanged, this, &TFrPicaView::SizeSliderMoved);
    connect(hsSize, &QSlider::sliderPressed, this, [this] {
        // While the slider is dragged, cached previews are good enough and the catalogue is kept
        // locked. m_sliderLocked remembers that the lock was taken, so each LockDB gets exactly
        // one UnlockDB, either on release or in the destructor.
        m_finalQuality = false;
        if (SyncObj && !m_sliderLocked) {
            SyncObj->LockDB();
            m_sliderLocked = true;
        }
    });
    connect(hsSize, &QSlider::sliderReleased, this, [this] {
        if (m_sliderLocked && SyncObj)
            SyncObj->UnlockDB();
        m_sliderLocked = false;
        // Comes after the unlocking, and brings back the final quality that the press switched
        // off.
        InvalidateView();
    });
    AdvToolBar1->addWidget(hsSize);
}

void TFrPicaView::CreateStatusBar()
{
    plItemCount = new QFrame(this);
    plItemCount->setObjectName(QStringLiteral("plItemCount"));
    auto *status = new QHBoxLayout(plItemCount);
    status->setContentsMargins(6, 2, 6, 2);
    LbItemsCount = new QLabel(plItemCount);
    LbItemsCount->setObjectName(QStringLiteral("LbItemsCount"));
    status->addWidget(LbItemsCount, 1);
    // Both the frame and its label are watched, as a press on the label arrives at the label
    // first.
    plItemCount->installEventFilter(this);
    LbItemsCount->installEventFilter(this);
}

void TFrPicaView::ConnectList()
{
    // The formatter runs each time a caption is wanted, so it sees the navigator kind set last by
    // SetNavKind.
    pvMain->PicaModel().SetCaptionFormatter([this](const TGroupeStruct &group) { return GroupCaption(group); });
    pvMain->SetThumbnailPainter([this](QPainter &painter, const TGridItem *item, const TItemPaintInfo &info) {
        PaintThumbnail(painter, item, info);
    });
    pvMain->viewport()->installEventFilter(this);
    pvMain->installEventFilter(this);
    // Once the list has drawn: the pictures its cells asked for go to the
    // loader, and those of cells gone from the screen are forgotten.
    connect(pvMain, &TThumbGrid::Painted, this, &TFrPicaView::AfterPaint);
    connect(pvMain, &TThumbGrid::ScrollStarted, this, [this] {
        emit OnStartScroll(this);
        // While scrolling, ThumbnailFor accepts any cached picture and asks for no final ones; the
        // end of the scroll turns this round through InvalidateView.
        m_finalQuality = false;
    });
    connect(pvMain, &TThumbGrid::ScrollEnded, this, [this] {
        emit OnEndScroll(this);
        InvalidateView();
    });
    connect(pvMain, &TThumbGrid::MouseDownNotify, this, [this](const QPoint &pos, Qt::MouseButton) {
        // Kept for OnItemClicked, which tests the overlay buttons against the place of the press.
        // It is stored before the signal goes out, so listeners already find it up to date.
        m_mouseDownPoint = pos;
        emit OnMouseDownNotify(this);
    });
    connect(pvMain, &TThumbGrid::SelectionChanged, this, [this] {
        UpdateStatusText(-1);
        emit SelectionChanged();
    });
    connect(pvMain, &TThumbGrid::ItemClicked, this, &TFrPicaView::OnItemClicked);
    connect(pvMain, &TThumbGrid::ItemDoubleClicked, this, [this](TGridItem *item) {
        // The viewer command knows the file behind a category view's item.
        if (m_commands) {
            // With a host set, the command replaces the signal, so a double click has one effect
            // and not two.
            m_commands->ActFullScreen->trigger();
            return;
        }
        if (const TItemDataObj *data = TCustomPicaView::ItemData(item))
            emit OnFullScreen(data->FullPath, 2);
    });
    connect(pvMain, &TThumbGrid::GroupClicked, this, &TFrPicaView::OnGroupClicked);
    connect(pvMain, &TThumbGrid::GroupExpanded, this, [this] { InvalidateView(); });
    connect(pvMain, &TThumbGrid::HotItemChanged, this, [this](TGridItem *previous, TGridItem *current) {
        // The overlay buttons come and go with the hot item.
        for (TGridItem *item : {previous, current})
            if (item)
                pvMain->viewport()->update(pvMain->ItemRect(item));
    });
    connect(&pvMain->Model(), &TThumbGridModel::Changed, this, [this] { UpdateEmptyHint(); });
}

void TFrPicaView::Localize()
{
    // Texts follow the modes in use, so a change of language does not put the captions back to the
    // defaults.
    tbGrouping->setText(LangText(GroupingCaptionKey(pvMain ? pvMain->GroupMode() : gmByKeyField)));
    tbGrouping->setToolTip(LangText(QStringLiteral("hint_groupe_by_folder")));
    const int sortMode = pvMain ? pvMain->SortMode() : smByName;
    tbSorting->setText(LangText(SortingCaptionKey(sortMode)));
    tbSorting->setToolTip(LangText(SortingHintKey(sortMode)));
    if (m_filterBar)
        m_filterBar->Localize();
    const struct
    {
        QAction *Item;
        const char *Caption;
        const char *Hint;
    } items[] = {{miFolder, "menu_by_folder", "hint_by_folder"},
                 {miDate, "menu_by_date", "hint_by_date"},
                 {miRating, "menu_by_rating", "hint_by_rating"},
                 {miSortUser, "menu_sort_by_user", "hint_sort_by_user"},
                 {miSortFolder, "menu_sort_by_name", "hint_sort_by_name"},
                 {miSortDate, "menu_sort_by_date", "hint_sort_by_date"},
                 {miSortRating, "menu_sort_by_rating", "hint_sort_by_rating"}};
    for (const auto &item : items) {
        item.Item->setText(LangText(QString::fromLatin1(item.Caption)));
        item.Item->setToolTip(LangText(QString::fromLatin1(item.Hint)));
    }
    tbtnPrevFolder->setToolTip(LangText(QStringLiteral("ALS_NAV_PANEL_FOLDER_UP")));
    btnFolderEmpty->setText(LangText(QStringLiteral("cap_folder_empty")));
    btnFolderEmpty->adjustSize();
    if (m_commands)
        m_commands->Localize();
}

QString TFrPicaView::GroupCaption(const TGroupeStruct &group) const
{
    // The translated name of the albums root is looked up on each call, so captions follow a
    // change of language.
    return GroupCaptionText(group.Caption, m_navKind, LangText(QString::fromLatin1(TDataBaseHelper::k_AlbumsRootKey)));
}

void TFrPicaView::SetNavKind(TNavKind kind)
{
    // GroupCaption reads m_navKind, while the list has its own notion of the kind; both are set
    // here so that they cannot drift apart.
    m_navKind = kind;
    pvMain->ViewKind = ListViewKindOf(kind);
}

void TFrPicaView::InvalidateView()
{
    // The flag has to be on before the paint runs, since it is the paint that asks for the final
    // pictures. The update is only queued, so several calls in a row end in one repaint.
    m_finalQuality = true;
    pvMain->viewport()->update();
}

void TFrPicaView::BeginBusy()
{
    setPalette(pvMain->palette());
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TFrPicaView::EndBusy()
{
    // Empties the application's whole stack of override cursors, not just the one BeginBusy
    // pushed, so an outer wait cursor ends here as well.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TFrPicaView::SetGroupMode(int mode)
{
    const QString key = GroupingCaptionKey(mode);
    // An empty caption key marks a mode that has no menu entry; the call then changes nothing, and
    // the wait cursor has not been set yet.
    if (key.isEmpty())
        return;
    BeginBusy();
    // Any painting during the regrouping makes do with cached previews; InvalidateView then asks
    // for the final pictures in the new arrangement.
    m_finalQuality = false;
    tbGrouping->setText(LangText(key));
    tbGrouping->setToolTip(LangText(key));
    pvMain->SetGroupMode(mode);
    (mode == gmByMonth ? miDate : mode == gmByRating ? miRating : miFolder)->setChecked(true);
    InvalidateView();
    EndBusy();
}

void TFrPicaView::SetSortMode(int mode)
{
    const QString key = SortingCaptionKey(mode);
    // As in SetGroupMode, a mode without a caption key is dropped before anything has changed.
    if (key.isEmpty())
        return;
    BeginBusy();
    pvMain->SetSortMode(mode);
    tbSorting->setText(LangText(key));
    tbSorting->setToolTip(LangText(SortingHintKey(mode)));
    (mode == smByDate     ? miSortDate
     : mode == smByRating ? miSortRating
     : mode == smByUser   ? miSortUser
                          : miSortFolder)
        ->setChecked(true);
    EndBusy();
}

void TFrPicaView::SetThumbSize(int size)
{
    // Only moves the slider; its valueChanged signal leads to SizeSliderMoved, which does the
    // work. If the clamped size equals the present one, no signal comes and nothing happens.
    hsSize->setValue(ClampThumbSize(size));
}

void TFrPicaView::SizeSliderMoved(int position)
{
    // The item at the top left corner is looked up before the cells change, as afterwards another
    // one would be there. With a border of 8 the point tested is (9, 9), just inside the first
    // cell. The list is scrolled back to this item below, so the user keeps their place.
    TGridItem *top = pvMain->ItemAt(QPoint(pvMain->ItemBorder() + 1, pvMain->ItemBorder() + 1));
    if (pvMain->CellSize().width() != position) {
        pvMain->SetCellSize(QSize(position, position));
        hsSize->update();
    }
    hsSize->setToolTip(QString::number(position - 20));
    // Has to follow the new cell size: smaller cells mean more pictures on a screen, and a cache
    // sized for large ones would drop some that are still showing.
    UpdateCacheCapacity();
    if (pvMain->ItemCount() > 0 && top)
        pvMain->ScrollToItem(top, true);
    if (pvMain->ItemCount() < k_RepaintLimit)
        pvMain->viewport()->update();
}

void TFrPicaView::UpdateCacheCapacity()
{
    // Twice the cells of a screen, so scrolling back a screen draws from memory.
    const QSize cell = pvMain->CellSize();
    const QSize room = pvMain->viewport()->size();
    // A viewport of 800 by 600 with cells of 120 gives 6 columns and 5 + 2 = 7 rows, so room for
    // 84 pictures unless the default capacity is larger. The two extra rows cover those cut off at
    // the top and bottom. The inner limits of 1 avoid a division by zero, the outer one a capacity
    // of nothing in a very narrow window.
    const int columns = std::max(1, room.width() / std::max(1, cell.width()));
    const int rows = room.height() / std::max(1, cell.height()) + 2;
    m_thumbsCache.SetCapacity(std::max(TThumbsCache::k_DefaultCapacity, 2 * columns * rows));
}

void TFrPicaView::UpdateStatusText(int countMode)
{
    int count = 0;
    // With -1 the visible counts the groups already keep are added up; any other value walks
    // through all the items and tests each one.
    if (countMode == -1) {
        for (int i = 0; i < pvMain->GroupCount(); ++i)
            count += pvMain->Group(i)->VisibleCount();
    } else {
        pvMain->ForEachItem([&](TGridItem *item) { count += item->Visible() ? 1 : 0; });
    }
    LbItemsCount->setText(ItemCountText(LangText(QStringLiteral("ALS_IMG_NUMBER")), count,
                                        LangText(QStringLiteral("ALS_SELECTION")), pvMain->SelectedCount()));
    UpdateEmptyHint();
}

void TFrPicaView::UpdateEmptyHint()
{
    // The text shows both for a list without groups and for one where a filter hides every item.
    btnFolderEmpty->setVisible(ShowsNoPicture());
    PlaceEmptyHint();
}

bool TFrPicaView::ShowsNoPicture() const
{
    // Asks only for the groups' counts and stops at the first with something to show, which
    // matters because eventFilter calls this on every paint of the list.
    for (int i = 0; i < pvMain->GroupCount(); ++i)
        if (pvMain->Group(i)->VisibleCount() > 0)
            return false;
    return true;
}

void TFrPicaView::PlaceEmptyHint()
{
    btnFolderEmpty->adjustSize();
    btnFolderEmpty->move((pvMain->width() - btnFolderEmpty->width()) / 2, 4);
}

void TFrPicaView::SelectFile(const QString &fileName)
{
    // A name that is not in the list leaves the view where it is.
    if (TGridItem *item = pvMain->FindItemByFileName(fileName))
        pvMain->ScrollToItem(item, true);
}

void TFrPicaView::DropThumbnail(int imageId)
{
    // Only this image loses its cached picture, but the notes on missing pictures and open
    // requests are cleared for all. m_asked has to go together with the loader's queue: an entry
    // left behind would make Ask skip a picture that nobody is loading any more. The next paint
    // asks again for whatever it needs.
    m_thumbsCache.RemoveThumb(imageId);
    m_missing.clear();
    m_missingIcons.clear();
    m_asked.clear();
    m_requests.clear();
    m_loader->Clear();
}

bool TFrPicaView::eventFilter(QObject *watched, QEvent *event)
{
    // Events can still arrive while the pane is being taken down, when there is no list left to
    // look at.
    if (!pvMain)
        return TFrParent::eventFilter(watched, event);
    if (watched == pvMain && event->type() == QEvent::Resize) {
        PlaceEmptyHint();
        UpdateCacheCapacity();
    } else if (watched == pvMain->viewport() && event->type() == QEvent::Paint) {
        // The list announces only the first change between two paints, so
        // rows added after a clearing would leave the hint over them: each
        // paint checks it against what is drawn.
        if (btnFolderEmpty->isHidden() == ShowsNoPicture())
            UpdateEmptyHint();
        // Starts the time allowance for icon reads. The filter sees the event before the list
        // does, so the clock covers the whole frame.
        m_frameClock.start();
        // Only a paint of the full viewport starts the record of shown cells afresh. A partial
        // one, such as the repaint of a single cell, draws just a few of them, and clearing the
        // record then would make AfterPaint drop the requests of all the others.
        if (static_cast<QPaintEvent *>(event)->rect().contains(pvMain->viewport()->rect()))
            m_cellsShown.clear();
    } else if ((watched == plItemCount || watched == LbItemsCount) && event->type() == QEvent::MouseButtonPress) {
        // A press on the status line counts as a press in this pane. The event is not consumed
        // here but goes on to the parent's filter.
        emit OnMouseDownNotify(this);
    }
    return TFrParent::eventFilter(watched, event);
}

void TFrPicaView::AfterPaint()
{
    if (!m_cellsShown.isEmpty()) {
        QSet<int> shown;
        shown.reserve(m_cellsShown.size());
        for (auto cell = m_cellsShown.cbegin(); cell != m_cellsShown.cend(); ++cell)
            shown.insert(cell.key());
        // The loader's queue and m_asked are cut down by the same set. If a key stayed in m_asked
        // after the loader forgot it, the picture would not be asked for again when its cell
        // scrolls back into view.
        m_loader->KeepOnly(shown);
        m_asked.removeIf([&](qint64 key) { return !shown.contains(int(key / 2)); });
    }
    if (!m_requests.empty()) {
        // New requests go out after the trimming and as one batch, so the loader gets everything a
        // frame needs at once.
        m_loader->Request(m_requests);
        m_requests.clear();
    }
}

void TFrPicaView::Ask(const TItemDataObj &data, bool final)
{
    const qint64 key = AskKey(data.ImageId, final);
    // A picture already on its way is not asked for twice, however often its cell is painted.
    // Requests are only gathered here; AfterPaint passes them on.
    if (m_asked.contains(key))
        return;
    m_asked.insert(key);
    m_requests.push_back({data.ImageId, data.SafeId, final});
}

QImage TFrPicaView::ThumbnailFor(TItemDataObj &data, bool &pending)
{
    // Together with a null picture, pending tells two cases apart: true means the icon is still
    // coming and the cell stays bare, false means there is none and the placeholder is drawn.
    pending = false;
    const TCacheItem *cached = m_thumbsCache.FindThumb(data.ImageId);
    // A final picture is always good enough; a preview is too while scrolling or resizing.
    if (cached && (cached->Final || !m_finalQuality))
        return cached->Bitmap;
    // Images known to have no final picture are not asked for again, otherwise each paint would
    // send the loader after them in vain.
    if (m_finalQuality && !m_missing.contains(data.ImageId))
        Ask(data, true);
    // The preview stays on screen until the final picture arrives.
    if (cached)
        return cached->Bitmap;
    if (m_missingIcons.contains(data.ImageId))
        return {};
    // Meanwhile the small icon: a short read and a tiny decode, cheap enough
    // for the frame that needs it. A frame that has spent its time on icons,
    // or would wait for the loader thread's read to let go of the catalogue,
    // leaves the icon to the loader.
    std::optional<QByteArray> blob;
    {
        TCatalogueTryLock lock;
        // The first icon of a frame is normally read at 0 ms; one reached at 2 ms is still read
        // here, one at 3 ms or later goes to the loader. The enclosing block ends before the
        // decoding, so the lock is held for the read alone.
        if ((m_frameClock.isValid() && m_frameClock.elapsed() >= k_IconBudgetMs) || !lock.Held()) {
            Ask(data, false);
            pending = true;
            return {};
        }
        TDataBaseHelper helper(m_connection);
        helper.SetOpenSafes(m_openSafes);
        blob = helper.LoadImageBlob(data.ImageId, k_IconKind, data.SafeId);
    }
    QImage icon;
    // No data, empty data or data that is not a readable BMP gives a null picture with pending
    // still false, which leads to the placeholder.
    if (!blob || blob->isEmpty() || !icon.loadFromData(*blob, "bmp"))
        return {};
    auto entry = std::make_unique<TCacheItem>();
    entry->Bitmap = icon;
    entry->ImageId = data.ImageId;
    // Marked as a preview, so the next paint in final quality still asks for the real thumbnail.
    entry->Final = false;
    m_thumbsCache.AddThumb(std::move(entry));
    return icon;
}

void TFrPicaView::PaintThumbnail(QPainter &painter, const TGridItem *item, const TItemPaintInfo &info)
{
    TItemDataObj *data = TCustomPicaView::ItemData(item);
    if (!data)
        return;
    // An image may stand in more than one cell, for instance under several groups, so the entry
    // grows to span them all; a fresh entry is a null rectangle and takes the cell as it is.
    // OnThumbLoaded repaints this area. It is recorded before the picture is looked up, so
    // AfterPaint keeps the requests made for this cell.
    QRect &shown = m_cellsShown[data->ImageId];
    shown = shown.isNull() ? info.Cell : shown.united(info.Cell);
    bool pending = false;
    const QImage picture = ThumbnailFor(*data, pending);
    if (pending) {
        // Selection, rating and buttons are drawn even without a picture; the null rectangle
        // leaves out the frame and shadow.
        PaintDecorations(painter, *data, QRect(), info);
        return;
    }
    if (picture.isNull()) {
        const QRect target(info.Picture.center() - QPoint(m_placeholder.width() / 2, m_placeholder.height() / 2),
                           m_placeholder.size());
        painter.drawPixmap(target, m_placeholder);
        PaintDecorations(painter, *data, QRect(), info);
        return;
    }
    int width = data->Width;
    int height = data->Height;
    // Adjusts the recorded size with the help of the picture's own; the result is written back to
    // the item, so later paints start from it.
    CorrectOrientation(width, height, picture.width(), picture.height());
    data->Width = width;
    data->Height = height;
    // An item without a recorded size, with either side at 0, takes the proportions of the picture
    // itself.
    const QSize shape = width > 0 && height > 0 ? QSize(width, height) : picture.size();
    // A preview is stretched to where the final picture will be.
    const QRect target = TThumbGrid::FitRect(shape, info.Picture);
    painter.save();
    // Smooth scaling is kept for the resting view; while scrolling or resizing, speed counts for
    // more.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, m_finalQuality);
    painter.drawImage(target, picture);
    painter.restore();
    PaintDecorations(painter, *data, target, info);
}

void TFrPicaView::PaintDecorations(QPainter &painter, const TItemDataObj &data, const QRect &picture,
                                   const TItemPaintInfo &info)
{
    const QPalette &pal = pvMain->palette();
    if (!picture.isNull()) {
        const QColor base = pal.color(QPalette::Base);
        // The frame stands out slightly from the background: darker on a light list, lighter on a
        // dark one.
        painter.setPen(base.lightness() > 128 ? base.darker(112) : base.lighter(140));
        painter.setBrush(Qt::NoBrush);
        // A one-pixel outline covers one pixel more than its rectangle's size. For a picture over
        // pixels 10 to 109 it runs along 9 and 110, so it surrounds the picture without covering
        // it.
        painter.drawRect(picture.adjusted(-1, -1, 0, 0));
        // The drop shadow, fading from grey at the picture's edge outward.
        const QColor grey(0x80, 0x80, 0x80);
        FillGradient(painter, QRect(picture.right() + 1, picture.top() + 4, k_ShadowWidth, picture.height() - 1), true,
                     {grey, base});
        FillGradient(painter, QRect(picture.left() + 4, picture.bottom() + 1, picture.width() - 2, k_ShadowWidth),
                     false, {grey, base});
        // The corner that neither strip reaches. With a picture over pixels 0 to 99 both ways, the
        // right strip ends at y 102 and the bottom one at x 101; this patch fills x 102 to 105 and
        // y 103 to 105 with the background.
        painter.fillRect(QRect(picture.right() + 3, picture.bottom() + 4, 4, 3), base);
    }
    if (info.Selected || info.Hot) {
        const QColor outer = pal.color(QPalette::Highlight);
        const QColor inner =
            info.Active || info.Hot ? outer.lighter(130) : pal.color(QPalette::Inactive, QPalette::Highlight);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(outer);
        // One pixel less on the right and bottom, as the outline would otherwise fall outside the
        // cell and be left behind when only the cell is repainted.
        painter.drawRect(info.Cell.adjusted(0, 0, -1, -1));
        painter.setPen(inner);
        // Three nested outlines, 3, 4 and 5 pixels in, form one band with a gap of two pixels to
        // the outer line.
        for (int i = 3; i < 6; ++i)
            painter.drawRect(info.Cell.adjusted(i, i, -1 - i, -1 - i));
    }
    if (data.Rating > 0)
        PaintRating(painter, QRect(info.Cell.right() - 19, info.Cell.top() + 2, 16, 16), data.Rating);
    if (data.SafeId > 0)
        SafesPicture(spClosedSafe).paint(&painter, QRect(info.Cell.left() + 2, info.Cell.top() + 2, 16, 16));
    // The places come from the same cell and border that OnItemClicked hands to OverlayButtonAt.
    // Both sides have to use the same values, or a click would miss the button that is drawn.
    if (data.Hot) {
        const int border = pvMain->ItemBorder();
        if (ShowsRotateButtons(data.FileName)) {
            PaintOverlayButton(painter, OverlayButtonRect(info.Cell, border, TOverlayButton::RotateLeft),
                               TOverlayButton::RotateLeft, pal);
            PaintOverlayButton(painter, OverlayButtonRect(info.Cell, border, TOverlayButton::RotateRight),
                               TOverlayButton::RotateRight, pal);
        }
        PaintOverlayButton(painter, OverlayButtonRect(info.Cell, border, TOverlayButton::FileInfo),
                           TOverlayButton::FileInfo, pal);
        PaintOverlayButton(painter, OverlayButtonRect(info.Cell, border, TOverlayButton::QuickView),
                           TOverlayButton::QuickView, pal);
    }
}

void TFrPicaView::OnThumbLoaded(const TLoadedThumb &thumb)
{
    // A picture from before the loader's generation changed may be out of date, and must not get
    // into the cache.
    if (thumb.Generation != m_loader->Generation())
        return;
    // The request is answered, so the picture may be asked for again later, for instance after the
    // cache has dropped it.
    m_asked.remove(AskKey(thumb.ImageId, thumb.Final));
    const auto cell = m_cellsShown.constFind(thumb.ImageId);
    if (thumb.Bitmap.isNull()) {
        // A missing icon says nothing about the large thumbnail. Its cell,
        // left empty while the icon was on its way, gets the placeholder.
        if (thumb.Final) {
            // No repaint is needed here: the preview or placeholder already in the cell simply
            // stays.
            m_missing.insert(thumb.ImageId);
        } else {
            m_missingIcons.insert(thumb.ImageId);
            if (cell != m_cellsShown.constEnd())
                pvMain->viewport()->update(*cell);
        }
        return;
    }
    auto entry = std::make_unique<TCacheItem>();
    entry->Bitmap = thumb.Bitmap;
    entry->ImageId = thumb.ImageId;
    entry->Final = thumb.Final;
    m_thumbsCache.AddThumb(std::move(entry));
    // Only its own cell: a screen of pictures arriving one by one would
    // otherwise repaint the whole list for each.
    if (cell != m_cellsShown.constEnd())
        pvMain->viewport()->update(*cell);
}

void TFrPicaView::OnItemClicked(TGridItem *item, Qt::MouseButton button)
{
    // While the info window is pinned, a click with any button only moves it on to the clicked
    // item; overlay buttons and quick view are not reached.
    const bool follow = m_commands && m_commands->InfoWindowPinned();
    // A picture whose file is gone leaves the catalogue and the views, item
    // and all, instead of being shown or acted on.
    if ((follow || button == Qt::LeftButton) && m_commands && !m_commands->ItemExists(item))
        return;
    if (follow) {
        m_commands->ShowInfoWindow(item, QCursor::pos(), true);
        return;
    }
    if (button == Qt::MiddleButton) {
        // The middle button stands for quick view anywhere on the cell, with no need to hit the
        // button itself.
        emit OverlayButtonClicked(item, TOverlayButton::QuickView);
        return;
    }
    if (button != Qt::LeftButton)
        return;
    // The press that began the click is where the user aimed.
    const TOverlayButton hit = OverlayButtonAt(pvMain->ItemRect(item), pvMain->ItemBorder(), m_mouseDownPoint);
    if (hit != TOverlayButton::None)
        emit OverlayButtonClicked(item, hit);
}

void TFrPicaView::OnGroupClicked(TGridGroup *group, Qt::MouseButton button)
{
    // Recorded for every button, so a right click also leaves its group here; the other buttons go
    // on to announce the group's key.
    m_clickedGroup = group;
    if (button == Qt::RightButton)
        return;
    if (const TGroupeDataObj *data = TCustomPicaView::GroupData(group))
        emit OnGroupClick(data->Key);
}

} // namespace korvane
