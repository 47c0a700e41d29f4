// The output dialogs run through the program's dialog machinery, answered
// like a user: "Make outputs reflect current MIDI setup" over the two
// loopback ports, a row whose values are out of range and whose name is
// too long for its field, the Group Outputs choices remembered, and Cancel.
#include "windows/output_dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "platform/memory.h"
#include "platform/win/backend/beep.h"
#include "platform/win/controls/list_controls.h"
#include "model/undo_exchange.h"
#include "model/undo_store.h"
#include "tests/model/track_song_fixture.h"
#include "tests/support/port_table_entries.h"
#include "tests/ui/dialog_fixture.h"

namespace {

// The one-section song of the model's tests, made here beside the dialogs:
// the dialogs' edits are undoable steps of a song.
struct Song : TrackSong {
  using TrackSong::MakeSong;
  using TrackSong::TearDown;
  // The base is a gtest fixture, whose TestBody is pure virtual; the empty override lets a Song be
  // created as a plain member.
  void TestBody() override {}
};

// Each test starts from two enabled ports and two outputs on port 0, channels 0 and 1, with an
// undo store ready and the beep journal empty.
class OutputDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // Made here rather than with the fixture object, so that the table begins after
    // DialogFixture::SetUp and can be dropped before DialogFixture::TearDown. The entries below
    // need it in place.
    ports_ = std::make_unique<ScopedPortTable>();
    ASSERT_NE(gMidiPorts, 0u);
    SetPortTableEntry(0, "Kestel Loopback 1", true, 0x6200);
    SetPortTableEntry(1, "Kestel Loopback 2", true, 0x6201);
    gOutputsHandle = TbHandleNewZeroed(3 * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    TakeOutputsPointer();
    for (int32_t n = 0; n < 2; ++n) {
      OutputChannel* output = GetOutputRecord(n);
      output->slotType[0] = kDeviceTypeMidiPort;
      // Channels are stored from 0, so output 1 holds 1 and the Define Output dialog shows it as
      // "2". The port stays 0 from the zeroed allocation.
      output->slotChannel[0] = uint8_t(n);
      output->slotMask = 1;
    }
    song_.MakeSong(1);
    ASSERT_EQ(AllocUndoStore(kDefaultUndoLevels), noErr);
    BeepJournalClear();
  }
  void TearDown() override {
    // Taken down in the reverse of the order in SetUp: song, port table, then the dialog fixture.
    song_.TearDown();
    ports_.reset();
    DialogFixture::TearDown();
  }

 private:
  Song song_;
  std::unique_ptr<ScopedPortTable> ports_;
};

TEST_F(OutputDialogs, ReflectingTheMidiSetupGivesSixteenOutputsPerPort) {
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kModifyOutputsDialog) return 0;
    CheckRadioButton(dialog, kAddOutputsItem, kReflectPortsItem, kReflectPortsItem);
    return kItemOk;
  });
  RunModifyOutputsDialog(0);
  // Two ports of 16 channels make 32, not 34: the two outputs from SetUp are replaced, not added
  // to.
  ASSERT_EQ(gMainOutputCount, 32);
  for (int32_t n = 0; n < 32; ++n) {
    const OutputChannel* output = GetOutputRecord(n);
    // For example, output 17 is on port 1 (17 / 16), channel 1 (17 % 16).
    EXPECT_EQ(output->slotPort[0], n / 16) << n;
    EXPECT_EQ(output->slotChannel[0], n % 16) << n;
  }
}

TEST_F(OutputDialogs, ARowOutOfRangeIsClampedWithABeepAndItsNameCutToItsField) {
  std::string shownCount;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kModifyOutputsDialog) return 0;
    // Read before the row is filled in, so this is the count the dialog itself proposes.
    shownCount = ItemText(dialog, kFirstRowCountItem);
    CheckRadioButton(dialog, kAddOutputsItem, kReflectPortsItem, kAddOutputsItem);
    CheckDlgButton(dialog, kFirstRowBoxItem, 1);
    SetDlgItemText(dialog, kFirstRowCountItem, "2");
    SetDlgItemText(dialog, kFirstRowCountItem + 1, "A Very Long Output Name");
    SetDlgItemText(dialog, kFirstRowCountItem + 2, "99");  // the first channel: at most 64
    return kItemOk;
  });
  RunModifyOutputsDialog(0);
  EXPECT_EQ(shownCount, "1");
  ASSERT_EQ(gMainOutputCount, 4);
  // Records 0 and 1 were there before, so 2 is the first of the two added.
  const OutputChannel* made = GetOutputRecord(2);
  // The typed 99 is held at 64, which is 63 counted from 0; its low four bits give 15.
  EXPECT_EQ(made->slotChannel[0], 63 & 15);  // channel 64 on a MIDI port
  // Names are length-prefixed: byte 0 is the length and the characters follow it.
  const std::string name(reinterpret_cast<const char*>(made->name + 1), made->name[0]);
  // The suffix is the stored channel 15 counted from 1.
  EXPECT_EQ(name, "A Very Long-16");  // 15 kept by the row, 12 by the output's own name
  bool clamped = false;
  // One beep of this length anywhere in the journal is enough; others may stand beside it.
  for (const BeepRecord& beep : BeepJournalRead()) clamped = clamped || beep.milliseconds == 2 * 16;
  EXPECT_TRUE(clamped);
}

