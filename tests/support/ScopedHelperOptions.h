#pragma once

#include "platform/image/RawDecodeChild.h"

namespace korvane::test {

// Runs one test with other raw-helper options and puts the previous ones back.
class ScopedHelperOptions
{
public:
    explicit ScopedHelperOptions(const TRawHelperOptions &options) : m_saved(TRawDecodeChild::Options())
    {
        TRawDecodeChild::SetOptions(options);
    }
    ~ScopedHelperOptions() { TRawDecodeChild::SetOptions(m_saved); }
    ScopedHelperOptions(const ScopedHelperOptions &) = delete;
    ScopedHelperOptions &operator=(const ScopedHelperOptions &) = delete;

private:
    TRawHelperOptions m_saved;
};

} // namespace korvane::test
