// Moving a section block that the MIDI clock thread may be walking: only
// under the engine lock, with the play-chain links repaired.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/engine_lock.h"
#include "model/current_state.h"
#include "model/midi_hooks.h"
#include "model/section_blocks.h"
#include "tests/model/section_fixture.h"
#include "tests/support/wait_until.h"

namespace {

// Set when the resize gives up spinning and resets the transport.
std::atomic<bool> gTransportReset{false};
void NoteTransportReset() { gTransportReset.store(true); }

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
    gPlayEngine = savedEngine_;
    gPlaying = 0;
    gPlaySectionHandle = 0;
    gPlayChainStart.store(nullptr);
    gEngineLock.store(0);
    SectionFixture::TearDown();
  }
  Handle other_ = 0;
  Section* otherBlock_ = nullptr;
  PlayEngineHooks savedEngine_ = gPlayEngine;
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
  // Once its bounded spin is over the resize resets the transport.
  gTransportReset.store(false);
  gPlayEngine.ResetTransportState = NoteTransportReset;
  std::atomic<bool> done{false};
  OSErr status = -1;
  std::thread resizer([&] {
    status = ResizeCurrentSection(grown, kResizeInPlayMode);
    done = true;
  });
  // Past the bounded spin, the block must still not have moved or grown:
  // the lock is still held.
  EXPECT_TRUE(WaitUntil([] { return gTransportReset.load(); }, std::chrono::seconds(60)));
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
