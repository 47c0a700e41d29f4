// The Layers dialog: a MIDI output's eight layers chosen and typed, each
// change applied at once with the output's send routines rebuilt, the
// channels kept within 1..16, the name on OK, Cancel giving the output back
// as it was, and no dialog for an output on an audio device.
#include "windows/mixer_layers_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "model/device_types.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "platform/memory.h"
#include "platform/win/controls/list_controls.h"
#include "platform/win/dialogs/dialog.h"
#include "platform/win/manager/window.h"
#include "tests/support/dialog_answers.h"
#include "tests/support/port_table_entries.h"
#include "tests/ui/dialog_fixture.h"
#include "windows/destination_popup.h"

namespace {

// Runs the dialog on output 0 of a small outputs table: one layer in use, on MIDI port 0, with two
// ports to choose from. Each test scripts its answers before calling ShowLayersDialog, then reads
// the output record to see what stayed.
class LayersDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    ports_ = std::make_unique<ScopedPortTable>();
    SetPortTableEntry(0, "Piano", true, 0x7000);
    SetPortTableEntry(1, "Strings", true, 0x7001);
    gOutputsHandle = TbHandleNewZeroed(2 * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    // Has to follow the change of gOutputsHandle and come before the first GetOutputRecord;
    // TearDown repeats it after zeroing the handle, so no pointer into the disposed table is kept.
    TakeOutputsPointer();
    OutputChannel* output = GetOutputRecord(0);
    output->flags = kOutputMadeByInit;
    // Bit n stands for layer n: 0x01 is the first layer alone, 0x03 the first two, 0x05 the first
    // and third.
    output->slotMask = 0x01;
    output->slotType[0] = kDeviceTypeMidiPort;
    output->slotPort[0] = 0;
    // Channels are stored from 0 and shown from 1, so this 3 appears in the dialog as "4".
    output->slotChannel[0] = 3;
    // The name carries its length in byte 0 and its characters after it, without a terminator.
    output->name[0] = 4;
    std::memcpy(output->name + 1, "Keys", 4);
    gCurrentOutputIndex = 0;
    gDocumentDirty = 0;
  }
  void TearDown() override {
    TbHandleDispose(gOutputsHandle);
    gOutputsHandle = 0;
    TakeOutputsPointer();
    ports_.reset();
    DialogFixture::TearDown();
  }

  // Selects the pair, then sends the selection notice by hand so that the dialog applies it. A
  // failed ASSERT leaves only this helper; the calling answer goes on.
  static void ChoosePort(HWND dialog, int32_t layer, uint8_t type, uint8_t port) {
    const int32_t item = kFirstLayerPortItem + layer;
    ASSERT_TRUE(SelectDestinationComboPair(dialog, item, type, port));
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, CBN_SELCHANGE), LPARAM(GetDlgItem(dialog, item)));
  }
  // Sets the whole text before sending the change notice, so "17" is not handled as a 1 followed
  // by a 7.
  static void TypeChannel(HWND dialog, int32_t layer, const char* text) {
    const int32_t item = kFirstLayerChannelItem + layer;
    SetDlgItemText(dialog, item, text);
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(item, EN_CHANGE), LPARAM(GetDlgItem(dialog, item)));
  }

 private:
  std::unique_ptr<ScopedPortTable> ports_;
};

