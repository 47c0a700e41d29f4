// Building a soft synth's block of MIDI: note-offs of sounding notes, the
// caller's events per tempo segment, the audio click, live input, and the
// final order. Runs on the thread that renders the node; allocates nothing.
#include "audio/graph/block_events.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/graph/channel_node.h"
#include "audio/streams/stream_positions.h"
#include "audio/graph/synth_channel_state.h"
#include "audio/graph/synth_track_events.h"
#include "audio/audio_time.h"
#include "audio/devices/latency_preroll.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "midi/playback/metronome_click.h"
#include "model/conductor_bars.h"
#include "model/conductor_list.h"
#include "model/conductor_state.h"
#include "model/locators.h"
#include "model/midi_bytes.h"
#include "model/tempo_samples.h"
#include "model/tempo_table.h"
#include "model/track_event.h"
#include "plugins/plugin_events.h"

namespace {

// Builds the list of MIDI events a soft synth gets for one block, cutting the block where the
// tempo changes or the cycle ends and letting a handler fill the segments. Items come from a fixed
// pool and stay on the sounding list while the block uses them; the next build turns them into
// note-offs or gives them back, so a returned list must be used up before the node's next build.
// StartSynthBlockClock has to place the clock first. Clicks, note-offs, live input and vibrato
// bends follow the segments, and a final sort puts the whole list in time order.
constexpr int32_t kMidiItemSize = int32_t(sizeof(PluginMidiEvent));
constexpr double kSecondsPerTickNumerator = 600.0;

// Valid only for a pointer that came from a SynthBlockEventList, as ev->block does: the appends
// write up to kBlockEventLimit pointers behind it.
SynthBlockEventList* ListOf(PluginEventList* events) { return reinterpret_cast<SynthBlockEventList*>(events); }

PluginMidiEvent* Midi(PluginEvent* item) { return reinterpret_cast<PluginMidiEvent*>(item); }

// The cast keeps a status such as 0x90 from turning negative where char is signed, which would
// spoil the comparisons.
uint8_t Status(const PluginEvent* item) { return uint8_t(reinterpret_cast<const PluginMidiEvent*>(item)->midiData[0]); }

// An item as it leaves the pool: a MIDI event of its real size.
void ResetItem(PluginEvent* item) {
  // Clears a whole SynthEventItem through its header, so the pointer must be the header of a pool
  // item; a smaller event would be overrun.
  std::memset(static_cast<void*>(item), 0, sizeof(SynthEventItem));
  item->type = kPluginMidiEventType;
  item->byteSize = kMidiItemSize;
}

// A tempo change whose place lies within this of a whole frame is on it.
constexpr double kChangeRounding = 0.001;

// With tempo 1200 and 480 clocks per quarter a tick lasts 600 / 576000 s, about 0.00104 s, and a
// quarter 0.5 s. A tempo or clock count of zero or less gives 0, which callers test for before
// they divide by it.
double SecondsPerTick(int32_t tempo) {
  return gClocksPerQuarter > 0 && tempo > 0 ? kSecondsPerTickNumerator / (double(tempo) * gClocksPerQuarter) : 0.0;
}

// The next tempo change after the event (or from the list's start).
const ConductorEvent* NextTempoChange(const ConductorEvent* e) {
  // The event passed in is itself a candidate, so a caller that wants the change after a given one
  // has to step past it first. Null is accepted and gives null.
  for (; e != nullptr && e->type != kConductorEnd; e = NextConductorEvent(const_cast<ConductorEvent*>(e)))
    if (e->type == kConductorTempo) return e;
  return nullptr;
}

// A tempo change that lies at the block's clock takes effect.
void TakeTempoChange(SynthBlockClock* clock) {
  // The change must not be null. Its value is read before nextChange moves on, and the search
  // starts behind it so that the same change is not found twice.
  clock->tempo = ScaleTempo(clock->nextChange->value, 0);
  clock->secondsPerTick = SecondsPerTick(clock->tempo);
  clock->nextChange = NextTempoChange(NextConductorEvent(const_cast<ConductorEvent*>(clock->nextChange)));
}

// The items still sounding become their note-offs, with the
// samples left from this block's start; the ones already ended go back.
int32_t TurnSoundingIntoNoteOffs(SynthNodeEvents* ev, int32_t blockFrames) {
  // Closes the gaps in place and returns how many items stay. They then fill the front of the
  // list, and items of the new block are pushed behind them; AddDueNoteOffs relies on this count
  // to tell the two apart.
  SynthEventStack& sounding = ev->soundingItems;
  int32_t kept = 0;
  for (int32_t i = 0; i < sounding.count; ++i) {
    PluginEvent* item = sounding.items[i];
    PluginMidiEvent* m = Midi(item);
    if (item->type == kPluginMidiEventType && m->noteLength > 0) {
      m->midiData[0] = char(kNoteOffStatus | (uint8_t(m->midiData[0]) & 0x0F));
      // Moves the remaining length to this block's start. A note at frame 100 with length 600 in
      // blocks of 512 has 188 frames left. A result of exactly 0 is kept and ends on the new
      // block's first frame; a negative one means the note ended within the earlier block, so its
      // item goes back.
      m->noteLength = m->noteLength + m->deltaFrames - blockFrames;
      m->deltaFrames = 0;
      if (m->noteLength >= 0) {
        sounding.items[kept++] = item;
        continue;
      }
    }
    // Items without a remaining length land here too: controllers, live input and note-offs that
    // were put in the last block. The list held them just so that their memory stayed valid while
    // that block was in use.
    ResetItem(item);
    ReturnEventItem(&ev->freeItems, item);
  }
  sounding.count = kept;
  return kept;
}

// The notes that were sounding when the block began and end inside
// it (all of them at 0 after a jump).
void AddDueNoteOffs(SynthNodeEvents* ev, int32_t wereSounding, int32_t blockFrames, bool reset) {
  for (int32_t i = 0; i < wereSounding; ++i) {
    PluginMidiEvent* m = Midi(ev->soundingItems.items[i]);
    // A length of exactly blockFrames falls on the next block's first frame and waits: the next
    // build reduces it to 0 and keeps it.
    if (!reset && m->noteLength >= blockFrames) continue;
    m->deltaFrames = reset ? 0 : m->noteLength;
    // The zero length marks the item as done, so the next build returns it to the pool instead of
    // sending a second note-off.
    m->noteLength = 0;
    m->midiData[2] = m->noteOffVelocity;
    AppendBlockEvent(reinterpret_cast<PluginEventList*>(&ev->block), ev->soundingItems.items[i]);
  }
}

// The low four bits of the status are the MIDI channel and pick the entry. Null when the node has
// no vibrato table, in which case live input passes through unchanged.
SynthChannelState* ChannelState(AudioChannelNode* node, uint8_t status) {
  return node->vibratoTable != nullptr ? &node->vibratoTable[status & 0x0F] : nullptr;
}

// The live input that arrived for the port.
void TakeLiveInput(AudioChannelNode* node, SynthNodeEvents* ev) {
  SynthInputRing& ring = ev->ring;
  // The acquire load makes the entries written before this index visible. What arrives later is
  // left for the next block.
  const uint32_t write = ring.writeIndex.load(std::memory_order_acquire);
  uint32_t read = ring.readIndex.load(std::memory_order_relaxed);
  auto* events = reinterpret_cast<PluginEventList*>(&ev->block);
  // When the block or the pool is full the remaining entries stay in the ring, because the read
  // index is stored only as far as the loop came.
  for (; read != write && ev->block.numEvents < kBlockEventLimit; read = (read + 1) % kSynthRingEntries) {
    const PluginMidiEvent& entry = ev->ringEntries[read];
    PluginEvent* item = TakeEventItem(&ev->freeItems);
    if (item == nullptr) break;
    PluginMidiEvent* m = Midi(item);
    // The item's other fields stay zero from TakeEventItem, so live input sounds at the block's
    // first frame and has no length that would produce a note-off.
    std::memcpy(m->midiData, entry.midiData, 3);
    m->flags = entry.flags;
    const uint8_t status = uint8_t(m->midiData[0]);
    SynthChannelState* state = ChannelState(node, status);
    bool keep = true;
    if (state != nullptr && state->enabled != 0) {
      const uint8_t kind = status & 0xF0;
      const bool vibratoController =
          (kind == kEventKindController && uint8_t(m->midiData[1]) == state->controller) ||
          (kind == kEventKindChannelPressure && state->controller == kVibratoChannelPressure);
      // A controller that drives the vibrato is swallowed, unless ControllerToBend rewrites it as
      // the bend that restores the wheel's position.
      if (vibratoController) {
        keep = ControllerToBend(state, m, kind == kEventKindChannelPressure ? m->midiData[1] : m->midiData[2]);
      } else if (kind == kEventKindPitchBend) {
        // A bend carrying this flag goes out without becoming the channel's resting bend, and the
        // flag is removed on the way.
        if ((m->flags & 2) != 0) {
          m->flags &= ~2;
        } else {
          // The two 7-bit data bytes form a 14-bit value, low byte first: 0x00 and 0x40 give 8192,
          // the centre. Vibrato that stops returns to this value.
          state->currentBend = uint16_t((m->midiData[1] & 0x7F) | (m->midiData[2] & 0x7F) << 7);
        }
      }
    }
    if (keep && AppendBlockEvent(events, item)) {
      KeepSounding(&ev->soundingItems, item);
    } else {
      ReturnEventItem(&ev->freeItems, item);
    }
  }
  // Stored after the copies: from here on the writer may reuse the entries, so an earlier store
  // could let them be overwritten while being read.
  ring.readIndex.store(read, std::memory_order_release);
}

// The sample position of a click's tick: through the tempo map, or, while
// the transport holds a fixed tempo, linearly at that tempo from tick 1 at
// sample 0.
int64_t ClickSampleAt(int32_t tick, const Section* section, double rate) {
  if (!TransportRequestHas(kTransportFixedTempo)) return ClocksToMs(tick, section, rate);
  const double secondsPerTick = SecondsPerTick(ScaleTempo(gManualTempo.load(std::memory_order_relaxed), 0));
  // Tick 1 is sample 0. At tempo 1200, 480 clocks per quarter and 48000 Hz, tick 481 lies at 480 *
  // 50 = 24000.
  return int64_t((tick - 1) * secondsPerTick * rate);
}

// The meter in force at a tick: its bar, beat and the tick of that beat.
struct MeterPlace {
  ConductorState state;
  int32_t bar;
  int32_t beat;
  int32_t beatTick;
};
MeterPlace FindNextBeat(const Section* section, int32_t tick) {
  MeterPlace p{};
  auto* s = const_cast<Section*>(section);
  GetConductorStateAt(tick, s, &p.state);
  int32_t clock = 0;
  TicksToBarBeatClockInSection(s, &p.state, tick, &p.bar, &p.beat, &clock);
  // Steps back to the start of the beat the tick lies in. A tick on the beat is kept; otherwise
  // the following beat is taken. With 480 clocks per beat, tick 501 is 20 clocks into the beat at
  // 481, so the result is 961.
  p.beatTick = tick - clock;
  if (clock > 0 && p.state.clocksPerBeat > 0) {
    p.beatTick += p.state.clocksPerBeat;
    // Beats count from 0, so reaching beatsPerBar means the first beat of the next bar.
    if (++p.beat >= p.state.beatsPerBar) {
      p.beat = 0;
      ++p.bar;
    }
  }
  return p;
}

// One click at the gap: the bar click on beat 0, the beat click otherwise,
// the accent's velocity on an accented beat; its velocity-0 end joins it
// when the click ends inside the block.
int32_t AddClick(PluginEventList* events, SynthEventStack* freeItems, SynthEventStack* soundingItems, int32_t index,
                 int32_t gap, int32_t blockFrames, int32_t beat, int32_t ticksPerBeat, double samplesPerTick) {
  const ClickNote& note = beat == 0 ? gClickSettings.bar : gClickSettings.beat;
  uint8_t velocity = note.velocity;
  // The search runs from the last accent down, so when two are set on the same beat the one with
  // the higher index wins.
  for (int32_t a = 2; a >= 0; --a) {
    const ClickAccent& accent = gClickSettings.accents[a];
    if ((accent.beat & kClickAccentOff) == 0 && accent.beat == beat) {
      velocity = accent.velocity;
      break;
    }
  }
  PluginEvent* item = TakeEventItem(freeItems);
  if (item == nullptr) return index;
  PluginMidiEvent* m = Midi(item);
  m->deltaFrames = gap;
  m->midiData[0] = char(note.status);
  m->midiData[1] = char(note.note);
  m->midiData[2] = char(velocity);
  // The length is limited to one tick less than a beat so that the click ends before the next one
  // starts. With 480 ticks per beat and 50 samples per tick, a duration of 600 becomes 479 * 50 =
  // 23950 frames.
  m->noteLength = int32_t(std::min<int32_t>(note.duration, ticksPerBeat - 1) * samplesPerTick);
  if (!AppendBlockEvent(events, item)) {
    ReturnEventItem(freeItems, item);
    return index;
  }
  KeepSounding(soundingItems, item);
  ++index;
  const int32_t end = gap + m->noteLength;
  // An end at or past the block's last frame needs no event here: the click is on the sounding
  // list, and a later build sends its note-off.
  if (end < blockFrames && index < kBlockEventLimit) {
    if (PluginEvent* off = TakeEventItem(freeItems)) {
      PluginMidiEvent* o = Midi(off);
      o->deltaFrames = end;
      // The velocity byte stays 0 from the reset item, and a note-on with velocity 0 counts as a
      // note-off in MIDI.
      o->midiData[0] = char(note.status);
      o->midiData[1] = char(note.note);
      if (AppendBlockEvent(events, off)) {
        KeepSounding(soundingItems, off);
        ++index;
      } else {
        ReturnEventItem(freeItems, off);
      }
    }
  }
  return index;
}

// Accepts both forms of a note-off, the status of its own and the note-on with velocity 0. Events
// flagged kNoteOffPinned are refused, so the sort does not move them ahead of a note-on.
bool IsNoteOffOnChannel(const PluginEvent* item, uint8_t channel) {
  if (item->type != kPluginMidiEventType || (item->flags & kNoteOffPinned) != 0) return false;
  const auto* m = reinterpret_cast<const PluginMidiEvent*>(item);
  const uint8_t status = uint8_t(m->midiData[0]);
  if ((status & 0x0F) != channel) return false;
  return (status & 0xF0) == kNoteOffStatus || ((status & 0xF0) == kEventKindNote && m->midiData[2] == 0);
}

}  // namespace

