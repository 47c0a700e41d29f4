// The "Quantize" dialog (500): what moves, the grid, the strength and the
// swing. The Options menu opens it on the edit record and applies it at
// once; the recording setup opens its own record without applying.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

struct QuantizeSettings;

constexpr int16_t kQuantizeDialog = 500;
constexpr int32_t kQuantizeAttacksItem = 3, kQuantizeReleasesItem = 4;
constexpr int32_t kQuantizeTripletsItem = 7, kQuantizeToGridItem = 8;
constexpr int32_t kQuantizeGridItem = 11, kQuantizeStrengthItem = 13, kQuantizeSwingItem = 14;

// OK stores the items into the settings (grid mode) and, with applyNow,
// quantizes the selected tracks over the range as one undo step. The item
// that ended the dialog.
int32_t RunQuantizeDialog(QuantizeSettings* settings, bool applyNow);
// Options > "Quantize...": refused on an empty range, else the dialog on
// the edit record, applied.
void QuantizeFromOptionsMenu();
// The recording setup's "Input Quantize...": the dialog on the recording's
// record, nothing quantized now.
void RunInputQuantizeDialog();
intptr_t QuantizeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
