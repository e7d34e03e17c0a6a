// The stored dock layout is a settings value that other versions and hand
// edits may have written: any text must read as some layout, and a layout read
// back from its own text must be the same.
#include "browser/DockLayout.h"

#include <cstddef>
#include <cstdint>

using namespace korvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const TDockLayout layout = TDockLayout::FromString(text);
    // Names match without regard to case and duplicates collapse when
    // written, so the first text written may differ from the input, but
    // writing again what it reads must give that text unchanged.
    const QString written = layout.ToString();
    if (TDockLayout::FromString(written).ToString() != written)
        __builtin_trap();
    for (const auto &panel : layout.DockPanels)
        DockTreeFromBytes(panel.State.DockingData);
    return 0;
}
