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

#include "audiofiles/region_reading.h"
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
constexpr int16_t kApplyingEffectMessage = 16;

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

}  // namespace
