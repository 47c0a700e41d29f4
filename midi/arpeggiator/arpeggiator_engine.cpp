// The arpeggiators' step engine and the input side that feeds it. The held
// notes cross from the input threads to the clock thread as per-pitch
// atomics and a chord counter; the play state belongs to the clock thread
// alone; the records are read under the engine lock, which their editors
// take too.
#include "midi/arpeggiator/arpeggiator_engine.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "core/arithmetic.h"
#include "core/engine_lock.h"
#include "core/memory_helpers.h"
#include "midi/arpeggiator/arpeggiator_block.h"
#include "midi/arpeggiator/arpeggiator_chords.h"
#include "midi/arpeggiator/arpeggiator_range_pick.h"
#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/arpeggiator/arpeggiator_timing.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/timed_events.h"
#include "midi/clock/transport_state.h"
#include "midi/input/input_destinations.h"
#include "midi/input/input_queues.h"
#include "midi/input/thru.h"
#include "midi/playback/velocity.h"
#include "midi/recording/recording_hooks.h"
#include "model/audio_hooks.h"
#include "model/conductor_bars.h"
#include "model/generators_hooks.h"
#include "model/midi_bytes.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/resolution.h"
#include "model/track_event.h"

std::atomic<uint16_t> gArpPlayingStep[kArpeggiatorCount] = {kArpNotPlaying, kArpNotPlaying, kArpNotPlaying, kArpNotPlaying,
                                                          kArpNotPlaying, kArpNotPlaying, kArpNotPlaying, kArpNotPlaying};
static_assert(kArpeggiatorCount == 8);

