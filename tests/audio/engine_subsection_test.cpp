// Tracks inside a subsection played end to end through the capture device:
// the subsection at bar 2 plays one bar of a track that runs on to the
// song's end. The track sounds only while its subsection runs, from any
// start, after jumps into, past and back before it, and after an edit of
// its track; the audio clock chains the subsection for its time and takes
// it off again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_time.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/streams/region_stream.h"
#include "audio/streams/stream_positions.h"
#include "audio/streams/subsection_play.h"
#include "midi/clock/tick_scheduler_fields.h"
#include "model/current_state.h"
#include "model/event_list.h"
#include "model/section_lifecycle.h"
#include "model/section_stack.h"
#include "model/subsection_refs.h"
#include "model/track_records.h"

#include "tests/audio/engine_song.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr int32_t kBar2Tick = 1537;
constexpr int32_t kBar3Tick = 3073;
const std::vector<ReferenceTempo> kTempo = {{1, 120.0}, {kBar3Tick, 90.0}};

int64_t TickFrame(int32_t tick) { return ReferenceTickFrame(tick, kTempo, 384, kDeviceRate); }

class EngineSubsection : public EngineSong {
 protected:
  // The one track of a subsection that track C starts at bar 2 for one bar
  // plays a ramp file on C's output; track C itself plays none. The ramp
  // differs from frame to frame, so a frame played from the wrong place
  // shows, and it runs on to the song's end.
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    // Halves of a few blocks: a jump settles within a fraction of the bar.
    savedBufferBytes_ = gPlaybackBufferBytes;
    gPlaybackBufferBytes = kHalfBytes;
    SetCurrentTrackIndex(kTrackC);
    static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData))->regions = 0;
    std::vector<uint8_t> ramp(size_t(kSongFrames) * 4);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      const float v = RampSample(i);
      std::memcpy(ramp.data() + i * 4, &v, 4);
    }
    const FixtureFile file = WriteAudioFile("ramp.wav", kFileTypeWave, 1, kDeviceRate, 32, FourCC("23lf"), ramp);
    ResizeSubsectionRefs(1);
    PushCurrentSection();
    GetSubsectionRef(0);
    ASSERT_EQ(CreateSubsection(true), noErr);
    subsection_ = gCurrentSectionHandle;
    SetCurrentTrackIndex(0);
    ASSERT_NE(GiveTrackAudioData(gCurrentTrack, kTrackC, uint8_t(kTrackC), kFourBarsEnd, file,
                                 MakeRegionTable(file, {{file.index, 0, kSongFrames}})),
              0u);
    PopCurrentSection();
    SetCurrentTrackIndex(kTrackC);
    ASSERT_EQ(InsertSubsectionEvent(0, kBar2Tick, kBar3Tick, 0), noErr);
  }

  // Makes the subsection start `bars` bars into its own material, with its
  // own tempo map of 120 BPM in 4/4; gives the material frames skipped.
  int64_t SetSubsectionBarOffset(int32_t bars) {
    auto* sub = static_cast<Section*>(TbHandleDeref(subsection_));
    sub->defaultTempo = 1200;
    sub->defaultBeatsPerBar = 4;
    sub->defaultClocksPerBeat = 384;
    SetCurrentTrackIndex(kTrackC);
    for (auto* e = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList)); e->time != 0;
         e = EventAfter(e, GetEventLength(e))) {
      if ((e->status & 0xF0) == kEventKindSubsection) reinterpret_cast<SubsectionEvent*>(e)->valueLow = uint8_t(bars);
    }
    return ReferenceTickFrame(1 + bars * 4 * 384, {{1, 120.0}}, 384, kDeviceRate);
  }

  // What pair C carries at run frame r: the subsection's material frame
  // r - bar 2 while the subsection runs, else silence.
  static double Want(int64_t r) {
    if (r < TickFrame(kBar2Tick) || r >= TickFrame(kBar3Tick)) return 0.0;
    const auto gains = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
    return double(RampSample(r - TickFrame(kBar2Tick))) * gains.first / 32768.0;
  }
  // The material frame a left sample of pair C comes from, -1 for silence.
  static int64_t MaterialFrame(double sample) {
    if (sample == 0.0) return -1;
    const auto gains = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
    return std::llround(sample * 32768.0 / gains.first * 1048576.0) - 1;
  }
  // Exact in single precision for every frame of the song.
  static float RampSample(int64_t frame) { return float(frame + 1) / 1048576.0f; }

  // The first capture frame in [from, to) whose left sample is not run
  // frame f + shift's, described; empty when none differs.
  static std::string FirstMismatch(int64_t from, int64_t to, int64_t shift, double tolerance = 1e-6) {
    for (int64_t f = from; f < to; ++f) {
      const double got = CapturedSample(kTrackC, f, 0);
      // Silence is exact zeros in every engine.
      const bool wrong = Want(f + shift) == 0.0 ? got != 0.0 : std::fabs(got - Want(f + shift)) > tolerance;
      if (wrong || CapturedSample(kTrackC, f, 1) != got) {
        return "frame " + std::to_string(f) + " (run frame " + std::to_string(f + shift) + "): " + std::to_string(got) +
               " wanted " + std::to_string(Want(f + shift));
      }
    }
    return "";
  }

  void TearDown() override {
    EngineSong::TearDown();
    gPlaybackBufferBytes = savedBufferBytes_;
  }

  AudioChannelNode* SubsectionNode() const {
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      if (gTrackNodes[i] != nullptr && gTrackNodes[i]->section == subsection_) return gTrackNodes[i];
    }
    return nullptr;
  }

  void StartAt(int32_t tick, int32_t blockFrames = kBlock, int32_t sampleBits = 32) {
    InstallCapture(blockFrames, sampleBits, false);
    LocateSongPosition(tick);
    Request(kTransportPlay);
  }

  // Moves the song position by `jump`, then has the playing tracks relocate
  // as the user interface asks, stepping the device until a block took it.
  static void JumpAndRelocate(const AudioChannelNode* node, int64_t jump) {
    gPositionOffset64.fetch_add(jump);
    AskAndRelocate(node, RequestTrackNodeRestart);
  }
  // Runs what the user interface asks on a thread of its own, which waits
  // for the relocation, stepping the device until a block took it.
  static void AskAndRelocate(const AudioChannelNode* node, const std::function<void()>& ask) {
    std::atomic<bool> done{false};
    std::thread ui([&] {
      ask();
      done.store(true);
    });
    while (!done.load() && gRestartPending.load() == kRestartNone) std::this_thread::yield();
    for (int32_t b = 0; b < 2 * node->subBlocksPerBuffer + 8 && gRestartPending.load() != kRestartNone; ++b)
      StepCaptureBlocks(1);
    ui.join();
    ASSERT_EQ(gRestartPending.load(), kRestartNone) << "no block took the relocation";
  }

  static constexpr int32_t kHalfBytes = 16 * 1024;
  int32_t savedBufferBytes_ = 0;
  Handle subsection_ = 0;
};

