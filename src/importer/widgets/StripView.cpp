/*
 * Fills a thumbnail grid from a loader thread and a catalogue database while following the source
 * folders on disk. Adding an item marks the queue dirty; one timer shot then hands the unloaded
 * items to the loader, whose results come back to WMItemLoaded, are matched by generation and
 * path, and end in ItemLoaded. Painting looks a picture up by the item's hash, first in the cache,
 * then in the catalogue. Folder notifications go to AddOrUpdateFile, which refreshes, removes or
 * adds a file as the options allow. Removing an item frees it, so pointers to it end there.
 */
#include "importer/widgets/StripView.h"

#include "database/DbConnection.h"
#include "database/FileRec.h"
#include "importer/Exif.h"
#include "importer/StripWatch.h"
#include "platform/DirWatch.h"
#include "safes/Fingerprint.h"
#include "shared/CustUtils.h"
#include "shared/ThumbnailStreams.h"
#include "shared/ZQFileUtils.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/SlideBar.h"
#include "shared/widgets/img_collection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace korvane {

namespace {

// How far the shadow's ends are darkened (blended with black).
constexpr double k_ShadowDark = 0.40;
// The share of black at the outer end of the shadow, where it fades towards the background.
constexpr double k_ShadowLight = 0.10;
// Shadow widths in pixels: the strip right of the picture and the one below it.
constexpr int k_ShadowRight = 6;
constexpr int k_ShadowBottom = 4;

// Scales each channel towards black: with amount 0.40 a white background of 255 becomes 153. The
// result is opaque, as the alpha is not carried over.
QColor Darken(const QColor &color, double amount)
{
    return QColor(qRound(color.red() * (1.0 - amount)), qRound(color.green() * (1.0 - amount)),
                  qRound(color.blue() * (1.0 - amount)));
}

// A gradient drawn as 1-pixel lines, one band between each pair of colours.
void GradientStrip(QPainter &painter, const QRect &rect, const QColor &from, const QColor &to, bool vertical)
{
    const int steps = vertical ? rect.height() : rect.width();
    if (steps <= 0)
        return;
    // The loop leaves the pen at the last gradient colour, so the caller's pen is put back at the
    // end.
    const QPen saved = painter.pen();
    for (int i = 0; i < steps; ++i) {
        // Dividing by steps - 1 makes the last line exactly the end colour: four lines get 0, 1/3,
        // 2/3 and 1. A single line would divide by zero and takes the start colour.
        const double t = steps == 1 ? 0.0 : double(i) / double(steps - 1);
        painter.setPen(QColor(qRound(from.red() + (to.red() - from.red()) * t),
                              qRound(from.green() + (to.green() - from.green()) * t),
                              qRound(from.blue() + (to.blue() - from.blue()) * t)));
        if (vertical)
            painter.drawLine(rect.left(), rect.top() + i, rect.right(), rect.top() + i);
        else
            painter.drawLine(rect.left() + i, rect.top(), rect.left() + i, rect.bottom());
    }
    painter.setPen(saved);
}

// The picture shown where a file has no thumbnail.
QPixmap MakePlaceholder()
{
    QPixmap picture(64, 48);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 150, 150), 2));
    p.setBrush(QColor(235, 235, 235));
    p.drawRoundedRect(QRectF(2, 2, 60, 44), 4, 4);
    p.setBrush(QColor(190, 190, 190));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(44, 16), 5, 5);
    QPolygonF hills;
    hills << QPointF(6, 42) << QPointF(22, 20) << QPointF(34, 34) << QPointF(42, 26) << QPointF(58, 42);
    p.drawPolygon(hills);
    return picture;
}

// The shared collection comes first; without one, or when it yields a null pixmap, the glyph is
// drawn directly at the same size.
QPixmap CheckPicture(bool checked, int side)
{
    if (ImageCollection) {
        QPixmap picture = ImageCollection->CheckPicture(checked).pixmap(side, side);
        if (!picture.isNull())
            return picture;
    }
    return TImageCollection::DrawGlyph(checked ? TImageCollection::glCheckOn : TImageCollection::glCheckOff, side);
}

// The time a thumbnail row is stored with: the file's last write, as the main
// program's scanner stores it and as the refresh of a changed file compares
// it. The picture's date may be its EXIF date, which would make every row
// look outdated.
TDateTime StoredTime(const TStripItemDataObj &item)
{
    return item.FileTime > 0 ? item.FileTime : item.Date;
}

