#pragma once

#include "browser/ViewKinds.h"
#include "shared/CustUtils.h"
#include "shared/ItemStruct.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// The program's own drag format: the drag texts of the dragged items, UTF-8,
// each ended by a NUL (no file name can hold one). Beside it a drag offers the
// items' disk paths as a URI list for other programs.
inline constexpr const char *k_DragTextMimeType = "application/x-korvane-dragtexts";

// One entry of a drop: a drag text of this program, or (Decoded false, both
// numbers -1) a plain file name from another program.
struct TDropEntry
{
    bool Decoded = false;
    TFileNameStruct Item;
};
using TDropEntries = QList<TDropEntry>;

// The drag texts of items dragged out of a view of this kind: the item's
// path and id with its folder id, or in a category view with its membership
// id; a search view offers none.
QStringList DragTextsFor(const TItemStructArr &items, TNavKind navKind);

QByteArray EncodeDragPayload(const QStringList &texts);
// Any bytes read as some list: empty pieces are dropped, a text too long
// for a path is cut, and at most k_MaxDropEntries are taken.
QStringList DecodeDragPayload(const QByteArray &bytes);
inline constexpr int k_MaxDropEntries = 100000;
inline constexpr int k_MaxDropTextLength = 8192;

// Each text as a drag text, or as a plain file name (NULs removed).
TDropEntries ParseDropEntries(const QStringList &texts);

} // namespace korvane