// From before, inside and after the subsection: silence up to bar 2, the
// track's material for one bar, silence from bar 3 on although the track
// goes on; at blocks of 448 the subsection's end falls inside a block. The
// 16-bit engine truncates the float ramp (2 LSB).
TEST_F(EngineSubsection, ItsTrackSoundsOnlyWhileTheSubsectionRuns) {
  struct Case {
    int32_t startTick;
    int32_t blockFrames;
    int32_t sampleBits;
  };
  for (const Case& c : {Case{1, kBlock, 32}, Case{2305, kBlock, 32}, Case{4609, kBlock, 32}, Case{1, 448, 32},
                        Case{2305, 448, 16}}) {
    SCOPED_TRACE(testing::Message() << c.startTick << " at blocks of " << c.blockFrames << ", " << c.sampleBits
                                    << " bits");
    const int64_t from = TickFrame(c.startTick);
    const int64_t frames = kSongFrames - from;
    StartAt(c.startTick, c.blockFrames, c.sampleBits);
    ASSERT_EQ(gEngineError.load(), 0);
    for (int64_t b = 0; b < frames / c.blockFrames + 64 && gCaptureDevice.capturedFrames.load() < frames; ++b)
      StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames);
    EXPECT_EQ(FirstMismatch(0, frames, from, c.sampleBits == 16 ? 2.0 / 32768.0 : 1e-6), "");
    StopPlaying();
  }
  EXPECT_NE(Want(TickFrame(kBar2Tick) + 100), 0.0) << "the reference holds material";
}

