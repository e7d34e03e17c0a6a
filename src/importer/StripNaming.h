#pragma once

#include "importer/NamePatterns.h"
#include "importer/StripModel.h"

#include <QString>

#include <functional>

namespace korvane {

// The patterns and order that name the strip's groups; the main window fills
// it from the options and hands RenameStripGroup to the series grouping as
// its rename hook.
struct TStripNaming
{
    QString FilePattern;
    QString GroupPattern; // "[folder]" with keep-folders, else empty
    QString Root;         // the scanned source folder
    bool Ascending = false;
    // Renaming progress of large groups (phase 0, 1 with the percentage, 2).
    std::function<void(int phase, int percent)> Progress;
};

// Names every item of the group (its destination name) and the group itself
// (its caption, unique among the model's groups), and answers the caption.
QString RenameStripGroup(TStripModel &model, TStripGroupDataObj *group, const TStripNaming &naming);

} // namespace korvane
