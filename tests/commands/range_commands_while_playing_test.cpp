// Range commands run again and again on a playing MIDI track while the
// clock plays it on a thread of its own: Transpose and Velocity rewrite the
// very events the clock is about to send. Each command runs forward and
// back, so the track ends as it began and as many notes are sent as without
// the edits. Built with -DKESTEL_TSAN=ON this is the commands'
// ThreadSanitizer run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "commands/event_walk.h"
#include "commands/transpose.h"
#include "commands/value_commands.h"
#include "core/ui_hooks.h"
#include "model/selection.h"
#include "model/event_list.h"
#include "model/selection_range.h"
#include "model/undo_store.h"
#include "tests/midi/playback_transport_fixture.h"
#include "ui/window_records.h"

namespace {

constexpr int32_t kPlayTo = kBar5;
// A run of short notes on the notes track, and the ticks the edits run in:
// the clock sends the run while the edits rewrite it. The edits stop well
// before the clock's last tick, so that what a last edit held back is sent
// before playback stops.
constexpr int32_t kRunFrom = 2400, kRunUntil = 2800, kRunStep = 4;
constexpr int32_t kEditFrom = 2300, kEditUntil = 2800;

void Transpose(int32_t semitones) { TransposeBySemitones(semitones); }
void AddVelocity(int32_t amount) {
  gVelocitySettings = VelocitySettings{};
  gVelocitySettings.flags = kVelocityAdd;
  gVelocitySettings.addValue = amount;
  RunVelocity();
}

class RangeCommandsWhilePlaying : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    savedFront_ = gUserInterface.GetFrontWindowKind;
    gUserInterface.GetFrontWindowKind = [] { return kKindTracks; };
    InstallTrackFilters();
    gTrackSelection = TrackSelection{};
    SelectTrackRange(kNotesTrack, kNotesTrack);
    SetRangeTicks(1, kPlayTo);
    SetCurrentTrackIndex(kNotesTrack);
    for (int32_t tick = kRunFrom; tick < kRunUntil; tick += kRunStep) {
      const auto record = NoteRecord(tick, 0x90, uint8_t(40 + tick / kRunStep % 40), 64, 2);
      ASSERT_EQ(GrowTrackEvents(int32_t(record.size())), noErr);
      ASSERT_EQ(InsertEventBytes(tick, record.data(), int32_t(record.size())), noErr);
    }
  }
  void TearDown() override {
    gUserInterface.GetFrontWindowKind = savedFront_;
    TransportSong::TearDown();
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    gSelectionStartTick = gSelectionEndTick = 1;
    gVelocitySettings = VelocitySettings{};
  }
  static std::vector<uint8_t> NotesTrackBytes() {
    SetCurrentTrackIndex(kNotesTrack);
    const EventBlock block = CurrentTrackEventBlock();
    return std::vector<uint8_t>(block.start, block.end);
  }
  void PlayAndStop(void (*command)(int32_t), int32_t amount, int32_t* edits) {
    ClearSent();
    PlayBesideAClockThreadAndStop(1, kPlayTo, [&] {
      const int32_t tick = gTickCount.load();
      if (edits == nullptr || tick < kEditFrom || tick >= kEditUntil) return;
      command(amount);
      command(-amount);
      *edits += 2;
    });
  }

 private:
  decltype(gUserInterface.GetFrontWindowKind) savedFront_ = nullptr;
};

TEST_F(RangeCommandsWhilePlaying, EveryNoteIsSentOnceWhileACommandRewritesTheTrackUnderTheClock) {
  const struct Case {
    const char* name;
    void (*command)(int32_t);
    int32_t amount;
  } cases[] = {{"Transpose", Transpose, 12}, {"Velocity", AddVelocity, 10}};
  const std::vector<uint8_t> before = NotesTrackBytes();
  PlayAndStop(nullptr, 0, nullptr);
  const size_t notesSent = NoteOnsSent(0).size();
  ASSERT_GT(notesSent, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forward and back leave the track as it was.
    c.command(c.amount);
    EXPECT_NE(NotesTrackBytes(), before);
    c.command(-c.amount);
    ASSERT_EQ(NotesTrackBytes(), before);
    LocateSongPosition(1);
    int32_t edits = 0;
    PlayAndStop(c.command, c.amount, &edits);
    EXPECT_GT(edits, 0);
    EXPECT_EQ(NoteOnsSent(0).size(), notesSent);
    EXPECT_EQ(NotesTrackBytes(), before);
    LocateSongPosition(1);
  }
}

}  // namespace
