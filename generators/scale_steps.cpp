/*
 * Turns interval tables, a step count followed by steps in semitones, into scale degrees and into
 * moves of a pitch by degrees. The first part lists the scale chooser's rows and looks tables up
 * by id, in the preferences first and then among the built-in ones. The second part walks the
 * table in gCurrentScale. Its stepCursor and gScaleOctave are shared state that each step changes,
 * so LocatePitchInScale must place them before steps are counted from a pitch.
 */
#include "generators/scale_steps.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "core/key_signatures.h"
#include "core/note_names.h"
#include "generators/chord_chooser.h"
#include "model/midi_bytes.h"
#include "model/scale_choosers.h"
#include "platform/win/manager/menu.h"

TransposeScale ScaleDegreesOf(const IntervalTable& table) {
  const int32_t steps = std::min<int32_t>(table[0], kIntervalTableMaxSteps);
  if (steps == 0) return kChromaticScale;
  TransposeScale scale{};
  scale.count = 1;  // the root, degree 0
  int32_t offset = 0;
  // The last step only leads back to the root, so it is not walked: 2 2 1 2 2 2 1 gives 0 2 4 5 7
  // 9 11.
  for (int32_t i = 1; i < steps && scale.count < kSemitonesPerOctave; ++i) {
    offset += table[size_t(i)];
    if (offset >= kSemitonesPerOctave) break;
    // A step of nothing adds no degree.
    if (offset > scale.degrees[scale.count - 1]) scale.degrees[scale.count++] = uint8_t(offset);
  }
  return scale;
}

int32_t ScaleChooserRowCount() {
  // A value of 12 in itemIds[0] gives 11 rows; 0 is clamped to no rows.
  if (gScaleChooser.menu != 0) return std::clamp(int32_t(gScaleChooser.itemIds[0]) - 1, 0, kChooserMaxItems);
  int32_t count = 0;
  BuiltInScaleTables(&count);
  return count;
}

std::string ScaleChooserRowName(int32_t row) {
  if (row < 0 || row >= ScaleChooserRowCount()) return {};
  if (gScaleChooser.menu == 0) {
    int32_t count = 0;
    return BuiltInScaleTables(&count)[row].name;
  }
  char text[256] = "";
  // Menu positions count from 0, so the row is used as it is, while ChooserIdAt below takes row +
  // 1.
  if (GetMenuString(gScaleChooser.menu, UINT(row), text, int32_t(sizeof text), MF_BYPOSITION) <= 0) return {};
  return text;
}

int32_t ScaleChooserRowId(int32_t row) {
  if (row < 0 || row >= ScaleChooserRowCount()) return 0;
  if (gScaleChooser.menu == 0) {
    int32_t count = 0;
    return BuiltInScaleTables(&count)[row].id;
  }
  return ChooserIdAt(gScaleChooser, row + 1);
}

bool ScaleDegreesOfId(int32_t id, TransposeScale* out) {
  // The chooser's own current table stays as it is: a copy looks the id up.
  TableChooser chooser = gScaleChooser;
  chooser.currentId = id;
  IntervalTable table{};
  if (!LoadChooserTableFromPreferences(chooser, &table)) {
    const NamedIntervalTable* entry = FindScaleTable(id);
    // *out is left untouched when the id has no table.
    if (entry == nullptr) return false;
    table = entry->table;
  }
  *out = ScaleDegreesOf(table);
  return true;
}

void LoadCurrentScale() {
  const bool chords = gCurrentScale == &gChordChooser;
  IntervalTable table{};
  if (!LoadChooserTableFromPreferences(*gCurrentScale, &table)) {
    const NamedIntervalTable* entry =
        chords ? FindChordTable(gCurrentScale->currentId) : FindScaleTable(gCurrentScale->currentId);
    table = entry != nullptr ? entry->table : ChromaticScaleTable();
  }
  std::copy(table.begin(), table.end(), gCurrentScale->table);
  gCurrentScale->stepCursor = 0;
}

int32_t gScaleOctave = 0;

