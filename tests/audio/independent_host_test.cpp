// Packaged plug-ins rendered by the tests' own offline host, and by the
// engine. First the host itself: the plug-ins chosen for sample-exact
// comparisons give the same samples run after run and whatever the block
// size, so any difference the engine's render shows against this host is
// the engine's doing. Events and input sit at absolute frames; a host that
// placed an event in the wrong block or at the wrong offset would make the
// two block sizes disagree. Then the engine: the same plug-in, parameters,
// input and block size on a track, rendered to a 32-bit float file, gives
// the host's samples bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "model/current_state.h"
#include "model/track_names.h"
#include "plugins/plugin_chain.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/vst2_host.h"
#include "tests/audio/render_song.h"
#include "tests/support/offline_vst_host.h"
#include "tests/support/pascal_text.h"

namespace {

constexpr double kRate = 48000.0;

using Channels = std::vector<std::vector<float>>;

// A deterministic test signal: a few partials, with louder and quieter
// stretches so that dynamics processors move, and a different phase on
// each channel.
Channels Signal(int32_t channels, int64_t frames) {
  Channels out(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
  for (int32_t c = 0; c < channels; ++c)
    for (int64_t n = 0; n < frames; ++n) {
      const double t = double(n) / kRate;
      const double envelope = (n / 4800) % 2 == 0 ? 0.9 : 0.1;
      out[size_t(c)][size_t(n)] = float(envelope * (0.6 * std::sin(2 * M_PI * 220.0 * t + c) +
                                                    0.3 * std::sin(2 * M_PI * 3100.0 * t + 2 * c) +
                                                    0.1 * std::sin(2 * M_PI * 9000.0 * t)));
    }
  return out;
}

Channels Impulse(int32_t channels, int64_t frames, int64_t at) {
  Channels out(size_t(channels), std::vector<float>(size_t(frames), 0.0f));
  out[0][size_t(at)] = 1.0f;
  return out;
}

struct Parameter {
  int32_t index;
  float value;
};

struct PackagedCase {
  const char* what;
  const char* path;
  std::vector<Parameter> parameters;
  int32_t inputs;  // channels of the signal fed; 0 for an instrument
  int64_t impulseAt;  // -1: the test signal instead of an impulse
  std::vector<OfflineMidiEvent> notes;
  int64_t frames;
  int64_t silentUntil;  // frames before it must be silent (no input, no note yet)
};

void PrintTo(const PackagedCase& c, std::ostream* os) { *os << c.what; }
void PrintTo(const std::tuple<PackagedCase, int32_t>& c, std::ostream* os) {
  *os << std::get<0>(c).what << " in blocks of " << std::get<1>(c);
}

const PackagedCase kEffectCases[] = {
    {"mono EQ", "/usr/lib/vst/ZamEQ2-vst.so", {{0, 0.95f}, {2, 0.1f}, {8, 0.3f}}, 1, -1, {}, 24000, 0},
    // Its third input is the side-chain, left silent and unused.
    {"stereo compressor", "/usr/lib/vst/ZamCompX2-vst.so", {{3, 0.5f}, {4, 0.7f}}, 2, -1, {}, 24000, 0},
    {"reverb fed an impulse", "/usr/lib/vst/MaGigaverb-vst.so", {}, 2, 1000, {}, 48000, 1000},
};

// The notes of the instruments: on ticks whose frame at 120 BPM, 384 per
// quarter and 48 kHz is whole (62.5 frames a tick), inside blocks of every
// size the tests use; at one tick a note-off comes before a note-on.
struct TickNote {
  int32_t tick;
  uint8_t key;
  uint8_t velocity;
  int32_t duration;  // ticks
};
int64_t FrameOfTick(int32_t tick) { return int64_t(tick - 1) * 125 / 2; }
std::vector<OfflineMidiEvent> NoteEvents(const std::vector<TickNote>& notes) {
  std::vector<OfflineMidiEvent> events;
  for (const TickNote& n : notes) {
    events.push_back({FrameOfTick(n.tick), 0x90, n.key, n.velocity});
    events.push_back({FrameOfTick(n.tick + n.duration), 0x80, n.key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const OfflineMidiEvent& a, const OfflineMidiEvent& b) {
    return a.frame != b.frame ? a.frame < b.frame : (a.status & 0xF0) < (b.status & 0xF0);
  });
  return events;
}
const std::vector<TickNote> kNekobiNotes = {{17, 45, 100, 128}, {145, 52, 127, 96}};
const std::vector<TickNote> kKarsNotes = {{13, 60, 90, 180}, {13, 64, 70, 182}, {81, 67, 127, 100}};

const PackagedCase kInstrumentCases[] = {
    {"instrument Nekobi", "/usr/lib/vst/Nekobi-vst.so", {}, 0, -1, NoteEvents(kNekobiNotes), 24000, FrameOfTick(17)},
    {"instrument Kars", "/usr/lib/vst/Kars-vst.so", {}, 0, -1, NoteEvents(kKarsNotes), 24000, FrameOfTick(13)},
};

class PackagedPluginOffline : public testing::TestWithParam<PackagedCase> {
 protected:
  Channels Render(int32_t blockSize) {
    const PackagedCase& c = GetParam();
    // Kars draws from the C library's one random sequence, which outlives
    // its library: every render starts that sequence from the same seed.
    std::srand(1);
    OfflineVstHost host(kRate, blockSize);
    std::string why;
    EXPECT_TRUE(host.Load(c.path, &why)) << c.path << ": " << why << " (scripts/setup.sh installs it)";
    if (host.effect() == nullptr) return {};
    for (const Parameter& p : c.parameters) host.SetParameter(p.index, p.value);
    const Channels input = c.impulseAt >= 0 ? Impulse(c.inputs, c.frames, c.impulseAt) : Signal(c.inputs, c.frames);
    return host.Render(input, c.notes, c.frames);
  }
};

TEST_P(PackagedPluginOffline, SameSamplesEveryRunAndEveryBlockSize) {
  const PackagedCase& c = GetParam();
  const Channels first = Render(256);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Render(256), first) << "a second run of the same render differs";
  EXPECT_EQ(Render(64), first) << "64-frame blocks differ from 256-frame blocks";

  double energy = 0.0;
  float loudestBefore = 0.0f;
  int64_t firstSound = -1;
  for (const std::vector<float>& channel : first) {
    ASSERT_EQ(int64_t(channel.size()), c.frames);
    for (int64_t n = 0; n < c.frames; ++n) {
      const float v = channel[size_t(n)];
      ASSERT_TRUE(std::isfinite(v)) << "frame " << n;
      energy += double(v) * v;
      if (n < c.silentUntil) loudestBefore = std::max(loudestBefore, std::fabs(v));
      if (std::fabs(v) > 1e-3f && (firstSound < 0 || n < firstSound)) firstSound = n;
    }
  }
  EXPECT_GT(energy, 1e-3) << "the plug-in made no sound";
  EXPECT_LT(loudestBefore, 1e-6f) << "sound before the first input or note";
  // Sound follows the first note or input within 20 ms (a reverb's predelay).
  EXPECT_GE(firstSound, c.silentUntil);
  EXPECT_LE(firstSound, c.silentUntil + int64_t(kRate * 0.020));
}

INSTANTIATE_TEST_SUITE_P(Effects, PackagedPluginOffline, testing::ValuesIn(kEffectCases));
INSTANTIATE_TEST_SUITE_P(Instruments, PackagedPluginOffline, testing::ValuesIn(kInstrumentCases));

TEST(OfflineVstHost, LibraryWithoutEntryLoadsNothing) {
  OfflineVstHost host(kRate, 256);
  std::string why;
  EXPECT_FALSE(host.Load("/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", &why));
  EXPECT_EQ(why, "no entry");
  EXPECT_EQ(host.effect(), nullptr);
}

// The same plug-in, parameters, input and block size rendered by the
// engine: track C plays the input from a 32-bit float file, the plug-in is
// its rack's only instance, and the track's own file is rendered at 32 bits
// with the track at unity, centred, and the master at unity, so that every
// gain after the rack is exactly 1.
class EffectInEngine : public RenderSong,
                       public testing::WithParamInterface<std::tuple<PackagedCase, int32_t>> {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(SetMasterAtUnity());
  }

  void TearDown() override {
    SetCurrentTrackIndex(kTrackC);
    if (Handle data = gCurrentTrack != nullptr ? gCurrentTrack->audioData : 0) {
      while (PluginInstance* head = ChannelRackHead(data)) {
        bool closed = false;
        SetChannelRackHead(data, RemoveNthPluginFromChain(head, 0, &closed, false));
      }
    }
    RenderSong::TearDown();
  }

  // Track C plays `input` (interleaved when stereo) from the song's start.
  void GiveTrackCInput(const Channels& input) {
    const auto channels = int16_t(input.size());
    const size_t frames = input[0].size();
    std::vector<uint8_t> bytes(frames * size_t(channels) * 4);
    for (size_t i = 0; i < frames; ++i)
      for (size_t c = 0; c < size_t(channels); ++c) std::memcpy(&bytes[(i * size_t(channels) + c) * 4], &input[c][i], 4);
    files_[kTrackC] = WriteAudioFile("input.wav", kFileTypeWave, channels, kDeviceRate, 32, FourCC("23lf"), bytes);
    GiveTrackAudio(kTrackC, files_[kTrackC],
                   MakeRegionTable(files_[kTrackC], {{files_[kTrackC].index, 0, int64_t(frames)}}));
  }

  // The plug-in inserted on track C as the Plug-Ins window inserts it.
  PluginInstance* InsertOnTrackC(const char* path) {
    const std::string file = std::string(path).substr(std::string(path).rfind('/') + 1);
    const int32_t before = gPluginCount;
    EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, P(file).data(), path, 0, 0.0), noErr);
    if (gPluginCount != before + 1) return nullptr;
    SetCurrentTrackIndex(kTrackC);
    EXPECT_EQ(PluginManagerCommand(kManagerToCurrentTrack, before), noErr);
    return ChannelRackHead(gCurrentTrack->audioData);
  }

  // Track C's own file rendered at 32 bits over the first `frames` frames
  // of the song, in blocks of `blockFrames`; one array per side.
  Channels RenderTrackC(int64_t frames, int32_t blockFrames) {
    SetCurrentTrackIndex(kTrackC);
    SetCurrentTrackName(P("Compared").data());
    SelectTrackRange(kTrackC, kTrackC);
    RenderSettings s;
    s.mode = kRenderTrackFiles;
    s.bits = 32;
    s.blockFrames = blockFrames;
    s.endTick = 1 + int32_t(frames / 125 * 2);  // 125 frames per 2 ticks at 120 BPM, 48 kHz
    EXPECT_EQ(Render(s), noErr);
    const RenderedFile file = ReadRenderedFile(folder_ + "/Compared.caf");
    EXPECT_TRUE(file.read);
    EXPECT_EQ(file.bits, 32);
    Channels out(2, std::vector<float>(size_t(file.Frames()), 0.0f));
    for (int64_t i = 0; i < file.Frames(); ++i)
      for (int32_t c = 0; c < 2; ++c) out[size_t(c)][size_t(i)] = float(file.Sample(i, c));
    return out;
  }
};