namespace {

// The pooled draws of a random step: a bit, then two values 0-127.
constexpr uint8_t kPooledBitRange = uint8_t(kRandomChordBit);
constexpr uint8_t kPooledByteRange = uint8_t(kRandomMaskBits);


constexpr uint8_t kNoteOnStatus = 0x90;
// Chords of more tones are not recognised.
constexpr int32_t kChordPathMostTones = 15;
// A key signature's key byte is the low byte of its value.
constexpr int16_t kKeyByteMask = 0xFF;
constexpr uint8_t kChannelMask = 0x0F;
// The song's first tick: the grid of patterns without Retrigger counts from it.
constexpr int32_t kSongFirstTick = 1;
// Notes whose start a flam delays, per arpeggiator.
constexpr int32_t kDelayedNoteCapacity = 16;
// Held notes a later step can end, per arpeggiator.
constexpr int32_t kPendingNoteSlots = 16;
// The keys of one chord reach the input a few milliseconds apart: a
// retrigger waits this long after the last of them, so that the pattern
// starts once with the whole chord. In ticks a byte holds.
constexpr int32_t kRetriggerDelayMs = 30;
constexpr int32_t kRetriggerDelayMost = 255;
constexpr int64_t kMsTenthsBpmPerTick = 600000;  // ms x tenths of BPM per quarter

// What the input threads write for one arpeggiator.
struct HeldNotes {
  std::atomic<uint8_t> velocity[128];  // 0: not held
  std::atomic<int32_t> keysDown;       // keys physically down
  std::atomic<uint32_t> chords;        // chords begun
  std::atomic<int32_t> pitchesHeld;    // pitches whose velocity is not 0
  // Mirrors of the record's settings the input threads need.
  std::atomic<uint8_t> latch;
  std::atomic<uint8_t> inLow;
  std::atomic<uint8_t> inHigh;
  std::atomic<uint8_t> playMode;
  std::atomic<uint8_t> retrigger;
  // "Between": whether the pattern may play. A key that goes down alone
  // (without Retrigger) plays as itself; a key that joins a held one starts
  // the pattern.
  std::atomic<uint8_t> started;
  // The keys whose note-on went thru: their note-offs go thru too, whatever
  // the play mode says by then, so that none is left sounding.
  std::atomic<uint8_t> passedThru[128];
  std::atomic<uint8_t> resync;
  std::atomic<uint8_t> accompaniment;
  // Restart requests: the level, the tick of the last and whether it waits
  // the retrigger delay are stored before the count; the clock thread marks
  // the count it served (and measures the delay, at the song's tempo and
  // resolution, which it reads under the engine lock).
  std::atomic<uint32_t> requests;
  std::atomic<uint32_t> served;
  std::atomic<int32_t> requestLevel;
  std::atomic<int32_t> requestTick;
  std::atomic<uint8_t> requestDelayed;
  // A page switch asked by the user-interface thread: the page + 1 (0
  // none), and the tick it takes effect at (0: the end of the playing
  // page's pass). The tick is stored before the page.
  std::atomic<int32_t> pendingPage;
  std::atomic<int32_t> pendingTick;
  // The page-sync part (0 off): the user-interface thread sets it when a
  // page is chosen in sync, the clock thread walks it at each sync tick.
  std::atomic<uint8_t> syncState;
  std::atomic<int32_t> syncPage;  // the page the current sync part began at
};

struct DelayedNote {
  int32_t tick;
  uint8_t pitch;
  uint8_t velocity;
  int32_t length;
};

// The clock thread's play state of one arpeggiator.
struct ArpeggiatorRunState {
  bool running;
  uint32_t chordsSeen;
  int32_t page;
  int32_t step;          // within the page
  int32_t stepCounter;   // since the pattern started: the swing pairs' parity
  int32_t nextStepTick;
  int32_t toneIndex;     // -1 before the first tone
  int32_t toneDirection;
  ArpChordWalk chordWalk;  // the fill of tone masks
  int32_t lastCentre;      // of the last chord voiced; 0 none
  ArpChord lastChord;      // the last chord voiced; mask 0 none
  int32_t delayedCount;
  DelayedNote delayed[kDelayedNoteCapacity];
  int32_t syncStartPage;  // the page + 1 a sync made current; 0 none
  int32_t pageLeft;       // the page whose pass ended last
  // Notes held to the end of their page chain, which a later step's tone
  // mask may end sooner: per slot the pitch and the tick its own note-off
  // falls at.
  uint16_t pendingMask;
  uint8_t pendingPitch[kPendingNoteSlots];
  int32_t pendingEnd[kPendingNoteSlots];
};

HeldNotes gHeld[kArpeggiatorCount];
ArpeggiatorRunState gRunStates[kArpeggiatorCount];
// The next tick at which the arpeggiators in sync move on, shared by all of
// them: 0 none.
std::atomic<int32_t> gArpNextSyncTick{0};

bool InInputRange(const HeldNotes& held, uint8_t pitch) {
  const uint8_t high = held.inHigh.load(std::memory_order_relaxed);
  return high == 0 || (pitch >= held.inLow.load(std::memory_order_relaxed) && pitch <= high);
}

// Whether an arpeggiated note also goes thru: the play modes "Play" and
// "In Range Only" let it, "Between" while the pattern is not started.
bool ArpeggiatedNotePasses(const HeldNotes& held) {
  const uint8_t mode = held.playMode.load(std::memory_order_relaxed);
  if (mode == kArpPlayBetween) return held.started.load(std::memory_order_relaxed) == 0;
  return mode == kArpPlayAlways || mode == kArpPlayInRangeOnly;
}

bool PatternHeldBack(const HeldNotes& held) {
  return held.playMode.load(std::memory_order_relaxed) == kArpPlayBetween &&
         held.started.load(std::memory_order_acquire) == 0;
}

// Whether a note outside the input range goes thru: in every mode but
// "In Range Only".
bool OutsideNotePasses(const HeldNotes& held) {
  return held.playMode.load(std::memory_order_relaxed) != kArpPlayInRangeOnly;
}

void ForgetHeldNotes(HeldNotes* held) {
  for (auto& v : held->velocity) v.store(0, std::memory_order_relaxed);
  held->started.store(0, std::memory_order_relaxed);
  held->keysDown.store(0, std::memory_order_relaxed);
  held->pitchesHeld.store(0, std::memory_order_release);
}

// --- Chains ---------------------------------------------------------------

// The page a page passes on to: its following page, or itself.
int32_t FollowingPage(const Arpeggiator* record, int32_t page) {
  const int32_t next = ArpPage(record, page)[kPageNextAt];
  return next != 0 && next - 1 < ArpPageCount(record) ? next - 1 : page;
}

// The page a pattern starts from.
int32_t StartPageOf(const Arpeggiator* record) {
  return std::min<int32_t>(record->bytes[kArpStartPageAt], ArpPageCount(record) - 1);
}

// The last page of the chain from the start page: the page whose
// following page was already passed (a page that repeats itself is its own
// chain's last).
int32_t ChainLastPage(const Arpeggiator* record) {
  int32_t page = StartPageOf(record);
  uint32_t passed = 1u << page;
  for (;;) {
    const int32_t next = FollowingPage(record, page);
    if ((passed & (1u << next)) != 0) return page;
    passed |= 1u << next;
    page = next;
  }
}

// The full lengths of the pages that follow `page` up to its chain's last
// page: at most 8 pages, none when `page` is the last.
constexpr int32_t kLegatoChainPages = 8;
int32_t ChainRestLength(const Arpeggiator* record, int32_t page) {
  const int32_t last = ChainLastPage(record);
  uint32_t passed = 1u << page;
  int32_t ticks = 0;
  for (int32_t k = 0; k < kLegatoChainPages && page != last; ++k) {
    const int32_t next = FollowingPage(record, page);
    if ((passed & (1u << next)) != 0) break;
    passed |= 1u << next;
    page = next;
    const uint8_t* bytes = ArpPage(record, page);
    ticks += StepCountOf(bytes) * StepLengthOf(bytes);
  }
  return ticks;
}

// --- Tones ------------------------------------------------------------------

// The held notes in ascending order, each also in the page's octaves above.
int32_t GatherTones(const HeldNotes& held, const uint8_t* page, ArpTones* tones) {
  tones->count = 0;
  const int32_t octaves = page[kPageOctavesAt];
  for (int32_t pitch = 0; pitch < 128; ++pitch) {
    const uint8_t velocity = held.velocity[pitch].load(std::memory_order_relaxed);
    if (velocity == 0) continue;
    for (int32_t octave = 0; octave <= octaves; ++octave) {
      const int32_t sounding = pitch + octave * kSemitonesPerOctave;
      if (sounding <= kTopPitch) AddTone(tones, uint8_t(sounding), velocity);
    }
  }
  SortTones(tones);
  return tones->count;
}

// The tones the method "Fixed Note" plays: the page's fixed pitches, all of
// them or as many as keys are held, at the velocity of the loudest key.
int32_t GatherFixedTones(const uint8_t* page, const ArpTones& held, ArpTones* tones) {
  tones->count = 0;
  uint8_t velocity = 0;
  for (int32_t i = 0; i < held.count; ++i) velocity = std::max(velocity, held.velocity[i]);
  const bool allTones = (page[kPageToneOptionsAt] & kPageAllTonesBit) != 0;
  const int32_t count = allTones ? int32_t(kPageFixedPitchCount) : std::min<int32_t>(held.count, kPageFixedPitchCount);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t pitch = page[kPageFixedPitchesAt + size_t(i)];
    if (pitch != 0 && pitch <= kTopPitch) AddTone(tones, pitch, velocity);
  }
  return tones->count;
}

// The next tone of the method's walk through n tones: "Up" and "Down" go
// round in their own direction, the two "Up Down" methods turn at the ends.
int32_t NextTone(ArpeggiatorRunState* state, uint8_t method, int32_t n) {
  if (n <= 1) return state->toneIndex = 0;
  const bool turns = method == kArpMethodUpDown || method == kArpMethodUpDownEdges;
  if (!turns) state->toneDirection = method == kArpMethodDown ? -1 : 1;
  if (state->toneIndex < 0) {
    if (turns) state->toneDirection = 1;
    return state->toneIndex = state->toneDirection > 0 ? 0 : n - 1;
  }
  return state->toneIndex = NextStepIndex(method, std::min(state->toneIndex, n - 1), n, &state->toneDirection);
}

