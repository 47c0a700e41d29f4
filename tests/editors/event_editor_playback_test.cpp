// Values typed into the Event Editor are what the song plays afterwards:
// on the playback song's notes track a controller's value and a note's
// velocity are typed in place, and the song played from the start sends
// the edited bytes to the track's loopback port, and the old ones no more.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editors/event_field_edit.h"
#include "editors/event_list_rows.h"
#include "model/undo_store.h"
#include "tests/midi/playback_transport_fixture.h"
#include "ui/numeric_entry.h"

namespace {

constexpr int32_t kMaxPeriods = 40000;
// The notes track's rows: two notes at tick 1, a program, then the
// controllers 10 and 7.
constexpr int32_t kFirstNoteRow = 0, kVolumeRow = 4;
constexpr uint8_t kVolumeController = 7, kOldVolume = 80, kNewVolume = 33;
constexpr uint8_t kFirstPitch = 60, kOldVelocity = 100, kNewVelocity = 77;

class EventEditorPlayback : public TransportSong {
 protected:
  void SetUp() override {
    TransportSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    gEventViewFilter = kEventViewAll;
    SetAllControllersShown(true);
    SetCurrentTrackIndex(kNotesTrack);
    InvalidateEventListCache();
  }
  void TearDown() override {
    gNumericEntry = NumericEntryState{};
    DropUndoRecords(1, false);
    for (int32_t slot = 0; slot <= gUndoLevels; ++slot) FreeUndoRecord(UndoSlot(slot));
    TransportSong::TearDown();
  }
  static void Type(int32_t row, int16_t column, int32_t value) {
    ASSERT_TRUE(BeginEventFieldEdit(row, column));
    for (char c : std::to_string(value)) NumericEntryKey(uint8_t(c));
    NumericEntryKey(kCharReturn);
  }
  static bool WasSent(const std::vector<SentMessage>& sent, const std::vector<uint8_t>& bytes) {
    return std::any_of(sent.begin(), sent.end(), [&](const SentMessage& m) { return m.bytes == bytes; });
  }
};

TEST_F(EventEditorPlayback, TheSongPlaysTheEditedBytes) {
  ASSERT_NO_FATAL_FAILURE(Type(kVolumeRow, kColumnValue2, kNewVolume));
  ASSERT_NO_FATAL_FAILURE(Type(kFirstNoteRow, kColumnValue2, kNewVelocity));
  Request(kTransportPlay);
  ASSERT_TRUE(IsMidiClockPlaying());
  RunClockUntilStopped(kMaxPeriods);
  SettleTransport();
  const std::vector<SentMessage> sent = Sent(0);
  const uint8_t controllerStatus = kEventKindController, noteStatus = kEventKindNote;
  EXPECT_TRUE(WasSent(sent, {controllerStatus, kVolumeController, kNewVolume}));
  EXPECT_FALSE(WasSent(sent, {controllerStatus, kVolumeController, kOldVolume}));
  EXPECT_TRUE(WasSent(sent, {noteStatus, kFirstPitch, kNewVelocity}));
  EXPECT_FALSE(WasSent(sent, {noteStatus, kFirstPitch, kOldVelocity}));
}

}  // namespace
