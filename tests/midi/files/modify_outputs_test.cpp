// The Modify Outputs step: the outputs marked for deletion go, every track
// that still uses the table keeps playing to the same destination, and one
// Undo brings the table back.
#include <gtest/gtest.h>

#include <vector>

#include "midi/files/outputs_file.h"
#include "midi/ports/outputs_table.h"
#include "midi/wiring.h"
#include "model/output_channel.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/model/track_song_fixture.h"

namespace {

class ModifyOutputs : public TrackSong {
 protected:
  void SetUp() override {
    WireMidi();
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    MakeSong(4);
    MakeOutputs(4, 1);
    for (int32_t i = 0; i < 4; ++i) OnOutput(i, i);
  }

  // The channel each track plays on through the table; -1 for a track off
  // the table.
  std::vector<int> Channels() {
    std::vector<int> channels;
    for (int32_t i = 0; i < 4; ++i) {
      const Track* track = TrackAt(i);
      const OutputChannel* output = (track->playFlags & kTrackMultiOutput) ? GetOutputRecord(track->outputs[0] >> 8)
                                                                            : nullptr;
      channels.push_back(output != nullptr ? output->slotChannel[0] : -1);
    }
    return channels;
  }
};

TEST_F(ModifyOutputs, DeletedOutputsGoAndTheOtherTracksKeepTheirDestinations) {
  GetOutputRecord(1)->flags |= kOutputMarkedForDeletion;
  ApplyModifiedOutputs();
  EXPECT_EQ(gMainOutputCount, 3);
  // The track on the deleted output leaves the table; the tracks after it
  // keep their own channels and no output is made for them.
  EXPECT_EQ(Channels(), (std::vector<int>{0, -1, 2, 3}));
  EXPECT_EQ(TrackAt(3)->outputs[0] >> 8, 2);

  UndoLastStep();
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ModifyOutputs, NothingMarkedChangesNothing) {
  ApplyModifiedOutputs();
  EXPECT_EQ(gMainOutputCount, 4);
  EXPECT_EQ(Channels(), (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
