/*
 * Turns the packed bytes of one drum row's record into a popup menu with the current values
 * checked, and turns the chosen command id back into a change of those bytes. Running the menu
 * builds it, tracks it, destroys it and then applies the choice, finding the current track's set
 * again for that step. Building and applying share nothing but the command ids and the byte
 * layout, so a change to either must be made on both sides. Rows count from 1 and are checked
 * against the set before a record is touched.
 */
#include "windows/drum_poly_row_menu.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "commands/drum_polyrhythms.h"
#include "core/pascal_strings.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/current_state.h"
#include "model/drum_sets.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "platform/resources.h"
#include "platform/win/controls/common_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/input.h"
#include "platform/win/manager/menu.h"
#include "platform/win/manager/window.h"
#include "ui/alerts.h"
#include "ui/modal_dialogs.h"
#include "ui/toolkit/dialog_context.h"

namespace {

// The first velocity item's text: entry 23 of the popups' string list.
constexpr int16_t kPolyMenuStringList = 129, kPolyFirstVelocityEntry = 23;
// The velocity bytes also carry a flag beside the value (Random, Crescendo or Lock), so the value
// is masked out before it is compared with the menu items.
constexpr uint8_t kPolyVelocityMask = 0x7F;
// A velocity item is checked when its value lies this close to the byte's.
constexpr int32_t kPolyVelocityCheckSlack = 4;
constexpr int32_t kPolyAccentLevelCount = 4;
// Two bits for each of four levels fill exactly one byte, so a fifth level or a fifth mode would
// not fit the record.
constexpr int32_t kPolyGradualModeBits = 2;
constexpr uint8_t kPolyGradualModeMask = 0x03;
constexpr uint8_t kPolyOffsetNibbleMask = 0x0F;
constexpr int32_t kPolyHighNibbleShift = 4;
constexpr uint32_t kPolyMaxOffset = 15;
// Two accent levels share a byte of offsets, low nibble first.
constexpr int32_t kPolyLevelsPerOffsetByte = 2;
// The stored value of a velocity submenu that checks no value item.
constexpr int32_t kPolyNoVelocityChecked = 1000;
constexpr const char* kPolyGradualModeNames[] = {"No Gradual Velocity", "Gradual From Alt->Accent",
                                                 "Gradual From Accent->Alt", "All Silence"};
constexpr const char* kPolyAccentLevelNames[] = {"1st Accents", "2nd Accents", "3rd Accents", "4th Accents"};

// The pointer comes from a handle and holds only until the block moves, so it must be fetched
// again after anything that can move it. Null when there is no current track or the track has no
// set.
DrumSet* CurrentPolySet() {
  return gCurrentTrack != nullptr && gCurrentTrack->drumSet != 0
             ? static_cast<DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet))
             : nullptr;
}

// The limit matters for the last item alone: item 15 gives 120, while item 16 would give 128 and
// becomes 127.
uint8_t PolyVelocityOfItem(uint32_t item) {
  return uint8_t(std::min<uint32_t>(item * kPolyVelocityStep, kPolyVelocityMask));
}

// The byte holding an accent level's offset, and the nibble's shift in it.
int32_t PolyOffsetByte(int32_t level) {
  return level < kPolyLevelsPerOffsetByte ? kPolyFirstOffsets : kPolySecondOffsets;
}
// Even levels use the low nibble and odd ones the high nibble: level 3 gives 3 % 2 = 1, a shift of
// 4 in the second byte.
int32_t PolyOffsetShift(int32_t level) { return (level % kPolyLevelsPerOffsetByte) * kPolyHighNibbleShift; }

void AppendPolyItem(HMENU menu, uint32_t command, const std::string& text, bool checked) {
  AppendMenu(menu, MF_STRING | (checked ? MF_CHECKED : 0), command, text.c_str());
}

// The velocity items, those within the slack of `stored` checked.
HMENU PolyVelocitySubmenu(uint32_t base, int32_t stored) {
  const HMENU menu = CreatePopupMenu();
  for (uint32_t i = 0; i < kPolyVelocityItems; ++i) {
    std::string text = std::to_string(PolyVelocityOfItem(i));
    // The first item shows a text from the string list in place of the number 0.
    if (i == 0) {
      Str255 first;
      TbStringListGet(first, kPolyMenuStringList, kPolyFirstVelocityEntry);
      text = StringFromPascal(first);
    }
    // Items lie 8 apart and the slack is 4 both ways, so a value halfway checks two items: a
    // stored 12 checks 8 and 16.
    AppendPolyItem(menu, base + i, text, std::abs(int32_t(PolyVelocityOfItem(i)) - stored) <= kPolyVelocityCheckSlack);
  }
  return menu;
}

