// The fixture song played end to end through the capture device: started
// through the transport request as the Transport window starts it, the
// capture compared with what the rules give for every track, in the float
// and the 16-bit engine and for several block lengths.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_time.h"
#include "audio/graph/block_processing.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/graph/fader_stage.h"
#include "audio/graph/worker_threads.h"
#include "model/audio_records.h"
#include "model/event_list.h"
#include "model/region_table.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/memory.h"

#include "tests/audio/engine_song.h"
#include "tests/audio/engine_song_reference.h"

namespace {

const FixtureReference& Reference() { return FixtureReferenceFor(); }

// A stereo signal read where it lies: a capture's interleaved floats (on
// the device, or a copy of them) or a reference's two channels. Captures
// are read in place: copying each into doubles cost more under the
// sanitizers than playing the song.
struct Signal {
  const float* interleaved = nullptr;
  const double* left = nullptr;
  const double* right = nullptr;

  Signal() = default;
  Signal(const std::vector<float>& capture) : interleaved(capture.data()) {}
  Signal(const Stereo& s) : left(s.left.data()), right(s.right.data()) {}

  double At(int64_t frame, int32_t channel) const {
    if (interleaved != nullptr) return interleaved[frame * 2 + channel];
    return (channel == 0 ? left : right)[frame];
  }
};

// The capture of one pair, as it lies on the device until its next start.
Signal CapturedPair(int32_t pair) { return Signal(gCaptureDevice.pairs[pair]); }

// Every pair's capture of the song, copied off the device.
std::vector<std::vector<float>> CopiedCapture() {
  std::vector<std::vector<float>> copy;
  for (const std::vector<float>& pair : gCaptureDevice.pairs) {
    copy.emplace_back(pair.begin(), pair.begin() + kSongFrames * 2);
  }
  return copy;
}

// The first frame in [from, to) where the two differ by more than the
// tolerance, with both values; empty when none does.
std::string FirstDifference(Signal got, Signal want, int64_t from, int64_t to, double tolerance) {
  for (int64_t i = from; i < to; ++i) {
    for (int32_t c = 0; c < 2; ++c) {
      const double g = got.At(i, c);
      const double w = want.At(i, c);
      if (std::fabs(g - w) > tolerance) {
        return "frame " + std::to_string(i) + (c == 0 ? " left " : " right ") + std::to_string(g) + " wanted " +
               std::to_string(w);
      }
    }
  }
  return "";
}

bool Silent(Signal s, int64_t from, int64_t to) {
  for (int64_t i = from; i < to; ++i) {
    if (s.At(i, 0) != 0.0 || s.At(i, 1) != 0.0) return false;
  }
  return true;
}

class EngineSongPlay : public EngineSong {
 protected:
  // Plays the song from its first tick on a stepped device; the capture of
  // the whole song stays on the device (captured_) until the next start.
  void PlaySong(int32_t blockFrames, int32_t sampleBits) {
    InstallCapture(blockFrames, sampleBits, false);
    PlayFromStart();
    ASSERT_EQ(gEngineError.load(), 0) << "the start reported an engine error";
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
    const int64_t bound = kSongFrames / blockFrames + 64;
    for (int64_t b = 0; b < bound && gCaptureDevice.capturedFrames.load() < kSongFrames; ++b) StepCaptureBlocks(1);
    EXPECT_GE(gCaptureDevice.capturedFrames.load(), kSongFrames) << "the capture did not reach the song's end";
    EXPECT_EQ(gEngineError.load(), 0) << "an engine error while the song played";
    for (int32_t p = 0; p < kCapturePairs; ++p) captured_[p] = CapturedPair(p);
    StopPlaying();
    // Comparisons between captures mean nothing over silence.
    for (int32_t t : {kTrackA, kTrackB, kTrackC, kTrackD}) {
      EXPECT_FALSE(Silent(captured_[t], 0, kSongFrames)) << "track " << t << " is silent";
    }
  }

