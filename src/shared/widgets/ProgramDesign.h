#pragma once

#include "shared/ProgramContext.h"
#include "shared/widgets/ImageCollection.h"
#include "shared/widgets/img_collection.h"

namespace korvane {

// The program context's windowed part: the picture store every window draws
// from, and the colour scheme. A scheme chosen while it lives ends with it;
// the next program context starts from the default look again.
class TProgramDesign final : public TProgramPart
{
public:
    explicit TProgramDesign(int scheme = csSilver);
    ~TProgramDesign() override;
    TProgramDesign(const TProgramDesign &) = delete;
    TProgramDesign &operator=(const TProgramDesign &) = delete;

    TImageCollection &Pictures() { return m_pictures; }

private:
    TImageCollection m_pictures;
};

} // namespace korvane
