#pragma once

#include <QString>

namespace korvane {

// Puts a prepared file that ships beside the program (the empty catalogue,
// the empty import history) into the common folder when it is not there yet.
//
// Both programs may start at the same moment and both find the file missing,
// so the copy is written under a temporary name in the target's folder and
// given its final name only when complete and flushed, never replacing a file that
// has appeared meanwhile. Nobody ever sees a half-copied file, and a file
// that "exists now" counts as found.
class TPreparedFile
{
public:
    enum TResult {
        prFound,         // the target was there (or another program put it there first)
        prCopied,        // this call put it there
        prSourceMissing, // neither the target nor the prepared file exists
        prFailed         // the copy could not be made
    };

    static TResult Install(const QString &source, const QString &target, QString *error = nullptr);
};

} // namespace korvane