SynthNodeEvents* NewSynthNodeEvents() {
  auto* ev = new (std::nothrow) SynthNodeEvents();
  if (ev == nullptr) return nullptr;
  // Pushed from the last to the first, so the first item taken is items[0].
  for (int32_t i = kSynthEventItems - 1; i >= 0; --i) {
    ResetItem(&ev->items[i].header);
    ReturnEventItem(&ev->freeItems, &ev->items[i].header);
  }
  ev->ring.entries = ev->ringEntries;
  ev->clicks.findAnew = 1;
  return ev;
}

// The pool items live inside this object, so event lists and stacks that point to them must be out
// of use by now.
void DisposeSynthNodeEvents(SynthNodeEvents* events) { delete events; }

// Also called in the middle of a build when the cycle jumps back. It clears the lead-in, so a
// caller that wants one has to set leadInFrames afterwards.
void StartSynthBlockClock(SynthNodeEvents* events, const Section* section, double tick) {
  SynthBlockClock& clock = events->clock;
  clock.section = section;
  clock.tick = tick;
  clock.leadInFrames = 0;
  ConductorState state{};
  ConductorEvent* place = GetConductorStateAt(int32_t(tick), const_cast<Section*>(section), &state);
  // A tempo the transport holds leaves the song's tempo changes aside.
  const bool fixed = TransportRequestHas(kTransportFixedTempo);
  clock.tempo = ScaleTempo(fixed ? gManualTempo.load(std::memory_order_relaxed) : state.tempo, 0);
  clock.secondsPerTick = SecondsPerTick(clock.tempo);
  clock.nextChange = fixed ? nullptr : NextTempoChange(place);
  // Changes at or before the tick are already contained in the state just read; taking them again
  // would cut the block at a place behind the clock.
  while (clock.nextChange != nullptr && clock.nextChange->time <= int32_t(tick)) {
    clock.nextChange = NextTempoChange(NextConductorEvent(const_cast<ConductorEvent*>(clock.nextChange)));
  }
  events->clicks.findAnew = 1;
  // Stays set until a handler has been given a segment, so a block that is all lead-in does not
  // lose it.
  events->placeTracks = 1;
}

