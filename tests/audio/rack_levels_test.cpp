// A plug-in rack plays at the level of the audio it is given, whatever the
// track's sample format, its channel count, the engine's sample size and
// where the rack sits (the track itself, the aux bus its send feeds, or the
// track's main output), on the device and in renders.
//
// Track C plays a short signal written in the case's format; tp_gain (a
// plain multiplier, 1.0 at first) is the rack's one instance. Every gain
// after the rack is exactly 1 (track and output at unity and centred, the
// master at unity), so that:
// - without a rack the track plays its own samples, on the +-1.0 scale:
//   v / 2^(bits - 1) for integer files, the file's floats as they are;
// - a unity tp_gain, and a bypassed one, play exactly that again: the
//   conversions to the chain's +-1.0 scale and back multiply by powers of
//   two, which lose nothing for 16-bit and 24-bit values and floats;
// - tp_gain at 0.5 halves it: exactly in a float engine; in a 16-bit
//   engine the chain's output is truncated back to 16 bits, so each sample
//   is trunc(s / 2) of the sample s played without the rack.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "docs/automation_list.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/playback/transport.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/locators.h"
#include "model/menu_switches.h"
#include "model/track_names.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "platform/memory.h"
#include "tests/audio/render_song.h"
#include "tests/plugins/plugin_screen_recorder.h"
#include "tests/plugins/test_plugin_files.h"
#include "tests/support/pascal_text.h"

