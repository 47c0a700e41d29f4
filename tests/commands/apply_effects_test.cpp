// Apply Effects: the selection of a 16-bit track played offline through
// its rack (tp_gain.so, a plain multiplier with a latency it can report and
// apply) into a new file. The track's samples read back against the source
// times the gain computed here; the old file is never written; Undo brings
// the old samples back; a rack that gives samples that are not numbers
// leaves the track as it was and no new file behind.
#include "commands/apply_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/region_editing.h"
#include "audiofiles/region_reading.h"
#include "audiofiles/resampling.h"
#include "audiofiles/wiring.h"
#include "model/audiofiles_hooks.h"
#include "model/current_state.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/undo_menu.h"
#include "model/undo_store.h"
#include "platform/status.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_parameters.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/commands/command_song_fixture.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

constexpr int kFrames = 40000;
constexpr int64_t kStart = 5000, kEnd = 30000;
constexpr float kRate = 44100.0f;

// A sine loud enough that doubling it clips.
std::vector<int> Source() {
  std::vector<int> samples;
  for (int i = 0; i < kFrames; ++i) samples.push_back(int(std::lround(24000 * std::sin(2 * M_PI * 300.0 * i / kRate))));
  return samples;
}

// What the 16-bit sample v becomes through a gain: on the +-1.0 scale,
// multiplied as a float, back to the 16-bit scale cut toward zero and held
// inside it.
int ThroughGain(int v, float gain) {
  const float scaled = float(v) / 32768.0f * gain;
  return int(std::clamp(std::trunc(double(scaled) * 32768.0), -32768.0, 32767.0));
}

class ApplyEffects : public CommandSong {
 protected:
  void SetUp() override {
    MakeCommandSong(2);
    savedHooks_ = gAudioFilesHooks;
    WireAudioFiles();
    source_ = Source();
    bytes_ = BigEndian16(source_);
  }
  void TearDown() override {
    if (audio_ != 0) {
      std::vector<PluginInstance*> heads = {ChannelRackHead(audio_)};
      SetChannelRackHead(audio_, nullptr);
      ReleasePluginChains(&heads);
    }
    CommandSong::TearDown();
    ReleaseTestAudioFiles();
    gAudioFilesHooks = savedHooks_;
    unsetenv(kTpGainLatencyEnv);
  }

  // Track 0 plays the source from a file of the song's folder; its rack
  // holds tp_gain at `gain`.
  PluginInstance* MakeTrack(const std::string& folder, float gain, OSType code = FourCC("twos"), int16_t bits = 16) {
    const uint16_t file = EnterTestAudioFile(folder, bytes_, &path_);
    SelectTrackNumber(0);
    audio_ = NewTestAudioData(NewTestRegionTable({{file, 0, size_t(kFrames), false}}, 1, bits, kRate), code, 1, bits,
                              kRate);
    gCurrentTrack->audioData = audio_;
    gCurrentTrack->kind = kTrackKindAudio;
    SetTrackSelectedBit(0);
    const int32_t entry = AddPluginEntry(TestPluginPath("tp_gain"));
    EXPECT_EQ(InsertPluginIntoChannel(kInsertKeepPlayingNoWiring, 0.0f, audio_, entry, -1, kNotUndoable), noErr);
    PluginInstance* head = ChannelRackHead(audio_);
    if (head != nullptr) head->effect->setParameter(head->effect, 0, gain);
    SetRangeFromAudioPositions(kRate, kStart, kEnd);
    return head;
  }

  std::vector<int> TrackSamples() const { return ReadTestTrackSamples16(audio_, kFrames, 1); }

  static int FilesIn(const std::string& folder) {
    int count = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++count;
    return count;
  }

  AudioFilesHooks savedHooks_ = gAudioFilesHooks;
  std::vector<int> source_;
  std::string bytes_, path_;
  Handle audio_ = 0;
};