  // Plays on until `switching` is one block before its switch of halves,
  // moves the song position by `positionStep` frames (the jump) and lets
  // the tracks relocate in the next block, then checks B, C and D frame by
  // frame across their next switches of halves, up to capture frame
  // `limit`: song(t, k, c) is what capture frame k of track t holds without
  // a jump; from the block each track renders first after the relocation,
  // capture frame k holds song(t, k + jump, c), the first block faded in
  // (interleaved sample k of the block times k / (2 x block)). Notes which
  // mid-half tracks were ahead of the switching one in the node list (they
  // had rendered the relocation block) and which after it. The relocation
  // block hands the nodes' buffer services to `serviceWorker` (null: the
  // disk worker).
  void PlayThroughJump(EngineTrack switching, int64_t positionStep, int64_t jump, int64_t limit,
                       const std::function<double(int32_t, int64_t, int32_t)>& song, bool* midHalfAhead,
                       bool* midHalfAfter, WorkerNode* serviceWorker = nullptr) {
    ASSERT_EQ(gEngineError.load(), 0);
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
    const int32_t block = gCaptureDevice.blockFrames;
    AudioChannelNode* nodes[kEngineTrackCount] = {};
    for (AudioChannelNode* node = gCaptureDevice.ops.nodeList; node != nullptr; node = node->next) {
      if (!IsBusOrOutputNode(node) && node->trackIndex >= 0 && node->trackIndex < kEngineTrackCount) {
        nodes[node->trackIndex] = node;
      }
    }
    const EngineTrack checked[] = {kTrackB, kTrackC, kTrackD};
    for (EngineTrack t : checked) ASSERT_NE(nodes[t], nullptr) << "track " << t;
    StepCaptureBlocks(40);
    for (int32_t b = 0; b < 4096 && nodes[switching]->subBlockCountdown != 1; ++b) StepCaptureBlocks(1);
    ASSERT_EQ(nodes[switching]->subBlockCountdown, 1);
    bool ahead[kEngineTrackCount] = {};
    bool before = true;
    for (AudioChannelNode* node = gCaptureDevice.ops.nodeList; node != nullptr; node = node->next) {
      if (node == nodes[switching]) before = false;
      if (IsBusOrOutputNode(node) || node->trackIndex < 0 || node->trackIndex >= kEngineTrackCount) continue;
      ahead[node->trackIndex] = before;
      if (before) ASSERT_NE(node->subBlockCountdown, 1) << "track " << node->trackIndex << " would take it first";
    }
    for (EngineTrack t : checked) {
      if (t == switching) continue;
      ASSERT_GT(nodes[t]->subBlockCountdown, 2) << "track " << t << " is not mid-half";
      *(ahead[t] ? midHalfAhead : midHalfAfter) = true;
    }

    gPositionOffset64.fetch_add(positionStep);
    std::atomic<bool> done{false};
    std::thread ui([&] {
      RequestTrackNodeRestart();
      done.store(true);
    });
    while (!done.load() && gRestartPending.load() == kRestartNone) std::this_thread::yield();
    while (!DiskWorkerCaughtUp()) std::this_thread::yield();
    RenderCaptureBlock(serviceWorker);
    ui.join();
    ASSERT_EQ(gRestartPending.load(), kRestartNone) << "the switch did not take the relocation";
    ASSERT_EQ(gEngineError.load(), 0);
    // What the relocation block renders, the capture shows from this frame
    // on; a track that had rendered that block starts a block later.
    const int64_t relocatedAt = gCaptureDevice.capturedFrames.load() + block;
    int64_t longestHalf = 0;
    for (EngineTrack t : checked) longestHalf = std::max<int64_t>(longestHalf, nodes[t]->halfFrames);
    const int64_t end = std::min<int64_t>(relocatedAt + longestHalf + 8 * block, limit);
    while (gCaptureDevice.capturedFrames.load() < end) StepCaptureBlocks(1);
    EXPECT_EQ(gEngineError.load(), 0);

    for (EngineTrack t : checked) {
      SCOPED_TRACE("track " + std::to_string(t));
      const int64_t fadeFrom = relocatedAt + (ahead[t] ? block : 0);
      std::string difference;
      for (int64_t k = relocatedAt - 4 * block; k < end && difference.empty(); ++k) {
        for (int32_t c = 0; c < 2 && difference.empty(); ++c) {
          double expected = k < fadeFrom ? song(t, k, c) : song(t, k + jump, c);
          if (k >= fadeFrom && k < fadeFrom + block) expected *= double(2 * (k - fadeFrom) + c) / double(2 * block);
          const double got = CapturedSample(t, k, c);
          if (std::fabs(got - expected) > 1e-6) {
            difference = "frame " + std::to_string(k) + (c == 0 ? " left " : " right ") + std::to_string(got) +
                         " wanted " + std::to_string(expected) + " (the fade starts at " + std::to_string(fadeFrom) +
                         ")";
          }
        }
      }
      EXPECT_EQ(difference, "");
      // Its next refill comes a block after it has read the half.
      if (end >= fadeFrom + nodes[t]->halfFrames + 2 * block) {
        EXPECT_EQ(__atomic_load_n(&nodes[t]->fadeState, __ATOMIC_RELAXED), kFadeNone)
            << "the fade state is back at 0 after the next fill";
      }
    }
  }

