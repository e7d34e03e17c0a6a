#pragma once

#include "browser/ViewKinds.h"

#include <QPoint>
#include <QRect>
#include <QString>

namespace korvane {

// What the thumbnail view decides without a screen: group captions, the
// status line, the overlay buttons of a cell and the orientation fix of an
// item whose thumbnail disagrees with its catalogue size.

// The caption a group shows. In a category view a path under the albums'
// root (the key "cap_my_albums") starts with that root's text instead of the
// key; every other caption loses its trailing "/".
QString GroupCaptionText(const QString &caption, TNavKind navKind, const QString &myAlbumsText);

// "Images: 12" and, with a selection, " Selection 3" after it (the two
// labels are the language texts).
QString ItemCountText(const QString &countLabel, int count, const QString &selectionLabel, int selected);

// The four buttons drawn over the hot item, one per corner.
enum class TOverlayButton : uint8_t { None, RotateLeft, RotateRight, FileInfo, QuickView };

constexpr int k_OverlayButtonSize = 24;

// The corner square of the cell (inset by the item border on every side) that
// holds the point. The file type is not looked at: a click works where no
// button is drawn.
TOverlayButton OverlayButtonAt(const QRect &cell, int itemBorder, const QPoint &point);
// The square of one corner button, as OverlayButtonAt tests it.
QRect OverlayButtonRect(const QRect &cell, int itemBorder, TOverlayButton button);
// Whether the rotate buttons are drawn: only files that are rotated losslessly.
bool ShowsRotateButtons(const QString &fileName);

// The catalogue's width and height of an item whose thumbnail is turned the
// other way (portrait while the catalogue says landscape, or landscape while
// it says portrait) are swapped; answers whether they were.
bool CorrectOrientation(int &width, int &height, int pictureWidth, int pictureHeight);

// Language keys of the grouping and sorting menus, by mode (empty for an
// unknown mode).
QString GroupingCaptionKey(int groupMode);
QString SortingCaptionKey(int sortMode);
QString SortingHintKey(int sortMode);

// The thumbnail cell edge for a slider position, kept within the slider's range.
constexpr int k_SizeMin = 120;
constexpr int k_SizeMax = 320;
constexpr int k_SizeDefault = 140;
int ClampThumbSize(int position);

} // namespace korvane