// A random step's draws, from the program's pool of pre-drawn values (the
// clock thread draws no number itself): whether it plays a chord, the
// chord's tones and the single tone otherwise, in the bits note choice
// reads them from.
uint32_t PooledStepRandom() {
  const uint32_t chord = DrawPooledRandom(kPooledBitRange);
  const uint32_t mask = DrawPooledRandom(kPooledByteRange);
  const uint32_t pick = DrawPooledRandom(kPooledByteRange);
  return chord | mask << kRandomMaskShift | pick << kRandomPickShift;
}

// --- Output -----------------------------------------------------------------

NoteOwner OwnerOf(int32_t arp) { return reinterpret_cast<NoteOwner>(&gRunStates[arp]); }

// An arpeggiator's note from an input to the input's destination (its thru
// route, on the input's own channel when it forces one), its note-off
// queued first under the arpeggiator's mark: a note whose end cannot be
// queued is not sounded.
void SendInputEvent(MidiInputQueue* queue, int32_t arp, uint8_t pitch, uint8_t velocity, int32_t length) {
  ThruSettings& thru = queue->thru;
  const uint8_t channel = thru.forcedChannel < kThruChannelKept ? thru.forcedChannel : 0;
  const uint32_t duration = uint32_t(std::max(length, 1));
  if (thru.throughOutput) {
    if (gOutputs == nullptr || thru.outputIndex < 0 || thru.outputIndex >= gMainOutputCount) return;
    OutputChannel* output = &gOutputs[thru.outputIndex];
    for (int32_t j = 0; j < kOutputSlots; ++j) {
      if ((output->slotMask & (1u << j)) == 0) continue;
      const uint8_t status = uint8_t(kNoteOnStatus | (output->slotChannel[j] & kChannelMask));
      if (!QueueNoteOff(status, pitch, 0, output->slotPort[j], SendRoutineFromId(output->slotRoutine[j]), OwnerOf(arp),
                        duration))
        return;
    }
    SendThroughOutput(output, kNoteOnStatus, pitch, velocity);
    return;
  }
  if (!QueueNoteOff(uint8_t(kNoteOnStatus | channel), pitch, 0, thru.port, thru.send, OwnerOf(arp), duration)) return;
  SendToThru(queue, uint8_t(kNoteOnStatus | channel), pitch, velocity);
}

// Keeps a held note in the first slot that is free (or whose note already
// ended by its own length); with every slot taken the note just lasts.
void HoldPendingNote(ArpeggiatorRunState* state, uint8_t pitch, int32_t endTick, int32_t tick) {
  for (int32_t slot = 0; slot < kPendingNoteSlots; ++slot) {
    const uint16_t bit = uint16_t(1u << slot);
    if ((state->pendingMask & bit) != 0 && state->pendingEnd[slot] > tick) continue;
    state->pendingMask = uint16_t(state->pendingMask | bit);
    state->pendingPitch[slot] = pitch;
    state->pendingEnd[slot] = endTick;
    return;
  }
}

// Ends now the held notes of the slots the mask selects. A note that its
// own note-off already ended is left alone: its pitch may sound again.
void EndPendingNotes(int32_t arp, ArpeggiatorRunState* state, uint16_t mask, int32_t tick) {
  const uint16_t selected = uint16_t(state->pendingMask & mask);
  for (int32_t slot = 0; slot < kPendingNoteSlots; ++slot)
    if ((selected & (1u << slot)) != 0 && state->pendingEnd[slot] > tick)
      StopNoteAtTick(OwnerOf(arp), state->pendingPitch[slot], tick);
  state->pendingMask = uint16_t(state->pendingMask & ~selected);
}

void SendToEveryInput(int32_t arp, uint8_t pitch, uint8_t velocity, int32_t length) {
  for (MidiInputQueue* queue = BeginInputListUse(); queue != nullptr; queue = queue->next)
    if (queue->thru.stream == arp) SendInputEvent(queue, arp, pitch, velocity, length);
  EndInputListUse();
}

void DelayNote(ArpeggiatorRunState* state, int32_t tick, const ArpNote& note) {
  if (state->delayedCount >= kDelayedNoteCapacity) return;
  state->delayed[state->delayedCount++] = {tick, note.pitch, note.velocity, note.length};
}

void SendDueDelayedNotes(int32_t arp, ArpeggiatorRunState* state, int32_t tick) {
  int32_t kept = 0;
  for (int32_t i = 0; i < state->delayedCount; ++i) {
    const DelayedNote& note = state->delayed[i];
    if (note.tick <= tick) {
      SendToEveryInput(arp, note.pitch, note.velocity, note.length);
    } else {
      state->delayed[kept++] = note;
    }
  }
  state->delayedCount = kept;
}

// --- Steps ------------------------------------------------------------------

// Sends the notes chosen for the current step to every input that plays
// the arpeggiator: together, or one flam gap after another.
void SendStepNotes(int32_t arp, ArpeggiatorRunState* state, const uint8_t* page, const ArpNote* notes, int32_t count,
                   int32_t tick) {
  const uint8_t* step = ArpStep(page, state->step);
  const int32_t gate = SetGateLength(page, step, state->step);
  // A step whose tones start together first ends the held notes its tone
  // mask names.
  if (count > 0 && gate == 0) EndPendingNotes(arp, state, uint16_t(StepWord(step, kStepTonesAt)), tick);
  for (int32_t i = 0; i < count; ++i) {
    // A negative flam walks down the tones.
    const int32_t order = gate >= 0 ? i : count - 1 - i;
    const int32_t delay = order * std::abs(gate);
    if (delay == 0) {
      SendToEveryInput(arp, notes[i].pitch, notes[i].velocity, notes[i].length);
    } else {
      DelayNote(state, tick + delay, notes[i]);
    }
    if (step[kStepDurationCodeAt] == kStepLegato)
      HoldPendingNote(state, notes[i].pitch, tick + delay + notes[i].length, tick);
  }
}