PluginEvent* TakeEventItem(SynthEventStack* freeItems) {
  // Null means the pool is empty; each caller has to go without the event, as nothing is
  // allocated.
  if (freeItems->count == 0) return nullptr;
  PluginEvent* item = freeItems->items[--freeItems->count];
  ResetItem(item);
  return item;
}

void ReturnEventItem(SynthEventStack* freeItems, PluginEvent* item) {
  if (freeItems->count < kSynthEventItems) freeItems->items[freeItems->count++] = item;
}

void KeepSounding(SynthEventStack* soundingItems, PluginEvent* item) {
  if (soundingItems->count < kSynthEventItems) soundingItems->items[soundingItems->count++] = item;
}

bool AppendBlockEvent(PluginEventList* events, PluginEvent* item) {
  SynthBlockEventList* list = ListOf(events);
  if (list->numEvents >= kBlockEventLimit) return false;
  // Stores the pointer, not the event: the item must stay untouched until the block has been used.
  // On false the caller still owns it.
  list->events[list->numEvents++] = item;
  return true;
}

PluginEventList* BuildBlockEvents(AudioChannelNode* node, SynthPort* port, int32_t blockFrames,
                                  BlockSegmentHandler handler) {
  SynthNodeEvents* ev = node->synthEvents;
  if (ev == nullptr || blockFrames <= 0) return nullptr;
  auto* events = reinterpret_cast<PluginEventList*>(&ev->block);
  // The exchange takes the request exactly once, even if another thread sets it again meanwhile;
  // that one then counts for the next block.
  const bool reset = ev->reset.exchange(0, std::memory_order_acq_rel) != 0;
  if (reset) ev->clicks.findAnew = 1;
  ev->block.numEvents = 0;
  ev->sysexUsed = 0;
  // Must run before the handler and the clicks add items, since the count returned marks off the
  // notes carried over from earlier blocks.
  const int32_t wereSounding = TurnSoundingIntoNoteOffs(ev, blockFrames);
  const int32_t portNumber = port != nullptr ? int32_t(port->number) : ev->portNumber;
  const double rate = node->rate > 0.0 ? node->rate : double(node->sampleRate);
  SynthBlockClock& clock = ev->clock;
  const int64_t blockStart = ChannelPositionWithOffset(node);

  // The block in segments cut at the cycle's end and at tempo
  // changes; at the cycle's end the clock goes back to its start.
  const bool cycling = !reset && clock.section != nullptr && TransportCycles();
  // Both locators are read once, so that all cuts of this block use the same cycle even if they
  // are moved while it is built.
  const int32_t cycleStart = __atomic_load_n(&gCueStart.tick, __ATOMIC_RELAXED);
  const int32_t cycleEnd = __atomic_load_n(&gCueEnd.tick, __ATOMIC_RELAXED);
  double ticks = 0.0;
  // The song starts after the lead-in: no event and no click before it.
  int32_t offset = int32_t(std::min<int64_t>(clock.leadInFrames, blockFrames));
  clock.leadInFrames -= offset;
  bool loopJump = false;
  ev->clickFromTick = clock.tick;
  ev->clickFromOffset = offset;
  while (offset < blockFrames) {
    int32_t frames = blockFrames - offset;
    bool atChange = false, atCycleEnd = false;
    // How far the segment runs past the tempo change: the change's sample
    // is the first at or after it (whole frames kept whole, as the events'
    // offsets keep them), and the clock resumes from the change that far in.
    double pastChange = 0.0;
    if (!reset && clock.section != nullptr && clock.nextChange != nullptr && clock.secondsPerTick > 0.0) {
      const double until = (clock.nextChange->time - clock.tick) * clock.secondsPerTick * rate;
      if (until < double(frames)) {
        // With the change 100.3 frames ahead the segment is 101 frames long and pastChange is 0.7.
        // At 100.0005 the rounding allowance keeps it at 100, with pastChange 0; without it, tiny
        // errors in the tick sum would put the change a frame late.
        frames = std::min(frames, std::max(0, int32_t(std::ceil(until - kChangeRounding))));
        pastChange = std::max(0.0, frames - until);
        atChange = true;
      }
    }
    if (cycling && cycleEnd > cycleStart && clock.tick < cycleEnd && clock.secondsPerTick > 0.0) {
      const double until = (cycleEnd - clock.tick) * clock.secondsPerTick * rate;
      // The cycle end wins when both cuts fall on the same frame. With a change at 100.3, cut at
      // 101, and the cycle end at 101.4, both give 101; the jump then makes the change irrelevant,
      // as the clock is placed anew at the cycle start.
      if (until < double(frames) || (atChange && int32_t(until) <= frames)) {
        frames = std::max(0, int32_t(until));
        atCycleEnd = true;
        atChange = false;
      }
    }
    const double segmentTicks = clock.secondsPerTick > 0.0 ? frames / rate / clock.secondsPerTick : 0.0;
    if (handler != nullptr && frames > 0) {
      // The handler receives the segment's end as a position, and as its last argument the frame
      // up to which the current tempo holds. loopJump remains true for all segments after a jump.
      handler(node, events, &ev->freeItems, &ev->soundingItems, frames, rate, portNumber, offset,
              blockStart + offset + frames, segmentTicks, loopJump, blockFrames,
              atChange ? offset + frames : blockFrames);
      // Cleared after the call, so the handler can still see that the clock was placed anew.
      ev->placeTracks = 0;
    }
    clock.tick += segmentTicks;
    ticks += segmentTicks;
    offset += frames;
    if (atCycleEnd) {
      StartSynthBlockClock(ev, clock.section, cycleStart);
      loopJump = true;
      ev->clickFromTick = cycleStart;
      ev->clickFromOffset = offset;
    } else if (atChange) {
      const double changeTick = clock.nextChange->time;
      TakeTempoChange(&clock);
      // The frames past the change are played at the new tempo, so they are converted with
      // secondsPerTick as TakeTempoChange has just set it.
      const double resumed =
          changeTick + (clock.secondsPerTick > 0.0 ? pastChange / rate / clock.secondsPerTick : 0.0);
      // The tick total gets the same correction as the clock; otherwise the vibrato and blockTicks
      // would drift from the song at each tempo change.
      ticks += resumed - clock.tick;
      clock.tick = resumed;
    }
  }
  ev->blockTicks = ticks;
  // The audio click.
  // The priming passes render the song's first blocks before the clock's
  // start gates open: the clicks due in them sound with the tracks.
  const bool songRuns = gClockRunning.load(std::memory_order_relaxed) != 0 || gPrimingPass.load() != 0;
  if (ev->metronome != 0 && songRuns &&
      (gClickSettings.flags & kClickOn) != 0) {
    ev->block.numEvents = ScheduleMetronomeClicks(events, node, &ev->freeItems, &ev->soundingItems,
                                                  ev->block.numEvents, blockFrames, blockStart, rate);
  }
  AddDueNoteOffs(ev, wereSounding, blockFrames, reset);
  TakeLiveInput(node, ev);
  // Comes after the live input, which may have just changed a channel's depth: new vibrato starts,
  // and stopped vibrato ends, within the same block.
  if (SynthChannelState* table = __atomic_load_n(&node->vibratoTable, __ATOMIC_ACQUIRE); table != nullptr) {
    for (int32_t c = 0; c < kSynthChannelStates; ++c) {
      SynthChannelState* state = &table[c];
      if (state->depth != 0) {
        GenerateVibratoBends(events, &ev->soundingItems, rate, ticks, state, &ev->freeItems);
      } else {
        state->pendingCount = 0;
      }
      state->blockFlag = 0;
    }
  }
  SortBlockEvents(events);
  return events;
}

