// The Record Loop window: while a loop recording builds a song, the take
// being recorded, the passes left, and buttons that play or mute the take
// (1), clear its events (2) and mute or resume the recording (6). Made
// hidden at start-up; the recording shows and hides it. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kRecordLoopTemplate = 462;
enum RecordLoopItem : int32_t {
  kRecordLoopMuteTake = 1,
  kRecordLoopDeleteTake = 2,
  kRecordLoopTakeName = 3,
  kRecordLoopPassesLeft = 5,
  kRecordLoopMuteRecording = 6,
};

// The window, hidden; 0 with *status set when it could not be made.
HWND CreateRecordLoopWindow(OSErr* status);
// The passes left and the buttons brought up to date, for the current take.
void UpdateRecordLoopCount();
void ShowRecordLoopWindow();
void HideRecordLoopWindow();
// A button of the window; true when the item is one of its own.
bool HandleRecordLoopCommand(int32_t item);
