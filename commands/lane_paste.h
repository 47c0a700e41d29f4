// A clip pasted into a data lane of the graphic editor is not merged as it
// is: each of its values becomes the lane's own kind of data (a controller
// curve pasted into the pitch-bend lane bends, a melody pasted into the
// tempo lane draws a tempo curve by its velocities). Values travel as 14-bit
// numbers (0..16383) from the clip's events to WriteLaneValue.
// User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "model/track_event.h"
#include "platform/status.h"
#include "platform/types.h"

// Lane values run from 0 up to, not including, this.
constexpr int32_t kLaneValueScale = 16384;

// The lanes that take values besides the MIDI lanes (value indexes as
// GetLaneValueIndex gives them; see also event_walk.h).
constexpr int16_t kLaneIndexTempo = 6;
constexpr int16_t kLaneIndexEffect = 10;
constexpr int16_t kLaneIndexMasterVolume = 13;

// Whether WriteLaneValue writes into the lane of that value index. The
// velocity lane and the mixer's volume, pan and send lanes take no pasted
// values: a paste there changes nothing.
bool LaneTakesPastedValues(int16_t lane);
// Whether the lane's values are the section's (tempo, master volume)
// rather than a track's.
bool IsConductorLaneIndex(int16_t lane);

// The 14-bit value a clip's MIDI event gives a lane: notes (their
// velocity), polyphonic after-touch and controllers their second data byte
// x 128, programs and channel pressure their first x 128, a pitch bend its
// 14-bit value (centre 8192); -1 for events that carry no value (SysEx,
// subsection placements).
int32_t LaneValueOfEvent(const TrackEvent* event);

// The 14-bit value an automation point gives a lane: its level as a share
// of its own lane's height (an effect parameter's value, a volume's gain
// of unity, a pan of 127), taken to the 7-bit step (share x 127) and that
// x 128, the step the MIDI lanes keep; -1 for a kind no lane shows.
struct AutomationEvent;
int32_t LaneValueOfAutomation(const AutomationEvent& point);

// The 14-bit value a tempo (tenths of BPM) gives a lane: the tempo lane's
// own scale, so that a tempo copied there pastes back as itself (within a
// tenth).
int32_t LaneValueOfTempo(int32_t tenths);

// Writes the 14-bit value into the lane at the tick: the MIDI lanes append
// an event on the current track's channel (pitch bend v & 127, v >> 7; the
// lane's controller, channel pressure, program and the lane note's
// after-touch v >> 7; the caller sorts the list afterwards); the tempo lane
// sets the tempo v x 240 BPM / 16384 (within the tempo range; at tick 1
// the section's starting tempo); the master-volume lane v >> 7; the EFX lane
// an event of its effect's parameter at v / 16384. Lanes that take no
// values change nothing. The memory status.
OSErr WriteLaneValue(int16_t lane, int32_t time, int32_t value);

// The lane's data of [start, end) taken away: the lane's MIDI events of
// the current track, the section's tempo or master-volume events, or the
// automation the lane shows (with everyParameter, on an EFX lane, every
// parameter of its effect). The velocity lane is left alone here.
void ClearLaneSpan(int16_t lane, int32_t start, int32_t end, bool everyParameter);

// One value of a clip: its distance from the clip's start and its 14-bit
// value.
struct LaneValueAt {
  int32_t offset;
  int32_t value;
};
// The values written into the current lane from the edit range's start,
// each at start + its offset; with replace the lane's data of the clip's
// span goes first. The memory status (a MIDI lane's list is sorted
// whatever happened).
OSErr PasteValuesIntoLane(const std::vector<LaneValueAt>& values, int32_t clipLength, bool replace);

// The clipboard track's events of the clip (from clipStart, clipLength
// ticks) pasted into the current lane at the edit range's start, each tick's
// first value written with WriteLaneValue; with replace the lane's data of
// the span goes first. The memory status (the list is sorted whatever
// happened).
OSErr PasteClipIntoLane(Handle clipEvents, int32_t clipStart, int32_t clipLength, bool replace);
