// A track's subsection plays only while the track sounds: muting the track
// (or soloing another) while the subsection runs silences the rest of it at
// once, and the subsection's notes after that point are not sent; undone,
// it sounds again. Played on the stepped clock to the loopback ports.
#include <gtest/gtest.h>

#include <vector>

#include "editors/track_toggles.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "model/current_state.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "platform/memory.h"
#include "tests/midi/playback_fixture.h"

namespace {

// The subsection's own track: a note at its tick 1 and one at its tick
// 100, both inside the subsection's length; it starts at song tick 769.
constexpr int32_t kSubsectionStart = 769, kLaterNote = 100;
constexpr uint8_t kSubsectionNoteOn = 0x94;

class TrackSilencing : public PlaybackSong {
 protected:
  void SetUp() override {
    PlaybackSong::SetUp();
    if (HasFatalFailure()) return;
    Track* sub = SectionFirstTrack(Subsection());
    std::vector<uint8_t> bytes;
    for (const auto& r : {NoteRecord(1, kSubsectionNoteOn, 80, 100, 5),
                          NoteRecord(kLaterNote, kSubsectionNoteOn, 82, 100, 5)})
      bytes.insert(bytes.end(), r.begin(), r.end());
    bytes.insert(bytes.end(), size_t(kEventEndRecordSize), 0);
    TbHandleDispose(sub->eventList);
    Handle list = 0;
    ASSERT_EQ(TbHandleFromBytes(bytes.data(), &list, int32_t(bytes.size())), noErr);
    sub->eventList = list;
    sub->eventBytes = int32_t(bytes.size());
  }
  static Section* Subsection() {
    return static_cast<Section*>(TbHandleDeref(TrackSubsectionRef(GetTrackByIndex(kSubsectionTrack), 0)->section));
  }
  // The subsection's note-ons that reached port 1, by pitch.
  static std::vector<int32_t> SubsectionPitches() {
    std::vector<int32_t> pitches;
    for (const SentMessage& m : ChannelMessages(Sent(1)))
      if (m.bytes[0] == kSubsectionNoteOn && m.bytes[2] != 0) pitches.push_back(m.bytes[1]);
    return pitches;
  }
  // Plays into the subsection past its first note, changes the tracks as
  // asked, plays on past its second note and gives the pitches sent.
  std::vector<int32_t> PlayWith(void (*change)()) {
    PrepareSchedulerAt(760);
    RunTicks(20);
    if (change != nullptr) change();
    RunTicks(kLaterNote + 10);
    FlushChainNoteOffs();
    return SubsectionPitches();
  }
};

TEST_F(TrackSilencing, ARunningSubsectionSoundsWhileItsTrackSounds) {
  EXPECT_EQ(PlayWith(nullptr), (std::vector<int32_t>{80, 82}));
  EXPECT_NE(Subsection()->sectionFlags & kChainSectionSounds, 0);
}

TEST_F(TrackSilencing, MutingTheTrackSilencesItsRunningSubsectionAtOnce) {
  EXPECT_EQ(PlayWith([] {
              SetCurrentTrackIndex(kSubsectionTrack);
              ToggleTrackMute();
            }),
            (std::vector<int32_t>{80}));
  EXPECT_EQ(Subsection()->sectionFlags & kChainSectionSounds, 0);
  // Unmuted, it sounds again.
  SetCurrentTrackIndex(kSubsectionTrack);
  ToggleTrackMute();
  EXPECT_NE(Subsection()->sectionFlags & kChainSectionSounds, 0);
}

TEST_F(TrackSilencing, SoloingAnotherTrackSilencesTheSubsectionToo) {
  EXPECT_EQ(PlayWith([] {
              SetCurrentTrackIndex(kNotesTrack);
              ToggleTrackSolo(false);
            }),
            (std::vector<int32_t>{80}));
  SetCurrentTrackIndex(kNotesTrack);
  ToggleTrackSolo(false);
  EXPECT_NE(Subsection()->sectionFlags & kChainSectionSounds, 0);
}

}  // namespace