// Brings the file system's time into the form that rows are stored and compared with.
TDateTime LastWrite(const QFileInfo &info)
{
    return DateTime::FromQDateTime(info.lastModified());
}

} // namespace

// The grid is given a TStripModel here, which is what makes the downcast in Model() valid.
TStripView::TStripView(QWidget *parent)
    : TThumbGrid(std::make_unique<TStripModel>(), parent), m_placeholder(MakePlaceholder())
{
    SetCheckBoxes(true);
    SetPlaceholder(m_placeholder);
    // The loader is told of the new visible range once a scroll has ended, not at each step of it.
    connect(this, &TThumbGrid::ScrollEnded, this, [this] { UpdateVisibleRange(); });
    // Running from the start; without a catalogue it only reads the files.
    StartLoader();
}

TStripView::~TStripView()
{
    // The loader first: it must not report into a strip that is going.
    m_loader.reset();
    StopWatchers();
    DeleteTempCopies();
    // The helper was built on the connection's raw pointer, so it has to go before the connection.
    m_helper.reset();
    m_connection.reset();
}

// ------------------------------------------------------------------ properties

void TStripView::SetBigMargin(int percent)
{
    m_bigMargin = percent;
    viewport()->update();
}

// The spy options are best set before the strip is filled: folders are put under watch by AddItem
// and ModelChanged, not from here.
void TStripView::SetOptions(TStripViewOptions options)
{
    m_options = options;
    Model().SetIgnoreMarks(HasOption(opIgnoreMarks));
    viewport()->update();
}

void TStripView::SetWorkEnabled(bool on)
{
    // Remembered as well as passed on, because StartLoader hands the value to each new loader.
    m_workEnabled = on;
    if (m_loader)
        m_loader->SetWorkEnabled(on);
}

void TStripView::SetLoadAllImages(bool on)
{
    m_loadAll = on;
    if (m_loader)
        m_loader->SetLoadAllImages(on);
}

void TStripView::SetDatabaseFile(const QString &fileName)
{
    m_databaseFile = fileName;
    // The old helper points at the old connection, which the next assignment destroys.
    m_helper.reset();
    m_connection = std::make_unique<TDbConnection>(
        QStringLiteral("Main TStripView%1").arg(QRandomGenerator::global()->bounded(1000)));
    if (QFile::exists(fileName))
        m_connection->Open(fileName, {QStringLiteral("IMAGES")});
    // Made even when the file is missing, so a non-null m_helper does not prove that a catalogue
    // is open.
    m_helper = std::make_unique<TImporterDataBaseHelper>(m_connection.get());
    StartLoader();
}

void TStripView::StartLoader()
{
    // Ends the old loader before the new one is built; the assignment alone would construct the
    // new one first and have both alive for a moment.
    m_loader.reset();
    // The loader hands its results over on this thread and never waits for
    // it, so stopping it from here cannot deadlock.
    m_loader = std::make_unique<TStripImageLoad>(
        m_databaseFile, [this](const TStripLoadResult &result) { WMItemLoaded(result); }, &m_log);
    m_loader->SetWorkEnabled(m_workEnabled);
    m_loader->SetLoadAllImages(m_loadAll);
    // A new loader knows nothing of the strip, so it gets the settings and the whole list of
    // unloaded items before it starts.
    PushQueue();
    m_loader->Start();
}

// ---------------------------------------------------------------- the grid

void TStripView::ModelChanged()
{
    // Does for a directly filled model what AddItem does for one item: captions, a watch on the
    // folder and a place in the queue.
    Model().RefreshCaptions();
    Model().ForEachItem([this](const TGridItem *item) { WatchFolder(GetItemData(item)->Path); });
    ScheduleQueue();
}

void TStripView::ClearItems()
{
    DeleteTempCopies();
    StopWatchers();
    // Results still on their way belong to the old filling.
    ++m_generation;
    Model().ClearItems();
    // Lets the watch add the same file again to the next filling.
    m_lastAddedPath.clear();
    if (m_loader) {
        m_loader->SetVisibleRange(0, 0);
        // An empty queue under the new generation takes the old filling's work from the loader.
        m_loader->SetQueue({}, m_generation);
    }
    // A timer shot may still be pending; with the flag down it finds nothing to do.
    m_queueDirty = false;
}

