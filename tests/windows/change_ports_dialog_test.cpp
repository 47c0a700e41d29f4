// The Change Ports dialog run through the program's dialog machinery over a
// song whose port "A" is gone while "A2" and "B" are here: it shows the
// missing port bracketed with the proposal beside it, leaves the present
// port alone, and OK moves the outputs while Cancel moves nothing.
#include "windows/change_ports_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <cstring>
#include <string>

#include "midi/files/port_changes.h"
#include "model/device_types.h"
#include "model/outputs_table_records.h"
#include "model/port_table_records.h"
#include "platform/memory.h"
#include "tests/support/port_table_entries.h"
#include "tests/ui/dialog_fixture.h"

namespace {

class ChangePortsDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    ports_ = std::make_unique<ScopedPortTable>();
    ASSERT_NE(gMidiPorts, 0u);
    SetPort(0, "[A]", false);
    SetPort(1, "B", true);
    SetPort(2, "A2", true);
    gOutputsHandle = TbHandleNewZeroed(4 * kOutputChannelSize);
    ASSERT_NE(gOutputsHandle, 0u);
    TakeOutputsPointer();
    const uint8_t ports[] = {0, 1, 1};
    for (uint8_t n = 0; n < 3; ++n) {
      OutputChannel* output = GetOutputRecord(n);
      output->slotType[0] = kDeviceTypeMidiPort;
      output->slotPort[0] = ports[n];
      output->slotChannel[0] = n;
      output->slotMask = 1;
      output->name[0] = 4;
      std::memcpy(output->name + 1, "Keys", 4);
    }
  }
  void TearDown() override {
    TbHandleDispose(gOutputsHandle);
    gOutputsHandle = 0;
    TakeOutputsPointer();
    ports_.reset();
    ClearPortChangeRows();
    DialogFixture::TearDown();
  }
  static void SetPort(int32_t index, const char* name, bool present) {
    SetPortTableEntry(index, name, present, uint32_t(0x7000 + index));
  }
  static std::string Name(int32_t output) {
    const OutputChannel* record = GetOutputRecord(output);
    return std::string(reinterpret_cast<const char*>(record->name + 1), record->name[0]);
  }

  // What the dialog shows in its first two rows when it comes up.
  struct Shown {
    std::string old1, new1, old2;
  };
  Shown RunAnswering(int32_t item) {
    Shown shown;
    AnswerLiveDialogs([&](int32_t templateId, HWND dialog) {
      if (templateId != kChangePortsDialog) return 0;
      shown = {ItemText(dialog, kFirstOldPortItem), ItemText(dialog, kFirstNewPortItem),
               ItemText(dialog, kFirstOldPortItem + 1)};
      return item;
    });
    RunChangePortsDialog(1);
    return shown;
  }

 private:
  std::unique_ptr<ScopedPortTable> ports_;
};

TEST_F(ChangePortsDialog, OkMovesTheMissingPortToTheProposalAndRenamesItsOutputs) {
  const Shown shown = RunAnswering(kItemOk);
  EXPECT_EQ(shown.old1, "[A]");
  EXPECT_EQ(shown.new1, "A2");
  EXPECT_EQ(shown.old2, "Off");  // B is here: it is not offered for a change
  EXPECT_EQ(GetOutputRecord(0)->slotPort[0], 2);
  EXPECT_EQ(GetOutputRecord(0)->slotPortId[0], 0x7002);
  EXPECT_EQ(Name(0), "A2-1");
  EXPECT_EQ(GetOutputRecord(1)->slotPort[0], 1);
  EXPECT_EQ(Name(1), "Keys");
  EXPECT_EQ(ExtraDestinationCount(), 0);
}

TEST_F(ChangePortsDialog, CancelMovesNothing) {
  const Shown shown = RunAnswering(kItemCancel);
  EXPECT_EQ(shown.old1, "[A]");
  EXPECT_EQ(GetOutputRecord(0)->slotPort[0], 0);
  EXPECT_EQ(Name(0), "Keys");
  EXPECT_EQ(ExtraDestinationCount(), 0);
}

}  // namespace
