// Compressed files played where they lie: a node whose halves are decoded
// on the running disk worker from a FLAC, Ogg Vorbis or M4A file gives,
// half after half, the samples the format's reference decoder writes for
// the whole file; a place asked for starts there; a file damaged in the
// middle plays silence from the damage, ends the node, and its failure is
// reported naming the file when the node is released. The files are made
// here by sox and the encoders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/graph/engine_buffers.h"
#include "audio/graph/worker_threads.h"
#include "audio/streams/decoded_streams.h"
#include "audio/streams/disk_streaming.h"
#include "audio/streams/region_stream.h"
#include "audiofiles/flac_adapter.h"
#include "audiofiles/media_decoder.h"
#include "audiofiles/ogg_adapter.h"
#include "audiofiles/sample_formats.h"
#include "core/standin_user_feedback.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"
#include "tests/support/wait_until.h"

namespace {

constexpr int32_t kStreamHalfFrames = 4096;
constexpr int kStreamWorkerTimeoutSeconds = 8;
constexpr int32_t kStreamBlockFrames = 256;

enum class Kind { kFlac, kOgg, kMedia };

bool HaveTools(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    if (RunTool("command -v " + tool).status != 0) return false;
  }
  return true;
}

// A node set up for the stream's format at an engine's rate and sample
// size, with its halves of its own; the stream opened and attached.
class StreamedNode {
 public:
  OSErr Open(Kind kind, const std::string& path, double engineRate, int32_t engineBits) {
    stream_.file = SpecOfPath(path);
    OSErr status = noErr;
    switch (kind) {
      case Kind::kFlac: status = OpenFlacForStream(&stream_, true); break;
      case Kind::kOgg: status = OpenOggStream(&stream_); break;
      case Kind::kMedia:
        status = OpenMediaFoundationReader(&stream_, nullptr, kMediaReaderKeep | kMediaReaderFormat);
        break;
    }
    if (status != noErr) return status;
    ClearChannelNode(&node_);
    SoundDescription format{};
    format.code = DecodedStreamSourceCode(stream_);
    format.channels = stream_.channels;
    format.bits = stream_.bits;
    format.rateFixed = FixedPointRate(stream_.sampleRate);
    std::memcpy(&data_.format, &format, sizeof format);
    data_.sampleRate = stream_.sampleRate;
    node_.channelData = &data_;
    node_.channels = stream_.channels;
    node_.framesPerBlock = kStreamBlockFrames;
    status = SetupNodeReader(&node_, kStreamHalfFrames, engineRate, engineBits, 0, 0, false);
    if (status != noErr) return status;
    for (int32_t half = 0; half < 2; ++half) {
      halves_[half].assign(size_t(std::max(node_.halfBytes, node_.conversion.halfBytes)), 0x55);
      node_.streamBuffers[half] = halves_[half].data();
    }
    const int32_t bytes = int32_t(halves_[0].size()) * 2;
    switch (kind) {
      case Kind::kFlac: return AttachFlacStream(&node_, &stream_, bytes);
      case Kind::kOgg: return AttachOggStream(&node_, &stream_, bytes);
      case Kind::kMedia: return AttachMediaFoundationStream(&node_, &stream_, bytes);
    }
    return kErrParam;
  }

  DecodedStream& Stream() { return stream_; }
  AudioChannelNode& Node() { return node_; }

  // Every half the worker decodes until the node ends, in the engine's
  // format; *ended tells whether it ended within the bound.
  std::string PlayOnWorker(int32_t bound, bool* ended) {
    std::string played;
    *ended = false;
    for (int32_t walks = 0; walks < bound; ++walks) {
      const int32_t half = walks & 1;
      PostHalfWalk(&node_, half);
      if (!WaitUntil([&] { return !HalfWalksPending(&node_); })) break;
      if (node_.fills.ended[half].load() != 0) {
        *ended = true;
        break;
      }
      played.append(reinterpret_cast<const char*>(halves_[half].data()), size_t(node_.conversion.halfBytes));
    }
    return played;
  }

  ~StreamedNode() {
    ReleaseDecodedStream(&node_);
    // The resampled node's own buffers are the engine's.
    for (void*& buffer : node_.conversion.sourceHalves) FreeEngineBuffer(buffer);
    FreeEngineBuffer(node_.conversion.spill);
  }

 private:
  DecodedStream stream_{};
  AudioChannelData data_{};
  AudioChannelNode node_{};
  std::vector<uint8_t> halves_[2];
};

class DecodedStreams : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTestFolder("decoded-streams");
    ASSERT_EQ(StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, kStreamWorkerTimeoutSeconds),
              noErr);
    ClearKeptFeedback();
  }
  void TearDown() override { StopWorkerThread(&gDiskWorker); }

  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  std::string Make(const std::string& command) {
    const ToolOutput out = RunTool(command);
    EXPECT_EQ(out.status, 0) << command;
    return out.text;
  }

  std::string folder_;
};

std::string ReadBytes(const std::string& path) { return ReadFileBytes(path); }