// The pitch class step pitches count degrees from: the key signature's
// tonic, or with the root from the chord the recognised chord's root (the
// lowest held tone when the tones form no chord).
int32_t StepRoot(const Arpeggiator* record, const ArpTones& tones, const ArpChord* chord) {
  if ((record->bytes[kArpOptionsAt] & kArpOptionRootFromChord) != 0 && tones.count > 0)
    return chord != nullptr ? chord->root : tones.pitch[0] % kSemitonesPerOctave;
  return KeyRootPitchClass(uint8_t(gKeySignature.load(std::memory_order_relaxed) & kKeyByteMask));
}

// Plays one step: its notes now, or spread by the flam.
void PlayStep(int32_t arp, const Arpeggiator* record, ArpeggiatorRunState* state, const ArpTones& tones,
              const ArpChord* chord, int32_t tick) {
  gArpPlayingStep[arp].store(uint16_t(state->page << kArpPlayingPageShift | state->step), std::memory_order_relaxed);
  const uint8_t* page = ArpPage(record, state->page);
  const uint8_t* step = ArpStep(page, state->step);
  StepContext context{};
  context.page = page;
  context.step = state->step;
  context.stepCount = StepCountOf(page);
  context.stepLength = SwungStepLength(page, state->stepCounter);
  context.baseLength = StepLengthOf(page);
  context.outLow = record->bytes[kArpOutLowAt];
  context.outHigh = record->bytes[kArpOutHighAt];
  context.nextToneIndex = -1;
  context.pageScale = PageScaleOf(arp, state->page);
  context.root = StepRoot(record, tones, chord);
  context.chordWalk = &state->chordWalk;
  const uint8_t selection = step[kStepSelectionAt];
  const uint8_t method = page[kPageMethodAt];
  const bool walks = selection == kToneNormal && method != kArpMethodChords && method != kArpMethodChordsStaggered;
  const uint8_t code = step[kStepDurationCodeAt];
  if (walks && code != kStepRest && code != kStepTie && tones.count > 0)
    context.nextToneIndex = NextTone(state, method, tones.count);
  if (selection == kToneRandom || selection == kToneRandomSingle) context.random = PooledStepRandom();
  if (code != kStepRest && code != kStepTie && tones.count > 0) {
    if (StepNoteList* list = StepNoteListOf(arp, state->page, state->step)) {
      context.hasRunPitch = true;
      context.runPitch = StepPitchFromList(list);
    }
  }
  context.chainRestLength = step[kStepDurationCodeAt] == kStepLegato ? ChainRestLength(record, state->page) : 0;
  context.followingLengths = 0;
  // Ties that follow the step lengthen its notes.
  for (int32_t k = 1; k < context.stepCount; ++k) {
    const uint8_t* next = ArpStep(page, (state->step + k) % context.stepCount);
    if (next[kStepDurationCodeAt] != kStepTie) break;
    context.followingLengths += SwungStepLength(page, state->stepCounter + k);
  }
  ArpNote notes[kArpStepNoteCapacity];
  const int32_t count = ChooseStepNotes(context, tones, notes);
  SendStepNotes(arp, state, page, notes, count, tick);
}

// The page a switch asks for, taken once: -1 when none is due by the tick
// (a switch due at a page end passes `atPageEnd`).
int32_t TakePendingPage(HeldNotes* held, const Arpeggiator* record, int32_t tick, bool atPageEnd,
                        int32_t* dueTick = nullptr) {
  int32_t asked = held->pendingPage.load(std::memory_order_acquire);
  if (asked == 0) return -1;
  const int32_t due = held->pendingTick.load(std::memory_order_relaxed);
  if (due == 0 ? !atPageEnd : tick < due) return -1;
  if (dueTick != nullptr) *dueTick = due;
  if (!held->pendingPage.compare_exchange_strong(asked, 0, std::memory_order_relaxed)) return -1;
  return asked - 1 < ArpPageCount(record) ? asked - 1 : -1;
}

// Moves to the step after the current one, passing on at its page's end to
// the page a switch asked for, else to the page's following page.
void AdvanceStep(const Arpeggiator* record, HeldNotes* held, ArpeggiatorRunState* state) {
  const uint8_t* page = ArpPage(record, state->page);
  state->nextStepTick += SwungStepLength(page, state->stepCounter);
  ++state->stepCounter;
  if (++state->step < StepCountOf(page)) return;
  state->step = 0;
  state->pageLeft = state->page;
  const int32_t asked = TakePendingPage(held, record, state->nextStepTick, true);
  if (asked >= 0) {
    state->page = asked;
    state->syncStartPage = 0;
    return;
  }
  const int32_t next = page[kPageNextAt];
  if (next != 0 && next - 1 < ArpPageCount(record)) state->page = next - 1;
}

// Puts a pattern that starts from its current page's first step on the
// song's grid of that page's passes: at the step under the tick, or the
// next one when the tick falls inside a step (steps already past are not
// played late). The ticks left to that step, 0 when the tick is on it.
int32_t PositionArpeggiator(const Arpeggiator* record, HeldNotes* held, ArpeggiatorRunState* state, int32_t tick) {
  const uint8_t* page = ArpPage(record, state->page);
  // Two passes keep the swing pairs' parity on the grid whatever the count.
  const int32_t grid = 2 * StepTickOffset(page, StepCountOf(page));
  state->nextStepTick = tick - (tick - kSongFirstTick) % grid;
  while (state->nextStepTick < tick) AdvanceStep(record, held, state);
  return state->nextStepTick - tick;
}

