// Moving a section block that the MIDI clock thread may be walking: only
// under the engine lock, with the play-chain links repaired.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "midi/engine_counters.h"
#include "midi/engine_lock.h"
#include "midi/midi_clock.h"
#include "midi/playback.h"
#include "midi/play_state.h"
#include "model/section_blocks.h"
#include "tests/model/section_fixture.h"
#include "tests/support/wait_until.h"

namespace {

class SectionResizeTest : public SectionFixture {
 protected:
  void SetUp() override {
    MakeSection(2);
    // A second section of the chain whose next-section link points at slot 0.
    other_ = TbHandleNewZeroed(kSectionHeaderSize);
    gSectionHandles[1] = other_;
    otherBlock_ = static_cast<Section*>(TbHandleLock(other_));
    StoreRunTimePointer(otherBlock_->playChainNext, gCurrentSection);
    StoreRunTimePointer(gCurrentSection->subsectionPlayNext, gCurrentSection);
    // The chain plays the other section first; slot 0 is in play because one
    // of its tracks plays its loop record.
    gPlaying = 1;
    gPlaySectionHandle = other_;
    gPlayChainStart.store(otherBlock_);
    GetTrackByIndex(1)->stateFlags |= kTrackStateLoopPlays;
  }
  void TearDown() override {
    gSyncFlags.store(0);
    gExternalSync.store(0);
    gPlaying = 0;
    gPlaySectionHandle = 0;
    gPlayChainStart.store(nullptr);
    gEngineLock.store(0);
    SectionFixture::TearDown();
  }
  Handle other_ = 0;
  Section* otherBlock_ = nullptr;
};

TEST_F(SectionResizeTest, AcquireSpinLockMakesLimitAttempts) {
  gEngineLock.store(kEngineOwnerTimer);
  EXPECT_EQ(AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, 5), -1);
  EXPECT_EQ(gEngineLock.load(), kEngineOwnerTimer);
  gEngineLock.store(0);
  EXPECT_EQ(AcquireSpinLock(&gEngineLock, kEngineOwnerEdit, 5), 0);
  EXPECT_EQ(gEngineLock.load(), kEngineOwnerEdit);
  ReleaseSpinLock(&gEngineLock);
  EXPECT_EQ(gEngineLock.load(), 0);
}

TEST_F(SectionResizeTest, ResizeWaitsForTheLockThenRepairsTheChain) {
  const int32_t size = TbHandleSize(gCurrentSectionHandle);
  const int32_t grown = size + 4 * 1024 * 1024;  // far past the spare capacity: the block moves
  gEngineLock.store(kEngineOwnerTimer);  // the clock thread holds the lock
  // Once its bounded spin is over the resize resets the transport, which
  // clears the external sync that is set to end with playback.
  gSyncFlags.store(kPlayOptionEndClears);
  gExternalSync.store(1);
  std::atomic<bool> done{false};
  OSErr status = -1;
  std::thread resizer([&] {
    status = ResizeCurrentSection(grown, kResizeInPlayMode);
    done = true;
  });
  // Past the bounded spin, the block must still not have moved or grown:
  // the lock is still held.
  EXPECT_TRUE(WaitUntil([] { return gExternalSync.load() == 0; }, std::chrono::seconds(60)));
  EXPECT_FALSE(done.load());
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), size);
  gEngineLock.store(0);  // the clock thread lets go
  resizer.join();
  ASSERT_EQ(status, noErr);
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), grown);
  EXPECT_EQ(gEngineLock.load(), 0) << "released after the move";
  Section* moved = gCurrentSection;
  EXPECT_EQ(moved, TbHandleDeref(gCurrentSectionHandle));
  EXPECT_EQ(gPlayChainStart.load(), otherBlock_) << "the chain starts again at the section that plays";
  EXPECT_EQ(LoadRunTimePointer(otherBlock_->playChainNext), moved);
  EXPECT_EQ(LoadRunTimePointer(moved->subsectionPlayNext), moved) << "its own link follows it";
  EXPECT_EQ(gCurrentTrack, GetTrackByIndex(0));
}

TEST_F(SectionResizeTest, ResizeOfASectionNotInPlayTakesNoLock) {
  gPlaying = 0;
  gPlaySectionHandle = 0;
  gEngineLock.store(kEngineOwnerTimer);
  const int32_t size = TbHandleSize(gCurrentSectionHandle);
  EXPECT_EQ(ResizeCurrentSection(size + 64, kResizeInPlayMode), noErr);
  EXPECT_EQ(TbHandleSize(gCurrentSectionHandle), size + 64);
  EXPECT_EQ(gEngineLock.load(), kEngineOwnerTimer);
}

}  // namespace
