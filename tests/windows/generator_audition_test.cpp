// Auditioning generated parts while the song plays, on the stepped clock
// into the loopback ports: a part chosen plays over the selection round
// and round as the transport's cue; Jam hands over to the next part in the
// last sixteenth of each pass, and leaves its wait when the song stops.
#include "windows/generator_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/message_journal.h"
#include "generators/generator_engine.h"
#include "generators/generator_settings.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/selection_range.h"
#include "platform/memory.h"
#include "tests/generators/hand_made_generation.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kQuarterClocks = 384;
constexpr int32_t kSixteenth = kQuarterClocks / 4;
// The selection: bar 2 of the 4/4 song, where the notes track has no
// notes of its own.
constexpr int32_t kStart = 1 + 4 * kQuarterClocks, kEnd = kStart + 4 * kQuarterClocks;
constexpr uint8_t kNoteOnChannel1 = 0x90;
constexpr uint8_t kPartVelocity = 100;
constexpr uint16_t kPartDuration = 96;

uint8_t PartPitch(int32_t part) { return uint8_t(40 + 5 * part); }

struct Heard {
  int32_t tick;
  int32_t pitch;
  bool operator==(const Heard& o) const { return tick == o.tick && pitch == o.pitch; }
};
std::ostream& operator<<(std::ostream& out, const Heard& h) { return out << "{" << h.tick << " p" << h.pitch << "}"; }

class GeneratorAudition : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    SetCurrentTrackIndex(kNotesTrack);
    savedSettings_ = gGeneratorSettings;
    gGeneratorSettings.flags29 = 0;
    // Part p: a note on each quarter of the selection at its own pitch.
    state_ = HandMadeGeneration(kStart, kEnd, [](int32_t p) {
      std::vector<uint8_t> bytes;
      for (int32_t k = 0; k < 4; ++k) {
        const std::vector<uint8_t> note =
            NoteRecord(kStart + k * kQuarterClocks, kNoteOnChannel1, PartPitch(p), kPartVelocity, kPartDuration);
        bytes.insert(bytes.end(), note.begin(), note.end());
      }
      bytes.resize(bytes.size() + kEventEndRecordSize, 0);
      const Handle list = TbHandleNewZeroed(int32_t(bytes.size()));
      if (list != 0) std::memcpy(TbHandleDeref(list), bytes.data(), bytes.size());
      return list;
    });
    ASSERT_NE(state_, nullptr);
    state_->partCount = kGeneratorParts;
    for (int32_t p = 0; p < kGeneratorParts; ++p) ASSERT_NE(state_->parts[p], 0u);
    gGeneratorTrack = gCurrentTrack->number;
  }
  void TearDown() override {
    if (gPlaying != 0 || PlayProcedureCount() != 0) {
      SetTransportRequestBits(kTransportStop);
      SettleTransport();
    }
    SetJamState(false);
    SetCurrentTrackIndex(kNotesTrack);
    if (gCurrentTrack->generatorState != 0) ResetTrackGenerator(gCurrentTrack->generatorState);
    gGeneratorTrack = kNoGeneratorTrack;
    gGeneratorSettings = savedSettings_;
    gSelectionStartTick = gSelectionEndTick = 1;
    TransportSong::TearDown();
  }

  // What the notes track's channel sounded since the last look, inside the
  // selection.
  static std::vector<Heard> HeardInSelection() {
    std::vector<Heard> heard;
    for (const SentMessage& m : Sent(0))
      if (IsNoteOn(m) && m.bytes[0] == kNoteOnChannel1 && m.tick >= kStart && m.tick < kEnd)
        heard.push_back({m.tick, m.bytes[1]});
    return heard;
  }
  // The part's notes as the description of the parts above gives them.
  static std::vector<Heard> PartNotes(int32_t part) {
    std::vector<Heard> notes;
    for (int32_t k = 0; k < 4; ++k) notes.push_back({kStart + k * kQuarterClocks, PartPitch(part)});
    return notes;
  }
  // Steps the clock to the tick inside the current pass (the cue turns
  // round at the range's end, so the tick is reached once a pass).
  static void RunPassTo(int32_t tick) {
    // The clock merges empty ticks into one sleep; cut it each period so
    // that the pass stops at the tick rather than beyond it.
    for (int32_t guard = 0; gTickCount.load() != tick && IsMidiClockPlaying() && guard < 100000; ++guard) {
      CutClockSleep();
      MmTimerStep(1);
    }
  }

  GeneratorState* state_ = nullptr;
  GeneratorSettings savedSettings_{};
};

