#pragma once

namespace korvane {

// The two settings of the preferences dialog. A stored value that cannot be
// read as a number, or a minimum size below zero, reads as the default, so
// that a damaged settings store never keeps the dialog from opening.
struct TPreferenceValues
{
    static constexpr bool k_DefaultShowCaptions = true;
    static constexpr int k_DefaultMinImageSize = 0;
    static constexpr int k_MaxMinImageSize = 999999;

    bool ShowCaptions = k_DefaultShowCaptions;
    int MinImageSize = k_DefaultMinImageSize;

    static TPreferenceValues Read();
    void Write() const;
};

} // namespace korvane