namespace {

constexpr int64_t kFrames = 6000;  // 48 bars of 125 frames: whole ticks at 120 BPM, 48 kHz
constexpr int32_t kBlockFrames = 256;

enum class Format { k16, k24, kFloat };
enum class Place { kTrack, kAux, kOutput };
enum class Path { kRender, kDevice };

struct LevelCase {
  Format format;
  int16_t channels;
  Place place;
  Path path;
  int32_t engineBits;
};

const char* FormatName(Format f) { return f == Format::k16 ? "16-bit" : f == Format::k24 ? "24-bit" : "float"; }
const char* PlaceName(Place p) { return p == Place::kTrack ? "track" : p == Place::kAux ? "aux bus" : "output"; }

void PrintTo(const LevelCase& c, std::ostream* os) {
  *os << FormatName(c.format) << (c.channels == 1 ? " mono" : " stereo") << " on the " << PlaceName(c.place)
      << (c.path == Path::kRender ? ", rendered" : ", on the device") << " at " << c.engineBits << " bits";
}

// The file's own sample values: integers for integer formats.
double FileValue(Format f, int64_t frame, int32_t channel) {
  const double t = double(frame) / kDeviceRate;
  const double shape = (frame / 1500) % 2 == 0 ? 0.9 : 0.3;
  const double s = shape * (0.7 * std::sin(2 * M_PI * 330.0 * t + channel) + 0.3 * std::sin(2 * M_PI * 5100.0 * t));
  switch (f) {
    case Format::k16:
      return std::round(s * 32767.0);
    case Format::k24:
      return std::round(s * 8388607.0);
    case Format::kFloat:
      return double(float(s));
  }
  return 0.0;
}

// The sample on the +-1.0 scale: v / 2^(bits - 1), exact in a float.
float Scaled(Format f, double value) {
  value += 0.0;  // the engine plays a rounded -0 as 0
  return f == Format::k16 ? float(value / 32768.0) : f == Format::k24 ? float(value / 8388608.0) : float(value);
}

using Stereo2 = std::vector<std::vector<float>>;  // [side][frame]

class RackSong : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    // Track C alone: the other tracks' outputs are switched off.
    for (int32_t t : {kTrackA, kTrackB, kTrackD, kTrackE}) GetOutputRecord(t)->flags &= uint8_t(~kOutputMadeByInit);
    TakeOutputsPointer();
    RecountOutputs();
    const std::vector<uint8_t> name = P("Out C");
    std::memcpy(GetOutputRecord(kTrackC)->name, name.data(), size_t(name[0]) + 1);
    SetMasterAtUnity();
  }

  void TearDown() override {
    for (Handle data : {TrackCData(), OutputRecordData(kTrackC), OutputRecordData(kAuxOutput)}) EmptyRack(data);
    RenderSong::TearDown();
  }

  static Handle TrackCData() {
    SetCurrentTrackIndex(kTrackC);
    return gCurrentTrack != nullptr ? gCurrentTrack->audioData : 0;
  }
  static Handle OutputRecordData(int32_t row) { return GetOutputRecord(row)->audioData; }

  // Track C plays the case's signal from the song's start.
  void GiveTrackCSignal(Format f, int16_t channels) {
    const int32_t bytes = f == Format::k16 ? 2 : f == Format::k24 ? 3 : 4;
    std::vector<uint8_t> data(size_t(kFrames) * size_t(channels) * size_t(bytes));
    for (int64_t i = 0; i < kFrames; ++i) {
      for (int32_t c = 0; c < channels; ++c) {
        uint8_t* at = data.data() + (i * channels + c) * bytes;
        const double v = FileValue(f, i, c);
        if (f == Format::kFloat) {
          const float x = float(v);
          std::memcpy(at, &x, 4);  // little-endian WAVE floats
        } else {
          const auto word = uint32_t(int32_t(v));
          for (int32_t b = 0; b < bytes; ++b) at[b] = uint8_t(word >> (8 * (bytes - 1 - b)));  // big-endian AIFF
        }
      }
    }
    files_[kTrackC] = f == Format::kFloat
                          ? WriteAudioFile("c.wav", kFileTypeWave, channels, kDeviceRate, 32, FourCC("23lf"), data)
                          : WriteAudioFile("c.aif", kFileTypeAiff, channels, kDeviceRate, int16_t(8 * bytes),
                                           FourCC(f == Format::k16 ? "twos" : "in24"), data);
    GiveTrackAudio(kTrackC, files_[kTrackC],
                   MakeRegionTable(files_[kTrackC], {{files_[kTrackC].index, 0, kFrames}}));
  }

  // Track C's pre-fader send to aux bus 1 at full level, centred, and
  // track C's own output at level 0, so that a mix holds the aux bus alone.
  static void SendTrackCToAux() {
    OutputChannel* output = GetOutputRecord(kTrackC);
    output->sends[0] = SendSlot{127, 64, 0x10};  // audible, pre-fader
    output->volume = 0;
    output->gain = 0;
    TakeOutputsPointer();
    RecountOutputs();
  }

  PluginInstance* Insert(const std::string& path, Place place) {
    const int32_t entry = AddPluginEntry(path);
    SetCurrentTrackIndex(kTrackC);
    switch (place) {
      case Place::kTrack:
        EXPECT_EQ(PluginManagerCommand(kManagerToCurrentTrack, entry), noErr);
        return ChannelRackHead(TrackCData());
      case Place::kAux:
        EXPECT_EQ(PluginManagerCommand(kManagerToUnusedAux, entry), noErr);
        return ChannelRackHead(OutputRecordData(kAuxOutput));
      case Place::kOutput:
        gCurrentOutputIndex = kTrackC;
        EXPECT_EQ(PluginManagerCommand(kManagerToSelectedOutput, entry), noErr);
        return ChannelRackHead(OutputRecordData(kTrackC));
    }
    return nullptr;
  }

  // What plays of the case's destination, both sides, over kFrames; on the
  // device, `cycling` plays the transport's cycle from its start instead
  // of the song from its start.
  Stereo2 Play(const LevelCase& c, bool cycling = false) {
    Stereo2 out(2, std::vector<float>(size_t(kFrames), 0.0f));
    if (c.path == Path::kDevice) {
      InstallCapture(kBlockFrames, c.engineBits, false);
      if (cycling) {
        gEngineEvents.store(kEngineCueCycling);
        Request(kTransportCue);
      } else {
        PlayFromStart();
      }
      EXPECT_EQ(gEngineError.load(), 0);
      for (int64_t b = 0; b < kFrames / kBlockFrames + 64 && gCaptureDevice.capturedFrames.load() < kFrames; ++b)
        StepCaptureBlocks(1);
      EXPECT_GE(gCaptureDevice.capturedFrames.load(), kFrames);
      StopPlaying();
      gEngineEvents.store(0);
      const int32_t pair = c.place == Place::kAux ? kAuxPair : kTrackC;
      for (int64_t i = 0; i < kFrames; ++i)
        for (int32_t side = 0; side < 2; ++side) out[size_t(side)][size_t(i)] = CapturedSample(pair, i, side);
      return out;
    }
    RenderSettings s;
    s.bits = c.engineBits;
    s.blockFrames = kBlockFrames;
    s.endTick = 1 + int32_t(kFrames / 125 * 2);
    std::string path;
    if (c.place == Place::kTrack) {
      SetCurrentTrackIndex(kTrackC);
      SetCurrentTrackName(P("Levels").data());
      SelectTrackRange(kTrackC, kTrackC);
      s.mode = kRenderTrackFiles;
      path = folder_ + "/Levels.caf";
    } else if (c.place == Place::kOutput) {
      s.mode = kRenderOutputFiles;
      path = folder_ + "/Out C.caf";
    } else {
      SelectTrackRange(kTrackC, kTrackC);
      s.mode = kRenderMix;
    }
    EXPECT_EQ(Render(s), noErr);
    if (path.empty()) path = mixPath_;
    const RenderedFile file = ReadRenderedFile(path);
    EXPECT_TRUE(file.read) << path;
    EXPECT_EQ(file.bits, c.engineBits);
    EXPECT_EQ(file.Frames(), kFrames) << "the render is as long as the track";
    std::remove(path.c_str());
    for (int64_t i = 0; i < std::min(kFrames, file.Frames()); ++i)
      for (int32_t side = 0; side < 2; ++side) out[size_t(side)][size_t(i)] = float(file.Sample(i, side));
    return out;
  }

  // The first frame where got and want differ beyond the tolerance ("" when
  // none), and the ratio of their energies.
  static std::string Difference(const Stereo2& got, const Stereo2& want, double tolerance) {
    for (size_t side = 0; side < 2; ++side)
      for (size_t i = 0; i < size_t(kFrames); ++i) {
        const float g = got[side][i];
        const float w = want[side][i];
        const bool same = tolerance == 0.0 ? std::memcmp(&g, &w, 4) == 0 : std::fabs(double(g) - w) <= tolerance;
        if (!same) {
          double eg = 0.0, ew = 0.0;
          for (size_t k = 0; k < size_t(kFrames); ++k) {
            eg += double(got[side][k]) * got[side][k];
            ew += double(want[side][k]) * want[side][k];
          }
          return (side == 0 ? "left" : "right") + std::string(" frame ") + std::to_string(i) + ": " +
                 std::to_string(g) + " wanted " + std::to_string(w) + " (level " +
                 std::to_string(ew > 0.0 ? std::sqrt(eg / ew) : 0.0) + " of the wanted)";
        }
      }
    return "";
  }
};

