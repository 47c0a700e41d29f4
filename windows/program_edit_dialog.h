// The "Program" dialog (577): the program change at the current event of
// the current track, its start typed as bar, beat and clock (or a decimal
// fraction of a bar or a beat), its channel and its program; OK changes
// it, Delete removes it, Duplicate adds a copy with the typed values, each
// one undo step; Cancel leaves it. User-interface thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kProgramDialog = 577;
constexpr int32_t kProgramDeleteItem = 3, kProgramDuplicateItem = 4;
constexpr int32_t kProgramBarItem = 10, kProgramBeatItem = 11, kProgramClockItem = 12;
constexpr int32_t kProgramChannelItem = 18, kProgramNumberItem = 21;

// Runs the dialog on gCurrentEvent (nothing when it is no program change);
// the item that ended it.
int32_t OpenProgramEditDialog();
intptr_t ProgramDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
