/*
 * Makes the thumbnail list both a source and a target of drag and drop. An event filter on the
 * list's viewport turns a press and a long enough move into a drag, and sends drag-over and drop
 * events to the handlers here. Source, target and their kinds are kept in the main window's shared
 * drag state, which has to be filled before a drop is judged. The handlers collect facts about the
 * drag and let DecideDragOver and DecideDrop choose; HandleDrop then runs one operation, which
 * changes files or catalogue rows and afterwards has the views brought up to date.
 */
#include "browser/widgets/PicaViewDragDrop.h"

#include "browser/DropOperation.h"
#include "browser/widgets/BrowserHost.h"
#include "browser/widgets/FmAdd2Safe.h"
#include "browser/widgets/FrRatings.h"
#include "browser/widgets/FramePicaView.h"
#include "browser/widgets/GougeForm.h"
#include "browser/widgets/VirtualFolders.h"
#include "database/DataBaseHelper.h"
#include "shared/CustUtils.h"
#include "shared/MultiLang.h"
#include "shared/ZQFileUtils.h"
#include "shared/ZQImgUtils.h"
#include "shared/widgets/WaitCursor.h"
#include "shared/widgets/vqz_messages.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QUrl>

namespace korvane {

namespace {

// One value for three uses: the margin inside the drag picture, the step between stacked
// thumbnails and the hot spot of the cursor on the picture.
constexpr int k_ImageOffset = 10;
constexpr int k_ImageCount = 4;
constexpr int k_ImageCell = 96;
constexpr QChar k_Slash = QLatin1Char('/');

// Object names by which OriginOf recognises the trees. They have to equal the objectName of the
// widgets, or a drag from such a tree counts as one from outside.
const char *const k_FolderTreeName = "TreeView";
const char *const k_CategoryTreeName = "VST";

// Whatever is not a plain copy, move or link, such as IgnoreAction, becomes None.
TDropEffect EffectOf(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return TDropEffect::Copy;
    case Qt::MoveAction:
        return TDropEffect::Move;
    case Qt::LinkAction:
        return TDropEffect::Link;
    default:
        return TDropEffect::None;
    }
}

// None ends as IgnoreAction, which DragOver takes as a refusal.
Qt::DropAction ActionOf(TDropEffect effect)
{
    switch (effect) {
    case TDropEffect::Copy:
        return Qt::CopyAction;
    case TDropEffect::Move:
        return Qt::MoveAction;
    case TDropEffect::Link:
        return Qt::LinkAction;
    case TDropEffect::None:
        break;
    }
    return Qt::IgnoreAction;
}

// Date and search views have no drag kind of their own, so for them the kind already held in the
// shared state stays as it was.
TDragKind SourceKindOf(TNavKind kind, TDragKind previous)
{
    switch (kind) {
    case TNavKind::Folder:
        return TDragKind::Folder;
    case TNavKind::Category:
        return TDragKind::Category;
    case TNavKind::Rating:
        return TDragKind::Rating;
    case TNavKind::Safe:
        return TDragKind::Safe;
    case TNavKind::Date:
    case TNavKind::Search:
        break;
    }
    return previous;
}

// The first entry as a number: a navigator node's id or rating digit.
int FirstNumber(const TDropEntries &entries)
{
    // The result is -1 for an empty list and for text that is no number. A decoded entry holds the
    // id in its record; one built by EntriesOf from a tree's number holds it as text, so " 12 "
    // gives 12 and "abc" gives -1.
    if (entries.isEmpty())
        return -1;
    const TDropEntry &first = entries.first();
    if (first.Decoded)
        return first.Item.Id;
    bool ok = false;
    // toInt answers 0 on failure, which could be mistaken for a real number, so ok decides.
    const int number = first.Item.FullPath.trimmed().toInt(&ok);
    return ok ? number : -1;
}

// A gauge of the main window for one loop; answers false once the user
// cancelled (or the gauge is gone).
class TDropGauge
{
public:
    TDropGauge(TBrowserHost *host, const QString &captionKey) : m_caption(LangText(captionKey))
    {
        // Without a main window there is no gauge; Step then answers true and the loop runs on
        // unshown.
        if (host)
            m_gouge = host->CreateGouge();
        if (m_gouge)
            m_gouge->lbCaption->setText(m_caption);
    }
    ~TDropGauge()
    {
        // The gauge may already have been destroyed by then; the QPointer is null in that case.
        if (m_gouge)
            m_gouge->close();
    }
    // A copy would close the same gauge twice, and the callback from Progress holds the address of
    // this object.
    TDropGauge(const TDropGauge &) = delete;
    TDropGauge &operator=(const TDropGauge &) = delete;

    // Called by an operation once per item through the callback of Progress. The answer tells the
    // loop whether to go on.
    bool Step(int position, int count)
    {
        if (!m_gouge)
            return true;
        // The maximum is set on the first step only, so the calling loop has to count from 1.
        if (position == 1)
            m_gouge->SetMax(count);
        // For position 3 of 12 this shows the caption, 3, the translated ALS_OF and 12, parted by
        // spaces.
        m_gouge->lbCaption->setText(QStringLiteral("%1 %2 %3 %4")
                                        .arg(m_caption)
                                        .arg(position)
                                        .arg(LangText(QStringLiteral("ALS_OF")))
                                        .arg(count));
        m_gouge->Step(true);
        // The pointer is tested again because the gauge may have gone during the step; reading
        // Cancelled through a null pointer would crash.
        return m_gouge && !m_gouge->Cancelled;
    }
    TDropOperation::TProgress Progress()
    {
        // The callback captures this, so the operation must not call it after the gauge has left
        // its scope.
        return [this](int position, int count) { return Step(position, count); };
    }

private:
    QString m_caption;
    QPointer<TfmGouge> m_gouge;
};

} // namespace

