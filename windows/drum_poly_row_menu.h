// A drum row's polyrhythm settings edited from its context menu in the Drum
// Polyrhythms lane (shift, the three velocities, the four accent levels'
// offsets and gradual modes, exclusion group, lock), the Drum Shift Clocks
// dialog for a shift of any number of clocks, and the generation of the
// rows' notes over the selection. User-interface thread only.
#pragma once
#include <cstdint>

#include "model/drum_sets.h"
#include "platform/types.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kDrumShiftClocksDialog = 607;
enum DrumShiftClocksItem : int32_t { kDrumShiftClocksField = 3, kDrumShiftClocksArrows = 4 };
// The shift a row can hold, in clocks either way.
constexpr int32_t kMaxDrumShiftClocks = 32767;

// The menu's command ids: a block per submenu, an item's offset in the
// block its value (velocity items: their index).
enum DrumPolyMenuCommand : uint32_t {
  kPolyShiftCommands = 1,  // + the shift in pulses, 0 to 16
  kPolyShiftClocksCommand = 20,
  kPolyAccentVelocityCommands = 100,  // + velocity item
  kPolyPlainVelocityCommands = 200,
  kPolyAlternateVelocityCommands = 300,
  kPolyAccentLevelCommands = 400,    // + 100 x level (0 to 3) + offset (0 to 15)
  kPolyAccentGradualCommands = 420,  // + 100 x level + gradual mode (0 to 3)
  kPolyExclusionCommands = 800,      // + group 1 to 14; + 15 for all groups
  kPolyLockCommand = 900,
  kPolyGenerateCommand = 901,
};
// Velocity items: the first (value 0), then 8, 16, ... limited to 127.
constexpr uint32_t kPolyVelocityItems = 17;
constexpr uint32_t kPolyVelocityStep = 8;
// After a velocity block's items: accent "Random"; non-accent "Lead In"
// and "Crescendo".
constexpr uint32_t kPolyRandomItem = kPolyVelocityItems, kPolyLeadInItem = kPolyVelocityItems,
                   kPolyCrescendoItem = kPolyVelocityItems + 1;
constexpr uint32_t kPolyAccentLevelStride = 100;
constexpr uint32_t kPolyMaxShiftPulses = 16;
constexpr uint32_t kPolyExclusionGroups = 14;

// The menu of row `row` (a valid row of the set), the current values
// checked: the shift item of the shift in whole pulses, velocity items
// within 4 of the stored velocity, Random, Lead In or Crescendo, each accent
// level's offset and gradual mode, the exclusion group ("All" for all
// groups) and Lock. The caller destroys it.
HMENU BuildDrumPolyRowMenu(const DrumSet& set, int32_t row);
// Applies a menu command to row `row` of the current track's set (the set
// marked changed), the Shift Clocks dialog asked for its command; the
// generation replaces the generating rows' notes of the selection in one
// undo step. False when the command changed nothing.
bool ApplyDrumPolyMenuCommand(int32_t row, uint32_t command);
// Runs the menu of row `row` of the current track's set at the mouse, the
// current values checked, and applies the choice.
void RunDrumPolyRowMenu(int32_t row);
// Dialog 607 with the shift in clocks; OK stores the typed value limited to
// the shift's range. True for OK.
bool ShiftClocksDialog(int32_t* clocks);
intptr_t DrumShiftClocksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
