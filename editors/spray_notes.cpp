// The Spray method's note for one step of a stroke. The order of the
// random draws is fixed (length, time, the length table, the error, pitch,
// velocity), so a stroke from a seeded generator repeats exactly.
#include "editors/spray_notes.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "generators/keyboard_window.h"
#include "model/midi_bytes.h"
#include "model/resolution.h"

namespace {

constexpr int32_t kSprayWholeChance = 100;
constexpr int32_t kSprayHighestVelocity = 127;
// The swing percentage of even steps.
constexpr int32_t kSprayHalfSwing = 50;
// The most times a pitch that repeats the last note's is drawn again.
constexpr int32_t kSprayMostRedraws = 16;
// The lengths the rest codes stand for: whole, half, quarter, eighth,
// sixteenth and thirty-second.
constexpr uint8_t kSprayRestLengthCodes[] = {0, 3, 6, 9, 12, 15};

// A range's value: from plus a draw below the range's width.
int32_t DrawInRange(int32_t from, int32_t to) { return RandomBelow(uint16_t(std::max(0, to - from))) + from; }

// The velocity of a note of a scale or phrase stroke at its position (0 the
// first): drawn from the range, or, with the arpeggiator's pattern chosen,
// that pattern's velocity at the position over the drawn one.
uint8_t StrokeVelocity(const SpraySettings& settings, int32_t position) {
  const auto drawn =
      uint8_t(std::clamp(DrawInRange(settings.velocityFrom, settings.velocityTo), 0, kSprayHighestVelocity));
  return (settings.flagsA & kSprayArpPattern) != 0 ? CurrentPagePatternVelocity(position, drawn) : drawn;
}

int16_t SignedSpan(int32_t n) { return int16_t(std::clamp<int32_t>(n, 0, INT16_MAX)); }

}  // namespace

int32_t RandomNoteLength(const SpraySettings& settings, int32_t editorLength, bool* rest) {
  *rest = false;
  int32_t draw = RandomBelow(kSprayWholeChance);
  for (const SprayLength& entry : settings.lengths) {
    if (draw < entry.percent) {
      uint8_t code = entry.code;
      if (code >= kSprayFirstRestCode && code <= kSprayLastRestCode) {
        *rest = true;
        code = kSprayRestLengthCodes[code - kSprayFirstRestCode];
      }
      return gNoteLengths[std::min<int32_t>(code, kNoteLengthCount - 1)];
    }
    draw -= entry.percent;
  }
  return editorLength;
}

namespace {

// The length auto advance moves on by after the next note: the editor's
// when quantizing to the step-entry length, else one from the table.
void DrawAdvanceLength(const SpraySettings& settings, int32_t editorLength, SprayStroke* stroke) {
  stroke->nextRest = false;
  stroke->nextLength = (settings.flagsB & kSprayStepDuration) != 0
                           ? editorLength
                           : std::max(1, RandomNoteLength(settings, editorLength, &stroke->nextRest));
}

}  // namespace

SprayStroke StartSprayStroke(const SpraySettings& settings, int32_t startTime, int32_t editorLength) {
  SprayStroke stroke;
  stroke.advancing = (settings.flagsB & kSprayAutoAdvance) != 0;
  if (stroke.advancing) {
    stroke.nextTime = startTime;
    DrawAdvanceLength(settings, editorLength, &stroke);
  }
  return stroke;
}