// clicks.gap counts the frames from the block's start to the next click and is carried from block
// to block: a gap of 700 with 512 frames adds nothing and leaves 188. The tempo map is searched
// from the song position only when findAnew is set.
int32_t ScheduleMetronomeClicks(PluginEventList* events, AudioChannelNode* node, SynthEventStack* freeItems,
                                SynthEventStack* soundingItems, int32_t index, int32_t blockFrames,
                                int64_t cyclePosition, double rate) {
  SynthNodeEvents* ev = node->synthEvents;
  MetronomeClicks& clicks = ev->clicks;
  const Section* section = ev->clock.section;
  if (section == nullptr) return index;
  const double startTick = ev->clickFromTick;
  (void)cyclePosition;
  ConductorState meter{};
  GetConductorStateAt(int32_t(startTick), const_cast<Section*>(section), &meter);
  if (clicks.findAnew != 0) {
    const MeterPlace place = FindNextBeat(section, std::max(1, int32_t(startTick)));
    clicks.bar = place.bar;
    clicks.beat = place.beat;
    clicks.clickTick = place.beatTick;
    const int64_t clickSample = ClickSampleAt(clicks.clickTick, section, rate);
    const int64_t startSample = ClickSampleAt(std::max(1, int32_t(startTick)), section, rate);
    // From tick 501 the next beat is 961, which at 50 samples per tick is 23000 frames away. The
    // offset is added because clickFromTick is the tick at that frame, not at the block's start.
    clicks.gap = int32_t(std::max<int64_t>(0, clickSample - startSample)) + ev->clickFromOffset;
    clicks.findAnew = 0;
  }
  while (clicks.gap < blockFrames) {
    if (index >= kBlockEventLimit || (gPlayEndTick > 0 && clicks.clickTick >= gPlayEndTick)) {
      // Leaves a gap of 0 for the next block, so the same click is tried again there; past the
      // play end it is refused each time.
      clicks.gap = blockFrames;
      break;
    }
    index = AddClick(events, freeItems, soundingItems, index, clicks.gap, blockFrames, clicks.beat,
                     meter.clocksPerBeat, ev->clock.secondsPerTick * rate);
    // Taken before NextClickPosition, which moves clickTick on to the following beat.
    const int64_t clickSample = ClickSampleAt(clicks.clickTick, section, rate);
    const int64_t nextSample = NextClickPosition(&clicks, section, rate);
    // At least one frame is added, so the loop ends even when two clicks fall on the same sample.
    clicks.gap += int32_t(std::max<int64_t>(1, nextSample - clickSample));
  }
  clicks.gap -= blockFrames;
  return index;
}

