#pragma once

#include "shared/MultiLang.h"

namespace korvane {

// The importer's windows look their texts up themselves (its styling takes
// texts as they stand); the key itself while no language is loaded.
inline QString LangText(const QString &key)
{
    return MultiLangObj ? MultiLangObj->GetTextW(key) : key;
}

} // namespace korvane
