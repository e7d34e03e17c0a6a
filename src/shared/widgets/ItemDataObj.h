#pragma once

// The item and group records of the thumbnail list live beside the list's
// model, which needs no widgets.
#include "shared/ItemDataObj.h"
#include "shared/widgets/ThumbGrid.h"
