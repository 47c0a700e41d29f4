// The song's MIDI for a soft synth, per block: the events of every track
// that plays into the synth's port, converted to items of the node's pool
// with sample offsets inside the block. The segment handler that
// BuildBlockEvents calls for a soft synth's node.
#pragma once
#include <cstdint>

#include "audio/block_events.h"

struct NoteEvent;
struct Section;
struct SynthChannelState;
struct Track;
struct TrackEvent;

// One segment of the block as one track's walk sees it.
struct SynthTrackWindow {
  VstEvents* events;
  SynthEventStack* freeItems;
  SynthEventStack* soundingItems;
  SynthNodeEvents* nodeEvents;  // the SysEx bytes of the block
  int32_t firstOffset;          // of the segment in the block
  int32_t segmentFrames;
  double rate;
  double secondsPerTick;
  double startTick;  // the window: [startTick, endTick)
  double endTick;
  double slackTicks;          // the clock's summing error, in ticks: both edges move back by it
  int32_t sectionEndTick;     // the walk stops there too (0: no end)
  int64_t blockPosition;      // sample position of the block's first frame
  int32_t blockFrames;
  int64_t playEnd;            // sample position where playback ends (-1: none)
  int32_t forcedChannel;      // below 16: every event goes to this channel
  int32_t noteLengthLimit;    // ticks; below 1 drops notes
  SynthChannelState* channels;  // 16 states, or null
  const Section* section;     // its tempo map times long notes
};

// The transpose and velocity offset of the track on a note item: data 1
// and data 2 of the item.
void ApplyTrackNoteTransform(const Track* track, const NoteEvent* source, VstMidiEvent* item, int32_t velocity);
// Converts the events of one track inside the window, from e on; returns
// where the walk stopped (null at the list's end).
const TrackEvent* ConvertTrackEventsForSynth(const SynthTrackWindow& window, const Track* track,
                                             const TrackEvent* e);
// The pitch-bend queue of a channel's vibrato: (time, current bend) is
// appended unless 64 are queued; the index of the earliest queued value
// from *position on (-1 when none).
void PushPendingBend(SynthChannelState* state, float time);
int32_t NextPendingBend(SynthChannelState* state, int32_t* position);
// The vibrato's bends of one block for a channel state.
void GenerateVibratoBends(VstEvents* events, SynthEventStack* soundingItems, double rate, double length,
                          SynthChannelState* state, SynthEventStack* freeItems);
// The segment handler of a soft synth's node.
void CollectSynthTrackEvents(AudioChannelNode* node, VstEvents* events, void* freeItems, void* soundingItems,
                             int32_t segmentFrames, double rate, int32_t portNumber, int32_t offset,
                             int64_t endPosition, double ticks, bool loopJump, int32_t blockFrames,
                             int32_t nextTempoOffset);
