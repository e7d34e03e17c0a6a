/*
 * Decides what a drag over a view shows and what a drop does, as pure functions of a state the
 * caller fills in. DecideDragOver gives the effect and target kind during the drag, and DecideDrop
 * picks the action once the mouse is let go. They are separate decisions: the drop does not look
 * at the effect shown before, so a rule changed in one usually needs a look at the other.
 */
#include "browser/DropDecision.h"

namespace korvane {

namespace {

bool IsList(TDragOrigin origin)
{
    return origin == TDragOrigin::ThisList || origin == TDragOrigin::OtherList;
}

TDropEffect KeyEffect(const TDragOverState &state)
{
    // Grouped by month or rating, a drop has no one folder or category to go to.
    if (state.Origin != TDragOrigin::RatingTree && state.GroupMode != 0)
        return TDropEffect::None;
    // Into a category nothing leaves its place, unless a category moves.
    if (state.TargetKind == TDragKind::Category && state.SourceKind != TDragKind::Category)
        return TDropEffect::Copy;
    // A category dragged into a category gets here too, so Ctrl decides between copy and move for
    // it.
    return state.Ctrl ? TDropEffect::Copy : TDropEffect::Move;
}

} // namespace

TDragOverResult DecideDragOver(const TDragOverState &state)
{
    TDragOverResult result;
    result.TargetKind = state.TargetKind;
    if (!state.HasEntries)
        return result;
    // Dragging within the source group means reordering, so it is settled before the view kind and
    // the Ctrl key play a part.
    if (state.Origin == TDragOrigin::ThisList && state.OverSourceGroup) {
        result.Reorder = true;
        switch (state.ItemUnder) {
        case TItemUnderPoint::None:
            // Over empty space the effect already shown is kept, which avoids a change of cursor
            // in the gaps between items.
            result.Effect = state.CurrentEffect;
            break;
        case TItemUnderPoint::FirstSelected:
            result.Effect = TDropEffect::None;
            break;
        case TItemUnderPoint::Other:
            result.Effect = TDropEffect::Move;
            break;
        }
        return result;
    }
    // A starting value only; the cases below replace it where the view has rules of its own.
    result.Effect = KeyEffect(state);
    switch (state.NavKind) {
    case TNavKind::Folder:
        result.TargetKind = TDragKind::Folder;
        // A folder cannot go into itself or into a folder below it. A rating needs an image under
        // the mouse and is then shown as a link, since no file moves.
        if (state.Origin == TDragOrigin::FolderTree && state.OntoOwnSubtree)
            result.Effect = TDropEffect::None;
        else if (state.Origin == TDragOrigin::RatingTree)
            result.Effect = state.ItemUnder == TItemUnderPoint::None ? TDropEffect::None : TDropEffect::Link;
        break;
    case TNavKind::Category:
        result.TargetKind = TDragKind::Category;
        if (state.Origin == TDragOrigin::CategoryTree && state.OntoOwnSubtree)
            result.Effect = TDropEffect::None;
        break;
    case TNavKind::Safe:
        if (state.SourceKind == TDragKind::Safe) {
            result.Effect = TDropEffect::None;
        } else {
            result.TargetKind = TDragKind::Safe;
            // Set outright, so holding Ctrl does not turn it into a copy.
            result.Effect = TDropEffect::Move;
        }
        break;
    case TNavKind::Rating:
    case TNavKind::Date:
    case TNavKind::Search:
        result.Effect = TDropEffect::None;
        break;
    }
    return result;
}

// The early returns are in order of priority: reordering, then the safe, then ratings. What
// remains is chosen by the pair of origin and view kind.
TDropPlan DecideDrop(const TDropState &state)
{
    TDropPlan plan;
    if (!state.HasEntries)
        return plan;
    // Outside doubles as "not forwarded" in this field; another value names the tree that passed
    // the drop on.
    const bool forwarded = state.ForwardedFrom != TDragOrigin::Outside;
    if (!forwarded && state.Origin == TDragOrigin::ThisList && state.OverSourceGroup) {
        plan.Action = TDropAction::Reorder;
        return plan;
    }
    if (state.NavKind == TNavKind::Safe) {
        plan.Action = TDropAction::IntoSafe;
        return plan;
    }
    if (state.Origin == TDragOrigin::RatingTree || state.ForwardedFrom == TDragOrigin::RatingTree) {
        if (!forwarded || state.ForwardedFrom == TDragOrigin::FolderTree)
            plan.Action = TDropAction::RatingsOntoImages;
        else
            plan.Action = TDropAction::ImagesOntoRating;
        return plan;
    }
    const bool folderView = state.NavKind == TNavKind::Folder;
    const bool categoryView = state.NavKind == TNavKind::Category;
    // Whole folders and categories are confirmed first, as is a forwarded drop that did not start
    // in a list. Images dragged from a list are not.
    plan.Ask = state.Origin == TDragOrigin::FolderTree || state.Origin == TDragOrigin::CategoryTree ||
               (forwarded && !IsList(state.Origin));
    switch (state.Origin) {
    case TDragOrigin::ThisList:
    case TDragOrigin::OtherList:
    case TDragOrigin::Outside:
        if (folderView)
            plan.Action = TDropAction::ImagesOntoFolder;
        else if (categoryView)
            plan.Action = TDropAction::ImagesOntoCategory;
        break;
    case TDragOrigin::FolderTree:
        if (folderView && !state.OntoOwnSubtree)
            plan.Action = TDropAction::FolderOntoFolder;
        else if (categoryView)
            plan.Action = TDropAction::FolderOntoCategory;
        break;
    case TDragOrigin::CategoryTree:
        if (folderView)
            plan.Action = TDropAction::CategoryOntoFolder;
        else if (categoryView && !state.OntoOwnSubtree)
            plan.Action = TDropAction::CategoryOntoCategory;
        break;
    case TDragOrigin::RatingTree:
        break;
    }
    // Pairs without a rule, such as a folder dropped onto its own subtree, end here, and the user
    // is not asked about a drop that does nothing.
    if (plan.Action == TDropAction::Nothing)
        plan.Ask = false;
    return plan;
}

// With '/' as separator, "a/bc" is not under "a/b", because "a/bc/" does not start with "a/b/";
// "a/b" and "a/b/c" both are. An empty path or root never matches.
bool IsSameOrUnder(const QString &path, const QString &root, QChar separator)
{
    if (root.isEmpty() || path.isEmpty())
        return false;
    const auto withSeparator = [separator](const QString &text) {
        return text.endsWith(separator) ? text : text + separator;
    };
    return withSeparator(path).startsWith(withSeparator(root), Qt::CaseSensitive);
}

} // namespace korvane
