#pragma once

// The image fixtures live with the other test helpers.
#include "support/TestImages.h"
