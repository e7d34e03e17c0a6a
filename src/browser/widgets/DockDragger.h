#pragma once

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QDockWidget;
class QMouseEvent;
class QRubberBand;

namespace korvane {

class TDockHandler;

// Drags tool windows to dock rather than to move: pressing on a grip (a
// caption, a tab) and moving past the drag distance shows where the window
// would go, and letting go hands the point to the handler's DropAt. Escape
// or a lost mouse press cancels without change.
class TDockDragger : public QObject
{
    Q_OBJECT

public:
    // Which window a press at the point (in the grip's coordinates) drags;
    // null when the press is no drag start there.
    using TPick = std::function<QDockWidget *(QWidget *grip, const QPoint &pos)>;

    TDockDragger(TDockHandler &handler, QObject *parent);
    ~TDockDragger() override;

    void Watch(QWidget *grip, const TPick &pick);
    bool Dragging() const { return m_dragging; }
    // The outline shown while dragging: a top-level rubber band named
    // "DockPreview".
    QRubberBand *Preview() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Press(QWidget *grip, QMouseEvent *event);
    bool Move(QMouseEvent *event);
    bool Release(QMouseEvent *event);
    void Cancel();
    QRect FloatRect(const QPoint &globalPos) const;

    QPointer<TDockHandler> m_handler;
    QHash<QObject *, TPick> m_picks;
    QPointer<QDockWidget> m_dragged;
    QPoint m_start;
    QRect m_startRect;
    bool m_dragging = false;
    std::unique_ptr<QRubberBand> m_preview;
};

} // namespace korvane
