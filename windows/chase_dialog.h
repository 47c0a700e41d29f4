// The "MIDI Data Chasing" dialog (dialog 141): which kinds of MIDI data are
// put back into the instruments when play or recording starts in the
// middle of a song, whether on play, on record or both, the pause after
// SysEx and the controllers chased in every instance. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kChaseDialog = 141;
// Items: the six kinds (poly aftertouch, controllers, program changes,
// aftertouch, pitch bend, SysEx) in the order of their option bits.
constexpr int32_t kFirstChaseKindItem = 3, kLastChaseKindItem = 8;
constexpr int32_t kChaseAllProgramsItem = 9;
constexpr int32_t kChaseSysexDelayItem = 11, kChaseControllerLowItem = 12, kChaseControllerHighItem = 13;
constexpr int32_t kChaseOnPlayItem = 16, kChaseOnRecordItem = 17;

// Runs the dialog; OK rebuilds the chase options from its items, Cancel
// keeps them as they were.
void EditChaseOptions();
// The item that ended the dialog (OK or Cancel).
int32_t RunChaseDialog();
intptr_t ChaseDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