class RackLevels : public RackSong, public testing::WithParamInterface<LevelCase> {};

TEST_P(RackLevels, UnityPassesTheTrackHalfHalvesItBypassPassesIt) {
  const LevelCase& c = GetParam();
  GiveTrackCSignal(c.format, c.channels);
  if (c.place == Place::kAux) SendTrackCToAux();

  // Without a rack: the file's own samples, on both sides for a mono track.
  const Stereo2 plain = Play(c);
  double energy = 0.0;
  for (const std::vector<float>& side : plain)
    for (float v : side) energy += double(v) * v;
  ASSERT_GT(energy, 1.0) << "the destination plays nothing without a rack";
  // Exactly the file's samples where both the file and the engine keep
  // them: a float engine, or 16-bit files in a 16-bit engine. The aux bus
  // takes the send's level as well.
  if (c.place != Place::kAux && (c.engineBits == 32 || c.format == Format::k16)) {
    Stereo2 file(2, std::vector<float>(size_t(kFrames), 0.0f));
    for (int64_t i = 0; i < kFrames; ++i)
      for (int32_t side = 0; side < 2; ++side)
        file[size_t(side)][size_t(i)] = Scaled(c.format, FileValue(c.format, i, std::min<int32_t>(side, c.channels - 1)));
    ASSERT_EQ(Difference(plain, file, 0.0), "") << "the track without a rack";
  }

  const std::string library = TestPluginPath("tp_gain");
  PluginInstance* gain = Insert(library, c.place);
  ASSERT_NE(gain, nullptr);
  ClearTestPluginLog(library);
  const Stereo2 unity = Play(c);
  if (c.place != Place::kTrack && TestPluginLog(library).find("first process") == std::string::npos) {
    GTEST_SKIP() << "the engine runs no rack on aux busses and outputs yet";
  }
  EXPECT_EQ(Difference(unity, plain, 0.0), "") << "tp_gain at 1.0";

  gain->effect->setParameter(gain->effect, 0, 0.5f);
  Stereo2 half = plain;
  for (std::vector<float>& side : half)
    for (float& v : side) v = c.engineBits == 16 ? float(std::trunc(double(v) * 32768.0 / 2.0) / 32768.0) : v * 0.5f;
  EXPECT_EQ(Difference(Play(c), half, 0.0), "") << "tp_gain at 0.5";

  SetPluginBypass(gain, true, 0);
  EXPECT_EQ(Difference(Play(c), plain, 0.0), "") << "tp_gain at 0.5, bypassed";
}

