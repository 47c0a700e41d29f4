// A plug-in that reports its latency late stays aligned with the rest of
// the song. Tracks C and D play the same quiet noise, C through a plug-in
// and D dry, each on its own output; the outputs are rendered to a file
// each (or captured while playing) and cross-correlated: the peak must sit
// at lag 0. The plug-ins either set their latency only inside their first
// processReplacing (packaged limiters, tp_gain with a late latency), or
// change it mid-run and call audioMasterIOChanged (tp_gain).
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/render/render_job.h"
#include "audio/render/render_progress.h"
#include "model/current_state.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "plugins/plugin_list.h"
#include "plugins/plugin_manager.h"
#include "plugins/plugin_service.h"
#include "plugins/vst2.h"
#include "platform/time.h"
#include "tests/audio/render_song.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"
#include "tests/test_plugins/tp_interface.h"

namespace {

// Quiet enough that no limiter acts on it: every plug-in passes it through
// as a delayed copy.
constexpr float kNoiseAmplitude = 0.05f;
// The first bar, at 120 BPM: two seconds.
constexpr int32_t kBarEnd = 1537;
constexpr int64_t kBarFrames = 96000;
constexpr int32_t kBlockFrames = 256;
// The correlation window and the lags searched, well beyond any latency
// the plug-ins here report.
constexpr int64_t kWindow = 2048;
constexpr int64_t kMaxLag = 1500;
// The mid-run latency, and the frame after which it is set.
constexpr int32_t kMidRunLatency = 1000;
constexpr int64_t kChangeAt = 32000;

std::vector<float> Noise(int64_t frames) {
  std::vector<float> noise(static_cast<size_t>(frames));
  uint32_t state = 12345;
  for (float& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = (float(state >> 8) / float(1u << 24) * 2.0f - 1.0f) * kNoiseAmplitude;
  }
  return noise;
}

// The lag (frames `processed` comes after `dry`) where their correlation
// over the window from `from` peaks; also whether the peak is the copy's
// (at least half the geometric mean of the energies).
struct Peak {
  int64_t lag = 0;
  bool strong = false;
};

template <typename Sample>
Peak CorrelationPeak(Sample processed, Sample dry, int64_t from) {
  // Each frame is read once: the search takes every frame of the window at
  // every lag, and a file's frame is decoded from its bytes at each read.
  // processed(from + k) is around[k + kMaxLag], dry(from + k) is window[k].
  std::vector<double> around(static_cast<size_t>(kWindow + 2 * kMaxLag)), window(static_cast<size_t>(kWindow));
  for (int64_t k = -kMaxLag; k < kWindow + kMaxLag; ++k) around[size_t(k + kMaxLag)] = processed(from + k);
  for (int64_t k = 0; k < kWindow; ++k) window[size_t(k)] = dry(from + k);
  Peak peak;
  double best = -1e300;
  for (int64_t lag = -kMaxLag; lag <= kMaxLag; ++lag) {
    double sum = 0.0;
    for (int64_t k = 0; k < kWindow; ++k) sum += around[size_t(k + lag + kMaxLag)] * window[size_t(k)];
    if (sum > best) {
      best = sum;
      peak.lag = lag;
    }
  }
  double energyP = 0.0, energyD = 0.0;
  for (int64_t k = 0; k < kWindow; ++k) {
    const double shifted = around[size_t(k + peak.lag + kMaxLag)];
    energyP += shifted * shifted;
    energyD += window[size_t(k)] * window[size_t(k)];
  }
  peak.strong = best > 0.5 * std::sqrt(energyP * energyD);
  return peak;
}

// How the plug-in comes to report its latency.
struct LateCase {
  const char* name;
  const char* path;         // absolute, or a test plug-in in the build folder
  const char* lateLatency;  // tp_gain's late latency, or null
  const char* ioChanged;    // tp_gain calls audioMasterIOChanged then, or null
};

class LatencyAlignment : public RenderSong {
 protected:
  void SetUp() override {
    RenderSong::SetUp();
    if (HasFatalFailure()) return;
    const char* names[kMainOutputs] = {"Out A", "Out B", "Out C", "Out D", "Out E"};
    for (int32_t i = 0; i < kMainOutputs; ++i) {
      const std::vector<uint8_t> name = P(names[i]);
      std::memcpy(GetOutputRecord(i)->name, name.data(), size_t(name[0]) + 1);
    }
    noise_ = Noise(kSongFrames);
    std::vector<uint8_t> bytes(noise_.size() * 4);
    std::memcpy(bytes.data(), noise_.data(), bytes.size());
    const FixtureFile file = WriteAudioFile("noise.wav", kFileTypeWave, 1, kDeviceRate, 32, FourCC("23lf"), bytes);
    for (int32_t track : {kTrackC, kTrackD})
      GiveTrackAudio(track, file, MakeRegionTable(file, {{file.index, 0, kSongFrames}}));
    SelectTrackRange(kTrackC, kTrackD);
    savedIdle_ = gRenderProgress;
  }