// Starts the pattern at the start page: at the tick itself with Retrigger,
// else at the latest start of the song's grid of the page's pass length.
void StartPattern(const Arpeggiator* record, HeldNotes* held, ArpeggiatorRunState* state, int32_t tick,
                  bool now = false) {
  // The start page already is the page a switch asked for, which replaces
  // the page a sync made current.
  if (held->pendingPage.exchange(0, std::memory_order_relaxed) != 0) state->syncStartPage = 0;
  state->page = state->syncStartPage > 0 && state->syncStartPage <= ArpPageCount(record) ? state->syncStartPage - 1
                                                                                        : StartPageOf(record);
  const uint8_t* page = ArpPage(record, state->page);
  state->step = 0;
  state->stepCounter = 0;
  state->delayedCount = 0;
  state->toneIndex = -1;
  state->toneDirection = 1;
  state->chordWalk = ArpChordWalk{};
  if (now || (page[kPageFlagsAt] & kPageFlagRetrigger) != 0 || tick < kSongFirstTick) {
    state->nextStepTick = tick;
    return;
  }
  PositionArpeggiator(record, held, state, tick);
}

// Whether a chord begun on a latched accompaniment is the chord it voiced
// last (the same root and type, in any voicing): striking it again does not
// restart the pattern.
bool RestruckLatchedChord(const HeldNotes& held, const uint8_t* page, const ArpeggiatorRunState& state) {
  if (held.latch.load(std::memory_order_relaxed) == 0 || held.accompaniment.load(std::memory_order_relaxed) == 0 ||
      state.lastChord.mask == 0)
    return false;
  ArpTones tones;
  GatherTones(held, page, &tones);
  ArpChord chord{};
  if (tones.count > kChordPathMostTones || !RecognizeChord(tones, &chord)) return false;
  return chord.root % kSemitonesPerOctave == state.lastChord.root % kSemitonesPerOctave &&
         chord.mask == state.lastChord.mask;
}

// --- Page sync ----------------------------------------------------------------

constexpr uint8_t kSyncLoopState = 13;  // a chain that plays until it returns to its start
constexpr uint8_t kSyncAfterLoopState = 2;

// The ticks of the chain of pages that starts at `page`: each page's pass,
// over the following-page links until a page repeats.
int32_t ChainLength(const Arpeggiator* record, int32_t page) {
  uint32_t passed = 0;
  int32_t ticks = 0;
  while ((passed & (1u << page)) == 0) {
    passed |= 1u << page;
    const uint8_t* bytes = ArpPage(record, page);
    ticks += StepCountOf(bytes) * StepLengthOf(bytes);
    page = FollowingPage(record, page);
  }
  return ticks;
}

// The longest chain from `page` among the arpeggiators the inputs play:
// the sync part lasts until the longest of them has played once.
int32_t LongestChainLength(int32_t page) {
  int32_t longest = 0;
  for (MidiInputQueue* queue = BeginInputListUse(); queue != nullptr; queue = queue->next) {
    const uint8_t arp = queue->thru.stream;
    if (arp >= kArpeggiatorCount) continue;
    const Arpeggiator* record = gArpeggiatorSlots[arp].load(std::memory_order_acquire);
    if (record != nullptr && page < ArpPageCount(record)) longest = std::max(longest, ChainLength(record, page));
  }
  EndInputListUse();
  return longest;
}

// The notes of the arpeggiator's inputs end at their destinations now, and
// those a flam still holds back never start. Under the engine lock.
void StopInputNotes(int32_t arp) {
  FlushTimedEventsOf(OwnerOf(arp));
  gRunStates[arp].delayedCount = 0;
  gRunStates[arp].pendingMask = 0;
}

// The notes the arpeggiator sounds end, and the pedal goes up at its
// destinations: a sync part that returned to its start begins clean.
void StopSyncedNotes(int32_t arp) {
  StopInputNotes(arp);
  for (MidiInputQueue* queue = BeginInputListUse(); queue != nullptr; queue = queue->next) {
    if (queue->thru.stream != arp) continue;
    const uint8_t channel = queue->thru.forcedChannel < kThruChannelKept ? queue->thru.forcedChannel : 0;
    SendToThru(queue, uint8_t(kEventKindController | channel), kSustainController, 0);
  }
  EndInputListUse();
}

// One move of the sync part at a sync tick: the page that becomes current
// (-1 none) and the next sync tick set.
int32_t RunSyncTable(int32_t arp, const Arpeggiator* record, ArpeggiatorRunState* state, int32_t tick) {
  HeldNotes& held = gHeld[arp];
  const uint8_t s = held.syncState.load(std::memory_order_relaxed);
  if (s == 0) return -1;
  const int32_t pageCount = ArpPageCount(record);
  const int32_t syncPage = 2 * s - 2;
  auto moveOn = [tick](int32_t page) {
    const int32_t length = LongestChainLength(page);
    gArpNextSyncTick.store(length > 0 ? tick + length : 0, std::memory_order_relaxed);
  };
  switch (s) {
    case 1: case 5: case 9:
      held.syncState.store(uint8_t(s + 1), std::memory_order_relaxed);
      held.syncPage.store(syncPage, std::memory_order_relaxed);
      moveOn(syncPage);
      break;
    case 4: case 8: case 12:
      held.syncState.store(kSyncLoopState, std::memory_order_relaxed);
      held.syncPage.store(syncPage, std::memory_order_relaxed);
      moveOn(syncPage);
      break;
    case kSyncLoopState: {
      // The sync tick ends a chain: the page that matters is the one that
      // just ended, not the one the pattern passed on to.
      const bool atPageEnd = state->running && state->step == 0 && state->stepCounter > 0;
      const int32_t current = std::clamp(atPageEnd ? state->pageLeft : state->page, 0, pageCount - 1);
      const int32_t n = ArpPage(record, current)[kPageNextAt];
      const int32_t next = n != 0 && n - 1 < pageCount ? n - 1 : -1;
      if (next < 0 || next == held.syncPage.load(std::memory_order_relaxed)) {
        StopSyncedNotes(arp);
        held.syncState.store(kSyncAfterLoopState, std::memory_order_relaxed);
      }
      // A last page without a following page keeps the time of its own
      // chain, so that the part after it still comes on the pattern's beat.
      moveOn(next >= 0 ? next : current);
      return next;
    }
    default:
      held.syncState.store(0, std::memory_order_relaxed);
      held.syncPage.store(syncPage, std::memory_order_relaxed);
      break;
  }
  return syncPage < pageCount ? syncPage : -1;
}

