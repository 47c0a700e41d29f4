// The Windows audio driver's stream callback called directly: blocks
// delivered across callbacks of any length, the engine states, the mixing
// of node halves into the device buffer (clip byte, peaks, one saturation
// for two nodes of a pair, sub-blocks), and the capture of inputs and of the
// output mix into big-endian records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/audio_time.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "audio/devices/latency_preroll.h"
#include "audio/devices/win_audio_driver.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/record_files.h"
#include "midi/clock/audio_clock.h"
#include "midi/clock/clock_start.h"
#include "midi/clock/midi_clock.h"
#include "midi/clock/transport_state.h"
#include "platform/status.h"
#include "tests/audio/record_bytes.h"

namespace {

// A node whose two output halves the test fills; its own rendering is held
// (pre-roll hold), so that each block only sinks what the test put there.
struct TestNode {
  // Both sample vectors are sized for interleaved stereo, but the node is pointed at only one set,
  // picked by isFloat. The node keeps raw pointers into them, so the vectors must not be resized
  // afterwards, and the matching fill method has to be used.
  TestNode(int32_t frames, bool isFloat, uint8_t pair) {
    ClearChannelNode(node.get());
    for (int h = 0; h < 2; ++h) {
      halves[h].assign(size_t(frames) * 2, 0.0f);
      halves16[h].assign(size_t(frames) * 2, 0);
      node->outputBuffers[h] = isFloat ? static_cast<void*>(halves[h].data()) : halves16[h].data();
    }
    node->driver = &gWinAudioDriver;
    node->outputSampleBits = isFloat ? 32 : 16;
    node->framesPerBlock = uint16_t(frames);
    node->outputPair = pair;
    node->hold = 1;
  }
  // Even indexes are the left side and odd ones the right, so index 5 asks for frame 2, side 1.
  // Both halves are filled and flagged as carrying signal; mixing a half clears its flag, so a
  // test refills before the next callback.
  void FillFloat(float (*value)(int32_t frame, int32_t side)) {
    for (int h = 0; h < 2; ++h) {
      for (size_t i = 0; i < halves[h].size(); ++i) halves[h][i] = value(int32_t(i / 2), int32_t(i % 2));
      node->halfHasSignal[h] = 1;
    }
  }
  void Fill16(int16_t left, int16_t right) {
    for (int h = 0; h < 2; ++h) {
      for (size_t i = 0; i < halves16[h].size(); ++i) halves16[h][i] = i % 2 == 0 ? left : right;
      node->halfHasSignal[h] = 1;
    }
  }
  std::unique_ptr<AudioChannelNode> node = std::make_unique<AudioChannelNode>();
  std::vector<float> halves[2];
  std::vector<int16_t> halves16[2];
};

// Frame 0 gives 1/256 and frame 99 gives 100/256, with the right side negated. The values are
// exact in float, differ for each frame and stay below full scale, so tests can compare with
// equality and see a shifted frame or swapped sides.
float Ramp(int32_t frame, int32_t side) { return float(frame + 1) / 256.0f * (side == 0 ? 1.0f : -1.0f); }

// The driver works on globals, so the fixture puts them into a known state before each test:
// blocks of 100 frames, stereo float in and out, one sub-block, no nodes and no records. Tests
// then change only what they examine.
class WinAudioCallback : public ::testing::Test {
 protected:
  void SetUp() override {
    savedSettings_ = gWinAudioSettings;
    gWinAudioSettings.blockFrames = 100;
    gWinAudio.outputChannels = 2;
    gWinAudio.inputChannels = 2;
    gWinAudio.output.sampleFormat = paFloat32;
    gWinAudio.input.sampleFormat = paFloat32;
    gWinAudio.openRate = 48000.0f;
    gWinAudio.subBlocks = 1;
    // How far into the current block the last callback got; the next callback resumes there, so it
    // has to start at 0 for a test to begin at a block's first frame.
    gWinAudio.subBlockOffset = 0;
    gWinAudio.nodeList = nullptr;
    gWinAudio.monitorInput = nullptr;
    gWinAudio.recordingInput = nullptr;
    // As the prime leaves them: blocks render into one half while the sink
    // takes the other.
    gWinAudioDriver.bufferHalf = 0;
    gWinAudioDriver.sinkHalf = 1;
    gMixCoreCount = 0;
    gPrerollCount.store(0);
    gPreRollHold.store(1);
    gPositionOffset64.store(0);
    gClockNode.store(nullptr);
    // The result is dropped: the call is made for its effect on a pending error, since the capture
    // tests expect gEngineError to read 0 after a good run.
    TakeEngineError();
    gTransportRequest.store(0);
  }
  // Nodes and records are locals of the test body and are already destroyed here, so the globals
  // that point to them are cleared before anything else can follow them.
  void TearDown() override {
    gWinAudioSettings = savedSettings_;
    gWinAudio.nodeList = nullptr;
    gWinAudio.monitorInput = nullptr;
    gWinAudio.recordingInput = nullptr;
    gWinAudio.outputChannels = gWinAudio.inputChannels = 0;
    gWinAudioState.store(kWinAudioClosed);
    gMixCoreCount = 0;
    gPreRollHold.store(0);
    TakeEngineError();
    gTransportRequest.store(0);
  }
  // Stands in for PortAudio's call, without time info, status flags or user data. The output must
  // hold frames times the output channel count, in the current sample format.
  static void Call(void* output, int32_t frames, const void* input = nullptr) {
    OnWinAudioStream(input, output, unsigned(frames), nullptr, 0, nullptr);
  }
  WinAudioSettings savedSettings_;
};

// The lengths add up to 500 frames, five blocks of 100. After 30 frames the offset is 30, so the
// callback of 150 first takes the 70 frames left, then 80 of the next block, and leaves the offset
// at 80. The following 20 end exactly on the block boundary.
TEST_F(WinAudioCallback, CallbacksOfAnyLengthDeliverTheBlocksInOrderRemainderFirst) {
  TestNode track(100, true, 0);
  gWinAudio.nodeList = track.node.get();
  gWinAudioState.store(kWinAudioRunning);
  const int32_t lengths[] = {30, 150, 20, 100, 64, 36, 7, 93};
  int64_t position = 0;
  for (int32_t frames : lengths) {
    // A callback can touch two blocks and so both halves. They hold the same ramp, which keeps the
    // expected values independent of the half being sunk.
    track.FillFloat(Ramp);
    std::vector<float> out(size_t(frames) * 2, 0.0f);
    Call(out.data(), frames);
    for (int32_t f = 0; f < frames; ++f) {
      const int32_t nodeFrame = int32_t((position + f) % 100);
      ASSERT_EQ(out[size_t(f) * 2], Ramp(nodeFrame, 0)) << "callback of " << frames << ", frame " << f;
      ASSERT_EQ(out[size_t(f) * 2 + 1], Ramp(nodeFrame, 1));
    }
    position += frames;
    EXPECT_EQ(gWinAudio.subBlockOffset, int32_t(position % 100)) << "the offset wraps at the block end";
  }
  EXPECT_EQ(position % 100, 0);
}

// With two sub-blocks, 100 device frames use up 200 engine frames. Device frame 49 plays node
// frame 98, and frame 50 starts the next block at node frame 0, hence (f % 50) * 2.
TEST_F(WinAudioCallback, TwoSubBlocksPlayEverySecondEngineFrameTwiceAsFast) {
  TestNode track(100, true, 0);
  gWinAudio.nodeList = track.node.get();
  gWinAudio.subBlocks = 2;
  gWinAudioState.store(kWinAudioRunning);
  track.FillFloat(Ramp);
  std::vector<float> out(200, 0.0f);
  Call(out.data(), 100);
  for (int32_t f = 0; f < 100; ++f) {
    const int32_t nodeFrame = (f % 50) * 2;
    ASSERT_EQ(out[size_t(f) * 2], Ramp(nodeFrame, 0)) << f;
    ASSERT_EQ(out[size_t(f) * 2 + 1], Ramp(nodeFrame, 1)) << f;
  }
}

TEST_F(WinAudioCallback, StatesRunFromStartThroughPrimeToRunning) {
  struct Case {
    const char* name;
    uint8_t cores;
    int64_t offset;
    std::vector<int32_t> after;  // the state after each call
  } cases[] = {
      {"no mixing cores", 0, 0, {kWinAudioPrime, kWinAudioRunning, kWinAudioRunning}},
      {"mixing cores", 1, 0, {kWinAudioPrime, kWinAudioRunningCores, kWinAudioRunningCores}},
      {"a negative offset", 0, -200, {kWinAudioPrime, kWinAudioRunning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cores in use are cores started: the prepare starts them.
    gWinAudioSettings.coresInUse = c.cores;
    // The count of mixing cores decides which running state follows the prime: kWinAudioRunning
    // for 0, kWinAudioRunningCores for 1.
    gMixCoreCount = c.cores;
    ASSERT_EQ(StartWinAudioCores(), noErr);
    gPositionOffset64.store(c.offset);
    gWinAudioState.store(kWinAudioStarted);
    for (int32_t expected : c.after) {
      // Filled with a non-zero value, so that silence is proved to be written by the callback and
      // not simply left in the buffer.
      std::vector<float> out(200, 0.25f);
      Call(out.data(), 100);
      EXPECT_EQ(gWinAudioState.load(), expected);
      for (float v : out) ASSERT_EQ(v, 0.0f) << "no node: silence";
    }
    // The cores are stopped while coresInUse still holds the count they were started with; only
    // then is it set back to 0 for the next case.
    StopWinAudioCores();
    gWinAudioSettings.coresInUse = 0;
  }
}

// The MIDI clock's start gates open as the pre-roll ends, and the device's
// clock runs from the first audible block on: it begins at the run's
// latency offset and stands at the end of what was handed over.
TEST_F(WinAudioCallback, TheGatesOpenAfterThePrerollAndTheDeviceClockRunsFromTheFirstBlock) {
  constexpr int64_t kLatencyOffset = -56;
  // With two blocks of 100 the pre-roll ends at 144. The run therefore begins at -56, and the
  // clock is expected at 44, then 144, then 344 once a callback covers 200 song frames.
  gPrerollEndPosition.store(kLatencyOffset + 2 * 100);
  CloseClockStartGates();
  // A leftover rate from an earlier run, different from the open rate of 48000, so that both the
  // reset to 0 and the later 48000 must come from the callback.
  gAudioClock.sampleRate.store(44100.0f);
  gWinAudioState.store(kWinAudioStarted);
  std::vector<float> out(200 * 2);
  Call(out.data(), 100);
  EXPECT_EQ(gWinAudioState.load(), kWinAudioPrime);
  EXPECT_EQ(gClockRunning.load(), 1);
  EXPECT_EQ(gClockPrimed.load(), 1);
  EXPECT_EQ(gAudioClock.sampleRate.load(), 0.0f) << "a new run: no position until its first block";
  Call(out.data(), 100);
  EXPECT_EQ(gAudioClock.sampleRate.load(), 48000.0f);
  EXPECT_EQ(gAudioClock.samplePosition.load(), kLatencyOffset + 100);
  Call(out.data(), 100);
  EXPECT_EQ(gAudioClock.samplePosition.load(), kLatencyOffset + 200);
  gWinAudio.subBlocks = 2;
  Call(out.data(), 100);
  EXPECT_EQ(gAudioClock.samplePosition.load(), kLatencyOffset + 400) << "two of the song's frames a device frame";
  gWinAudio.subBlocks = 1;
  // Starting again without closing the device must drop the old run's position too, so the rate
  // returns to 0.
  gWinAudioState.store(kWinAudioStarted);
  Call(out.data(), 100);
  EXPECT_EQ(gAudioClock.sampleRate.load(), 0.0f);
  // The fixture does not touch the gates, so the test closes them itself for whichever test runs
  // next.
  CloseClockStartGates();
}

TEST_F(WinAudioCallback, IdleAndMonitoringWriteSilenceAtTheOutputsWidth) {
  for (PaSampleFormat format : {paFloat32, paInt16}) {
    gWinAudio.output.sampleFormat = format;
    for (int32_t state : {kWinAudioIdle, kWinAudioMonitoring}) {
      gWinAudioState.store(state);
      // Room for 100 stereo float frames plus 16 guard bytes. Float output must clear 800 bytes
      // and 16-bit output only 400; all bytes after that must keep 0xAA, which catches a write
      // sized for the wrong format.
      std::vector<uint8_t> out(100 * 2 * 4 + 16, 0xAA);
      Call(out.data(), 100);
      const size_t bytes = 100 * 2 * size_t(PaBytesPerSample(format));
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], i < bytes ? 0 : 0xAA) << i;
    }
  }
}

TEST_F(WinAudioCallback, FloatSumsReachingFullScaleSetTheClipByteAndHoldThePeak) {
  struct Case {
    float device;
    float source;
    bool clipped;
    int32_t peak;
  } cases[] = {
      {0.0f, 1.0f, true, 32767},   {0.5f, 0.5f, true, 16384},   {0.0f, -1.0f, true, 32767},
      {0.0f, 0.999f, false, 32735}, {0.0f, -0.5f, false, 16384}, {-0.75f, -0.25f, false, 8192},
      {-0.75f, -0.5f, true, 16384},
  };
  // Pair 0 of two channels takes the vector path; pair 1 of four the plain one.
  for (int32_t channels : {2, 4}) {
    gWinAudio.outputChannels = channels;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << channels << " channels, " << c.device << " + " << c.source);
      // Picks the last pair of the device: pair 0 for two channels, pair 1 for four, whose left
      // channel is then index 2.
      TestNode track(8, true, uint8_t(channels / 2 - 1));
      // Silences both halves first; only half 0 then gets the source value, so reading the wrong
      // half would show up as a zero peak.
      track.FillFloat([](int32_t, int32_t) { return 0.0f; });
      for (float& v : track.halves[0]) v = c.source;
      alignas(16) float out[8 * 4];
      for (float& v : out) v = c.device;
      MixNodeIntoDeviceBuffer(track.node.get(), 0, out, 8, 1);
      EXPECT_EQ(track.node->clipped != 0, c.clipped);
      EXPECT_EQ(track.node->peakLeft.load(), c.peak);
      EXPECT_EQ(track.node->peakRight.load(), c.peak);
      const int32_t left = channels - 2;
      // Float sums are stored without limiting: -0.75 + -0.5 stays -1.25 in the buffer even though
      // the clip byte is set.
      for (int32_t f = 0; f < 8; ++f) EXPECT_EQ(out[f * channels + left], c.device + c.source);
      EXPECT_EQ(track.node->halfHasSignal[0], 0) << "the half is taken";
    }
  }
}

