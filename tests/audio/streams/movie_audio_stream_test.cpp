// A node that plays a compressed file where it lies: its halves are filled
// by the decoder through the node's buffer service, in the engine's format
// and rate, from the node's start or from where a stopped run left off.
// The files are made here by sox and the encoders; what the node plays is
// compared with what sox, flac and ffmpeg decode of the same files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/movie_tracks.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/movie_audio_stream.h"
#include "audio/streams/disk_read_request.h"
#include "audio/streams/region_stream.h"
#include "platform/movie_audio.h"
#include "platform/status.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kMovieToneRate = 44100;
constexpr int kMovieToneChannels = 2;
constexpr int32_t kMovieHalfFrames = 4096;

class MovieAudioStream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(MakeTestFolder("movie-audio"));
    Make("sox -n -r 44100 -c 2 -b 16 " + Quote("tone.wav") + " synth 1.3 sine 440 sine 660 vol 0.5");
    Make("flac -s -f " + Quote("tone.wav") + " -o " + Quote("tone.flac"));
    Make("lame --quiet -b 192 " + Quote("tone.wav") + " " + Quote("tone.mp3"));
    Make("oggenc -Q " + Quote("tone.wav") + " -o " + Quote("tone.ogg"));
    Make("ffmpeg -v error -y -i " + Quote("tone.wav") + " -c:a aac " + Quote("tone.m4a"));
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void TearDown() override {
    StopMovieAudio(&node_);
    TbMovieDispose(record_.movie);
  }

  static std::string Path(const std::string& name) { return *folder_ + "/" + name; }
  static std::string Quote(const std::string& name) { return "'" + Path(name) + "'"; }
  static void Make(const std::string& command) { ASSERT_EQ(RunTool(command).status, 0) << command; }

  // What a reference tool wrote to its standard output, as samples.
  template <typename Sample>
  static std::vector<Sample> Decoded(const std::string& command) {
    const ToolOutput out = RunTool(command);
    EXPECT_EQ(out.status, 0) << command;
    std::vector<Sample> samples(out.text.size() / sizeof(Sample));
    std::memcpy(samples.data(), out.text.data(), samples.size() * sizeof(Sample));
    return samples;
  }

  // The node set up as the engine's reader leaves it for a source of two
  // channels, in a 16-bit or a float engine, and started on the file.
  OSErr Start(const std::string& name, int32_t rate, bool floatEngine, int64_t startFrame = 0) {
    if (record_.movie == nullptr) {
      const FileSpec spec = SpecOfPath(Path(name));
      if (OSErr status = OpenMovieOfFile(&spec, &record_.movie); status != noErr) return status;
    }
    ClearChannelNode(&node_);
    frameBytes_ = kMovieToneChannels * (floatEngine ? 4 : 2);
    for (std::vector<uint8_t>& half : halves_) half.assign(size_t(kMovieHalfFrames) * size_t(frameBytes_), 0x55);
    node_.streamBuffers[0] = halves_[0].data();
    node_.streamBuffers[1] = halves_[1].data();
    node_.halfFrames = kMovieHalfFrames;
    node_.conversion.channelCount = kMovieToneChannels;
    node_.conversion.destination.sampleSize = int16_t(floatEngine ? 32 : 16);
    node_.startPosition = startFrame;
    return StartMovieAudio(&node_, &record_, rate, kMovieHalfFrames * frameBytes_);
  }

  // Fills the halves in turn until the node ends (at most `limit` halves):
  // the bytes they held, in order, and the halves filled.
  std::vector<uint8_t> Play(int32_t limit, int32_t* filled = nullptr) {
    std::vector<uint8_t> played;
    int32_t n = 0;
    for (; n < limit; ++n) {
      const int32_t half = n & 1;
      if (FetchStreamBlock(&node_, half, nullptr, nullptr) != 0) break;
      played.insert(played.end(), halves_[half].begin(), halves_[half].end());
    }
    EXPECT_EQ(ReadRequestsInUse(), 0);
    if (filled != nullptr) *filled = n;
    return played;
  }

  template <typename Sample>
  static std::vector<Sample> AsSamples(const std::vector<uint8_t>& bytes) {
    std::vector<Sample> samples(bytes.size() / sizeof(Sample));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
    return samples;
  }

  // The played samples are the reference's, then silence to the end of
  // the last half, which is the first to hold less than a half.
  template <typename Sample>
  static void ExpectPlayed(const std::vector<Sample>& played, const std::vector<Sample>& reference,
                           const std::string& what) {
    ASSERT_FALSE(reference.empty()) << what;
    ASSERT_GE(played.size(), reference.size()) << what;
    EXPECT_LT(played.size() - reference.size(), size_t(kMovieHalfFrames * kMovieToneChannels)) << what;
    size_t differing = 0;
    for (size_t i = 0; i < reference.size(); ++i) differing += played[i] != reference[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << what << ": samples unlike the reference decoder's";
    for (size_t i = reference.size(); i < played.size(); ++i) {
      if (played[i] != Sample(0)) {
        ADD_FAILURE() << what << ": sample " << i << " past the end is not silent";
        break;
      }
    }
  }

  static std::string* folder_;
  AudioChannelNode node_{};
  MovieAudioRecord record_{};
  std::vector<uint8_t> halves_[2];
  int32_t frameBytes_ = 0;
};
std::string* MovieAudioStream::folder_ = nullptr;

