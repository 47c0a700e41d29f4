#include "generators/generator_transforms.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "commands/duration_change.h"
#include "commands/event_walk.h"
#include "commands/quantize.h"
#include "commands/repeated_notes.h"
#include "commands/track_walks.h"
#include "core/arithmetic.h"
#include "core/random.h"
#include "generators/generator_engine.h"
#include "model/conductor_bars.h"
#include "model/current_state.h"
#include "model/event_list_sort.h"
#include "model/selection_range.h"
#include "model/tempo_table.h"

namespace {

constexpr int32_t kVelocityDeltaDraw = 60, kVelocityDeltaLow = 10;
constexpr int32_t kLengthPercentDraw = 100, kLengthPercentLow = 10;
constexpr int32_t kSplitKinds = 7;
constexpr int32_t kFirstEighthKind = 2, kFirstSixteenthKind = 5;
constexpr int32_t kEditChancePercent = 33;
constexpr int32_t kMostEditPositions = 4;
constexpr int32_t kSixteenthsPerBar = 16;
constexpr int32_t kShiftKinds = 5;
constexpr int32_t kDurationPercents[] = {25, 50, 75, 125, 150};

int32_t Sixteenth() { return gClocksPerQuarter / 4; }
int32_t Eighth() { return gClocksPerQuarter / 2; }
int32_t TripletEighth() { return gClocksPerQuarter / 3; }

bool IsAcceptedNote() { return gEventKind == kEventKindNote && gEventWalkFilter(); }

// The note copied into the event template, selected.
NoteEvent* NoteTemplateFrom(const NoteEvent* note) {
  std::memcpy(&gEventTemplate, note, sizeof(NoteEvent));
  auto* copy = reinterpret_cast<NoteEvent*>(&gEventTemplate);
  copy->flags = kEventSelected;
  copy->marker = kEventLongMarker;
  return copy;
}

}  // namespace

bool SplitNotes(int32_t interval, int32_t alternate) {
  const RandomState saved = gRandomState;
  BeginGeneratorOutput();
  int32_t d = RandomBelow(kVelocityDeltaDraw) - kVelocityDeltaLow;
  const int32_t m = RandomBelow(kLengthPercentDraw) + kLengthPercentLow;
  bool changed = false, stopped = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (stopped || !IsAcceptedNote()) return;
    NoteEvent* note = AsNote(e);
    const int32_t l = note->duration;
    if (l < ChordGap()) return;
    NoteEvent* copy = NoteTemplateFrom(note);
    if (interval == kSplitHalves || interval == kSplitTwoThirds) {
      // An odd length's extra clock goes to the second half, so the two
      // notes fill the original.
      const int32_t first = interval == kSplitHalves ? l / 2 : (2 * l + 1) / 3;
      const int32_t second = l - first;
      note->duration = uint16_t(std::max(1, first));
      copy->time = t + first;
      copy->duration = uint16_t(std::max(1, MulDivRounded(m, second, kWholePercent)));
      d = NextVelocityDelta(d);
      if (EmitGeneratedEvent(gEventTemplate) != noErr) stopped = true;
      changed = true;
      return;
    }
    if (l < interval) return;
    const int32_t dur = std::max(1, MulDivRounded(interval, m, kWholePercent));
    note->duration = uint16_t(dur);
    changed = true;
    bool useAlternate = true;
    for (int32_t at = t + interval; at < t + l; at += useAlternate ? alternate : interval) {
      useAlternate = !useAlternate;
      copy->time = at;
      copy->duration = uint16_t(dur);
      d = NextVelocityDelta(d);
      if (EmitGeneratedEvent(gEventTemplate) != noErr) {
        stopped = true;
        break;
      }
    }
  });
  FlushGeneratorOutput();
  gRandomState = saved;
  return changed;
}

bool SplitHalves() { return SplitNotes(kSplitHalves, kSplitHalves); }
bool SplitTwoThirds() { return SplitNotes(kSplitTwoThirds, kSplitTwoThirds); }

