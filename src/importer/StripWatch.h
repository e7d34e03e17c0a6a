#pragma once

#include "importer/StripModel.h"

#include <QString>
#include <QStringList>

namespace korvane {

// What the strip decides when its source folders change on disk, without the
// widget: which folder needs a watch and which group a new picture joins.
// Paths are compared exactly, and a folder holds only what lies below its
// "/": "/card/DCIM 2" is not in "/card/DCIM".

// Whether path is the folder itself or lies below it.
bool IsInFolder(const QString &path, const QString &folder);

// Whether the folder of a picture at path still needs a watch of its own:
// none of the watched folders (subtrees) covers it.
bool NeedsWatch(const QString &path, const QStringList &watched);

// The group a picture that appeared in a watched folder joins: the first
// group of the picture's folder whose time range holds its last write, else
// the first group of that folder at all; none when no group is of that folder
// (series groups carry no folder, so they never take watched pictures).
TStripGroupDataObj *FindWatchGroup(const TStripModel &model, const QString &path, TDateTime lastWrite);

} // namespace korvane
