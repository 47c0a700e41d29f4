// The "Record Play Setup" dialog (dialog 507): how recording starts
// (count-off bars or waiting for the first note), how loop recording keeps
// its takes, and whether recording replaces or overdubs. User-interface
// thread only.
#pragma once
#include <cstdint>

#include "core/ui_hooks.h"

constexpr int16_t kRecordPlaySetupDialog = 507;
// Items.
constexpr int32_t kNoCountOffItem = 3, kCountOffItem = 4, kWaitForNoteItem = 5;
constexpr int32_t kBarsBeforeRecordItem = 6, kBarsBeforePlayItem = 7, kBarsArrowsItem = 8;
constexpr int32_t kLoopTracksItem = 14, kLoopTracksArrowsItem = 15;
constexpr int32_t kMultipleTakeItem = 16, kSongBuildingItem = 17;
constexpr int32_t kReplaceItem = 21, kOverdubItem = 22;
constexpr int32_t kInputQuantizeCheckItem = 23, kInputQuantizeItem = 24, kAutomationRecordItem = 25;
// The most count-off bars.
constexpr int32_t kMostCountOffBars = 15;

// Runs the dialog and, when it ends with OK, saves the setup record; the
// item that ended it.
int32_t RunRecordPlaySetupDialog();
intptr_t RecordPlaySetupDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
