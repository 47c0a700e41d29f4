// The JACK server ending while the Windows audio device is open but plays
// nothing: no error, the device closes, a re-check is set, and a JACK
// client opened afterwards (which lets libjack delete PortAudio's client of
// the old server) costs nothing when the driver is closed and started
// again, which opens the device on the new server.
#include <gtest/gtest.h>

#include "audio/devices/win_audio_driver.h"
#include "platform/status.h"
#include "platform/time.h"
#include "tests/audio/win_audio_jack_fixture.h"
#include "tests/support/wait_until.h"

namespace {

class WinAudioJackIdle : public WinAudioJackFixture {};

TEST_F(WinAudioJackIdle, ServerEndingUnderAnOpenDeviceThatPlaysNothing) {
  ASSERT_EQ(InitSystem(), noErr);
  EXPECT_FALSE(CheckWinAudioDeviceLost());
  server_.Stop();
  ASSERT_TRUE(WaitUntil([] { return CheckWinAudioDeviceLost(); }));
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_FALSE(TransportRequestHas(kTransportStop));
  EXPECT_GE(gDeviceRecheckDeadline.load(), TbTicks() + 470);
  EXPECT_EQ(gWinAudio.deviceCount, -1);
  EXPECT_EQ(gWinAudio.openOutputName[0], '\0');

  // A new server and a client opened on it: libjack drops PortAudio's old
  // client, which nothing calls any more.
  ASSERT_TRUE(server_.Start("kestel-pa-idle-back-"));
  EXPECT_TRUE(JackPortExists("system:playback_1"));
  gWinAudioDriver.CloseDevice();
  EXPECT_EQ(InitSystem(), noErr);
  EXPECT_STREQ(gWinAudio.openOutputName, "system");
}

}  // namespace
