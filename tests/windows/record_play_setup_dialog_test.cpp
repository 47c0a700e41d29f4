// The Record Play Setup dialog run through the program's dialog machinery,
// answered like a user: OK stores what was typed and chosen, within the
// limits of each value; Cancel leaves every setting as it was.
#include "windows/record_play_setup_dialog.h"

#include <gtest/gtest.h>

#include "commands/quantize.h"
#include "commands/quantize_dialog.h"
#include "editors/wiring.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "midi/recording/recording.h"
#include "model/current_state.h"
#include "platform/win/controls/common_controls.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// Each test puts the record and play settings in a known state, registers a callback that stands
// in for the user, then runs the dialog and compares the global settings with what was typed and
// clicked. The callback must be registered before the run, and the item it returns is the one the
// run is expected to report. The callbacks capture the tests' locals by reference, so checks after
// the run can see what the dialog showed while it was open.
class RecordPlaySetupDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    gCountOffMode = kCountOffNone;
    gCountOffBarsBeforeRecord = 2;
    gCountOffBarsBeforePlay = 1;
    gRecordOptions = 0;
    gInputQuantizeOptions = 0;
    gMaxTakeTracks = 4;
    gEngineEvents = 0;
    gCurrentTrackNumber = 30;
  }
  // The count-off, record and input quantize options keep what a test stored, since SetUp assigns
  // them afresh before the next one.
  void TearDown() override {
    gCurrentTrackNumber = 0;
    gEngineEvents = 0;
    DialogFixture::TearDown();
  }

  // Types into a field as a user would: the field's text is replaced.
  static void Type(HWND dialog, int32_t item, const char* text) { SetDlgItemText(dialog, item, text); }
  // BM_CLICK is sent, not posted, so the dialog has handled the button's notification by the time
  // this returns.
  static void Click(HWND dialog, int32_t item) { SendDlgItemMessage(dialog, item, BM_CLICK, 0, 0); }
};

TEST_F(RecordPlaySetupDialog, OkStoresTheChoicesWithinTheirLimits) {
  std::string shownBars;
  // Starts as the opposite of the expected answer, so the check after the run also fails if the
  // callback never reached the dialog.
  bool countOffShown = true;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kRecordPlaySetupDialog) return 0;
    shownBars = ItemText(dialog, kBarsBeforeRecordItem);
    countOffShown = IsDlgButtonChecked(dialog, kCountOffItem) != 0;
    Type(dialog, kBarsBeforeRecordItem, "99");  // typing a count selects "Count off"
    Type(dialog, kBarsBeforePlayItem, "3");
    Type(dialog, kLoopTracksItem, "12");
    Click(dialog, kSongBuildingItem);
    Click(dialog, kOverdubItem);
    Click(dialog, kAutomationRecordItem);
    // This click also brings up the Quantize dialog, which reaches the same callback; the template
    // check at the top keeps these edits away from it.
    Click(dialog, kInputQuantizeItem);
    return kItemOk;
  });
  EXPECT_EQ(RunRecordPlaySetupDialog(), kItemOk);
  EXPECT_EQ(shownBars, "2");
  EXPECT_FALSE(countOffShown);
  // Nothing above clicks "Count off", so the mode can only come from the typed bar count.
  EXPECT_EQ(gCountOffMode & kCountOffModeMask, kCountOff);
  EXPECT_EQ(gCountOffBarsBeforeRecord, kMostCountOffBars);
  EXPECT_EQ(gCountOffBarsBeforePlay, 3);
  EXPECT_EQ(gMaxTakeTracks, 2);  // track 30 leaves room for two more
  // Loop recording is expected although no click names it, and comparing the whole value rules out
  // further flags.
  EXPECT_EQ(gEngineEvents.load(), kEngineSongBuilding | kEngineLoopRecording);
  EXPECT_EQ(gRecordOptions, kRecordOverdub | kRecordEnablesAutomation);
  EXPECT_EQ(gInputQuantizeOptions, kInputQuantizeOn);
}

