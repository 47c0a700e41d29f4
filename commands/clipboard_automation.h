// A track's automation in the edit clipboard: a copy takes the events of
// the copied range from the track's own channel record, and a paste writes
// them into the destination track's record at the paste point. The clip
// keeps them in a channel record of its own (the clipboard track's audio
// data), timed from the range's start in that record's units: frames at
// its rate, or ticks for a list kept in ticks. User-interface thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "commands/lane_paste.h"

#include "platform/status.h"
#include "platform/types.h"

// The current track's automation of the edit range put into *clip (a clone
// of the track's record is made there when *clip is 0). With a lane of the
// graphic editor in front only the lane's automation is kept, taken from
// the mixer channel the lane shows when the clipboard names one. A track
// without a list gives the clip none. The memory status (*clip may have
// been made; the caller frees it with the clip).
OSErr CopyRangeAutomation(Handle* clip);

// The clip record's automation written into the current track's record
// (made when the track has none) from the paste tick on; with replace the
// track's automation of the pasted span, of any kind, goes first. A clip
// without a list changes nothing. The status (the track's list as it was
// on a failure).
OSErr PasteClipAutomation(Handle clip, int32_t pasteTick, int32_t clipLength, bool replace);
// The same into the list of the given channel record (a handle to an
// AudioChannelData), which must exist.
OSErr PasteClipAutomationInto(Handle owner, Handle clip, int32_t pasteTick, int32_t clipLength, bool replace);

// The clip record's automation as a lane's values: each point at its
// distance in ticks from the clip's start (through the tempo map from that
// tick), with LaneValueOfAutomation's value; a point that gives the value
// before it again is left out. The clip's start is its copied range's.
void ClipAutomationLaneValues(Handle clip, int32_t clipStart, std::vector<LaneValueAt>* values);