SprayedNote SprayNote(const SpraySettings& settings, const SprayPointer& pointer, const TransposeScale& scale,
                      int32_t root, int32_t editorLength, SpraySnap snap, SprayStroke* stroke) {
  const bool advancing = stroke != nullptr && stroke->advancing;
  const bool stepDuration = (settings.flagsB & kSprayStepDuration) != 0;
  SprayedNote note{};
  if ((settings.flagsB & kSprayEditorDuration) != 0) {
    note.length = editorLength;
  } else {
    note.length = advancing ? stroke->nextLength : DrawInRange(settings.durationFrom, settings.durationTo);
  }
  note.length = std::max(note.length, 1);

  int32_t time = 0;
  if (advancing) {
    time = stroke->nextTime;
    note.rest = stroke->nextRest;
  } else {
    const int32_t scattered = pointer.time + RandomSigned(SignedSpan(settings.maximumInterval));
    bool rest = false;
    const int32_t tableLength = RandomNoteLength(settings, editorLength, &rest);
    // Quantizing to the step-entry length leaves the table out: its
    // lengths and rests do not count.
    note.rest = rest && !stepDuration;
    const int32_t snapLength = stepDuration ? editorLength : tableLength;
    time = (settings.flagsB & kSprayQuantize) != 0 && snap != nullptr ? snap(scattered, snapLength) : scattered;
  }
  note.time = std::max(1, time + RandomSigned(SignedSpan(settings.allowedError)));

  const int32_t last = stroke != nullptr ? stroke->lastPitch : -1;
  int32_t from = pointer.pitch;
  if (advancing && last >= 0 && pointer.drums == nullptr && pointer.pitch != stroke->lastPointerPitch)
    from = pointer.pitch > stroke->lastPointerPitch ? last + settings.pitchInterval : last - settings.pitchInterval;
  const auto drawPitch = [&]() -> uint8_t {
    if (pointer.drums != nullptr && pointer.drums->rowCount > 0) {
      const int32_t rows = std::min<int32_t>(pointer.drums->rowCount, kMaxDrumRows);
      const int32_t row = pointer.row + RandomSigned(SignedSpan(std::min<int32_t>(rows, settings.pitchInterval)));
      return pointer.drums->rowToPitch[std::clamp(row, 1, rows)];
    }
    const int32_t offset = RandomSigned(settings.pitchInterval);
    return uint8_t(FoldNoteIntoMidiRange(StepPitchByScale(from, offset / 2, scale, root, true)));
  };
  note.pitch = drawPitch();
  // Drawn again while it repeats the last; a pointer at the end of the
  // range or a scale of one degree may leave no other, hence the bound.
  if ((settings.flagsA & kSprayNoDuplicates) != 0 && settings.pitchInterval > 1) {
    for (int32_t redraw = 0; note.pitch == last && redraw < kSprayMostRedraws; ++redraw) note.pitch = drawPitch();
  }
  note.velocity = uint8_t(std::clamp(DrawInRange(settings.velocityFrom, settings.velocityTo), 0, kSprayHighestVelocity));

  if (stroke != nullptr) {
    if (advancing) {
      stroke->nextTime = time + stroke->nextLength;
      DrawAdvanceLength(settings, editorLength, stroke);
    }
    if (!note.rest) {
      stroke->lastPitch = note.pitch;
      stroke->lastPointerPitch = pointer.pitch;
    }
  }
  return note;
}

namespace {

// The walk of one leg: from the pitch on towards the end pitch a degree at
// a time, each pitch reached added; it stops before a pitch past the end or
// outside 0..127, or when the scale does not move. The pitch it stopped on.
int32_t WalkScaleLeg(int32_t pitch, int32_t endPitch, const TransposeScale& scale, int32_t root,
                     std::vector<uint8_t>* pitches) {
  const int32_t direction = endPitch >= pitch ? 1 : -1;
  for (;;) {
    const int32_t next = StepPitchByScale(pitch, direction, scale, root, true);
    if (next == pitch || next < 0 || next >= kMidiDataRange || (next - endPitch) * direction > 0) return pitch;
    pitches->push_back(uint8_t(next));
    pitch = next;
  }
}

// The walk's first pitch: the start put on the scale, when it lies in
// 0..127.
bool StartScaleWalk(int32_t startPitch, const TransposeScale& scale, int32_t root, int32_t* pitch,
                    std::vector<uint8_t>* pitches) {
  *pitch = StepPitchByScale(startPitch, 0, scale, root, true);
  if (*pitch < 0 || *pitch >= kMidiDataRange) return false;
  pitches->push_back(uint8_t(*pitch));
  return true;
}

// A walk's pitches laid out from the stroke's start a step apart, the steps
// alternating long and short by the swing, the step fitted to the drag
// when asked.
std::vector<SprayedNote> LayScaleWalk(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                      const std::vector<uint8_t>& pitches) {
  int32_t step = std::max(1, stroke.step);
  const int32_t span = stroke.endTime - stroke.startTime;
  if (stroke.fitToDrag && !pitches.empty() && span > 0) {
    const int32_t quotient = span / int32_t(pitches.size());
    int32_t nearest = gNoteLengths[0];
    for (const uint16_t length : gNoteLengths) {
      if (std::abs(int32_t(length) - quotient) < std::abs(nearest - quotient)) nearest = length;
    }
    step = std::max(1, nearest);
    while (step < quotient / 2) step *= 2;
  }
  const int32_t longer = (step * stroke.swing + kSprayHalfSwing / 2) / kSprayHalfSwing;
  const int32_t shorter = 2 * step - longer;
  const int32_t length = std::max(1, step * stroke.durationPercent / kSprayWholeChance);

  std::vector<SprayedNote> notes;
  int32_t time = std::max(1, stroke.startTime);
  for (size_t k = 0; k < pitches.size(); ++k) {
    SprayedNote note{};
    note.time = time;
    note.pitch = pitches[k];
    note.length = length;
    note.velocity = StrokeVelocity(settings, int32_t(k));
    notes.push_back(note);
    time += k % 2 == 0 ? longer : shorter;
  }
  return notes;
}

}  // namespace