// "Input Quantize..." opens the Quantize dialog on the recording's own
// settings: what it stores there leaves the Options menu's alone.
TEST_F(RecordPlaySetupDialog, InputQuantizeSetsTheRecordingsQuantizeOnly) {
  WireEditors();
  const QuantizeSettings edit = gEditQuantizeSettings, input = gInputQuantizeSettings;
  bool quantizeShown = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId == kQuantizeDialog) {
      quantizeShown = true;
      SetDlgItemText(dialog, kQuantizeGridItem, "128");
      SetDlgItemText(dialog, kQuantizeStrengthItem, "60");
      return kItemOk;
    }
    if (templateId != kRecordPlaySetupDialog) return 0;
    Click(dialog, kInputQuantizeItem);
    EXPECT_TRUE(IsDlgButtonChecked(dialog, kInputQuantizeCheckItem));
    return kItemOk;
  });
  EXPECT_EQ(RunRecordPlaySetupDialog(), kItemOk);
  EXPECT_TRUE(quantizeShown);
  EXPECT_EQ(gInputQuantizeSettings.grid, 128);
  EXPECT_EQ(gInputQuantizeSettings.strength, 60);
  EXPECT_EQ(gEditQuantizeSettings.grid, edit.grid);
  EXPECT_EQ(gEditQuantizeSettings.strength, edit.strength);
  EXPECT_EQ(gInputQuantizeOptions, kInputQuantizeOn);
  // SetUp and TearDown leave these settings alone, so without this a later test would start with
  // grid 128 and strength 60. A failed EXPECT does not end the test, so the line is still reached.
  gInputQuantizeSettings = input;
}

TEST_F(RecordPlaySetupDialog, CancelChangesNothing) {
  gCountOffMode = kCountOffWaitForNote;
  gRecordOptions = kRecordOverdub;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kRecordPlaySetupDialog) return 0;
    EXPECT_TRUE(IsDlgButtonChecked(dialog, kWaitForNoteItem));
    EXPECT_TRUE(IsDlgButtonChecked(dialog, kOverdubItem));
    // Differs from the 2 that SetUp stored, so a count kept despite Cancel would show.
    Type(dialog, kBarsBeforeRecordItem, "7");
    Click(dialog, kReplaceItem);
    Click(dialog, kMultipleTakeItem);
    return kItemCancel;
  });
  EXPECT_EQ(RunRecordPlaySetupDialog(), kItemCancel);
  // Compared without the mask, so the mode's other bits must be unchanged too.
  EXPECT_EQ(gCountOffMode, kCountOffWaitForNote);
  EXPECT_EQ(gCountOffBarsBeforeRecord, 2);
  EXPECT_EQ(gRecordOptions, kRecordOverdub);
  EXPECT_EQ(gEngineEvents.load(), 0);
}

TEST_F(RecordPlaySetupDialog, TheArrowsStepTheBarsWithinTheirRange) {
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kRecordPlaySetupDialog) return 0;
    Type(dialog, kBarsBeforeRecordItem, "14");
    const HWND arrows = GetDlgItem(dialog, kBarsArrowsItem);
    NMUPDOWN step{{arrows, uintptr_t(kBarsArrowsItem), UDN_DELTAPOS}, 14, 1};
    // From 14, three steps of 1 would reach 17 if unchecked; the field has to stop at 15.
    for (int32_t i = 0; i < 3; ++i) SendMessage(dialog, WM_NOTIFY, kBarsArrowsItem, LPARAM(&step));
    EXPECT_EQ(ItemText(dialog, kBarsBeforeRecordItem), "15");
    return kItemOk;
  });
  RunRecordPlaySetupDialog();
  EXPECT_EQ(gCountOffBarsBeforeRecord, 15);
}

}  // namespace