  Signal captured_[kCapturePairs];
};

// The float engine at 256 frames a block: every expectation of the fixture.
TEST_F(EngineSongPlay, FloatEngineFollowsTheReference) {
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 32));
  const FixtureReference& want = Reference();
  constexpr double kTolerance = 1e-5;
  // The first two blocks are where the priming passes hand over to the
  // running blocks; they have an expectation of their own, and the others
  // are compared after them, so that a fault there does not hide the rest.
  const int64_t settled = 2 * 256;
  const auto frameOf = [](int32_t tick) { return ReferenceTickFrame(tick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate); };
  // Source frame of track A to output frame, as the interpolation lays it.
  const auto outputFrame = [](int64_t source) { return int64_t(std::ceil(source * kDeviceRate / kTrackARate)); };

  struct Expectation {
    const char* what;
    std::function<std::string()> check;  // empty when it holds
  };
  const Signal a = captured_[kTrackA];
  const std::vector<Expectation> table = {
      {"the song starts at its first frame, every frame once",
       [&]() {
         std::string first;
         for (int32_t t : {kTrackB, kTrackC, kTrackD}) {
           if (first.empty()) first = FirstDifference(captured_[t], want.pairs[t], 0, settled, kTolerance);
         }
         return first;
       }},
      {"every burst onset lies at its ClocksToMs frame",
       [&]() -> std::string {
         const auto [al, ar] = TrackGains(kUnityGain, kTrackPan[kTrackA]);
         for (int32_t bar = 0; bar < 3; ++bar) {
           const int64_t at = frameOf(1 + bar * 1536);
           const double first = kBurstAmplitude[bar] * ReferenceFloatScale(16) * ar / 32768.0;
           // The step 44100 / 48000 in single precision lets the phase drift
           // by a hundredth of a frame over the song: the onset frame holds
           // the burst's first sample within that.
           if (std::fabs(a.At(at, 1) - first) > 1e-2 * std::fabs(first)) {
             return "bar " + std::to_string(bar + 1) + ": frame " + std::to_string(at) + " holds " +
                    std::to_string(a.At(at, 1)) + ", the burst starts with " + std::to_string(first);
           }
           if (at >= 2 && !Silent(a, at - 64, at - 1)) return "bar " + std::to_string(bar + 1) + ": sound before the onset";
         }
         return "";
       }},
      {"pan 96 gives 16124 : 32768",
       [&]() -> std::string {
         const int64_t at = frameOf(1537);
         const double ratio = a.At(at, 0) / a.At(at, 1);
         return std::fabs(ratio - 16124.0 / 32768.0) < 1e-4 ? "" : "left / right is " + std::to_string(ratio);
       }},
      {"the master halves every gain",
       [&]() -> std::string {
         const double c = captured_[kTrackC].At(1000, 1);
         const double full = double(TrackCSample(1000));
         return std::fabs(c - full / 2) < 1e-6 ? "" : "C at frame 1000 is " + std::to_string(c) + " of " +
                                                          std::to_string(full);
       }},
      {"the gap is exact zeros",
       [&]() -> std::string {
         return Silent(a, outputFrame(kGapStart) + 2, outputFrame(kLoopStart) - 2) ? "" : "sound inside the gap";
       }},
      {"the loop span plays exactly 3 times",
       [&]() -> std::string {
         int32_t bursts = 0;
         bool inBurst = false;
         for (int64_t i = outputFrame(kLoopStart) - 2; i < kSongFrames; ++i) {
           const bool sound = a.At(i, 1) != 0.0;
           if (sound && !inBurst) ++bursts;
           if (sound) inBurst = true;
           // A burst's cosine crosses zero; silence of 100 frames ends it.
           if (!sound && inBurst && Silent(a, i, std::min<int64_t>(i + 100, kSongFrames))) inBurst = false;
         }
         return bursts == kLoopRepeats ? "" : std::to_string(bursts) + " bursts after the gap";
       }},
      {"the 44.1 kHz source equals the interpolation reference",
       [&]() { return FirstDifference(a, want.pairs[kTrackA], settled, kSongFrames, kTolerance); }},
      {"the automation takes effect at its exact frame",
       [&]() { return FirstDifference(captured_[kTrackB], want.pairs[kTrackB], settled, kSongFrames, kTolerance); }},
      {"float and 8-bit sources come out scaled to +-1.0",
       [&]() {
         std::string c = FirstDifference(captured_[kTrackC], want.pairs[kTrackC], settled, kSongFrames, kTolerance);
         return c.empty() ? FirstDifference(captured_[kTrackD], want.pairs[kTrackD], settled, kSongFrames, kTolerance) : c;
       }},
      {"the aux bus carries the send",
       [&]() {
         // Against A's own capture, so that a fault of A's stream shows
         // once, under A's expectations.
         const auto [sl, sr] = ReferencePanGains(gFaderLawTable[127], 64);
         Stereo sent(kSongFrames);
         for (int64_t i = 0; i < kSongFrames; ++i) {
           sent.left[size_t(i)] = a.At(i, 0) * sl / 32768.0;
           sent.right[size_t(i)] = a.At(i, 1) * sr / 32768.0;
         }
         std::string failure = FirstDifference(captured_[kAuxPair], sent, 0, kSongFrames, kTolerance);
         if (failure.empty() && Silent(captured_[kAuxPair], 0, kSongFrames)) failure = "the aux bus is silent";
         return failure;
       }},
      {"an output switched off is silent",
       [&]() { return Silent(captured_[kTrackE], 0, kSongFrames) ? "" : "sound on the switched-off output"; }},
  };
  for (const Expectation& e : table) {
    const std::string failure = e.check();
    EXPECT_TRUE(failure.empty()) << e.what << ": " << failure;
  }
}

// The capture, taken from the song's first frame, does not depend on the
// block length: the pipeline, the stream's sub-blocks and the automation
// segments all land on the same frames.
TEST_F(EngineSongPlay, CaptureIsTheSameForEveryBlockLength) {
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 32));
  const std::vector<std::vector<float>> at256 = CopiedCapture();
  for (int32_t blockFrames : {64, 1000}) {
    SCOPED_TRACE("blocks of " + std::to_string(blockFrames));
    ASSERT_NO_FATAL_FAILURE(PlaySong(blockFrames, 32));
    for (int32_t p = 0; p < kCapturePairs; ++p) {
      const std::string difference = FirstDifference(captured_[p], at256[p], 0, kSongFrames, 0.0);
      EXPECT_TRUE(difference.empty()) << "pair " << p << ": " << difference;
    }
  }
}

// A start after a stop takes the buffers the stopped run kept: it makes no
// new one, and the song plays bit for bit as it did from new buffers.
// Another block length asks other sizes: that start makes its own and
// gives back the kept ones it found no use for. A section that goes away
// (as when the song closes) gives back what the last stop kept.
TEST_F(EngineSongPlay, AStartAfterAStopPlaysTheKeptBuffersAsNewOnes) {
  FreeKeptEngineBuffers();
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 32));
  const std::vector<std::vector<float>> fromNewBuffers = CopiedCapture();
  const int32_t kept = KeptEngineBufferCount();
  ASSERT_GT(kept, 0) << "the stop kept nothing";
  const uint64_t made = EngineBuffersMade();
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 32));
  EXPECT_EQ(EngineBuffersMade(), made) << "the start after the stop made new buffers";
  EXPECT_EQ(KeptEngineBufferCount(), kept);
  for (int32_t p = 0; p < kCapturePairs; ++p) {
    const std::string difference = FirstDifference(captured_[p], fromNewBuffers[p], 0, kSongFrames, 0.0);
    EXPECT_TRUE(difference.empty()) << "pair " << p << ": " << difference;
  }

  InstallCapture(1000, 32, false);
  PlayFromStart();
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
  EXPECT_GT(EngineBuffersMade(), made) << "the longer block's buffers came from the kept ones";
  EXPECT_EQ(KeptEngineBufferCount(), 0) << "the start kept buffers it had no use for";
  StopPlaying();
  const int32_t keptAtTheStop = KeptEngineBufferCount();
  EXPECT_GT(keptAtTheStop, 0);
  // A section the run did not play goes, as an undo step's copy does.
  Handle copy = TbHandleNewZeroed(int32_t(sizeof(Section)));
  ASSERT_NE(copy, 0);
  ReleaseSectionHandle(&copy);
  EXPECT_EQ(KeptEngineBufferCount(), keptAtTheStop) << "an undo step's copy took the kept buffers with it";
  DisposeEverySection();
  EXPECT_EQ(KeptEngineBufferCount(), 0) << "the song closed and the kept buffers stayed";
}

