#pragma once

// The importer's windows look their texts up themselves (its styling takes
// texts as they stand); LangText lives with the language object.
#include "shared/MultiLang.h"
