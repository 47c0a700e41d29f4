// Clear, Cut, Paste and Merge Data run again and again over a dense run of
// notes while the clock sends that very run on a thread of its own: each
// pair of commands takes the run out and puts it back, so that the list
// shrinks and grows (and may move) under the clock's position. Built with
// -DKESTEL_TSAN=ON this is the Edit menu's ThreadSanitizer run.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <numeric>
#include <utility>
#include <vector>

#include "commands/edit_commands.h"
#include "model/selection_range.h"
#include "tests/commands/commands_song.h"
#include "tests/midi/playback_transport_fixture.h"

namespace {

constexpr int32_t kPlayTo = kBar5;
// The run of short notes on the notes track; the clock waits at the end of
// the edit window until the edits have overlapped its ticks there.
constexpr int32_t kRunFrom = 2400, kRunUntil = 2800, kRunStep = 4;
constexpr int32_t kEditFrom = kRunFrom, kEditUntil = 2700;
constexpr int32_t kEditsInWindow = 4;

// Edit menu items.
constexpr int16_t kCutItem = 4, kCopyItem = 5, kPasteItem = 7, kClearItem = 8, kMergeDataItem = 17;

void OnRun(int16_t item) {
  SetRangeTicks(kRunFrom, kRunUntil);
  ASSERT_EQ(DoEditMenuCommand(item), noErr);
}

class EditMenuWhilePlaying : public CommandsSong<TransportSong> {
 protected:
  void SetUp() override {
    CommandsSong::SetUp();
    if (HasFatalFailure()) return;
    SetCurrentTrackIndex(kNotesTrack);
    InsertNoteRun(kRunFrom, kRunUntil, kRunStep);
  }
  static std::vector<uint8_t> NotesTrackBytes() { return TrackBytes(kNotesTrack); }
  // The channel-1 note-ons among what port 0 received, by pitch, and its
  // note-offs (a note-off or a note-on of velocity 0) counted.
  static std::map<int, int> NoteOnsByPitch(const std::vector<SentMessage>& sent) {
    std::map<int, int> notes;
    for (const SentMessage& m : sent) {
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] != 0) ++notes[m.bytes[1]];
    }
    return notes;
  }
  static int NoteOffs(const std::vector<SentMessage>& sent) {
    int offs = 0;
    for (const SentMessage& m : sent) {
      if (m.bytes.size() == 3 && (m.bytes[0] == 0x80 || (m.bytes[0] == 0x90 && m.bytes[2] == 0))) ++offs;
    }
    return offs;
  }
  // The channel-1 note-ons outside the run, as (tick, pitch).
  static std::vector<std::pair<int32_t, int>> NoteOnsOutsideTheRun(const std::vector<SentMessage>& sent) {
    std::vector<std::pair<int32_t, int>> notes;
    for (const SentMessage& m : sent) {
      const bool inRun = m.tick >= kRunFrom && m.tick < kRunUntil + kRunStep;
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[2] != 0 && !inRun) notes.emplace_back(m.tick, m.bytes[1]);
    }
    return notes;
  }
};

// Each pair leaves the track as it began. While the song plays, no note is
// sent more often than without the edits (a note cleared as it fell due is
// not sent at all), every note sent is ended, and what lies outside the run
// is sent as it was.
TEST_F(EditMenuWhilePlaying, NoNoteIsSentTwiceOrLeftHangingWhileTheRunIsClearedAndPastedUnderTheClock) {
  const struct Case {
    const char* name;
    int16_t takeOut, putBack;
  } cases[] = {{"Clear, then Paste", kClearItem, kPasteItem}, {"Cut, then Merge Data", kCutItem, kMergeDataItem}};
  const std::vector<uint8_t> before = NotesTrackBytes();
  OnRun(kCopyItem);
  PlayBesideAClockThreadAndStop(1, kPlayTo, [] {});
  const std::vector<SentMessage> uneditedSent = Sent(0);
  const std::map<int, int> unedited = NoteOnsByPitch(uneditedSent);
  const auto outside = NoteOnsOutsideTheRun(uneditedSent);
  ASSERT_EQ(NoteOffs(uneditedSent), std::accumulate(unedited.begin(), unedited.end(), 0,
                                        [](int sum, const std::pair<const int, int>& p) { return sum + p.second; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnRun(c.takeOut);
    ASSERT_NE(NotesTrackBytes(), before);
    OnRun(c.putBack);
    ASSERT_EQ(NotesTrackBytes(), before) << "the pair does not leave the track as it was";
    const int32_t edits = PlayEditingInTheWindow(kEditFrom, kEditUntil, kEditsInWindow, kPlayTo, [&c] {
      OnRun(c.takeOut);
      OnRun(c.putBack);
    }, true);
    EXPECT_GE(edits, kEditsInWindow);
    EXPECT_EQ(NotesTrackBytes(), before);
    const std::vector<SentMessage> sent = Sent(0);
    int ons = 0;
    for (const auto& [pitch, count] : NoteOnsByPitch(sent)) {
      EXPECT_LE(count, unedited.count(pitch) != 0 ? unedited.at(pitch) : 0) << "pitch " << pitch << " sent again";
      ons += count;
    }
    EXPECT_EQ(NoteOffs(sent), ons) << "a note sent was never ended";
    EXPECT_EQ(NoteOnsOutsideTheRun(sent), outside);
    LocateSongPosition(1);
  }
}

}  // namespace
