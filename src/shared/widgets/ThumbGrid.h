#pragma once

#include "shared/ThumbGridModel.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace korvane {

// Where and how one item is drawn; handed to the owner's thumbnail painter.
struct TItemPaintInfo
{
    QRect Cell;    // the whole cell
    QRect Picture; // the room for the thumbnail
    QRect Text;    // the caption line
    bool Selected = false;
    bool Hot = false;
    bool Focused = false;
    bool Active = false; // the grid has the keyboard input
};

// A grouped, virtual thumbnail grid: the view of a TThumbGridModel, which
// holds the items, their order, the selection and the layout. The widget
// paints the rows that are on screen and hands the input to the model.
class TThumbGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // Negative, 0 or positive, like a three-way comparison.
    using TItemCompare = TThumbGridModel::TItemCompare;
    using TGroupCompare = TThumbGridModel::TGroupCompare;
    using TThumbnailProvider = std::function<QPixmap(const TGridItem *)>;
    using TThumbnailPainter = std::function<void(QPainter &, const TGridItem *, const TItemPaintInfo &)>;

    explicit TThumbGrid(QWidget *parent = nullptr);
    // A view of a model of the caller's kind.
    explicit TThumbGrid(std::unique_ptr<TThumbGridModel> model, QWidget *parent = nullptr);
    ~TThumbGrid() override;

    TThumbGridModel &Model() { return *m_model; }
    const TThumbGridModel &Model() const { return *m_model; }

    // Groups. Without a group order a group goes where position says (-1: at
    // the end); with one, position is ignored.
    TGridGroup *AddGroup(const QString &caption, std::unique_ptr<TGridData> data = {}, int position = -1);
    void DeleteGroup(TGridGroup *group);
    void SetGroupCaption(TGridGroup *group, const QString &caption);
    int GroupCount() const { return m_model->GroupCount(); }
    TGridGroup *Group(int index); // in display order

    // Items. Without an item order an item goes where position says within
    // its group (-1: at the end); with one, position is ignored.
    TGridItem *AddItem(TGridGroup *group, const QString &caption, std::unique_ptr<TGridData> data = {},
                       int position = -1);
    void DeleteItem(TGridItem *item);
    void Clear();
    int ItemCount() const { return m_model->ItemCount(); }
    TGridItem *GroupItem(TGridGroup *group, int index); // in display order, hidden ones included
    void SetItemCaption(TGridItem *item, const QString &caption);
    void SetItemVisible(TGridItem *item, bool visible);
    // A collapsed group shows only its header; the mark at the header's
    // right end folds and unfolds it too.
    void SetGroupCollapsed(TGridGroup *group, bool collapsed);
    void SetAllGroupsCollapsed(bool collapsed);
    QRect FoldMarkRect(const QRect &header) const;
    // The item's data changed in a way that may move it within its group.
    void ItemChanged(TGridItem *item);
    // Moves every item to the group the function names (which may add
    // groups); groups left empty are deleted. Selection and checks stay.
    void Regroup(const std::function<TGridGroup *(TGridItem *)> &groupOf);
    // Every item, in display order.
    void ForEachItem(const std::function<void(TGridItem *)> &visit);

    // Orders; setting one re-sorts at once.
    void SetItemCompare(TItemCompare compare);
    void SetGroupCompare(TGroupCompare compare);
    // Makes the current orders apply again to every item and group.
    void Resort();

    // Batches of changes repaint once, at the end.
    void BeginUpdate() { m_model->BeginUpdate(); }
    void EndUpdate() { m_model->EndUpdate(); }

    // Selection, checks and the focused item.
    int SelectedCount() const { return m_model->SelectedCount(); }
    QList<TGridItem *> SelectedItems();
    void SetSelected(TGridItem *item, bool selected);
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    int CheckedCount() const { return m_model->CheckedCount(); }
    void SetChecked(TGridItem *item, bool checked);
    TGridItem *FocusedItem() const { return m_model->FocusedItem(); }
    void SetFocusedItem(TGridItem *item);
    TGridItem *HotItem() const { return m_model->HotItem(); }

    // Geometry.
    void SetCellSize(const QSize &size);
    QSize CellSize() const { return m_model->CellSize(); }
    void SetItemBorder(int border);
    int ItemBorder() const { return m_itemBorder; }
    void SetCheckBoxes(bool on);
    bool CheckBoxes() const { return m_model->CheckBoxes(); }
    void SetGroupBandColor(const QColor &color);
    QColor GroupBandColor() const { return m_bandColor; }
    // Item under a point of the viewport, or none.
    TGridItem *ItemAt(const QPoint &viewportPos);
    // Group whose header lies under a point of the viewport, or none.
    TGridGroup *GroupHeaderAt(const QPoint &viewportPos);
    // The cell of an item in viewport coordinates (empty for a hidden one).
    QRect ItemRect(TGridItem *item);
    QRect CheckBoxRect(const QRect &cell) const;
    void ScrollToItem(TGridItem *item, bool toTop = false);
    // Whether a comes before b in display order.
    bool ItemBefore(TGridItem *a, TGridItem *b);
    int ContentHeight();

    // Pictures: the provider answers a picture for an item (null: none yet,
    // the placeholder is drawn); a painter, when set, draws the picture part
    // itself and the provider is not asked.
    void SetThumbnailProvider(TThumbnailProvider provider) { m_provider = std::move(provider); }
    void SetThumbnailPainter(TThumbnailPainter painter) { m_painter = std::move(painter); }
    void SetPlaceholder(const QPixmap &picture);
    // Fits a picture into a rectangle keeping its proportions, never enlarged, centred.
    static QRect FitRect(const QSize &picture, const QRect &room);

signals:
    void ItemClicked(korvane::TGridItem *item, Qt::MouseButton button);
    void ItemDoubleClicked(korvane::TGridItem *item);
    void ItemChecked(korvane::TGridItem *item);
    void GroupClicked(korvane::TGridGroup *group, Qt::MouseButton button);
    void GroupExpanded(korvane::TGridGroup *group);
    void SelectionChanged();
    void HotItemChanged(korvane::TGridItem *previous, korvane::TGridItem *current);
    void MouseDownNotify(const QPoint &viewportPos, Qt::MouseButton button);
    void ScrollStarted();
    void ScrollEnded();
    // A paint of the list has ended.
    void Painted();
    void ItemFreeing(korvane::TGridItem *item);
    void GroupFreeing(korvane::TGridGroup *group);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Drawing of one item and one group header; descendants may draw their own.
    virtual void PaintItem(QPainter &painter, TGridItem *item, const TItemPaintInfo &info);
    virtual void PaintGroupHeader(QPainter &painter, TGridGroup *group, const QRect &rect);
    int HeaderHeight() const { return m_model->HeaderHeight(); }

private:
    // The model, told the viewport's current size first.
    TThumbGridModel &Laid();
    int Offset() const;
    void UpdateScrollBar();
    void UpdateFonts();
    void SetHot(TGridItem *item);
    void NoteScroll();

    std::unique_ptr<TThumbGridModel> m_model;
    TThumbnailProvider m_provider;
    TThumbnailPainter m_painter;
    QPixmap m_placeholder;
    int m_itemBorder = 8;
    QColor m_bandColor;
    QFont m_headerFont;
    QTimer m_scrollIdle;
    bool m_scrolling = false;
};

} // namespace korvane