namespace {

constexpr int32_t kChromaticStep = 1;

// The number of degrees of the current chooser's table; 0 for a damaged
// table whose steps cannot be walked: a walk over steps that add up to
// nothing would never reach its pitch.
int32_t CurrentDegreeCount() {
  const int32_t degrees = std::min<int32_t>(gCurrentScale->table[0], kIntervalTableMaxSteps);
  int32_t octave = 0;
  for (int32_t i = 1; i <= degrees; ++i) octave += gCurrentScale->table[i];
  return octave == 0 ? 0 : degrees;
}

// A table that cannot be walked has no degree to stand on but its tonic.
int32_t StepChromatically() {
  gCurrentScale->stepCursor = 0;
  return kChromaticStep;
}

}  // namespace

bool IsDefaultScaleInUse() {
  return gCurrentScale == &gScaleChooser &&
         (gScaleChooser.currentId == kScaleMajor || gScaleChooser.currentId == kScaleMinor);
}

int32_t ScaleStepUp() {
  const int32_t degrees = CurrentDegreeCount();
  if (degrees == 0) return StepChromatically();
  // The cursor may come from a longer table; the remainder keeps it within this one.
  int32_t cursor = gCurrentScale->stepCursor % degrees;
  const int32_t step = gCurrentScale->table[1 + cursor];
  if (++cursor == degrees) {
    cursor = 0;
    ++gScaleOctave;
  }
  gCurrentScale->stepCursor = uint16_t(cursor);
  return step;
}

// The result is a positive distance that the caller subtracts, also when the step is chromatic.
int32_t ScaleStepDown() {
  const int32_t degrees = CurrentDegreeCount();
  if (degrees == 0) return StepChromatically();
  int32_t cursor = gCurrentScale->stepCursor % degrees;
  if (cursor == 0) {
    cursor = degrees;
    --gScaleOctave;
  }
  --cursor;
  gCurrentScale->stepCursor = uint16_t(cursor);
  return gCurrentScale->table[1 + cursor];
}

void LocatePitchInScale(int32_t pitch, int32_t* steps, int32_t* overshoot) {
  const int32_t pitchClass = PitchClassOf(pitch);
  int32_t tone = ScaleTonicOfSignature(gKeyByte);
  gCurrentScale->stepCursor = 0;
  // With the pitch class taken off the division is exact: 61 gives 60 / 12 = 5.
  gScaleOctave = (pitch - pitchClass) / kSemitonesPerOctave;
  // The walk only goes up, so it must start at or below the pitch: for tonic 7 and pitch 60, tone
  // becomes -5 and the octave 4.
  if (tone > pitchClass) {
    tone -= kSemitonesPerOctave;
    --gScaleOctave;
  }
  int32_t count = 0;
  while (tone < pitchClass) {
    const int32_t octaveBefore = gScaleOctave;
    tone += ScaleStepUp();
    // Only a wrap that leaves the walk below the pitch passes an octave.
    if (tone >= pitchClass) gScaleOctave = octaveBefore;
    ++count;
  }
  *steps = count;
  *overshoot = tone - pitchClass;
}

int32_t StepPitchInCurrentScale(int32_t pitch, int32_t count, bool snapToScale) {
  int32_t steps = 0, overshoot = 0;
  LocatePitchInScale(pitch, &steps, &overshoot);
  if (overshoot != 0 && snapToScale) {
    // Stepping back gives the whole gap around the pitch. In C major, 61 has overshoot 1 and gap
    // 2, a tie, so it goes down to 60.
    const int32_t below = ScaleStepDown();
    if (overshoot < below - overshoot) {
      // The cursor was moved to the lower degree to measure the gap and must return to the upper
      // one.
      ScaleStepUp();
      pitch += overshoot;
    } else {
      pitch -= below - overshoot;
    }
  }
  // Without snapping, 61 in C major starts with the cursor on D, so one step up adds 2 and gives
  // 63, still 1 below a degree.
  for (; count > 0; --count) pitch += ScaleStepUp();
  for (; count < 0; ++count) pitch -= ScaleStepDown();
  return pitch;
}
