#pragma once

// The program context a program's main makes for its main window.
#include "database/DM.h"
#include "shared/ProgramContext.h"
#include "shared/widgets/ProgramDesign.h"

#include <memory>

namespace korvane::test {

// The catalogue module (published as DM; none when empty), the lock, the
// language, the form list, the pictures and the default colour scheme.
inline std::unique_ptr<TProgramContext> MakeWindowContext(std::unique_ptr<TDM> catalogue = {})
{
    std::unique_ptr<TProgramPart> published;
    if (catalogue)
        published = PublishPart(DM, std::move(catalogue));
    return std::make_unique<TProgramContext>(std::move(published), std::make_unique<TProgramDesign>());
}

} // namespace korvane::test
