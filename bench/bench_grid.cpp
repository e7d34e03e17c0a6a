// Frame times of the thumbnail grid against a QListView in icon mode, with
// the same 100,000 items: added in batches of 1,000 with a repaint after each
// batch, then scrolled from top to bottom one screen step at a time.
#include "shared/widgets/PicaView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace korvane;

namespace {

struct Figures
{
    double addFrameMs = 0; // mean of batch add + repaint
    // Mean over scrollFrames, set once the scroll has reached the bottom.
    double scrollFrameMs = 0;
    double worstScrollMs = 0;
    int scrollFrames = 0;
};

// The fixed seed gives the same items on each run. The order of the random calls is part of that:
// moving or adding one changes the values drawn after it.
std::vector<TItemStruct> MakeItems(int count)
{
    QRandomGenerator random(7);
    std::vector<TItemStruct> items(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        TItemStruct &item = items[static_cast<size_t>(i)];
        // Folder 7 becomes "/home/ann/Photos/007/" with the FolderId 8, as the ids start at 1.
        const int folder = random.bounded(100);
        item.Id = i + 1;
        item.FolderId = folder + 1;
        item.FolderName = QString("/home/ann/Photos/%1/").arg(folder, 3, 10, QChar('0'));
        item.FileName = QString("IMG_%1.JPG").arg(random.bounded(1000000), 6, 10, QChar('0'));
        item.FullPath = item.FolderName + item.FileName;
        item.DateTime = 39000 + random.bounded(2000);
        item.Rating = static_cast<int16_t>(random.bounded(6));
    }
    return items;
}

// Alternates portrait and landscape, so that a view has to place both shapes in its cells. Pixmaps
// need the application object, so call this only after it exists.
std::vector<QPixmap> MakeThumbnails()
{
    std::vector<QPixmap> pictures;
    for (int i = 0; i < 8; ++i) {
        QPixmap picture(i % 2 ? QSize(160, 120) : QSize(120, 160));
        picture.fill(QColor::fromHsv(i * 40, 120, 200));
        QPainter painter(&picture);
        painter.drawEllipse(picture.rect().adjusted(10, 10, -10, -10));
        pictures.push_back(picture);
    }
    return pictures;
}

// Paints, then moves down half a page, until the bottom has been painted too. Only the repaint
// callback is timed, not the move of the bar. With a maximum of 1000 and a page step of 800 the
// stops are 0, 400, 800 and 1000, four frames.
template <typename Repaint, typename Bar> void Scroll(Figures &f, Repaint repaint, Bar *bar)
{
    QElapsedTimer timer;
    double total = 0;
    bar->setValue(0);
    for (;;) {
        timer.start();
        repaint();
        const double ms = timer.nsecsElapsed() / 1e6;
        total += ms;
        f.worstScrollMs = std::max(f.worstScrollMs, ms);
        ++f.scrollFrames;
        // Tested after the paint, so a bar without any range still counts one frame and the mean
        // never divides by zero. The loop ends only if half a page step is at least 1.
        if (bar->value() >= bar->maximum())
            break;
        bar->setValue(bar->value() + bar->pageStep() / 2);
    }
    f.scrollFrameMs = total / f.scrollFrames;
}

Figures RunGrid(const std::vector<TItemStruct> &items, const std::vector<QPixmap> &pictures, int batch)
{
    TPicaView view;
    view.resize(1280, 800);
    // The provider holds the pictures by reference, so they must outlive the view. The choice by
    // Id, where Id 9 gets picture 1 of 8, matches the list model's, and both views draw the same
    // picture for an item.
    view.SetThumbnailProvider([&](const TGridItem *item) {
        return pictures[static_cast<size_t>(TCustomPicaView::ItemData(item)->Id) % pictures.size()];
    });
    view.show();
    // Handles the pending show events first, so that they don't count towards the first batch.
    QApplication::processEvents();
    Figures f;
    QElapsedTimer timer;
    double total = 0;
    int frames = 0;
    for (size_t i = 0; i < items.size(); i += static_cast<size_t>(batch)) {
        timer.start();
        for (size_t j = i; j < std::min(items.size(), i + static_cast<size_t>(batch)); ++j)
            view.AddItem(items[j]);
        // repaint() paints at once, where update() would only post a request and leave the
        // painting outside the measured time.
        view.viewport()->repaint();
        total += timer.nsecsElapsed() / 1e6;
        ++frames;
    }
    f.addFrameMs = total / frames;
    Scroll(
        f, [&] { view.viewport()->repaint(); }, view.verticalScrollBar());
    return f;
}

// The same items as a flat list model for the peer view.
class TItemModel : public QAbstractListModel
{
public:
    // Keeps references and copies nothing: both vectors must outlive the model.
    TItemModel(const std::vector<TItemStruct> &items, const std::vector<QPixmap> &pictures)
        : m_items(items), m_pictures(pictures)
    {
    }
    // Reveals the next rows of the vector. The last row passed to beginInsertRows is inclusive:
    // growing 1000 rows by 1000 announces 1000 to 1999. The count must change between the two
    // calls, and must not pass the size of the vector.
    void Grow(int count)
    {
        beginInsertRows({}, m_count, m_count + count - 1);
        m_count += count;
        endInsertRows();
    }
    // A valid parent is an item, and items of a flat list have no children.
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : m_count; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const TItemStruct &item = m_items[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return item.FileName;
        if (role == Qt::DecorationRole)
            return m_pictures[static_cast<size_t>(item.Id) % m_pictures.size()];
        return {};
    }

private:
    const std::vector<TItemStruct> &m_items;
    const std::vector<QPixmap> &m_pictures;
    int m_count = 0;
};

Figures RunListView(const std::vector<TItemStruct> &items, const std::vector<QPixmap> &pictures, int batch)
{
    // Declared before the view so that it is destroyed after it.
    TItemModel model(items, pictures);
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setResizeMode(QListView::Adjust);
    view.setMovement(QListView::Static);
    // Spares the view from measuring the items one by one, which holds for the fixed grid used
    // here.
    view.setUniformItemSizes(true);
    view.setIconSize(QSize(104, 104));
    view.setGridSize(QSize(120, 138));
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setModel(&model);
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
    Figures f;
    QElapsedTimer timer;
    double total = 0;
    int frames = 0;
    for (size_t i = 0; i < items.size(); i += static_cast<size_t>(batch)) {
        timer.start();
        // The last batch may be smaller; the minimum keeps the model within the items.
        model.Grow(static_cast<int>(std::min(items.size() - i, static_cast<size_t>(batch))));
        // The view lays out in a posted event; let it run, then paint.
        QApplication::processEvents();
        view.viewport()->repaint();
        total += timer.nsecsElapsed() / 1e6;
        ++frames;
    }
    f.addFrameMs = total / frames;
    Scroll(
        f,
        [&] {
            // Layout work the view has put off until the event loop runs is part of the frame, so
            // it is timed along with the painting.
            QApplication::processEvents();
            view.viewport()->repaint();
        },
        view.verticalScrollBar());
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the application object is built, which picks the platform plugin then.
    // Offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = qEnvironmentVariableIntValue("KV_BENCH_QUICK") == 1;
    const int count = quick ? 20000 : 100000;
    const int batch = 1000;
    const auto items = MakeItems(count);
    const auto pictures = MakeThumbnails();
    const Figures grid = RunGrid(items, pictures, batch);
    const Figures list = RunListView(items, pictures, batch);
    // Adding and scrolling weigh the same: means of 4 and 2 ms give 3, against 10 and 8 ms giving
    // 9, a ratio of 0.333. Below 1 the grid is faster.
    const double ours = (grid.addFrameMs + grid.scrollFrameMs) / 2;
    const double theirs = (list.addFrameMs + list.scrollFrameMs) / 2;
    std::printf("# %d items in batches of %d; grid: add frame %.2f ms, scroll frame %.2f ms (worst %.2f, %d "
                "frames); QListView: add frame %.2f ms, scroll frame %.2f ms (worst %.2f)\n",
                count, batch, grid.addFrameMs, grid.scrollFrameMs, grid.worstScrollMs, grid.scrollFrames,
                list.addFrameMs, list.scrollFrameMs, list.worstScrollMs);
    std::printf("BENCH grid_add_frame_ms %.2f ms\n", grid.addFrameMs);
    // The slower of the two means, not the worst single frame.
    std::printf("BENCH grid_frame_ms %.2f ms\n", std::max(grid.addFrameMs, grid.scrollFrameMs));
    std::printf("BENCH grid_vs_qlistview %.3f x\n", ours / theirs);
    return 0;
}
