// Time opened or closed in one track's events: Insert Time pushes what
// follows a point back, Delete Time removes a range and pulls what follows
// forward. User-interface thread only.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct AudioChannelData;

// A channel's own position of a tick: the tick itself for a list kept in
// ticks, else its frame at the record's rate through the current tempo map.
int64_t AutomationPositionOfTick(const AudioChannelData& record, int32_t tick);

// Time taken out of or put into a channel's automation (owner: a handle to
// an AudioChannelData, a track's or a mixer channel's; none or one without
// a list is left alone). The ticks become the list's frames through the
// tempo map as it stands, so Delete Time converts before the conductor
// events close the gap and Insert Time after they open it. The list is
// copied, changed and handed to the node that plays it: a failure leaves
// the old list. Close: every event of [start, end) goes, later ones move
// back. Open: events at or after `start` move later by `length` ticks' worth.
OSErr CloseChannelAutomationTime(Handle owner, int32_t start, int32_t end);
OSErr OpenChannelAutomationTime(Handle owner, int32_t start, int32_t length);
// Clear: every event of [start, end) goes, later ones stay where they are.
OSErr ClearChannelAutomationRange(Handle owner, int32_t start, int32_t end);
// The same for the channel's audio regions: the frames of [start, end)
// taken out of its region table, or `length` ticks' worth of silence
// opened at `start`. A failure is reported here as well as returned.
OSErr CloseChannelAudioTime(Handle owner, int32_t start, int32_t end);
OSErr OpenChannelAudioTime(Handle owner, int32_t start, int32_t length);
// The current track's audio of the edit range (its frames at each slot's
// rate, as Copy takes them) becomes silence in both audio slots, the
// frozen render's too, so Cut and a dragged selection move the audio Copy
// took instead of leaving it where it was. Data lanes never clear audio.
// The first failure, reported here as well.
OSErr ClearTrackAudioRange();
// The automation (and any regions) of every aux bus and the master
// channel; the automation's first failure (the regions report their own).
OSErr CloseMixerAutomationTime(int32_t start, int32_t end);
OSErr OpenMixerAutomationTime(int32_t start, int32_t length);

// The current track's events at or after `start` move later by `length`
// (events with a work mark stay and the list is sorted again); a note that
// starts before `start` and ends after it is split there, its tail going
// behind the opened time. The track's end grows by the length, and its
// automation and audio from `start` on move with its events. The first
// failure of those (the events move all the same).
OSErr InsertTimeInTrack(int32_t start, int32_t length);
// The edit range's events of the current track are cleared (as Clear does)
// and, with a shift, the events after the range move by it; the track's end
// follows its events.
void ClearTrackRange(int32_t shift);
