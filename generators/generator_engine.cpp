/*
 * Runs the generator's algorithms over the selection of the current track and keeps the results as
 * alternative event lists beside the untouched source. GenerateCurrentTrack resets the previous
 * run, then GenerateTrackParts points the track at one copy of the source after another, lets
 * algorithms change it and stores the random seeds that make a replay possible. Output follows a
 * fixed order: begin, emit into one shared buffer kept in time order, then flush, which merges
 * into the list the track shows at that moment. Selection, event template, walk filters and random
 * state are globals shared with the algorithms, so GenerateTrackParts restores the template and
 * filters when it ends.
 */
#include "generators/generator_engine.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "commands/clipboard_services.h"
#include "commands/event_walk.h"
#include "commands/repeated_notes.h"
#include "commands/track_walks.h"
#include "generators/generator_block.h"
#include "generators/generator_preparation.h"
#include "generators/seed_history.h"
#include "core/arithmetic.h"
#include "core/ui_hooks.h"
#include "core/user_feedback.h"
#include "model/conductor_state.h"
#include "model/current_state.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/event_list_merge.h"
#include "model/lane_kinds.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "model/iterators.h"
#include "model/tempo_table.h"
#include "model/track_end.h"
#include "model/track_generator_block.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "model/windows_hooks.h"
#include "platform/memory.h"
#include "platform/status.h"

int32_t gGeneratorSlot = 0;
// Stays 1 outside a run, so that emitted notes get label 0 without using up a random number.
int32_t gGeneratorSlots = 1;

namespace {

// How the "Save?" question ends when it asks about a generated track.
constexpr char kGeneratedTrackChangeEnding[] = "changing it (Don't Save lets its generated parts go)";

}  // namespace

