#pragma once

namespace korvane {

class TRegestrySettings;

// The rules of the main window's panel layouts: 1 the left panel alone, 2 the
// right panel alone, 3 both. Stored as VisPanels = mode - 1.
namespace PanelLayout {

inline constexpr int k_MinTreeWidth = 50;

// VisPanels for a mode; any mode but 1 and 2 stores both panels.
int VisPanelsForMode(int mode);
// The mode of a stored VisPanels; 0 (no panel) for anything out of range.
int ModeForVisPanels(int visPanels);
// A navigator narrowed to the minimum or below is stored as the minimum.
int StoredTreeWidth(int width);
// Going from one panel to two, the panel shown for the first time opens the
// folder of the one that was visible.
void CopyVisibleFolder(TRegestrySettings &settings, int fromMode, int toMode);

} // namespace PanelLayout
} // namespace korvane