// The 16-bit engine mixes in integers and truncates 24-bit sources to their
// upper 16 bits: it stays within 2 LSB of the float engine.
TEST_F(EngineSongPlay, SixteenBitEngineAgreesWithTheFloatEngine) {
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 32));
  const std::vector<std::vector<float>> floats = CopiedCapture();
  ASSERT_NO_FATAL_FAILURE(PlaySong(256, 16));
  for (int32_t p = 0; p < kCapturePairs; ++p) {
    const std::string difference = FirstDifference(captured_[p], floats[p], 0, kSongFrames, 2.0 / 32768.0 + 1e-9);
    EXPECT_TRUE(difference.empty()) << "pair " << p << ": " << difference;
  }
}

// A transport loop over bars 2 and 3, cycling for three passes: every pass
// repeats the span with no frame missing or doubled at the seams. The
// device and the MIDI clock run side by side, as they do on a real device.
// B's left channel, C and D carry a signal that differs from frame to frame;
// B's right channel follows a pan event whose state at the loop start the
// rules leave to the event at loop start, so it is not compared.
TEST_F(EngineSongPlay, TransportLoopRepeatsItsSpanExactly) {
  const int64_t from = ReferenceTickFrame(1537, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  const int64_t to = ReferenceTickFrame(4609, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  const int64_t span = to - from;
  InstallCapture(256, 32, false, 3.0 * double(span) / kDeviceRate + 1.0);
  gCueStart = {1537, 0, 0.0f};
  gCueEnd = {4609, 0, 0.0f};
  gEngineEvents.store(kEngineCueCycling);
  Request(kTransportCue);
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr) << "the start built no node on the capture device";
  const int64_t want = 3 * span;
  for (int64_t b = 0; b < want / 256 + 64 && gCaptureDevice.capturedFrames.load() < want; ++b) StepSongAndClock(1);
  ASSERT_GE(gCaptureDevice.capturedFrames.load(), want)
      << "the capture stopped after " << gCaptureDevice.capturedFrames.load() << " frames, before three passes";
  EXPECT_EQ(gEngineError.load(), 0);
  const FixtureReference& ref = Reference();
  const auto expectPass = [&](int32_t pair, bool rightToo) {
    for (int64_t j = 0; j < want; ++j) {
      const int64_t i = from + j % span;
      const double l = CapturedSample(pair, j, 0);
      if (std::fabs(l - ref.pairs[pair].left[size_t(i)]) > 1e-6 ||
          (rightToo && std::fabs(CapturedSample(pair, j, 1) - ref.pairs[pair].right[size_t(i)]) > 1e-6)) {
        ADD_FAILURE() << "pair " << pair << ": capture frame " << j << " (pass " << j / span + 1 << ", song frame "
                      << i << ") holds " << l << ", wanted " << ref.pairs[pair].left[size_t(i)];
        return;
      }
    }
  };
  expectPass(kTrackB, true);
  expectPass(kTrackC, true);
  expectPass(kTrackD, true);
  // A, resampled from 44.1 kHz: its pass starts its source at the cycle
  // start's file frame (rounded) and is interpolated from there; while the
  // transport loops, A's counted loop keeps repeating. Only the first pass
  // is compared: a resampled stream does not yet turn back in the middle of
  // a half, so its later passes do not start afresh at the seam.
  const int64_t fileFrom = int64_t(double(from) * kTrackARate / kDeviceRate + 0.5);
  const int64_t fileTo = int64_t(double(to) * kTrackARate / kDeviceRate) + 2;
  std::vector<double> source = TrackASourceStream();
  source.resize(size_t(std::max(fileTo, kLoopEnd)));
  for (int64_t i = kLoopEnd; i < fileTo; ++i) source[size_t(i)] = source[size_t(kLoopStart + (i - kLoopStart) % kLoopFrames)];
  const std::vector<double> a =
      ReferenceInterpolation(std::vector<double>(source.begin() + fileFrom, source.end()),
                             float(kTrackARate / kDeviceRate), span);
  const auto [al, ar] = TrackGains(kUnityGain, kTrackPan[kTrackA]);
  std::string difference;
  for (int64_t j = 0; j < span && difference.empty(); ++j) {
    const double x = a[size_t(j)] * ReferenceFloatScale(16) / 32768.0;
    const double gotLeft = CapturedSample(kTrackA, j, 0);
    const double gotRight = CapturedSample(kTrackA, j, 1);
    if (std::fabs(gotLeft - x * al) > 1e-5 || std::fabs(gotRight - x * ar) > 1e-5) {
      difference = "A: capture frame " + std::to_string(j) + " holds " + std::to_string(gotLeft) + ", wanted " +
                   std::to_string(x * al);
    }
  }
  EXPECT_EQ(difference, "");
  StopPlaying();
}

// Material that ends inside the transport's cycle (C's in bar 2, D's in
// bar 3, both in the middle of a block) plays silence up to the cycle's end
// and its material again from the cycle's start on every pass, for a cycle
// from the song's start and for one from bar 2.
TEST_F(EngineSongPlay, MaterialEndingInsideTheCycleReturnsOnEveryPass) {
  constexpr int64_t kMaterialEnd[kEngineTrackCount] = {0, 0, 150037, 250011, 0};
  const std::vector<ReferenceTempo> map = {{1, 120.0}, {3073, 90.0}};
  for (const int32_t startTick : {1, 1537}) {
    SCOPED_TRACE("cycle from tick " + std::to_string(startTick));
    for (EngineTrack t : {kTrackC, kTrackD}) {
      GiveTrackAudio(t, files_[t], MakeRegionTable(files_[t], {{files_[t].index, 0, kMaterialEnd[t]}}));
    }
    const int64_t from = ReferenceTickFrame(startTick, map, 384, kDeviceRate);
    const int64_t to = ReferenceTickFrame(4609, map, 384, kDeviceRate);
    const int64_t span = to - from;
    const int64_t want = 3 * span;
    InstallCapture(256, 32, false, 3.0 * double(span) / kDeviceRate + 1.0);
    gCueStart = {startTick, 0, 0.0f};
    gCueEnd = {4609, 0, 0.0f};
    gEngineEvents.store(kEngineCueCycling);
    Request(kTransportCue);
    ASSERT_EQ(gEngineError.load(), 0);
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
    for (int64_t b = 0; b < want / 256 + 64 && gCaptureDevice.capturedFrames.load() < want; ++b) StepSongAndClock(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), want) << "the capture stopped before three passes";
    EXPECT_EQ(gEngineError.load(), 0);
    const FixtureReference& ref = Reference();
    for (EngineTrack t : {kTrackC, kTrackD}) {
      std::string difference;
      for (int64_t j = 0; j < want && difference.empty(); ++j) {
        const int64_t i = from + j % span;
        for (int32_t c = 0; c < 2 && difference.empty(); ++c) {
          const double wanted = i < kMaterialEnd[t] ? (c == 0 ? ref.pairs[t].left : ref.pairs[t].right)[size_t(i)] : 0.0;
          const double got = CapturedSample(t, j, c);
          if (std::fabs(got - wanted) > 1e-6) {
            difference = "capture frame " + std::to_string(j) + " (pass " + std::to_string(j / span + 1) +
                         ", song frame " + std::to_string(i) + ") holds " + std::to_string(got) + ", wanted " +
                         std::to_string(wanted);
          }
        }
      }
      EXPECT_EQ(difference, "") << "track " << t;
    }
    StopPlaying();
  }
}

