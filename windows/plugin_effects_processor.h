// The Plugin Effects Processor: the current audio track's selection
// rendered offline through one plug-in of the list, after a dialog that
// shows the plug-in in the Effects window's rack view, where it is set up
// as in that window and previewed through the engine. The settings used
// last with each plug-in are kept while the program runs and come back the
// next time that plug-in is chosen. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "platform/win/manager/win_types.h"

constexpr int16_t kPluginEffectsProcessorDialog = 553;
// Its items: the rack's drawing area, the ticks typed and the time they
// span from the selection's start.
constexpr int32_t kProcessorPreviewItem = 3;
constexpr int32_t kProcessorRackItem = 4;
constexpr int32_t kProcessorTicksItem = 5;
constexpr int32_t kProcessorMillisecondsItem = 6;
// The timer that keeps the idle updates (meters, the engine's service)
// going while the dialog is up.
constexpr uintptr_t kProcessorTimer = 553;
constexpr UINT kProcessorTimerMs = 250;

// The plug-in of the list's entry applied to the current track's selection
// through the dialog: the track's channel record is set aside for a copy
// whose rack holds only that plug-in (with the settings last used with it
// here); OK renders the selection through it as one "PlugIn Effect" step
// and keeps its settings, Cancel leaves the track and the kept settings
// alone. A track of 8 bits or fewer is refused before anything loads. The
// list index processed last (the one before when nothing was processed);
// *status, when given, says how it went (a cancel is kErrUserCanceled).
int32_t RunPluginEffectsProcessor(int32_t listIndex, OSErr* status = nullptr);

intptr_t PluginEffectsProcessorDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Runs a routine of the Effects window (its painting or its press
// handling) on the dialog's rack item: for that call the window's record
// is the item's window and port and the window shows the current track,
// whose channel record is the processor's copy; both are put back after.
void DrawRackInDialog(HWND dialog, const Rect& item, void (*routine)());

// The ticks as the time they span from the selection's start, in
// milliseconds with two decimals, into the dialog's text.
void UpdateProcessorMilliseconds(HWND dialog, int32_t ticks);

// The rack image kept for the entry (0 when none); the kept images are
// disposed of when the plug-in list is rebuilt, or at the end.
Handle ProcessorImageOfEntry(int32_t listIndex);
void DisposeProcessorImages();
