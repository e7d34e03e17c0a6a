#pragma once

#include "browser/DragKind.h"

#include <QPointer>
#include <QWidget>

namespace korvane {

// The running drag, shared by every thumbnail view and navigator tree of the
// main window: where it began, what it is over or was dropped on, and the
// kinds of both ends. Guarded pointers, so a control freed during a drag
// leaves a null behind instead of a dangling one.
struct TDragDropState
{
    QPointer<QWidget> DragSource;
    QPointer<QWidget> DropTarget;
    TDragKind SourceKind = TDragKind::None;
    TDragKind TargetKind = TDragKind::None;

    void Clear()
    {
        DragSource = nullptr;
        DropTarget = nullptr;
        SourceKind = TDragKind::None;
        TargetKind = TDragKind::None;
    }
};

} // namespace korvane
