// The spray tool's settings dialogs: "Spray Note Tool" (532) with the
// method, the key and scale or the markers' chords the notes keep to, the
// ranges of time, pitch, length and velocity and the speed; and "Spray
// Note Tool Quantize" (534) with the random length table. OK stores the
// dialog into the tool's settings, Cancel leaves them (the length table's
// codes change at once as their arrows step them). User-interface thread
// only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kSprayDialog = 532, kSprayQuantizeDialog = 534;

enum SprayDialogItem : int32_t {
  kSprayQuantizeCheck = 4,
  kSprayAutoAdvanceCheck = 5,
  kSprayKeyField = 6,
  kSprayAllowedErrorField = 7,
  kSprayIntervalField = 8,
  kSprayPitchIntervalField = 9,
  kSprayDurationFromField = 10,
  kSprayDurationToField = 11,
  kSprayVelocityFromField = 12,
  kSprayVelocityToField = 13,
  kSprayScalePopup = 14,
  kSprayFieldArrows = 15,
  kSprayMethodsButton = 16,
  kSprayNoDuplicatesCheck = 24,
  kSprayChordsRadio = 30,
  kSprayScaleRadio = 31,
  kSprayRangeRadio = 32,
  kSprayEditorDurationRadio = 33,
  kSprayFastRadio = 35,
  kSprayMediumRadio = 36,
  kSpraySlowRadio = 37,
  kSprayDurationToLabel = 38,
  kSprayDurationUnitLabel = 39,
  kSprayFirstMethodRadio = 40,  // Spray, Scale Entry, Phrase Paste, Scale Draw
  kSprayArpPatternCheck = 44,
};

enum SprayQuantizeItem : int32_t {
  kSprayStepDurationRadio = 3,
  kSprayLengthTableRadio = 4,
  kSprayFirstPercentField = 5,   // every second item: 5, 7, 9, 11
  kSprayFirstLengthSymbol = 6,   // 6, 8, 10, 12
  kSprayFirstLengthArrows = 13,  // 13 to 16
};
// The items of one row of the length table are this far apart.
constexpr int32_t kSprayLengthRowStride = 2;

// Dialog 532 on the tool's settings; the item that ended it.
int32_t RunSprayDialog();

intptr_t SprayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Enables and shows the items the chosen method uses.
void UpdateSprayDialogItems(HWND dialog);
intptr_t SprayQuantizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