void StepArpeggiator(int32_t arp, const Arpeggiator* record, int32_t tick, int32_t syncTick) {
  HeldNotes& held = gHeld[arp];
  ArpeggiatorRunState* state = &gRunStates[arp];
  if (ArpPageCount(record) <= 0) return;
  if (held.resync.exchange(0, std::memory_order_relaxed) != 0) {
    state->running = false;
    state->delayedCount = 0;
    state->syncStartPage = 0;
    // A jump of the transport, or the streams starting afresh, starts every
    // run from its first tone.
    for (int32_t page = 0; page < ArpPageCount(record); ++page) ResetStepCycles(arp, page);
  }
  // At a sync tick the part's table moves on and a playing pattern starts
  // again there, on the page the table names (or its own).
  if (syncTick > 0) {
    const int32_t page = RunSyncTable(arp, record, state, syncTick);
    if (page >= 0) state->syncStartPage = page + 1;
    if (state->running) {
      if (page < 0) state->syncStartPage = state->page + 1;
      StartPattern(record, &held, state, syncTick, true);
    }
  }
  SendDueDelayedNotes(arp, state, tick);
  // The held notes are gathered only for a step that sounds: most ticks
  // fall between steps.
  if (held.pitchesHeld.load(std::memory_order_acquire) <= 0 || PatternHeldBack(held)) {
    state->running = false;
    gArpPlayingStep[arp].store(kArpNotPlaying, std::memory_order_relaxed);
    return;
  }
  const uint32_t chords = held.chords.load(std::memory_order_acquire);
  // A restart request: new keys (level 1) restart a page with Retrigger
  // once the retrigger delay passed; a higher level restarts any page on
  // the tick it is due.
  const uint32_t requests = held.requests.load(std::memory_order_acquire);
  const bool pending = requests != held.served.load(std::memory_order_relaxed);
  const int32_t dueTick = held.requestTick.load(std::memory_order_relaxed) +
                          (held.requestDelayed.load(std::memory_order_relaxed) != 0 ? RetriggerDelayTicks() : 0);
  const bool due = pending && tick >= dueTick;
  const int32_t level = held.requestLevel.load(std::memory_order_relaxed);
  const bool retrigger = (ArpPage(record, state->running ? state->page : StartPageOf(record))[kPageFlagsAt] &
                          kPageFlagRetrigger) != 0;
  const bool restarts = level > 1 || retrigger;
  if (!state->running) {
    // A retriggered pattern starts once its chord's keys are all down.
    if (pending && !due && restarts) return;
    if (pending) held.served.store(requests, std::memory_order_relaxed);
    state->running = true;
    state->lastCentre = 0;
    state->lastChord = ArpChord{};
    state->chordsSeen = chords;
    StartPattern(record, &held, state, tick, pending && level > 1);
  } else {
    bool restruck = false;
    if (chords != state->chordsSeen) {
      state->chordsSeen = chords;
      const uint8_t* page = ArpPage(record, state->page);
      restruck = RestruckLatchedChord(held, page, *state);
      if (!restruck) {
        state->toneIndex = -1;
        state->toneDirection = 1;
      }
    }
    if (due) {
      held.served.store(requests, std::memory_order_relaxed);
      // The same chord struck again keeps its pattern going.
      if (restarts && !(restruck && level <= 1)) StartPattern(record, &held, state, tick, true);
    }
  }
  // A switch due at a tick (the next bar) starts the new page's pattern
  // there, even when the clock reaches it late.
  int32_t switchTick = 0;
  const int32_t switched = TakePendingPage(&held, record, tick, false, &switchTick);
  if (switched >= 0) {
    state->page = switched;
    state->syncStartPage = 0;
    state->step = 0;
    state->stepCounter = 0;
    state->nextStepTick = switchTick;
  }
  // Steps whose whole length passed while the clock stalled are skipped;
  // the step under the tick plays now, late but in its place.
  while (state->nextStepTick <= tick) {
    const uint8_t* page = ArpPage(record, state->page);
    const bool passed = state->nextStepTick + SwungStepLength(page, state->stepCounter) <= tick;
    if (!passed) {
      ArpTones tones;
      GatherTones(held, page, &tones);
      ArpChord chord{};
      // Only an accompaniment or a root taken from the chord needs it.
      const bool wanted = held.accompaniment.load(std::memory_order_relaxed) != 0 ||
                          (record->bytes[kArpOptionsAt] & kArpOptionRootFromChord) != 0;
      const bool recognised = wanted && tones.count <= kChordPathMostTones && RecognizeChord(tones, &chord);
      if (page[kPageMethodAt] == kArpMethodFixedNote) {
        ArpTones fixed;
        GatherFixedTones(page, tones, &fixed);
        PlayStep(arp, record, state, fixed, recognised ? &chord : nullptr, tick);
      } else if (recognised && held.accompaniment.load(std::memory_order_relaxed) != 0) {
        // An accompaniment plays the chord recognised in its own voicing.
        ArpTones voiced;
        ArpVoicing voicing;
        voicing.octaves = page[kPageOctavesAt];
        voicing.lowest = record->bytes[kArpAccompanimentBaseAt];
        voicing.inversion = uint8_t((record->bytes[kArpOptionsAt] & kArpOptionInversionMask) >> kArpOptionInversionShift);
        voicing.lowLimit = record->bytes[kArpOutLowAt];
        voicing.lastCentre = &state->lastCentre;
        VoiceAccompanimentChord(chord, voicing, tones.velocity[0], &voiced);
        state->lastChord = chord;
        PlayStep(arp, record, state, voiced, &chord, tick);
      } else {
        PlayStep(arp, record, state, tones, recognised ? &chord : nullptr, tick);
      }
    }
    AdvanceStep(record, &held, state);
  }
}

