#pragma once

#include "database/DataBaseObj.h"

#include <QString>

namespace korvane {

// Puts the default folders excluded from scanning (system folders, caches,
// the trash) into a catalogue that never had them. Whichever program opens
// the catalogue first does it, at once, so that a first run ended by a
// signal, or a first run of the importer, cannot leave the list empty for
// good.
//
// A row of SETTINGS marks the catalogue as seeded, so that a list the user
// has emptied later stays empty. A catalogue of an earlier version without
// the mark is seeded only when its list is empty; one whose list holds
// entries is only marked.
class TDefaultExclusions : public TDataBaseObj
{
public:
    static constexpr const char *k_MarkName = "DEFAULTEXCLUSIONS";

    using TDataBaseObj::TDataBaseObj;

    // Whether the catalogue carries the mark.
    bool IsSeeded() const;
    // Seeds (when the list is empty) and marks a catalogue without the mark;
    // writes nothing to one that has it. False when the write failed; the
    // next open tries again.
    bool Ensure(const QString &homeFolder) const;
};

} // namespace korvane