std::vector<SprayedNote> SprayScaleNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                         const TransposeScale& scale, int32_t root) {
  std::vector<uint8_t> pitches;
  // A start already past the end (put on the scale beyond it) still gives
  // its one note.
  if (int32_t pitch = 0; StartScaleWalk(stroke.startPitch, scale, root, &pitch, &pitches))
    WalkScaleLeg(pitch, stroke.endPitch, scale, root, &pitches);
  return LayScaleWalk(settings, stroke, pitches);
}

std::vector<SprayedNote> SprayDrawNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                        const std::vector<int32_t>& drawnPitches, const TransposeScale& scale,
                                        int32_t root) {
  std::vector<uint8_t> pitches;
  int32_t pitch = 0;
  if (drawnPitches.empty() || !StartScaleWalk(drawnPitches.front(), scale, root, &pitch, &pitches)) return {};
  for (size_t k = 1; k < drawnPitches.size(); ++k) pitch = WalkScaleLeg(pitch, drawnPitches[k], scale, root, &pitches);
  return LayScaleWalk(settings, stroke, pitches);
}

std::vector<SprayedNote> SprayDrumRowNotes(const SpraySettings& settings, const SprayScaleStroke& stroke,
                                           const std::vector<int32_t>& drawnRows, const DrumSet& drums) {
  const int32_t rows = std::min<int32_t>(drums.rowCount, kMaxDrumRows);
  std::vector<uint8_t> pitches;
  if (drawnRows.empty() || rows <= 0) return LayScaleWalk(settings, stroke, pitches);
  int32_t row = std::clamp(drawnRows.front(), 1, rows);
  pitches.push_back(drums.rowToPitch[row]);
  for (size_t k = 1; k < drawnRows.size(); ++k) {
    const int32_t target = std::clamp(drawnRows[k], 1, rows);
    while (row != target) {
      row += target > row ? 1 : -1;
      pitches.push_back(drums.rowToPitch[row]);
    }
  }
  return LayScaleWalk(settings, stroke, pitches);
}

namespace {

// The scale degrees from one pitch to another, both put on the scale
// first; counted a degree at a time, so a scale that stops moving (or the
// edge of 0..127) ends the count.
int32_t DegreesBetween(int32_t from, int32_t to, const TransposeScale& scale, int32_t root) {
  int32_t pitch = StepPitchByScale(from, 0, scale, root, true);
  const int32_t target = StepPitchByScale(to, 0, scale, root, true);
  const int32_t direction = target >= pitch ? 1 : -1;
  int32_t degrees = 0;
  while (pitch != target && degrees < kMidiDataRange) {
    const int32_t next = StepPitchByScale(pitch, direction, scale, root, true);
    if (next == pitch || (next - target) * direction > 0) break;
    pitch = next;
    degrees += direction;
  }
  return degrees;
}

// The pointer's pitch at a time: the last point drawn at or before it (the
// first point before the path starts).
int32_t PathPitchAt(const std::vector<SprayPathPoint>& path, int32_t time) {
  int32_t pitch = path.front().pitch;
  for (const SprayPathPoint& point : path) {
    if (point.time > time) break;
    pitch = point.pitch;
  }
  return pitch;
}

}  // namespace

std::vector<SprayedNote> SprayPhraseNotes(const SpraySettings& settings, const SprayPhrase& phrase,
                                          const std::vector<SprayPathPoint>& path, int32_t startTime,
                                          int32_t endTime, const TransposeScale& scale, int32_t root) {
  std::vector<SprayedNote> notes;
  if (phrase.notes.empty() || path.empty()) return notes;
  const int32_t length = std::max(1, phrase.length);
  const int32_t start = std::max(1, startTime);
  const int32_t stop = std::max(endTime, start + length);
  const int32_t first = phrase.notes.front().pitch;
  for (int32_t copy = start; copy < stop; copy += length) {
    const int32_t degrees = DegreesBetween(first, PathPitchAt(path, copy), scale, root);
    for (const SprayPhraseNote& n : phrase.notes) {
      const int32_t time = copy + n.offset;
      if (time >= stop || notes.size() >= kSprayMostPhraseNotes) break;
      SprayedNote note{};
      note.time = time;
      note.pitch = uint8_t(FoldNoteIntoMidiRange(StepPitchByScale(n.pitch, degrees, scale, root, true)));
      note.length = std::max(1, n.length);
      note.velocity = StrokeVelocity(settings, int32_t(notes.size()));
      notes.push_back(note);
    }
    if (int64_t(copy) + length > INT32_MAX || notes.size() >= kSprayMostPhraseNotes) break;
  }
  return notes;
}
