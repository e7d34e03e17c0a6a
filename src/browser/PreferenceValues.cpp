#include "browser/PreferenceValues.h"

#include "platform/RegistryStore.h"
#include "shared/IniRegistry.h"

namespace korvane {

TPreferenceValues TPreferenceValues::Read()
{
    TPreferenceValues values;
    // One settings object per value: a getter that throws may leave its key
    // open, and the next getter must not read from it.
    try {
        TRegestrySettings settings;
        values.ShowCaptions = settings.GetShowCaptions();
    } catch (const ERegistryException &) {
        values.ShowCaptions = k_DefaultShowCaptions;
    }
    try {
        TRegestrySettings settings;
        const int size = settings.GetMinImageSize();
        values.MinImageSize = size >= 0 && size <= k_MaxMinImageSize ? size : k_DefaultMinImageSize;
    } catch (const ERegistryException &) {
        values.MinImageSize = k_DefaultMinImageSize;
    }
    return values;
}

void TPreferenceValues::Write() const
{
    TRegestrySettings settings;
    settings.SetShowCaptions(ShowCaptions);
    settings.SetMinImageSize(MinImageSize);
}

} // namespace korvane