// A jump asked for as the user interface asks (the song position moves,
// then the playing tracks relocate): the subsection's track plays on from
// its own material frame for the new place. Each frame of the ramp names
// the material frame it comes from, so the capture tells what played: once
// the relocation has settled, every frame is the material of its exact run
// frame, it never reaches past the subsection's length, and a jump back
// before the subsection plays its silence again and then the material from
// its first frame, at the subsection's own frame.
TEST_F(EngineSubsection, JumpsLandOnTheSubsectionsMaterial) {
  struct Case {
    const char* name;
    int32_t startTick;
    int64_t jump;
  };
  const int64_t length = TickFrame(kBar3Tick) - TickFrame(kBar2Tick);
  const auto gains = ReferencePanGains(ReferenceMasterScale(kUnityGain, kMasterScale), 64);
  // The material frame a captured sample comes from, -1 for silence.
  const auto materialAt = [&](int64_t f) -> int64_t {
    const double v = CapturedSample(kTrackC, f, 0);
    if (v == 0.0) return -1;
    return std::llround(v * 32768.0 / gains.first * 1048576.0) - 1;
  };
  for (const Case& c : {Case{"into", 1, 120000}, Case{"past", 2305, 80000}, Case{"back before", 2305, -120000}}) {
    SCOPED_TRACE(c.name);
    StartAt(c.startTick);
    ASSERT_EQ(gEngineError.load(), 0);
    StepCaptureBlocks(40);
    AudioChannelNode* node = SubsectionNode();
    ASSERT_NE(node, nullptr);
    const int64_t halfFrames = int64_t(node->subBlocksPerBuffer) * kBlock;
    JumpAndRelocate(node, c.jump);
    if (HasFatalFailure()) return;
    const int64_t settled = gCaptureDevice.capturedFrames.load() + 2 * halfFrames;
    const int64_t end = settled + 60000;
    while (gCaptureDevice.capturedFrames.load() < end) StepCaptureBlocks(1);
    // Capture frame f is run frame f + shift after the jump.
    const int64_t shift = TickFrame(c.startTick) + c.jump;
    int64_t sounding = 0, firstSounding = -1;
    for (int64_t f = settled; f < end; ++f) {
      const int64_t m = materialAt(f);
      if (m < 0) continue;
      ++sounding;
      if (firstSounding < 0) firstSounding = f;
      ASSERT_LT(m, length) << "frame " << f << " plays past the subsection's end";
      ASSERT_EQ(m, f + shift - TickFrame(kBar2Tick)) << "frame " << f;
    }
    if (c.jump > 100000) {
      EXPECT_GT(sounding, 0) << "the jump into the subsection plays its material";
      EXPECT_EQ(materialAt(end - 1), -1) << "the subsection's end silences it";
    } else if (c.jump > 0) {
      EXPECT_EQ(sounding, 0) << "a jump past the subsection leaves it silent";
    } else {
      ASSERT_GT(firstSounding, settled) << "the silence before the subsection comes first";
      EXPECT_EQ(materialAt(firstSounding), 0) << "the material starts at its first frame";
      EXPECT_EQ(firstSounding + shift, TickFrame(kBar2Tick)) << "the material starts at the subsection's frame";
    }
    StopPlaying();
  }
}

