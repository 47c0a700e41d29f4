// The time base of the working resolution.
#include "model/resolution.h"

#include <cstdlib>

#include "core/arithmetic.h"
#include "core/user_feedback.h"
#include "model/conductor_event.h"
#include "model/tempo_table.h"
#include "model/tempo_tables.h"

// Holds the working resolution with the tick lengths derived from it, and converts ticks and
// matches note lengths against them. The initial values fit the default resolution; after
// gDocClocksPerQuarter changes, InitTimeBase must run to bring the derived globals, the tempo
// tables and the note lengths back in step.
int32_t gDocClocksPerQuarter = kDefaultClocksPerQuarter;
int32_t gClocksPerWhole = kDefaultClocksPerQuarter * 4;
int32_t gClocksPerSixteenth = kDefaultClocksPerQuarter / 4;
int16_t gClocksPerSixteenthWord = kDefaultClocksPerQuarter / 4;
int16_t gClocksPerEighth = kDefaultClocksPerQuarter / 2;
int32_t gClocksPerTripletEighth = kDefaultClocksPerQuarter / 3;
int32_t gTicksPerMidiClock = kDefaultClocksPerQuarter / 24;
int32_t gResolutionBefore = 0;
// Weights are parts of a whole note of 960, in falling order, which NearestNoteLengthIndex relies
// on.
const int16_t kNoteLengthWeights[kNoteLengthCount] = {960, 720, 640, 480, 360, 320, 240, 180, 160,
                                                       120, 90,  80,  60,  45,  40,  30,  20,  15};
uint16_t gNoteLengths[kNoteLengthCount];

int32_t InitDefaultMeter() {
  int32_t before = gConductorState.tempo;
  // Zero clocks per beat asks for the default meter; a meter already set is kept.
  if (gConductorState.clocksPerBeat == 0) {
    gClocksPerQuarter = gDocClocksPerQuarter;
    gConductorState.clocksPerBeat = gDocClocksPerQuarter;
    gConductorState.beatsPerBar = 4;
    gConductorState.clocksPerBar = gClocksPerWhole;
  }
  if (gConductorState.tempo < kMinTempo || gConductorState.tempo > kMaxTempo) {
    gConductorState.tempo = kDefaultTempo;
  }
  return before;
}

void InitTimeBase() {
  gUserFeedback.AdvanceBusyCursor();
  int32_t resolution = gDocClocksPerQuarter;
  gClocksPerWhole = resolution * 4;
  gClocksPerSixteenth = resolution / 4;
  gClocksPerSixteenthWord = int16_t(gClocksPerSixteenth);
  gClocksPerEighth = int16_t(resolution / 2);
  gClocksPerTripletEighth = resolution / 3;
  gTicksPerMidiClock = resolution / 24;
  // Must follow the derived globals, because the default bar length is taken from gClocksPerWhole.
  InitDefaultMeter();
  LoadTempoTables();
  FillNoteLengths(gClocksPerWhole);
}

// Ticks count from 1, so the offset from tick 1 is what scales: tick 385 at 384 becomes 384 x 480
// / 384 + 1 = 481 at 480.
int32_t RescaleTick(int32_t tick, int32_t from, int32_t to) {
  if (from <= 0 || to <= 0) return tick;
  // Subtracting 1 from INT32_MIN would overflow.
  int32_t offset = tick == INT32_MIN ? INT32_MIN : tick - 1;
  uint32_t scaled = uint32_t(MulDivRounded(offset, to, from)) + 1u;
  // A negative result reads as a huge unsigned number, so this one test catches it too.
  return scaled >= 0x7FFFFFFFu ? 1 : int32_t(scaled);
}

void FillNoteLengths(int32_t clocksPerWhole) {
  for (int32_t i = 0; i < kNoteLengthCount; ++i) {
    // At 384 clocks per quarter the whole note is 1536, so weight 360 gives 576; fractions are cut
    // off.
    gNoteLengths[i] = uint16_t(int64_t(kNoteLengthWeights[i]) * clocksPerWhole / 960);
  }
}

int32_t NearestNoteLengthIndex(int32_t length) {
  constexpr int32_t kMatched = kNoteLengthCount - 1;  // the sixty-fourth takes no part
  if (length > gNoteLengths[0]) return 0;
  if (length < gNoteLengths[kMatched - 1]) return kMatched;
  // The two lengths around it decide (the checks above keep the walk
  // within the table); a tie goes to the shorter.
  int32_t i = 0;
  while (length < gNoteLengths[i + 1]) ++i;
  // With 768 and 576 around it, length 700 is 68 and 124 away and picks 768; 672 is 96 from both
  // and picks 576.
  return std::abs(length - gNoteLengths[i]) < std::abs(length - gNoteLengths[i + 1]) ? i : i + 1;
}
