// The song's MIDI for a soft synth, per block: the events of every track
// that plays into the synth's port, converted to items of the node's pool
// with sample offsets inside the block. The segment handler that
// BuildBlockEvents calls for a soft synth's node.
#pragma once
#include <cstdint>

#include "audio/graph/block_events.h"

struct NoteEvent;
struct OutputChannel;
struct Section;
struct SynthChannelState;
struct Track;
struct TrackEvent;

// One piece of the block as one track's walk sees it: a segment, or the
// part of it before or after the track's loop wraps.
struct SynthTrackWindow {
  PluginEventList* events;
  SynthEventStack* freeItems;
  SynthEventStack* soundingItems;
  SynthNodeEvents* nodeEvents;  // the SysEx bytes of the block
  int32_t firstOffset;          // of the piece in the block
  int32_t segmentFrames;        // of the piece
  double rate;
  double secondsPerTick;
  double startTick;  // the window in the track's ticks: [startTick, endTick)
  double endTick;
  double songTickShift;       // song tick = track tick + shift (a looping track)
  double slackTicks;          // the clock's summing error, in ticks: both edges move back by it
  int32_t playEndTick;        // song tick where the walk stops too (0: no end)
  int64_t blockPosition;      // sample position of the block's first frame
  int32_t blockFrames;
  int64_t playEnd;            // sample position where playback ends (-1: none)
  int32_t forcedChannel;      // below 16: every event goes to this channel
  int32_t noteLengthLimit;    // ticks; below 1 drops notes
  int32_t portNumber;         // the synth's port, for its controller state
  OutputChannel* output;      // the output a track follows, or null
  bool converts;              // false: a muted track only walks on
  const uint8_t* listEnd;     // the end of the track's event block
  SynthChannelState* channels;  // 16 states, or null
  const Section* section;     // its tempo map times long notes
  // A ReWire device's window: no play quantize, no SysEx, every channel
  // message passes on with the track's port in the item's fourth byte.
  bool rewire;
  uint8_t trackPort;
};

// Where a track's events go: the output it follows through the outputs
// table (null when it uses its own bytes), the device type, the port and
// the forced channel (16 and above: the events' own).
struct SynthTrackTarget {
  OutputChannel* output;
  uint8_t deviceType;
  uint8_t port;
  uint8_t channel;
};
SynthTrackTarget SynthTrackTargetOf(const Track* track);

// The transpose and velocity offset of the track on a note item: data 1
// and data 2 of the item.
void ApplyTrackNoteTransform(const Track* track, const NoteEvent* source, PluginMidiEvent* item, int32_t velocity);
// Converts the events of one track inside the window, from e on; returns
// where the walk stopped (the end record at the list's end), null when a
// damaged record ends the walk.
const TrackEvent* ConvertTrackEventsForSynth(const SynthTrackWindow& window, const Track* track,
                                             const TrackEvent* e);
// The same walk for a track that plays into a ReWire channel: no play
// quantize and no SysEx; notes at the window's tempo; controllers,
// programs, pressures and bends pass on with the track's port in the
// item's fourth byte. Returns where the walk stopped, null when a damaged
// record or a status below the channel kinds ended it.
const TrackEvent* CollectReWireTrackEvents(const SynthTrackWindow& window, const Track* track, const TrackEvent* e);
// The pitch-bend queue of a channel's vibrato: (time, current bend) is
// appended unless 64 are queued; the index of the earliest queued value
// from *position on (-1 when none).
void PushPendingBend(SynthChannelState* state, float time);
int32_t NextPendingBend(SynthChannelState* state, int32_t* position);
// One step of a channel's vibrato oscillator: true with the pitch bend in
// message when the bend differs from the last one sent; the phase moves on
// by step.
bool NextVibratoBend(SynthChannelState* state, PluginMidiEvent* message, float step);
// The vibrato's bends of one block of `length` ticks for an enabled
// channel state, one step a tick, the queued bends of the track taken on
// the way; the queue is empty afterwards.
void GenerateVibratoBends(PluginEventList* events, SynthEventStack* soundingItems, double rate, double length,
                          SynthChannelState* state, SynthEventStack* freeItems);
// The segment handler of a soft synth's node. Each track plays on from
// where the previous segment left it (its play position and event
// pointer); a looping track wraps inside the segment as often as its loop
// fits.
void CollectSynthTrackEvents(AudioChannelNode* node, PluginEventList* events, void* freeItems, void* soundingItems,
                             int32_t segmentFrames, double rate, int32_t portNumber, int32_t offset,
                             int64_t endPosition, double ticks, bool loopJump, int32_t blockFrames,
                             int32_t nextTempoOffset);
// The segment handler of the ReWire strip's node: the tracks that play into
// ReWire channels, walked as for a soft synth, their notes timed at the
// block's tempo and their controllers, programs, pressures and bends passed
// on unchanged.
void ScheduleReWireEvents(AudioChannelNode* node, PluginEventList* events, void* freeItems, void* soundingItems,
                          int32_t segmentFrames, double rate, int32_t portNumber, int32_t offset,
                          int64_t endPosition, double ticks, bool loopJump, int32_t blockFrames,
                          int32_t nextTempoOffset);