// The transport cycling over, into and out of the subsection, three passes
// each: every pass plays the subsection's material at its exact run frames
// and silence outside it, with no frame missing or doubled at the seams. A
// cycle over bars 2 to 4 starts with the subsection and runs a bar past its
// end; one over bars 1 to 3 comes into it a bar after the cycle's start and
// ends with it; one over bars 1 to 4 holds it with silence on both sides,
// also with the subsection a bar into its own material. At blocks of 384
// and 448 the cycle turns back inside a block.
TEST_F(EngineSubsection, ACycleOverTheSubsectionRepeatsItsMaterialExactly) {
  struct Case {
    int32_t cueStart;
    int32_t cueEnd;
    int32_t blockFrames;
    int32_t barOffset;  // bars of its own material the subsection starts into
  };
  for (const Case& c : {Case{kBar2Tick, 4609, kBlock, 0}, Case{kBar2Tick, 4609, 384, 0}, Case{1, kBar3Tick, kBlock, 0},
                        Case{1, kBar3Tick, 448, 0}, Case{1, 4609, 384, 0}, Case{1, 4609, 448, 1}}) {
    SCOPED_TRACE(testing::Message() << "cycle over ticks " << c.cueStart << " to " << c.cueEnd << " at blocks of "
                                    << c.blockFrames << ", bar offset " << c.barOffset);
    const int64_t skipped = SetSubsectionBarOffset(c.barOffset);
    const int64_t from = TickFrame(c.cueStart);
    const int64_t span = TickFrame(c.cueEnd) - from;
    const int64_t want = 3 * span;
    InstallCapture(c.blockFrames, 32, false, 3.0 * double(span) / kDeviceRate + 1.0);
    gCueStart = {c.cueStart, 0, 0.0f};
    gCueEnd = {c.cueEnd, 0, 0.0f};
    gEngineEvents.store(kEngineCueCycling);
    Request(kTransportCue);
    ASSERT_EQ(gEngineError.load(), 0);
    for (int64_t b = 0; b < want / c.blockFrames + 64 && gCaptureDevice.capturedFrames.load() < want; ++b)
      StepSongAndClock(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), want);
    EXPECT_EQ(gEngineError.load(), 0);
    // Each frame of the ramp names the material frame it comes from: the
    // subsection's frame r - bar 2 (plus the bars it skips) at run frame r
    // inside it, silence outside.
    const int64_t bar2 = TickFrame(kBar2Tick);
    const int64_t length = TickFrame(kBar3Tick) - bar2;
    int64_t wrong = 0, lastWrong = -1;
    std::string first;
    for (int64_t j = 0; j < want; ++j) {
      const int64_t run = from + j % span;
      const int64_t expected = run >= bar2 && run < bar2 + length ? run - bar2 + skipped : -1;
      const double got = CapturedSample(kTrackC, j, 0);
      if (MaterialFrame(got) != expected || CapturedSample(kTrackC, j, 1) != got) {
        lastWrong = j;
        if (wrong++ == 0) {
          first = "capture frame " + std::to_string(j) + " (pass " + std::to_string(j / span + 1) + ", run frame " +
                  std::to_string(run) + ") plays material frame " + std::to_string(MaterialFrame(got)) +
                  ", wanted " + std::to_string(expected);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << first << "; the last wrong one is capture frame " << lastWrong;
    StopPlaying();
    gEngineEvents.store(0);
  }
}

// Played backwards, the subsection's track meets the subsection's end
// first: from bar 4, silence down to bar 3, then the material from its
// last frame down to its first at bar 2, then silence although the track's
// material goes on past the subsection's end; started inside the
// subsection it plays from its own material frame there, and started
// before it, nothing.
TEST_F(EngineSubsection, PlayedBackwardsItSoundsOnlyWhileTheSubsectionRuns) {
  const int64_t bar2 = TickFrame(kBar2Tick);
  const int64_t bar3 = TickFrame(kBar3Tick);
  for (const int32_t startTick : {4609, 2305, 769}) {
    SCOPED_TRACE(startTick);
    const int64_t from = TickFrame(startTick);
    const int64_t frames = from + 8 * kBlock;
    InstallCapture(kBlock, 32, false);
    const PositionRecord start{startTick, 0, 0.0f}, end{1, 0, 0.0f};
    ASSERT_EQ(StartAudioEngine(&start, &end, 0, nullptr, kEngineModeBackward), noErr);
    ASSERT_EQ(StartActiveDrivers(), noErr);
    for (int64_t b = 0; b < frames / kBlock + 64 && gCaptureDevice.capturedFrames.load() < frames; ++b)
      StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames);
    EXPECT_EQ(gEngineError.load(), 0);
    int64_t wrong = 0, sounding = 0;
    std::string first;
    for (int64_t k = 0; k < frames; ++k) {
      const int64_t run = from - 1 - k;
      const int64_t expected = run >= bar2 && run < bar3 ? run - bar2 : -1;
      const double got = CapturedSample(kTrackC, k, 0);
      sounding += got != 0.0 ? 1 : 0;
      if (MaterialFrame(got) != expected || CapturedSample(kTrackC, k, 1) != got) {
        if (wrong++ == 0) {
          first = "capture frame " + std::to_string(k) + " (run frame " + std::to_string(run) +
                  ") plays material frame " + std::to_string(MaterialFrame(got)) + ", wanted " +
                  std::to_string(expected);
        }
      }
    }
    EXPECT_EQ(wrong, 0) << first;
    EXPECT_EQ(sounding, std::clamp<int64_t>(from - bar2, 0, bar3 - bar2));
    StopAudioEngine(kStopRelease, false);
  }
}

// A jump while the song plays backwards: once the relocation has settled,
// every frame is the subsection's material of its exact run frame (read
// downwards), never past the subsection's end; a jump back above the
// subsection plays silence down to its end and then its material from its
// last frame, at the subsection's own frame.
TEST_F(EngineSubsection, BackwardJumpsLandOnTheSubsectionsMaterial) {
  struct Case {
    const char* name;
    int32_t startTick;
    int64_t jump;  // run frames, upwards
  };
  const int64_t bar2 = TickFrame(kBar2Tick);
  const int64_t length = TickFrame(kBar3Tick) - bar2;
  for (const Case& c : {Case{"down into", 4609, -120000}, Case{"down past", 2305, -80000},
                        Case{"back above", 2305, 120000}}) {
    SCOPED_TRACE(c.name);
    InstallCapture(kBlock, 32, false);
    const PositionRecord start{c.startTick, 0, 0.0f}, songStart{1, 0, 0.0f};
    ASSERT_EQ(StartAudioEngine(&start, &songStart, 0, nullptr, kEngineModeBackward), noErr);
    ASSERT_EQ(StartActiveDrivers(), noErr);
    StepCaptureBlocks(40);
    AudioChannelNode* node = SubsectionNode();
    ASSERT_NE(node, nullptr);
    const int64_t halfFrames = int64_t(node->subBlocksPerBuffer) * kBlock;
    JumpAndRelocate(node, c.jump);
    if (HasFatalFailure()) return;
    const int64_t settled = gCaptureDevice.capturedFrames.load() + 2 * halfFrames;
    const int64_t end = settled + 100000;
    while (gCaptureDevice.capturedFrames.load() < end) StepCaptureBlocks(1);
    // Capture frame f plays run frame top - f after the jump.
    const int64_t top = TickFrame(c.startTick) + c.jump - 1;
    int64_t sounding = 0, firstSounding = -1;
    for (int64_t f = settled; f < end; ++f) {
      const int64_t m = MaterialFrame(CapturedSample(kTrackC, f, 0));
      if (m < 0) continue;
      ++sounding;
      if (firstSounding < 0) firstSounding = f;
      ASSERT_LT(m, length) << "frame " << f << " plays past the subsection's end";
      ASSERT_EQ(m, top - f - bar2) << "frame " << f;
    }
    if (c.jump == -120000) {
      EXPECT_GT(sounding, 0) << "the jump into the subsection plays its material";
    } else if (c.jump < 0) {
      EXPECT_EQ(sounding, 0) << "a jump below the subsection leaves it silent";
    } else {
      ASSERT_GT(firstSounding, settled) << "the silence above the subsection comes first";
      EXPECT_EQ(MaterialFrame(CapturedSample(kTrackC, firstSounding, 0)), length - 1)
          << "the material starts at its last frame";
      EXPECT_EQ(top - firstSounding, bar2 + length - 1) << "the material starts at the subsection's end";
    }
    StopAudioEngine(kStopRelease, false);
  }
}

// The audio clock chains the subsection for its time: its start delay
// counts down a block at a time while its audio-active byte is set, then
// its remaining time, and the block that uses it up takes it off the chain
// and clears the byte.
TEST_F(EngineSubsection, TheAudioClockChainsTheSubsectionForItsTime) {
  StartAt(1);
  ASSERT_EQ(gEngineError.load(), 0);
  const SubsectionAudioClock* clock = FindSubsectionClock(subsection_);
  ASSERT_NE(clock, nullptr);
  EXPECT_EQ(clock->remaining, TickFrame(kBar3Tick) - TickFrame(kBar2Tick));
  StepCaptureBlocks(1);
  const auto* section = static_cast<const Section*>(TbHandleDeref(subsection_));
  ASSERT_TRUE(clock->chained);
  EXPECT_EQ(section->audioEngineByte, 1);
  const int64_t delay = clock->startDelay;
  const int64_t remaining = clock->remaining;
  ASSERT_GT(delay, 4 * kBlock);
  for (int32_t b = 1; b <= 4; ++b) {
    StepCaptureBlocks(1);
    EXPECT_EQ(clock->startDelay, delay - b * kBlock);
    EXPECT_EQ(clock->remaining, remaining);
  }
  // The blocks still to go until delay and time are used up.
  const int64_t left = (clock->startDelay + clock->remaining + kBlock - 1) / kBlock;
  StepCaptureBlocks(int32_t(left - 1));
  EXPECT_TRUE(clock->chained);
  EXPECT_EQ(clock->startDelay, 0);
  EXPECT_GT(clock->remaining, 0);
  EXPECT_EQ(section->audioEngineByte, 1);
  StepCaptureBlocks(1);
  EXPECT_FALSE(clock->chained);
  EXPECT_EQ(clock->remaining, 0);
  EXPECT_EQ(section->audioEngineByte, 0) << "the subsection's audio-active byte";
  StopPlaying();
}

// A stop takes a subsection that still runs off the chain.
TEST_F(EngineSubsection, AStopClearsTheAudioActiveByte) {
  StartAt(2305);
  ASSERT_EQ(gEngineError.load(), 0);
  StepCaptureBlocks(4);
  const auto* section = static_cast<const Section*>(TbHandleDeref(subsection_));
  EXPECT_EQ(section->audioEngineByte, 1);
  StopPlaying();
  EXPECT_EQ(static_cast<const Section*>(TbHandleDeref(subsection_))->audioEngineByte, 0);
  EXPECT_EQ(FindSubsectionClock(subsection_), nullptr);
}

// A stop while the subsection runs takes it off the play chain: no section
// stays linked to it, so clearing the track that starts it, which frees it,
// reads nothing freed.
TEST_F(EngineSubsection, AStopInsideItUnlinksItFromThePlayChain) {
  StartAt(2305);
  ASSERT_EQ(gEngineError.load(), 0);
  StepCaptureBlocks(4);
  const Handle parent = gPlaySectionHandle;
  ASSERT_NE(parent, 0u);
  ASSERT_EQ(ChainNext(static_cast<const Section*>(TbHandleDeref(parent))), TbHandleDeref(subsection_))
      << "it plays linked in";
  StopPlaying();
  const auto* sub = static_cast<const Section*>(TbHandleDeref(subsection_));
  EXPECT_EQ(ChainNext(static_cast<const Section*>(TbHandleDeref(parent))), nullptr);
  EXPECT_EQ(ChainNext(sub), nullptr);
  EXPECT_EQ(sub->sectionFlags & kChainSectionLinked, 0);
  EXPECT_EQ(sub->playbackState, 0);
  SetCurrentTrackIndex(kTrackC);
  ClearTrackContents(nullptr);
  EXPECT_EQ(GetTrackByIndex(kTrackC)->subsectionRefCount, 0);
}

}  // namespace

