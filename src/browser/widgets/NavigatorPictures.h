#pragma once

#include <QIcon>

namespace korvane {

// The 16-pixel pictures of the rating and date navigators, by the numbers of
// the main window's image list: 5 a year, 48 a month, 6 unrated, 7 to 11 the
// ratings 1 to 5. Drawn here, so they look the same on every desktop; an
// empty icon for any other number.
QIcon NavigatorPicture(int number);

} // namespace korvane