  void TearDown() override {
    gRenderProgress = savedIdle_;
    gMidRunEffect = nullptr;
    SetCurrentTrackIndex(kTrackC);
    Handle data = gCurrentTrack->audioData;
    while (PluginInstance* head = ChannelRackHead(data)) {
      bool closed = false;
      SetChannelRackHead(data, RemoveNthPluginFromChain(head, 0, &closed, false));
    }
    for (const char* name : {kTpGainLateLatencyEnv, kTpGainLateIoChangedEnv}) unsetenv(name);
    RenderSong::TearDown();
  }

  // The plug-in inserted on track C as the Plug-Ins window inserts it.
  PluginInstance* InsertOnTrackC(const std::string& name, const std::string& path) {
    EXPECT_EQ(AddPluginFile(nullptr, 0, -1, kPluginKindVst, 0, P(name.c_str()).data(), path.c_str(), 0, 0.0), noErr);
    SetCurrentTrackIndex(kTrackC);
    EXPECT_EQ(PluginManagerCommand(kManagerToCurrentTrack, gPluginCount - 1), noErr);
    return ChannelRackHead(gCurrentTrack->audioData);
  }

  // Renders the bar, one file per output, and reads C's and D's.
  void RenderOutputs() {
    RenderSettings s;
    s.mode = kRenderOutputFiles;
    s.bits = 32;
    s.blockFrames = kBlockFrames;
    s.endTick = kBarEnd;
    ASSERT_EQ(Render(s), noErr);
    processed_ = ReadRenderedFile(folder_ + "/Out C.caf");
    dry_ = ReadRenderedFile(folder_ + "/Out D.caf");
    ASSERT_TRUE(processed_.read);
    ASSERT_TRUE(dry_.read);
    ASSERT_GE(processed_.Frames(), kBarFrames);
    ASSERT_GE(dry_.Frames(), kBarFrames);
  }

  Peak RenderedPeak(int64_t from) const {
    const auto at = [](const RenderedFile& file) {
      return [&file](int64_t i) { return i < 0 || i >= file.Frames() ? 0.0 : file.Sample(i, 0); };
    };
    return CorrelationPeak(at(processed_), at(dry_), from);
  }

  static Peak CapturedPeak(int64_t from) {
    const auto at = [](int32_t pair) {
      return [pair](int64_t i) {
        return i < 0 || i >= gCaptureDevice.capturedFrames.load() ? 0.0 : double(CapturedSample(pair, i, 0));
      };
    };
    return CorrelationPeak(at(kTrackC), at(kTrackD), from);
  }

  // The render's idle updates, run before every block: once the render has
  // passed kChangeAt, the plug-in sets a new latency and tells the host.
  static void ChangeLatencyMidRun() {
    gRenderIdleTick = TbTicks() - 1000;  // the next block's idle runs this again
    if (gMidRunEffect == nullptr || gRenderPosition.load() < kChangeAt) return;
    TellNewLatency(gMidRunEffect);
    gMidRunEffect = nullptr;
  }
  static void TellNewLatency(AEffect* effect) {
    int32_t any = 0;
    effect->dispatcher(effect, effVendorSpecific, kTpSetLatency, kMidRunLatency, &any, 0.0f);
  }