namespace {

// An edit of the subsection's track while it plays: the node's end follows
// the edited track on the run's timeline and never reaches past the
// subsection's end, however far the track goes on.
TEST_F(EngineSubsection, AnEditWhilePlayingKeepsTheSubsectionsEnd) {
  StartAt(1);
  ASSERT_EQ(gEngineError.load(), 0);
  StepCaptureBlocks(4);
  AudioChannelNode* node = SubsectionNode();
  ASSERT_NE(node, nullptr);
  struct Case {
    int32_t trackEnd;
    int32_t runEnd;
  };
  // The subsection starts after run tick 1536 and ends at run tick 3073.
  for (const Case& c : {Case{kFourBarsEnd, kBar3Tick}, Case{769, 1536 + 769}}) {
    SCOPED_TRACE(c.trackEnd);
    PushCurrentSection();
    SetCurrentSection(subsection_);
    SetCurrentTrackIndex(0);
    gCurrentTrack->endTick = c.trackEnd;
    EXPECT_EQ(LiveTrackEdit(kStreamEditing, 1), noErr);
    EXPECT_EQ(LiveTrackEdit(kStreamEditApplied, 2), noErr);
    PopCurrentSection();
    EXPECT_EQ(node->endTick, c.runEnd);
    EXPECT_EQ(node->endPosition, TickFrame(c.runEnd));
    StepCaptureBlocks(2);
  }
  StopPlaying();
}

}  // namespace