// While the song plays with the transport cycling, every track node walks
// a copy of its track's table cut for the cycle (a record steps back from
// the cycle's end to its start) and for the song's end (a last mark); the
// song's own tables keep neither, and the copies go with the run.
TEST_F(EngineSongPlay, EachNodeWalksItsOwnCutCopyOfTheTable) {
  auto storedBytes = [](const AudioChannelData* data) {
    int32_t bytes = 0;
    const auto* first = static_cast<const char*>(TbHandleDerefSized(data->regions, &bytes));
    return first != nullptr ? std::string(first, size_t(bytes)) : std::string();
  };
  std::vector<const AudioChannelData*> datas;
  std::vector<std::string> before;
  for (const EngineTrack t : {kTrackA, kTrackB, kTrackC, kTrackD}) {
    SetCurrentTrackIndex(t);
    datas.push_back(AudioChannelDataOf(GetTrackAudioHandle()));
    ASSERT_NE(datas.back(), nullptr);
    before.push_back(storedBytes(datas.back()));
  }
  InstallCapture(256, 32, false);
  gCueStart = {1537, 0, 0.0f};
  gCueEnd = {3073, 0, 0.0f};
  gEngineEvents.store(kEngineCueCycling);
  Request(kTransportCue);
  ASSERT_EQ(gEngineError.load(), 0);
  for (size_t k = 0; k < datas.size(); ++k) {
    SCOPED_TRACE("track " + std::to_string(k));
    const AudioChannelNode* node = NodeOfTrack(int32_t(k));
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->playbackCopy, Handle(0));
    EXPECT_EQ(node->regionTable, node->playbackCopy);
    const Handle stored = datas[k]->regions;  // a packed field, read by value
    EXPECT_NE(node->regionTable, stored);
    const auto* copy = static_cast<const AudioRegion*>(TbHandleDeref(node->playbackCopy));
    const int32_t count = RegionCount(node->playbackCopy);
    bool stepsBack = false;
    bool endMark = false;
    for (int32_t i = 0; i < count; ++i) {
      stepsBack = stepsBack || copy[i].step <= 0;
      endMark = endMark || (copy[i].flags & kRegionEndMarker) != 0;
    }
    EXPECT_TRUE(stepsBack) << "the cycle's end steps back";
    EXPECT_TRUE(endMark) << "the song's end is marked";
    EXPECT_EQ(storedBytes(datas[k]), before[k]);
  }
  StopPlaying();
  for (size_t k = 0; k < datas.size(); ++k) {
    if (const AudioChannelNode* node = NodeOfTrack(int32_t(k)); node != nullptr) EXPECT_EQ(node->playbackCopy, Handle(0));
    EXPECT_EQ(storedBytes(datas[k]), before[k]) << "track " << k;
  }
}