bool SplitAndQuantize() {
  int32_t k = RandomBelow(kSplitKinds);
  if (k >= kFirstSixteenthKind) {
    k = Sixteenth();
  } else if (k >= kFirstEighthKind) {
    k = Eighth();
  }
  SplitNotes(k, k);
  return RandomQuantize();
}

bool RandomQuantize() {
  QuantizeSettings q{};
  q.lengthIndex = 0;
  q.grid = PickNoteLength((1u << kGeneratorLengthCount) - 1);
  q.strength = int16_t(80 + RandomBelow(40));
  q.velocityAmount = int16_t(RandomBelow(120));
  q.durationAmount = int16_t(10 + RandomBelow(100));
  q.swing = int16_t(50 + RandomBelow(10));
  q.grooveTrack = 0;
  q.flags = kQuantizeAttacks;
  q.mode = kQuantizeToGrid;
  // STAND-IN(generators): the library grooves are not read yet; the draw
  // that would choose one is made so that the random sequence stays
  // aligned, and the part is quantized to the grid.
  RandomChance3in4();
  QuantizeTrack(&q);
  gRepeatNoteWindow = uint8_t(std::min<int32_t>(q.grid / 4, UINT8_MAX));
  RemoveRepeatedNotes();
  return true;
}

bool RandomDuration() {
  DurationParameters parameters{};
  parameters.mode = uint16_t(NextRandomBit() + 1);
  const int32_t percent = kDurationPercents[RandomBelow(5)];
  parameters.scaleFrom = percent;
  parameters.scaleFromEnd = percent;
  parameters.chordWindow = uint8_t(std::max(1, Sixteenth() / 4));
  parameters.flags = gDurationSettings.flags;
  ChangeTrackDurations(&parameters);
  return true;
}

bool EditRandomNotes(int32_t mode) {
  int32_t b = Sixteenth();
  const int32_t k = RandomBelow(kShiftKinds);
  if (k == 0) {
    b = TripletEighth();
  } else if (k <= 2) {
    b = Eighth();
  }
  if (NextRandomBit()) b = -b;
  int32_t positions[kMostEditPositions] = {};
  int32_t count = 0;
  if (mode != kEditDelete) {
    count = RandomBelow(kMostEditPositions) + 1;
    for (int32_t j = 0; j < count; ++j) positions[j] = RandomBelow(kSixteenthsPerBar) * Sixteenth();
  }
  bool changed = false;
  ForEachEventInRange([&](TrackEvent* e, int32_t t) {
    if (!gEventWalkFilter()) return;
    if (mode == kEditDeleteSixteenths) {
      int32_t bars = 0, r = 0;
      TicksToBarsAndRemainder(t, &bars, &r);
      for (int32_t j = 0; j < count; ++j) {
        if (std::abs(r - positions[j]) < Sixteenth()) {
          e->flags |= kEventMarked;
          changed = true;
          break;
        }
      }
      return;
    }
    if (RandomBelow(kWholePercent) >= kEditChancePercent) return;
    changed = true;
    if (mode == kEditDelete) {
      e->flags |= kEventMarked;
      return;
    }
    e->time = std::max(1, t + b);
    if (gEventKind == kEventKindNote) {
      NoteEvent* note = AsNote(e);
      if (note->duration - b > 0 && note->duration - b >= Sixteenth()) note->duration = uint16_t(note->duration - b);
    }
  });
  if (!changed) return false;
  RemoveMarkedEvents();
  SortTrackEvents(gCurrentTrack->eventList);
  return true;
}

bool DeleteRandomNotes() { return EditRandomNotes(kEditDelete); }
bool DeleteRandomSixteenths() { return EditRandomNotes(kEditDeleteSixteenths); }
bool ShiftRandomNotes() { return EditRandomNotes(kEditShift); }