bool TStripView::RemoveItemByFile(const QString &file)
{
    // A copy: the caller may pass the path of the very item that goes.
    const QString path = file; // NOLINT(performance-unnecessary-copy-initialization)
    // The path must match an item of the strip; otherwise nothing changes and no signal goes out.
    TStripItemDataObj *item = FindItem(path);
    if (!item)
        return false;
    if (!item->WorkFile.isEmpty() && item->WorkFile != item->Path)
        QFile::remove(item->WorkFile);
    // Frees the item, so its WorkFile had to be dealt with above and item is not touched from here
    // on.
    Model().RemoveItemByFile(path);
    // Should the file come back, it is a new picture to load.
    if (m_loader)
        m_loader->Forget(path);
    ScheduleQueue();
    emit ItemsChanged();
    return true;
}

// Accepts null. Callers that remove an item must read its Group beforehand, since the item is gone
// by the time this runs.
void TStripView::DeleteGroupIfEmpty(TStripGroupDataObj *group)
{
    if (group && Model().GroupItems(group).empty())
        Model().RemoveGroup(group);
}

void TStripView::RemoveFailedItems()
{
    BeginUpdate();
    for (TStripItemDataObj *item : Model().Items())
        if (item->Loaded && !item->InCatalogue)
            RemoveItemByFile(item->Path);
    // Backwards, because removing group 5 shifts the groups behind it but leaves the indices 4 to
    // 0 still to be visited as they are.
    for (int g = Model().GroupCount() - 1; g >= 0; --g)
        DeleteGroupIfEmpty(Model().Group(g));
    EndUpdate();
}

void TStripView::DeleteTempCopies()
{
    // A stand-in is a copy the strip made; the source itself is never deleted.
    for (TStripItemDataObj *item : Model().Items())
        if (!item->WorkFile.isEmpty() && item->WorkFile != item->Path) {
            QFile::remove(item->WorkFile);
            // With the name cleared, a second pass, such as the destructor's after ClearItems,
            // does not delete that path again.
            item->WorkFile.clear();
        }
}

TStripGroupDataObj *TStripView::AddGroup(std::unique_ptr<TStripGroupDataObj> group, bool search, bool ascending)
{
    return Model().AddGroup(std::move(group), search, ascending);
}

TStripGroupDataObj *TStripView::AddTimeGroup(const QString &caption, const QString &path, TDateTime a, TDateTime b,
                                             bool search, bool ascending)
{
    return Model().AddTimeGroup(caption, path, a, b, search, ascending);
}

TStripItemDataObj *TStripView::AddItem(TStripGroupDataObj *group, std::unique_ptr<TStripItemDataObj> item,
                                       bool keepCaption, bool sorted)
{
    // The model takes ownership, so from here on the code works with the pointer it returns and
    // not with the moved-from argument.
    TStripItemDataObj *added = Model().AddItem(group, std::move(item), sorted);
    if (keepCaption)
        TThumbGrid::SetItemCaption(GridItem(added), added->FileName());
    WatchFolder(added->Path);
    ScheduleQueue();
    return added;
}

void TStripView::UpdateGroupTimes(TStripGroupDataObj *group)
{
    Model().UpdateGroupTimes(group);
}

void TStripView::RefreshItem(const TStripItemDataObj *item)
{
    // The grid keeps its own caption text, so a new DestName shows only after it is set here. Just
    // this item's cell is repainted.
    if (TGridItem *gridItem = GridItem(item)) {
        TThumbGrid::SetItemCaption(gridItem, item->DestName);
        viewport()->update(ItemRect(gridItem));
    }
}

void TStripView::RefreshGroup(const TStripGroupDataObj *group)
{
    if (TGridGroup *gridGroup = GridGroup(group))
        TThumbGrid::SetGroupCaption(gridGroup, group->Caption);
}

void TStripView::SetChecked(const TStripItemDataObj *item, bool checked)
{
    Model().SetChecked(item, checked);
}

void TStripView::CheckAll(bool checked)
{
    BeginUpdate();
    Model().ForEachItem([&](TGridItem *item) { TThumbGrid::SetChecked(item, checked); });
    EndUpdate();
}

// Despite the name this yields the item under the point, not its group.
TStripItemDataObj *TStripView::GroupAt(const QPoint &viewportPos)
{
    return GetItemData(ItemAt(viewportPos));
}

// ------------------------------------------------------------------ loader