// Replaces one nibble and keeps the other: 0x35 with shift 4 and value 7 becomes 0x75. Bits of the
// value above the nibble are dropped.
void SetPolyNibble(uint8_t* byte, int32_t shift, uint32_t value) {
  *byte = uint8_t((*byte & ~(kPolyOffsetNibbleMask << shift)) | ((value & kPolyOffsetNibbleMask) << shift));
}

// Splits the id into level and item. Command 512 is 112 past the block's start, so level 1, item
// 12: offset 12 goes into the high nibble of the first offset byte. Command 523 is level 1, item
// 23, which is gradual mode 3.
bool ApplyPolyAccentLevelCommand(uint8_t* r, uint32_t command) {
  const uint32_t relative = command - kPolyAccentLevelCommands;
  const auto level = int32_t(relative / kPolyAccentLevelStride);
  const uint32_t item = relative % kPolyAccentLevelStride;
  if (level >= kPolyAccentLevelCount) return false;
  if (item <= kPolyMaxOffset) {
    SetPolyNibble(&r[PolyOffsetByte(level)], PolyOffsetShift(level), item);
    return true;
  }
  // Items 16 to 19 lie between the offsets and the modes. The unsigned subtraction wraps for them
  // to a huge number, which the next test refuses.
  const uint32_t mode = item - (kPolyAccentGradualCommands - kPolyAccentLevelCommands);
  if (mode >= std::size(kPolyGradualModeNames)) return false;
  const int32_t shift = kPolyGradualModeBits * level;
  // Clears the level's two bits before setting the mode, leaving the other levels alone: level 2
  // with mode 1 turns 0xFF into 0xDF.
  r[kPolyGradualModes] = uint8_t((r[kPolyGradualModes] & ~(kPolyGradualModeMask << shift)) | (mode << shift));
  return true;
}

// A velocity submenu's choice on its byte; false for no item of it.
bool ApplyPolyVelocityCommand(uint8_t* r, uint32_t command) {
  if (command >= kPolyAccentVelocityCommands && command < kPolyPlainVelocityCommands) {
    const uint32_t item = command - kPolyAccentVelocityCommands;
    uint8_t& b = r[kPolyAccentVelocity];
    // Random flips its flag and leaves the velocity as it is; a velocity item replaces the value
    // and carries the flag over.
    if (item == kPolyRandomItem)
      b ^= kPolyRandomVelocity;
    else if (item < kPolyVelocityItems)
      b = uint8_t(PolyVelocityOfItem(item) | (b & kPolyRandomVelocity));
    else
      return false;
    return true;
  }
  if (command >= kPolyPlainVelocityCommands && command < kPolyAlternateVelocityCommands) {
    const uint32_t item = command - kPolyPlainVelocityCommands;
    uint8_t& b = r[kPolyPlainVelocity];
    // Lead In is the byte equal to kPolyLeadIn, Crescendo a byte above it. The strict comparison
    // below therefore keeps Crescendo when a new velocity is picked, but lets a velocity replace
    // Lead In.
    if (item == kPolyLeadInItem)
      b = kPolyLeadIn;
    else if (item == kPolyCrescendoItem)
      b ^= kPolyLeadIn;
    else if (item < kPolyVelocityItems)
      b = uint8_t(PolyVelocityOfItem(item) | (b > kPolyLeadIn ? kPolyLeadIn : 0));
    else
      return false;
    return true;
  }
  // What is left belongs to the alternate block. An id below the block would wrap to a large item
  // and be refused with those past the last one.
  const uint32_t item = command - kPolyAlternateVelocityCommands;
  if (item >= kPolyVelocityItems) return false;
  uint8_t& b = r[kPolyAlternateVelocity];
  // The row's lock lives in this byte too, so choosing a velocity must not clear it.
  b = uint8_t(PolyVelocityOfItem(item) | (b & kPolyLockedRow));
  return true;
}

// Sends the command to the block it falls in; ids in the gaps between blocks give false and change
// nothing. The caller must have checked the row, as it indexes the records directly.
bool ApplyPolyRowCommand(DrumSet* set, int32_t row, uint32_t command) {
  uint8_t* r = set->rowRecords[row - 1];
  if (command >= kPolyShiftCommands && command <= kPolyShiftCommands + kPolyMaxShiftPulses) {
    // The last argument is true for a count of pulses; the Shift Clocks command passes clocks with
    // false.
    SetDrumRowDuration(set, row, int32_t(command - kPolyShiftCommands), true);
    return true;
  }
  if (command >= kPolyAccentVelocityCommands && command < kPolyAccentLevelCommands)
    return ApplyPolyVelocityCommand(r, command);
  if (command >= kPolyAccentLevelCommands && command < kPolyExclusionCommands)
    return ApplyPolyAccentLevelCommand(r, command);
  // The block's first id is no item, since groups start at 1: 801 to 814 are groups 1 to 14, and
  // 815 stores kPolyAllGroups.
  if (command > kPolyExclusionCommands && command <= kPolyExclusionCommands + kPolyExclusionGroups + 1) {
    const uint32_t group = command - kPolyExclusionCommands;
    r[kPolyExclusionGroup] = group > kPolyExclusionGroups ? kPolyAllGroups : uint8_t(group);
    return true;
  }
  if (command == kPolyLockCommand) {
    r[kPolyAlternateVelocity] ^= kPolyLockedRow;
    return true;
  }
  return false;
}

}  // namespace