TEST_F(ApplyEffects, TheSelectionBecomesTheSourceTimesTheGainInOneUndoStep) {
  // 0.5 halves, 2.0 clips the peaks; with a latency the rack delays its
  // output, which the extra frames take back out.
  const struct {
    float gain;
    int latency;
  } cases[] = {{0.5f, 0}, {2.0f, 0}, {0.5f, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "gain " << c.gain << ", latency " << c.latency);
    setenv(kTpGainLatencyEnv, std::to_string(c.latency).c_str(), 1);
    const EditOutputSong song("apply_effects_" + std::to_string(c.latency) + "_" + std::to_string(int(c.gain * 10)));
    PluginInstance* head = MakeTrack("apply_in", c.gain);
    ASSERT_NE(head, nullptr);
    const int32_t latency = SumChainLatency(head, true, false);
    ASSERT_EQ(latency, c.latency);
    ASSERT_EQ(ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, latency), noErr);
    const std::vector<int> after = TrackSamples();
    for (int f = 0; f < kFrames; ++f) {
      const bool inside = f >= kStart && f < kEnd;
      ASSERT_EQ(after[size_t(f)], inside ? ThroughGain(source_[size_t(f)], c.gain) : source_[size_t(f)]) << f;
    }
    EXPECT_EQ(ReadFileBytes(path_), bytes_);
    EXPECT_EQ(FilesIn(song.folder), 1);  // the new file

    ASSERT_TRUE(CanUndo());
    UndoLastStep();
    SelectTrackNumber(0);
    audio_ = gCurrentTrack->audioData;
    EXPECT_EQ(TrackSamples(), source_);
    std::vector<PluginInstance*> heads = {ChannelRackHead(audio_)};
    SetChannelRackHead(audio_, nullptr);
    ReleasePluginChains(&heads);
    ReleaseTestAudioFiles();
  }
}

// 24-bit and float tracks keep their format: 24-bit values through the
// gain on their own scale, floats multiplied as they are; an 8-bit track is
// refused and keeps its samples.
TEST_F(ApplyEffects, TwentyFourBitAndFloatTracksKeepTheirFormatAndEightBitIsRefused) {
  constexpr float kGain = 0.5f;
  const std::vector<int> source = Source();
  const struct {
    const char* name;
    OSType code;
    int16_t bits;
  } formats[] = {{"24-bit", FourCC("in24"), 24}, {"float", FourCC("fl32"), 32}, {"8-bit", FourCC("twos"), 8}};
  for (const auto& format : formats) {
    SCOPED_TRACE(format.name);
    const int bytes = format.bits / 8;
    const bool isFloat = format.code == FourCC("fl32");
    // Big-endian samples: the 16-bit source moved to 24 bits, as floats on
    // the +-1.0 scale, or its top byte.
    const auto value = [&](int v) -> double {
      return isFloat ? double(float(v) / 32768.0f) : format.bits == 24 ? double(v) * 256.0 : double(v / 256);
    };
    bytes_.clear();
    for (const int v : source) {
      uint32_t word = 0;
      if (isFloat) {
        const float x = float(value(v));
        std::memcpy(&word, &x, 4);
      } else {
        word = uint32_t(int32_t(value(v)));
      }
      for (int b = bytes - 1; b >= 0; --b) bytes_.push_back(char(uint8_t(word >> (8 * b))));
    }
    const EditOutputSong song(std::string("apply_effects_") + format.name);
    ASSERT_NE(MakeTrack("apply_in", kGain, format.code, format.bits), nullptr);
    const OSErr status = ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, 0);
    std::vector<uint8_t> read(size_t(kFrames) * size_t(bytes));
    ASSERT_EQ(ReadRegionTableRange(read.data(), AudioChannelDataOf(audio_)->regions, 0, kFrames, int32_t(read.size())),
              noErr);
    const auto sample = [&](int f) -> double {
      uint32_t word = 0;
      for (int b = 0; b < bytes; ++b) word = word << 8 | read[size_t(f * bytes + b)];
      if (isFloat) {
        float x;
        std::memcpy(&x, &word, 4);
        return x;
      }
      const int shift = 32 - format.bits;
      return double(int32_t(word << shift) >> shift);
    };
    for (int f = 0; f < kFrames; ++f) {
      const double v = value(source[size_t(f)]);
      double expected = v;
      if (format.bits > 8 && f >= kStart && f < kEnd) {
        expected = isFloat ? double(float(v) * kGain) : std::trunc(double(float(v) / 8388608.0f * kGain) * 8388608.0);
      }
      ASSERT_EQ(sample(f), expected) << f;
    }
    if (format.bits == 8) {
      EXPECT_EQ(status, kMsgOfflineEffectBits);
      EXPECT_EQ(FilesIn(song.folder), 0);
    } else {
      EXPECT_EQ(status, noErr);
      EXPECT_EQ(FilesIn(song.folder), 1);
    }
    EXPECT_EQ(ReadFileBytes(path_), bytes_);
    std::vector<PluginInstance*> heads = {ChannelRackHead(audio_)};
    SetChannelRackHead(audio_, nullptr);
    ReleasePluginChains(&heads);
  }
}

