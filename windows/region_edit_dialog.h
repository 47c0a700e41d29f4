// The Region Edit dialog: where a region of the current track lies (as a
// frame and as bar, beat and clock), how long it is, which file it plays
// and in which format; the user moves it, changes its length within its
// file, renames it, marks it as part of a loop and picks the track's
// waveform colour. A move or a new length is one undo step. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kRegionEditDialog = 547;
// Items: the format line, the name, the start frame and the length in
// frames with the arrows, the start and the end as bar, beat and clock,
// the file's numbers and path, Show File, the colour, the loop check box.
constexpr int32_t kRegionInfoItem = 9, kRegionNameItem = 25, kRegionStartItem = 3, kRegionLengthItem = 4,
                  kRegionArrows = 5, kRegionStartBarItem = 10, kRegionEndBarItem = 26, kRegionFileOffsetItem = 19,
                  kRegionFileFramesItem = 20, kRegionPathItem = 21, kRegionShowFileItem = 23,
                  kRegionColourItem = 18, kRegionLoopItem = 24;

// Runs the dialog for the region `index` of the current track's table;
// what ended it (OK or Cancel), -1 when the track has no such region.
int32_t RunRegionEditDialog(int32_t index);
// The same for the region that holds the frame position.
int32_t OpenRegionEditDialogAt(int64_t frame);

intptr_t RegionEditDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
