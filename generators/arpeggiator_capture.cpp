// A track's notes as the current arpeggiator's pattern: the notes of the
// range fall into steps of the shortest distance between their starts, each
// step keeping its first note's pitch from the key's root, its duration as
// sixteenths of the step and the loudest velocity; on a drum track the
// pitches become the page's fixed pitches instead.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "core/engine_lock.h"
#include "generators/arpeggiator_capture.h"
#include "generators/arpeggiator_panel.h"
#include "generators/keyboard_window.h"
#include "midi/arpeggiator/arpeggiator_engine.h"
#include "midi/arpeggiator/arpeggiator_notes.h"
#include "midi/arpeggiator/arpeggiator_record.h"
#include "midi/arpeggiator/arpeggiator_runs.h"
#include "midi/clock/tick_scheduler.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/section.h"
#include "model/selection_range.h"
#include "platform/status.h"

namespace {

// The steps are no shorter than a 32nd note.
constexpr int32_t kThirtySecondsPerQuarter = 8;
constexpr uint8_t kKeyByte = 0xFF;
constexpr int32_t kMostFixedPitches = int32_t(kPageFixedPitchCount);
constexpr int32_t kFullPercent = 100;

int32_t CeilDivide(int32_t a, int32_t b) { return (a + b - 1) / b; }

// The Sync entry nearest the step length; of two as near, the shorter.
uint8_t NearestSync(int32_t length, int32_t clocksPerQuarter) {
  uint8_t best = kArpSyncChoices[0];
  int32_t bestDistance = INT32_MAX, bestTicks = INT32_MAX;
  for (uint8_t sync : kArpSyncChoices) {
    const int32_t ticks = SyncLength(sync, clocksPerQuarter);
    const int32_t distance = std::abs(ticks - length);
    if (distance < bestDistance || (distance == bestDistance && ticks < bestTicks)) {
      best = sync;
      bestDistance = distance;
      bestTicks = ticks;
    }
  }
  return best;
}

}  // namespace

