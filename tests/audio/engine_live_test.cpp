// The engine while its device thread renders: audio tracks edited through
// the undo bracket as the song plays, a device that stops calling back in
// the middle of an edit, start and stop over and over, a song with one more
// track than the node limit, and a file that goes away under a playing
// song. Every test here runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "audio/graph/channel_node.h"
#include "audio/streams/region_stream.h"
#include "core/message_journal.h"
#include "tests/audio/engine_song.h"
#include "tests/support/wait_until.h"

namespace {

class EngineLive : public EngineSong {
 protected:
  static int64_t Captured() { return gCaptureDevice.capturedFrames.load(std::memory_order_acquire); }
  static bool CaptureReaches(int64_t frames) {
    return WaitUntil([&] { return Captured() >= frames || gEngineError.load() != 0; }, std::chrono::seconds(30)) &&
           Captured() >= frames;
  }
  // True when every frame of the pair in [from, to) is silent.
  static bool PairSilent(int32_t pair, int64_t from, int64_t to) {
    for (int64_t i = from; i < to; ++i) {
      if (CapturedSample(pair, i, 0) != 0.0f || CapturedSample(pair, i, 1) != 0.0f) return false;
    }
    return true;
  }
  static int32_t JournalCount(const std::string& start) {
    int32_t n = 0;
    for (const JournalEntry& e : MessageJournalEntries()) n += e.text.rfind(start, 0) == 0 ? 1 : 0;
    return n;
  }
};

// A region silenced and an automation list replaced while the capture
// thread renders: the capture follows each edit within two halves.
TEST_F(EngineLive, EditsWhilePlayingReachTheCaptureWithinTwoHalves) {
  InstallCapture(256, 32, true);
  gCaptureDevice.blockPeriod = std::chrono::microseconds(300);
  PlayFromStart();
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
  ASSERT_TRUE(CaptureReaches(24000)) << "the device did not render";
  AudioChannelNode* c = NodeOfTrack(kTrackC);
  AudioChannelNode* b = NodeOfTrack(kTrackB);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_FALSE(PairSilent(kTrackC, 0, 24000)) << "C did not sound before the edit";

  // C's one region silenced.
  EditTrack(kTrackC, [] {
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    auto* region = static_cast<AudioRegion*>(TbHandleDeref(channel->regions));
    region->flags |= kRegionSilenced;
  });
  const int64_t cEdited = Captured();
  const int64_t cFollows = cEdited + 2 * int64_t(c->halfFrames);
  // B's automation list replaced by one that takes its level to 0 half a
  // half ahead of where the capture stands; the old list stays alive, as
  // the undo store keeps it.
  Handle replaced = 0;
  const uint32_t muteAt = uint32_t(Captured() + b->halfFrames / 2);
  EditTrack(kTrackB, [&replaced, muteAt] {
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    AutomationEvent mute{};
    mute.time = muteAt;
    mute.volume = 0;
    mute.kind = kAutomationVolume;
    // The record is packed: its handle is read and written as a field.
    replaced = channel->automation;
    channel->automation = MakeAutomation({mute});
  });
  const int64_t bEdited = Captured();
  const int64_t bFollows = std::max<int64_t>(muteAt, bEdited + 2 * int64_t(b->halfFrames));
  const int64_t until = std::max(cFollows, bFollows) + 48000;
  ASSERT_LT(until, kSongFrames) << "the halves are too long for the song";
  ASSERT_TRUE(CaptureReaches(until)) << "the device stopped rendering after the edits";
  EXPECT_EQ(gEngineError.load(), 0);
  EXPECT_TRUE(PairSilent(kTrackC, cFollows, until)) << "C still sounds two halves after its region was silenced";
  EXPECT_TRUE(PairSilent(kTrackB, bFollows, until)) << "B still sounds two halves after its level went to 0";
  EXPECT_FALSE(PairSilent(kTrackD, cEdited, until)) << "D, which no edit touched, went silent";
  StopPlaying();
  if (replaced != 0) TbHandleDispose(replaced);
}

// A device that stops calling back in the middle of a run: an edit of a
// playing track ends within its bound, with a status, instead of freezing
// the user interface.
TEST_F(EngineLive, EditEndsWithinItsBoundWhenTheDeviceStopsCallingBack) {
  InstallCapture(256, 32, true);
  PlayFromStart();
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
  ASSERT_TRUE(CaptureReaches(12000)) << "the device did not render";
  ASSERT_FALSE(PairSilent(kTrackC, 0, 12000)) << "C did not sound before the device stalled";
  gCaptureDevice.stalled.store(true);
  ASSERT_TRUE(WaitUntil([] { return !gCaptureDevice.inBlock.load(); }));
  const auto started = std::chrono::steady_clock::now();
  EditTrack(kTrackC, [] {
    auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
    static_cast<AudioRegion*>(TbHandleDeref(channel->regions))->flags |= kRegionSilenced;
  });
  const auto took = std::chrono::steady_clock::now() - started;
  // The waits are bounded in platform ticks: 30 for stream states, 40 per
  // node; a second is far beyond either.
  EXPECT_LT(took, std::chrono::seconds(3)) << "the edit waited "
                                           << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                                           << " ms on a device that no longer calls back";
  gCaptureDevice.stalled.store(false);
  StopPlaying();
}

// 200 starts and stops while the device thread renders: no leak, no race,
// nothing freed under a block, no error. The halves are 16 blocks long:
// each start allocates, zero-fills and locks every node's two halves, which
// at the default size took most of the test's time (under ThreadSanitizer
// above all) without reaching more of the start and the stop; short halves
// also keep the disk worker refilling while the device renders and the stop
// comes.
TEST_F(EngineLive, StartAndStopTwoHundredTimesWhileRendering) {
  const int32_t savedHalfBytes = gPlaybackBufferBytes;
  gPlaybackBufferBytes = 16 * 1024;
  struct Restore {
    int32_t bytes;
    ~Restore() { gPlaybackBufferBytes = bytes; }
  } restore{savedHalfBytes};
  InstallCapture(256, 32, true, 2.0);
  gCaptureDevice.blockPeriod = std::chrono::microseconds(200);
  for (int32_t cycle = 0; cycle < 200; ++cycle) {
    const int64_t before = gCaptureDevice.deviceBlocks.load();
    PlayFromStart();
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "cycle " << cycle << ": no node on the capture device";
    ASSERT_TRUE(WaitUntil([&] { return gCaptureDevice.deviceBlocks.load() >= before + 3; }))
        << "cycle " << cycle << ": the device did not render";
    StopPlaying();
    ASSERT_FALSE(gCaptureDevice.thread.joinable()) << "cycle " << cycle << ": the device still runs after the stop";
    ASSERT_EQ(gEngineError.load(), 0) << "cycle " << cycle;
  }
  // The device renders some 27 times faster than real time: on a loaded
  // machine (a sanitizer build beside other tests) a half or a clock step
  // may now and then miss its deadline, which the engine rightly reports
  // with the disk's message. Any other message, or that one in more than a
  // few of the runs, is the start's or the stop's.
  constexpr int32_t kDeadlinesALoadedMachineMisses = 3;
  const std::string tooSlow = "Hard Disk too slow for playback.";
  EXPECT_LE(JournalCount(tooSlow), kDeadlinesALoadedMachineMisses);
  for (const JournalEntry& entry : MessageJournalEntries())
    EXPECT_EQ(entry.text.rfind(tooSlow, 0), 0u) << "a message was shown: " << entry.text;
}

// One more audio track than the node limit: error 116 is shown once and the
// tracks that got nodes play as they should.
TEST_F(EngineLive, OneTrackBeyondTheNodeLimitIsReportedOnce) {
  const int32_t savedLimit = gTrackNodeLimit;
  gTrackNodeLimit = kEngineTrackCount - 1;
  InstallCapture(256, 32, false);
  PlayFromStart();
  StepCaptureBlocks(200);
  const int32_t nodes = gTrackNodeCount;
  const int64_t captured = Captured();
  StopPlaying();
  gTrackNodeLimit = savedLimit;
  EXPECT_EQ(JournalCount("Maximum number of audio tracks/outputs exceeded."), 1)
      << "error 116 must be shown exactly once";
  EXPECT_EQ(nodes, kEngineTrackCount - 1);
  ASSERT_GE(captured, 24000) << "the tracks that fit did not play";
  // C and D fit: they play the sine and the square wave (past the first
  // blocks, which the song test judges).
  for (int64_t frame : {1000, 1010, 20000}) {
    EXPECT_NEAR(CapturedSample(kTrackC, frame, 0), TrackCSample(frame) / 2, 1e-6) << "frame " << frame;
    EXPECT_NEAR(CapturedSample(kTrackD, frame, 0), (int32_t(TrackDSample(frame)) - 128) / 128.0 / 2, 1e-6)
        << "frame " << frame;
  }
}

// A file taken away under a playing song (cut to its header, then removed):
// its read status is shown once, the other tracks play on until the stop,
// nothing crashes.
TEST_F(EngineLive, FileRemovedUnderAPlayingSongIsReportedOnce) {
  InstallCapture(256, 32, true);
  PlayFromStart();
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
  ASSERT_TRUE(CaptureReaches(12000)) << "the device did not render";
  const size_t before = MessageJournalEntries().size();
  const std::string path = folder_ + "/c.wav";
  ASSERT_EQ(truncate(path.c_str(), files_[kTrackC].dataOffset), 0);
  ASSERT_EQ(unlink(path.c_str()), 0);
  // The song plays on past what the read-ahead held of C.
  const bool reached = WaitUntil([] { return Captured() >= kSongFrames - 48000 || gEngineError.load() != 0; },
                                 std::chrono::seconds(60));
  EXPECT_TRUE(reached);
  StopPlaying();
  const auto journal = MessageJournalEntries();
  ASSERT_EQ(journal.size(), before + 1) << "the read failure must be shown exactly once";
  EXPECT_FALSE(journal.back().text.empty());
}

}  // namespace