int64_t NextClickPosition(MetronomeClicks* clicks, const Section* section, double rate) {
  ConductorState meter{};
  GetConductorStateAt(clicks->clickTick, const_cast<Section*>(section), &meter);
  // The meter at the click just played decides whether its bar is over: with 3 beats, beat 2 is
  // followed by beat 0 of the next bar. The lower limit of 1 keeps an empty meter moving from bar
  // to bar.
  if (++clicks->beat >= std::max(1, meter.beatsPerBar)) {
    clicks->beat = 0;
    ++clicks->bar;
  }
  ConductorState barState{};
  // The tick is computed from the bar's own start and meter rather than added to the last click,
  // so a change of meter at the bar line is followed.
  const int32_t barTick = BarToTicksInSection(&barState, const_cast<Section*>(section), clicks->bar);
  clicks->clickTick = barTick + clicks->beat * barState.clocksPerBeat;
  clicks->findAnew = 0;
  return ClickSampleAt(clicks->clickTick, section, rate);
}

// Returns whether the event is to be sent. A value above 0 sets the vibrato depth and swallows the
// event; 0 stops the vibrato and may turn the event into a pitch bend.
bool ControllerToBend(SynthChannelState* state, PluginMidiEvent* event, int32_t value) {
  if (value > 0) {
    // The value scales the range: 127 gives all of it, and 64 with a range of 200 gives 12800 /
    // 127 = 100.
    state->depth = state->depthTarget = uint16_t(value * state->range / 127);
    return false;
  }
  state->depth = state->depthTarget = 0;
  state->phase = 0.0f;
  state->period = state->basePeriod;
  state->quarterPeriod = state->basePeriod * 0.25f;
  // The synth already stands at the resting bend, so there is nothing to restore.
  if (state->currentBend == state->lastBendSent) return false;
  event->midiData[0] = char(0xE0 | (uint8_t(event->midiData[0]) & 0x0F));
  event->midiData[1] = char(state->currentBend & 0x7F);
  event->midiData[2] = char((state->currentBend >> 7) & 0x7F);
  state->lastBendSent = state->currentBend;
  return true;
}

