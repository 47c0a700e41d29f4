// The "Transpose" dialog of the Options menu: the pitch map built by one
// of four modes (a shift by scale steps, one scale to another, one pitch
// for all, or the map as it stands), shown as a list while it is set up;
// a click on a row of the list edits that entry in place.
// OK runs the transpose over the edit range as one undo step; Cancel
// leaves the map and the choices as they were. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kTransposeDialog = 530;
constexpr int32_t kTransposeRootItem = 7, kTransposeFromNoteItem = 8, kTransposeToNoteItem = 9;
constexpr int32_t kTransposeFromRootItem = 10, kTransposeToRootItem = 11, kTransposeSetAllNoteItem = 12;
constexpr int32_t kTransposeConstrainItem = 13;
constexpr int32_t kTransposeScaleItem = 14, kTransposeFromScaleItem = 15, kTransposeToScaleItem = 16;
constexpr int32_t kTransposeFromArrowsItem = 17, kTransposeMapListItem = 23;
constexpr int32_t kTransposeInScaleItem = 25, kTransposeBetweenScalesItem = 26, kTransposeSetAllItem = 27,
                  kTransposeUsingMapItem = 28;

// Fills a scale popup with the scales offered, the row `choice` chosen.
void FillScaleChoicePopup(HWND dialog, int32_t item, int32_t choice);

// Refused with "Nothing Selected!" on an empty range (0); otherwise the
// item that ended the dialog.
int32_t RunTransposeDialog();