// Packed little-endian 24-bit samples as the integers they hold.
std::vector<int32_t> Samples24(const std::string& bytes) {
  std::vector<int32_t> samples;
  for (size_t at = 0; at + 3 <= bytes.size(); at += 3) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data() + at);
    int32_t value = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16);
    if ((value & 0x800000) != 0) value -= 0x1000000;
    samples.push_back(value);
  }
  return samples;
}

TEST_F(DecodedStreams, EveryHalfEqualsTheReferenceDecodersWholeFile) {
  if (!HaveTools({"sox", "flac", "oggenc", "oggdec", "ffmpeg"})) GTEST_SKIP() << "an encoder is missing";
  struct Case {
    const char* name;
    Kind kind;
    int rate;
    int channels;
    int bits;
    const char* encode;     // the WAVE's path follows, then the file's
    const char* reference;  // the file's path follows, then the raw output's
  };
  const Case cases[] = {
      {"stereo16.flac", Kind::kFlac, 44100, 2, 16, "flac -s -f -o '%2' '%1'",
       "flac -d -s -f --force-raw-format --endian=little --sign=signed -o '%2' '%1'"},
      {"mono24.flac", Kind::kFlac, 48000, 1, 24, "flac -s -f -o '%2' '%1'",
       "flac -d -s -f --force-raw-format --endian=little --sign=signed -o '%2' '%1'"},
      {"stereo.ogg", Kind::kOgg, 44100, 2, 16, "oggenc -Q -o '%2' '%1'", "oggdec -Q -R -e 0 -b 16 -s 1 -o '%2' '%1'"},
      {"stereo.m4a", Kind::kMedia, 44100, 2, 16, "ffmpeg -v error -y -i '%1' -c:a aac '%2'",
       "ffmpeg -v error -y -i '%1' -f s16le '%2'"},
  };
  const auto fill = [](std::string text, const std::string& first, const std::string& second) {
    text.replace(text.find("%1"), 2, first);
    text.replace(text.find("%2"), 2, second);
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string wav = Path("source.wav");
    Make("sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) + " -b " +
         std::to_string(c.bits) + " '" + wav + "' synth 1.3 sine 330 sine 550 vol 0.5");
    const std::string file = Path(c.name);
    Make(fill(c.encode, wav, file));
    const std::string raw = Path("reference.raw");
    Make(fill(c.reference, file, raw));
    const std::string reference = ReadBytes(raw);
    ASSERT_FALSE(reference.empty());

    // A 24-bit stream plays in the float engine, on its integer scale.
    const int32_t engineBits = c.bits == 24 ? 32 : 16;
    StreamedNode streamed;
    ASSERT_EQ(streamed.Open(c.kind, file, c.rate, engineBits), noErr);
    const int32_t frameBytes = c.channels * c.bits / 8;
    const int32_t bound = int32_t(reference.size() / size_t(frameBytes)) / kStreamHalfFrames + 4;
    bool ended = false;
    const std::string played = streamed.PlayOnWorker(bound, &ended);
    EXPECT_TRUE(ended) << "the node never ended";
    if (engineBits == 16) {
      ASSERT_GE(played.size(), reference.size());
      EXPECT_TRUE(played.compare(0, reference.size(), reference) == 0) << "the halves are not the decoder's samples";
      EXPECT_EQ(played.find_first_not_of('\0', reference.size()), std::string::npos);
    } else {
      const std::vector<int32_t> expected = Samples24(reference);
      ASSERT_GE(played.size() / sizeof(float), expected.size());
      std::vector<float> floats(played.size() / sizeof(float));
      std::memcpy(floats.data(), played.data(), floats.size() * sizeof(float));
      size_t differing = 0;
      for (size_t i = 0; i < expected.size(); ++i) differing += floats[i] != float(expected[i]) ? 1 : 0;
      EXPECT_EQ(differing, 0u);
    }
    EXPECT_EQ(LastKeptReport().count, 0u);
  }
}

// A stream at another rate than the engine's goes through the node's rate
// converter: as many frames as the engine's rate makes of the file, at the
// file's level.
TEST_F(DecodedStreams, AStreamAtAnotherRateIsConvertedToTheEngines) {
  if (!HaveTools({"sox", "flac"})) GTEST_SKIP() << "sox or flac is missing";
  const std::string wav = Path("tone48.wav");
  Make("sox -n -r 48000 -c 2 -b 16 '" + wav + "' synth 1.0 sine 440 vol 0.5");
  const std::string file = Path("tone48.flac");
  Make("flac -s -f -o '" + file + "' '" + wav + "'");
  StreamedNode streamed;
  ASSERT_EQ(streamed.Open(Kind::kFlac, file, 44100, 16), noErr);
  bool ended = false;
  const std::string played = streamed.PlayOnWorker(44100 / kStreamHalfFrames + 4, &ended);
  EXPECT_TRUE(ended);
  std::vector<int16_t> samples(played.size() / 2);
  std::memcpy(samples.data(), played.data(), samples.size() * 2);
  size_t last = samples.size();
  while (last > 0 && samples[last - 1] == 0) --last;
  // 48000 frames at 48 kHz are 44100 at 44.1 kHz, to within a frame or two.
  EXPECT_NEAR(double(last) / 2, 44100.0, 4.0);
  double power = 0;
  for (size_t i = 0; i < last; ++i) power += double(samples[i]) * samples[i];
  const double rms = std::sqrt(power / double(last));
  const double expected = 0.5 * 32767 / std::sqrt(2.0);
  EXPECT_NEAR(rms / expected, 1.0, 0.02);
}