// Makes the page one arpeggiator's current and start page and asks its
// pattern to take it from `dueTick` (0: at its page's end).
bool SwitchOnePage(int32_t arp, int32_t page, int32_t dueTick) {
  Arpeggiator* record = gArpeggiatorSlots[arp].load(std::memory_order_acquire);
  if (record == nullptr) return false;
  EnsurePatternPages(record, page + 1);
  if (page >= ArpPageCount(record)) return false;
  {
    EngineEditScope edit;
    record->bytes[kArpCurrentPageAt] = uint8_t(page);
    record->bytes[kArpStartPageAt] = uint8_t(page);
  }
  HeldNotes& held = gHeld[arp];
  held.pendingTick.store(dueTick, std::memory_order_relaxed);
  held.pendingPage.store(page + 1, std::memory_order_release);
  PublishArpeggiatorSettings(arp);
  return true;
}

void WakeClockForStreams() {
  if (gInputStreamsActive.load() != 0) WakeMidiClock();
}

}  // namespace

int32_t RetriggerDelayTicks() {
  const int64_t tenthsBpm = gTempoWord.load(std::memory_order_relaxed);
  const int64_t ticks = (kRetriggerDelayMs * tenthsBpm * gDocClocksPerQuarter + kMsTenthsBpmPerTick / 2) /
                        kMsTenthsBpmPerTick;
  return int32_t(std::clamp<int64_t>(ticks, 1, kRetriggerDelayMost));
}

void RequestStreamService(int32_t arp, int32_t level) {
  if (arp < 0 || arp >= kArpeggiatorCount || level <= 0) return;
  HeldNotes& held = gHeld[arp];
  const bool pending = held.requests.load(std::memory_order_relaxed) != held.served.load(std::memory_order_relaxed);
  if (!pending || level > held.requestLevel.load(std::memory_order_relaxed))
    held.requestLevel.store(level, std::memory_order_relaxed);
  held.requestTick.store(gTickCount.load(std::memory_order_relaxed), std::memory_order_relaxed);
  held.requestDelayed.store(level == 1 ? 1 : 0, std::memory_order_relaxed);
  held.requests.fetch_add(1, std::memory_order_release);
}

void ArpeggiatorTick() {
  if (gRealTimeArpOn.load(std::memory_order_relaxed) == 0) return;
  const int32_t tick = gTickCount.load(std::memory_order_relaxed);
  // The sync tick passes once; a clock that reaches it late still moves
  // the parts on, from the sync tick itself.
  int32_t syncTick = gArpNextSyncTick.load(std::memory_order_relaxed);
  if (tick == 0 || syncTick <= 0 || tick < syncTick || !gArpNextSyncTick.compare_exchange_strong(syncTick, 0))
    syncTick = 0;
  uint32_t stepped = 0;
  // The clock thread walks the destinations while a rebuild may replace them.
  for (MidiInputQueue* queue = BeginInputListUse(); queue != nullptr; queue = queue->next) {
    const uint8_t arp = queue->thru.stream;
    if (arp >= kArpeggiatorCount || (stepped & (1u << arp)) != 0) continue;
    stepped |= 1u << arp;
    if (const Arpeggiator* record = gArpeggiatorSlots[arp].load(std::memory_order_acquire))
      StepArpeggiator(arp, record, tick, syncTick);
  }
  EndInputListUse();
}

void ResyncSourceStreams(int32_t) {
  for (HeldNotes& held : gHeld) held.resync.store(1, std::memory_order_relaxed);
}

bool StreamNoteOn(uint8_t stream, ThruSettings*, uint8_t pitch, uint8_t velocity) {
  if (stream >= kArpeggiatorCount || pitch > kTopPitch) return true;
  HeldNotes& held = gHeld[stream];
  NoteArpRangeKey(stream, pitch, velocity != 0);
  if (!InInputRange(held, pitch)) return OutsideNotePasses(held);
  const bool alone = held.keysDown.fetch_add(1, std::memory_order_relaxed) <= 0;
  if (alone) {
    // A new chord: a latched one is let go.
    if (held.latch.load(std::memory_order_relaxed) != 0) {
      for (auto& v : held.velocity) v.store(0, std::memory_order_relaxed);
      held.pitchesHeld.store(0, std::memory_order_relaxed);
    }
    held.chords.fetch_add(1, std::memory_order_release);
  }
  // "Between" holds the pattern back for a key played alone, unless every
  // key retriggers it.
  const bool heldBack = alone && held.playMode.load(std::memory_order_relaxed) == kArpPlayBetween &&
                        held.retrigger.load(std::memory_order_relaxed) == 0;
  held.started.store(heldBack ? 0 : 1, std::memory_order_release);
  if (!heldBack) RequestStreamService(stream, 1);
  if (held.velocity[pitch].exchange(velocity != 0 ? velocity : 1, std::memory_order_release) == 0)
    held.pitchesHeld.fetch_add(1, std::memory_order_release);
  const bool passes = ArpeggiatedNotePasses(held);
  held.passedThru[pitch].store(passes ? 1 : 0, std::memory_order_relaxed);
  return passes;
}

bool StreamNoteOff(uint8_t stream, ThruSettings*, uint8_t pitch) {
  if (stream >= kArpeggiatorCount || pitch > kTopPitch) return true;
  HeldNotes& held = gHeld[stream];
  NoteArpRangeKey(stream, pitch, false);
  if (!InInputRange(held, pitch)) return OutsideNotePasses(held);
  if (held.keysDown.fetch_sub(1, std::memory_order_relaxed) <= 0) held.keysDown.store(0, std::memory_order_relaxed);
  if (held.latch.load(std::memory_order_relaxed) == 0 && held.velocity[pitch].exchange(0, std::memory_order_release) != 0)
    held.pitchesHeld.fetch_sub(1, std::memory_order_release);
  return held.passedThru[pitch].exchange(0, std::memory_order_relaxed) != 0;
}

