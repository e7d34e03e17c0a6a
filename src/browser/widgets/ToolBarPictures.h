#pragma once

#include <QIcon>

namespace korvane {

// The pictures of the main window's tool bar and the thumbnail view's
// "up" button where the desktop's icon theme has none. Drawn here, so the
// buttons look alike on every desktop and a start decodes no image files.
enum class TToolPicture {
    Import,
    Safes,
    PanelLeft,
    PanelRight,
    PanelBoth,
    Viewer,
    FilterProduct,
    Category,
    Encrypt,
    RotateLeft,
    RotateRight,
    Help,
    FolderUp,
};

QIcon ToolPicture(TToolPicture picture);

} // namespace korvane