void TStripView::ScheduleQueue()
{
    // A raised flag means a timer shot is already on its way and will pick up this change too.
    if (m_queueDirty || !m_loader)
        return;
    m_queueDirty = true;
    // Once per batch of changes, when the event loop comes round.
    QTimer::singleShot(0, this, [this] {
        // PushQueue or ClearItems may have run in the meantime and lowered the flag; the list is
        // then up to date.
        if (m_queueDirty)
            PushQueue();
    });
}

// Replaces the loader's whole queue with the items that are neither loaded nor marked as
// catalogued. It may be called directly, as StartLoader does, and then takes the place of a
// pending timer shot.
void TStripView::PushQueue()
{
    m_queueDirty = false;
    if (!m_loader)
        return;
    std::vector<TStripLoadEntry> entries;
    int index = 0;
    for (const TStripItemDataObj *item : Model().Items()) {
        if (!item->Loaded && !item->InCatalogue)
            entries.push_back({index, item->Path, StoredTime(*item)});
        // Counts skipped items too, so that the indices agree with those of UpdateVisibleRange: of
        // three items with the second loaded, the entries get 0 and 2.
        ++index;
    }
    // The range goes first, so the loader already knows what is in view when the new entries
    // arrive.
    UpdateVisibleRange();
    m_loader->SetQueue(std::move(entries), m_generation);
}

// Tells the loader the first and last index of the items that touch the viewport. The rectangles
// are in viewport coordinates, so this has to run again after a scroll, a resize or a change of
// cell size.
void TStripView::UpdateVisibleRange()
{
    if (!m_loader)
        return;
    int first = -1, last = -1, index = 0;
    const QRect client = viewport()->rect();
    Model().ForEachItem([&](TGridItem *item) {
        if (ItemRect(item).intersects(client)) {
            if (first < 0)
                first = index;
            last = index;
        }
        ++index;
    });
    // With no item in view both ends are still -1 and become 0, the same range as for the first
    // item alone.
    m_loader->SetVisibleRange(std::max(first, 0), std::max(last, 0));
}

void TStripView::WMItemLoaded(const TStripLoadResult &result)
{
    // ClearItems raised the generation, so a result with an older number was asked for by a
    // filling that no longer exists, even if its path is in the strip again.
    if (result.Generation != m_generation)
        return;
    // Looked up by path, as the item may have been removed while the loader was working on it.
    TStripItemDataObj *item = FindItem(result.Path);
    if (!item)
        return;
    // A picture that vanished leaves the strip as the folder watch would
    // take it away; one that merely cannot be decoded stays (ItemLoaded).
    if (result.Gone && HasOption(opSpyDelete)) {
        // Read now, because the next line frees the item.
        TStripGroupDataObj *group = item->Group;
        RemoveItemByFile(item->Path);
        DeleteGroupIfEmpty(group);
        return;
    }
    ApplyLoadResult(*item, result);
    ItemLoaded(item, result.InCatalogue);
}

// A failed item is either removed or kept with the placeholder. With opDeleteUnsupported the item
// is freed, so callers must not use the pointer after this returns.
void TStripView::ItemLoaded(TStripItemDataObj *item, bool found)
{
    if (!found) {
        if (HasOption(opDeleteUnsupported)) {
            TStripGroupDataObj *group = item->Group;
            RemoveItemByFile(item->Path);
            DeleteGroupIfEmpty(group);
            return;
        }
        // "!" stands in for a hash when there is no thumbnail: GetCachedPreview and Thumbnail
        // check for it and do not ask the catalogue. The InCatalogue flag also keeps PushQueue
        // from queueing the file again.
        item->Hash = QStringLiteral("!");
        item->InCatalogue = true; // so the placeholder is drawn
    }
    emit ItemLoadedNotify(item);
    // Qt merges the updates of many results into one paint.
    viewport()->update();
}

// Reads what is stored and makes nothing; an item the loader has not reached yields no value, just
// like one marked "!".
std::optional<QByteArray> TStripView::GetCachedPreview(const TStripItemDataObj *item) const
{
    if (!item || !item->Loaded || !item->InCatalogue || !m_helper || item->Hash == QStringLiteral("!"))
        return std::nullopt;
    return m_helper->LoadImageBlob(item->Hash.toLatin1(), TImporterDataBaseHelper::bkThumbnail);
}