namespace {

// The subsection's block moved while the song plays, as the editor moves
// it (the event takes its new tick), then the streams re-synchronised: once
// the relocation has settled, the track plays the subsection's material
// from the block's new place, at its exact run frames, and silence where
// the block was. Moved a bar later before it starts, and a quarter earlier
// while it sounds.
TEST_F(EngineSubsection, AMovedBlockPlaysItsSubsectionFromItsNewPlace) {
  struct Case {
    const char* name;
    int32_t startTick;
    int32_t newTick;
  };
  const int32_t length = kBar3Tick - kBar2Tick;
  for (const Case& c : {Case{"later, ahead of it", 1, kBar3Tick}, Case{"earlier, while it sounds", 1921, 1153}}) {
    SCOPED_TRACE(c.name);
    StartAt(c.startTick);
    ASSERT_EQ(gEngineError.load(), 0);
    StepCaptureBlocks(16);
    AudioChannelNode* node = SubsectionNode();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(SubsectionLinkedToEngine(subsection_));
    EXPECT_FALSE(SubsectionLinkedToEngine(0));
    const int64_t halfFrames = int64_t(node->subBlocksPerBuffer) * kBlock;
    SetCurrentTrackIndex(kTrackC);
    for (auto* e = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList)); e->time != 0;
         e = EventAfter(e, GetEventLength(e))) {
      if ((e->status & 0xF0) == kEventKindSubsection) e->time = c.newTick;
    }
    bool moved = false;
    AskAndRelocate(node, [&] { moved = ResyncSubsectionStreams(); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(moved);
    const int64_t from = TickFrame(c.startTick);
    const int64_t settled = gCaptureDevice.capturedFrames.load() + 2 * halfFrames;
    const int64_t frames = kSongFrames - from;
    while (gCaptureDevice.capturedFrames.load() < frames) StepCaptureBlocks(1);
    const int64_t start = TickFrame(c.newTick);
    const int64_t end = TickFrame(c.newTick + length);
    int64_t wrong = 0, sounding = 0;
    std::string first;
    for (int64_t f = settled; f < frames; ++f) {
      const int64_t run = f + from;
      const int64_t expected = run >= start && run < end ? run - start : -1;
      const double got = CapturedSample(kTrackC, f, 0);
      sounding += got != 0.0 ? 1 : 0;
      if (MaterialFrame(got) != expected && wrong++ == 0) {
        first = "run frame " + std::to_string(run) + " plays material frame " + std::to_string(MaterialFrame(got)) +
                ", wanted " + std::to_string(expected);
      }
    }
    EXPECT_EQ(wrong, 0) << first;
    EXPECT_EQ(sounding, end - std::max(start, settled + from));
    EXPECT_FALSE(ResyncSubsectionStreams()) << "a second re-sync finds nothing moved";
    StopPlaying();
    SetCurrentTrackIndex(kTrackC);
    for (auto* e = static_cast<TrackEvent*>(TbHandleDeref(gCurrentTrack->eventList)); e->time != 0;
         e = EventAfter(e, GetEventLength(e))) {
      if ((e->status & 0xF0) == kEventKindSubsection) e->time = kBar2Tick;
    }
  }
}

}  // namespace