// Every format plays its decoded samples exactly as ffmpeg decodes them
// (the same decoders), at the file's rate and resampled, into both engine
// formats; the lossless ones are, at the file's rate, the tone sox wrote.
TEST_F(MovieAudioStream, PlaysWhatTheReferenceDecodersDecode) {
  struct Case {
    const char* file;
    int32_t rate;
    bool floatEngine;
    bool lossless;
  };
  for (const Case& c : {Case{"tone.flac", kMovieToneRate, false, true}, Case{"tone.flac", kMovieToneRate, true, true},
                        Case{"tone.wav", 48000, false, true}, Case{"tone.mp3", kMovieToneRate, false, false},
                        Case{"tone.mp3", 48000, true, false}, Case{"tone.ogg", kMovieToneRate, false, false},
                        Case{"tone.m4a", kMovieToneRate, true, false}}) {
    const std::string what = std::string(c.file) + " at " + std::to_string(c.rate) + (c.floatEngine ? " float" : " 16-bit");
    TbMovieDispose(record_.movie);
    record_ = MovieAudioRecord{};
    ASSERT_EQ(Start(c.file, c.rate, c.floatEngine), noErr) << what;
    EXPECT_EQ(node_.bufferService, &ServiceMovieAudioHalf);
    const std::vector<uint8_t> played = Play(1000);
    const std::string ffmpeg = "ffmpeg -v error -i " + Quote(c.file) + " -ac 2 -ar " + std::to_string(c.rate);
    if (c.floatEngine) {
      ExpectPlayed(AsSamples<float>(played), Decoded<float>(ffmpeg + " -f f32le -"), what);
    } else {
      ExpectPlayed(AsSamples<int16_t>(played), Decoded<int16_t>(ffmpeg + " -f s16le -"), what);
    }
    if (c.lossless && c.rate == kMovieToneRate && !c.floatEngine) {
      ExpectPlayed(AsSamples<int16_t>(played), Decoded<int16_t>("sox " + Quote("tone.wav") + " -t s16 -"),
                   what + " beside the tone");
      ExpectPlayed(AsSamples<int16_t>(played),
                   Decoded<int16_t>("flac -s -d -c --force-raw-format --endian=little --sign=signed " +
                                    Quote("tone.flac")),
                   what + " beside flac -d");
    }
    StopMovieAudio(&node_);
  }
}

// A node that starts later in the song starts as far into the file, to the
// frame; a run stopped part-way goes on where it stopped when started again.
TEST_F(MovieAudioStream, StartsAtTheNodesPlaceAndResumesWhereItStopped) {
  const std::vector<int16_t> tone = Decoded<int16_t>("sox " + Quote("tone.wav") + " -t s16 -");
  for (int64_t start : {int64_t(1), int64_t(30001), int64_t(44100)}) {
    TbMovieDispose(record_.movie);
    record_ = MovieAudioRecord{};
    ASSERT_EQ(Start("tone.flac", kMovieToneRate, false, start), noErr);
    const std::vector<int16_t> rest(tone.begin() + start * kMovieToneChannels, tone.end());
    ExpectPlayed(AsSamples<int16_t>(Play(1000)), rest, "from frame " + std::to_string(start));
    StopMovieAudio(&node_);
  }

  TbMovieDispose(record_.movie);
  record_ = MovieAudioRecord{};
  ASSERT_EQ(Start("tone.flac", kMovieToneRate, false), noErr);
  const std::vector<int16_t> first = AsSamples<int16_t>(Play(3));
  ASSERT_EQ(first.size(), size_t(3 * kMovieHalfFrames * kMovieToneChannels));
  StopMovieAudio(&node_);
  EXPECT_EQ(record_.savedTime, uint32_t(3 * kMovieHalfFrames));
  ASSERT_EQ(Start("tone.flac", kMovieToneRate, false, 0), noErr);
  const std::vector<int16_t> rest(tone.begin() + 3 * kMovieHalfFrames * kMovieToneChannels, tone.end());
  ExpectPlayed(AsSamples<int16_t>(Play(1000)), rest, "resumed");
}

