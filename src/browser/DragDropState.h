#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>

namespace korvane {

// The kinds of place a drag comes from or goes to, numbered as the drag
// texts and the navigator trees number them. Decoded only through
// DragKindFromNumber, never by casting.
enum class TDragKind : uint8_t { None = 0, Folder = 1, Category = 2, Rating = 3, Safe = 5 };

inline TDragKind DragKindFromNumber(int number)
{
    switch (number) {
    case 1:
        return TDragKind::Folder;
    case 2:
        return TDragKind::Category;
    case 3:
        return TDragKind::Rating;
    case 5:
        return TDragKind::Safe;
    default:
        return TDragKind::None;
    }
}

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