// A click on a part's strip with the song stopped makes the selection the
// transport's range and cues it: the part is what sounds there, and a
// click on another part while it plays starts the range again with that
// part.
TEST_F(GeneratorAudition, AChosenPartPlaysOverTheSelectionAsTheCue) {
  ASSERT_EQ(gCueStart.tick, 1);
  PartStripClick(2, 0);
  EXPECT_EQ(gCueStart.tick, kStart);
  EXPECT_EQ(gCueEnd.tick, kEnd);
  ASSERT_TRUE(IsMidiClockPlaying()) << "the click started the cue";
  EXPECT_EQ(gCurrentTrack->eventList, state_->parts[2]);
  RunPassTo(kEnd - 1);
  EXPECT_EQ(HeardInSelection(), PartNotes(2));

  PartStripClick(5, 0);
  ASSERT_TRUE(IsMidiClockPlaying());
  EXPECT_EQ(gCurrentTrack->eventList, state_->parts[5]);
  RunPassTo(kEnd - 1);
  EXPECT_EQ(HeardInSelection(), PartNotes(5));
}

// Jam on: in the last sixteenth of a pass the next part takes over, and
// the next pass plays it; after the eighth part with no selection Jam
// stops with a message instead.
TEST_F(GeneratorAudition, JamPlaysTheNextPartInEachPass) {
  gGeneratorSettings.flags29 |= 0x01;
  PartStripClick(0, 0);
  ASSERT_TRUE(IsMidiClockPlaying());
  ASSERT_TRUE(JamIsOn());
  for (int32_t part = 0; part < 3; ++part) {
    // Two sixteenths before the end the idle pass waits on; in the last one
    // it switches.
    RunPassTo(kEnd - 2 * kSixteenth - 1);
    JamIdle();
    EXPECT_EQ(state_->currentPart, part) << "too early to switch";
    RunPassTo(kEnd - kSixteenth + 1);
    JamIdle();
    EXPECT_EQ(state_->currentPart, part + 1);
    EXPECT_EQ(HeardInSelection(), PartNotes(part)) << "pass " << part;
    ServicePass();
    ASSERT_TRUE(IsMidiClockPlaying()) << "the cue goes on";
  }
  RunPassTo(kEnd - 1);
  EXPECT_EQ(HeardInSelection(), PartNotes(3));
}

// After the eighth part Jam makes a new set from the selection; with the
// selection emptied meanwhile it stops instead and says why, the song
// playing on.
TEST_F(GeneratorAudition, AfterTheEighthPartWithNothingSelectedJamStops) {
  gGeneratorSettings.flags29 |= 0x01;
  PartStripClick(kGeneratorParts - 1, 0);
  ASSERT_TRUE(IsMidiClockPlaying());
  gSelectionEndTick = gSelectionStartTick;
  RunPassTo(kEnd - kSixteenth + 1);
  MessageJournalClear();
  JamIdle();
  EXPECT_FALSE(JamIsOn());
  EXPECT_EQ(state_->currentPart, kGeneratorParts - 1);
  const auto journal = MessageJournalEntries();
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back().text, "Nothing Selected!");
  EXPECT_TRUE(IsMidiClockPlaying());
}

// The idle pass waits for the last sixteenth while the song plays; when the
// song stops meanwhile it leaves the wait, and nothing switches.
TEST_F(GeneratorAudition, JamLeavesItsWaitWhenTheSongStops) {
  gGeneratorSettings.flags29 |= 0x01;
  PartStripClick(1, 0);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunPassTo(kEnd - 2 * kSixteenth + 1);
  StopMidiClock();
  ASSERT_FALSE(IsMidiClockPlaying());
  JamIdle();
  EXPECT_EQ(state_->currentPart, 1);
}

}  // namespace
