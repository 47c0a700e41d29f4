/*
 * Works out the strikes of a drum set's rows and swaps them in for the old notes of the same
 * drums. GenerateDrumPolyrhythms first puts the range, the new notes and the pitches to clear into
 * gPolyrhythmRun, because the undoable step is a function without parameters. ReplaceRowNotes then
 * removes and inserts inside that step and leaves its status in the same global. PolyrhythmNotes
 * changes no track.
 */
#include "commands/drum_polyrhythms.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "commands/event_walk.h"
#include "core/arithmetic.h"
#include "model/current_state.h"
#include "model/document_header.h"
#include "model/editors_hooks.h"
#include "model/event_list.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"
#include "model/selection_range.h"
#include "model/track_end.h"
#include "model/track_event.h"
#include "model/undo_menu.h"
#include "model/undo_wrappers.h"
#include "platform/memory.h"

namespace {

constexpr int32_t kAccentLevels = 4;
constexpr uint8_t kNoExclusionGroup = 0;
constexpr uint8_t kVelocityMask = 0x7F;
constexpr uint8_t kLowNibble = 0x0F;
constexpr int32_t kHighNibbleShift = 4;

struct AccentLevel {
  int32_t period;
  int32_t offset;
};

// Two offsets share one byte, the odd level in the low nibble and the even level in the high one:
// 0x32 in the first byte gives offset 2 to level 1 and offset 3 to level 2.
std::array<AccentLevel, kAccentLevels> AccentLevels(const uint8_t* r) {
  return {{{r[kPolyFirstAccentEvery], r[kPolyFirstOffsets] & kLowNibble},
           {r[kPolySecondAccentEvery], r[kPolyFirstOffsets] >> kHighNibbleShift},
           {r[kPolyThirdAccentEvery], r[kPolySecondOffsets] & kLowNibble},
           {r[kPolyFourthAccentEvery], r[kPolySecondOffsets] >> kHighNibbleShift}}};
}

// Period 4 with offset 2 accents pulses 2, 6, 10 and so on. A period of 0 switches the level off
// and must be tested before the remainder is taken.
bool IsAccent(const AccentLevel& level, int64_t k) {
  return level.period > 0 && k >= level.offset && (k - level.offset) % level.period == 0;
}

// The pulse's velocity, 0 for a silent pulse.
uint8_t PulseVelocity(const uint8_t* r, int64_t k) {
  const auto levels = AccentLevels(r);
  const uint8_t accent = r[kPolyAccentVelocity] & kVelocityMask;
  if (std::any_of(levels.begin(), levels.end(), [k](const AccentLevel& l) { return IsAccent(l, k); })) {
    // The lower bound of 1 keeps a random accent from coming out as 0, which would mean silence.
    if ((r[kPolyAccentVelocity] & kPolyRandomVelocity) != 0) return uint8_t(RandomBetween(1, std::max<int32_t>(accent, 1)));
    return accent;
  }
  // Values below kPolyLeadIn are velocities as they stand; kPolyLeadIn itself and anything above
  // it select the two special patterns.
  const uint8_t plain = r[kPolyPlainVelocity];
  if (plain < kPolyLeadIn) return plain;
  // The top bit of this byte is masked off, as it can carry the row's lock and not velocity.
  const uint8_t alternate = r[kPolyAlternateVelocity] & kVelocityMask;
  const AccentLevel& first = levels[0];
  // Without a 1st-level period there is nothing to lead into or rise towards, so the alternate
  // velocity is used. The test also guards the remainders below. Adding the period there makes
  // pulses before the offset count properly: period 4, offset 3 and pulse 0 give place 1.
  if (first.period <= 0) return alternate;
  // The pulse's place between two 1st-level accents, 1 .. period - 1.
  const int64_t place = ((k - first.offset) % first.period + first.period) % first.period;
  if (plain == kPolyLeadIn) return place == first.period - 1 ? alternate : 0;
  // From alternate 40 to accent 100 with period 4, places 1, 2 and 3 sound at 55, 70 and 85.
  return uint8_t(alternate + (int64_t(accent) - alternate) * place / first.period);
}

// Group 0 is tested first, so a row without a group is not silenced even by the group that
// excludes all others.
bool Excludes(uint8_t a, uint8_t b) {
  if (a == kNoExclusionGroup || b == kNoExclusionGroup) return false;
  return a == b || a == kPolyAllGroups || b == kPolyAllGroups;
}

// What the undoable step works with.
struct PolyrhythmRun {
  std::vector<PolyrhythmNote> notes;
  // Indexed by pitch, so that IsReplacedNote can decide from the note alone.
  bool replaced[kDrumPitchCount];
  int32_t from, to;
  OSErr status;
} gPolyrhythmRun{};

bool IsReplacedNote() {
  return gEventKind == kEventKindNote && gPolyrhythmRun.replaced[AsNote(gCurrentEvent)->pitch & 0x7F];
}

// The removal must come first, because the new notes have the very pitches IsReplacedNote looks
// for. The first failing insertion ends the loop, and its status becomes the result of
// GenerateDrumPolyrhythms.
void ReplaceRowNotes() {
  SetCurrentUndoKind(kUndoKindInsert);
  RemoveEventsWhere(gPolyrhythmRun.from, gPolyrhythmRun.to, IsReplacedNote);
  const uint8_t status = uint8_t(kEventKindNote | (gCurrentTrack->channel & kStatusChannelMask));
  for (const PolyrhythmNote& n : gPolyrhythmRun.notes) {
    const NoteEvent note{n.time, 0, status, n.pitch, n.velocity, kDefaultReleaseVelocity, 0, 0, kEventLongMarker,
                         uint16_t(ClampNoteDuration(n.length))};
    std::memcpy(&gEventTemplate, &note, sizeof note);
    if (gCurrentTrack->eventList == 0 && (gPolyrhythmRun.status = CreateTrackEventList()) != noErr) return;
    if ((gPolyrhythmRun.status = InsertTemplateEventAt(n.time)) != noErr) return;
    ExtendTrackEnd(n.time + n.length);
  }
}

}  // namespace

