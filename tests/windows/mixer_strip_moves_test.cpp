// A strip moved to another column: the records close up behind it, the
// tracks follow their outputs, the group links keep table order, and no move is made while
// the song plays or for a place outside the main outputs.
#include "windows/mixer_strip_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model/current_state.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "tests/model/track_song_fixture.h"

namespace {

constexpr int32_t kOutputs = 5;

class MixerStripMoves : public TrackSong {
 protected:
  void SetUp() override {
    MakeSong(kOutputs);
    if (HasFatalFailure()) return;
    MakeOutputs(kOutputs, 1);
    // Track t plays through output t; output i is known by its channel i.
    for (int32_t t = 0; t < kOutputs; ++t) OnOutput(t, t);
  }

  // The outputs in table order, by the channel each started with.
  static std::vector<int32_t> Order() {
    std::vector<int32_t> order;
    for (int32_t i = 0; i < kOutputs; ++i) order.push_back(GetOutputRecord(i)->slotChannel[0]);
    return order;
  }
  // Whether each track still plays through the output it started on.
  std::string TracksFollow() {
    for (int32_t t = 0; t < kOutputs; ++t) {
      const int32_t index = TrackAt(t)->outputs[0] >> 8;
      if (GetOutputRecord(index)->slotChannel[0] != t)
        return "track " + std::to_string(t) + " plays through output " + std::to_string(index);
    }
    return "";
  }
};

TEST_F(MixerStripMoves, TheRecordsCloseUpAndEveryReferenceFollows) {
  struct Case {
    int32_t from, to;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {1, 3, {0, 2, 3, 1, 4}},
      {3, 0, {1, 0, 2, 3, 4}},
      {4, 4, {1, 0, 2, 3, 4}},
      {0, 4, {0, 2, 3, 4, 1}},
      {2, 0, {3, 0, 2, 4, 1}},
  };
  // Outputs 2 and 3 (by channel) form group 4.
  GetOutputRecord(2)->groupNext = 4;
  GetOutputRecord(3)->groupPrevious = 3;
  GetOutputRecord(2)->groupNumber = GetOutputRecord(3)->groupNumber = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    gDocumentDirty = 0;
    ASSERT_TRUE(MoveOutputRecord(c.from, c.to));
    EXPECT_EQ(Order(), c.order);
    EXPECT_EQ(TracksFollow(), "");
    EXPECT_EQ(gCurrentOutputIndex, c.to);
    for (int32_t i = 0; i < kOutputs; ++i)
      EXPECT_EQ((GetOutputRecord(i)->flags & kOutputSelected) != 0, i == c.to) << "selected " << i;
    EXPECT_EQ(gDocumentDirty, c.from != c.to ? 1 : 0);
    // The group's links still join channels 2 and 3, in table order.
    int32_t two = 0, three = 0;
    for (int32_t i = 0; i < kOutputs; ++i) {
      if (GetOutputRecord(i)->slotChannel[0] == 2) two = i;
      if (GetOutputRecord(i)->slotChannel[0] == 3) three = i;
    }
    const int32_t first = std::min(two, three), second = std::max(two, three);
    EXPECT_EQ(GetOutputRecord(first)->groupPrevious, 0);
    EXPECT_EQ(GetOutputRecord(first)->groupNext, second + 1);
    EXPECT_EQ(GetOutputRecord(second)->groupPrevious, first + 1);
    EXPECT_EQ(GetOutputRecord(second)->groupNext, 0);
  }
}

TEST_F(MixerStripMoves, NoMoveWhileTheSongPlaysOrOutsideTheMainOutputs) {
  const std::vector<int32_t> before = Order();
  gPlaying = 1;
  EXPECT_FALSE(MoveOutputRecord(0, 2));
  gPlaying = 0;
  for (const auto& [from, to] : {std::pair{-1, 2}, std::pair{0, kOutputs}, std::pair{kOutputs, 0},
                                 std::pair{0, 255}}) {
    EXPECT_FALSE(MoveOutputRecord(from, to)) << from << " to " << to;
  }
  EXPECT_EQ(Order(), before);
  EXPECT_EQ(TracksFollow(), "");
}

}  // namespace
