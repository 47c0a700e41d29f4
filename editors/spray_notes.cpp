// The Spray method's note for one step of a stroke. The order of the
// random draws is fixed (length, time, the length table, the error, pitch,
// velocity), so a stroke from a seeded generator repeats exactly.
#include "editors/spray_notes.h"

#include <algorithm>
#include <cstdint>

#include "core/arithmetic.h"
#include "core/note_names.h"
#include "model/resolution.h"

namespace {

constexpr int32_t kSprayWholeChance = 100;
constexpr int32_t kSprayHighestVelocity = 127;
// The lengths the rest codes stand for: whole, half, quarter, eighth,
// sixteenth and thirty-second.
constexpr uint8_t kSprayRestLengthCodes[] = {0, 3, 6, 9, 12, 15};

// A range's value: from plus a draw below the range's width.
int32_t DrawInRange(int32_t from, int32_t to) { return RandomBelow(uint16_t(std::max(0, to - from))) + from; }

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

SprayedNote SprayNote(const SpraySettings& settings, const SprayPointer& pointer, const TransposeScale& scale,
                      int32_t root, int32_t editorLength, SpraySnap snap) {
  SprayedNote note{};
  note.length = (settings.flagsB & kSprayEditorDuration) != 0 ? editorLength
                                                              : DrawInRange(settings.durationFrom, settings.durationTo);
  note.length = std::max(note.length, 1);

  const int32_t scattered = pointer.time + RandomSigned(SignedSpan(settings.maximumInterval));
  const int32_t tableLength = RandomNoteLength(settings, editorLength, &note.rest);
  const int32_t snapped =
      (settings.flagsB & kSprayQuantize) != 0 && snap != nullptr ? snap(scattered, tableLength) : scattered;
  note.time = std::max(1, snapped + RandomSigned(SignedSpan(settings.allowedError)));

  if (pointer.drums != nullptr && pointer.drums->rowCount > 0) {
    const int32_t rows = std::min<int32_t>(pointer.drums->rowCount, kMaxDrumRows);
    const int32_t row = pointer.row + RandomSigned(SignedSpan(std::min<int32_t>(rows, settings.pitchInterval)));
    note.pitch = pointer.drums->rowToPitch[std::clamp(row, 1, rows)];
  } else {
    const int32_t offset = RandomSigned(settings.pitchInterval);
    note.pitch = uint8_t(FoldNoteIntoMidiRange(StepPitchByScale(pointer.pitch, offset / 2, scale, root, true)));
  }
  note.velocity = uint8_t(std::clamp(DrawInRange(settings.velocityFrom, settings.velocityTo), 0, kSprayHighestVelocity));
  return note;
}
