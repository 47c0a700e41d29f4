// The small dialogs of the drum sets: the question whether to replace a
// stored set of the same name (526), a set's name (the name prompt, 590)
// and a new drum for a pitch (591). User-interface thread only.
#pragma once
#include <cstdint>

#include "model/drum_set_store.h"
#include "model/drum_sets.h"
#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kReplaceDrumSetDialog = 526, kNewDrumDialog = 591;
// Replace is item 2 and Cancel item 1 in this dialog.
enum ReplaceDrumSetItem : int32_t { kReplaceDrumSetCancel = 1, kReplaceDrumSetReplace = 2, kReplaceDrumSetApplyAll = 3 };
enum NewDrumItem : int32_t {
  kNewDrumNameField = 3,
  kNewDrumPitchField = 4,
  kNewDrumPitchArrows = 5,
  kNewDrumStandardRadio = 6,
  kNewDrumCustomRadio = 7,
  kNewDrumStandardButton = 8,
};
constexpr int32_t kHighestDrumPitch = kDrumPitchCount - 1;
// A set's name is kept in its record with up to 31 characters.
constexpr int16_t kDrumSetNameLength = kDrumSetNameSize - 1;

// Dialog 526 with the name for "^0": Replace or Cancel, and whether the
// answer holds for the rest of the operation.
DrumSetReplaceAnswer AskReplaceDrumSetDialog(ConstStringPtr name);
// The name prompt with "Enter Drum Set name for Save:"; true for OK with a
// name that is not empty.
bool AskDrumSetName(StringPtr name);
// Dialog 591 on a track's set: the pitch (0 to 127) gets the master name
// chosen with the button beside "Assign to standard drum", or the name typed
// as a new drum of the set; the name is written to the set and to its stored
// set. The pitch, or -1 when cancelled or the name could not be added (the
// reason shown).
int32_t RunNewDrumDialog(Handle set, int32_t pitch);

// AddCustomDrumName that tells the user why a name could not be added (the
// set's own names full, or memory); its index, or 0.
uint8_t AddCustomDrumNameOrTell(Handle set, ConstStringPtr name);

intptr_t ReplaceDrumSetDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
intptr_t NewDrumDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