TEST_P(EffectInEngine, SameSamplesAsTheIndependentHost) {
  const PackagedCase& c = std::get<0>(GetParam());
  const int32_t block = std::get<1>(GetParam());
  const Channels input = c.impulseAt >= 0 ? Impulse(c.inputs, c.frames, c.impulseAt) : Signal(c.inputs, c.frames);
  std::srand(1);
  Channels reference;
  {
    OfflineVstHost host(kRate, block);
    std::string why;
    ASSERT_TRUE(host.Load(c.path, &why)) << why;
    for (const Parameter& p : c.parameters) host.SetParameter(p.index, p.value);
    reference = host.Render(input, {}, c.frames);
  }

  GiveTrackCInput(input);
  std::srand(1);
  PluginInstance* instance = InsertOnTrackC(c.path);
  ASSERT_NE(instance, nullptr);
  for (const Parameter& p : c.parameters) instance->effect->setParameter(instance->effect, p.index, p.value);
  const Channels rendered = RenderTrackC(c.frames, block);
  ASSERT_EQ(rendered.size(), 2u);
  ASSERT_GE(int64_t(rendered[0].size()), c.frames);
  // An insert's output replaces the track's own audio: the wet output at
  // unity wet gain, nothing of the dry input.
  int64_t differences = 0;
  std::string first;
  for (size_t side = 0; side < 2; ++side) {
    const std::vector<float>& wet = reference[std::min(side, reference.size() - 1)];
    for (int64_t i = 0; i < c.frames; ++i) {
      const float want = wet[size_t(i)];
      const float got = rendered[side][size_t(i)];
      if (std::memcmp(&got, &want, 4) == 0) continue;
      if (differences++ == 0)
        first = "side " + std::to_string(side) + " frame " + std::to_string(i) + ": " + std::to_string(got) +
                " wanted " + std::to_string(want);
    }
  }
  EXPECT_EQ(differences, 0) << first;
}

INSTANTIATE_TEST_SUITE_P(Packaged, EffectInEngine, testing::Combine(testing::ValuesIn(kEffectCases), testing::Values(64, 256)));

}  // namespace
