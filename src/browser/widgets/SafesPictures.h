#pragma once

#include <QIcon>

namespace korvane {

// The seven pictures of the safes list, by number: 0 a closed safe, 1 an open
// safe, 2 open, 3 close, 4 edit, 5 delete, 6 create. From the desktop's icon
// theme, or drawn here where the theme has none.
enum TSafesPicture : int {
    spClosedSafe = 0,
    spOpenSafe = 1,
    spOpen = 2,
    spClose = 3,
    spEdit = 4,
    spDelete = 5,
    spCreate = 6,
};

QIcon SafesPicture(int number);

} // namespace korvane