// The pedal does not hold arpeggiated notes: the Latch switch does.
void StreamPedalUp(uint8_t, ThruSettings*) {}

void PublishArpeggiatorSettings(int32_t slot) {
  if (slot < 0 || slot >= kArpeggiatorCount) return;
  const Arpeggiator* record = gArpeggiatorSlots[slot].load(std::memory_order_acquire);
  if (record == nullptr) return;
  const Arpeggiator* ranges = record;
  if (gAccompanimentMode != 0) {
    if (const Arpeggiator* first = gArpeggiatorSlots[0].load(std::memory_order_acquire)) ranges = first;
  }
  HeldNotes& held = gHeld[slot];
  const uint8_t* page0 = ArpPage(record, 0);
  held.latch.store((page0[kPageFlagsAt] & kPageFlagLatch) != 0 ? 1 : 0, std::memory_order_relaxed);
  held.accompaniment.store(gAccompanimentMode != 0 ? 1 : 0, std::memory_order_relaxed);
  held.inLow.store(ranges->bytes[kArpInLowAt], std::memory_order_relaxed);
  held.inHigh.store(ranges->bytes[kArpInHighAt], std::memory_order_relaxed);
  const uint8_t* current = ArpPage(record, record->bytes[kArpCurrentPageAt]);
  held.playMode.store(current[kPagePlayModeAt], std::memory_order_relaxed);
  held.retrigger.store((current[kPageFlagsAt] & kPageFlagRetrigger) != 0 ? 1 : 0, std::memory_order_relaxed);
}

bool SwitchPatternPage(int32_t arp, int32_t page, bool all) {
  if (page < 0 || page >= kArpPageCount) return false;
  if (!all) return arp >= 0 && arp < kArpeggiatorCount && SwitchOnePage(arp, page, 0);
  // Patterns that play change together at the next bar; with none playing
  // the page is the one the next chord starts from.
  bool playing = false;
  for (const HeldNotes& held : gHeld) playing = playing || held.pitchesHeld.load(std::memory_order_relaxed) > 0;
  const int32_t nextBar = playing ? BarToTicks(TicksToBarFloor(gTickCount.load(std::memory_order_relaxed)) + 1) : 0;
  bool switched = false;
  for (int32_t a = 0; a < kArpeggiatorCount; ++a) switched = SwitchOnePage(a, page, std::max(nextBar, 0)) || switched;
  return switched;
}

void SelectArpeggiatorPage(int32_t page, int32_t arp, bool sync) {
  if (!sync) {
    SwitchPatternPage(arp, page, false);
    return;
  }
  if (page < 0 || page >= kArpPageCount || arp < 0 || arp >= kArpeggiatorCount) return;
  if (Arpeggiator* record = gArpeggiatorSlots[arp].load(std::memory_order_acquire)) {
    EnsurePatternPages(record, page + 1);
    if (page < ArpPageCount(record)) {
      EngineEditScope edit;
      record->bytes[kArpCurrentPageAt] = uint8_t(page);
    }
  }
  // Every arpeggiator takes the part of the page's pair of pages at the
  // next bar.
  const uint8_t state = uint8_t(page / 2 + 1);
  for (HeldNotes& held : gHeld) held.syncState.store(state, std::memory_order_relaxed);
  const int32_t nextBar = BarToTicks(TicksToBarFloor(gTickCount.load(std::memory_order_relaxed)) + 1);
  gArpNextSyncTick.store(std::max(nextBar, 0), std::memory_order_release);
  WakeClockForStreams();
}

void StartRealTimeArpeggiators() {
  gRealTimeArpOn.store(1);
  StopInputStreams();
  WakeClockForStreams();
}

void SetRealTimeArpeggiatorOn(uint8_t on) {
  for (int32_t slot = 0; slot < kArpeggiatorCount; ++slot) PublishArpeggiatorSettings(slot);
  if (on != 0) {
    StartRealTimeArpeggiators();
    return;
  }
  gRealTimeArpOn.store(0);
  StopInputStreams();
  WakeClockForStreams();
}

void StopInputStreams() {
  gInputStreamsActive.store(0);
  for (auto& playing : gArpPlayingStep) playing.store(kArpNotPlaying, std::memory_order_relaxed);
  for (HeldNotes& held : gHeld) {
    ForgetHeldNotes(&held);
    held.resync.store(1, std::memory_order_relaxed);
  }
  {
    // The notes the patterns left sounding end now.
    EngineEditScope edit;
    for (int32_t arp = 0; arp < kArpeggiatorCount; ++arp) StopInputNotes(arp);
  }
  // While the switch is on, the streams take the next chord at once.
  if (gRealTimeArpOn.load() != 0) gInputStreamsActive.store(1);
}

void WireArpeggiators() {
  gArpeggiatorStreams.StreamNoteOn = StreamNoteOn;
  gArpeggiatorStreams.StreamNoteOff = StreamNoteOff;
  gArpeggiatorStreams.StreamPedalUp = StreamPedalUp;
  gAudioEngine.StepSourceStreams = ArpeggiatorTick;
  gAudioEngine.ResyncSourceStreams = ResyncSourceStreams;
  gGenerators.StopInputStreams = StopInputStreams;
  gGenerators.SetRealTimeArpeggiatorOn = SetRealTimeArpeggiatorOn;
  gGenerators.BuildArpeggiatorBlock = BuildArpeggiatorBlock;
  gGenerators.DisposeAllArpeggiators = DisposeAllArpeggiators;
  gGenerators.TakeArpeggiatorBlock = [](Handle* block) {
    const OSErr status = ReadArpeggiatorBlock(*block);
    if (status == noErr) DisposeHandleAndClear(block);
    return status;
  };
}
