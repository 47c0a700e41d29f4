// The fixture of the Windows audio driver's JACK tests: a private JACK
// server on the dummy driver (48 kHz, 256 frames, 2 in and 2 out) running
// at each test's start, fresh preferences holding 'BMID' 3024 that names its
// "system" device, and the driver closed again after the test.
#pragma once
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cstring>
#include <string>

#include "audio/devices/audio_drivers.h"
#include "audio/devices/device_notification.h"
#include "audio/devices/driver_record.h"
#include "audio/devices/win_audio_driver.h"
#include "audiofiles/record_files.h"
#include "docs/preferences_resources.h"
#include "midi/clock/transport_state.h"
#include "midi/files/setup_record.h"
#include "platform/files.h"
#include "tests/support/jack_server.h"
#include "tests/support/pascal_text.h"
#include "tests/support/preferences_part.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

constexpr float kJackServerRate = 48000.0f;

// Whether a port of that name exists on the running server.
inline bool JackPortExists(const char* name) {
  jack_client_t* client = jack_client_open("kestel-test-ports", JackNoStartServer, nullptr);
  if (client == nullptr) return false;
  const bool found = jack_port_by_name(client, name) != nullptr;
  jack_client_close(client);
  return found;
}

// Lets the opened device's stream run once through the driver, as a start
// does, so that its output ports exist for a client of the test to connect
// to; "" or what failed.
inline std::string RunStreamUntilOutputPorts() {
  if (gWinAudioDriver.PrepareNodeList(nullptr) != noErr) return "no node list";
  gWinAudioDriver.StartDevice();
  const bool ports = WaitUntil([] { return JackPortExists("Kestel:out_0") && JackPortExists("Kestel:out_1"); });
  gWinAudioDriver.StopDevice(0);
  return ports ? "" : "no output ports";
}

// 'BMID' 3024 naming the JACK device for output and input.
inline void StoreJackSettings(const char* output, const char* input, int16_t bits = 16, uint8_t outputPath32 = 1,
                              uint8_t inputOff = 0) {
  WinAudioSettings stored{};
  stored.hostApiType = kPaHostApiJack;
  stored.outputPath32 = outputPath32;
  stored.bitDepth = bits;
  stored.blockFrames = 256;
  stored.inputOff = inputOff;
  std::strcpy(stored.outputDeviceName, output);
  std::strcpy(stored.inputDeviceName, input);
  ASSERT_EQ(SaveBmidRecord(kWinAudioSettingsId, &stored, sizeof stored, nullptr), noErr);
}

// Monitors the device's inputs as a record set to them does: gAudioInputs
// alone, of this driver, active. What gAudioInputs was before.
inline AudioInputRecord MonitorDeviceInputs() {
  const AudioInputRecord saved = gAudioInputs;
  gAudioInputs.next = nullptr;
  gAudioInputs.deviceType = kDeviceTypeWinAudio;
  gAudioInputs.inputActive = 1;
  gAudioInputs.recordsOutputMix = 0;
  gWinAudioDriver.SetInputMonitoring(&gAudioInputs);
  return saved;
}

class WinAudioJackFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivatePreferencesLocks(); }
  static void TearDownTestSuite() { server_.Stop(); }
  // One server for the tests of a file, started again only after a test
  // stopped it: each test closes the device (and with it PortAudio's
  // client) and leaves nothing on it, and a server's start costs more CPU
  // than most of these tests.
  void SetUp() override {
    if (!PrivateJackServer::Installed()) GTEST_SKIP() << "jackd is not installed";
    if (!server_.running()) ASSERT_TRUE(server_.Start("kestel-pa-"));
    StartFromEmptyPreferences();
    StoreJackSettings("system", "system");
    gAudioSampleRate = 44100.0f;
    gWinAudioDriver.sampleRate = 0.0f;
    gEngineError.store(0);
    ClearTransportRequestBits(kTransportStop);
    gDeviceRecheckDeadline.store(0);
  }
  void TearDown() override {
    CloseWinAudio(false);
    ClosePreferencesResources();
  }

  static OSErr InitSystem() { return InitWinAudioDriver(P("system").data()); }

  static inline PrivateJackServer server_;
};
