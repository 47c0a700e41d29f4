// What the MIDI side and the locators ask of the transport window: the sync
// mode, the play end position, the playback rate and the locator buttons.
// The window itself comes later; these keep the state the engine needs, and
// a redraw has nothing to draw.
#pragma once
#include <atomic>
#include <cstdint>

// 0 Internal, 1 Clock, 2 MTC, 3 Zire, 4 Machine Control, 5 QuickTime,
// 6 Audio, 7 ADAT.
extern std::atomic<uint8_t> gSyncMode;
// Set by the sync mode "Machine Control".
extern std::atomic<uint8_t> gMachineControl;

// Stores the mode and sets the flags that follow it: modes 1 and 7 follow an
// external clock, mode 2 follows time code, mode 4 is machine control.
// Mode 7 needs an audio driver: without one it becomes 0.
void SetSyncMode(int32_t mode);
// Stores the play end tick as the MIDI timer's end tick.
void SetPlayPosition(int32_t tick);
// Clears the rate flags (bit 5 of the request and the applied state) and
// returns the playback rate to 1.0.
void ResetPlaybackRate();
// Sets the control bar's tempo scale (2048 = 1.0) and redraws its readout.
void ApplyTempoFromControl(int32_t scale);
// Redraws the transport window's status area when the request changed.
void UpdateTransportStatus();
// Redraws the transport's items of the mask: bits 0-3 the locator buttons,
// bit 4 the range item.
void RedrawTransportLocators(uint8_t mask);