// Does the loader's work for one item at once, on the calling thread. If the file cannot be
// fingerprinted the item stays as it was and remains due for the loader. If only the thumbnail
// fails, Loaded is set without InCatalogue, the state RemoveFailedItems looks for.
bool TStripView::MakeThumbnailNow(TStripItemDataObj *item)
{
    const QString file = item->GetWorkFile();
    QByteArray hash;
    if (!FileFingerprint(file, 0, hash))
        return false;
    item->Hash = QString::fromLatin1(hash);
    item->Loaded = true;
    TThumbnailStreams streams;
    item->InCatalogue = CreateThumbnailStreams(file, streams);
    // Without a helper nothing is stored, yet the method still reports success for a thumbnail it
    // could make.
    if (item->InCatalogue && m_helper)
        m_helper->AddImage(hash, streams.Small, StoredTime(*item), streams.Large);
    GetImageFileSize(file, item->Width, item->Height);
    item->Size = QFileInfo(file).size();
    return item->InCatalogue;
}

// Tries the catalogue, then makes the thumbnail and reads it back from there, so without a helper
// the result is empty. An item marked "!" is tried afresh on each call.
std::optional<QByteArray> TStripView::GetThumbnail(TStripItemDataObj *item)
{
    if (!item)
        return std::nullopt;
    if (auto preview = GetCachedPreview(item))
        return preview;
    if (!MakeThumbnailNow(item))
        return std::nullopt;
    return GetCachedPreview(item);
}

int TStripView::FindImageIdByHash(const QByteArray &hash) const
{
    return m_helper ? m_helper->FindImageIdByHash(hash) : -1;
}

// The qualified name in the body matters: a plain GetImageDate would find this member and call
// itself.
TDateTime TStripView::GetImageDate(const QString &path)
{
    // The scan's reader, so a watched file is dated as the scan dates it.
    return ::korvane::GetImageDate(path);
}

// ------------------------------------------------------------------ painting

const QImage *TStripView::Thumbnail(TStripItemDataObj *item)
{
    // An item can be marked as catalogued without its hash being known. The hash is then worked
    // out from the file at the first painting and kept for later ones.
    if (item->Hash.isEmpty() && item->InCatalogue) {
        QByteArray hash;
        if (FileFingerprint(item->GetWorkFile(), 0, hash))
            item->Hash = QString::fromLatin1(hash);
    }
    const QByteArray key = item->Hash.toLatin1();
    // Neither an empty hash nor the failure mark names a picture, so the caller draws the
    // placeholder.
    if (key.isEmpty() || key == "!")
        return nullptr;
    if (const TStripCacheItem *cached = m_cache.Find(key))
        return &cached->Picture;
    if (!m_helper)
        return nullptr;
    const std::optional<QByteArray> blob = m_helper->LoadImageBlob(key, TImporterDataBaseHelper::bkThumbnail);
    if (!blob)
        return nullptr;
    // Data that does not decode is not cached, so the next painting tries it again.
    QImage picture = QImage::fromData(*blob);
    if (picture.isNull())
        return nullptr;
    // The caller gets a pointer into the cache and does not own the picture.
    return &m_cache.Add({key, true, std::move(picture)})->Picture;
}

void TStripView::PaintItem(QPainter &painter, TGridItem *item, const TItemPaintInfo &info)
{
    TStripItemDataObj *data = GetItemData(item);
    if (!data) {
        TThumbGrid::PaintItem(painter, item, info);
        return;
    }
    // PaintPicture changes pen, brush and transform; the caption and check box below need the
    // painter as it was.
    painter.save();
    PaintPicture(painter, data, info);
    painter.restore();

    const QPalette &pal = palette();
    if (!item->Caption().isEmpty()) {
        painter.setPen(pal.color(QPalette::Text));
        // Shortened in the middle, so that the start of the name and its extension stay readable.
        const QString text = painter.fontMetrics().elidedText(item->Caption(), Qt::ElideMiddle, info.Text.width());
        painter.drawText(info.Text, Qt::AlignHCenter | Qt::AlignTop, text);
    }
    if (CheckBoxes()) {
        const QRect box = CheckBoxRect(info.Cell);
        painter.drawPixmap(box, CheckPicture(item->Checked(), box.width()));
    }
    if (info.Focused && info.Active) {
        painter.setPen(QPen(pal.color(QPalette::Text), 1, Qt::DotLine));
        // A 1-pixel pen draws one pixel beyond the rectangle's width, hence -2: in a cell 100 wide
        // the frame covers pixels 1 to 98, leaving one free on either side.
        painter.drawRect(info.Cell.adjusted(1, 1, -2, -2));
    }
}