// Muting a track while the song plays silences its node from the next block
// on and leaves the other tracks as they were; unmuting brings it back at
// the place the song has reached.
TEST_F(EngineSongPlay, MutingAPlayingTrackSilencesItUntilItIsUnmuted) {
  constexpr int32_t kBlock = 256;
  InstallCapture(kBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  const auto playTo = [](int64_t frames) {
    for (int32_t b = 0; b < 4096 && gCaptureDevice.capturedFrames.load() < frames; ++b) StepCaptureBlocks(1);
    return gCaptureDevice.capturedFrames.load();
  };
  const auto setMute = [](bool mute) {
    SetCurrentTrackIndex(kTrackC);
    Track* t = gCurrentTrack;
    t->playFlags = uint8_t(mute ? (t->playFlags | kTrackMute) : (t->playFlags & ~kTrackMute));
    UpdateTrackAudible();
  };
  const int64_t muted = playTo(kDeviceRate);
  setMute(true);
  const int64_t unmuted = playTo(muted + kDeviceRate);
  setMute(false);
  const int64_t end = playTo(unmuted + kDeviceRate);
  ASSERT_GE(end, unmuted + kDeviceRate);
  const Signal c = CapturedPair(kTrackC);
  const Signal b = CapturedPair(kTrackB);
  StopPlaying();

  const FixtureReference& want = Reference();
  // The block rendered when the flag changed may still carry the old state.
  const int64_t settle = 2 * kBlock;
  ASSERT_FALSE(Silent(want.pairs[kTrackC], muted, end)) << "the fixture gives track C nothing to mute";
  EXPECT_EQ(FirstDifference(c, want.pairs[kTrackC], settle, muted, 1e-5), "");
  EXPECT_TRUE(Silent(c, muted + settle, unmuted)) << "the muted track still sounds";
  EXPECT_EQ(FirstDifference(c, want.pairs[kTrackC], unmuted + settle, end, 1e-5), "");
  EXPECT_EQ(FirstDifference(b, want.pairs[kTrackB], muted, unmuted, 1e-5), "") << "muting C changed B";
}

// A track inside a subsection that starts at bar 2 sounds from bar 2's
// frame on: silence before it, then its material from its own first frame,
// or, when the subsection's event starts it at a later bar of its own (the
// bar offset, which the MIDI side applies too), from that bar's frame of
// its own timeline.
TEST_F(EngineSongPlay, ATrackInASubsectionAtBar2SoundsFromBar2) {
  constexpr int32_t kBlock = 256;
  constexpr int32_t kBar2Tick = 1537;
  // Track B's ramp goes to the one track of a subsection that track C
  // starts at bar 2, on track C's output; tracks B and C themselves play
  // none. (The ramp, unlike C's sine, shows a shift of a whole bar.) The
  // subsection keeps 4/4 at 120 BPM of its own.
  SetCurrentTrackIndex(kTrackB);
  auto* data = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  const Handle regions = data->regions;
  data->regions = 0;
  SetCurrentTrackIndex(kTrackC);
  data = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  TbHandleDispose(data->regions);
  data->regions = 0;
  ResizeSubsectionRefs(1);
  PushCurrentSection();
  GetSubsectionRef(0);
  ASSERT_EQ(CreateSubsection(true), noErr);
  gCurrentSection->defaultTempo = 1200;
  gCurrentSection->defaultBeatsPerBar = 4;
  gCurrentSection->defaultClocksPerBeat = 384;
  SetCurrentTrackIndex(0);
  ASSERT_NE(GiveTrackAudioData(gCurrentTrack, kTrackC, uint8_t(kTrackC), kFourBarsEnd, files_[kTrackB], regions), 0u);
  PopCurrentSection();
  SetCurrentTrackIndex(kTrackC);
  ASSERT_EQ(InsertSubsectionEvent(0, kBar2Tick, kFourBarsEnd, 0), noErr);
  SubsectionEvent* event = nullptr;
  for (auto* e = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList)); e->time != 0;
       e = EventAfter(e, GetEventLength(e))) {
    if ((e->status & 0xF0) == kEventKindSubsection) event = reinterpret_cast<SubsectionEvent*>(e);
  }
  ASSERT_NE(event, nullptr);

  const std::vector<ReferenceTempo> tempo = {{1, 120.0}, {3073, 90.0}};
  const int64_t bar2 = ReferenceTickFrame(kBar2Tick, tempo, 384, kDeviceRate);
  const auto [gainLeft, gainRight] = TrackGains(kUnityGain, 64);
  // From the song's start the subsection is still ahead; from bar 3 it has
  // been playing for a bar.
  const struct {
    int32_t barOffset;
    int32_t startTick;
  } cases[] = {{0, 1}, {0, 3073}, {1, 1}, {1, 3073}};
  for (const auto& test : cases) {
    SCOPED_TRACE("bar offset " + std::to_string(test.barOffset) + ", from tick " + std::to_string(test.startTick));
    event->valueLow = uint8_t(test.barOffset);
    // The material frame where the subsection starts: its own bar's, on its
    // own timeline.
    const int64_t skipped = ReferenceTickFrame(1 + test.barOffset * 4 * 384, {{1, 120.0}}, 384, kDeviceRate);
    const int64_t from = ReferenceTickFrame(test.startTick, tempo, 384, kDeviceRate);
    const int64_t frames = kSongFrames - from;
    InstallCapture(kBlock, 32, false);
    LocateSongPosition(test.startTick);
    Request(kTransportPlay);
    ASSERT_EQ(gEngineError.load(), 0);
    for (int64_t b = 0; b < frames / kBlock + 64 && gCaptureDevice.capturedFrames.load() < frames; ++b)
      StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames);
    const Signal c = CapturedPair(kTrackC);
    StopPlaying();

    // Capture frame j is song frame from + j; the subsection's material
    // frame is the song frame less bar 2's, plus the frames skipped.
    const int64_t leadIn = std::max<int64_t>(0, bar2 - from);
    Stereo want(frames);
    for (int64_t j = leadIn; j < frames; ++j) {
      const int64_t material = from + j - bar2 + skipped;
      if (material >= kSongFrames) break;
      want.left[size_t(j)] = TrackBLeft(material) * ReferenceFloatScale(24) * gainLeft / 32768.0;
      want.right[size_t(j)] = TrackBRight(material) * ReferenceFloatScale(24) * gainRight / 32768.0;
    }
    EXPECT_TRUE(Silent(c, 0, leadIn)) << "the subsection's track sounds before its bar";
    EXPECT_FALSE(Silent(want, leadIn, frames));
    EXPECT_EQ(FirstDifference(c, want, leadIn, frames, 1e-5), "");
  }
}