TEST_F(ApplyEffects, ARackGivingNoNumbersLeavesTheTrackAsItWas) {
  const EditOutputSong song("apply_effects_nan");
  PluginInstance* head = MakeTrack("apply_in", std::nanf(""));
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, 0), kErrPluginOutputInvalid);
  EXPECT_EQ(TrackSamples(), source_);
  EXPECT_EQ(ReadFileBytes(path_), bytes_);
  EXPECT_EQ(FilesIn(song.folder), 0);  // no new file left behind
}

// A bypassed plug-in passes its input on undelayed: its latency is not
// taken back out, or the selection would come back early by that much.
TEST_F(ApplyEffects, ABypassedPluginsLatencyIsNotTakenOut) {
  setenv(kTpGainLatencyEnv, "300", 1);
  const EditOutputSong song("apply_effects_bypassed");
  PluginInstance* head = MakeTrack("apply_in", 0.5f);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(ProcessingChainLatency(head), 300);
  SetPluginBypass(head, true, 0);
  ASSERT_EQ(ProcessingChainLatency(head), 0);
  ASSERT_EQ(ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, ProcessingChainLatency(head)), noErr);
  EXPECT_EQ(TrackSamples(), source_);
}

TEST_F(ApplyEffects, ATrackWithoutARackIsLeftAlone) {
  const EditOutputSong song("apply_effects_no_rack");
  MakeTrack("apply_in", 0.5f);
  std::vector<PluginInstance*> heads = {ChannelRackHead(audio_)};
  SetChannelRackHead(audio_, nullptr);
  ReleasePluginChains(&heads);
  EXPECT_EQ(ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, 0), kErrNotHandled);
  EXPECT_EQ(TrackSamples(), source_);
  EXPECT_EQ(FilesIn(song.folder), 0);
}


// A plug-in of the list applied to the selection (as the effects window's
// command does) runs in a rack of its own: tp_gain as it loads (gain 1.0,
// a latency of 300 frames taken back out) gives the source again, from a
// new file, while the track's own rack (tp_gain at 0.5) is neither used
// nor changed; one undo step. An 8-bit track is refused before anything
// loads, and an index outside the list does nothing.
TEST_F(ApplyEffects, APluginOfTheListRunsInARackOfItsOwn) {
  setenv(kTpGainLatencyEnv, "300", 1);
  const EditOutputSong song("apply_effects_entry");
  PluginInstance* head = MakeTrack("apply_in", 0.5f);
  ASSERT_NE(head, nullptr);
  const int32_t entry = gPluginCount - 1;
  ASSERT_EQ(ApplyPluginEntryToSelection(entry), noErr);
  EXPECT_EQ(TrackSamples(), source_);
  EXPECT_EQ(FilesIn(song.folder), 1);
  EXPECT_EQ(ReadFileBytes(path_), bytes_);
  EXPECT_EQ(ChannelRackHead(audio_), head);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_FLOAT_EQ(head->effect->getParameter(head->effect, 0), 0.5f);
  ASSERT_TRUE(CanUndo());
  UndoLastStep();
  EXPECT_FALSE(CanUndo());
  SelectTrackNumber(0);
  audio_ = gCurrentTrack->audioData;
  EXPECT_EQ(TrackSamples(), source_);
  EXPECT_EQ(ApplyPluginEntryToSelection(gPluginCount), kErrParam);
  EXPECT_EQ(ApplyPluginEntryToSelection(-1), kErrParam);
}

