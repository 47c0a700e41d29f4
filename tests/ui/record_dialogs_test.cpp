// The record settings' dialogs, answered like a user: what the items show
// when they open, what OK stores, and that Cancel stores nothing.
#include "ui/record_dialogs.h"

#include <gtest/gtest.h>

#include "midi/clock/transport_state.h"
#include "midi/ports/midi_settings.h"
#include "midi/recording/recording.h"
#include "model/conductor_bars.h"
#include "platform/win/controls/controls.h"
#include "tests/model/track_song_fixture.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/dialog_items.h"
#include "ui/modal_dialogs.h"
#include "ui/wiring.h"

namespace {

// Ticks in a bar of four beats of 384. Song positions count from 1, so bar 2 begins at kBar + 1.
constexpr int32_t kBar = 1536;

// Builds on the song fixture because punch times need bars to convert to and from, and so opens
// the program's resources and the dialog frame itself.
class RecordDialogs : public TrackSong {
 protected:
  static void SetUpTestSuite() {
    WireUi();
    ASSERT_NO_FATAL_FAILURE(OpenProgramResources(&program_, "record_dialogs"));
  }
  static void TearDownTestSuite() { CloseProgramResources(&program_); }
  void SetUp() override {
    MakeSong(2);
    OpenDialogFrame();
  }
  // The settings are globals that outlive a test, so they go back to nothing recorded specially
  // and a punch window from tick 1 to the largest tick.
  void TearDown() override {
    CloseDialogFrame();
    gRecordCriteria = 0;
    gTransportSettings = 0;
    gRecordOptions = 0;
    gPunchInTicks = 1;
    gPunchOutTicks = 0x7FFFFFFF;
    TrackSong::TearDown();
  }
  // Reads the items from first to last, both included.
  static std::vector<int64_t> Numbers(HWND dialog, int32_t first, int32_t last) {
    std::vector<int64_t> values;
    for (int32_t item = first; item <= last; ++item) values.push_back(GetDialogItemInt64(dialog, item));
    return values;
  }

  static inline ResFileRef program_ = -1;
};

TEST_F(RecordDialogs, RecordCriteriaStoresTheKindsOnOkAndKeepsTheRunTimeBits) {
  constexpr int32_t kVideo = 1 << 16;
  for (const int32_t ending : {IDOK, IDCANCEL}) {
    // Three of these bits have a check box. kRecordInsidePunch has none, so it must come through
    // OK untouched.
    const int32_t before = kRecordNotes | kRecordPitchBend | kVideo | kRecordInsidePunch;
    gRecordCriteria = before;
    std::vector<int16_t> shown;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kRecordCriteriaDialog);
      for (int32_t item = 3; item <= 13; ++item) shown.push_back(GetDialogCheck(dialog, item));
      // Each click flips a box: 3 and 13 go off, dropping notes and video, while 5, 11 and 12 go
      // on. Pitch bend, not clicked, stays.
      for (int32_t item : {3, 5, 11, 12, 13}) SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0);
      return ending;
    });
    EditRecordCriteria();
    EXPECT_EQ(shown, (std::vector<int16_t>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    const int32_t chosen = kRecordControllers | kRecordPitchBend | kRecordSysex | kRecordAudio | kRecordInsidePunch;
    EXPECT_EQ(gRecordCriteria.load(), ending == IDOK ? chosen : before) << ending;
  }
}

TEST_F(RecordDialogs, PunchTimesShowBarBeatAndClockAndOkSetsThem) {
  for (const int32_t ending : {IDOK, IDCANCEL}) {
    // Bar 2, beat 1, clock 0: the fields show bar and beat from 1 but the clock from 0.
    gPunchInTicks = kBar + 1;
    gPunchOutTicks = 100;  // before the punch-in: the section's length is shown
    gTransportSettings = 0;
    gRecordOptions = 0;
    std::vector<int64_t> in;
    std::vector<int64_t> out;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      EXPECT_EQ(templateId, kPunchTimesDialog);
      in = Numbers(dialog, 4, 6);
      out = Numbers(dialog, 7, 9);
      EXPECT_EQ(IsDlgButtonChecked(dialog, 11), 1u);  // replace
      // Bar 3, beat 2, clock 10 is two bars, one beat and 10 clocks past tick 1: 3072 + 384 + 10 +
      // 1 = 3467.
      for (const auto& [item, value] : {std::pair{4, 3}, {5, 2}, {6, 10}, {7, 99999}, {8, 1}, {9, 0}}) {
        SetDialogItemInt64(dialog, item, value);
      }
      SendDlgItemMessage(dialog, 10, BM_CLICK, 0, 0);
      SendDlgItemMessage(dialog, 12, BM_CLICK, 0, 0);
      return ending;
    });
    EditPunchTimes();
    EXPECT_EQ(in, (std::vector<int64_t>{2, 1, 0}));
    // 3841 is 1 + 2 * 1536 + 2 * 384, hence bar 3, beat 3, clock 0.
    EXPECT_EQ(out, (std::vector<int64_t>{3, 3, 0}));  // the section ends at tick 3841
    if (ending == IDOK) {
      EXPECT_EQ(gPunchInTicks, 2 * kBar + 384 + 10 + 1);
      EXPECT_EQ(gPunchOutTicks, BarBeatClockToTicks(9998, 0, 0));  // the bar is held to 9,999
      EXPECT_EQ(gTransportSettings, kTransportSettingPunchOn | kTransportSettingStopAtPunchOut);
      EXPECT_TRUE(IsOverdub());
    } else {
      EXPECT_EQ(gPunchInTicks, kBar + 1);
      EXPECT_EQ(gPunchOutTicks, 100);
      EXPECT_EQ(gTransportSettings, 0);
      EXPECT_FALSE(IsOverdub());
    }
  }
}

// The selection is shown in place of the stored punch times, and an OK without edits must store
// exactly the same ticks, so the conversion loses nothing either way.
TEST_F(RecordDialogs, ATimeSelectionIsOfferedAsThePunchWindow) {
  gSelectionStartTick = kBar + 1;
  // 3457 is two bars and one beat past tick 1: bar 3, beat 2, clock 0.
  gSelectionEndTick = 2 * kBar + 385;
  std::vector<int64_t> shown;
  AnswerLiveDialogs([&](int32_t, HWND dialog) {
    shown = Numbers(dialog, 4, 9);
    return IDOK;
  });
  EditPunchTimes();
  EXPECT_EQ(shown, (std::vector<int64_t>{2, 1, 0, 3, 2, 0}));
  EXPECT_EQ(gPunchInTicks, kBar + 1);
  EXPECT_EQ(gPunchOutTicks, 2 * kBar + 385);
}

}  // namespace
