#pragma once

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

} // namespace korvane
