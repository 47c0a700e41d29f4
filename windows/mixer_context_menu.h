// The menu a right press on a mixer strip opens: the fade-out, grouping,
// clearing and defining of outputs. User-interface thread only.
#pragma once
#include <cstdint>

// The menu's items by their places in it.
constexpr uint32_t kMixerMenuFadeout = 6, kMixerMenuStoreAtStart = 7, kMixerMenuStore = 8,
                   kMixerMenuReplaceAtStart = 9, kMixerMenuReplace = 10, kMixerMenuGroup = 12,
                   kMixerMenuUngroup = 13, kMixerMenuClear = 15, kMixerMenuEdit = 16;

// Opens the menu over output `index`'s strip; a strip not selected becomes
// the only selected one first. Then runs the chosen item: "Add Fadeout
// Automation" (an aux bus with a time selection), "Group" (more than one
// main strip selected), "Ungroup", "Clear" (the selected main outputs
// deleted as one undo step, while another main output stays; on a bus the
// outputs dialog) and "Edit" (the output's definition). The items that
// store or replace automation at a time are shown but not offered yet.
void RunMixerContextMenu(int32_t index);