// Rows count from 1 while rowRecords counts from 0, hence the row - 1. The pulse test matters to
// PolyrhythmNotes, whose loop ends only once the pulse time reaches the end of the range.
bool DrumRowGenerates(const DrumSet& set, int32_t row) {
  if (row < 1 || row > std::min<int32_t>(set.rowCount, kMaxDrumRows)) return false;
  return (set.rowRecords[row - 1][kPolyAlternateVelocity] & kPolyLockedRow) == 0 && DrumRowPulseClocks(set, row) > 0;
}

std::vector<PolyrhythmNote> PolyrhythmNotes(const DrumSet& set, int32_t from, int32_t to) {
  std::vector<PolyrhythmNote> notes;
  const int32_t rows = std::min<int32_t>(set.rowCount, kMaxDrumRows);
  for (int32_t row = 1; row <= rows; ++row) {
    if (!DrumRowGenerates(set, row)) continue;
    const uint8_t* r = set.rowRecords[row - 1];
    const int32_t lengthIndex = std::clamp<int32_t>(r[kPolyPulseLength], 1, kNoteLengthCount);
    // Pulse k at from + shift + k x length x numerator / denominator, exact
    // in whole clocks however many pulses there are.
    const int64_t scaled = int64_t(gNoteLengths[lengthIndex - 1]) * r[kPolyTupletNumerator];
    // With scaled 200 and denominator 3 the pulses fall at 0, 66, 133 and 200 after this start,
    // where adding a rounded 66 each time would drift to 198.
    const int64_t start = int64_t(from) + DrumRowShiftClocks(set, row);
    const int32_t pulse = DrumRowPulseClocks(set, row);
    const size_t rowStart = notes.size();
    for (int64_t k = 0;; ++k) {
      const int64_t t = start + k * scaled / r[kPolyTupletDenominator];
      if (t >= to) break;
      // Skipped pulses still advance k, so accents keep their places counted from the shifted
      // start. Clock 0 takes no note.
      if (t < std::max(from, 1)) continue;
      const uint8_t velocity = PulseVelocity(r, k);
      // A silent pulse is dropped before the exclusion test, so it does not keep a lower row from
      // striking. An excluded strike is not added either and blocks nobody.
      if (velocity == 0) continue;
      const uint8_t pitch = set.rowToPitch[row];
      // An upper row of the same exclusion group strikes here already.
      const bool excluded = std::any_of(notes.begin(), notes.begin() + ptrdiff_t(rowStart), [&](const PolyrhythmNote& n) {
        const int32_t other = set.pitchToRow[n.pitch];
        return n.time == t && Excludes(set.rowRecords[other - 1][kPolyExclusionGroup], r[kPolyExclusionGroup]);
      });
      if (!excluded) notes.push_back({int32_t(t), pitch, velocity, pulse});
    }
  }
  return notes;
}

OSErr GenerateDrumPolyrhythms() {
  if (gCurrentTrack == nullptr || gCurrentTrack->drumSet == 0 || !IsSelectionNonEmpty()) return kErrParam;
  const auto* set = static_cast<const DrumSet*>(TbHandleDeref(gCurrentTrack->drumSet));
  gPolyrhythmRun = PolyrhythmRun{};
  gPolyrhythmRun.from = gSelectionStartTick;
  gPolyrhythmRun.to = gSelectionEndTick;
  gPolyrhythmRun.notes = PolyrhythmNotes(*set, gPolyrhythmRun.from, gPolyrhythmRun.to);
  // A generating row is marked even if it produced no strike in the range, so its old notes there
  // are still removed.
  for (int32_t row = 1; row <= std::min<int32_t>(set->rowCount, kMaxDrumRows); ++row)
    if (DrumRowGenerates(*set, row)) gPolyrhythmRun.replaced[set->rowToPitch[row] & 0x7F] = true;
  if (RunUndoableCurrentTrack(ReplaceRowNotes) == 0) return kErrMemFull;
  gDocumentDirty = 1;
  gEditors.RedrawTrackViews(false);
  // Copied out before the reset, which clears the status along with the notes.
  const OSErr status = gPolyrhythmRun.status;
  gPolyrhythmRun = PolyrhythmRun{};
  return status;
}
