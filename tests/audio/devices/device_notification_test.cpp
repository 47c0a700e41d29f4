/*
 * Feeds device notifications to a client and watches the tick at which it schedules a re-check of
 * the audio device. A notification does no driver work itself: it writes a shared deadline, and
 * CheckAudioDeviceChange later compares that with the clock and closes and opens the driver. The
 * clock is virtual, so a test moves time by exact ticks and then polls. The notifications are
 * called directly through the client's operations, except in the last test, where they arrive from
 * the fake event source on another thread and have to be waited for.
 */
#include "audio/devices/device_notification.h"

#include <gtest/gtest.h>

#include "audio/devices/asio_driver.h"
#include "audio/devices/audio_drivers.h"
#include "audio/devices/driver_record.h"
#include "audiofiles/audio_service.h"
#include "midi/clock/transport_state.h"
#include "model/current_state.h"
#include "model/track_outputs.h"
#include "platform/status.h"
#include "platform/time.h"
#include "tests/support/fake_sound_events.h"
#include "tests/support/wait_until.h"

namespace {

// Rounded up, so that n advances always reach tick n.
constexpr uint64_t kTickMicroseconds = (1000000 + 59) / 60;
constexpr uint32_t kTicksPerSecond = 60;

// Globals, because the driver operations are plain function pointers and have no way back to the
// fixture.
int gCloses = 0;
int gInits = 0;
void CountClose() { ++gCloses; }
OSErr CountInit(const uint8_t*) {
  ++gInits;
  return noErr;
}

// One tick is 1000059 / 60 = 16667 microseconds, so 60 ticks advance 1000020, just past the full
// second. The surplus is a third of a microsecond a tick, far too little here to reach a tick
// early.
void AdvanceTicks(uint32_t ticks) { TimeAdvanceVirtual(uint64_t(ticks) * kTickMicroseconds); }

// The virtual clock at tick 0, nothing pending, a Windows audio device of
// a driver that counts its closes and opens, nothing playing, and the
// notification client fed by a fake event source.
class DeviceNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TimeUseVirtualClock(true);
    gDeviceRecheckDeadline.store(0);
    gCloses = gInits = 0;
    driver_.InitDriver = CountInit;
    driver_.CloseDevice = CountClose;
    InstallTestAudioDriver(&driver_);
    gAudioDeviceType = kDeviceTypeWinAudio;
    gPlaying = 0;
    gJukeboxPlayState = 0;
    gAsio.resetNeeded = 0;
    const SoundEventSource source = events_.Source();
    // Created last: from here on events may arrive on the monitor's thread, and by now the
    // deadline and the clock are set.
    client_ = CreateNotificationClient(&source);
  }
  void TearDown() override {
    // Goes first, so that no late event can set the deadline again after it is cleared below.
    DestroyNotificationClient(client_);
    RemoveTestAudioDriver();
    gDeviceRecheckDeadline.store(0);
    gTransportRequest.store(0);
    gPlaying = 0;
    TimeUseVirtualClock(false);
  }
  // Zero means that no re-check is pending.
  uint32_t Deadline() const { return gDeviceRecheckDeadline.load(); }

  FakeSoundEvents events_;
  AudioDriverOps driver_{};
  CMMNotificationClient* client_ = nullptr;
};

TEST_F(DeviceNotificationTest, AnAddedDeviceAndItsChangesGiveOneRecheckAfterTheLast) {
  ASSERT_NE(client_->enumerator, nullptr);
  client_->ops->OnDeviceAdded(client_, "card1");
  EXPECT_EQ(Deadline(), kDeviceRecheckDelayTicks);
  uint32_t last = 0;
  for (int change = 0; change < 3; ++change) {
    AdvanceTicks(2 * kTicksPerSecond);
    last = TbTicks();
    client_->ops->OnPropertyValueChanged(client_, "card1", 0);
  }
  ASSERT_EQ(last, 6 * kTicksPerSecond);
  EXPECT_EQ(Deadline(), last + kDeviceRecheckDelayTicks);

  // The changes came at ticks 120, 240 and 360, so the re-check is due at 360 plus the delay. The
  // poll one tick before that must do nothing.
  AdvanceTicks(kDeviceRecheckDelayTicks - 1);
  CheckAudioDeviceChange(0);
  // Both counters only go up, so a sum of zero shows that neither operation ran.
  EXPECT_EQ(gCloses + gInits, 0) << "one tick early";
  AdvanceTicks(1);
  CheckAudioDeviceChange(0);
  EXPECT_EQ(gCloses, 1);
  EXPECT_EQ(gInits, 1);
  EXPECT_EQ(Deadline(), 0u);
  EXPECT_EQ(gAsio.resetNeeded, 1);
  EXPECT_NE(gTransportRequest.load() & kTransportStop, 0u);
  AdvanceTicks(kDeviceRecheckDelayTicks);
  CheckAudioDeviceChange(0);
  EXPECT_EQ(gInits, 1) << "one re-check only";
}

