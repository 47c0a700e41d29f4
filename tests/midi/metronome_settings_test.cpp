// The metronome's settings: the factory click, the port id kept for a MIDI
// click, the plug-in click and the flags its destination sets.
#include "midi/metronome_settings.h"

#include <gtest/gtest.h>

#include "midi/metronome_click.h"
#include "midi/midi_settings.h"
#include "model/document_header.h"
#include "model/port_table_records.h"
#include "platform/memory.h"

namespace {

// Each case starts from the factory click, changes the global click settings, runs the store and
// update calls, and reads the port id and flags back from globals. Teardown undoes all of it,
// because those globals outlive a test.
class MetronomeSettings : public ::testing::Test {
 protected:
  void SetUp() override { SetFactoryClickSettings(); }
  void TearDown() override {
    SetFactoryClickSettings();
    // Only the second case makes a port table, so the handle may be 0 here; zeroing it after
    // disposal keeps a freed handle out of the next test.
    if (gMidiPorts != 0) TbHandleDispose(gMidiPorts);
    gMidiPorts = 0;
    gMidiPortCount = 0;
    gMetronomePortId = 0;
  }
};

TEST_F(MetronomeSettings, TheFactoryClickPlaysOnThePlugin) {
  EXPECT_EQ(gClickSettings.deviceType, 20);
  EXPECT_EQ(gClickSettings.port, kMetronomePluginPort);
  EXPECT_EQ(gClickSettings.bar.status, 0x90);
  EXPECT_EQ(gClickSettings.bar.note, 75);
  EXPECT_EQ(gClickSettings.bar.duration, 40);
  EXPECT_EQ(gClickSettings.bar.velocity, 127);
  EXPECT_EQ(gClickSettings.beat.note, 85);
  EXPECT_EQ(gClickSettings.beat.velocity, 40);
  EXPECT_TRUE(IsMetronomeOnPlugin());
  StoreMetronomePortId();
  EXPECT_EQ(gMetronomePortId, 0);
}

TEST_F(MetronomeSettings, AMidiClickKeepsItsPortsId) {
  gMidiPorts = TbHandleNewZeroed(4 * int32_t(sizeof(MidiPort)));
  ASSERT_NE(gMidiPorts, 0u);
  gMidiPortCount = 4;
  // The table is zeroed, so port 2 alone has a nonzero id and 0x1234 can only come from its
  // record.
  static_cast<MidiPort*>(TbHandleDeref(gMidiPorts))[2].id = 0x1234;
  struct Case {
    uint8_t type, port;
    int16_t id;
    bool onPlugin;
    bool legacy;
  };
  // Type 20 on port 2 stores no id and isn't on the plug-in either: that takes the plug-in port
  // too.
  const Case cases[] = {
      {22, 2, 0x1234, false, false},
      {20, 2, 0, false, false},
      {20, kMetronomePluginPort, 0, true, false},
      {5, 2, 0x1234, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    gClickSettings.deviceType = c.type;
    gClickSettings.port = c.port;
    // The legacy bit starts opposite to the expected result, so the update must really set or
    // clear it: type 22 starts with it and loses it, type 5 gains it. The record-only bit must
    // survive both ways.
    gClickSettings.flags = kClickRecordOnly | (c.legacy ? 0 : kClickLegacyKind);
    StoreMetronomePortId();
    UpdateMetronomeFlags();
    EXPECT_EQ(gMetronomePortId, c.id);
    EXPECT_EQ(IsMetronomeOnPlugin(), c.onPlugin);
    EXPECT_EQ(gClickSettings.flags, uint8_t(kClickRecordOnly | (c.legacy ? kClickLegacyKind : 0)));
  }
}

}  // namespace
