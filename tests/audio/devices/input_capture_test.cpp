// Input capture on the engine's side: the float capture into big-endian
// 16-bit samples, the commit's range rules, arming for a run (loop
// recording's passes and the hand-over between inputs), the buffers the
// disk worker writes into the record file for real (read back byte for
// byte), a buffer the worker still holds, a failed write, the channels an
// input takes, and the track and node side of recording.
#include "audio/devices/input_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/streams/disk_streaming.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/devices/latency_preroll.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/audio_file_table.h"
#include "audiofiles/record_files.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/track_audio_files.h"
#include "core/note_names.h"
#include "core/standin_user_feedback.h"
#include "docs/automation_list.h"
#include "docs/document_save_state.h"
#include "midi/clock/transport_state.h"
#include "midi/recording/recording.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/section_flags.h"
#include "model/tempo_samples.h"
#include "platform/memory.h"
#include "tests/audio/record_bytes.h"
#include "tests/audiofiles/record_song.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

// One device block, 64 frames: 128 bytes as 16-bit mono, 256 as 16-bit stereo.
constexpr int32_t kBlockFrames = 64;
constexpr float kRate = 48000.0f;

// The capture rule: times 32768, truncated, held inside the 16-bit range.
int16_t Expected16(float v) {
  // Needed as a case of its own: fmin ignores a NaN and returns its other argument, so the clamp
  // below would turn it into 32767.
  if (std::isnan(v)) return 0;
  // Truncation goes towards zero: 0.999 gives 32735.2 and so 32735, while 3.0e-5 and -3.0e-5 both
  // give 0.
  const double scaled = std::trunc(double(v) * 32768.0);
  // The positive side ends one step lower: 1.0 scales to 32768 and is held at 32767, while -1.0
  // reaches -32768 exactly.
  return int16_t(std::fmax(-32768.0, std::fmin(32767.0, scaled)));
}

// High byte first, as in the record file. The cast to unsigned keeps the bit pattern of negative
// samples: -8192 is 0xE000 and gives E0 00.
std::string BE16(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t s : samples) {
    out.push_back(char(uint16_t(s) >> 8));
    out.push_back(char(uint16_t(s) & 0xFF));
  }
  return out;
}

class InputCapture : public RecordSong {
 protected:
  void SetUp() override {
    // That is 512 bytes, which two stereo 16-bit blocks fill.
    SetUpRecordSong("input-capture", 2, kBlockFrames * 2 * 4);  // four mono 16-bit blocks a buffer
    NameTrack(0, "Vocal");
    NameTrack(1, "Guitar");
    SetCurrentTrackIndex(0);
    // Drops an error left from before, since the first error wins and an old one would hide the
    // one a test looks for.
    TakeEngineError();
    gTransportRequest.store(0);
    gTransportSettings = 0;
    gRecordOptions = 0;
    gPreRollHold.store(0);
  }

  void TearDown() override {
    // Stopped before the song goes, so that the worker is not writing while records and files are
    // taken down. This runs for tests that never started it, too.
    StopWorkerThread(&gDiskWorker);
    RecordSong::TearDown();
    TakeEngineError();
    gTransportRequest.store(0);
    gTransportSettings = 0;
    gRecordOptions = 0;
  }

