#pragma once

// The file fixtures live with the other test helpers.
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