// A place asked for before a half is where that half starts: the stream's
// frames from there, in FLAC and Ogg Vorbis alike.
TEST_F(DecodedStreams, ASeekStartsTheNextHalfThere) {
  if (!HaveTools({"sox", "flac", "oggenc", "oggdec"})) GTEST_SKIP() << "an encoder is missing";
  const std::string wav = Path("seek.wav");
  Make("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 1.0 sine 330 sine 550 vol 0.5");
  constexpr int64_t kSeekFrame = 20000;
  constexpr size_t kFrameBytes = 4;
  struct Case {
    Kind kind;
    std::string file;
    std::string reference;
  };
  Make("flac -s -f -o '" + Path("seek.flac") + "' '" + wav + "'");
  Make("oggenc -Q -o '" + Path("seek.ogg") + "' '" + wav + "'");
  Make("flac -d -s -f --force-raw-format --endian=little --sign=signed -o '" + Path("flac.raw") + "' '" +
       Path("seek.flac") + "'");
  Make("oggdec -Q -R -e 0 -b 16 -s 1 -o '" + Path("ogg.raw") + "' '" + Path("seek.ogg") + "'");
  const Case cases[] = {{Kind::kFlac, Path("seek.flac"), Path("flac.raw")},
                        {Kind::kOgg, Path("seek.ogg"), Path("ogg.raw")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    StreamedNode streamed;
    ASSERT_EQ(streamed.Open(c.kind, c.file, 44100, 16), noErr);
    streamed.Stream().seekFrames = kSeekFrame;
    bool ended = false;
    const std::string played = streamed.PlayOnWorker(44100 / kStreamHalfFrames + 4, &ended);
    EXPECT_TRUE(ended);
    const std::string rest = ReadBytes(c.reference).substr(size_t(kSeekFrame) * kFrameBytes);
    ASSERT_GE(played.size(), rest.size());
    EXPECT_TRUE(played.compare(0, rest.size(), rest) == 0);
  }
}

// A FLAC file damaged in its middle, or cut off there: the node plays what
// came before, then silence, and ends within its bound; released, it
// reports the failure naming the file. An Ogg Vorbis stream passes over a
// damaged page as a hole and plays on to its end. Nothing hangs.
TEST_F(DecodedStreams, AFileDamagedMidStreamEndsInSilenceAndIsNamed) {
  if (!HaveTools({"sox", "flac", "oggenc"})) GTEST_SKIP() << "an encoder is missing";
  const std::string wav = Path("long.wav");
  Make("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 3 sine 330 sine 550 vol 0.5");
  Make("flac -s -f -o '" + Path("whole.flac") + "' '" + wav + "'");
  Make("oggenc -Q -o '" + Path("whole.ogg") + "' '" + wav + "'");
  const auto damage = [this](const std::string& from, const std::string& to, bool cut) {
    std::string bytes = ReadBytes(Path(from));
    if (cut) {
      bytes.resize(bytes.size() / 2);
    } else {
      for (size_t at = bytes.size() / 2; at < bytes.size() / 2 + 4000; ++at) bytes[at] = char(at * 7 + 3);
    }
    WriteFileBytes(Path(to), bytes);
    return Path(to);
  };
  struct Case {
    Kind kind;
    std::string file;
    bool fails;
  };
  const Case cases[] = {
      {Kind::kFlac, damage("whole.flac", "garbled.flac", false), true},
      {Kind::kFlac, damage("whole.flac", "cut.flac", true), true},
      {Kind::kOgg, damage("whole.ogg", "garbled.ogg", false), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ClearKeptFeedback();
    {
      StreamedNode streamed;
      ASSERT_EQ(streamed.Open(c.kind, c.file, 44100, 16), noErr);
      bool ended = false;
      const int32_t bound = 3 * 44100 / kStreamHalfFrames + 4;
      const std::string played = streamed.PlayOnWorker(bound, &ended);
      EXPECT_TRUE(ended) << "the node never ended";
      EXPECT_LE(played.size(), size_t(3 * 44100 * 4 + 2 * kStreamHalfFrames * 4));
      EXPECT_EQ(streamed.Node().decoded.failure != noErr, c.fails);
    }
    const KeptReport& report = LastKeptReport();
    EXPECT_EQ(report.count, c.fails ? 1u : 0u);
    if (!c.fails) continue;
    EXPECT_TRUE(report.hasFile);
    EXPECT_EQ(SpecPath(&report.file), c.file);
  }
}

}  // namespace
