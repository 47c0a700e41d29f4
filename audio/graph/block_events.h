// The MIDI a soft synth receives once per audio block, stamped with sample
// offsets inside the block, in the host's own event records, which every
// plug-in format takes.
//
// Every node whose rack takes MIDI owns a SynthNodeEvents record: fixed
// pools of event items (each large enough for a SysEx record), the items
// still sounding, the block's list, the transport's reset byte and the live
// input ring of its soft-synth port. Nothing here allocates once the record
// exists; the engine thread that renders the node is its only user, except
// for the ring's writers and the reset byte.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "model/conductor_event.h"
#include "plugins/synth_ports.h"
#include "plugins/plugin_events.h"

struct AudioChannelNode;
struct Section;
struct SynthChannelState;

constexpr int32_t kBlockEventLimit = 256;
constexpr int32_t kSynthEventItems = 512;
constexpr int32_t kSynthSysexBytes = 16384;
// Set in the flags of the note-off of a note of no length: it must stay
// after its note-on.
constexpr int32_t kNoteOffPinned = 1;

// One pool item: a MIDI event or a SysEx event, whichever it holds.
union SynthEventItem {
  PluginEvent header;
  PluginMidiEvent midi;
  PluginSysexEvent sysex;
};
static_assert(sizeof(SynthEventItem) == sizeof(PluginSysexEvent), "an item holds the larger record");

struct SynthEventStack {
  int32_t count;
  PluginEvent* items[kSynthEventItems];
};

// The list an instrument receives: the PluginEventList header with room for the
// block's events.
struct SynthBlockEventList {
  int32_t numEvents;
  intptr_t reserved;
  PluginEvent* events[kBlockEventLimit];
};
static_assert(offsetof(SynthBlockEventList, events) == offsetof(PluginEventList, events),
              "the list is a PluginEventList");

// The node's own walk through the tempo map: its clock in ticks at the
// block's start, the seconds per tick there and the next tempo change.
struct SynthBlockClock {
  const Section* section;  // null: not started
  double tick;
  double secondsPerTick;
  int32_t tempo;  // tenths of BPM, scaled
  const ConductorEvent* nextChange;  // the next tempo change, null: none
  // Frames at the run's start before the song's first tick: the lead-in
  // that delays a rack of latency to meet the other tracks.
  int64_t leadInFrames;
};

// The audio click's counters for one playback.
struct MetronomeClicks {
  int32_t bar;
  int32_t beat;
  int32_t clickTick;
  int32_t gap;        // samples from the block's start to the next click
  uint8_t findAnew;   // the position is found again at the next block
};

struct SynthNodeEvents {
  SynthEventItem items[kSynthEventItems];
  SynthEventStack freeItems;
  SynthEventStack soundingItems;
  SynthBlockEventList block;
  // Set by the transport on a jump: every sounding note ends at offset 0.
  std::atomic<uint8_t> reset;
  // Set by the user-interface thread when the stopped song moves under the
  // node (a ReWire device's reposition): its next block starts the clock at
  // this tick, as after a jump. 0: none.
  std::atomic<int32_t> relocateTick;
  PluginMidiEvent ringEntries[kSynthRingEntries];
  SynthInputRing ring;
  SynthBlockClock clock;
  MetronomeClicks clicks;
  int32_t portNumber;
  uint8_t metronome;  // the node plays the metronome's port
  // The clock started anew (play, a relocation, the cycle's jump): the
  // tracks take their places from it in the next segment.
  uint8_t placeTracks;
  // The generation of the table of the run's subsections that the node's
  // last block followed: a newer one places their tracks anew.
  uint32_t subsectionRunsSeen;
  // The block's length in ticks (the sum of its segments), and where the
  // click's search starts: the block's first tick, or the cycle's start
  // tick at its offset in the block after a wrap.
  double blockTicks;
  double clickFromTick;
  int32_t clickFromOffset;
  // SysEx messages of the block, each with its leading 0xF0, for the
  // items that point at them.
  uint8_t sysexBytes[kSynthSysexBytes];
  int32_t sysexUsed;
};

// A new record with every item free (null when out of memory), and its
// release; the user-interface thread, while the node does not render.
SynthNodeEvents* NewSynthNodeEvents();
void DisposeSynthNodeEvents(SynthNodeEvents* events);
// Starts the node's clock at a tick of the section's tempo map.
void StartSynthBlockClock(SynthNodeEvents* events, const Section* section, double tick);

// Pool moves: an item off the free stack (null when none is left), an item
// back onto it, an item onto the sounding stack, and an item appended to
// the block's list (false when the list is full).
PluginEvent* TakeEventItem(SynthEventStack* freeItems);
void ReturnEventItem(SynthEventStack* freeItems, PluginEvent* item);
void KeepSounding(SynthEventStack* soundingItems, PluginEvent* item);
bool AppendBlockEvent(PluginEventList* events, PluginEvent* item);

// Called per segment of the block (cut at tempo changes and loop ends):
// node, block events, free items, sounding items, segment frames, rate,
// synth port number, offset of the segment, sample position at its end,
// ticks of the segment, loop-jump flag, block frames, offset of the next
// tempo change.
using BlockSegmentHandler = void (*)(AudioChannelNode* node, PluginEventList* events, void* freeItems,
                                     void* soundingItems, int32_t segmentFrames, double rate, int32_t portNumber,
                                     int32_t offset, int64_t endPosition, double ticks, bool loopJump,
                                     int32_t blockFrames, int32_t nextTempoOffset);
// The port's block events, built for this block; null when the node keeps
// no event record.
PluginEventList* BuildBlockEvents(AudioChannelNode* node, SynthPort* port, int32_t blockFrames,
                                  BlockSegmentHandler handler);

// The audio metronome's clicks of the block; returns the new event count.
int32_t ScheduleMetronomeClicks(PluginEventList* events, AudioChannelNode* node, SynthEventStack* freeItems,
                                SynthEventStack* soundingItems, int32_t index, int32_t blockFrames,
                                int64_t cyclePosition, double rate);
// Moves the counters to the next click and gives its sample position
// (through the tempo map of the section).
int64_t NextClickPosition(MetronomeClicks* clicks, const Section* section, double rate);

// The vibrato controller's rule: false when the event is swallowed; an
// event kept at the vibrato's end has become the bend that restores the
// channel's pitch.
bool ControllerToBend(SynthChannelState* state, PluginMidiEvent* event, int32_t value);

// Sorts the list by delta frames, equal deltas in their order, then puts
// every note-off right in front of a note-on of the same note at the same
// delta.
void SortBlockEvents(PluginEventList* events);
