/*
 * The loop returns at the first date above zero, so list order sets priority.
 */
#include "shared/ShootingDate.h"

namespace korvane {

TDateTime PickShootingDate(TDateTime original, TDateTime digitized, TDateTime dateTime)
{
    for (const TDateTime date : {original, digitized, dateTime}) {
        if (date > 0)
            return date;
    }
    return 0.0;
}

} // namespace korvane