TEST_F(ApplyEffects, APluginOfTheListIsRefusedAnEightBitTrackBeforeItLoads) {
  const EditOutputSong song("apply_effects_entry_8");
  bytes_ = std::string(size_t(kFrames), '\x10');
  ASSERT_NE(MakeTrack("apply_in", 0.5f, FourCC("twos"), 8), nullptr);
  EXPECT_EQ(ApplyPluginEntryToSelection(gPluginCount - 1), kMsgOfflineEffectBits);
  EXPECT_EQ(FilesIn(song.folder), 0);
  EXPECT_FALSE(CanUndo());
}

// 32-bit integer samples stored as the byte order says.
std::string Encode32(const std::vector<double>& values, bool little) {
  std::string bytes;
  for (const double v : values) {
    const auto word = uint32_t(int32_t(v));
    for (int b = 0; b < 4; ++b) bytes.push_back(char(uint8_t(word >> (little ? 8 * b : 8 * (3 - b)))));
  }
  return bytes;
}

// Frames [from, from + count) of a mono 32-bit table, read back.
std::vector<double> Read32(Handle table, int64_t from, int64_t count, bool little) {
  std::vector<uint8_t> bytes(size_t(count) * 4);
  EXPECT_EQ(ReadRegionTableRange(bytes.data(), table, from, int32_t(count), int32_t(bytes.size())), noErr);
  std::vector<double> values;
  for (size_t at = 0; at < bytes.size(); at += 4) {
    uint32_t word = 0;
    for (size_t b = 0; b < 4; ++b) word |= uint32_t(bytes[at + b]) << (little ? 8 * b : 8 * (3 - b));
    values.push_back(double(int32_t(word)));
  }
  return values;
}

// Samples over the whole 32-bit range, most of them with more significant
// bits than a float holds; the extremes and the values beside silence first.
std::vector<double> Samples32(int count, uint64_t seed) {
  std::vector<double> values = {-2147483648.0, -2147483647.0, -1, 0, 1, 2147483647.0, 2147483645.0, 16777217.0};
  uint64_t state = seed;
  while (int(values.size()) < count) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    values.push_back(double(int32_t(uint32_t(state >> 32))));
  }
  return values;
}