TEST_F(OutputDialogs, GroupOutputsActsOnTheSelectionAndCancelOnNothing) {
  GetOutputRecord(0)->flags |= kOutputSelected;
  GetOutputRecord(1)->flags |= kOutputSelected;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kGroupOutputsDialog) return 0;
    CheckRadioButton(dialog, kGroupItem, kPolarityItem, kPolarityItem);
    CheckRadioButton(dialog, kPositiveItem, kNegativeItem, kNegativeItem);
    // The same choices as in the next run, but cancelled, so the flag would show if Cancel applied
    // them.
    return kItemCancel;
  });
  RunGroupOutputsDialog();
  EXPECT_FALSE(GetOutputRecord(0)->flags & kOutputFaderNegative);

  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kGroupOutputsDialog) return 0;
    CheckRadioButton(dialog, kGroupItem, kPolarityItem, kPolarityItem);
    CheckRadioButton(dialog, kPositiveItem, kNegativeItem, kNegativeItem);
    return kItemOk;
  });
  RunGroupOutputsDialog();
  EXPECT_TRUE(GetOutputRecord(0)->flags & kOutputFaderNegative);
  EXPECT_TRUE(GetOutputRecord(1)->flags & kOutputFaderNegative);

  bool polarityShown = false;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kGroupOutputsDialog) return 0;
    // Read before the radio buttons are changed, so it sees what the previous OK left behind.
    polarityShown = IsDlgButtonChecked(dialog, kPolarityItem) && IsDlgButtonChecked(dialog, kNegativeItem);
    CheckRadioButton(dialog, kGroupItem, kPolarityItem, kGroupItem);
    return kItemOk;
  });
  RunGroupOutputsDialog();
  EXPECT_TRUE(polarityShown);
  // Group links count outputs from 1: 2 here means record 1, and the 1 below means record 0.
  EXPECT_EQ(GetOutputRecord(0)->groupNext, 2);
  EXPECT_EQ(GetOutputRecord(1)->groupPrevious, 1);
}

}  // namespace

namespace {

TEST_F(OutputDialogs, DefineOutputStoresWhatIsTypedClampedAndUndoesInOneStep) {
  struct Shown {
    std::string program, channel, depth;
    bool aftertouchReset;
  } shown{};
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kDefineOutputDialog) return 0;
    // Gathered before the edits below and checked after the dialog has closed.
    shown = {ItemText(dialog, kOutputProgramItem), ItemText(dialog, kOutputChannelItem),
             ItemText(dialog, kVibratoDepthItem),
             SendDlgItemMessage(dialog, kPlayResetItem, LB_GETSEL, 0, 0) > 0};
    SetDlgItemText(dialog, kOutputNameItem, "Strings and Pads Layer");
    SetDlgItemText(dialog, kOutputChannelItem, "20");
    SetDlgItemText(dialog, kOutputProgramItem, "--");
    SetDlgItemText(dialog, kBendRangeItem, "12");
    CheckDlgButton(dialog, kLockNotesItem, 1);
    SendDlgItemMessage(dialog, kPlayResetItem, LB_SETSEL, 0, 0);
    // Item 0 off and item 3 on turn the shown 0x83 into 0x9A: 0x01 goes, 0x08 and 0x10 come.
    SendDlgItemMessage(dialog, kPlayResetItem, LB_SETSEL, 1, 3);
    CheckDlgButton(dialog, kVibratoItem, 1);
    // With the bend range of 12 typed above, the limit is 12 * 100 = 1200.
    SetDlgItemText(dialog, kVibratoDepthItem, "5000");  // at most 100 cents a semitone of the range
    SetDlgItemText(dialog, kVibratoDeltaItem, "-2000");
    return kItemOk;
  });
  // A program set beforehand gives the undo check a value distinct from the "--" typed in the
  // dialog.
  GetOutputRecord(1)->startProgram = 4;
  EXPECT_EQ(RunDefineOutputDialog(1, false), kItemOk);
  EXPECT_EQ(shown.program, "4");
  EXPECT_EQ(shown.channel, "2");
  EXPECT_EQ(shown.depth, "50");  // an unset depth shows as 50
  EXPECT_TRUE(shown.aftertouchReset);  // an uninitialised reset byte shows as 0x83

  const OutputChannel* output = GetOutputRecord(1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output->name + 1), output->name[0]), "Strings and Pad");
  EXPECT_EQ(output->slotChannel[0], 15);
  EXPECT_EQ(output->startProgram, kNoProgram);
  EXPECT_EQ(output->bendRange, 12);
  EXPECT_TRUE(output->options & kOutputLockNotes);
  EXPECT_EQ(output->playReset, 0x80 | 0x02 | 0x08 | 0x10);
  EXPECT_EQ(output->vibratoDepth, 1200);
  EXPECT_EQ(output->vibratoDelta, -960);

  // A single undo must bring back every field. playReset returns to the stored 0, not to the 0x83
  // the dialog displayed for it.
  UndoLastStep();
  EXPECT_EQ(GetOutputRecord(1)->startProgram, 4);
  EXPECT_EQ(GetOutputRecord(1)->slotChannel[0], 1);
  EXPECT_EQ(GetOutputRecord(1)->playReset, 0);
}

}  // namespace
