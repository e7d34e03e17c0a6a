/*
 * Publishes its picture store through the global ImageCollection and sets the colour scheme,
 * rebuilding the scheme colours only when the scheme differs.
 */
#include "shared/widgets/ProgramDesign.h"

namespace korvane {

TProgramDesign::TProgramDesign(int scheme)
{
    ImageCollection = &m_pictures;
    if (scheme != CurrentColorScheme) {
        CurrentColorScheme = scheme;
        BuildSchemeColors();
    }
}

TProgramDesign::~TProgramDesign()
{
    // Clears the global only while it still points here, so another instance's store stays
    // published.
    if (ImageCollection == &m_pictures)
        ImageCollection = nullptr;
    if (CurrentColorScheme != csSilver) {
        CurrentColorScheme = csSilver;
        BuildSchemeColors();
    }
}

} // namespace korvane