  static inline AEffect* gMidRunEffect = nullptr;
  std::vector<float> noise_;
  RenderedFile processed_, dry_;
  RenderProgressHooks savedIdle_{};
};

// The packaged plug-ins set their latency inside their first block (the
// limiters also call audioMasterIOChanged there); tp_gain does both ways.
class LateLatency : public LatencyAlignment, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateLatency, IsMadeUpFromTheStartOfARender) {
  const LateCase& c = GetParam();
  const std::string path = c.path != nullptr ? c.path : TestBinaryDir() + "/" + c.name + ".so";
  ASSERT_TRUE(FileExists(path)) << path << " (scripts/setup.sh installs it)";
  if (c.lateLatency != nullptr) setenv(kTpGainLateLatencyEnv, c.lateLatency, 1);
  if (c.ioChanged != nullptr) setenv(kTpGainLateIoChangedEnv, c.ioChanged, 1);
  PluginInstance* head = InsertOnTrackC(c.name, path);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->latency, 0) << "known before any block: the case shows nothing";
  RenderOutputs();
  if (HasFatalFailure()) return;
  EXPECT_GT(head->latency, 0);
  for (const int64_t from : {int64_t(4800), kBarFrames / 2, kBarFrames - kWindow - kMaxLag}) {
    const Peak peak = RenderedPeak(from);
    EXPECT_TRUE(peak.strong) << "from " << from;
    EXPECT_EQ(peak.lag, 0) << "from " << from;
  }
}

const LateCase kLateCases[] = {
    {"ZaMaximX2", "/usr/lib/vst/ZaMaximX2-vst.so", nullptr, nullptr},
    {"limiter-stereo", "/usr/lib/vst/lsp-plugins/limiter-stereo.so", nullptr, nullptr},
    {"tp_gain", nullptr, "700", nullptr},
    {"tp_gain", nullptr, "700", "1"},
};
INSTANTIATE_TEST_SUITE_P(Plugins, LateLatency, ::testing::ValuesIn(kLateCases),
                         [](const ::testing::TestParamInfo<LateCase>& info) {
                           std::string name = std::string(info.param.name) +
                                              (info.param.ioChanged != nullptr ? "_IoChanged" : "");
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// tp_gain takes a latency in the middle of a render and calls
// audioMasterIOChanged; the render takes it before its next block.
TEST_F(LatencyAlignment, ALatencyChangedInTheMiddleOfARenderIsMadeUpFromTheNextBlock) {
  PluginInstance* head = InsertOnTrackC("tp_gain", TestBinaryDir() + "/tp_gain.so");
  ASSERT_NE(head, nullptr);
  gMidRunEffect = head->effect;
  gRenderProgress.RunIdleUpdates = ChangeLatencyMidRun;
  gRenderIdleTick = TbTicks() - 1000;
  RenderOutputs();
  if (HasFatalFailure()) return;
  EXPECT_EQ(gMidRunEffect, nullptr) << "the change was made";
  EXPECT_EQ(head->latency, kMidRunLatency);
  const Peak before = RenderedPeak(kChangeAt / 2);
  EXPECT_TRUE(before.strong);
  EXPECT_EQ(before.lag, 0) << "before the change";
  // Past the change, the new latency and a block of slack.
  for (const int64_t from : {kChangeAt + kMidRunLatency + 2 * kBlockFrames, kBarFrames - kWindow - kMaxLag}) {
    const Peak after = RenderedPeak(from);
    EXPECT_TRUE(after.strong) << "from " << from;
    EXPECT_EQ(after.lag, 0) << "from " << from;
  }
}

// While the song plays, the service pass takes the change.
TEST_F(LatencyAlignment, ALatencyChangedWhilePlayingIsMadeUpAtTheServicePass) {
  PluginInstance* head = InsertOnTrackC("tp_gain", TestBinaryDir() + "/tp_gain.so");
  ASSERT_NE(head, nullptr);
  InstallCapture(kBlockFrames, 32, false);
  PlayFromStart();
  ASSERT_EQ(gEngineError.load(), 0);
  while (gCaptureDevice.capturedFrames.load() < kChangeAt) StepCaptureBlocks(1);
  TellNewLatency(head->effect);
  ServicePluginsOnMainThread();
  EXPECT_EQ(head->latency, kMidRunLatency);
  const int64_t after = gCaptureDevice.capturedFrames.load() + kMidRunLatency + 2 * kBlockFrames;
  while (gCaptureDevice.capturedFrames.load() < after + kWindow + kMaxLag) StepCaptureBlocks(1);
  StopPlaying();
  const Peak before = CapturedPeak(kChangeAt / 2);
  EXPECT_TRUE(before.strong);
  EXPECT_EQ(before.lag, 0) << "before the change";
  const Peak later = CapturedPeak(after);
  EXPECT_TRUE(later.strong);
  EXPECT_EQ(later.lag, 0) << "after the change";
}

}  // namespace