void SortBlockEvents(PluginEventList* events) {
  SynthBlockEventList* list = ListOf(events);
  const int32_t n = list->numEvents;
  for (int32_t i = 1; i < n; ++i) {
    PluginEvent* item = list->events[i];
    int32_t j = i;
    // The strict comparison keeps events of equal time in the order they were added, so a
    // controller placed before a note on the same frame still precedes it.
    for (; j > 0 && list->events[j - 1]->deltaFrames > item->deltaFrames; --j) list->events[j] = list->events[j - 1];
    list->events[j] = item;
  }
  for (int32_t i = 0; i < n; ++i) {
    PluginEvent* on = list->events[i];
    const auto* m = reinterpret_cast<const PluginMidiEvent*>(on);
    if (on->type != kPluginMidiEventType || (Status(on) & 0xF0) != kEventKindNote || m->midiData[2] == 0) continue;
    // Any note of the channel that ends where this one starts ends first:
    // notes that only touch never overlap, on a one-voice instrument too.
    for (int32_t j = i + 1; j < n && list->events[j]->deltaFrames == on->deltaFrames; ++j) {
      if (IsNoteOffOnChannel(list->events[j], Status(on) & 0x0F)) {
        // The note-on moves to the note-off's place and is met again when i gets there, so several
        // note-offs are handled in turn: on, off A, off B becomes off A, on, off B and then off A,
        // off B, on.
        std::swap(list->events[i], list->events[j]);
        break;
      }
    }
  }
}