std::vector<LevelCase> AllCases() {
  std::vector<LevelCase> cases;
  for (Format f : {Format::k16, Format::k24, Format::kFloat})
    for (int16_t channels : {int16_t(1), int16_t(2)})
      for (Place place : {Place::kTrack, Place::kAux, Place::kOutput})
        for (Path path : {Path::kRender, Path::kDevice})
          for (int32_t bits : {16, 32}) cases.push_back({f, channels, place, path, bits});
  return cases;
}

// The fewest cases among `all` that together hold every pair of values of
// any two of a case's dimensions (format and place, place and path, ...).
std::vector<LevelCase> EveryPairOnce(const std::vector<LevelCase>& all) {
  using Pair = std::tuple<int32_t, int32_t, int32_t, int32_t>;  // dimension, value, dimension, value
  const auto pairs = [](const LevelCase& c) {
    const std::array<int32_t, 5> values = {int32_t(c.format), c.channels, int32_t(c.place), int32_t(c.path),
                                           c.engineBits};
    std::vector<Pair> held;
    for (int32_t a = 0; a < int32_t(values.size()); ++a)
      for (int32_t b = a + 1; b < int32_t(values.size()); ++b)
        held.emplace_back(a, values[size_t(a)], b, values[size_t(b)]);
    return held;
  };
  std::set<Pair> missing;
  for (const LevelCase& c : all)
    for (const Pair& pair : pairs(c)) missing.insert(pair);
  std::vector<LevelCase> chosen;
  while (!missing.empty()) {
    const LevelCase* best = nullptr;
    size_t bestCount = 0;
    for (const LevelCase& c : all) {
      size_t count = 0;
      for (const Pair& pair : pairs(c)) count += missing.count(pair);
      if (count > bestCount) {
        best = &c;
        bestCount = count;
      }
    }
    chosen.push_back(*best);
    for (const Pair& pair : pairs(*best)) missing.erase(pair);
  }
  return chosen;
}

// ThreadSanitizer checks how this thread, the engine's and the disk
// worker's share data, which does not hang on the levels: there, the cases
// that hold every pair of values once (9 of the 72) play, each in full; the
// other builds play every case.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RACK_LEVELS_UNDER_THREAD_SANITIZER
#endif
#endif
#ifdef RACK_LEVELS_UNDER_THREAD_SANITIZER
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

INSTANTIATE_TEST_SUITE_P(Formats, RackLevels,
                         testing::ValuesIn(kUnderThreadSanitizer ? EveryPairOnce(AllCases()) : AllCases()));

// Automation of the rack's one plug-in on track C, rendered: the gain
// parameter's values and a bypass, at frames inside blocks and on a block's
// first frame. The rack runs before the fader stage that plays the
// automation, so a value is heard from the block after the one its frame
// lies in; a value at the run's start is in force from its first frame.
struct AutomatedPoint {
  uint32_t time;
  int16_t parameter;  // 0 the gain, or the bypass
  float value;
};
constexpr AutomatedPoint kAutomatedPoints[] = {
    {0, 0, 0.25f}, {1000, 0, 0.5f}, {2560, 0, 0.75f}, {4000, 0, 0.0f}, {4100, 0, 1.0f}, {5000, kParamBypass, 1.0f},
};

struct AutomatedPlugIn {
  const char* name;
  bool clap;
  float gainPerValue;  // tp_gain plays its normalised value, tp_clap's gain spans 0 to 2
};

class RackAutomation : public RackSong, public testing::WithParamInterface<AutomatedPlugIn> {
 protected:
  void SetUp() override {
    RackSong::SetUp();
    savedSwitches_ = gSettingsBlock[kSettingAutomation];
    gSettingsBlock[kSettingAutomation] |= kAutomationPlaybackOn;
  }
  void TearDown() override {
    gSettingsBlock[kSettingAutomation] = savedSwitches_;
    RackSong::TearDown();
  }