// What each notification does to no pending re-check, and to one pending
// at tick 100 (the clock stands at tick 60).
TEST_F(DeviceNotificationTest, EachNotificationSetsPostponesOrLeavesTheDeadline) {
  using Call = void (*)(CMMNotificationClient*);
  struct Case {
    const char* what;
    Call call;
    uint32_t fromNone;     // the deadline when none was pending
    uint32_t fromPending;  // ... when one was pending at 100
  };
  const uint32_t later = 60 + kDeviceRecheckDelayTicks;
  // Three groups show here: added, active and not present start a re-check or postpone it;
  // removed, property, disabled and unplugged only postpone one; a change of default device leaves
  // the deadline as it was.
  const Case cases[] = {
      {"added", [](CMMNotificationClient* c) { c->ops->OnDeviceAdded(c, "d"); }, later, later},
      {"removed", [](CMMNotificationClient* c) { c->ops->OnDeviceRemoved(c, "d"); }, 0, later},
      {"property", [](CMMNotificationClient* c) { c->ops->OnPropertyValueChanged(c, "d", 7); }, 0, later},
      {"default device", [](CMMNotificationClient* c) { c->ops->OnDefaultDeviceChanged(c, 0, 1, "d"); }, 0, 100},
      {"active", [](CMMNotificationClient* c) { c->ops->OnDeviceStateChanged(c, "d", DEVICE_STATE_ACTIVE); }, later,
       later},
      {"not present",
       [](CMMNotificationClient* c) { c->ops->OnDeviceStateChanged(c, "d", DEVICE_STATE_NOTPRESENT); }, later, later},
      {"disabled", [](CMMNotificationClient* c) { c->ops->OnDeviceStateChanged(c, "d", DEVICE_STATE_DISABLED); }, 0,
       later},
      {"unplugged",
       [](CMMNotificationClient* c) { c->ops->OnDeviceStateChanged(c, "d", DEVICE_STATE_UNPLUGGED); }, 0, later},
  };
  AdvanceTicks(60);
  for (const Case& c : cases) {
    gDeviceRecheckDeadline.store(0);
    c.call(client_);
    EXPECT_EQ(Deadline(), c.fromNone) << c.what;
    gDeviceRecheckDeadline.store(100);
    c.call(client_);
    EXPECT_EQ(Deadline(), c.fromPending) << c.what;
  }
}

TEST_F(DeviceNotificationTest, AsioDevicesAreNotRecheckedButTheDeadlineIsCleared) {
  gAudioDeviceType = kDeviceTypeAsio;
  client_->ops->OnDeviceAdded(client_, "card1");
  AdvanceTicks(kDeviceRecheckDelayTicks);
  CheckAudioDeviceChange(0);
  EXPECT_EQ(Deadline(), 0u);
  // The counting driver is still installed, so a re-check would show up here.
  EXPECT_EQ(gCloses + gInits, 0);
  EXPECT_EQ(gAsio.resetNeeded, 0);
}

TEST_F(DeviceNotificationTest, ADueRecheckWaitsForPlaybackUnlessForced) {
  client_->ops->OnDeviceAdded(client_, "card1");
  AdvanceTicks(kDeviceRecheckDelayTicks);
  gPlaying = 1;
  CheckAudioDeviceChange(0);
  EXPECT_EQ(gInits, 0);
  gPlaying = 0;
  gJukeboxPlayState = 1;
  CheckAudioDeviceChange(0);
  EXPECT_EQ(gInits, 0);
  EXPECT_EQ(Deadline(), kDeviceRecheckDelayTicks) << "still due";
  // The jukebox still counts as playing at this call, so it is the argument 1 that lets the
  // re-check through.
  CheckAudioDeviceChange(1);
  gJukeboxPlayState = 0;
  EXPECT_EQ(gInits, 1);
  EXPECT_EQ(Deadline(), 0u);
}

TEST_F(DeviceNotificationTest, ReferencesAreCountedAndOnlyItsInterfacesAnswer) {
  void* object = nullptr;
  EXPECT_EQ(client_->ops->QueryInterface(client_, IID_IMMNotificationClient, &object), S_OK);
  EXPECT_EQ(object, client_);
  EXPECT_EQ(client_->ops->QueryInterface(client_, IID_IUnknown, &object), S_OK);
  // One reference from creation and one from each successful query.
  EXPECT_EQ(client_->refCount.load(), 3u);
  // A refused query adds no reference, and it overwrites the pointer left by the query before.
  EXPECT_EQ(client_->ops->QueryInterface(client_, GUID{1, 2, 3, {4}}, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(client_->ops->AddRef(client_), 4u);
  for (uint32_t left = 3; left >= 1; --left) EXPECT_EQ(client_->ops->Release(client_), left);
  // The last release destroys it (the monitor stopped with it).
  EXPECT_EQ(client_->ops->Release(client_), 0u);
  // TearDown passes this pointer on to be destroyed, so it must not keep the address of the freed
  // client.
  client_ = nullptr;
}

// The udev monitor's events reach the client's operations on its thread.
TEST_F(DeviceNotificationTest, TheSoundDeviceMonitorFeedsTheClient) {
  events_.Push(SoundDeviceEvent::kChanged, "/devices/card1");
  events_.Push(SoundDeviceEvent::kRemoved, "/devices/card1");
  ASSERT_TRUE(WaitUntil([this] { return events_.Empty(); }));
  AdvanceTicks(10);
  events_.Push(SoundDeviceEvent::kAdded, "/devices/card2");
  ASSERT_TRUE(WaitUntil([this] { return Deadline() != 0; }));
  EXPECT_EQ(Deadline(), 10 + kDeviceRecheckDelayTicks) << "changes and removals with none pending set nothing";
  AdvanceTicks(5);
  events_.Push(SoundDeviceEvent::kChanged, "/devices/card2");
  ASSERT_TRUE(WaitUntil([this] { return Deadline() == 15 + kDeviceRecheckDelayTicks; }));
}

}  // namespace
