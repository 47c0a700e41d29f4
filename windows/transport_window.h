// What a click in the Transport window does, and the buttons it starts the
// whole program's play requests with. Clicks only set bits of the transport
// request; the service pass applies them (ProcessTransportRequests), except
// fast forward, which moves the position or the rate itself while held.
// User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

// The six transport buttons, in the order of their request bits.
constexpr int32_t kTransportButtonPlay = 0;
constexpr int32_t kTransportButtonStop = 1;
constexpr int32_t kTransportButtonRecord = 2;
constexpr int32_t kTransportButtonReturn = 3;
constexpr int32_t kTransportButtonCue = 4;
constexpr int32_t kTransportButtonFastForward = 5;
constexpr int32_t kTransportButtons = 6;
// How a button was pressed: by the mouse (held until released) or latched
// (a fast-forward that keeps its rate after the press).
constexpr int32_t kPressHeld = 1;
constexpr int32_t kPressLatched = 2;

// The two loop switches (bits of the loop-switch byte).
constexpr int32_t kLoopSwitchRecord = 0;
constexpr int32_t kLoopSwitchCue = 1;

// Fast forward while stopped: the first step waits this many platform
// ticks, each further one kFastForwardStepShrink less, down to 0.
constexpr uint32_t kFastForwardFirstDelay = 30;
constexpr uint32_t kFastForwardStepShrink = 5;


// The click entry of the Transport window (window kind 3) with the point in
// its client coordinates: 1, the press was taken.
int32_t ClickTransportWindow(Point where);
// The click itself: refused with a beep while a modal dialog runs.
void HandleTransportClick(Point where);

// Button 0..5 pressed (by the mouse, a key or the remote control).
void PressTransportButton(int32_t button, int32_t held);
// Fast forward: bar steps while stopped, a faster rate while playing.
void FastForward(int32_t held);
// While the Fast Forward button is held: the song position steps to the next
// bar's start (never past the section end), faster each step.
void StepForwardByBars();

// Flips loop switch n (kLoopSwitchRecord, kLoopSwitchCue).
void ToggleTransportLoopSwitch(int32_t n);
// Cue button 0..3: stores the current range as cue n in set-cue mode, else
// restores cue n as the range.
void SetOrRestoreCue(int32_t cue);
// The set-cue mode button: flips the mode.
void ToggleSetCueMode();

// The sync popup (Internal, Clock or Audio sync) and the count-off popup
// (No CountOff, CountOff, Wait) under their fields.
void RunTransportSyncPopup();
void RunCountOffPopup();

// The help tag of the item under the point: its title and text from
// "TRHelpTags"; false when the point is on no item.
bool HelpTagForTransport(Point where, Str255 title, Str255 text);