TEST_F(WinAudioCallback, TwoNodesOnOne16BitPairAreSummedWithOneSaturation) {
  gWinAudio.output.sampleFormat = paInt16;
  struct Case {
    const char* name;
    uint8_t cores;
    int16_t device, a, b;
    int16_t expected;
    bool clipped;
  } cases[] = {
      // Added one after the other the first sum would saturate at 32767
      // and the second bring it down to 12767.
      {"paired", 0, 10000, 30000, -20000, 20000, false},
      {"paired and saturated", 0, 10000, 30000, 10000, 32767, true},
      {"paired, negative", 0, -10000, -30000, -10000, -32768, true},
      {"with cores, one by one", 1, 10000, 30000, -20000, 12767, true},
      {"with cores, full scale down", 1, -1, -32768, 0, -32768, true},
      {"with cores, no saturation", 1, -100, 200, -32768, -32668, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gMixCoreCount = c.cores;
    gWinAudioSettings.blockFrames = 10;  // vector steps and a tail
    TestNode a(10, false, 0), b(10, false, 0);
    a.Fill16(c.a, c.a);
    b.Fill16(c.b, c.b);
    // The link lets the mixer find the second node of the pair. Without cores the call for the
    // first node sums both and takes the second one's half, so the later call for that node adds
    // nothing.
    a.node->next = b.node.get();
    std::vector<int16_t> out(20, c.device);
    MixNodeIntoDeviceBuffer(a.node.get(), 0, out.data(), 10, 1);
    MixNodeIntoDeviceBuffer(b.node.get(), 0, out.data(), 10, 1);
    for (int16_t v : out) ASSERT_EQ(v, c.expected);
    EXPECT_EQ(a.node->clipped != 0 || b.node->clipped != 0, c.clipped);
    // Without cores the first node carries the larger peak of the two, 30000 for 30000 and -20000.
    // With cores it knows only its own samples. Widening before abs leaves room for -32768, whose
    // magnitude of 32768 does not fit 16 bits.
    const int32_t peak = std::max(std::abs(int32_t(c.a)), c.cores == 0 ? std::abs(int32_t(c.b)) : 0);
    EXPECT_EQ(a.node->peakLeft.load(), peak);
    EXPECT_EQ(a.node->peakRight.load(), peak);
    EXPECT_EQ(b.node->halfHasSignal[0], 0);
  }
}

// A record of its own memory, writing from frame 0 on.
struct TestRecord {
  // The record points straight into memory, which therefore must not be resized while the record
  // is in use. The end position is set out of reach, so that recording does not stop by itself.
  explicit TestRecord(int16_t bits, int16_t channels, int32_t left, int32_t right, uint8_t outputMix = 0) {
    r->bits = bits;
    r->channels = channels;
    r->leftChannel = left;
    r->rightChannel = right;
    r->recordsOutputMix = outputMix;
    r->deviceType = kDeviceTypeWinAudio;
    r->active = 1;
    r->buffers[0] = memory.data();
    r->bufferCount = 1;
    r->recordBufferSize = int32_t(memory.size());
    r->writePointer = memory.data();
    r->recordingEnd = INT64_MAX;
  }
  std::vector<uint8_t> memory = std::vector<uint8_t>(4096, 0xEE);
  std::unique_ptr<AudioInputRecord> record = std::make_unique<AudioInputRecord>();
  // Has to be declared after record, because members are initialised in declaration order and this
  // one reads the pointer.
  AudioInputRecord* r = record.get();
};

// Copies by explicit length, since the stored samples can contain zero bytes. The caller keeps the
// range inside the record's memory.
std::string Stored(const TestRecord& rec, size_t at, size_t bytes) {
  return std::string(reinterpret_cast<const char*>(rec.memory.data()) + at, bytes);
}


TEST_F(WinAudioCallback, FloatInputsAreStoredBigEndianInTheRecordsDepth) {
  const float values[] = {0.5f, -0.5f, 1.0f, 1.5f, -1.0f, -2.0f, 0.25f, 0.0f};
  // Checks the helper itself before relying on it: 0.5 * 32768 is 16384, or 0x4000. The length of
  // 2 keeps the trailing zero byte in the literal.
  EXPECT_EQ(ExpectedRecordBytes(0.5f, 16), std::string("\x40\x00", 2));
  EXPECT_EQ(ExpectedRecordBytes(1.0f, 16), std::string("\x7F\xFF", 2)) << "full scale, not 0x8000";
  for (int16_t bits : {16, 24, 32}) {
    SCOPED_TRACE(bits);
    gWinAudioState.store(kWinAudioRunning);
    TestRecord rec(bits, 2, 1, 0);
    gWinAudio.recordingInput = rec.r;
    // Device channel 0 carries the values, channel 1 their negatives; the
    // record takes channel 1 as its left side.
    std::vector<float> in;
    for (float v : values) {
      in.push_back(v);
      in.push_back(-v);
    }
    std::vector<float> out(16, 0.0f);
    Call(out.data(), 8, in.data());
    const size_t sampleBytes = size_t(bits / 8);
    // The write pointer advances by whole stereo frames: 32 bytes at 16 bits, 48 at 24 and 64 at
    // 32.
    ASSERT_EQ(rec.r->writePointer - rec.memory.data(), std::ptrdiff_t(8 * 2 * sampleBytes));
    for (size_t f = 0; f < 8; ++f) {
      const std::string left = Stored(rec, f * 2 * sampleBytes, sampleBytes);
      const std::string right = Stored(rec, (f * 2 + 1) * sampleBytes, sampleBytes);
      EXPECT_EQ(left, ExpectedRecordBytes(-values[f], bits)) << f;
      EXPECT_EQ(right, ExpectedRecordBytes(values[f], bits)) << f;
    }
    EXPECT_EQ(rec.r->inputPosition, 8);
    EXPECT_EQ(gEngineError.load(), 0);
  }
}

TEST_F(WinAudioCallback, TheOutputMixIsCapturedAsPlayedAndChannelsOutOfRangeGive110) {
  TestNode track(8, true, 0);
  gWinAudioSettings.blockFrames = 8;
  gWinAudio.nodeList = track.node.get();
  gWinAudioState.store(kWinAudioRunning);
  TestRecord mix(16, 2, 0, 1, 1);
  gWinAudio.monitorInput = mix.r;
  // The mix record is also linked into the global input list. It is a local of this test and the
  // fixture leaves that list alone, so the link is removed at the end.
  gAudioInputs.next = mix.r;
  track.FillFloat(Ramp);
  std::vector<float> out(16, 0.0f);
  Call(out.data(), 8);
  for (size_t f = 0; f < 8; ++f) {
    for (size_t side = 0; side < 2; ++side) {
      // The expectation is taken from the device buffer after the call, so the record must hold
      // what was really handed to the device, mixed nodes included.
      EXPECT_EQ(Stored(mix, (f * 2 + side) * 2, 2), ExpectedRecordBytes(out[f * 2 + side], 16)) << f;
    }
  }
  EXPECT_EQ(gEngineError.load(), 0);

  struct Case {
    const char* name;
    int32_t left, right;
    int16_t channels;
    bool monitor;
    OSErr expected;
  } cases[] = {
      {"input left past the inputs", 2, 0, 1, false, kMsgInputOutOfRange},
      {"input right past the inputs", 0, 2, 2, false, kMsgInputOutOfRange},
      {"mix right past the outputs", 0, 2, 2, true, kMsgInputOutOfRange},
      {"mix in range", 0, 1, 2, true, noErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Inputs and outputs both have channels 0 and 1 here, so 2 is the first index out of range.
    // The flag chooses whether the output mix or the inputs are captured.
    TestRecord rec(16, c.channels, c.left, c.right, c.monitor ? 1 : 0);
    EXPECT_EQ(CaptureInputToRecord(rec.r, out.data(), 8, c.monitor), c.expected);
  }
  TestRecord none(16, 2, 0, 1);
  // Channels 0 and 1 are valid, so it is the null source buffer that gives kErrParam.
  EXPECT_EQ(CaptureInputToRecord(none.r, nullptr, 8, false), kErrParam);
  gAudioInputs.next = nullptr;
}

TEST_F(WinAudioCallback, ACaptureErrorOfAWritingRecordStopsTheTransport) {
  gWinAudioState.store(kWinAudioRunning);
  // Channels 4 and 5 do not exist on a two-channel input. The capture error surfaces through
  // gEngineError, and a stop request is left for the transport.
  TestRecord rec(16, 2, 4, 5);
  gWinAudio.recordingInput = rec.r;
  std::vector<float> in(16, 0.0f), out(16, 0.0f);
  Call(out.data(), 8, in.data());
  EXPECT_EQ(gEngineError.load(), kMsgInputOutOfRange);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
}

}  // namespace