namespace {

constexpr uint32_t kAllAlgorithms = (1u << kAlgorithmCount) - 1;
constexpr uint32_t kAllNoteLengths = (1u << kGeneratorLengthCount) - 1;
constexpr int32_t kChordGapsPerQuarter = 32;
constexpr int32_t kOutputGrowth = 14336;
constexpr int32_t kLongestGeneratedNote = 33000;
constexpr int32_t kVelocityFloor = 3;
constexpr int32_t kMidiMax = 127;
constexpr int32_t kPercent = 100;
// Tempo bands (whole BPM) for rhythm note lengths.
constexpr int32_t kFastTempo = 150, kMiddleTempo = 110;
// Bit 0 stands for the longest length, so keeping low bits drops short notes and clearing low bits
// drops long ones.
constexpr uint32_t kDropShortest = (1u << 14) - 1;      // keep the 14 longest
constexpr uint32_t kDropLongest = ~uint32_t(0x7);       // clear the 3 longest
constexpr uint32_t kDottedEighthAndShorter = ~uint32_t(0x7F);
constexpr int32_t kTenthsPerBpm = 10;
constexpr int32_t kThreeBeats = 3, kMostBeatsForPulse = 30;
constexpr int32_t kLayerDraw = 100;
constexpr int32_t kLabelDraws = 3;

// The output buffer of the algorithm running.
Handle gOutput = 0;
// The bytes in use; the handle itself is usually larger because it grows in chunks.
int32_t gOutputBytes = 0;
// The time of the buffer's last event. An earlier event has to be inserted instead of appended.
int32_t gLastEmittedTime = 0;
int32_t gVelocitySum = 0;
int32_t gVelocityCount = 0;
// The state the generate step works for (its pitch set), null otherwise.
GeneratorState* gRunningState = nullptr;
// The filter the slot filter narrows.
EventWalkFilter gSlotBaseFilter = nullptr;

// An all-zero state means that no seed is stored, and a run that meets one draws new material
// instead of replaying.
bool IsZeroSeed(const RandomState& seed) {
  return seed.x0 == 0 && seed.x1 == 0 && seed.x2 == 0 && seed.x3 == 0 && seed.c == 0;
}

// Keeps the byte count in step with the list. The list shown before is not disposed: it still
// belongs to the state, to a slot array or to the caller.
void UseTrackList(Track* track, Handle list) {
  track->eventList = list;
  track->eventBytes = list != 0 ? TbHandleSize(list) : 0;
}

// The track must not be showing one of these lists when they go, so callers switch it to the
// source first. Zeroing the entries allows a repeated call.
void DisposeParts(GeneratorState* state) {
  for (Handle& part : state->parts) {
    if (part != 0) TbHandleDispose(part);
    part = 0;
  }
}

// The slot filter: notes labelled with the running slot, as the part's
// filter accepts them.
bool AcceptSlotNotes() {
  if (gEventKind != kEventKindNote) return false;
  if (AsNote(gCurrentEvent)->extra10 != gGeneratorSlot) return false;
  return gSlotBaseFilter == nullptr || gSlotBaseFilter();
}

bool IsMarkedEvent() { return (gCurrentEvent->flags & kEventMarked) != 0; }

// The index of the (k + 1)-th set bit of mask from bit 0.
int32_t NthSetBit(uint32_t mask, int32_t k) {
  // For mask 10110 (bits 1, 2 and 4) and k = 1, bit 1 uses up k and bit 2 is returned. k must be
  // below the number of set bits, otherwise the result is 0.
  for (int32_t bit = 0; bit < 32; ++bit) {
    if ((mask & (1u << bit)) && k-- == 0) return bit;
  }
  return 0;
}

// An exception counts as an algorithm that produced nothing, so the caller strikes it out and
// tries another one.
bool RunAlgorithm(int32_t index) {
  try {
    return kGeneratorAlgorithms[index].run();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// A handle too small for the struct counts as no state at all, which lets GetTrackGeneratorState
// replace it.
GeneratorState* GeneratorStateOf(Handle h) {
  if (h == 0 || TbHandleSize(h) < int32_t(sizeof(GeneratorState))) return nullptr;
  return static_cast<GeneratorState*>(TbHandleDeref(h));
}

// Labels the accepted notes of the selection with random slots, a chord's
// notes (mode 0) sharing one; the random sequence stays where it was.
void LabelEventGroups(int32_t mode) {
  // The state, the bit count and the bit buffer belong together: restoring the state alone would
  // leave NextRandomBit out of step with it.
  const RandomState saved = gRandomState;
  const uint8_t savedCount = gRandomBitCount;
  const uint32_t savedBuffer = gRandomBitBuffer;
  int32_t lastTime = -ChordGap() - 1;
  uint8_t label = 0;
  bool first = true;
  ForEachEventInRange([&](TrackEvent* e, int32_t time) {
    if (gEventKind != kEventKindNote || !gEventWalkFilter()) return;
    // The gap is measured from the first note of the group, not from the previous note. With a gap
    // of 15, notes at 0 and 10 share a label while one at 20 draws a new one.
    if (first || mode == 1 || time >= lastTime + ChordGap()) {
      label = uint8_t(RandomBelow(uint16_t(gGeneratorSlots)));
      lastTime = time;
      first = false;
    }
    AsNote(e)->extra10 = label;
  });
  gRandomState = saved;
  gRandomBitCount = savedCount;
  gRandomBitBuffer = savedBuffer;
}

bool IsAcceptedGeneratorNote() { return gEventKind == kEventKindNote && gEventWalkFilter(); }

// At 480 clocks per quarter the gap is 15; below 32 clocks the division would give 0, so it is
// held at 1.
int32_t ChordGap() { return std::max(1, gClocksPerQuarter / kChordGapsPerQuarter); }

int32_t NoteLengthClocks(int32_t index) { return gNoteLengths[std::clamp(index, 0, kGeneratorLengthCount - 1)]; }

// ---- Random choices ---------------------------------------------------------

int32_t WeightedPick(const uint8_t* weights, int32_t total, uint32_t mask) {
  // A total of 0 asks for the sum of the allowed weights. With weights 3 and 1 at allowed indexes
  // 2 and 5 the total is 4: draws 0 to 2 give index 2, and draw 3 gives index 5.
  if (total == 0) {
    for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
      if (mask & (1u << i)) total += weights[i];
    }
  }
  if (total == 0) return 0;
  // The draw takes a 16-bit bound, hence the cap.
  const int32_t r = RandomBelow(uint16_t(std::min<int32_t>(total, UINT16_MAX)));
  int32_t sum = 0;
  for (int32_t i = 0; i < kGeneratorLengthCount; ++i) {
    if (!(mask & (1u << i))) continue;
    sum += weights[i];
    if (sum > r) return i;
  }
  // Reached when a total passed in is larger than the sum of the allowed weights. Index 0 is then
  // returned whether or not the mask allows it.
  return 0;
}

int32_t PickNoteLength(uint32_t mask) {
  return NoteLengthClocks(WeightedPick(gGeneratorSettings.lengthWeights, 0, mask));
}

int32_t PickRhythmNoteLength(uint32_t mask) {
  // An empty mask falls back to the lengths of the settings, and those, when empty too, to all
  // lengths.
  if (mask == 0) mask = gGeneratorSettings.allowedLengths;
  if (mask == 0) mask = kAllNoteLengths;
  // About half the picks follow the tempo; the others use the mask as it is.
  if (NextRandomBit()) {
    GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
    // The tempo is held in tenths: 1200 is 120 BPM, the middle band, which loses the three longest
    // lengths.
    const int32_t bpm = gConductorState.tempo / kTenthsPerBpm;
    uint32_t narrowed = mask;
    if (bpm > kFastTempo) {
      narrowed &= kDropShortest;
    } else if (bpm >= kMiddleTempo) {
      narrowed &= kDropLongest;
    } else {
      narrowed &= kDottedEighthAndShorter;
    }
    // Narrowing that leaves nothing is ignored. A mask with just the longest length stays as it is
    // at 120 BPM.
    if ((narrowed & kAllNoteLengths) != 0) mask = narrowed;
  }
  return PickNoteLength(mask);
}

// The draw runs from 0 to 99, so 0 percent never succeeds and 100 always does.
bool PercentChance(int32_t percent) { return RandomBelow(kPercent) < percent; }

int32_t NextVelocityDelta(int32_t d) {
  // The current event's velocity is the starting point, or the template's when there is no event.
  // Velocity 64 with d = 20 leaves 44 in the template, and the floor of 3 keeps notes from
  // becoming silent. The returned delta lies between -10 and 49, so a negative one makes a note
  // louder.
  const int32_t velocity = gCurrentEvent != nullptr ? AsNote(gCurrentEvent)->velocity : gEventTemplate.data[1];
  gEventTemplate.data[1] = uint8_t(std::clamp(std::max(kVelocityFloor, velocity - d), 0, kMidiMax));
  return RandomBelow(60) - 10;
}

int32_t GetPulseClocks() {
  GetCurrentConductorStateAt(std::max(1, gSelectionStartTick));
  const int32_t beats = gConductorState.beatsPerBar;
  const int32_t clocks = gConductorState.clocksPerBeat;
  // Beats that count in threes are grouped: six beats of 240 clocks give a pulse of 720. Three
  // beats make the whole bar one pulse.
  if (beats >= kThreeBeats && beats <= kMostBeatsForPulse && beats % kThreeBeats == 0) return clocks * kThreeBeats;
  return clocks;
}

// ---- Output path ------------------------------------------------------------

void BeginGeneratorOutput() {
  // Output left by an algorithm that stopped before its flush, by an exception for instance, is
  // dropped here so that it cannot reach the next merge.
  if (gOutput != 0) TbHandleDispose(gOutput);
  gOutput = 0;
  gOutputBytes = 0;
  gLastEmittedTime = 0;
  // The velocity totals are cleared here and not in the flush, so they can still be read after the
  // notes have been merged.
  gVelocitySum = 0;
  gVelocityCount = 0;
}

OSErr EmitGeneratedEvent(const EventTemplate& event) {
  // The event is changed in this copy, so the caller's template keeps its velocity and duration.
  EventTemplate e = event;
  auto* note = reinterpret_cast<NoteEvent*>(&e);
  if ((e.status & 0xF0) == kEventKindNote) {
    const GeneratorSettings& s = gGeneratorSettings;
    bool exempt = false;
    for (int32_t z = 0; z < kVelocityZones && !exempt; ++z) {
      // Both bounds are stored plus one: 40 and 80 cover the velocities 39 to 79. A note in an
      // enabled zone escapes the reduction below.
      exempt = (s.exemptZones & (1u << z)) && note->velocity + 1 >= s.zoneLowPlus1[z] &&
               note->velocity + 1 <= s.zoneHighPlus1[z];
    }
    if (!exempt && s.reduceAbovePitch != 0 && note->pitch > s.reduceAbovePitch) {
      // The cap falls by two for each semitone above the limit. With a high velocity of 100 and a
      // limit of 60, pitch 70 is held to 80.
      const int32_t cap = s.velocityHigh - 2 * (note->pitch - s.reduceAbovePitch);
      if (note->velocity > cap) note->velocity = uint8_t(std::clamp(cap, 0, kMidiMax));
    }
    int32_t duration = note->duration;
    // A note reaching the selection's end is cut to stop one clock before it: at 1800 with an end
    // of 1920, a duration of 240 becomes 119. A note with no room left gets 0 and is refused
    // below.
    if (e.time + duration >= gSelectionEndTick) duration = std::max(0, gSelectionEndTick - e.time - 1);
    if (duration == 0 || duration > kLongestGeneratedNote) return kErrParam;
    note->duration = uint16_t(duration);
    if (note->velocity > 0) {
      gVelocitySum += note->velocity;
      ++gVelocityCount;
    }
    // The label is drawn after the refusals, so a rejected note takes nothing from the random
    // sequence.
    note->extra10 = uint8_t(gGeneratorSlots > 1 ? RandomBelow(uint16_t(gGeneratorSlots)) : 0);
  }
  if (gOutput == 0) {
    gOutput = TbHandleNew(kOutputGrowth);
    if (gOutput == 0) return TbMemoryLastError() != noErr ? TbMemoryLastError() : kErrMemFull;
  } else if (TbHandleSize(gOutput) - gOutputBytes < kLongEventSize) {
    TbHandleResize(gOutput, TbHandleSize(gOutput) + kOutputGrowth);
    if (TbMemoryLastError() != noErr) return TbMemoryLastError();
  }
  // Fetched after the resize, which may have moved the bytes.
  auto* bytes = static_cast<uint8_t*>(TbHandleDeref(gOutput));
  int32_t at = gOutputBytes;
  // With events at 0 and 480 in the buffer, one at 240 goes between them, and events of equal time
  // keep the order they were emitted in. gLastEmittedTime stays, because the last event is still
  // the same.
  if (gOutputBytes > 0 && e.time < gLastEmittedTime) {
    // After the last event whose time is not later.
    while (at > 0 && reinterpret_cast<const EventTemplate*>(bytes + at - kLongEventSize)->time > e.time) {
      at -= kLongEventSize;
    }
    std::memmove(bytes + at + kLongEventSize, bytes + at, size_t(gOutputBytes - at));
  } else {
    gLastEmittedTime = e.time;
  }
  std::memcpy(bytes + at, &e, kLongEventSize);
  gOutputBytes += kLongEventSize;
  return noErr;
}

OSErr EmitMarkingPitch(const EventTemplate& event) {
  const OSErr err = EmitGeneratedEvent(event);
  // One bit for each pitch: 60 sets bit 4 of byte 7. A refused note is not marked.
  if (err == noErr && gRunningState != nullptr) {
    const uint8_t pitch = event.data[0] & 0x7F;
    gRunningState->pitchesUsed[pitch / 8] = uint8_t(gRunningState->pitchesUsed[pitch / 8] | (1u << (pitch % 8)));
  }
  return err;
}

OSErr FlushGeneratorOutput() {
  if (gOutput == 0) return noErr;
  OSErr err = noErr;
  if (gOutputBytes > 0) {
    // Cuts the buffer to the bytes in use plus an end record, which is zeroed below, before the
    // merge reads it as an event list.
    TbHandleResize(gOutput, gOutputBytes + kEventEndRecordSize);
    err = TbMemoryLastError();
    if (err == noErr) {
      std::memset(static_cast<uint8_t*>(TbHandleDeref(gOutput)) + gOutputBytes, 0, kEventEndRecordSize);
      err = MergeEventsInRange(gSelectionStartTick, gSelectionEndTick, gOutput, false);
    }
  }
  // The buffer goes even when the merge failed, so a second flush does nothing.
  TbHandleDispose(gOutput);
  gOutput = 0;
  gOutputBytes = 0;
  return err;
}

void MarkRunningSlotFlags(uint8_t bits) {
  // Outside a run, or for the scratch list that follows the parts, there is no slot entry to mark.
  if (gRunningState == nullptr || gRunningState->partIndex >= kGeneratorParts) return;
  if (gGeneratorSlot < 0 || gGeneratorSlot >= kGeneratorMaxSlots) return;
  gRunningState->slots[gRunningState->partIndex][gGeneratorSlot].flags |= bits;
}

void ClearRunningSlotFlags(uint8_t bits) {
  if (gRunningState == nullptr || gRunningState->partIndex >= kGeneratorParts) return;
  if (gGeneratorSlot < 0 || gGeneratorSlot >= kGeneratorMaxSlots) return;
  gRunningState->slots[gRunningState->partIndex][gGeneratorSlot].flags &= uint8_t(~bits);
}

void RemoveMarkedEvents() { RemoveEventsWhere(gSelectionStartTick, gSelectionEndTick, IsMarkedEvent); }

int32_t EmittedVelocitySum() { return gVelocitySum; }
int32_t EmittedNoteCount() { return gVelocityCount; }

// ---- The generate step -------------------------------------------------------

void ClearPartSlotEntries(GeneratorState* state) {
  for (auto& part : state->slots) {
    for (PartSlotEntry& entry : part) {
      // The entries must hold 0 or a live handle. A new state meets this because it is allocated
      // zeroed.
      if (entry.events != 0) TbHandleDispose(entry.events);
      entry = PartSlotEntry{0, {0, 0}, kNoAlgorithm, 0};
    }
  }
}

GeneratorState* GetTrackGeneratorState() {
  Track* track = gCurrentTrack;
  if (GeneratorStateOf(track->generatorState) == nullptr) {
    // A state too small for the struct is thrown away. Its replacement has zero seeds, so the
    // first run on it generates anew whatever the mode.
    if (track->generatorState != 0) TbHandleDispose(track->generatorState);
    track->generatorState = TbHandleNewZeroed(int32_t(sizeof(GeneratorState)));
    GeneratorState* state = GeneratorStateOf(track->generatorState);
    if (state == nullptr) return nullptr;
    state->currentPart = state->secondCursor = state->trackNumber = -1;
    state->partCount = kGeneratorParts;
    ClearPartSlotEntries(state);
  }
  return GeneratorStateOf(track->generatorState);
}

namespace {

void TakeFirstGeneratedTrack(void*) {
  const GeneratorState* state = GeneratorStateOf(gCurrentTrack->generatorState);
  // The walk goes on after a match, but gGeneratorTrack is then set, so the first matching track
  // wins.
  if (gGeneratorTrack == kNoGeneratorTrack && state != nullptr && state->source != 0 && state->partCount > 1) {
    gGeneratorTrack = gCurrentTrack->number;
  }
}

}  // namespace

void ResetTrackGenerator(Handle stateHandle) {
  Track* track = gCurrentTrack;
  if (stateHandle == 0) stateHandle = track->generatorState;
  GeneratorState* state = GeneratorStateOf(stateHandle);
  // While a run is busy its lists are in use, so nothing is reset. The seeds survive a reset,
  // because Regenerate needs them.
  if (state == nullptr || state->busy || state->source == 0) return;
  // The state may belong to a track other than the current one. It is then looked up by number,
  // and the next test confirms that the track still holds this very state.
  Track* owner = track->generatorState == stateHandle ? track : GetTrackByNumber(state->trackNumber);
  if (owner != nullptr && owner->generatorState == stateHandle && owner->eventList != state->source) {
    // The owner gets its source back before the parts are disposed; otherwise its eventList would
    // point at a disposed handle.
    UseTrackList(owner, state->source);
  }
  state->source = 0;
  DisposeParts(state);
  state->currentPart = state->trackNumber = -1;
  ClearPartSlotEntries(state);
  // The window's track shows its own settings again.
  if (owner != nullptr && owner->number == gGeneratorTrack) SyncTrackGeneratorSettings(true);
  if (state->partCount > 1) {
    // The window goes to the first track that still holds generated parts.
    gGeneratorTrack = kNoGeneratorTrack;
    ForEachTrack(TakeFirstGeneratedTrack, nullptr);
  }
}

void ConfirmGeneratorTrackChange() {
  if (gCurrentTrack == nullptr) return;
  const GeneratorState* state = GeneratorStateOf(gCurrentTrack->generatorState);
  if (state == nullptr || state->busy || state->source == 0) return;
  // The track's name, its padding blanks dropped.
  Str255 name{};
  int32_t length = kTrackNameLength;
  while (length > 0 && gCurrentTrack->name[length - 1] == ' ') --length;
  name[0] = uint8_t(length);
  std::memcpy(name + 1, gCurrentTrack->name, size_t(length));
  Str255 ending{};
  std::memcpy(ending + 1, kGeneratedTrackChangeEnding, sizeof kGeneratedTrackChangeEnding - 1);
  // A Pascal string keeps its length in byte 0, so the terminating zero of the constant is left
  // out.
  ending[0] = uint8_t(sizeof kGeneratedTrackChangeEnding - 1);
  gUserFeedback.SetAskParams(name, ending, nullptr, nullptr);
  // Only Don't Save lets the parts go: a cancelled or unshown question
  // keeps them.
  if (AskUser(kSaveChangesAlert) == kSaveChangesDontSave) ResetTrackGenerator(0);
}

// Returns -1 for the source, 1 and up for the parts, and 0 when the list is none of them. The loop
// includes the scratch list, which gives kGeneratorParts + 1.
int32_t FindGeneratorPartIndex(Handle list) {
  const GeneratorState* state = GeneratorStateOf(gCurrentTrack->generatorState);
  if (state == nullptr || list == 0) return 0;
  if (list == state->source) return -1;
  for (int32_t i = 0; i <= kGeneratorParts; ++i) {
    if (state->parts[i] == list) return i + 1;
  }
  return 0;
}

namespace {

constexpr int32_t kCollageKinds = 12;
constexpr int32_t kMostRepeats = 4, kMostGroup = 3;
constexpr int32_t kLongestRandomSegment = 24;
constexpr int32_t kRandomSegmentKind = 0, kRhythmSegmentKind = 5;
constexpr int32_t kMostRandomEntries = 7, kFewRandomEntries = 3, kSegmentLengthPowers = 5;

// The lengths of the collage's segments in clocks, one pattern cycled over
// the selection (the unit a sixteenth).
std::vector<int32_t> CollageSegments(int32_t count) {
  const int32_t sixteenth = std::max(1, gClocksPerQuarter / kSixteenthsPerQuarter);
  const int32_t kind = RandomBelow(kCollageKinds);
  // One time in four the pattern gets its own length of 1 to 4 entries, so it need not match the
  // number of slots.
  const int32_t reps = RandomChance1in4() ? RandomBetween(1, kMostRepeats) : count;
  const int32_t g = RandomBetween(1, kMostGroup);
  int32_t n = reps, e = kLongestRandomSegment;
  if (kind == kRhythmSegmentKind) {
    n = NextRandomBit() ? reps : 1;
  } else if (kind == kRandomSegmentKind) {
    n = RandomBetween(1, kMostRandomEntries);
    // Three or more random entries share an upper limit of 3 to 18 sixteenths; fewer entries may
    // be up to 24 long.
    if (n >= kFewRandomEntries) e = 2 + (1 << RandomBelow(kSegmentLengthPowers));
  }
  std::vector<int32_t> clocks;
  int32_t l = 0;  // the running position in sixteenths
  for (int32_t i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    int32_t length = 0;  // sixteenths
    switch (kind) {
      case 0: length = RandomBetween(1, e); break;
      case 1: length = NextRandomBit() ? 12 : 4; break;
      case 2: length = 4 * g; break;
      case 3: length = 4 * RandomBetween(1, 4); break;
      case 4: length = 8 * RandomBetween(1, 3); break;
      case 6: length = 4; break;
      case 7: length = 8; break;
      case 8: length = 16; break;
      case 9:
      case 10:
        // These kinds come back to a half-note grid of 8 sixteenths. In the first half of a cell a
        // random length stays inside the cell: at l = 3 it is 1 to 4. In the second half, or for
        // the last entry, the cell is filled: at l = 5 the length is 3.
        length = 8 - l % 8;
        if (!last && (l & 4) == 0) length = RandomBetween(1, 7 - l % 8);
        break;
      // The last entry fills up to a multiple of 16: after 10 sixteenths it is 6.
      case 11: length = last ? 16 - l % 16 : 2 * RandomBetween(1, 8); break;
      default: break;
    }
    int32_t segment = std::max(1, length) * sixteenth;
    if (kind == kRhythmSegmentKind) {
      const int32_t position = l * sixteenth;
      // The last of several rhythm lengths runs to the next quarter: at position 600 with 480
      // clocks per quarter it is 360.
      segment = (last && n > 1) ? gClocksPerQuarter - position % gClocksPerQuarter : PickRhythmNoteLength(0);
      segment = std::max(1, segment);
    }
    // At least one sixteenth is counted, so the position moves on even for a shorter segment.
    l += std::max(1, segment / sixteenth);
    clocks.push_back(segment);
  }
  return clocks;
}

bool AnyEvent() { return true; }

}  // namespace

void MergeSlotsIntoPart(Handle part, const Handle* slots, int32_t count) {
  if (count < 1) return;
  const std::vector<int32_t> segments = CollageSegments(count);
  const int32_t start = gSelectionStartTick, end = gSelectionEndTick;
  // The editing calls below work on the current track's list, so the part is installed there and
  // stays there; the caller reads it back from the track.
  UseTrackList(gCurrentTrack, part);
  RemoveEventsWhere(start, end, AnyEvent);
  // A sixteenth of a quarter: 30 clocks at 480 per quarter.
  const int32_t seamWindow = std::max(1, gClocksPerQuarter / (kSixteenthsPerQuarter * 4));
  int32_t slot = 0;
  size_t entry = 0;
  // The position advances by the segment just used before entry moves on. Segments and slots cycle
  // separately, so three segments over two slots repeat after six steps.
  for (int32_t at = start; at < end; at += segments[entry], entry = (entry + 1) % segments.size(),
               slot = (slot + 1) % count) {
    const int32_t to = std::min(end, at + segments[entry]);
    if (CopyWholeNotesWithin(slots[slot], at, to, at) != noErr) break;
    // RemoveRepeatedNotes takes no range, so the selection is narrowed to the seam around it and
    // widened again afterwards. The first segment has no seam.
    if (at != start) {
      // Notes of two slots that meet at the seam do not repeat each other.
      gSelectionStartTick = std::max(start, at - seamWindow);
      gSelectionEndTick = std::min(end, at + seamWindow);
      gRepeatNoteWindow = uint8_t(seamWindow);
      RemoveRepeatedNotes();
      gSelectionStartTick = start;
      gSelectionEndTick = end;
    }
  }
  gSelectionStartTick = start;
  gSelectionEndTick = end;
}

OSErr CopyWholeNotesWithin(Handle list, int32_t from, int32_t to, int32_t at) {
  if (list == 0 || to <= from) return noErr;
  // The option bit is set just for this copy, and the user's options come back whether or not it
  // succeeds.
  const uint8_t options = gEditOptions;
  gEditOptions |= kEditOptionByStart;
  const OSErr status = CopyEventsWithin(gCurrentTrack->eventList, list, from, to, at - from, true);
  gEditOptions = options;
  return status;
}

bool ShowGeneratorList(GeneratorState* state, int32_t index) {
  if (state == nullptr || state->source == 0) return false;
  // Index 8 is the scratch list: the source with the selection silent.
  const bool part = index >= 0 && index <= kGeneratorParts;
  const Handle list = part ? state->parts[index] : state->source;
  if (list == 0) return false;
  // The index is recorded even when the list is already on show; the return value tells whether
  // the track changed lists.
  state->currentPart = part ? index : -1;
  if (gCurrentTrack->eventList == list) return false;
  UseTrackList(gCurrentTrack, list);
  gWindows.BuildTrackEventSummary();
  return true;
}

// The part's events become the track's own, as one undo step.
OSErr ApplyPartToTrack(GeneratorState* state, int32_t part) {
  if (part < 0 || part >= kGeneratorParts || state->parts[part] == 0 || state->source == 0) return kErrParam;
  Track* track = gCurrentTrack;
  // The undo step must record the source's events, not those of a part on show.
  if (track->eventList != state->source) UseTrackList(track, state->source);
  if (RunUndoableCurrentTrack(SetUndoKindCadrille) == 0) return kErrMemFull;
  // The undo step may have given the track another list: the track's list
  // is the source from now on.
  state->source = track->eventList;
  const int32_t size = TbHandleSize(state->parts[part]);
  TbHandleResize(state->source, size);
  if (TbMemoryLastError() != noErr) return TbMemoryLastError();
  // The bytes are copied instead of handing over the handle, so the part remains a list of its own
  // and can still be shown or disposed separately.
  std::memcpy(TbHandleDeref(state->source), TbHandleDeref(state->parts[part]), size_t(size));
  UseTrackList(track, state->source);
  gWindows.BuildTrackEventSummary();
  return noErr;
}

OSErr GenerateTrackParts(GeneratorState* state, bool applyFirst, char mode) {
  Track* track = gCurrentTrack;
  const GeneratorSettings& settings = gGeneratorSettings;
  const EventWalkFilter savedFilter = gEventWalkFilter, savedFilter2 = gEventWalkFilter2;
  ClearPartSlotEntries(state);
  state->partCount = kGeneratorParts;
  std::memset(state->pitchesUsed, 0, sizeof state->pitchesUsed);
  uint32_t mask = settings.enabledAlgorithms & kAllAlgorithms;
  // With no algorithm enabled, a single fixed one is used so that the run has something to try.
  if (mask == 0) mask = 1u << kPatternEighthsIndex;
  state->selectionStart = gSelectionStartTick;
  state->selectionEnd = gSelectionEndTick;
  // Keeps ResetTrackGenerator from disposing the lists while the algorithms run; finish clears it.
  state->busy = 1;
  InstallNoteLaneFilter();
  const EventWalkFilter partFilter = gEventWalkFilter, partFilter2 = gEventWalkFilter2;
  // The algorithms work on the event template and velocity contours carry
  // their last velocity in it: each part starts from the one the run found,
  // so a replay meets the same template, and the user gets it back.
  const EventTemplate savedTemplate = gEventTemplate;
  // Each way out after this point passes through here, so that the track shows its source and the
  // shared globals are back.
  auto finish = [&](OSErr err) {
    gEventTemplate = savedTemplate;
    UseTrackList(track, state->source);
    gWindows.BuildTrackEventSummary();
    gEventWalkFilter = savedFilter;
    gEventWalkFilter2 = savedFilter2;
    gRunningState = nullptr;
    gGeneratorSlots = 1;
    state->busy = 0;
    return err;
  };
  // The source goes back on the track before the old parts are disposed, since one of them may be
  // on show.
  if (track->eventList != state->source) UseTrackList(track, state->source);
  DisposeParts(state);
  if (state->source == 0) return finish(kErrParam);
  // The array has one entry more than the parts, the scratch list, and each entry starts as a full
  // copy of the source.
  for (Handle& part : state->parts) {
    const OSErr err = TbHandleDuplicate(state->source, &part);
    if (err != noErr) {
      DisposeParts(state);
      return finish(err);
    }
  }
  const int32_t slots = std::clamp<int32_t>(settings.slotsPerPart, 1, kGeneratorMaxSlots);
  gGeneratorSlots = slots;
  gRunningState = state;
  int32_t n = CountBits64(kAlgorithmCount, mask);
  // A replay needs stored seeds; when those of the first or the last part are missing, the whole
  // run becomes a new one.
  if (IsZeroSeed(state->seeds[0][0]) || IsZeroSeed(state->seeds[kGeneratorParts - 1][0])) mode = kGenerateNew;
  auto replaying = [&]() { return mode == kRegenerate || mode == kGeneratePrevious; };
  const bool drumLane = IsDrumLaneKind(gLaneKind);
  for (int32_t p = 0; p < kGeneratorParts; ++p) {
    state->partIndex = uint8_t(p);
    gEventTemplate = savedTemplate;
    // Random bits left over from the previous part would make a replay differ, so each part starts
    // with an empty buffer.
    gRandomBitCount = 0;
    gRandomBitBuffer = 0;
    UseTrackList(track, state->parts[p]);
    const bool replay = replaying() || state->replayOnce;
    // Cleared at once, so the flag makes just the first part reuse its seed.
    state->replayOnce = 0;
    if (replay) {
      gRandomState = state->seeds[p][0];
    } else {
      state->seeds[p][0] = gRandomState;
    }
    // Drawn after the seed is set, so a replay with the same ratio makes the same choice. A ratio
    // of 30 layers about 30 parts in 100.
    state->layered[p] = RandomBelow(kLayerDraw) < settings.layerRatio ? 1 : 0;
    Handle slotLists[kGeneratorMaxSlots] = {};
    bool inLayers = state->layered[p] && slots > 1;
    for (int32_t s = 0; inLayers && s < slots; ++s) {
      // When a copy fails, the part is generated unlayered instead of the run being stopped.
      if (TbHandleDuplicate(state->parts[p], &slotLists[s]) != noErr) {
        for (Handle& h : slotLists) {
          if (h != 0) TbHandleDispose(h);
          h = 0;
        }
        inLayers = false;
      }
    }
    if (!inLayers) {
      // 0 leaves the notes unlabelled, so each slot works on all of them; 1 labels whole chords
      // and 2 single notes. The filter then shows a slot just its own notes.
      const int32_t r = RandomBelow(kLabelDraws);
      if (r != 0 && !drumLane) {
        LabelEventGroups(r - 1);
        gSlotBaseFilter = partFilter;
        gEventWalkFilter = AcceptSlotNotes;
        gEventWalkFilter2 = AcceptSlotNotes;
      }
    }
    for (int32_t s = 0; s < slots && n > 0; ++s) {
      PartSlotEntry& entry = state->slots[p][s];
      gGeneratorSlot = s;
      // One missing slot seed turns the rest of the run, later parts included, into a new
      // generation.
      if (IsZeroSeed(state->seeds[p][s + 1])) mode = kGenerateNew;
      if (replaying()) {
        gRandomState = state->seeds[p][s + 1];
      } else {
        state->seeds[p][s + 1] = gRandomState;
      }
      if (inLayers) UseTrackList(track, slotLists[s]);
      while (mask != 0 && n > 0) {
        const int32_t index = NthSetBit(mask, RandomBelow(uint16_t(n)));
        if (RunAlgorithm(index)) {
          entry.algorithm = uint8_t(index);
          break;
        }
        // An algorithm that produced nothing is struck out for the remaining slots and parts too.
        // With none left, the entry keeps kNoAlgorithm.
        mask &= ~(1u << index);
        --n;
      }
      if (inLayers) slotLists[s] = track->eventList;  // the list may have moved to a new handle size
    }
    if (inLayers) {
      MergeSlotsIntoPart(state->parts[p], slotLists, slots);
      // The merge may have changed the list, so the part takes whatever the track now holds.
      state->parts[p] = track->eventList;
      for (Handle h : slotLists) {
        if (h != 0) TbHandleDispose(h);
      }
    } else {
      state->parts[p] = track->eventList;
    }
    // The slot filter must not reach the next part, which would otherwise narrow its own filter
    // with it.
    gEventWalkFilter = partFilter;
    gEventWalkFilter2 = partFilter2;
  }
  // The scratch copy holds the source without the selection's events.
  UseTrackList(track, state->parts[kGeneratorParts]);
  const ClearRangeContext clear{0, 0};
  ClearEventRange(&clear);
  state->parts[kGeneratorParts] = track->eventList;
  // Comes before the part is applied, because ApplyPartToTrack expects the globals and the track's
  // source to be back in place.
  finish(noErr);
  // New seeds are kept for "Previous 8".
  if (mode != kRegenerate && mode != kGeneratePrevious) StoreSeedHistory(state);
  return applyFirst ? ApplyPartToTrack(state, 0) : noErr;
}

bool gGeneratorFollowsCurrentTrack = true;
int32_t gGeneratorTrack = kNoGeneratorTrack;

bool IsGeneratorLinkedTrack(const Track* track) {
  // While the generator follows the current track, no track counts as linked, whatever its own
  // link flag says.
  if (gGeneratorFollowsCurrentTrack || track == nullptr) return false;
  return TrackGeneratorByte(track->generatorSettings, kGeneratorLinkFlagAt) != 0;
}

namespace {

// A linked track other than the one generated forgets its seeds, so its
// next Regenerate draws new parts that go with the new ones.
void ForgetLinkedSeeds(void* generated) {
  if (gCurrentTrack == generated || !IsGeneratorLinkedTrack(gCurrentTrack)) return;
  GeneratorState* state = GetTrackGeneratorState();
  // Zero seeds are what GenerateTrackParts takes as a sign to generate anew.
  if (state != nullptr) std::memset(state->seeds, 0, sizeof state->seeds);
}

}  // namespace

bool GenerateCurrentTrack(char mode, bool applyFirst) {
  PrepareGeneration(mode);
  if (gSelectionEndTick <= gSelectionStartTick) return false;
  GeneratorState* state = GetTrackGeneratorState();
  if (state == nullptr) return false;
  // Read before the reset below, which sets currentPart to -1. A replay keeps the user's part
  // chosen, while a new run starts at the first.
  const int32_t remembered = (mode == kRegenerate || mode == kGeneratePrevious) ? state->currentPart : 0;
  // "Previous 8" replays the seeds of the Generate before the last; with
  // none kept it replays the last ones.
  if (mode == kGeneratePrevious) RecallPreviousSeeds(state);
  // Puts the original events back on the track, so that the list taken as source below is not a
  // part of the previous run.
  ResetTrackGenerator(gCurrentTrack->generatorState);
  state = GeneratorStateOf(gCurrentTrack->generatorState);
  if (gCurrentTrack->eventList == 0 && CreateTrackEventList() != noErr) return false;
  state->source = gCurrentTrack->eventList;
  // The end is noted before it may be moved out to cover the selection.
  state->trackEnd = GetTrackEndTick();
  if (state->trackEnd < gSelectionEndTick) SetTrackEndRoundedToBar(gSelectionEndTick, false);
  state->trackNumber = gCurrentTrack->number;
  const OSErr err = GenerateTrackParts(state, applyFirst, mode);
  if (err != noErr) {
    // Drops whatever the failed run left and returns the track to its source.
    ResetTrackGenerator(gCurrentTrack->generatorState);
    return false;
  }
  state = GeneratorStateOf(gCurrentTrack->generatorState);
  state->currentPart = remembered;
  if (state->partCount > 1) gGeneratorTrack = gCurrentTrack->number;
  ForEachTrack(ForgetLinkedSeeds, gCurrentTrack);
  return true;
}