  // A special input (no driver) in the given format for the track, its
  // record file open and its buffers ready, recording from frame 0 on.
  static void MakeInput(AudioInputRecord* input, int16_t channels, int32_t track, int16_t bits = 16) {
    input->recordFile = kNoNativeFile;
    input->deviceType = kInputDeviceSpecial;
    input->channels = channels;
    input->bits = bits;
    input->sampleRate = kRate;
    input->trackKey = track;
    // Frames times channels times bytes a sample: 128 for 16-bit mono, 384 for 24-bit stereo.
    input->deviceBufferBytes = kBlockFrames * channels * (bits / 8);
    // Comes after the fields it works from. A test that changes the bits later calls it again.
    SetRecordFormat(input);
  }
  // Opens the head of the global input list, which is wiped first. Anything the record still held
  // would be lost with that, so tests that open it in a loop release it at the end of each round.
  static AudioInputRecord* OpenHead(int16_t channels, int16_t bits = 16) {
    AudioInputRecord* input = &gAudioInputs;
    *input = {};
    MakeInput(input, channels, 0, bits);
    SetCurrentTrackIndex(0);
    EXPECT_EQ(OpenRecordFile(input), noErr);
    // The widest range there is, so that the range rules hold nothing back unless a test narrows
    // it.
    input->recordingStart = 0;
    input->recordingEnd = std::numeric_limits<int64_t>::max();
    return input;
  }
  static uint8_t* BufferStart(const AudioInputRecord* input) { return input->buffers[input->currentBuffer]; }
  // Counts the current buffer only, so it starts again from 0 when the capture moves on to the
  // next one.
  static int64_t Filled(const AudioInputRecord* input) { return input->writePointer - BufferStart(input); }

};


TEST_F(InputCapture, FloatsBecomeBigEndianSamplesOfTheRecordsDepthClampedAtFullScale) {
  // Holds values at and beyond full scale on both sides, a NaN, and two values smaller than one
  // 16-bit step.
  const std::vector<float> left = {0.5f, 1.0f, 1.5f, -1.0f, -2.0f, -0.5f, 0.999f, std::nanf(""), 3.0e-5f, -3.0e-5f};
  // The same values in reverse order, so that swapped channels would change the bytes.
  const std::vector<float> right(left.rbegin(), left.rend());
  using Capture = void (*)(AudioInputRecord*, const float*, const float*, int32_t);
  // The two byte strings pin the helper to fixed values, so the capture is not just compared with
  // a calculation that might share its mistake. For 32 bits they are the big-endian bytes of the
  // float itself, which 1.0 still fits without being held back.
  struct Case {
    int16_t bits;
    Capture capture;
    const char* half;  // 0.5
    const char* full;  // 1.0
  };
  const Case cases[] = {
      {16, CaptureFloatAs16, "\x40\x00", "\x7F\xFF"},
      {24, CaptureFloatAs24, "\x40\x00\x00", "\x7F\xFF\xFF"},
      {32, CaptureFloatAsFloat, "\x3F\x00\x00\x00", "\x3F\x80\x00\x00"},
  };
  for (const Case& c : cases) {
    for (const int16_t channels : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.bits << " bits, " << channels << " channels");
      AudioInputRecord* input = OpenHead(channels, c.bits);
      input->active = 1;
      const int32_t frames = int32_t(left.size());
      c.capture(input, left.data(), right.data(), frames);
      std::string expected;
      int16_t peakLeft = 0, peakRight = 0;
      // Stereo samples alternate left and right within a frame. A mono record is handed the right
      // samples as well, but neither stores them nor takes a peak from them, so peakRight stays 0.
      for (int32_t i = 0; i < frames; ++i) {
        expected += ExpectedRecordBytes(left[i], c.bits);
        peakLeft = std::max(peakLeft, Expected16(left[i]));
        if (channels == 2) {
          expected += ExpectedRecordBytes(right[i], c.bits);
          peakRight = std::max(peakRight, Expected16(right[i]));
        }
      }
      // Ten frames take at most 80 bytes, so they all lie in the first buffer.
      const std::string got(reinterpret_cast<const char*>(BufferStart(input)), size_t(Filled(input)));
      EXPECT_EQ(got, expected);
      const size_t sampleBytes = size_t(c.bits / 8);
      // The length is given because the literals contain zero bytes, at which a plain C string
      // would end.
      EXPECT_EQ(got.substr(0, sampleBytes), std::string(c.half, sampleBytes)) << "0.5";
      EXPECT_EQ(ExpectedRecordBytes(1.0f, c.bits), std::string(c.full, sampleBytes)) << "full scale never wraps";
      EXPECT_EQ(input->peakLeft, peakLeft) << "peaks on the 16-bit scale";
      EXPECT_EQ(input->peakRight, peakRight);
      ReleaseInputRecord(input);
    }
  }
}