// Each submenu is attached with MF_POPUP and so belongs to the returned menu: destroying that one
// frees them all.
HMENU BuildDrumPolyRowMenu(const DrumSet& set, int32_t row) {
  const uint8_t* r = set.rowRecords[row - 1];
  const HMENU menu = CreatePopupMenu();
  const HMENU shift = CreatePopupMenu();
  // A pulse item is checked only for an exact multiple: with a pulse of 120 clocks, a shift of 240
  // checks 2 and a shift of 250 checks none. Without the test for a positive pulse, a pulse of 0
  // and no shift would check every item.
  const int32_t pulse = DrumRowPulseClocks(set, row), shiftClocks = DrumRowShiftClocks(set, row);
  for (uint32_t n = 0; n <= kPolyMaxShiftPulses; ++n)
    AppendPolyItem(shift, kPolyShiftCommands + n, std::to_string(n), pulse > 0 && shiftClocks == int32_t(n) * pulse);
  AppendMenu(shift, MF_SEPARATOR, 0, nullptr);
  AppendPolyItem(shift, kPolyShiftClocksCommand, "Shift Clocks...", false);
  AppendMenu(menu, MF_POPUP, uintptr_t(shift), "Shift");

  const HMENU accent = PolyVelocitySubmenu(kPolyAccentVelocityCommands, r[kPolyAccentVelocity] & kPolyVelocityMask);
  AppendPolyItem(accent, kPolyAccentVelocityCommands + kPolyRandomItem, "Random",
                 (r[kPolyAccentVelocity] & kPolyRandomVelocity) != 0);
  AppendMenu(menu, MF_POPUP, uintptr_t(accent), "Accent Velocity");
  const uint8_t plainByte = r[kPolyPlainVelocity];
  // Lead In is no velocity; Crescendo keeps its value in the low bits.
  const HMENU plain = PolyVelocitySubmenu(
      kPolyPlainVelocityCommands, plainByte == kPolyLeadIn ? kPolyNoVelocityChecked : plainByte & kPolyVelocityMask);
  AppendPolyItem(plain, kPolyPlainVelocityCommands + kPolyLeadInItem, "Lead In", plainByte == kPolyLeadIn);
  AppendPolyItem(plain, kPolyPlainVelocityCommands + kPolyCrescendoItem, "Crescendo", plainByte > kPolyLeadIn);
  AppendMenu(menu, MF_POPUP, uintptr_t(plain), "Non-Accent Velocity");
  AppendMenu(
      menu, MF_POPUP,
      uintptr_t(PolyVelocitySubmenu(kPolyAlternateVelocityCommands, r[kPolyAlternateVelocity] & kPolyVelocityMask)),
      "Alternate Velocity");

  for (int32_t level = 0; level < kPolyAccentLevelCount; ++level) {
    const HMENU sub = CreatePopupMenu();
    const uint32_t offsetBase = kPolyAccentLevelCommands + kPolyAccentLevelStride * uint32_t(level);
    const uint32_t gradualBase = kPolyAccentGradualCommands + kPolyAccentLevelStride * uint32_t(level);
    // Reads back what the accent level command stores: for level 3 a second offset byte of 0x5A
    // gives offset 5, and the mode comes from the top two bits of the modes byte.
    const int32_t offset = (r[PolyOffsetByte(level)] >> PolyOffsetShift(level)) & kPolyOffsetNibbleMask;
    const int32_t mode = (r[kPolyGradualModes] >> (kPolyGradualModeBits * level)) & kPolyGradualModeMask;
    for (uint32_t k = 0; k <= kPolyMaxOffset; ++k)
      AppendPolyItem(sub, offsetBase + k, std::to_string(k), int32_t(k) == offset);
    AppendMenu(sub, MF_SEPARATOR, 0, nullptr);
    for (uint32_t m = 0; m < std::size(kPolyGradualModeNames); ++m)
      AppendPolyItem(sub, gradualBase + m, kPolyGradualModeNames[m], int32_t(m) == mode);
    AppendMenu(menu, MF_POPUP, uintptr_t(sub), kPolyAccentLevelNames[level]);
  }

  const HMENU groups = CreatePopupMenu();
  for (uint32_t g = 1; g <= kPolyExclusionGroups; ++g)
    AppendPolyItem(groups, kPolyExclusionCommands + g, std::to_string(g), r[kPolyExclusionGroup] == g);
  AppendPolyItem(groups, kPolyExclusionCommands + kPolyExclusionGroups + 1, "All",
                 r[kPolyExclusionGroup] == kPolyAllGroups);
  AppendMenu(menu, MF_POPUP, uintptr_t(groups), "Exclusion Group");
  AppendPolyItem(menu, kPolyLockCommand, "Lock", (r[kPolyAlternateVelocity] & kPolyLockedRow) != 0);
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  // Generation works over the selection, so its item is greyed while the selection is empty.
  AppendMenu(menu, IsSelectionNonEmpty() ? MF_STRING : MF_GRAYED, kPolyGenerateCommand,
             "Set Generation From Selection");
  return menu;
}