OSErr CaptureNotesIntoArp(std::vector<CapturedNote> notes, int32_t rangeStart, int32_t rangeEnd, bool drums) {
  if (notes.empty()) return noErr;
  std::stable_sort(notes.begin(), notes.end(), [](const CapturedNote& a, const CapturedNote& b) { return a.time < b.time; });
  const int32_t clocksPerQuarter = std::max(gDocClocksPerQuarter, kThirtySecondsPerQuarter);
  const bool inRange = rangeStart >= 0;
  const int32_t start = inRange ? rangeStart : notes.front().time;
  int32_t end = inRange ? rangeEnd : start;
  if (!inRange)
    for (const CapturedNote& n : notes) end = std::max(end, n.time + std::max(n.duration, 1));
  const int32_t rangeLength = std::max(end - start, 1);
  // The shortest distance between two starts that is a 32nd or more; the
  // whole range within 32 steps.
  const int32_t shortest = clocksPerQuarter / kThirtySecondsPerQuarter;
  int32_t length = INT32_MAX;
  for (size_t i = 1; i < notes.size(); ++i) {
    const int32_t distance = notes[i].time - notes[i - 1].time;
    if (distance >= shortest) length = std::min(length, distance);
  }
  if (length == INT32_MAX) length = std::max(rangeLength, shortest);
  length = std::max(length, CeilDivide(rangeLength, kArpStepCount));

  SelectArpeggiator(gCurrentArpeggiatorIndex);
  const int32_t arp = gCurrentArpeggiatorIndex;
  Arpeggiator* record = gCurrentArpeggiator.get();
  if (record == nullptr) return kErrMemFull;
  const int32_t pageIndex = record->bytes[kArpCurrentPageAt];
  int32_t lowest = notes.front().pitch;
  for (const CapturedNote& n : notes) lowest = std::min<int32_t>(lowest, n.pitch);
  const int32_t root = KeyRootPitchClass(uint8_t(gKeySignature.load(std::memory_order_relaxed) & kKeyByte)) +
                       lowest / kSemitonesPerOctave * kSemitonesPerOctave;

  FreeStepNoteLists(arp, pageIndex);
  {
    const EngineEditScope edit;
    uint8_t* page = ArpPage(record, pageIndex);
    for (int32_t s = 0; s < kArpStepCount; ++s) {
      uint8_t* step = ArpStep(page, s);
      std::fill_n(step, kArpStepSize, 0);
      step[kStepDurationCodeAt] = kStepRest;
    }
    if (drums) {
      std::fill_n(page + kPageFixedPitchesAt, kPageFixedPitchCount, 0);
      page[kPageMethodAt] = kArpMethodFixedNote;
    }
    int32_t fixedCount = 0;
    bool taken[kArpStepCount] = {};
    int32_t used = 0;
    int64_t oddOffsets = 0;
    int32_t oddNotes = 0;
    for (const CapturedNote& n : notes) {
      const int32_t s = (n.time - start) / length;
      if (s < 0 || s >= kArpStepCount) continue;
      uint8_t* step = ArpStep(page, s);
      used = std::max(used, s + 1);
      if (s % 2 == 1) {
        oddOffsets += n.time - start - s * length;
        ++oddNotes;
      }
      const int16_t velocity = std::max<int16_t>(StepWord(step, kStepVelocityAt), n.velocity);
      SetStepWord(step, kStepVelocityAt, velocity);
      if (drums) {
        // The first pitches met become the fixed pitches; a step plays the
        // mask of those it holds.
        int32_t index = 0;
        while (index < fixedCount && page[kPageFixedPitchesAt + size_t(index)] != n.pitch) ++index;
        if (index == fixedCount && fixedCount < kMostFixedPitches) page[kPageFixedPitchesAt + size_t(fixedCount++)] = n.pitch;
        if (index < fixedCount) {
          step[kStepSelectionAt] = kToneMask;
          SetStepWord(step, kStepTonesAt, int16_t(StepWord(step, kStepTonesAt) | (1 << index)));
        }
      }
      if (taken[s]) continue;
      taken[s] = true;
      if (!drums) SetStepWord(step, kStepPitchAt, int16_t(n.pitch - root));
      // A note too short for a sixteenth of the step still lasts one; a
      // note longer than the step joins the next one.
      const int32_t code = std::max(int32_t(int64_t(n.duration) * kStepDurationSixteenths / length), 1);
      step[kStepDurationCodeAt] = uint8_t(code >= kStepRest ? kStepLegato : code);
    }
    page[kPageStepCountAt] = uint8_t(std::clamp(std::max(used, CeilDivide(rangeLength, length)), 1, kArpStepCount));
    page[kPageSyncAt] = NearestSync(length, clocksPerQuarter);
    // Odd steps played late (or early) swing the page by as much.
    const int32_t halfStep = std::max(length / 2, 1);
    const int32_t swing = oddNotes == 0 ? kArpStraightSwing
                                        : kArpStraightSwing + int32_t(oddOffsets * kFullPercent / oddNotes / halfStep);
    page[kPageSwingAt] = uint8_t(std::clamp(swing, kLowestPanelSwing, kHighestPanelSwing));
  }
  RecomputeStepLengths(record, gDocClocksPerQuarter);
  PublishArpeggiatorSettings(arp);
  gDocumentDirty = 1;
  return noErr;
}

OSErr CaptureSelectionIntoArp(int16_t fromSelection) {
  const EventBlock block = CurrentTrackEventBlock();
  if (gCurrentTrack == nullptr || block.start == nullptr) return kErrNoInsertTarget;
  const bool inSelection = fromSelection != 0 && IsSelectionNonEmpty();
  std::vector<CapturedNote> notes;
  bool anyEvent = false;
  uint8_t* at = block.start;
  while (const TrackEvent* event = StepBlockEvent(block, &at)) {
    anyEvent = true;
    if ((event->status & 0xF0) != kEventKindNote) continue;
    const auto* note = reinterpret_cast<const NoteEvent*>(event);
    if (inSelection && (note->time < gSelectionStartTick || note->time >= gSelectionEndTick)) continue;
    notes.push_back({note->time, note->duration, note->pitch, note->velocity});
  }
  if (!anyEvent) return kErrNoInsertTarget;
  if (notes.empty()) return noErr;
  const int32_t start = inSelection ? gSelectionStartTick : -1;
  return CaptureNotesIntoArp(notes, start, inSelection ? gSelectionEndTick : -1, gCurrentTrack->drumSet != 0);
}
