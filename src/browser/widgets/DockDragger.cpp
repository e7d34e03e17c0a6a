/*
 * An event filter on each watched grip turns a left press into a drag in two stages: m_dragged is
 * set on the press, m_dragging once the mouse has gone far enough. Press records the window and
 * where it started, Move asks the handler for the drop zone and outlines it, and Release drops the
 * window. Cancel is the common way back to rest, so Release copies what it needs before calling
 * it.
 */
#include "browser/widgets/DockDragger.h"

#include "browser/widgets/DockHandler.h"

#include <QApplication>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>

namespace korvane {

TDockDragger::TDockDragger(TDockHandler &handler, QObject *parent) : QObject(parent), m_handler(&handler) {}

// Defined here, where QRubberBand is a complete type, because the unique_ptr member has to delete
// one.
TDockDragger::~TDockDragger() = default;

void TDockDragger::Watch(QWidget *grip, const TPick &pick)
{
    // Watching a grip again replaces its pick. The table does not own the grip, so the destroyed
    // signal removes the entry; the pointer serves there as a key and is not followed.
    m_picks.insert(grip, pick);
    grip->installEventFilter(this);
    connect(grip, &QObject::destroyed, this, [this, grip] { m_picks.remove(grip); });
}

QRubberBand *TDockDragger::Preview() const
{
    return m_preview.get();
}

bool TDockDragger::eventFilter(QObject *watched, QEvent *event)
{
    // While dragging the whole program is watched for Escape; mouse events
    // count only where they reach a grip.
    const bool grip = m_picks.contains(watched);
    if (!grip && event->type() != QEvent::KeyPress)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return Press(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
    case QEvent::MouseMove:
        return Move(static_cast<QMouseEvent *>(event));
    case QEvent::MouseButtonRelease:
        return Release(static_cast<QMouseEvent *>(event));
    case QEvent::KeyPress:
        if (m_dragging && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            Cancel();
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TDockDragger::Press(QWidget *grip, QMouseEvent *event)
{
    // Clears what a press without a matching release may have left behind.
    Cancel();
    const auto pick = m_picks.constFind(grip);
    if (event->button() != Qt::LeftButton || pick == m_picks.constEnd() || !m_handler)
        return false;
    QDockWidget *dragged = (*pick)(grip, event->position().toPoint());
    if (!dragged)
        return false;
    m_dragged = dragged;
    m_start = event->globalPosition().toPoint();
    // A top-level window's geometry is already in screen coordinates, while a docked one's is
    // relative to its parent and has to be mapped.
    m_startRect =
        dragged->isWindow() ? dragged->geometry() : QRect(dragged->mapToGlobal(QPoint(0, 0)), dragged->size());
    // A tab still becomes current on the press; a caption press is ours, so
    // the dock widget's own moving never starts.
    return qobject_cast<QDockWidget *>(grip) != nullptr;
}

QRect TDockDragger::FloatRect(const QPoint &globalPos) const
{
    // With a press at (100, 100) on a window at (80, 90), a mouse at (130, 140) gives a rectangle
    // at (110, 130) of unchanged size.
    return m_startRect.translated(globalPos - m_start);
}

bool TDockDragger::Move(QMouseEvent *event)
{
    if (!m_dragged || !m_handler)
        return false;
    // The button came up without a release reaching the grip.
    if (!(event->buttons() & Qt::LeftButton)) {
        Cancel();
        return false;
    }
    const QPoint pos = event->globalPosition().toPoint();
    // The distance is horizontal plus vertical: with a limit of 10, 6 across and 3 down is still a
    // click, 6 and 4 starts the drag.
    if (!m_dragging && (pos - m_start).manhattanLength() < QApplication::startDragDistance())
        return true;
    if (!m_dragging)
        qApp->installEventFilter(this);
    m_dragging = true;
    const TDockZone zone = m_handler->DockZoneAt(m_dragged, pos, FloatRect(pos));
    if (!m_preview) {
        m_preview = std::make_unique<QRubberBand>(QRubberBand::Rectangle);
        m_preview->setObjectName(QStringLiteral("DockPreview"));
    }
    m_preview->setGeometry(zone.Preview);
    m_preview->show();
    return true;
}

bool TDockDragger::Release(QMouseEvent *event)
{
    if (!m_dragged || event->button() != Qt::LeftButton)
        return false;
    const bool dragging = m_dragging;
    const QPointer<QDockWidget> dragged = m_dragged;
    const QPoint pos = event->globalPosition().toPoint();
    const QRect floatRect = FloatRect(pos);
    // Cancel comes before the drop, so the outline and the program-wide filter are gone when
    // windows start to move. A press that never became a drag returns false below and stays an
    // ordinary click.
    Cancel();
    if (!dragging || !dragged || !m_handler)
        return false;
    m_handler->DropAt(dragged, pos, floatRect);
    return true;
}

void TDockDragger::Cancel()
{
    if (m_dragging)
        qApp->removeEventFilter(this);
    m_dragging = false;
    m_dragged = nullptr;
    if (m_preview)
        m_preview->hide();
}

} // namespace korvane