// The viewport is watched, not the list itself, because mouse and drag events of a scroll area
// arrive there. Its pointer is stored so that eventFilter can compare without asking the list.
TPicaViewDragDrop::TPicaViewDragDrop(TFrPicaView &view, TDbConnection *connection, TBrowserHost *host)
    : QObject(&view), m_view(view), m_connection(connection), m_host(host), m_viewport(view.pvMain->viewport())
{
    m_viewport->setAcceptDrops(true);
    m_viewport->installEventFilter(this);
}

TPicaViewDragDrop::~TPicaViewDragDrop() = default;

// --- the drag out of the list -----------------------------------------------

QMimeData *TPicaViewDragDrop::CreateDragData() const
{
    // The caller owns the returned data until it hands it to a QDrag. Null means that there is
    // nothing to drag, and StartDrag then does nothing.
    TCustomPicaView *list = m_view.pvMain;
    TItemStructArr items;
    for (TGridItem *item : list->SelectedItems())
        items.append(list->ItemStructOf(item));
    const QStringList texts = DragTextsFor(items, m_view.NavKind());
    if (texts.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    // The program's own format travels next to the file URLs. EntriesOf looks for it first, so the
    // program's own lists read these texts and not the URLs.
    data->setData(QString::fromLatin1(k_DragTextMimeType), EncodeDragPayload(texts));
    // Other programs take the files themselves; in a category view the path
    // of an item is its category's, so the file comes from its row.
    TDataBaseHelper helper(m_connection);
    QList<QUrl> urls;
    for (const TItemStruct &item : items) {
        const QString path = m_view.NavKind() == TNavKind::Category ? helper.GetItemFileName(item.Id) : item.FullPath;
        // An item without a file name gets no URL, so there may be fewer URLs than items in the
        // payload.
        if (!path.isEmpty())
            urls.append(QUrl::fromLocalFile(path));
    }
    data->setUrls(urls);
    return data;
}

QImage TPicaViewDragDrop::Thumbnail(const TItemDataObj &data) const
{
    // A cached entry with a null bitmap counts as missing, and the catalogue is asked instead.
    if (const TCacheItem *cached = m_view.ThumbsCache().FindThumb(data.ImageId); cached && !cached->Bitmap.isNull())
        return cached->Bitmap;
    // Not on the screen lately: the small icon from the catalogue.
    TDataBaseHelper helper(m_connection);
    const std::optional<QByteArray> blob = helper.LoadImageBlob(data.ImageId, 0, data.SafeId);
    QImage icon;
    // A missing, empty or unreadable blob leaves the image null, for which DragImage draws an
    // empty frame.
    if (blob && !blob->isEmpty())
        icon.loadFromData(*blob, "bmp");
    return icon;
}

QPixmap TPicaViewDragDrop::DragImage() const
{
    TCustomPicaView *list = m_view.pvMain;
    const QList<TGridItem *> selected = list->SelectedItems();
    // At most four thumbnails are drawn, however many items are selected; the badge below gives
    // the full number.
    const int shown = std::min<int>(k_ImageCount, int(selected.size()));
    // One cell, a step for each further thumbnail and a margin on both sides: one item gives 96 +
    // 0 + 20 = 116, four give 96 + 30 + 20 = 146. The inner max keeps the size at 116 when nothing
    // is selected.
    const int side = k_ImageCell + (std::max(shown, 1) - 1) * k_ImageOffset + 2 * k_ImageOffset;
    const qreal ratio = list->devicePixelRatioF();
    // The pixmap is made in device pixels but drawn in logical ones: with a ratio of 2 a side of
    // 116 takes 232 pixels, and the coordinates below stay the same.
    QPixmap picture(QSize(side, side) * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plate(0, 0, side, side);
    QPainterPath rounded;
    // The half-pixel inset puts the one-pixel outline on whole pixels and keeps it inside the
    // picture.
    rounded.addRoundedRect(QRectF(plate).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.save();
    // The clip confines the gradient to the rounded plate. It is undone by restore before the
    // outline is drawn, as it would cut off the outer half of that line.
    painter.setClipPath(rounded);
    const QPalette palette = list->palette();
    FillGradient(painter, plate, false,
                 {palette.color(QPalette::Light), palette.color(QPalette::Window), palette.color(QPalette::Mid)});
    painter.restore();
    painter.setPen(palette.color(QPalette::Dark));
    painter.drawPath(rounded);
    for (int i = 0; i < shown; ++i) {
        const TItemDataObj *data = TCustomPicaView::ItemData(selected.at(i));
        const QImage thumbnail = data ? Thumbnail(*data) : QImage();
        // The rooms start at 10, 20, 30 and 40 on both axes and are 88 wide, so the fourth ends at
        // 128, inside the side of 146. Later items cover earlier ones.
        const QRect room(k_ImageOffset + i * k_ImageOffset, k_ImageOffset + i * k_ImageOffset, k_ImageCell - 8,
                         k_ImageCell - 8);
        if (!thumbnail.isNull()) {
            const QRect fit = TThumbGrid::FitRect(thumbnail.size(), room);
            painter.drawImage(fit, thumbnail);
            painter.setPen(QColor(0x38, 0x38, 0x38));
            // With a one-pixel pen drawRect reaches one pixel further right and down than the
            // rectangle, so it is made smaller to keep the frame on the thumbnail.
            painter.drawRect(fit.adjusted(0, 0, -1, -1));
        } else {
            painter.setPen(palette.color(QPalette::Dark));
            painter.setBrush(palette.color(QPalette::Base));
            painter.drawRoundedRect(room, 4, 4);
            // Without this the frame drawn round the next thumbnail would be filled with the base
            // colour and hide the picture.
            painter.setBrush(Qt::NoBrush);
        }
    }
    if (selected.size() > 1) {
        QFont font = list->font();
        font.setPointSize(14);
        font.setBold(true);
        painter.setFont(font);
        const QString count = QString::number(selected.size());
        const QFontMetrics metrics(font);
        // The badge is at least as wide as it is high, so that a single digit sits in a circle;
        // longer numbers widen it to a pill.
        const QRect badge(2, 2, std::max(metrics.height(), metrics.horizontalAdvance(count) + 12), metrics.height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x38, 0x38, 0x38));
        painter.drawRoundedRect(badge, badge.height() / 2.0, badge.height() / 2.0);
        painter.setPen(QColor(0xF0, 0xF0, 0xF0));
        painter.drawText(badge, Qt::AlignCenter, count);
    }
    return picture;
}

void TPicaViewDragDrop::StartDrag()
{
    // Builds the data first, so that an empty selection leaves the shared state untouched, and
    // returns only when the drag has ended.
    QMimeData *data = CreateDragData();
    if (!data)
        return;
    TCustomPicaView *list = m_view.pvMain;
    if (m_host) {
        TDragDropState &state = m_host->DragState();
        // This must be set before exec: the drag-over and drop handlers run while exec is waiting,
        // and they read the source from here.
        state.DragSource = list;
        state.SourceKind = SourceKindOf(m_view.NavKind(), state.SourceKind);
    }
    // Qt deletes the QDrag when the drag is over, and the QDrag owns the mime data from
    // setMimeData on, so neither is freed here.
    auto *drag = new QDrag(list);
    drag->setMimeData(data);
    const QPixmap picture = DragImage();
    drag->setPixmap(picture);
    drag->setHotSpot(QPoint(k_ImageOffset, k_ImageOffset));
    // Move is the proposed action. The result is not used, because the receiving side does the
    // moving of files and rows itself.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A drag that ended outside the program, or was refused, leaves no source.
    if (m_host && m_host->DragState().DragSource == list)
        m_host->DragState().DragSource = nullptr;
}

// --- what the list sees of a drag --------------------------------------------

TDropEntries TPicaViewDragDrop::EntriesOf(const QMimeData *data)
{
    // Brings the kinds of drag data into one form, in order of preference: the program's own
    // payload, the number of a category or rating, then local files. No data or an unknown format
    // gives an empty list.
    TDropEntries entries;
    if (!data)
        return entries;
    const QString texts = QString::fromLatin1(k_DragTextMimeType);
    const QString category = QString::fromLatin1(TFrVirtualFolders::k_CategoryMimeType);
    const QString rating = QString::fromLatin1(TfrRatings::k_RatingMimeType);
    if (data->hasFormat(texts))
        return ParseDropEntries(DecodeDragPayload(data->data(texts)));
    if (data->hasFormat(category) || data->hasFormat(rating)) {
        // No more than 16 bytes are taken as the number. It stays text in FullPath, where
        // FirstNumber and ParseRating read it.
        const QByteArray number = data->data(data->hasFormat(category) ? category : rating).left(16);
        TDropEntry entry;
        entry.Item.FullPath = QString::fromLatin1(number);
        entries.append(entry);
        return entries;
    }
    for (const QUrl &url : data->urls()) {
        // Addresses that are no local file are passed over, so a drag holding just web links gives
        // no entries.
        if (!url.isLocalFile())
            continue;
        TDropEntry entry;
        entry.Item.FullPath = url.toLocalFile();
        entries.append(entry);
    }
    return entries;
}

TDragOrigin TPicaViewDragDrop::OriginOf(const QObject *source) const
{
    // A drag from another program has no source object here and so comes from outside.
    if (!source)
        return TDragOrigin::Outside;
    // This has to come before the test for other lists, since this list is a TCustomPicaView as
    // well and would match there.
    if (source == m_view.pvMain || source == m_view.pvMain->viewport())
        return TDragOrigin::ThisList;
    // The parent is tried too because the source may be the viewport of a list, which is a child
    // of the list and not one itself.
    if (qobject_cast<const TCustomPicaView *>(source) || qobject_cast<const TCustomPicaView *>(source->parent()))
        return TDragOrigin::OtherList;
    const QString name = source->objectName();
    if (name == QLatin1String(k_FolderTreeName))
        return TDragOrigin::FolderTree;
    if (name == QLatin1String(k_CategoryTreeName))
        return TDragOrigin::CategoryTree;
    if (name == QLatin1String(TfrRatings::k_TreeName))
        return TDragOrigin::RatingTree;
    return TDragOrigin::Outside;
}

TGridGroup *TPicaViewDragDrop::GroupAt(const QPoint &viewportPos) const
{
    TCustomPicaView *list = m_view.pvMain;
    // Tries the item, then the group header, and for a point on neither searches by height, so
    // that the gaps between items count for the group they lie in.
    if (TGridItem *item = list->ItemAt(viewportPos))
        return item->Group();
    if (TGridGroup *group = list->GroupHeaderAt(viewportPos))
        return group;
    // Group tops are measured in the scrolled content, so the scroll position is added to the
    // viewport's y.
    const int y = viewportPos.y() + list->verticalScrollBar()->value();
    TGridGroup *found = nullptr;
    for (int i = 0; i < list->GroupCount(); ++i) {
        TGridGroup *group = list->Group(i);
        if (group->VisibleCount() == 0)
            continue;
        // The groups lie from top to bottom, so the last one that starts at or above the point
        // wins. With tops 0, 300 and 700, a point at 100 scrolled by 250 is at 350 and gives the
        // second. Below the last group that group is the answer; above the first there is none.
        if (list->Model().GroupTop(group) > y)
            break;
        found = group;
    }
    return found;
}

TGridGroup *TPicaViewDragDrop::TargetGroup(bool forwarded, const QPoint &point) const
{
    TCustomPicaView *list = m_view.pvMain;
    // A drop passed on by a tree has no usable point, but DropFromTree has made the target the
    // current path, so the group is found by key. It may be null; HandleDrop then uses the path
    // itself.
    if (forwarded)
        return list->FindGroupByKey(list->CurrentPath());
    if (TGridGroup *group = GroupAt(point))
        return group;
    // When the point gives no group, the first one with visible items takes the drop.
    for (int i = 0; i < list->GroupCount(); ++i)
        if (list->Group(i)->VisibleCount() > 0)
            return list->Group(i);
    return nullptr;
}

QString TPicaViewDragDrop::GroupKey(const TGridGroup *group) const
{
    // An empty key stands for no group or a group without data; the callers then fall back on the
    // list's current path.
    const TGroupeDataObj *data = group ? TCustomPicaView::GroupData(group) : nullptr;
    return data ? data->Key : QString();
}

bool TPicaViewDragDrop::OverSourceGroup(TDragOrigin origin, const QPoint &point) const
{
    if (origin != TDragOrigin::ThisList)
        return false;
    // Only the first selected item counts, so a selection spread over several groups is judged by
    // the group of that item.
    const QList<TGridItem *> selected = m_view.pvMain->SelectedItems();
    return !selected.isEmpty() && GroupAt(point) == selected.first()->Group();
}

bool TPicaViewDragDrop::OntoOwnSubtree(TDragOrigin origin, const TDropEntries &entries, const QString &targetKey) const
{
    // Tells the decision functions that a folder or category would land on itself or below itself,
    // such as /a/b dropped on /a/b/c. It applies only when tree and view are of the same kind,
    // because folder and category paths cannot be compared.
    if (entries.isEmpty() || targetKey.isEmpty())
        return false;
    if (origin == TDragOrigin::FolderTree && m_view.NavKind() == TNavKind::Folder)
        return IsSameOrUnder(targetKey, entries.first().Item.FullPath, k_Slash);
    if (origin == TDragOrigin::CategoryTree && m_view.NavKind() == TNavKind::Category) {
        // A category drag carries an id and no path, so the path is looked up. An empty one, as
        // for an id that is not found, counts as no conflict.
        const QString path = TDataBaseHelper(m_connection).GetVirtualFolderPath(FirstNumber(entries));
        return !path.isEmpty() && IsSameOrUnder(targetKey, path, TDataBaseHelper::k_CategorySeparator);
    }
    return false;
}

bool TPicaViewDragDrop::SourceIsCategoryView() const
{
    // Reads the shared drag source, so it has to be called before HandleDrop clears that. A null
    // source or a tree gives false.
    const QWidget *source = m_host ? m_host->DragState().DragSource.data() : nullptr;
    const auto *list = qobject_cast<const TCustomPicaView *>(source);
    return list && list->ViewKind == TCustomPicaView::vkCategory;
}

bool TPicaViewDragDrop::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the stored pointer: while the list dies its parts still
    // send events, and the list is no longer asked for them.
    if (watched != m_viewport)
        return QObject::eventFilter(watched, event);
    // Drag events are consumed, so the list does not handle them a second time. Press and release
    // pass on, since the list still needs them for selecting.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        m_pressPoint = mouse->position().toPoint();
        TGridItem *item = mouse->button() == Qt::LeftButton ? m_view.pvMain->ItemAt(m_pressPoint) : nullptr;
        // Set by a left press on an item, whether selected or not; the selection is checked when
        // the drag is about to start. A press with another button or on empty space clears it.
        m_pressOnSelected = item != nullptr;
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A drag needs a press on an item, the left button still down, no selection band being
        // drawn and enough distance. The distance is the sum of both axes: 6 across and 5 down
        // make 11, which passes Qt's usual limit of 10.
        if (m_pressOnSelected && (mouse->buttons() & Qt::LeftButton) && !m_view.pvMain->Model().Banding() &&
            (mouse->position().toPoint() - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
            // Cleared before StartDrag, which runs its own event loop, so that further moves
            // cannot start a second drag.
            m_pressOnSelected = false;
            if (m_view.pvMain->SelectedCount() > 0) {
                StartDrag();
                return true;
            }
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_pressOnSelected = false;
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter event is derived from the move event in Qt, so the one cast serves both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (event->type() == QEvent::DragEnter && m_host) {
            m_host->DragState().DropTarget = m_view.pvMain;
            // A source already noted by StartDrag or elsewhere is kept; otherwise the event names
            // it. For a drag from another program it stays null.
            if (!m_host->DragState().DragSource)
                m_host->DragState().DragSource = qobject_cast<QWidget *>(drag->source());
        }
        DragOver(drag);
        return true;
    }
    case QEvent::DragLeave:
        if (m_host)
            m_host->DragState().DropTarget = nullptr;
        // The effect is fed back into the next decision, so it is reset here to keep this visit
        // from colouring the next one.
        m_lastEffect = TDropEffect::None;
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (m_host && !m_host->DragState().DragSource)
            m_host->DragState().DragSource = qobject_cast<QWidget *>(drop->source());
        if (HandleDrop(m_view.pvMain, drop->mimeData(), drop->position().toPoint(), drop->dropAction()))
            drop->acceptProposedAction();
        else
            drop->ignore();
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void TPicaViewDragDrop::DragOver(QDragMoveEvent *event)
{
    const TDropEntries entries = EntriesOf(event->mimeData());
    // Without a main window a local state stands in, and the kinds are then forgotten after each
    // event.
    TDragDropState fallback;
    TDragDropState &state = m_host ? m_host->DragState() : fallback;
    const QPoint point = event->position().toPoint();
    const TDragOrigin origin = OriginOf(state.DragSource ? state.DragSource.data() : event->source());
    TDragOverState s;
    s.HasEntries = !entries.isEmpty();
    s.Origin = origin;
    s.OverSourceGroup = OverSourceGroup(origin, point);
    const QList<TGridItem *> selected = m_view.pvMain->SelectedItems();
    TGridItem *under = m_view.pvMain->ItemAt(point);
    // Only the first selected item is told apart; a point over another selected item gives Other.
    s.ItemUnder = !under                                               ? TItemUnderPoint::None
                  : (!selected.isEmpty() && selected.first() == under) ? TItemUnderPoint::FirstSelected
                                                                       : TItemUnderPoint::Other;
    s.GroupMode = m_view.pvMain->GroupMode();
    s.Ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    s.SourceKind = state.SourceKind;
    s.TargetKind = state.TargetKind;
    s.NavKind = m_view.NavKind();
    const QString key = GroupKey(GroupAt(point));
    // The group under the point is the target; where it has no key the list's current path is.
    s.OntoOwnSubtree = OntoOwnSubtree(origin, entries, key.isEmpty() ? m_view.pvMain->CurrentPath() : key);
    s.CurrentEffect = m_lastEffect;
    const TDragOverResult result = DecideDragOver(s);
    // The target kind and the effect are stored for the next move event, whose decision takes both
    // as input.
    state.TargetKind = result.TargetKind;
    m_lastEffect = result.Effect;
    const Qt::DropAction action = ActionOf(result.Effect);
    // The source may not offer the chosen action. A link, for instance, is refused when the source
    // allows only copy and move, as StartDrag does.
    if (action == Qt::IgnoreAction || !(event->possibleActions() & action)) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

// --- drops -------------------------------------------------------------------

bool TPicaViewDragDrop::DropFromTree(QWidget *tree, const QString &targetPath, const QMimeData *data,
                                     Qt::DropAction action)
{
    // A tree hands on a drop it received. DropTarget must name the tree before HandleDrop is
    // called, which reads it to learn where the drop was forwarded from.
    if (m_host)
        m_host->DragState().DropTarget = tree;
    // Has to come before HandleDrop too: the null sender passed there means that the target is the
    // current path and that the point says nothing.
    m_view.pvMain->SetCurrentPath(targetPath);
    return HandleDrop(nullptr, data, QPoint(), action);
}

int TPicaViewDragDrop::Ask(const QString &text)
{
    // A replacement, where one is set, answers in place of the message box.
    if (m_ask)
        return m_ask(text);
    return ShowMessageDlg(text, ApplicationTitle(), 0, nullptr, 0, 1, 2, m_host ? m_host->HostWindow() : nullptr);
}

QString TPicaViewDragDrop::DisplayTarget(const QString &target) const
{
    // For display only: in a category view the stored root key is replaced by its translation and
    // the rest of the path is kept. The real target is not changed.
    QString shown = target;
    const QString root = QLatin1String(TDataBaseHelper::k_AlbumsRootKey);
    if (m_view.NavKind() == TNavKind::Category && IsSameOrUnder(shown, root, TDataBaseHelper::k_CategorySeparator))
        shown = LangText(root) + shown.mid(root.size());
    return ExcludeTrailingSlash(shown);
}

bool TPicaViewDragDrop::Confirm(bool move, TDragOrigin origin, const QString &target)
{
    // A drag from a list is spoken of as files, one from anywhere else as folders.
    const bool list = origin == TDragOrigin::ThisList || origin == TDragOrigin::OtherList;
    const QString kind = LangText(list ? QStringLiteral("mess_files") : QStringLiteral("mess_folders"));
    const QString text = LangText(move ? QStringLiteral("mess_move_question") : QStringLiteral("mess_copy_question")) +
                         QLatin1Char(' ') + kind + QStringLiteral(",\n") + LangText(QStringLiteral("mess_to_folder")) +
                         QLatin1Char(' ') + DisplayTarget(target) + QLatin1Char('?');
    // Any answer but OK, closing the box included, means no.
    return Ask(text) == mrOk;
}

// Gathers the facts, has DecideDrop choose and asks the user where the plan wants it, all before a
// file or row is changed. True means that an operation was started, not that it altered something,
// since the handlers can still stop early.
bool TPicaViewDragDrop::HandleDrop(QWidget *sender, const QMimeData *data, const QPoint &point, Qt::DropAction action)
{
    TDragDropState fallback;
    TDragDropState &state = m_host ? m_host->DragState() : fallback;
    if (sender)
        state.DropTarget = sender;
    // DropFromTree passes no sender; the viewport's own drops pass the list.
    const bool forwarded = sender == nullptr;
    const TDropEntries entries = EntriesOf(data);
    const TDragOrigin origin = OriginOf(state.DragSource);
    TGridGroup *group = TargetGroup(forwarded, point);
    const QString key = GroupKey(group);
    QString target = key.isEmpty() ? m_view.pvMain->CurrentPath() : key;
    // Category paths are stored without the separator a group key ends in.
    if (m_view.NavKind() == TNavKind::Category)
        target = ExcludeTrailingSlash(target);

    TDropState s;
    s.HasEntries = !entries.isEmpty();
    s.Origin = origin;
    s.ForwardedFrom = forwarded ? OriginOf(state.DropTarget) : TDragOrigin::Outside;
    // The point of a forwarded drop is empty and must not be looked up in the list.
    s.OverSourceGroup = !forwarded && OverSourceGroup(origin, point);
    s.NavKind = m_view.NavKind();
    s.OntoOwnSubtree = OntoOwnSubtree(origin, entries, target);
    const TDropPlan plan = DecideDrop(s);
    const bool move = EffectOf(action) == TDropEffect::Move;
    m_lastEffect = TDropEffect::None;
    // The question is put only when the plan calls for it and is not Nothing. On refusal the
    // source is cleared here, because the end of the method is not reached.
    if (plan.Action == TDropAction::Nothing || (plan.Ask && !Confirm(move, origin, target))) {
        state.DragSource = nullptr;
        return false;
    }
    switch (plan.Action) {
    case TDropAction::Nothing:
        break;
    case TDropAction::Reorder:
        Reorder(point);
        break;
    case TDropAction::IntoSafe:
        IntoSafe(entries);
        break;
    case TDropAction::RatingsOntoImages:
        RatingsOntoImages(entries, point);
        break;
    case TDropAction::ImagesOntoRating:
        ImagesOntoRating(entries, origin);
        break;
    case TDropAction::ImagesOntoFolder:
        // Files dragged out of a category view are copied even when a move was asked for, so they
        // stay in their folders.
        ImagesOntoFolder(entries, target, move && !SourceIsCategoryView());
        break;
    case TDropAction::ImagesOntoCategory:
        // The reverse of the folder case: a move is passed on only from another category view,
        // because a folder view gives no category to take the images out of.
        ImagesOntoCategory(entries, target, move && SourceIsCategoryView());
        break;
    case TDropAction::FolderOntoFolder:
        FolderOntoFolder(entries, target, move);
        break;
    case TDropAction::FolderOntoCategory:
        FolderOntoCategory(entries, target);
        break;
    case TDropAction::CategoryOntoFolder:
        CategoryOntoFolder(entries, target, move);
        break;
    case TDropAction::CategoryOntoCategory:
        CategoryOntoCategory(entries, target, move);
        break;
    }
    state.DragSource = nullptr;
    return true;
}

// Puts the selected items at the target's place in the user's own order, which is stored as a sort
// value per item.
void TPicaViewDragDrop::Reorder(const QPoint &point)
{
    TCustomPicaView *list = m_view.pvMain;
    TGridItem *target = list->ItemAt(point);
    const QList<TGridItem *> selected = list->SelectedItems();
    if (!target || selected.isEmpty() || selected.first() == target)
        return;
    // Sort values show only in the user order. Under another one the user is offered the switch
    // and nothing is moved, so the drag has to be repeated afterwards.
    if (list->SortMode() != smByUser) {
        if (Ask(LangText(QStringLiteral("mess_invalid_sort_type"))) == mrOk && !m_view.miSortUser->isChecked())
            m_view.miSortUser->trigger();
        return;
    }
    TGridGroup *group = target->Group();
    QList<TGridItem *> items;
    QList<double> values;
    QList<int> chosen;
    int targetIndex = -1;
    // items and values run in parallel, and targetIndex and chosen are positions in them. Only the
    // target's group is walked, so selected items in other groups keep their values.
    for (int i = 0; i < group->Count(); ++i) {
        TGridItem *item = list->GroupItem(group, i);
        if (item == target)
            targetIndex = int(items.size());
        if (item->Selected())
            chosen.append(int(items.size()));
        items.append(item);
        values.append(TCustomPicaView::ItemData(item)->SortValue);
    }
    // The plan returns just the items whose value changes, each with its position in items.
    const QList<TSortChange> changes = TDropOperation::PlanUserOrder(values, targetIndex, chosen);
    if (changes.isEmpty())
        return;
    TWaitCursor wait;
    TDataBaseHelper helper(m_connection);
    // The catalogue is written first, all changes in one Write; then the same values go into the
    // items in memory, and Resort shows the new order.
    helper.Write([&] {
        for (const TSortChange &change : changes)
            helper.SetSortField(TCustomPicaView::ItemData(items.at(change.Index))->Id, change.Value);
        return true;
    });
    list->BeginUpdate();
    for (const TSortChange &change : changes)
        TCustomPicaView::ItemData(items.at(change.Index))->SortValue = change.Value;
    list->EndUpdate();
    list->Resort();
}

void TPicaViewDragDrop::IntoSafe(const TDropEntries &entries)
{
    TDataBaseHelper helper(m_connection);
    bool ok = false;
    // In a safe view the current path is the id of the safe as text. If it is no number, or no
    // safe has that id, the drop ends here.
    const int safeId = m_view.pvMain->CurrentPath().toInt(&ok);
    TSafeInfo safe;
    if (!ok || !helper.GetSafeById(safeId, safe))
        return;
    if (Ask(LangText(QStringLiteral("mess_add_to_safe")) + QLatin1Char(' ') + safe.Name + QLatin1Char('?')) != mrOk)
        return;
    const QStringList paths = TDropOperation(helper).SafeDropPaths(entries);
    if (paths.isEmpty())
        return;
    TfmAdd2Safe dialog(m_host ? m_host->HostWindow() : nullptr, m_host);
    dialog.SetMode(TSafeMoveMode::EncryptNames);
    dialog.SetFileNames(paths);
    dialog.SelectSafe(safeId);
    // The dialog is not run here; its methods are called directly. The items are encrypted only
    // once the safe is open.
    if (dialog.EnsureSafeOpen())
        dialog.EncryptItems(true);
}

void TPicaViewDragDrop::RatingsOntoImages(const TDropEntries &entries, const QPoint &point)
{
    const int rating = TDropOperation::ParseRating(entries.isEmpty() ? QString() : entries.first().Item.FullPath);
    if (rating < 0)
        return;
    TWaitCursor wait;
    TCustomPicaView *list = m_view.pvMain;
    QList<TGridItem *> items;
    // A forwarded drop has a null point. Like a drop beside the items, it rates the whole content
    // of the current path.
    TGridItem *under = point.isNull() ? nullptr : list->ItemAt(point);
    if (under) {
        // The items the commands act on: the selection, or the item alone
        // when it is not part of it.
        items = under->Selected() ? list->SelectedItems() : QList<TGridItem *>{under};
    } else {
        TDataBaseHelper helper(m_connection);
        // The rows come from the catalogue, but only those with an item in this list are kept and
        // rated.
        for (const TItemStruct &row : helper.GetFolderTreeItems(IncludeTrailingSlash(list->CurrentPath())))
            if (TGridItem *item = list->FindItemById(row.Id))
                items.append(item);
    }
    QList<int> ids;
    for (TGridItem *item : items)
        ids.append(TCustomPicaView::ItemData(item)->Id);
    TDataBaseHelper helper(m_connection);
    TDropOperation(helper).RateItems(ids, rating);
    // The items hold their own copy of the rating, so it is set and repainted here after the
    // catalogue has been written.
    for (TGridItem *item : items) {
        TCustomPicaView::ItemData(item)->Rating = rating;
        list->ItemChanged(item);
    }
    if (m_host)
        emit m_host->CatalogNotifier().ViewsStale(list);
}

void TPicaViewDragDrop::ImagesOntoRating(const TDropEntries &entries, TDragOrigin origin)
{
    // In a rating view the current path holds the rating; a negative result means that it is none.
    const int rating = TDropOperation::ParseRating(m_view.pvMain->CurrentPath());
    if (rating < 0)
        return;
    TDataBaseHelper helper(m_connection);
    TDropOperation operation(helper);
    TDropGauge gauge(m_host, QStringLiteral("ALS_WAIT"));
    operation.SetProgress(gauge.Progress());
    // The folder tree gives a folder, which is handled by its path; other sources give the images
    // themselves. first() needs at least one entry.
    if (origin == TDragOrigin::FolderTree)
        operation.FolderOntoRating(entries.first().Item.FullPath, rating);
    else
        operation.ImagesOntoRating(entries, rating);
    if (m_host)
        m_host->RefillPanels();
}

void TPicaViewDragDrop::ImagesOntoFolder(const TDropEntries &entries, const QString &target, bool move)
{
    TDataBaseHelper helper(m_connection);
    TDropOperation operation(helper);
    TFileTransfer transfer;
    {
        // The block closes the gauge before the files are transferred. The operation still holds
        // the gauge's callback afterwards, so it must not be run again below; RunTransfer is
        // static and does not use it.
        TDropGauge gauge(m_host, QStringLiteral("ALS_WAIT"));
        operation.SetProgress(gauge.Progress());
        transfer = operation.PlanImagesOntoFolder(entries, target);
    }
    if (transfer.Sources.isEmpty() || !m_host)
        return;
    // Whatever became of each file (moved, skipped, kept beside a namesake,
    // or left when the user cancelled part-way), the catalogue follows
    // through the scanner.
    TDropOperation::RunTransfer(transfer, move, m_host->FileQuestions());
    m_host->ScanFolder(IncludeTrailingSlash(target));
    // After a move the folders the files came from are scanned as well, each one once: three files
    // out of two folders make two scans.
    if (move) {
        QStringList folders;
        for (const QString &source : transfer.Sources)
            folders.append(IncludeTrailingSlash(QFileInfo(source).absolutePath()));
        folders.removeDuplicates();
        for (const QString &folder : folders)
            m_host->ScanFolder(folder);
    }
    m_host->FolderChanged(m_view.pvMain);
    emit m_host->CatalogNotifier().ViewsStale(m_view.pvMain);
}

void TPicaViewDragDrop::ImagesOntoCategory(const TDropEntries &entries, const QString &target, bool move)
{
    TDataBaseHelper helper(m_connection);
    // A target path without a category gives a negative id, and nothing is done.
    const int categoryId = helper.GetVirtualFolderByPath(target).Id;
    if (categoryId < 0)
        return;
    TDropOperation operation(helper);
    TDropGauge gauge(m_host, move ? QStringLiteral("mess_file_move") : QStringLiteral("mess_file_copy"));
    operation.SetProgress(gauge.Progress());
    const TCategoryDropResult result = operation.ImagesOntoCategory(entries, target, categoryId, move);
    // The catalogue is changed with or without a main window; the announcements of removed and
    // added items need one.
    if (!m_host)
        return;
    for (int id : result.RemovedItems)
        emit m_host->CatalogNotifier().ItemUpdated(id, nullptr);
    for (int id : result.AddedItems)
        emit m_host->CatalogNotifier().ItemAdded(id, true, true);
}

void TPicaViewDragDrop::FolderOntoFolder(const TDropEntries &entries, const QString &target, bool move)
{
    TWaitCursor wait;
    const QString folder = entries.first().Item.FullPath;
    if (!m_host)
        return;
    // The path of the folder made under the target comes back; if it is empty nothing more is
    // done, and view and catalogue stay as they are.
    const QString created = TDropOperation::FolderOntoFolder(folder, target, move, m_host->FileQuestions());
    if (created.isEmpty())
        return;
    emit m_host->CatalogNotifier().FoldersChanged(true);
    // The moved folder's rows go; the scanner revives them in the new place.
    // What a name clash kept back stays, and its folder is read again.
    if (move) {
        if (m_host->CheckFolderGone(IncludeTrailingSlash(folder)))
            m_host->ScanFolder(IncludeTrailingSlash(folder));
        emit m_host->CatalogNotifier().FolderMoved(IncludeTrailingSlash(folder), IncludeTrailingSlash(created));
    }
    // The new folder becomes the current path before the scan and FolderChanged, so that the list
    // is brought up to date for the new place.
    m_view.pvMain->SetCurrentPath(IncludeTrailingSlash(created));
    m_host->ScanFolder(IncludeTrailingSlash(created));
    m_host->FolderChanged(m_view.pvMain);
}

void TPicaViewDragDrop::FolderOntoCategory(const TDropEntries &entries, const QString &target)
{
    const QString folder = entries.first().Item.FullPath;
    // A path that is a file or no longer exists ends here, before the catalogue is asked.
    if (!QFileInfo(folder).isDir())
        return;
    TDataBaseHelper helper(m_connection);
    const int categoryId = helper.GetVirtualFolderByPath(target).Id;
    if (categoryId < 0)
        return;
    TDropOperation operation(helper);
    {
        // The gauge lives in its own block, so it is closed before the panels are refilled.
        TDropGauge gauge(m_host, QStringLiteral("mess_file_move"));
        operation.SetProgress(gauge.Progress());
        operation.FolderOntoCategory(folder, target, categoryId);
    }
    if (m_host)
        m_host->RefillPanels();
}

void TPicaViewDragDrop::CategoryOntoFolder(const TDropEntries &entries, const QString &target, bool move)
{
    TDataBaseHelper helper(m_connection);
    TDropOperation operation(helper);
    QString top;
    TFileTransfer transfer;
    {
        TDropGauge gauge(m_host, QStringLiteral("ALS_PREPARING_DATA"));
        operation.SetProgress(gauge.Progress());
        // The plan is made from the dragged category's id and also fills top, the folder that is
        // opened afterwards.
        transfer = operation.PlanCategoryOntoFolder(FirstNumber(entries), target, top);
    }
    if (transfer.Sources.isEmpty() || !m_host)
        return;
    // Files handled before a cancel stay where they went; the view shows them.
    TDropOperation::RunTransfer(transfer, move, m_host->FileQuestions());
    // When no file was transferred, because all were skipped or the user cancelled at once, the
    // folder may not exist, and the view then stays where it was.
    if (!QFileInfo(top).isDir())
        return;
    m_view.pvMain->SetCurrentPath(IncludeTrailingSlash(top));
    emit m_host->CatalogNotifier().FoldersChanged(true);
    m_host->ScanFolder(IncludeTrailingSlash(top));
    m_host->FolderChanged(m_view.pvMain);
}

void TPicaViewDragDrop::CategoryOntoCategory(const TDropEntries &entries, const QString &target, bool move)
{
    TWaitCursor wait;
    TDataBaseHelper helper(m_connection);
    const int categoryId = FirstNumber(entries);
    // The name is read before the operation, while the category is still in its old place; it is
    // needed below to build the new path.
    const QString name = helper.GetVirtualFolderName(categoryId).Name;
    // The last argument asks for a copy, hence the negated move. If the operation fails, the view
    // and the other panels are left alone.
    if (!TDropOperation(helper).CategoryOntoCategory(categoryId, target, !move))
        return;
    // The new path is the target, the separator and the name, so B dropped on A becomes B below A.
    // It is made current before the change is announced.
    const QString path = target + TDataBaseHelper::k_CategorySeparator + name;
    m_view.pvMain->SetCurrentPath(path);
    if (m_host)
        emit m_host->CatalogNotifier().CategoriesChanged(path);
}

} // namespace korvane
