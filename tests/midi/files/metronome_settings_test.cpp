// The metronome's settings: the factory click, the port id kept for a MIDI
// click, the plug-in click and the flags its destination sets.
#include "midi/files/metronome_settings.h"

#include <gtest/gtest.h>

#include "midi/playback/metronome_click.h"
#include "midi/ports/midi_settings.h"
#include "model/document_header.h"
#include "model/outputs_table_records.h"
#include "model/plugins_hooks.h"
#include "model/port_table_records.h"
#include "platform/memory.h"

namespace {

// The click settings and the port table are globals, so the factory click is restored both before
// and after each test, and the table is freed with its count set back to 0.
class MetronomeSettings : public ::testing::Test {
 protected:
  void SetUp() override { SetFactoryClickSettings(); }
  void TearDown() override {
    SetFactoryClickSettings();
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
  // A click on the plug-in uses no MIDI port, so the stored id is 0.
  StoreMetronomePortId();
  EXPECT_EQ(gMetronomePortId, 0);
}

TEST_F(MetronomeSettings, AMidiClickKeepsItsPortsId) {
  gMidiPorts = TbHandleNewZeroed(4 * int32_t(sizeof(MidiPort)));
  ASSERT_NE(gMidiPorts, 0u);
  gMidiPortCount = 4;
  // The other three ids stay 0, so finding 0x1234 shows that entry 2 was read.
  static_cast<MidiPort*>(TbHandleDeref(gMidiPorts))[2].id = 0x1234;
  struct Case {
    uint8_t type, port;
    int16_t id;
    bool onPlugin;
    bool legacy;
  };
  // Type 20 stores no id whichever port it has, but counts as the plug-in only with the plug-in
  // port. Type 5 keeps its port's id and also gets the legacy flag.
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
    // The legacy flag starts as the opposite of what is expected, so the update has to set or
    // clear it each time. The record-only flag must come through unchanged.
    gClickSettings.flags = kClickRecordOnly | (c.legacy ? 0 : kClickLegacyKind);
    StoreMetronomePortId();
    UpdateMetronomeFlags();
    EXPECT_EQ(gMetronomePortId, c.id);
    EXPECT_EQ(IsMetronomeOnPlugin(), c.onPlugin);
    EXPECT_EQ(gClickSettings.flags, uint8_t(kClickRecordOnly | (c.legacy ? kClickLegacyKind : 0)));
  }
}


// The plug-in's first output routed to port 1 of device type 24: the
// metronome takes that destination and finds the main output on it.
OSErr RoutedToDevice24Port1(void*, int32_t output, uint8_t* port, uint8_t* deviceType, uint8_t* third, bool) {
  if (output != 0) return kErrParam;
  *port = 1, *deviceType = 24, *third = 2;
  return noErr;
}

TEST(MetronomeAudioOutput, IsTheMainOutputOnThePluginsDestination) {
  const PluginHostHooks saved = gPluginHost;
  gPluginHost.GetPluginOutputRouting = RoutedToDevice24Port1;
  gOutputsHandle = TbHandleNewZeroed(3 * kOutputChannelSize);
  ASSERT_NE(gOutputsHandle, 0u);
  TakeOutputsPointer();
  // Both outputs have the right device type and differ in port alone, so the search must compare
  // both to arrive at index 1.
  gOutputs[0].slotType[0] = 24, gOutputs[0].slotPort[0] = 0;
  gOutputs[1].slotType[0] = 24, gOutputs[1].slotPort[0] = 1;
  // Just a non-null address to pass as the plug-in; the routing hook above ignores it.
  int dummy = 0;
  EXPECT_EQ(GetMetronomeAudioOutput(&dummy), 1);
  EXPECT_EQ(gMetronomeAudioOutput.deviceType, 24);
  EXPECT_EQ(gMetronomeAudioOutput.port, 1);
  EXPECT_EQ(gMetronomeAudioOutput.routing, 2);
  // Now neither output is on port 1, and the result is -1 instead of an index.
  gOutputs[1].slotPort[0] = 5;
  EXPECT_EQ(GetMetronomeAudioOutput(&dummy), -1);
  TbHandleDispose(gOutputsHandle);
  gOutputsHandle = 0;
  // Called again after the handle is zeroed, so gOutputs does not keep pointing into the freed
  // block.
  TakeOutputsPointer();
  gPluginHost = saved;
  gMetronomeAudioOutput = {0, 0, 0};
}

}  // namespace