TEST_F(InputCapture, AStereoRecordFedByOneChannelTakesItOnBothSides) {
  AudioInputRecord* input = OpenHead(2);
  input->active = 1;
  const std::vector<float> mono = {0.5f, -0.25f, 0.125f};
  // The missing right channel is passed as null. Each sample is then stored twice: 0.5 gives 40 00
  // 40 00.
  CaptureFloatAs16(input, mono.data(), nullptr, int32_t(mono.size()));
  std::vector<int16_t> expected;
  for (float v : mono) expected.insert(expected.end(), {Expected16(v), Expected16(v)});
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(BufferStart(input)), size_t(Filled(input))), BE16(expected));
}

// Which blocks write into the buffer, the input at frames [p, p + 64).
TEST_F(InputCapture, TheCommitWritesOnlyInsideTheRecordingRangeWhileActive) {
  // A block is written when it ends after the recording start and begins before the recording end,
  // provided that the input is active, has no frames left to skip and is not waiting for the
  // pre-roll.
  struct Case {
    const char* what;
    int64_t position, start, end;
    uint8_t active = 1;
    int32_t skip = 0;
    uint8_t waitsForPreRoll = 0;
    uint8_t preRollHold = 0;
    bool writes;
  };
  // At position 936 the block ends at 1000, exactly the start, and nothing is written. At 937 a
  // single frame lies inside the range, and that is enough for the whole block.
  const Case cases[] = {
      {"inside the range", 1000, 0, 5000, 1, 0, 0, 0, true},
      {"recording end 0: not armed for writing", 1000, 0, 0, 1, 0, 0, 0, false},
      {"the block ends exactly at the recording start", 1000 - kBlockFrames, 1000, 5000, 1, 0, 0, 0, false},
      {"the block ends one frame after the start", 1001 - kBlockFrames, 1000, 5000, 1, 0, 0, 0, true},
      {"the block starts exactly at the recording end", 5000, 0, 5000, 1, 0, 0, 0, false},
      {"the block starts one frame before the end", 4999, 0, 5000, 1, 0, 0, 0, true},
      {"an inactive input", 1000, 0, 5000, 0, 0, 0, 0, false},
      {"frames still to skip", 1000, 0, 5000, 1, 10, 0, 0, false},
      {"waiting while the pre-roll holds", 1000, 0, 5000, 1, 0, 1, 1, false},
      {"the pre-roll is over", 1000, 0, 5000, 1, 0, 1, 0, true},
  };
  std::vector<float> ones(kBlockFrames, 0.25f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioInputRecord* input = OpenHead(1);
    input->inputPosition = c.position;
    input->recordingStart = c.start;
    input->recordingEnd = c.end;
    input->active = c.active;
    input->framesToSkip = c.skip;
    input->waitsForPreRoll = c.waitsForPreRoll;
    gPreRollHold.store(c.preRollHold);
    CaptureFloatAs16(input, ones.data(), nullptr, kBlockFrames);
    // All or nothing: a block that overlaps the range by one frame is still stored with its full
    // 128 bytes.
    EXPECT_EQ(Filled(input), c.writes ? kBlockFrames * 2 : 0);
    // The meters show the input even when nothing is recorded: 0.25 gives 8192 in each case.
    EXPECT_EQ(input->peakLeft, Expected16(0.25f)) << "the peaks are kept either way";
    // The wait ends with the first block that finds the hold gone. While the hold lasts the flag
    // stays set.
    EXPECT_EQ(input->waitsForPreRoll, c.waitsForPreRoll != 0 && c.preRollHold != 0 ? 1 : 0);
    gPreRollHold.store(0);
    ReleaseInputRecord(input);
  }
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(InputCapture, PeaksAreHeldUntilTheMetersTakeThem) {
  AudioInputRecord* input = OpenHead(2);
  // No bytes and no frames, so the commit does nothing but take the peaks.
  CommitCapturedInput(input, 0, 0, 900, 50);
  CommitCapturedInput(input, 0, 0, 300, 700);
  // Each side keeps its own maximum: 900 stays over 300 on the left, 700 replaces 50 on the right.
  EXPECT_EQ(input->peakLeft, 900);
  EXPECT_EQ(input->peakRight, 700);
  // With the flag cleared the next commit replaces the peaks instead of comparing, so even the
  // lower 10 and 20 get in.
  input->peaksHeld = 0;  // the meters took them
  CommitCapturedInput(input, 0, 0, 10, 20);
  EXPECT_EQ(input->peakLeft, 10);
  EXPECT_EQ(input->peakRight, 20);
}

// Full buffers go to the disk worker, which writes each at its place in the
// record file; the last partial buffer and the header are the end of the
// take's.
TEST_F(InputCapture, FullBuffersReachTheRecordFileThroughTheDiskWorker) {
  // The hooks are in place before the thread that uses them starts.
  WireDiskWorkerHooks();
  StartDiskWorker();
  AudioInputRecord* input = OpenHead(2);
  input->active = 1;
  const std::string path = SpecPath(&input->fileSpec);
  const int64_t header = input->headerSize;

  constexpr int32_t kBlocks = 19;  // nine full buffers round the two, and half of one
  std::vector<int16_t> expected;
  std::vector<float> left(kBlockFrames), right(kBlockFrames);
  for (int32_t b = 0; b < kBlocks; ++b) {
    for (int32_t i = 0; i < kBlockFrames; ++i) {
      // Multiples of 1/1024 become whole samples without rounding: the ramp runs from -1000, which
      // gives -32000, to 999, which gives 31968. The right side is the left negated and halved, so
      // it shows if the channels are swapped.
      left[size_t(i)] = float((b * kBlockFrames + i) % 2000 - 1000) / 1024.0f;
      right[size_t(i)] = -left[size_t(i)] / 2;
      expected.push_back(Expected16(left[size_t(i)]));
      expected.push_back(Expected16(right[size_t(i)]));
    }
    CaptureFloatAs16(input, left.data(), right.data(), kBlockFrames);
    // No driver runs here, so the test moves the position on itself.
    input->inputPosition += kBlockFrames;
    // The worker keeps up, as a disk does between blocks.
    ASSERT_TRUE(WaitUntil([] { return !DiskRingBusy(); }));
  }
  // 512 bytes a buffer over 256 bytes a stereo block gives 2.
  const int32_t bufferBlocks = input->recordBufferSize / (kBlockFrames * 4);
  // 19 / 2 gives 9 full buffers, or 4608 bytes. The last block is still in memory and not counted.
  EXPECT_EQ(input->bytesWritten, int64_t(kBlocks / bufferBlocks) * input->recordBufferSize);
  for (int32_t i = 0; i < input->bufferCount; ++i) EXPECT_EQ(input->writeEntries[i].request.state, noErr);
  const std::string onDisk = ReadFileBytes(path);
  ASSERT_GE(onDisk.size(), size_t(header + input->bytesWritten));
  const std::string want = BE16(expected);
  // Compared inside EXPECT_TRUE, so a mismatch does not print thousands of raw bytes.
  EXPECT_TRUE(onDisk.substr(size_t(header), size_t(input->bytesWritten)) == want.substr(0, size_t(input->bytesWritten)));

  ASSERT_EQ(FinishRecordChannel(input), noErr);
  const std::string take = ReadFileBytes(path);
  // 19 blocks of 256 bytes make 4864 bytes after the header, 256 more than the worker had written.
  ASSERT_EQ(take.size(), size_t(header) + expected.size() * 2) << "the partial buffer is written at the end";
  EXPECT_TRUE(take.substr(size_t(header)) == BE16(expected));
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(InputCapture, ABufferTheWorkerStillHoldsStopsWithAnOverrun) {
  AudioInputRecord* input = OpenHead(1);
  input->active = 1;
  // Marked by hand as taken. No worker runs in this test, so the entry is sure to be still held
  // when the commit wants to hand the buffer over.
  SetRequestState(&input->writeEntries[0].request, kRequestTaken);
  gEngineError.store(0);
  // The size of a whole buffer in bytes, then the same in mono 16-bit frames, so this one commit
  // fills buffer 0.
  CommitCapturedInput(input, input->recordBufferSize, input->recordBufferSize / 2, 0, 0);
  EXPECT_EQ(gEngineError.load(), kErrRecordOverrun);
  EXPECT_TRUE(TransportRequestHas(kTransportStop));
  EXPECT_EQ(input->currentBuffer, 1) << "capture goes on into the next buffer";
  // The buffer was never handed over, so it does not count as written.
  EXPECT_EQ(input->bytesWritten, 0);
  // No worker will ever finish this request, so it is put back before the fixture is taken down.
  SetRequestState(&input->writeEntries[0].request, noErr);
}

// A write the worker failed: the next block meeting that buffer stops the
// transport with the write's error, unless an error came first.
TEST_F(InputCapture, AFailedWriteBecomesTheEngineErrorFirstErrorWins) {
  WireDiskWorkerHooks();
  StartDiskWorker();
  struct Case {
    OSErr earlier;
  };
  // Once with no error before the write and once with one already set, which must then stay.
  for (const Case c : {Case{0}, Case{kMsgTooSlowForPlayback}}) {
    SCOPED_TRACE(c.earlier);
    AudioInputRecord* input = OpenHead(1);
    input->active = 1;
    for (RecordWriteEntry& entry : input->writeEntries) entry.request.file = kNoNativeFile;  // a dead file
    TakeEngineError();
    // The stop requested in the first round would otherwise satisfy the check in the second.
    gTransportRequest.store(0);
    if (c.earlier != 0) gEngineError.store(c.earlier);
    // Half as many frames as the buffer has bytes: exactly one full buffer of mono 16-bit samples.
    std::vector<float> block(size_t(input->recordBufferSize / 2), 0.5f);
    CaptureFloatAs16(input, block.data(), nullptr, int32_t(block.size()));
    // The worker sets the result when it is done, so the state leaves kRequestTaken whether or not
    // the write succeeded.
    ASSERT_TRUE(WaitUntil([&] { return RequestState(&input->writeEntries[0].request) != kRequestTaken; }));
    const OSErr failed = RequestState(&input->writeEntries[0].request);
    ASSERT_NE(failed, noErr);
    // Round the ring to the failed buffer again.
    CaptureFloatAs16(input, block.data(), nullptr, int32_t(block.size()));
    // The second buffer's write is awaited too, so that the block below meets a finished, failed
    // request and not a busy one.
    ASSERT_TRUE(WaitUntil([] { return !DiskRingBusy(); }));
    uint8_t* const before = input->writePointer;
    CaptureFloatAs16(input, block.data(), nullptr, kBlockFrames);
    // Overwriting the buffer would only lose more of the take, so the write pointer has to stay
    // where it is.
    EXPECT_EQ(input->writePointer, before) << "nothing more is written into the failed buffer";
    EXPECT_EQ(gEngineError.load(), c.earlier != 0 ? c.earlier : failed);
    EXPECT_TRUE(TransportRequestHas(kTransportStop));
    // The take has a hole where the buffer was lost: its end says so.
    const std::string path = SpecPath(&input->fileSpec);
    // The end of the take reports the write's own error even when the engine error is the earlier
    // one.
    EXPECT_EQ(FinishRecordChannel(input), failed);
    EXPECT_NE(access(path.c_str(), F_OK), 0) << "an incomplete take is not placed";
    ReleaseInputRecord(input);
  }
}

TEST_F(InputCapture, LoopRecordingArmsOnePassPerInputAndHandsOverAtTheRecordingEnd) {
  WireDiskWorkerHooks();
  StartDiskWorker();
  // A second record on the heap, linked behind the global head, so that there are two inputs to
  // share the passes.
  AudioInputRecord* second = static_cast<AudioInputRecord*>(TbPointerNewZeroed(sizeof(AudioInputRecord)));
  ASSERT_NE(second, nullptr);
  gAudioInputs = {};
  MakeInput(&gAudioInputs, 1, 0);
  MakeInput(second, 1, 1);
  gAudioInputs.next = second;
  // Arming leaves an input inactive when its track is not armed, so both tracks need the flag.
  GetTrackByIndex(0)->stateFlags |= kTrackStateArmed;
  GetTrackByIndex(1)->stateFlags |= kTrackStateArmed;
  // Ticks count from 1 and a bar has 384: 385 is 384 + 1 and 1153 is 3 * 384 + 1, so one pass
  // lasts two bars.
  constexpr int32_t kPunchIn = 385, kPunchOut = 1153;  // bar 2 beat 1 to bar 4
  gPunchInLocator = PositionRecord{kPunchIn, 0, 0};
  gPunchOutLocator = PositionRecord{kPunchOut, 0, 0};
  gTransportRequest.store(kTransportRecordStart | kTransportPunch);
  gRecordOptions = kRecordInputPerPass;
  const PositionRecord start{1, 0, 0};
  ASSERT_EQ(ArmAudioInputs(&start), noErr);

  // Given the sample rate, the conversion yields positions that are compared with the input's
  // frame positions. The pass is taken as the difference of two converted positions, as both ends
  // count from the same origin.
  const int64_t in = ClocksToMs(kPunchIn, gCurrentSection, kRate);
  const int64_t pass = ClocksToMs(kPunchOut, gCurrentSection, kRate) - in;
  ASSERT_GT(pass, 0);
  EXPECT_EQ(gAudioInputs.recordingStart, in);
  EXPECT_EQ(gAudioInputs.recordingEnd, in + pass);
  EXPECT_EQ(second->recordingStart, in + pass) << "the second input takes the second pass";
  EXPECT_EQ(second->recordingEnd, in + 2 * pass);
  EXPECT_EQ(gAudioInputs.inputPosition, ClocksToMs(1, gCurrentSection, kRate));
  EXPECT_EQ(gAudioInputs.blockFrames, kBlockFrames);
  // How far into a block the punch-in falls: at a distance of 150 frames it would be 150 % 64 =
  // 22.
  EXPECT_EQ(gAudioInputs.startOffset, (in - gAudioInputs.inputPosition) % kBlockFrames);
  EXPECT_NE(gAudioInputs.recordFile, kNoNativeFile);
  EXPECT_NE(second->recordFile, kNoNativeFile) << "each input has its record file";

  // The driver's blocks, as it hands them to every active input.
  second->active = 0;
  std::vector<float> block(kBlockFrames, 0.1f);
  int64_t position = gAudioInputs.inputPosition;
  bool handedOver = false;
  // Runs one block past the end of the first pass, so the block that contains the end is certain
  // to be delivered.
  while (position < in + pass + kBlockFrames) {
    // Each input gets the same position before its activity is looked at, so the second is in step
    // when its turn comes.
    for (AudioInputRecord* input = &gAudioInputs; input != nullptr; input = input->next) {
      input->inputPosition = position;
      if (input->active != 0) CaptureFloatAs16(input, block.data(), nullptr, kBlockFrames);
    }
    ASSERT_TRUE(WaitUntil([] { return !DiskRingBusy(); }));
    if (!handedOver && second->active != 0) {
      handedOver = true;
      // Together with the next check: the hand-over happens in the very block that contains the
      // end of the pass, neither one earlier nor one later.
      EXPECT_GE(position + kBlockFrames, in + pass) << "not before the first pass ends";
      EXPECT_LT(position, in + pass);
      EXPECT_EQ(gAudioInputs.active, 0);
    }
    position += kBlockFrames;
  }
  EXPECT_TRUE(handedOver);
  EXPECT_EQ(gEngineError.load(), 0);
}

TEST_F(InputCapture, PlayingWithoutRecordingLeavesTheInputsUnarmedForWriting) {
  gAudioInputs = {};
  MakeInput(&gAudioInputs, 1, 0);
  GetTrackByIndex(0)->stateFlags |= kTrackStateArmed;
  gTransportRequest.store(kTransportPlay);
  const PositionRecord start{1, 0, 0};
  ASSERT_EQ(ArmAudioInputs(&start), noErr);
  // An end of 0 makes the commit refuse each block, while peaks are still taken for the meters.
  EXPECT_EQ(gAudioInputs.recordingEnd, 0) << "monitoring only";
  EXPECT_EQ(gAudioInputs.recordFile, kNoNativeFile) << "and no file to leave behind";
  // Recording without the punch flag: the start position, tick 769 or bar 3, becomes the punch-in,
  // and the range has no end.
  gTransportRequest.store(kTransportPlay | kTransportRecordStart);
  const PositionRecord later{769, 0, 0};
  ASSERT_EQ(ArmAudioInputs(&later), noErr);
  EXPECT_EQ(gPunchInLocator.tick, 769) << "a plain recording starts where play starts";
  EXPECT_EQ(gAudioInputs.recordingStart, ClocksToMs(769, gCurrentSection, kRate));
  EXPECT_EQ(gAudioInputs.recordingEnd, std::numeric_limits<int64_t>::max());
  EXPECT_NE(gAudioInputs.recordFile, kNoNativeFile);
}

TEST_F(InputCapture, AnInputWhoseTrackWasDisarmedCapturesNothingFromTheNextStartOn) {
  // Monitoring opened the input while its track was armed; the track was
  // disarmed while the song played, so the inputs were not built again.
  for (const bool armed : {true, false}) {
    AudioInputRecord* input = OpenHead(1);
    // Opening the record leaves the input active, so in the disarmed round it is the arming that
    // switches it off.
    ASSERT_EQ(input->active, 1);
    Track* track = GetTrackByIndex(0);
    track->stateFlags = armed ? uint8_t(track->stateFlags | kTrackStateArmed)
                              : uint8_t(track->stateFlags & ~kTrackStateArmed);
    gTransportRequest.store(kTransportPlay);
    const PositionRecord start{1, 0, 0};
    ASSERT_EQ(ArmAudioInputs(&start), noErr);
    // Every device's capture passes over an input that is not active.
    EXPECT_EQ(input->active, armed ? 1 : 0) << (armed ? "armed: still monitored" : "disarmed");
    ReleaseInputRecord(input);
  }
}

TEST_F(InputCapture, ChannelsFromThePairAndTheMode) {
  // A pair p stands for channels 2p and 2p + 1, so pair 3 gives 6 and 7. Pair -1 takes the two
  // default channels instead.
  struct Case {
    int32_t pair, mode, defaultLeft, defaultRight;
    int16_t channels;
    int32_t left, right;
  };
  // Mode 0 records the left channel alone but still names the right one. Mode 1 records the right
  // alone and puts it on both sides. Modes 2 and 3 record both.
  const Case cases[] = {
      {0, 0, 5, 6, 1, 0, 1},  {0, 1, 5, 6, 1, 1, 1},  {0, 2, 5, 6, 2, 0, 1},  {3, 0, 5, 6, 1, 6, 7},
      {3, 1, 5, 6, 1, 7, 7},  {3, 3, 5, 6, 2, 6, 7},  {-1, 0, 5, 6, 1, 5, 6}, {-1, 1, 5, 6, 1, 6, 6},
      {-1, 2, 5, 6, 2, 5, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "pair " << c.pair << " mode " << c.mode);
    AudioInputRecord input{};
    SetInputRecordChannels(&input, c.pair, c.mode, c.defaultLeft, c.defaultRight);
    EXPECT_EQ(input.channels, c.channels);
    EXPECT_EQ(input.leftChannel, c.left);
    EXPECT_EQ(input.rightChannel, c.right);
    EXPECT_EQ(input.firstChannel, c.left);
  }
}

TEST_F(InputCapture, ATrackWithoutAudioTakesTheHeadInputsFormatAndAnEmptyAutomationList) {
  gAudioInputs = {};
  MakeInput(&gAudioInputs, 2, 0);
  // Changed after MakeInput had set the format for 16 bits, so the format has to be set again.
  gAudioInputs.bits = 24;
  SetRecordFormat(&gAudioInputs);
  // A leftover count from an earlier take, to show that the preparation resets it.
  gAudioInputs.bytesWritten = 12345;
  SetCurrentTrackIndex(0);
  ASSERT_EQ(NewCurrentTrackAudioRecord(), noErr);
  const Handle data = gCurrentTrack->audioData;
  ASSERT_EQ(PrepareTrackAudioForRecording(data), noErr);
  const auto* channel = static_cast<const AudioChannelData*>(TbHandleDeref(data));
  EXPECT_EQ(gAudioInputs.bytesWritten, 0);
  EXPECT_EQ(channel->format.channels, 2);
  EXPECT_EQ(channel->format.bits, 24);
  EXPECT_EQ(channel->sampleRate, kRate);
  EXPECT_NE(Handle(channel->regions), 0u);
  const Handle list = channel->automation;
  ASSERT_NE(list, 0u);
  // An empty list is not a null handle: it holds one event whose time marks the end, so code that
  // walks it finds a place to stop.
  EXPECT_EQ(TbHandleSize(list), kAutomationEventSize) << "the terminator alone";
  EXPECT_EQ(static_cast<const AutomationEvent*>(TbHandleDeref(list))->time, kAutomationEnd);

  // Prepared again, the list and the format are kept.
  gAudioInputs.channels = 1;
  ASSERT_EQ(PrepareTrackAudioForRecording(data), noErr);
  // The handle is dereferenced again, as its block may have moved during the call.
  channel = static_cast<const AudioChannelData*>(TbHandleDeref(data));
  EXPECT_EQ(Handle(channel->automation), list);
  EXPECT_EQ(channel->format.channels, 2);
}

TEST_F(InputCapture, ARecordingNodeTakesItsDriversFormatAndTwoRecordBuffers) {
  AudioDriverOps driver{};
  driver.sampleRate = 44100.0f;
  driver.sampleBits = 24;
  AudioChannelNode* node = static_cast<AudioChannelNode*>(TbPointerNewZeroed(sizeof(AudioChannelNode)));
  ASSERT_NE(node, nullptr);
  // Not zero, so that the reset can be seen.
  node->recordedFrames = 99;
  PrepareRecordNode(node, &driver);
  EXPECT_EQ(node->channels, 1);
  EXPECT_EQ(node->rate, 44100.0);
  EXPECT_DOUBLE_EQ(node->inverseRate, 1.0 / 44100.0);
  // The buffer length is counted in frames at the driver's rate, not at the rate the other tests
  // use.
  EXPECT_EQ(node->recordBufferFrames, kRecordNodeSeconds * 44100);
  EXPECT_EQ(node->sampleBits, 24);
  EXPECT_EQ(node->conversion.source.code, kSampleNone);
  EXPECT_EQ(node->recordedFrames, 0);
  ASSERT_EQ(AllocRecordNodeBuffers(node, 4096), noErr);
  for (void* buffer : node->recordBuffers) {
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(EngineBufferSize(buffer), 4096u);
  }
  // A second call must not replace the buffers, or the first pair would be lost without being
  // freed.
  EXPECT_EQ(AllocRecordNodeBuffers(node, 4096), noErr) << "buffers already there are kept";
  // The buffers go before the node, because the node holds the only pointers to them.
  for (void* buffer : node->recordBuffers) FreeEngineBuffer(buffer);
  TbPointerDispose(node);
}

TEST_F(InputCapture, DetachingAnInputClearsBothLinks) {
  AudioChannelNode node{};
  AudioInputRecord input{};
  Track* track = GetTrackByIndex(0);
  AttachInputRecord(track, &node, &input);
  EXPECT_EQ(node.inputRecord, &input);
  EXPECT_EQ(input.inputNode, &node);
  // The null names no record, so the one to unlink has to be found through the link made above. If
  // only the node's side were cleared, the input would go on pointing at a node it no longer
  // belongs to.
  AttachInputRecord(track, &node, nullptr);
  EXPECT_EQ(node.inputRecord, nullptr);
  EXPECT_EQ(input.inputNode, nullptr);
}

}  // namespace