void TStripView::PaintPicture(QPainter &painter, TStripItemDataObj *data, const TItemPaintInfo &info)
{
    const QImage *thumb = Thumbnail(data);
    // An item whose own dimensions are still unknown gets the placeholder too, even if a thumbnail
    // was found.
    if (!thumb || data->Width < 1 || data->Height < 1) {
        const QSize size = m_placeholder.size();
        painter.drawPixmap(QRect(info.Picture.center() - QPoint(size.width() / 2, size.height() / 2), size),
                           m_placeholder);
        // The null rectangle asks for the selection frame without a shadow.
        if (info.Selected || info.Hot)
            PaintDecoration(painter, QRect(), info);
        return;
    }
    QRect room = info.Picture;
    if (HasOption(opBigSelected) && !info.Selected) {
        // Half the percentage is taken off each side, hence 200: a room 200 wide with a margin of
        // 10 loses 10 pixels left and right and leaves 180. The selected item keeps the full room
        // and so looks bigger.
        const int dx = room.width() * m_bigMargin / 200;
        const int dy = room.height() * m_bigMargin / 200;
        room.adjust(dx, dy, -dx, -dy);
    }
    // Fitted keeping its proportions; a picture smaller than the room keeps its size.
    const QRect target = FitRect(thumb->size(), room);
    // Orientation 2 flips both axes, which is a half turn; 3 swaps left and right. Other values
    // are drawn as they are.
    QTransform flip;
    if (data->Orientation == 2)
        flip.scale(-1, -1);
    else if (data->Orientation == 3)
        flip.scale(-1, 1);
    if (flip.isIdentity()) {
        painter.drawImage(target, *thumb);
    } else {
        painter.save();
        // The flip works about the origin, so the origin is moved to the target's centre and the
        // picture drawn around it. Without this it would land outside its cell.
        painter.translate(target.center());
        painter.setTransform(flip, true);
        painter.drawImage(QRect(-target.width() / 2, -target.height() / 2, target.width(), target.height()), *thumb);
        painter.restore();
    }
    PaintDecoration(painter, target, info);
}

