// The JACK server ending under an open Windows audio device, heard by the
// device notifications on their own thread: the re-check is set 480 ticks
// on, before any service pass looks.
#include <gtest/gtest.h>

#include "audio/devices/device_notification.h"
#include "audio/devices/win_audio_driver.h"
#include "platform/status.h"
#include "platform/time.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/fake_sound_events.h"
#include "tests/support/wait_until.h"

namespace {

class DeviceNotificationJack : public WinAudioJackFixture {
 protected:
  void TearDown() override {
    DestroyNotificationClient(client_);
    WinAudioJackFixture::TearDown();
  }
  FakeSoundEvents events_;
  CMMNotificationClient* client_ = nullptr;
};

TEST_F(DeviceNotificationJack, AnEndedServerIsADeviceNoLongerPresent) {
  ASSERT_EQ(InitSystem(), noErr);
  // The monitor's waits end only by a wake: the server's end is heard from
  // JACK's shutdown call, never found by a poll.
  events_.HoldTimeouts();
  const SoundEventSource source = events_.Source();
  client_ = CreateNotificationClient(&source);
  ASSERT_NE(client_->enumerator, nullptr);
  EXPECT_EQ(gDeviceRecheckDeadline.load(), 0u) << "a running server is no news";
  const uint32_t stopped = TbTicks();
  server_.Stop();
  ASSERT_TRUE(WaitUntil([] { return gDeviceRecheckDeadline.load() != 0; }));
  EXPECT_GE(gDeviceRecheckDeadline.load(), stopped + kDeviceRecheckDelayTicks);
  EXPECT_LE(gDeviceRecheckDeadline.load(), TbTicks() + kDeviceRecheckDelayTicks);
  // The service pass then closes the device as it finds it lost.
  ASSERT_TRUE(WaitUntil([] { return CheckWinAudioDeviceLost(); }));
  EXPECT_EQ(events_.WaitsPastTheGuard(), 0);
  // A client opened on a new server lets libjack drop PortAudio's client of
  // the old one, and its thread.
  ASSERT_TRUE(server_.Start("kestel-pa-notify-back-"));
  EXPECT_TRUE(JackPortExists("system:playback_1"));
}

}  // namespace