// A file that is no media file is refused when opened; one cut short or
// damaged inside plays what it holds and ends, in a bounded number of
// halves, or says it is damaged: never silence for ever.
TEST_F(MovieAudioStream, DamagedFilesEndOrAreRefused) {
  WriteFileBytes(Path("noise.mp3"), std::string(20000, '\x5a'));
  TbMovie* movie = nullptr;
  const FileSpec noise = SpecOfPath(Path("noise.mp3"));
  EXPECT_EQ(OpenMovieOfFile(&noise, &movie), kErrAudioStreamDamaged);
  EXPECT_EQ(movie, nullptr);
  const FileSpec missing = SpecOfPath(Path("missing.flac"));
  EXPECT_NE(OpenMovieOfFile(&missing, &movie), noErr);

  const std::string flac = ReadFileBytes(Path("tone.flac"));
  const std::string mp3 = ReadFileBytes(Path("tone.mp3"));
  std::string corrupt = flac;
  for (size_t i = corrupt.size() / 3; i < corrupt.size() / 3 + 4000; ++i) corrupt[i] = char(i * 131);
  WriteFileBytes(Path("cut.flac"), flac.substr(0, flac.size() / 2));
  WriteFileBytes(Path("cut.mp3"), mp3.substr(0, mp3.size() / 2));
  WriteFileBytes(Path("corrupt.flac"), corrupt);
  const int32_t wholeHalves = int32_t(1.3 * kMovieToneRate) / kMovieHalfFrames + 2;
  for (const char* name : {"cut.flac", "cut.mp3", "corrupt.flac"}) {
    TbMovieDispose(record_.movie);
    record_ = MovieAudioRecord{};
    ASSERT_EQ(Start(name, kMovieToneRate, false), noErr) << name;
    int32_t filled = 0;
    Play(100, &filled);
    EXPECT_LE(filled, wholeHalves) << name << " played on past its end";
    StopMovieAudio(&node_);
  }
}

// The movie's sound takes one or two channels in the engine's sample size;
// a description the decoder cannot give is refused.
TEST_F(MovieAudioStream, RefusesAnOutputItCannotGive) {
  const FileSpec ogg = SpecOfPath(Path("tone.ogg"));
  ASSERT_EQ(OpenMovieOfFile(&ogg, &record_.movie), noErr);
  TbMovieAudioExtraction* extraction = nullptr;
  ASSERT_EQ(TbMovieAudioExtractBegin(record_.movie, 0, &extraction), noErr);
  TbAudioStreamDescription own{};
  uint32_t used = 0;
  ASSERT_EQ(TbMovieAudioExtractPropertyGet(extraction, kExtractionAudioClass, kExtractionDescription, sizeof(own),
                                           &own, &used),
            noErr);
  EXPECT_EQ(used, sizeof(own));
  EXPECT_EQ(own.sampleRate, double(kMovieToneRate));
  EXPECT_EQ(own.channelsPerFrame, uint32_t(kMovieToneChannels));
  for (uint32_t change = 0; change < 4; ++change) {
    TbAudioStreamDescription wanted = own;
    if (change == 0) wanted.channelsPerFrame = 3;
    if (change == 1) wanted.bitsPerChannel = 24;
    if (change == 2) wanted.sampleRate = 0.0;
    if (change == 3) wanted.formatId = FourCC("aac ");
    EXPECT_EQ(TbMovieAudioExtractPropertySet(extraction, kExtractionAudioClass, kExtractionDescription,
                                             sizeof(wanted), &wanted),
              kErrParam)
        << change;
  }
  TbMovieAudioExtractEnd(extraction);
}

}  // namespace
