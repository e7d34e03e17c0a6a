/*
 * Converts between panel modes and their stored numbers, keeps the tree width above its floor, and
 * hands the visible panel's folder to the other one when both open.
 */
#include "browser/PanelLayout.h"

#include "browser/SettingRead.h"
#include "shared/IniRegistry.h"

#include <algorithm>

namespace korvane::PanelLayout {

int VisPanelsForMode(int mode)
{
    return mode == 1 || mode == 2 ? mode - 1 : 2;
}

int ModeForVisPanels(int visPanels)
{
    return visPanels >= 0 && visPanels <= 2 ? visPanels + 1 : 0;
}

int StoredTreeWidth(int width)
{
    return std::max(width, k_MinTreeWidth);
}

void CopyVisibleFolder(TRegestrySettings &settings, int fromMode, int toMode)
{
    // Any other target, or a start in mode 3, changes neither path.
    if (toMode != 3)
        return;
    if (fromMode == 1)
        settings.SetRightPath(ReadSetting([&] { return settings.GetLeftPath(); }, QString()));
    else if (fromMode == 2)
        settings.SetLeftPath(ReadSetting([&] { return settings.GetRightPath(); }, QString()));
}

} // namespace korvane::PanelLayout
