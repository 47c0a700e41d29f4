// The conductor list as playback follows it: meter, key and master volume
// at their ticks, tempo one tick ahead (so the tick a tempo event stands at
// already has the new length), a repeating conductor list, and the master
// volume applied to the outputs.
#pragma once
#include <atomic>
#include <cstdint>

#include "model/conductor_event.h"
#include "model/section.h"

// The master-volume setting (kept with the preferences): bit 0 master volume
// events play, bit 2 the master output overrides them.
extern uint8_t gMasterVolumeSetting;
constexpr uint8_t kMasterVolumePlays = 0x01;
constexpr uint8_t kMasterVolumeOverridden = 0x04;
// The master scale (4096 = unity) and master gain word derived from the
// master volume; set by the clock thread, read by the senders of both.
extern std::atomic<int32_t> gMasterScale;
extern std::atomic<int32_t> gMasterGainWord;

// The first event at or after tick in the section's conductor list (10-byte
// events), or null without a list.
ConductorEvent* FindConductorEventAtOrAfter(Section* section, int32_t tick);
// The conductor's part of a tick for the chain's first section: its due
// events, its repeat, the tempo one tick ahead.
void FollowConductor(Section* first);
// A tempo word of the conductor: gTempoWord and, unless the tempo is fixed
// (bit 5 of the transport request), the clock's tick length.
void ApplyConductorTempoToClock(int32_t tempo);
// Sets the master volume: the master output's volume, the master scale and
// gain word and, when the value changed, with send, controller 7 to every
// main MIDI output that plays.
void SetMasterVolume(int32_t value, bool send);
// A master-volume event of the conductor (or the state at play start).
inline void ApplyMasterVolume(int32_t value, bool send) { SetMasterVolume(value, send); }
// The fader law: the gain (0x8000 unity) of fader position 0..127.
uint16_t FaderLawGain(int32_t position);
// A controller 7 value scaled by the master: value x master / 4096 truncated,
// unchanged for device types 20 and 21 and at unity, 0 at master 0.
int32_t ScaleByMasterVolume(int32_t value, int32_t deviceType);
