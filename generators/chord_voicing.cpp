#include "generators/chord_voicing.h"

#include <array>

namespace {
constexpr int32_t kHighestPitch = 127;
// STAND-IN(chords): the chord tables of the preferences and the chord
// chooser come with the chord and scale tables; until then the current
// chord is the major triad in root position.
constexpr std::array<int32_t, 3> kMajorTriad{0, 4, 7};
}  // namespace

int32_t VoiceCurrentChord(int32_t root, uint8_t pitches[kMaxChordNotes]) {
  int32_t count = 0;
  for (int32_t interval : kMajorTriad) {
    const int32_t pitch = root + interval;
    if (pitch >= 0 && pitch <= kHighestPitch && count < kMaxChordNotes) pitches[count++] = uint8_t(pitch);
  }
  return count;
}
