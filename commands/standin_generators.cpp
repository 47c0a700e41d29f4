// STAND-IN(generators): until the generators offer the scale tables, the
// scale popups offer the chromatic, major and minor scales under the ids
// the scale tables give them.
#include <iterator>
#include <string>

#include "commands/transpose.h"
#include "core/hook_slots.h"
#include "model/scale_choosers.h"

namespace {

struct StandInScale {
  int32_t id;
  const char* name;
  TransposeScale scale;
};
// Each scale gives its number of notes, then their semitones above the tonic; the number must
// match the offsets listed, as 7 does for 0, 2, 4, 5, 7, 9, 11. A row is an index into this table,
// so reordering it renumbers the rows.
const StandInScale kStandInScales[] = {
    {kScaleChromatic, "Chromatic", {kSemitonesPerOctave, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}}},
    {kScaleMajor, "Major", {7, {0, 2, 4, 5, 7, 9, 11}}},
    {kScaleMinor, "Minor", {7, {0, 2, 3, 5, 7, 8, 10}}}};
constexpr auto kStandInCount = int32_t(std::size(kStandInScales));

int32_t StandInScaleCount() { return kStandInCount; }
// Rows run from 0 to 2; any other gives an empty name instead of reading outside the table.
std::string StandInScaleName(int32_t row) {
  return row >= 0 && row < kStandInCount ? kStandInScales[row].name : "";
}
int32_t StandInScaleIdAt(int32_t row) { return row >= 0 && row < kStandInCount ? kStandInScales[row].id : 0; }
// Searches by id, not by row. *out is written only on a match, so an unknown id leaves the
// caller's scale untouched.
bool StandInScaleOfId(int32_t id, TransposeScale* out) {
  for (const StandInScale& s : kStandInScales) {
    if (s.id != id) continue;
    *out = s.scale;
    return true;
  }
  return false;
}

// Generic because the four hooks differ in type, so slot is called with different argument types.
constexpr auto kTransposeScaleSlots = [](auto&& slot) {
  slot("ScaleCount", &TransposeScaleHooks::ScaleCount, StandInScaleCount);
  slot("ScaleName", &TransposeScaleHooks::ScaleName, StandInScaleName);
  slot("ScaleIdAt", &TransposeScaleHooks::ScaleIdAt, StandInScaleIdAt);
  slot("ScaleOfId", &TransposeScaleHooks::ScaleOfId, StandInScaleOfId);
};

}  // namespace

KESTEL_RECORD_OF_STAND_INS(TransposeScaleHooks, gTransposeScales, kTransposeScaleSlots);