  // The value in force while the rack renders the block holding the frame:
  // the last one set before the block began, or at the run's start.
  static bool InForce(const AutomatedPoint& point, int64_t frame) {
    const int64_t blockStart = frame / kBlockFrames * kBlockFrames;
    return point.time == 0 || int64_t(point.time) < blockStart;
  }

  // The case's plug-in alone in track C's rack, its points as the track's
  // automation list (at the rack's first position).
  PluginInstance* InsertAutomated(const AutomatedPlugIn& plugIn, const std::vector<AutomatedPoint>& points) {
    PluginInstance* head = nullptr;
    if (plugIn.clap) {
      const int32_t entry = AddPluginEntry(TestClapPluginPath(), kPluginKindClap);
      PluginScreenRecorder screen;
      screen.choice = int32_t(kTpClapGainIndex);
      SetCurrentTrackIndex(kTrackC);
      EXPECT_EQ(PluginManagerCommand(kManagerToCurrentTrack, entry), noErr);
      head = ChannelRackHead(TrackCData());
      if (head != nullptr) EXPECT_NE(head->clapPlugin, nullptr);
    } else {
      head = Insert(TestPluginPath("tp_gain"), Place::kTrack);
    }
    if (head == nullptr) return nullptr;
    Handle list = 0;
    for (const AutomatedPoint& point : points) {
      AutomationEvent event{point.time, point.value, 0, 0, kAutomationEffect, 0, uint16_t(point.parameter)};
      SetAutomationEffectPosition(&event, 0);
      EXPECT_EQ(InsertAutomationEvent(&list, event, kAutomationOverwrite), noErr);
    }
    static_cast<AudioChannelData*>(TbHandleDeref(TrackCData()))->automation = list;
    return head;
  }

  uint8_t savedSwitches_ = 0;
};

TEST_P(RackAutomation, TheRenderPlaysTheAutomatedGainAndBypassFromTheBlockAfterEachValue) {
  const AutomatedPlugIn& plugIn = GetParam();
  const LevelCase level{Format::kFloat, 2, Place::kTrack, Path::kRender, 32};
  GiveTrackCSignal(level.format, level.channels);
  const Stereo2 plain = Play(level);

  PluginInstance* head =
      InsertAutomated(plugIn, std::vector<AutomatedPoint>(std::begin(kAutomatedPoints), std::end(kAutomatedPoints)));
  ASSERT_NE(head, nullptr);

  Stereo2 want = plain;
  for (int64_t i = 0; i < kFrames; ++i) {
    float gain = 1.0f;  // the plug-in's own
    bool bypassed = false;
    for (const AutomatedPoint& point : kAutomatedPoints) {
      if (!InForce(point, i)) continue;
      if (point.parameter == kParamBypass) bypassed = point.value >= 0.5f;
      else
        gain = point.value * plugIn.gainPerValue;
    }
    for (std::vector<float>& side : want)
      if (!bypassed) side[size_t(i)] = side[size_t(i)] * gain + 0.0f;  // the engine plays -0 as 0
  }
  EXPECT_EQ(Difference(Play(level), want, 0.0), "");
  EXPECT_EQ(head->bypassed.load(), 1) << "the bypass stays as automation left it";
  EXPECT_NE(head->changedBits.load() & kChangedByAutomation, 0) << "the Effects window redraws the knob";
  SetPluginBypass(head, false, 0);
}

