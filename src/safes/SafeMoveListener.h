#pragma once

#include <QString>

namespace korvane {

// Who keeps the catalogue in step with a file that moves into a safe or out of
// it. The safe layer tells it the target's name before anything is written
// (so that a record of the move exists before the first byte lands), and lets
// it take the finished target before the file it came from is removed (so
// that the catalogue names the target by then). Whatever stops a move between
// the two, a kill included, leaves a state that the record names and that can
// be finished or undone without the safe's password.
class TSafeMoveListener
{
public:
    virtual ~TSafeMoveListener() = default;

    // Before the temporary file is made; called again with a new target when
    // the first name was taken meanwhile. False stops the move with nothing
    // written.
    virtual bool Starting(const QString &source, const QString &target) = 0;

    // The target is complete and checked under its name. True when the
    // catalogue names it now; false undoes the move (the target is removed
    // and the source stays as it was).
    virtual bool Published(const QString &target) = 0;
};

} // namespace korvane