// Draws the shadow along the right and lower edges, if there is a picture, and the frame of a
// selected or hot item. It needs the unflipped target rectangle, so the shadow falls the same way
// for every orientation.
void TStripView::PaintDecoration(QPainter &painter, const QRect &picture, const TItemPaintInfo &info)
{
    if (!picture.isNull()) {
        const QColor view = palette().color(QPalette::Base);
        const QColor dark = Darken(view, k_ShadowDark), light = Darken(view, k_ShadowLight);
        // Both strips start 4 pixels in from the corner, which makes the picture seem raised. For
        // a picture of 100 x 80 at 0,0 this one covers x 100 to 105 and y 4 to 82, the lower one x
        // 4 to 99 and y 80 to 83.
        GradientStrip(painter, QRect(picture.right() + 1, picture.top() + 4, k_ShadowRight, picture.height() - 4 + 3),
                      dark, light, false);
        GradientStrip(painter, QRect(picture.left() + 4, picture.bottom() + 1, picture.width() - 4, k_ShadowBottom),
                      dark, light, true);
    }
    if (!info.Selected && !info.Hot)
        return;
    const TDesignColors &colors = DesignColors();
    const QColor border = colors.SelectorBorder.isValid() ? colors.SelectorBorder : palette().color(QPalette::Dark);
    QColor selection = palette().color(info.Active ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
    // Without the focus the highlight is mixed half and half with the background and looks paler.
    if (!info.Active)
        selection = DesignBlendColors(selection, palette().color(QPalette::Base), 0.5);
    QRect frame = info.Cell.adjusted(1, 1, -2, -2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(border);
    painter.drawRect(frame);
    painter.setPen(selection);
    // Four nested 1-pixel frames form a band 4 pixels thick just inside the border line.
    for (int i = 0; i < 4; ++i) {
        frame.adjust(1, 1, -1, -1);
        painter.drawRect(frame);
    }
}

// ------------------------------------------------------------------ input

int TStripView::HitFlags(const QPoint &viewportPos)
{
    TGridItem *item = ItemAt(viewportPos);
    if (!item)
        return 0;
    // With a cell top of 200, a cell height of 120 and a border of 6, the caption begins at y 314.
    // The check box is tested first, since it lies within the cell and would otherwise count as
    // picture or caption.
    const QRect cell = ItemRect(item);
    if (CheckBoxes() && CheckBoxRect(cell).contains(viewportPos))
        return k_HitCheckBox;
    // The caption line starts where the picture's room ends.
    if (viewportPos.y() >= cell.top() + CellSize().height() - ItemBorder())
        return k_HitCaption;
    return k_HitPicture;
}

// Clicks pass when no callback is set. Press, release and double click each ask anew, so the
// answer can change between them.
bool TStripView::CanClick()
{
    bool cancel = false;
    if (OnCanItemClick)
        OnCanItemClick(cancel);
    return !cancel;
}

void TStripView::enterEvent(QEnterEvent *event)
{
    if (HasOption(opFocusOnEnter))
        setFocus(Qt::MouseFocusReason);
    TThumbGrid::enterEvent(event);
}

void TStripView::mousePressEvent(QMouseEvent *event)
{
    if (CanClick())
        TThumbGrid::mousePressEvent(event);
}

void TStripView::mouseReleaseEvent(QMouseEvent *event)
{
    if (CanClick())
        TThumbGrid::mouseReleaseEvent(event);
}

void TStripView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (CanClick())
        TThumbGrid::mouseDoubleClickEvent(event);
}

void TStripView::resizeEvent(QResizeEvent *event)
{
    // The base handles the new size first, so the visible range is measured on its result.
    TThumbGrid::resizeEvent(event);
    UpdateVisibleRange();
}

// ------------------------------------------------------------------ size

void TStripView::SetThumbSize(int side)
{
    TGridItem *top = nullptr;
    // Must run before the cell size changes: the first item whose lower edge is not above the
    // viewport is the one to keep in view, and the old rectangles are needed to find it.
    Model().ForEachItem([&](TGridItem *item) {
        if (!top && ItemRect(item).bottom() >= 0)
            top = item;
    });
    SetCellSize(QSize(side, side));
    if (top)
        ScrollToItem(top, true);
    viewport()->update();
    // Other items may be in view at the new size even if no scroll was reported.
    UpdateVisibleRange();
}

void TStripView::FollowSlider(TSlideBar *slider)
{
    // Qt drops the connection when either the strip or the slider is destroyed, so the captured
    // pointers do not outlive their objects. The size stays as it is until the slider's first
    // change.
    connect(slider, &TSlideBar::Change, this, [this, slider] { SetThumbSize(slider->Position()); });
}

// ------------------------------------------------------------------ watching

QStringList TStripView::WatchedFolders() const
{
    QStringList folders;
    for (const auto &watcher : m_watchers)
        folders << watcher->Directory();
    return folders;
}

void TStripView::StopWatchers()
{
    m_watchers.clear();
}

void TStripView::WatchFolder(const QString &path)
{
    // One spy option is enough for a watch; AddOrUpdateFile later decides by the single options
    // what to do.
    if (!(m_options & (opSpyUpdate | opSpyDelete | opSpyAdd)))
        return;
    if (!NeedsWatch(path, WatchedFolders()))
        return;
    const QString folder = WideExtractDir(path);
    auto watcher = std::make_unique<TDirWatch>();
    // The callback needs the address after the unique_ptr has moved into the vector; the object
    // itself stays where it is.
    TDirWatch *raw = watcher.get();
    watcher->SetDirectory(folder);
    watcher->SetWatchSubTree(true);
    watcher->SetOptions(dw_file_name | dw_file_attr | dw_file_size | dw_file_write_date | dw_file_creation_date);
    watcher->SetOnNotify([this, raw](int action, const QString &changed) { OnWatchNotify(raw, action, changed); });
    // A watch that could not be started is logged but still kept, so its folder goes on counting
    // in WatchedFolders.
    if (!watcher->SetEnabled(true))
        m_log.Write(QStringLiteral("Watch ") + folder + QStringLiteral(": ") + watcher->ErrorText());
    m_watchers.push_back(std::move(watcher));
}

// The kind of change is not passed on: AddOrUpdateFile looks at the disk itself. A rename
// therefore works as two calls, one for a name that is gone and one for a name that now exists.
void TStripView::OnWatchNotify(TDirWatch *, int action, const QString &path)
{
    switch (action) {
    case TDirWatch::faAdded:
    case TDirWatch::faRenamedNew:
    case TDirWatch::faModified:
    case TDirWatch::faRemoved:
    case TDirWatch::faRenamedOld:
        AddOrUpdateFile(path);
        break;
    default:
        break;
    }
}

void TStripView::FolderChanged(TDirWatch *watcher)
{
    if (!(m_options & (opSpyUpdate | opSpyDelete | opSpyAdd)) || !watcher)
        return;
    // Collected first and removed after the loop, so these removals do not change the list being
    // walked.
    QStringList missing;
    for (const TStripItemDataObj *item : Model().Items()) {
        if (!IsInFolder(item->Path, watcher->Directory()))
            continue;
        // Date may be an EXIF date older than the last write, so an unchanged file can pass the
        // comparison below; AddOrUpdateFile then asks the catalogue whether it is really outdated.
        const QFileInfo info(item->Path);
        if (!info.exists())
            missing << item->Path;
        else if (LastWrite(info) > item->Date)
            AddOrUpdateFile(item->Path);
    }
    if (HasOption(opSpyDelete))
        for (const QString &path : missing)
            RemoveItemByFile(path);
}

// An EXIF date within 0.01 of zero counts as none and gives way to the last write, as does any
// EXIF date when opUseExifDateTime is off.
TDateTime TStripView::WatchedFileDate(const QString &path, TDateTime written) const
{
    if (!HasOption(opUseExifDateTime))
        return written;
    const TDateTime exif = GetImageDate(path);
    return std::fabs(exif) < 0.01 ? written : exif;
}

// Brings the strip in line with the disk for one path. A known item is refreshed if the catalogue
// calls its row outdated, or removed if the file is gone; an unknown file may be added to an
// existing group.
void TStripView::AddOrUpdateFile(const QString &path)
{
    const QFileInfo info(path);
    TStripItemDataObj *item = FindItem(path);
    if (item) {
        if (item->Hash.isEmpty())
            return; // the loader has not seen it yet; it will read the file as it is
        if (info.exists() && info.isFile() && HasOption(opSpyUpdate)) {
            const TDateTime written = LastWrite(info);
            const TDateTime date = WatchedFileDate(path, written);
            // Several notifications can come for one change; -1 means no outdated row was found,
            // and the work is not repeated. The last write is compared here, not the date shown.
            if (!m_helper || m_helper->FindOutdatedImage(item->Hash.toLatin1(), written) == -1)
                return;
            TThumbnailStreams streams;
            QByteArray hash;
            const bool made = CreateThumbnailStreams(path, streams) && FileFingerprint(path, 0, hash);
            if (made)
                m_helper->AddImage(hash, streams.Small, written, streams.Large);
            // The cache is keyed by the old hash, so this has to come before the hash is
            // overwritten.
            m_cache.Remove(item->Hash.toLatin1());
            item->Hash = QString::fromLatin1(hash);
            item->Date = date;
            item->WorkFile.clear();
            GetImageFileSize(path, item->Width, item->Height);
            item->Size = info.size();
            // Must precede ItemLoaded, which can free the item when no thumbnail was made.
            RefreshItem(item);
            ItemLoaded(item, made);
        } else if (!info.exists() && HasOption(opSpyDelete)) {
            // Needs the item's hash, so it comes before the removal that frees the item.
            m_cache.Remove(item->Hash.toLatin1());
            RemoveItemByFile(path);
        }
        return;
    }
    // Folders and files that are already gone again stop here, before a date is read.
    if (!HasOption(opSpyAdd) || path == m_lastAddedPath || !info.isFile())
        return;
    const TDateTime written = LastWrite(info);
    if (!IsKnownImageFile(path, TNameRules::Importer))
        return;
    const TDateTime date = WatchedFileDate(path, written);
    // The group is chosen by the last write, even where the item will show its EXIF date. No group
    // is created for a file that fits none.
    TStripGroupDataObj *target = FindWatchGroup(Model(), path, written);
    if (!target)
        return;
    // Noted only once a group was found, so a file turned away before this point can be tried at
    // its next notification.
    m_lastAddedPath = path;
    auto added = std::make_unique<TStripItemDataObj>();
    added->Path = path;
    added->DestName = info.fileName();
    added->Date = date;
    // Kept beside Date for StoredTime, so the loader stores the row under the last write.
    added->FileTime = written;
    added->Size = info.size();
    AddItem(target, std::move(added), false, true);
    // AddItem does not announce the new item, so the counts over the strip are declared stale
    // here.
    emit ItemsChanged();
}

} // namespace korvane
