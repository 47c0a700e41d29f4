// The menu a right press on a mixer strip opens: what plays into the
// strip and where it goes, the fade-out, grouping, clearing and defining
// of outputs. User-interface thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "windows/mixer_menu.h"

// The menu's items by their places in it.
constexpr uint32_t kMixerMenuFadeout = 6, kMixerMenuStoreAtStart = 7, kMixerMenuStore = 8,
                   kMixerMenuReplaceAtStart = 9, kMixerMenuReplace = 10, kMixerMenuGroup = 12,
                   kMixerMenuUngroup = 13, kMixerMenuClear = 15, kMixerMenuEdit = 16;
// The entries of the Inputs and Outputs lists, in order, from these ids.
constexpr uint32_t kMixerMenuInputsFirst = 0x7300, kMixerMenuOutputsFirst = 0x7400;
// The View list's items: every strip shown, the audio or the MIDI outputs'
// strips hidden or shown, the selected main strips hidden.
constexpr uint32_t kMixerViewShowAll = 0x7501, kMixerViewAudio = 0x7503, kMixerViewMidi = 0x7504,
                   kMixerViewHideSelection = 0x7505;

// Opens the menu over output `index`'s strip; a strip not selected becomes
// the only selected one first. Its Inputs list names what plays into the
// strip (the tracks of a main output, the main outputs sending to a bus,
// the busses with a rack for the master), its Outputs list the busses a
// main output sends to; an entry chosen opens what it names. Its View list
// hides and shows main strips: "Show All", "Hide Audio" (or "Show Audio"
// while one is hidden), the same for MIDI, "Hide Selection"; the hidden
// strips are kept with the song. Then runs the
// chosen item: "Add Fadeout
// Automation" (an aux bus with a time selection), "Group" (more than one
// main strip selected), "Ungroup", "Clear" (the selected main outputs
// deleted as one undo step, while another main output stays; on a bus the
// outputs dialog), "Edit" (the output's definition), "Store Automation"
// and "Store Automation at Start" (the strip's values at the selection's
// start or the song's first tick, one undo step: a main output's volume
// and pan into the first track playing through it, a bus's level and pan
// into its own automation, the master's volume into the conductor), and
// the two "Replace Automation" items, which first take out the track's
// volume and pan controller events (or level and pan points) of the strip,
// or the bus's own level and pan points.
void RunMixerContextMenu(int32_t index);
// The entries of the strip's Inputs list, or of its Outputs list.
std::vector<MixerMenuEntry> MixerStripEntries(int32_t index, bool outputs);
// The labels of the strip's Inputs list, as its menu shows them.
std::vector<std::string> MixerStripInputLabels(int32_t index);