// Fade, the pasted mix, resampling and Apply Effects on a 32-bit integer
// track, in both byte orders: where the edit keeps a sample it comes back
// bit for bit, and where it changes it is the exact result cut toward zero
// and held inside full scale. A float on the way keeps only 24 bits.
TEST_F(ApplyEffects, ThirtyTwoBitSamplesKeepTheirLowBitsThroughEveryEdit) {
  enum class Path { kFade, kMix, kResample, kEffect };
  const struct {
    const char* name;
    Path path;
    double parameter;  // fade: the end percent; mix: the source's scale; resample: the ratio; effect: the gain
  } cases[] = {
      {"fade at gain 1", Path::kFade, 100.0},         {"fade to 30 %", Path::kFade, 30.0},
      {"mix with silence", Path::kMix, 0.0},          {"mix with audio", Path::kMix, 1.0},
      {"resample at ratio 1", Path::kResample, 1.0},  {"resample at ratio 1.25", Path::kResample, 1.25},
      {"resample at ratio 0.75", Path::kResample, 0.75},
      {"effect at gain 1", Path::kEffect, 1.0},       {"effect at gain 0.5", Path::kEffect, 0.5},
  };
  constexpr double kHalf = 2147483648.0;
  constexpr int64_t kSpan = kEnd - kStart;
  const auto held = [&](double v) { return std::clamp(std::trunc(v), -kHalf, kHalf - 1); };
  const std::vector<double> samples = [] {
    std::vector<double> all = Samples32(kFrames, 0x2545F4914F6CDD1Du);
    // The extremes inside the selection, at its start.
    std::rotate(all.begin(), all.begin() + (kFrames - kStart), all.end());
    return all;
  }();
  for (const bool little : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (little ? ", little-endian" : ", big-endian"));
      const EditOutputSong song(std::string("exact32_") + (little ? "le_" : "be_") +
                                std::to_string(int(c.path)) + "_" + std::to_string(int(c.parameter * 100)));
      bytes_ = Encode32(samples, little);
      const OSType code = little ? FourCC("23ni") : FourCC("in32");
      ASSERT_NE(MakeTrack("exact32_in", c.path == Path::kEffect ? float(c.parameter) : 1.0f, code, 32), nullptr);
      std::vector<double> actual, expected;
      switch (c.path) {
        case Path::kFade: {
          EditOutput output;
          ASSERT_EQ(OpenTestEditOutput("exact32_fade", &output), noErr);
          ASSERT_EQ(ApplyFade(audio_, kStart, kEnd, FadeShape{100.0, c.parameter, FadeCurve::kLinear}, &output),
                    noErr);
          actual = Read32(AudioChannelDataOf(audio_)->regions, kStart, kSpan, little);
          for (int64_t p = 0; p < kSpan; ++p) {
            const double gain = (100.0 + double(p) * (c.parameter - 100.0) / double(kSpan)) / 100.0;
            expected.push_back(held(samples[size_t(kStart + p)] * gain));
          }
          break;
        }
        case Path::kMix: {
          std::vector<double> pasted = Samples32(int(kSpan), 0x9E3779B97F4A7C15u);
          for (double& v : pasted) v *= c.parameter;
          const uint16_t file = EnterTestAudioFile("exact32_paste", Encode32(pasted, little));
          const Handle source = NewTestRegionTable({{file, 0, uint64_t(kSpan), false}}, 1, 32, kRate);
          Handle mixed = 0;
          ASSERT_EQ(MixRegionsIntoChannel(audio_, nullptr, source, 0, 1, kStart, kEnd, &mixed), noErr);
          ASSERT_NE(mixed, Handle(0));
          actual = Read32(mixed, 0, kSpan, little);
          for (int64_t p = 0; p < kSpan; ++p) expected.push_back(held(samples[size_t(kStart + p)] + pasted[size_t(p)]));
          TbHandleDispose(mixed);
          TbHandleDispose(source);
          break;
        }
        case Path::kResample: {
          EditOutput output;
          ASSERT_EQ(OpenTestEditOutput("exact32_resample", &output), noErr);
          ASSERT_EQ(ApplyResample(audio_, kStart, kEnd, c.parameter, &output), noErr);
          const auto made = int64_t(std::llround(double(kSpan) / c.parameter));
          actual = Read32(AudioChannelDataOf(audio_)->regions, kStart, made, little);
          // Output frame j lies at input position p = j x ratio: on the
          // straight line from input frame k = ceil(p) back to frame k - 1,
          // the last frame held past the end.
          for (int64_t j = 0; j < made; ++j) {
            const double p = double(j) * c.parameter;
            const auto k = int64_t(std::ceil(p));
            if (k >= kSpan) {
              expected.push_back(samples[size_t(kEnd - 1)]);
              continue;
            }
            const double current = samples[size_t(kStart + k)];
            const double previous = k == 0 ? current : samples[size_t(kStart + k - 1)];
            expected.push_back(held(current + (double(k) - p) * (previous - current)));
          }
          break;
        }
        case Path::kEffect: {
          ASSERT_EQ(ApplyEffectsToAudio(kPluginKindVst, kApplyingEffectMessage, 0), noErr);
          actual = Read32(AudioChannelDataOf(audio_)->regions, kStart, kSpan, little);
          // The rack hears the float of the sample on the +-1.0 scale; a
          // sample it hands back as it heard it is the sample itself.
          for (int64_t p = 0; p < kSpan; ++p) {
            const double v = samples[size_t(kStart + p)];
            const float heard = float(v / kHalf);
            const float out = heard * float(c.parameter);
            expected.push_back(out == heard ? v : held(double(out) * kHalf));
          }
          break;
        }
      }
      ASSERT_EQ(actual.size(), expected.size());
      // The first frame that differs, if any: every case is still run.
      const auto differs = std::mismatch(actual.begin(), actual.end(), expected.begin());
      if (differs.first != actual.end()) {
        const auto i = size_t(differs.first - actual.begin());
        ADD_FAILURE() << "frame " << i << " of the result: " << int64_t(actual[i]) << ", expected "
                      << int64_t(expected[i]);
      }
      EXPECT_EQ(ReadFileBytes(path_), bytes_);
      std::vector<PluginInstance*> heads = {ChannelRackHead(audio_)};
      SetChannelRackHead(audio_, nullptr);
      ReleasePluginChains(&heads);
    }
  }
}

}  // namespace
