#pragma once

#include "browser/DragKind.h"
#include "browser/ViewKinds.h"

#include <QString>

#include <cstdint>

namespace korvane {

enum class TDropEffect : uint8_t { None, Copy, Move, Link };

// Where the running drag began, seen from the view it is over.
enum class TDragOrigin : uint8_t { Outside, ThisList, OtherList, FolderTree, CategoryTree, RatingTree };

enum class TItemUnderPoint : uint8_t { None, FirstSelected, Other };

// What a drag over a thumbnail view knows of itself.
struct TDragOverState
{
    bool HasEntries = false;
    TDragOrigin Origin = TDragOrigin::Outside;
    // Over the group of the dragged items (a drag inside its own list).
    bool OverSourceGroup = false;
    TItemUnderPoint ItemUnder = TItemUnderPoint::None;
    int GroupMode = 0;
    bool Ctrl = false;
    TDragKind SourceKind = TDragKind::None;
    TDragKind TargetKind = TDragKind::None;
    TNavKind NavKind = TNavKind::Folder;
    // The dragged folder or category is the group under the point or one of
    // its ancestors.
    bool OntoOwnSubtree = false;
    TDropEffect CurrentEffect = TDropEffect::None;
};

struct TDragOverResult
{
    TDropEffect Effect = TDropEffect::None;
    TDragKind TargetKind = TDragKind::None;
    bool Reorder = false;
};

TDragOverResult DecideDragOver(const TDragOverState &state);

enum class TDropAction : uint8_t {
    Nothing,
    Reorder,
    IntoSafe,
    RatingsOntoImages,
    ImagesOntoRating,
    ImagesOntoFolder,
    ImagesOntoCategory,
    FolderOntoFolder,
    FolderOntoCategory,
    CategoryOntoFolder,
    CategoryOntoCategory,
};

// What a drop on a view, or forwarded to it from a navigator tree of its
// panel, knows of itself.
struct TDropState
{
    bool HasEntries = false;
    TDragOrigin Origin = TDragOrigin::Outside;
    // The tree the panel forwarded the drop from; Outside when it was
    // dropped on the view itself.
    TDragOrigin ForwardedFrom = TDragOrigin::Outside;
    bool OverSourceGroup = false;
    TNavKind NavKind = TNavKind::Folder;
    bool OntoOwnSubtree = false;
};

struct TDropPlan
{
    TDropAction Action = TDropAction::Nothing;
    // Whether the user confirms first (drops of navigator nodes).
    bool Ask = false;
};

TDropPlan DecideDrop(const TDropState &state);

// Whether path is root or lies below it; both compared as prefixes that end
// in the separator, so "/a/b" is not under "/a/bc".
bool IsSameOrUnder(const QString &path, const QString &root, QChar separator);

} // namespace korvane