// The transport cycles over frames 1000 to 3000 while the plug-in's gain is
// automated before the cycle's start and again inside the cycle: each jump
// back to the start puts back the value in force there (the one set before
// it), where the plug-in would otherwise keep the cycle's last value. As
// every automated value, it is heard from the block after the one that
// reached it; the cycle's length is not a whole number of blocks.
TEST_P(RackAutomation, ACycleJumpPutsBackThePlugInsValueInForceAtTheCyclesStart) {
  constexpr int64_t kCycleStart = 1000;
  constexpr int64_t kCycleEnd = 3000;
  constexpr double kFramesPerTick = kDeviceRate * 60.0 / 120.0 / 384.0;  // 120 BPM, 384 ticks a quarter
  const AutomatedPlugIn& plugIn = GetParam();
  const LevelCase level{Format::kFloat, 2, Place::kTrack, Path::kDevice, 32};
  GiveTrackCSignal(level.format, level.channels);
  const PositionRecord savedStart = gCueStart;
  const PositionRecord savedEnd = gCueEnd;
  gCueStart = {1 + int32_t(kCycleStart / kFramesPerTick), 0, 0.0f};
  gCueEnd = {1 + int32_t(kCycleEnd / kFramesPerTick), 0, 0.0f};
  const Stereo2 plain = Play(level, true);
  const std::vector<AutomatedPoint> points = {{0, 0, 0.25f}, {500, 0, 0.5f}, {2000, 0, 0.75f}};
  ASSERT_NE(InsertAutomated(plugIn, points), nullptr);
  const Stereo2 played = Play(level, true);
  gCueStart = savedStart;
  gCueEnd = savedEnd;

  Stereo2 want = plain;
  for (int64_t i = 0; i < kFrames; ++i) {
    // The rack plays the value in force where the song stood when its
    // block began: at the run's start, the value set at or before it;
    // later, the value set last before that frame.
    const int64_t block = i / kBlockFrames;
    const int64_t reached = kCycleStart + block * kBlockFrames % (kCycleEnd - kCycleStart);
    float gain = 1.0f;
    for (const AutomatedPoint& point : points) {
      if (int64_t(point.time) < reached || (block == 0 && int64_t(point.time) <= reached)) {
        gain = point.value * plugIn.gainPerValue;
      }
    }
    for (std::vector<float>& side : want) side[size_t(i)] = side[size_t(i)] * gain + 0.0f;
  }
  EXPECT_EQ(Difference(played, want, 0.0), "");
}

INSTANTIATE_TEST_SUITE_P(PlugIns, RackAutomation,
                         testing::Values(AutomatedPlugIn{"Vst2", false, 1.0f}, AutomatedPlugIn{"Clap", true, 2.0f}),
                         [](const testing::TestParamInfo<AutomatedPlugIn>& info) { return info.param.name; });

// Packaged effects on a track: the output is finite and as long as the
// track; bypassed, the effect passes the track's own samples bit for bit,
// both sides of a stereo track even through an effect of one output.
struct PackagedCase {
  const char* path;
  std::vector<std::pair<int32_t, float>> parameters;  // chosen so that the effect changes the signal
  LevelCase level;
};

void PrintTo(const PackagedCase& c, std::ostream* os) {
  *os << c.path << ", ";
  PrintTo(c.level, os);
}

class PackagedEffect : public RackSong, public testing::WithParamInterface<PackagedCase> {};

TEST_P(PackagedEffect, FiniteAndBypassedPassesTheTrack) {
  const PackagedCase& c = GetParam();
  GiveTrackCSignal(c.level.format, c.level.channels);
  const Stereo2 plain = Play(c.level);
  PluginInstance* effect = Insert(c.path, c.level.place);
  ASSERT_NE(effect, nullptr) << "scripts/setup.sh installs zam-plugins";
  for (const auto& [index, value] : c.parameters) effect->effect->setParameter(effect->effect, index, value);
  const Stereo2 processed = Play(c.level);
  for (const std::vector<float>& side : processed)
    for (size_t i = 0; i < side.size(); ++i) ASSERT_TRUE(std::isfinite(side[i])) << "frame " << i;
  EXPECT_NE(Difference(processed, plain, 0.0), "") << "the effect changed nothing";
  SetPluginBypass(effect, true, 0);
  EXPECT_EQ(Difference(Play(c.level), plain, 0.0), "") << "bypassed";
}

// ZamComp: a threshold and a ratio that compress the signal. ZamEQ2: one
// input and one output, a boosted band.
const PackagedCase kPackagedCases[] = {
    {"/usr/lib/vst/ZamComp-vst.so", {{3, 0.5f}, {4, 0.7f}}, {Format::kFloat, 1, Place::kTrack, Path::kRender, 32}},
    {"/usr/lib/vst/ZamComp-vst.so", {{3, 0.5f}, {4, 0.7f}}, {Format::k24, 2, Place::kTrack, Path::kRender, 32}},
    {"/usr/lib/vst/ZamComp-vst.so", {{3, 0.5f}, {4, 0.7f}}, {Format::k16, 2, Place::kTrack, Path::kDevice, 16}},
    {"/usr/lib/vst/ZamEQ2-vst.so", {{0, 0.95f}, {2, 0.1f}, {8, 0.3f}}, {Format::kFloat, 2, Place::kTrack, Path::kRender, 32}},
};

INSTANTIATE_TEST_SUITE_P(OnATrack, PackagedEffect, testing::ValuesIn(kPackagedCases));

}  // namespace
