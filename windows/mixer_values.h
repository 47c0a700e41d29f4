// Changing a mixer strip's values as the mixer's faders and knobs change
// them: the strip is the current output record (gCurrentOutputIndex), the
// page says whether a main strip shows its own level and pan (page 0) or
// its send to aux buss k (page k). A level moves the members of the strip's
// group with it; the master strip sets the master volume.
#pragma once
#include <cstdint>

#include "model/output_channel.h"

constexpr int32_t kMaxAuxBusses = 8;

// MixerPage: 0 the main page, 1..8 the page of that aux buss.
extern int32_t gMixerPage;

// k < 0 is refused with a beep; otherwise the page becomes k.
void SetMixerPage(int32_t k);
// Whether the current strip shows its channel's own values: on the main
// page, and always for aux busses and the master.
bool ShowsChannelValues();
// The current strip's level or pan as shown: the channel's, or the send's
// of the page.
int32_t GetStripLevel(bool channelValues);
void StoreStripLevel(int32_t value, bool channelValues);
uint8_t* GetStripPanAddress(bool channelValues);
// The level of the current strip from the user (0..127): the channel's
// volume, or the page's send level with send.
void ChangeStripLevel(int32_t value, bool send);
// The pan byte the current strip shows (0..127); when it changed, the
// channel reaches the engine (and, when asked, MIDI).
void ChangeStripPan(int32_t value, int32_t time, bool sendMidi, bool redraw, bool send);
// The channel's current gains to the running audio engine.
void ApplyChannelToEngine(OutputChannel* channel);
