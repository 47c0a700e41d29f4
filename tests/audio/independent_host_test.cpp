// Packaged plug-ins rendered by the tests' own offline host: the plug-ins
// chosen for sample-exact comparisons give the same samples run after run
// and whatever the block size, so any difference the engine's render shows
// against this host is the engine's doing. Events and input sit at absolute
// frames; a host that placed an event in the wrong block or at the wrong
// offset would make the two block sizes disagree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/offline_vst_host.h"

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

const PackagedCase kPackagedCases[] = {
    {"mono EQ", "/usr/lib/vst/ZamEQ2-vst.so", {{0, 0.95f}, {2, 0.1f}, {8, 0.3f}}, 1, -1, {}, 24000, 0},
    // Its third input is the side-chain, left silent and unused.
    {"stereo compressor", "/usr/lib/vst/ZamCompX2-vst.so", {{3, 0.5f}, {4, 0.7f}}, 2, -1, {}, 24000, 0},
    {"reverb fed an impulse", "/usr/lib/vst/MaGigaverb-vst.so", {}, 2, 1000, {}, 48000, 1000},
    {"instrument Nekobi",
     "/usr/lib/vst/Nekobi-vst.so",
     {},
     0,
     -1,
     {{1003, 0x90, 45, 100}, {9000, 0x80, 45, 0}, {9000, 0x90, 52, 127}, {15001, 0x80, 52, 64}},
     24000,
     1003},
    {"instrument Kars",
     "/usr/lib/vst/Kars-vst.so",
     {},
     0,
     -1,
     {{777, 0x90, 60, 90}, {777, 0x90, 64, 70}, {5000, 0x90, 67, 127}, {12000, 0x80, 60, 0}, {12001, 0x80, 64, 0}},
     24000,
     777},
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

INSTANTIATE_TEST_SUITE_P(Packaged, PackagedPluginOffline, testing::ValuesIn(kPackagedCases));

TEST(OfflineVstHost, LibraryWithoutEntryLoadsNothing) {
  OfflineVstHost host(kRate, 256);
  std::string why;
  EXPECT_FALSE(host.Load("/usr/lib/vst/lsp-plugins/lsp-plugins-vst2-1.2.5.so", &why));
  EXPECT_EQ(why, "no entry");
  EXPECT_EQ(host.effect(), nullptr);
}

}  // namespace
