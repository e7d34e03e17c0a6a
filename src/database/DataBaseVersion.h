#pragma once

#include "database/DataBaseObj.h"

namespace korvane {

// Reads and raises the catalogue's schema version, the "DBVERSION" row of
// SETTINGS. Made by the data module for the version check at open only.
class TDataBaseVersion : public TDataBaseObj
{
public:
    using TDataBaseObj::TDataBaseObj;

    // The stored version; -1 when there is no row, or when its value is not a
    // number, so that such a catalogue is upgraded instead of refused.
    int GetVersion() const;
    // Writes the "DBVERSION" row, adding it when missing. A failure is rolled
    // back and answered as false; the next start tries again.
    bool SetVersion(int version) const;
    // Version 2 adds nothing to the tables.
    bool UpgradeTo2() const { return SetVersion(2); }
    void CheckVersion() const;
};

} // namespace korvane
