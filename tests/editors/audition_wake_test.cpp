// A note heard outside playback wakes the stopped drivers only for the
// outputs the audio engine sounds (soft synths, and any while ReWire devices
// are connected), and never while something stands in the way; the port
// passed in always comes back.
#include "editors/audition_wake.h"

#include <gtest/gtest.h>

#include "audio/devices/device_notification.h"
#include "audio/devices/rewire_mixer.h"
#include "midi/clock/transport_state.h"
#include "model/audio_hooks.h"
#include "model/current_state.h"
#include "model/device_types.h"

namespace {

// The hook lambdas installed by SetUp capture nothing, so what they count has to live at namespace
// scope.
int gEngineStarts = 0, gDriverStarts = 0, gEngineStops = 0;
// What the AudioChannelNodesExist hook reports; starting the engine through the hooks does not
// change it.
bool gEngineRuns = false;

class AuditionWake : public testing::Test {
 protected:
  // The test body calls this again before each row, so the counts start from zero and no row
  // inherits the engine state of the one before.
  void SetUp() override {
    gEngineStarts = gDriverStarts = gEngineStops = 0;
    gEngineRuns = false;
    // Priming is allowed throughout, so a row that expects no wake must be held back by its own
    // inputs.
    gAudioEngine.AudioPrimingAllowed = [] { return true; };
    gAudioEngine.AudioChannelNodesExist = [] { return gEngineRuns; };
    gAudioEngine.StartAudioEngine = [](const PositionRecord*, const PositionRecord*, int32_t, AudioDriverOps*,
                                       int32_t) -> OSErr {
      ++gEngineStarts;
      return 0;
    };
    gAudioEngine.StartActiveDrivers = []() -> OSErr {
      ++gDriverStarts;
      return 0;
    };
    gAudioEngine.StopAudioEngine = [](int32_t, bool) { ++gEngineStops; };
  }
  // Clears the global state a row may have set; the ReWire list matters most, since a device left
  // over would turn the next row's missing device into a connected one.
  void TearDown() override {
    gPlaying = 0;
    gTransportRequest.store(0);
    gDeviceRecheckDeadline.store(0);
    gReWireMixer.devices.clear();
  }
};

// Not zero, so a port that came back as 0 would be noticed.
constexpr int32_t kPort = 7;

struct WakeCase {
  const char* name;
  int32_t deviceType;
  uint8_t playing;
  uint32_t request;
  uint32_t recheckDeadline;
  bool engineRuns;
  bool reWireDevices;
  bool wakes;
};

TEST_F(AuditionWake, DriversWakeOnlyForEngineOutputsWhileNothingStandsInTheWay) {
  const WakeCase cases[] = {
      {"soft synth, stopped", kDeviceTypeSoftSynth, 0, 0, 0, false, false, true},
      {"rewire channel, devices connected", kDeviceTypeRewire, 0, 0, 0, false, true, true},
      {"rewire channel, no device connected", kDeviceTypeRewire, 0, 0, 0, false, false, false},
      {"plain MIDI output", kDeviceTypeMidiPort, 0, 0, 0, false, false, false},
      {"plain MIDI output, devices connected", kDeviceTypeMidiPort, 0, 0, 0, false, true, true},
      {"while playing", kDeviceTypeSoftSynth, 1, 0, 0, false, false, false},
      {"devices connected, while playing", kDeviceTypeRewire, 1, 0, 0, false, true, false},
      {"a parent section drives", kDeviceTypeSoftSynth, 0, kTransportFromParent, 0, false, false, false},
      {"device re-check pending", kDeviceTypeSoftSynth, 0, 0, 1, false, false, false},
      {"engine already runs", kDeviceTypeSoftSynth, 0, 0, 0, true, false, false},
  };
  for (const WakeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Must come before the row's values are stored, because it sets gEngineRuns back to false.
    SetUp();
    gPlaying = c.playing;
    gTransportRequest.store(c.request);
    gDeviceRecheckDeadline.store(c.recheckDeadline);
    gEngineRuns = c.engineRuns;
    if (c.reWireDevices) gReWireMixer.devices.resize(1);
    EXPECT_EQ(MaybeStartPlaybackFollow(kPort, c.deviceType), kPort);
    // Exactly one start of each kind and one stop, or none at all: a second start fails the row
    // just as a missing one does.
    const int expected = c.wakes ? 1 : 0;
    EXPECT_EQ(gEngineStarts, expected);
    EXPECT_EQ(gDriverStarts, expected);
    // The engine is stopped again at once: the devices stay ready, nothing
    // plays.
    EXPECT_EQ(gEngineStops, expected);
    TearDown();
  }
}

}  // namespace
