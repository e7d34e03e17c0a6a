#pragma once

#include "platform/DateTime.h"

namespace korvane {

// The date a picture was taken, as both programs read it: the capture date
// (DateTimeOriginal) first, then the date it was digitised, then the date the
// file was last written by the camera or an editor. A date of 0 or less means
// the field is missing; 0 comes back when none of the three is set.
TDateTime PickShootingDate(TDateTime original, TDateTime digitized, TDateTime dateTime);

} // namespace korvane