// What the dialog shows is copied into `shown` while it is open, since its items can't be read
// after ShowLayersDialog returns.
TEST_F(LayersDialog, LayersChosenAndTypedApplyAtOnceAndTheNameOnOk) {
  struct Shown {
    std::string name, channel1, typedZero, typedSeventeen;
    uint8_t maskWhileOpen = 0;
    uint32_t secondRoutineWhileOpen = 0;
  } shown;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kLayersDialog) return 0;
    shown.name = ItemText(dialog, kLayerNameItem);
    shown.channel1 = ItemText(dialog, kFirstLayerChannelItem);
    ChoosePort(dialog, 1, kDeviceTypeMidiPort, 1);
    // Both ends of the range: "0" becomes "1", stored as 0, and "17" becomes "16", stored as 15.
    TypeChannel(dialog, 1, "0");
    TypeChannel(dialog, 0, "17");
    shown.typedZero = ItemText(dialog, kFirstLayerChannelItem + 1);
    shown.typedSeventeen = ItemText(dialog, kFirstLayerChannelItem);
    shown.maskWhileOpen = GetOutputRecord(0)->slotMask;
    shown.secondRoutineWhileOpen = GetOutputRecord(0)->slotRoutine[1];
    SetDlgItemText(dialog, kLayerNameItem, "Strings and Brass");
    return kItemOk;
  });
  EXPECT_EQ(ShowLayersDialog(), 0);
  EXPECT_EQ(shown.name, "Keys");
  EXPECT_EQ(shown.channel1, "4");
  EXPECT_EQ(shown.typedZero, "1");
  EXPECT_EQ(shown.typedSeventeen, "16");
  EXPECT_EQ(shown.maskWhileOpen, 0x03) << "the second layer applies while the dialog is open";
  EXPECT_NE(shown.secondRoutineWhileOpen, 0u) << "the second layer has its send routine";
  const OutputChannel* output = GetOutputRecord(0);
  EXPECT_EQ(output->slotMask, 0x03);
  EXPECT_EQ(output->slotType[1], kDeviceTypeMidiPort);
  EXPECT_EQ(output->slotPort[1], 1);
  EXPECT_EQ(output->slotChannel[1], 0);
  EXPECT_EQ(output->slotChannel[0], 15);
  // The 17 characters typed are cut to 15.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(output->name + 1), output->name[0]), "Strings and Bra");
  EXPECT_EQ(gDocumentDirty, 1);
}

TEST_F(LayersDialog, CancelGivesTheOutputBackAsItWas) {
  // A copy by value, because the dialog's changes go straight into the live record.
  const OutputChannel before = *GetOutputRecord(0);
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kLayersDialog) return 0;
    ChoosePort(dialog, 0, kDeviceTypeMidiPort, 1);
    ChoosePort(dialog, 2, kDeviceTypeMidiPort, 0);
    TypeChannel(dialog, 0, "9");
    SetDlgItemText(dialog, kLayerNameItem, "Other");
    return kItemCancel;
  });
  EXPECT_EQ(ShowLayersDialog(), 0);
  const OutputChannel* output = GetOutputRecord(0);
  EXPECT_EQ(output->slotMask, before.slotMask);
  EXPECT_EQ(output->slotPort[0], 0);
  EXPECT_EQ(output->slotChannel[0], 3);
  // Compares the whole name field, including the bytes past its length.
  EXPECT_EQ(std::memcmp(output->name, before.name, sizeof before.name), 0);
  EXPECT_EQ(gDocumentDirty, 0);
}

TEST_F(LayersDialog, ALayerSetOffLeavesTheOutput) {
  GetOutputRecord(0)->slotMask = 0x05;
  GetOutputRecord(0)->slotType[2] = kDeviceTypeMidiPort;
  AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
    if (templateId != kLayersDialog) return 0;
    // Clears bit 2 of the mask: 0x05 becomes 0x01, with the first layer untouched.
    ChoosePort(dialog, 2, kDeviceTypeOff, 0);
    return kItemOk;
  });
  EXPECT_EQ(ShowLayersDialog(), 0);
  EXPECT_EQ(GetOutputRecord(0)->slotMask, 0x01);
}

TEST_F(LayersDialog, AnOutputOfAPlugInInstrumentOrReWireHasNoLayers) {
  bool opened = false;
  // Catches a dialog of any template, and answers Cancel so that one opened by mistake closes and
  // the test can fail at the end.
  AnswerLiveDialogs([&](int32_t, HWND) {
    opened = true;
    return kItemCancel;
  });
  for (uint8_t type : {kDeviceTypeSoftSynth, kDeviceTypeRewire}) {
    GetOutputRecord(0)->slotType[0] = type;
    EXPECT_EQ(ShowLayersDialog(), kLayersNotShown) << int(type);
  }
  EXPECT_FALSE(opened);
}

}  // namespace