// A worker that runs its ring only once the test lets it.
std::atomic<bool> gServiceWorkerHeld{false};
void HeldServiceWorker(WorkerNode* node) {
  while (gServiceWorkerHeld.load()) std::this_thread::yield();
  WorkerThreadMain(node);
}

// A jump in the middle of the song, asked for as the user interface asks
// (the song position moves, then the playing tracks relocate). The block
// that takes the relocation is the switch of halves of one track; the
// other tracks are in the middle of a half then, some ahead of it in the
// node list (they have rendered that block) and some after it. Every track
// fades in over one block, its first from the new place, and then plays
// the song from there on, frame for frame, across its next switches of
// halves: capture frame f is song frame f + the jump. B's ramp and C's
// samples differ from frame to frame, and the jump turns D's square wave
// over, so a stream that lags by a sub-block or a half shows at once.
//
// A mixing core's worker renders its block and runs the buffer services
// posted to it afterwards, so a relocation that waited for a service on its
// own worker would wait for itself: the last case renders the relocation
// block with a service worker that runs nothing while the block renders.
TEST_F(EngineSongPlay, JumpMidSongPlaysOnFromTheExactNewPlace) {
  constexpr int64_t kJump = 30050;
  const FixtureReference& ref = Reference();
  const auto song = [&](int32_t t, int64_t frame, int32_t c) {
    return (c == 0 ? ref.pairs[t].left : ref.pairs[t].right)[size_t(frame)];
  };
  const struct {
    EngineTrack switching;
    int32_t blockFrames;
    bool busyServiceWorker;
  } cases[] = {{kTrackC, 256, false}, {kTrackB, 256, false}, {kTrackB, 256, true}, {kTrackC, 1000, false}};
  bool midHalfAhead = false;
  bool midHalfAfter = false;
  for (const auto& test : cases) {
    SCOPED_TRACE("at the switch of track " + std::to_string(test.switching) + ", blocks of " +
                 std::to_string(test.blockFrames) + (test.busyServiceWorker ? ", the service worker busy" : ""));
    InstallCapture(test.blockFrames, 32, false);
    PlayFromStart();
    gServiceWorkerHeld.store(true);
    WorkerNode busy;
    if (test.busyServiceWorker) {
      ASSERT_EQ(StartWorkerThread(kCoreWorkerRingSize, &busy, HeldServiceWorker, kCoreWorkerTimeoutSeconds), noErr);
    }
    PlayThroughJump(test.switching, kJump, kJump, kSongFrames - kJump, song, &midHalfAhead, &midHalfAfter,
                    test.busyServiceWorker ? &busy : nullptr);
    gServiceWorkerHeld.store(false);
    StopWorkerThread(&busy);
    StopPlaying();
  }
  EXPECT_TRUE(midHalfAhead && midHalfAfter) << "the node list's order left a case out";
}

// The same jump while the song plays backwards from bar 4: the position
// moves down by the jump, and every track lands on its exact frame there,
// its halves read towards the song's start and turned round as before.
TEST_F(EngineSongPlay, JumpWhilePlayingBackwardsLandsOnTheExactPlace) {
  constexpr int32_t kBar4Tick = 1 + 3 * 4 * 384;
  constexpr int64_t kJump = 30050;
  const int64_t bar4 = ReferenceTickFrame(kBar4Tick, {{1, 120.0}, {3073, 90.0}}, 384, kDeviceRate);
  // B plays at its output's level and pan: the forward run's automation
  // has no part in this.
  SetCurrentTrackIndex(kTrackB);
  auto* data = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
  if (data->automation != 0) TbHandleDispose(data->automation);
  data->automation = 0;
  const std::pair<int32_t, int32_t> gains = TrackGains(kUnityGain, 64);
  // Capture frame k plays song frame bar 4 - 1 - k.
  const auto song = [&](int32_t t, int64_t k, int32_t c) {
    const int64_t source = bar4 - 1 - k;
    if (source < 0) return 0.0;
    double x = 0.0;
    if (t == kTrackB) x = (c == 0 ? TrackBLeft(source) : TrackBRight(source)) * ReferenceFloatScale(24);
    if (t == kTrackC) x = double(TrackCSample(source));
    if (t == kTrackD) x = (int32_t(TrackDSample(source)) - 128) * ReferenceFloatScale(8);
    return x * (c == 0 ? gains.first : gains.second) / 32768.0;
  };
  bool midHalfAhead = false;
  bool midHalfAfter = false;
  for (const EngineTrack switching : {kTrackC, kTrackB}) {
    SCOPED_TRACE("at the switch of track " + std::to_string(switching));
    InstallCapture(256, 32, false);
    const PositionRecord start{kBar4Tick, 0, 0.0f}, end{1, 0, 0.0f};
    ASSERT_EQ(StartAudioEngine(&start, &end, 0, nullptr, kEngineModeBackward), noErr);
    ASSERT_EQ(StartActiveDrivers(), noErr);
    PlayThroughJump(switching, -kJump, kJump, bar4 - kJump, song, &midHalfAhead, &midHalfAfter);
    StopAudioEngine(kStopRelease, false);
  }
  EXPECT_TRUE(midHalfAhead && midHalfAfter) << "the node list's order left a case out";
}

