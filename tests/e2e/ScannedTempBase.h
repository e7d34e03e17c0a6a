#pragma once

namespace korvane::test {

// The main program never scans the system's temporary folders and the other
// places it leaves out by default, so a test home below them would hold
// photos the program rightly ignores. Called by the test main before the
// environment is isolated: when TMPDIR (or /tmp) lies in such a place, TMPDIR
// moves to a folder in the real home, so that the outcome does not depend on
// where the checkout and its build tree are.
void PlaceTempWhereScanned();

} // namespace korvane::test
