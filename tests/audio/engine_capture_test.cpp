// The engine end to end: songs with audio tracks played through the capture
// device of the tests, their output compared frame by frame with what the
// rules give. The reference calculators are checked first against the
// figures the rules state, since every expectation below rests on them.
#include <gtest/gtest.h>

#include <vector>

#include "tests/audio/engine_references.h"

namespace {

const std::vector<ReferenceTempo> kFixtureTempo = {{1, 120.0}, {3073, 90.0}};

TEST(EngineReferences, TickFramesFollowTheTempoMap) {
  struct Case {
    int32_t tick;
    int64_t frame;
  };
  // 120 BPM: 62.5 frames a tick at 48 kHz; 90 BPM from bar 3: 83 1/3.
  for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 63}, Case{1537, 96000}, Case{3073, 192000},
                        Case{4609, 320000}, Case{6145, 448000}}) {
    EXPECT_EQ(ReferenceTickFrame(c.tick, kFixtureTempo, 384, 48000.0), c.frame) << "tick " << c.tick;
  }
  EXPECT_EQ(ReferenceTickFrame(3073, kFixtureTempo, 384, 44100.0), 176400);
}

TEST(EngineReferences, PanLawAndMasterScale) {
  EXPECT_EQ(ReferencePanGains(0x8000, 64), std::make_pair(0x8000, 0x8000));
  EXPECT_EQ(ReferencePanGains(0x8000, 0), std::make_pair(0x8000, 0));
  EXPECT_EQ(ReferencePanGains(0x8000, 127), std::make_pair(0, 0x8000));
  EXPECT_EQ(ReferencePanGains(0x8000, 96), std::make_pair(16124, 0x8000));
  EXPECT_EQ(ReferenceMasterScale(0x8000, 2048), 0x4000);
  EXPECT_EQ(ReferenceMasterScale(0x8000, 0), 0);
  EXPECT_EQ(ReferenceMasterScale(0x8000, 4096), 0x8000);
}

TEST(EngineReferences, InterpolationAtHalfStep) {
  // The first input frame itself, then the midpoint and the frame for every
  // further input frame.
  const std::vector<double> out = ReferenceInterpolation({10, 20, 30}, 0.5f, 5);
  EXPECT_EQ(out, (std::vector<double>{10, 15, 20, 25, 30}));
}

}  // namespace