// Track B's level halves at bar 2 and its pan goes hard left after that.
// A jump back from bar 4 to bar 1 brings back the output's level and pan,
// and a jump from bar 1 into bar 2 takes the halved level that the events
// skipped over set: from the first block at the new place on, each track
// plays the song as it sounds there, with the level and pan in force there.
TEST_F(EngineSongPlay, AJumpTakesTheAutomationOfItsNewPlace) {
  // A little into bar 4, where the tracks' halves let track C's switch
  // take the jump while the others are mid-half.
  constexpr int64_t kBar4Frame = 192000 + 2 * 65536;
  static_assert(kLevelEventFrame < kBar4Frame && kPanEventFrame < kBar4Frame);
  const FixtureReference& ref = Reference();
  const auto song = [&](int32_t t, int64_t frame, int32_t c) {
    return (c == 0 ? ref.pairs[t].left : ref.pairs[t].right)[size_t(frame)];
  };
  const struct {
    const char* name;
    int64_t playFirst;  // frames played before the jump is prepared
    int64_t jump;
    EngineTrack switching;
  } cases[] = {{"from bar 4 back to bar 1", kBar4Frame, -(kBar4Frame - 8000), kTrackC},
               {"from bar 1 into bar 2", 0, kLevelEventFrame + 8000, kTrackC}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    InstallCapture(256, 32, false);
    PlayFromStart();
    while (gCaptureDevice.capturedFrames.load() < test.playFirst) StepCaptureBlocks(1);
    bool midHalfAhead = false;
    bool midHalfAfter = false;
    const int64_t limit = test.jump < 0 ? kSongFrames : kSongFrames - test.jump;
    PlayThroughJump(test.switching, test.jump, test.jump, limit, song, &midHalfAhead, &midHalfAfter);
    StopPlaying();
  }
}

// A jump that finds every read request record taken (the pool's and each
// node's own) gets none back while the disk worker drains its ring: the
// relocation ends with error 47 and the stop bit instead of playing halves
// it never read, and the user interface's request is answered.
TEST_F(EngineSongPlay, AJumpWithoutReadRequestsStopsPlaybackWith47) {
  InstallCapture(256, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  StepCaptureBlocks(40);
  while (!DiskWorkerCaughtUp()) std::this_thread::yield();
  std::vector<DiskReadRequest*> taken;
  while (DiskReadRequest* request = AllocReadRequest()) taken.push_back(request);
  ASSERT_EQ(int32_t(taken.size()), kReadRequestCount);
  for (int32_t i = 0; i < gTrackNodeCount; ++i) SetRequestState(&gTrackNodes[i]->request, kRequestTaken);

  gPositionOffset64.fetch_add(30050);
  std::atomic<bool> done{false};
  std::thread ui([&] {
    RequestTrackNodeRestart();
    done.store(true);
  });
  while (!done.load() && gRestartPending.load() == kRestartNone) std::this_thread::yield();
  for (int32_t b = 0; b < 2048 && gRestartPending.load() != kRestartNone; ++b) StepCaptureBlocks(1);
  ui.join();
  EXPECT_EQ(gRestartPending.load(), kRestartNone);
  EXPECT_EQ(gEngineError.load(), kMsgTooSlowForPlayback);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));

  for (int32_t i = 0; i < gTrackNodeCount; ++i) SetRequestState(&gTrackNodes[i]->request, noErr);
  for (DiskReadRequest* request : taken) FreeReadRequest(request);
  StopPlaying();
}

// One node of the playing song restarted at a new place, as the MIDI side
// re-syncs a track: the other tracks play on untouched, and this one plays
// from its new place, every sub-block of its halves once, for three halves
// (ASan sees a read past a half).
TEST_F(EngineSongPlay, RestartOfOneNodeLeavesTheOthersPlaying) {
  constexpr int32_t kBlock = 256;
  constexpr int64_t kNewPlace = 200000;
  InstallCapture(kBlock, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
  StepCaptureBlocks(20);
  AudioChannelNode* node = nullptr;
  for (int32_t i = 0; i < gTrackNodeCount; ++i) {
    if (gTrackNodes[i] != nullptr && gTrackNodes[i]->trackIndex == kTrackC) node = gTrackNodes[i];
  }
  ASSERT_NE(node, nullptr);
  const int64_t restartAt = gCaptureDevice.capturedFrames.load();
  ASSERT_EQ(RestartChannelNode(node, kEngineModePlay, kNewPlace), noErr);
  const int64_t halfFrames = int64_t(node->subBlocksPerBuffer) * kBlock;
  const int64_t end = restartAt + 3 * halfFrames;
  ASSERT_LT(end, kSongFrames - kNewPlace + restartAt);
  while (gCaptureDevice.capturedFrames.load() < end) StepCaptureBlocks(1);
  EXPECT_EQ(gEngineError.load(), 0);
  const FixtureReference& ref = Reference();
  const auto firstDifference = [&](int32_t pair, int64_t shift, int64_t from) -> int64_t {
    for (int64_t f = from; f < end; ++f) {
      for (int32_t c = 0; c < 2; ++c) {
        const double want = (c == 0 ? ref.pairs[pair].left : ref.pairs[pair].right)[size_t(f + shift)];
        if (std::fabs(CapturedSample(pair, f, c) - want) > 1e-6) return f;
      }
    }
    return -1;
  };
  // The restarted node's output buffers were cleared: the two blocks the
  // device still had under way are silent, then the new place follows.
  const int64_t newFrom = restartAt + 2 * kBlock;
  for (int64_t f = restartAt; f < newFrom; ++f) {
    ASSERT_EQ(CapturedSample(kTrackC, f, 0), 0.0f) << "frame " << f;
  }
  EXPECT_EQ(firstDifference(kTrackC, kNewPlace - newFrom, newFrom), -1) << "the restarted track";
  for (int32_t pair : {kTrackB, kTrackD}) {
    EXPECT_EQ(firstDifference(pair, 0, restartAt), -1) << "track " << pair << " played on";
  }
  StopPlaying();
}

}  // namespace