bool ApplyDrumPolyMenuCommand(int32_t row, uint32_t command) {
  DrumSet* set = CurrentPolySet();
  // The row may be no higher than the set's count or the record table's size, whichever is
  // smaller.
  if (set == nullptr || row < 1 || row > std::min<int32_t>(set->rowCount, kMaxDrumRows)) return false;
  // Generation reports its own error and returns here, without reaching the changed flag set below
  // for row edits.
  if (command == kPolyGenerateCommand) {
    const OSErr err = GenerateDrumPolyrhythms();
    if (err != noErr) ShowErrorAlert(err);
    return err == noErr;
  }
  if (command == kPolyShiftClocksCommand) {
    int32_t clocks = DrumRowShiftClocks(*set, row);
    if (!ShiftClocksDialog(&clocks)) return false;
    // The dialog may have moved the set's block.
    set = CurrentPolySet();
    SetDrumRowDuration(set, row, clocks, false);
  } else if (!ApplyPolyRowCommand(set, row, command)) {
    return false;
  }
  // Reached only when a row command was applied; refused commands and a cancelled dialog leave the
  // flag as it was.
  set->flags |= kDrumSetChanged;
  return true;
}

void RunDrumPolyRowMenu(int32_t row) {
  const DrumSet* set = CurrentPolySet();
  if (set == nullptr || row < 1 || row > std::min<int32_t>(set->rowCount, kMaxDrumRows)) return;
  const HMENU menu = BuildDrumPolyRowMenu(*set, row);
  POINT at{};
  GetCursorPos(&at);
  // TPM_RETURNCMD makes the call return the chosen id, with 0 for a menu closed without a choice.
  // That is why the command ids start at 1.
  const auto chosen = uint32_t(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, gProgram.GetFrameWindow(), nullptr));
  DestroyMenu(menu);
  if (chosen != 0) ApplyDrumPolyMenuCommand(row, chosen);
}

// Works on the number its context points to and writes it only on OK with a readable value.
// Messages that come without a context are left unhandled.
intptr_t DrumShiftClocksDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogContext* context = GetDialogContext(dialog, message, wParam, lParam);
  auto* clocks = context != nullptr ? static_cast<int32_t*>(context->data) : nullptr;
  if (clocks == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    SendDlgItemMessage(dialog, kDrumShiftClocksArrows, UDM_SETRANGE32, WPARAM(-kMaxDrumShiftClocks),
                       kMaxDrumShiftClocks);
    // The field is written and read as signed, because a shift can go either way.
    SetDlgItemInt(dialog, kDrumShiftClocksField, UINT(*clocks), true);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  const int32_t item = LOWORD(wParam);
  if (item == kItemOk) {
    bool ok = false;
    const auto typed = int32_t(GetDlgItemInt(dialog, kDrumShiftClocksField, &ok, true));
    // Text that is no number beeps and keeps the dialog open. A number out of range is accepted
    // and limited, so 40000 becomes 32767.
    if (!ok) {
      SignalBeep(kClampedValueBeep);
      return 1;
    }
    *clocks = std::clamp(typed, -kMaxDrumShiftClocks, kMaxDrumShiftClocks);
    EndDialog(dialog, item);
  } else if (item == kItemCancel) {
    EndDialog(dialog, item);
  }
  return 1;
}

bool ShiftClocksDialog(int32_t* clocks) {
  // The dialog edits a copy, so the caller's value stays untouched on Cancel.
  int32_t value = *clocks;
  DialogContext context{};
  context.data = &value;
  if (RunModalDialog(kDrumShiftClocksDialog, DrumShiftClocksDialogProc, &context) != kItemOk) return false;
  *clocks = value;
  return true;
}
