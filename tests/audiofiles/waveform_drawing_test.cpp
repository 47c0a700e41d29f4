// Waveforms drawn into an offscreen port: every pixel of a stereo lane at
// three zooms against the test's own mapping of the samples to columns and
// rows; the drawing straight from the samples gives the same pixels as the
// overview; the overview's draw cache changes nothing when the view moves
// back and forth; an unreadable format draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/sample_formats.h"
#include "audiofiles/waveform_drawing.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/tempo_samples.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/surface.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"
#include "tests/audiofiles/test_audio_tracks.h"
#include "tests/support/test_env.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 41;  // two sub-lanes of 20 pixels
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int kFrames = 60000;
constexpr float kRate = 44100.0f;
const TbRGBColor kInk{0x1000, 0x8000, 0x2000};

class WaveformDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    song_ = MakeTempoSong();
    const Rect bounds{0, 0, kHeight, kWidth};
    ASSERT_EQ(TbOffscreenNew(&port_, 0, &bounds), noErr);
    TbPortCurrentSet(port_);
    // A stereo 16-bit signal: channel 1 the mirror of channel 0 at half
    // size, and digital silence from frame 20000 to 26000.
    for (int f = 0; f < kFrames; ++f) {
      const bool silent = f >= 20000 && f < 26000;
      const double wave = std::sin(f * 0.0021) * (0.3 + 0.7 * std::fabs(std::sin(f * 0.00013)));
      const int left = silent ? 0 : int(std::lround(wave * 32000)) | 1;
      const int right = silent ? 0 : -left / 2 - 1;
      samples_.push_back(left);
      samples_.push_back(right);
    }
    const uint16_t file = EnterTestAudioFile("waveform", BigEndian16(samples_));
    data_ = NewTestAudioData(NewTestRegionTable({{file, 0, kFrames, false}}, 2, 16, kRate), kSampleTwos, 2, 16, kRate);
  }
  void TearDown() override {
    DropTrackOverview(data_);
    TbHandleDispose(AudioChannelDataOf(data_)->regions);
    TbHandleDispose(data_);
    ReleaseTestAudioFiles();
    TbPortCurrentSet(nullptr);
    TbOffscreenDispose(port_);
    FreeTempoSong(song_);
  }

  WaveformView View(int32_t firstTick, double pixelsPerTick) const {
    WaveformView view;
    view.lane = Rect{0, 0, kHeight, kWidth};
    view.firstTick = firstTick;
    view.endTick = 100000;
    view.originX = 0;
    view.pixelsPerTick = pixelsPerTick;
    view.colour = kInk;
    return view;
  }

  std::vector<bool> Painted() const {
    std::vector<bool> painted;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) painted.push_back(DrawSurfacePixel(port_->surface, x, y) != kWhite);
    return painted;
  }

  void Clear() { DrawSurfaceFill(port_->surface, kWhite); }

  // The pixels the lane must show, by the test's own mapping: tick t covers
  // the frames from its sample position to the next tick's and lies on
  // column floor((t - first) x pixels per tick); a column spans the rows of
  // the lowest and highest level of the sounding ticks on it (level
  // floor(v x 256 / 65536) + 128, row top + ((level x 18 + 128) >> 8)), and
  // the zero row runs under all the audio in view.
  std::vector<bool> Expected(int32_t first, double pixelsPerTick) const {
    std::vector<bool> painted(size_t(kWidth * kHeight), false);
    const int sub = kHeight / 2;
    auto row = [&](int c, int level) { return c * sub + ((level * (sub - 2) + 128) >> 8); };
    auto level = [](int v) { return int(std::floor(v * 256.0 / 65536.0)) + 128; };
    std::vector<int> low(size_t(kWidth * 2), 1000), high(size_t(kWidth * 2), -1000);
    int lastColumn = -1;
    for (int32_t t = first;; ++t) {
      const int64_t from = ClocksToMs(t, gCurrentSection, kRate);
      if (from >= kFrames) break;
      const int64_t to = std::min<int64_t>(ClocksToMs(t + 1, gCurrentSection, kRate), kFrames);
      const int x = int(std::floor((t - first) * pixelsPerTick));
      if (x >= kWidth) break;
      lastColumn = int(std::floor((t + 1 - first) * pixelsPerTick));
      for (int c = 0; c < 2; ++c) {
        int lo = 1 << 20, hi = -(1 << 20);
        for (int64_t f = from; f < to; ++f) {
          lo = std::min(lo, samples_[size_t(f * 2 + c)]);
          hi = std::max(hi, samples_[size_t(f * 2 + c)]);
        }
        if (lo == 0 && hi == 0) continue;
        low[size_t(x * 2 + c)] = std::min(low[size_t(x * 2 + c)], level(lo));
        high[size_t(x * 2 + c)] = std::max(high[size_t(x * 2 + c)], level(hi));
      }
    }
    for (int c = 0; c < 2; ++c) {
      for (int x = 0; x < std::min(lastColumn, kWidth); ++x) painted[size_t(row(c, 128) * kWidth + x)] = true;
      for (int x = 0; x < kWidth; ++x) {
        if (high[size_t(x * 2 + c)] < 0) continue;
        for (int y = row(c, low[size_t(x * 2 + c)]); y <= row(c, high[size_t(x * 2 + c)]); ++y) {
          painted[size_t(y * kWidth + x)] = true;
        }
      }
    }
    return painted;
  }

  Handle song_ = 0;
  TbPort* port_ = nullptr;
  Handle data_ = 0;
  std::vector<int> samples_;
};

TEST_F(WaveformDrawing, EveryPixelFollowsTheSamplesAtEachZoom) {
  ASSERT_EQ(OverviewValueToY(0, 20, 128), 9) << "a 20-pixel sub-lane's zero line";
  OSErr status = 1;
  StoreBuiltOverview(data_, BuildTrackOverview(data_, 1, 0, &status));
  ASSERT_EQ(status, noErr);
  struct Zoom {
    int32_t first;
    double pixelsPerTick;
  };
  // Eight ticks a pixel (the tracks window's closest zoom), a tick a
  // pixel, and four pixels a tick, from the song's start and from later;
  // scales no power of two gives, whose column edges fall between ticks
  // unevenly; some tens of ticks a column, and the whole clip in one
  // column, whose ticks the drawing takes in batches.
  for (const Zoom& z : {Zoom{1, 0.125}, Zoom{1, 1.0}, Zoom{300, 1.0}, Zoom{1, 4.0}, Zoom{250, 4.0}, Zoom{1, 1.0 / 3},
                        Zoom{17, 0.07}, Zoom{5, 0.73}, Zoom{40, 2.6}, Zoom{3, 1.0 / 70}, Zoom{1, 1.0 / 45},
                        Zoom{1, 1.0 / 4096}, Zoom{90, 1.0 / 2500}}) {
    SCOPED_TRACE("first tick " + std::to_string(z.first) + ", pixels per tick " + std::to_string(z.pixelsPerTick));
    const std::vector<bool> want = Expected(z.first, z.pixelsPerTick);
    Clear();
    DrawOverviewWaveform(AudioChannelDataOf(data_)->overview, View(z.first, z.pixelsPerTick));
    const std::vector<bool> fromOverview = Painted();
    int wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) wrong += want[i] != fromOverview[i];
    EXPECT_EQ(wrong, 0);
    const auto strokes = std::count(want.begin(), want.end(), true);
    // A lane full of strokes, or at the widest scales the few columns the clip takes.
    EXPECT_GT(strokes, z.pixelsPerTick > 0.05 ? 2 * kWidth + 100 : 20) << "strokes, not only zero lines";
    Clear();
    EXPECT_EQ(DrawWaveformFromSamples(data_, View(z.first, z.pixelsPerTick)), noErr);
    EXPECT_TRUE(Painted() == fromOverview) << "drawn from the samples";
  }
}

TEST_F(WaveformDrawing, TheDrawCacheGivesTheSamePixelsWhereverTheViewWasBefore) {
  OSErr status = 1;
  StoreBuiltOverview(data_, BuildTrackOverview(data_, 1, 0, &status));
  for (int32_t start : {700, 100, 700, 1, 1200, 650}) {
    Clear();
    DrawOverviewWaveform(AudioChannelDataOf(data_)->overview, View(start, 1.0));
    EXPECT_TRUE(Painted() == Expected(start, 1.0)) << "from tick " << start;
  }
}

// An hour's overview at 120 beats a minute and 384 ticks a beat, stereo:
// levels that wander tick by tick, louder and quieter stretches, and runs
// of silence from one tick to minutes.
std::vector<OverviewChannel> HourOfTicks() {
  constexpr int32_t kHourTicks = 60 * 120 * 384;
  std::vector<OverviewChannel> channels(2);
  uint64_t state = 0x853C49E6748FEA9Bu;
  const auto next = [&](uint32_t range) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return uint32_t(state >> 33) % range;
  };
  for (OverviewChannel& channel : channels) {
    int32_t tick = 0;
    while (tick < kHourTicks) {
      const uint32_t kind = next(10000);
      int32_t silent = 0;
      if (kind < 1) silent = int32_t(next(200000));      // minutes
      else if (kind < 50) silent = int32_t(next(2000));  // seconds
      else if (kind < 2000) silent = 1 + int32_t(next(3));
      const int32_t spread = 20 + int32_t(next(100));
      const int32_t lo = 128 - spread + int32_t(next(uint32_t(spread)));
      const int32_t hi = 128 + int32_t(next(uint32_t(spread))) + (kind == 9999 ? 127 - spread : 0);
      AppendOverviewRun(&channel, 1 + silent, uint8_t(lo), uint8_t(std::min(hi, 255)));
      tick += 1 + silent;
    }
  }
  return channels;
}

// The same channels as a block of entries alone: the layout of blocks from
// before summaries, which a drawing walks entry by entry.
Handle EntriesOnly(const std::vector<OverviewChannel>& channels) {
  std::vector<uint8_t> bytes;
  for (size_t c = 0; c < channels.size(); ++c) {
    AudioOverview header{};
    header.channels = uint16_t(channels.size());
    header.count = uint32_t(channels[c].EntryCount());
    header.link = c + 1 < channels.size() ? 1 : 0;
    const auto* raw = reinterpret_cast<const uint8_t*>(&header);
    bytes.insert(bytes.end(), raw, raw + sizeof header);
    bytes.insert(bytes.end(), channels[c].entries.begin(), channels[c].entries.end());
    bytes.push_back(kOverviewMarker);
    bytes.push_back(1);
  }
  const Handle block = TbHandleNewZeroed(int32_t(bytes.size()));
  std::memcpy(TbHandleDeref(block), bytes.data(), bytes.size());
  return block;
}

// A long overview drawn zoomed far out, where its summary's groups stand
// in for the entries, gives the very pixels its entries give drawn one by
// one: from the start and from later ticks, at scales whose column edges
// fall anywhere in a group, and with the lane cut before the audio ends;
// and closer in from late ticks, reached by passing whole groups.
TEST_F(WaveformDrawing, AnHourDrawnFarOutFromTheSummaryEqualsItsEntries) {
  const std::vector<OverviewChannel> channels = HourOfTicks();
  const Handle summarised = PackOverviewChannels(channels);
  const Handle entriesOnly = EntriesOnly(channels);
  ASSERT_NE(summarised, Handle(0));
  const auto ticks = double(OverviewTickCount(channels[0]));
  // A few ticks before the first of channel 0 at or after `wanted` that
  // is not silence, so that a close view from there shows strokes.
  const auto soundFrom = [&](int32_t wanted) {
    int32_t tick = 1;
    for (int32_t i = 0; i < channels[0].EntryCount(); ++i) {
      const uint8_t lo = channels[0].entries[size_t(2 * i)], b = channels[0].entries[size_t(2 * i + 1)];
      if (tick >= wanted && !IsOverviewRun(lo, b)) return tick - 5;
      tick += OverviewEntryTicks(lo, b);
    }
    return wanted;
  };
  struct Zoom {
    int32_t first;
    double pixelsPerTick;
  };
  for (const Zoom& z : {Zoom{1, kWidth / ticks}, Zoom{1, 0.9 * kWidth / ticks}, Zoom{5000, 1.0 / 3333},
                        Zoom{123457, 1.0 / 777}, Zoom{2000000, 1.0 / 257}, Zoom{1, 1.0 / 64},
                        Zoom{77, 1.0 / 100}, Zoom{1, 2.5 * kWidth / ticks}, Zoom{soundFrom(1234567), 1.0},
                        Zoom{soundFrom(777777), 0.5}, Zoom{soundFrom(2500001), 1.0 / 9}}) {
    SCOPED_TRACE("first tick " + std::to_string(z.first) + ", pixels per tick " + std::to_string(z.pixelsPerTick));
    WaveformView view = View(z.first, z.pixelsPerTick);
    view.endTick = INT32_MAX;
    Clear();
    DrawOverviewWaveform(entriesOnly, view);
    const std::vector<bool> want = Painted();
    Clear();
    DrawOverviewWaveform(summarised, view);
    const std::vector<bool> got = Painted();
    int wrong = 0;
    for (size_t i = 0; i < want.size(); ++i) wrong += want[i] != got[i];
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(std::count(want.begin(), want.end(), true), 2 * kWidth + 100) << "strokes, not only zero lines";
  }
  TbHandleDispose(summarised);
  TbHandleDispose(entriesOnly);
}

TEST_F(WaveformDrawing, AnUnreadableFormatDrawsNothing) {
  AudioChannelDataOf(data_)->format.code = FourCC("MAC6");
  Clear();
  EXPECT_EQ(DrawWaveformFromSamples(data_, View(1, 1.0)), kErrUnreadableSamples);
  DrawTrackWaveform(data_, View(1, 1.0));
  EXPECT_EQ(AudioChannelDataOf(data_)->overviewState, kOverviewStateUnreadable);
  DrawTrackWaveform(data_, View(1, 1.0));
  const std::vector<bool> painted = Painted();
  EXPECT_TRUE(std::none_of(painted.begin(), painted.end(), [](bool p) { return p; }));
}

}  // namespace

namespace {

// At the resolution of single frames, by the test's own mapping (frame i
// of the view at column trunc(i x pixels per frame), value v at row
// trunc((v + 32768) x (sub-lane height - 2) / 65536) of its sub-lane):
// every frame's point is painted, the zero line runs under the frames, at
// four pixels per frame a cross marks each, and nothing is painted in a
// column beyond the rows of the frames on it and on either side of it.
TEST_F(WaveformDrawing, SampleResolutionShowsEveryFrameWhereItLies) {
  const int64_t first = 19900;  // the silence from frame 20000 on in view at the wider zooms
  for (const double ppf : {4.0, 1.0, 0.25, 1.0 / 16}) {
    SCOPED_TRACE(ppf);
    Clear();
    SampleWaveformView view;
    view.lane = Rect{0, 0, kHeight, kWidth};
    view.firstFrame = first;
    view.pixelsPerFrame = ppf;
    view.colour = kInk;
    ASSERT_EQ(DrawSamplesAtSampleZoom(data_, view), noErr);
    const std::vector<bool> painted = Painted();
    const int sub = kHeight / 2;
    const auto rowOf = [&](int c, int v) { return c * sub + int(std::trunc((v + 32768.0) * (sub - 2) / 65536.0)); };
    const int frames = int(std::ceil(kWidth / ppf)) + 2;
    for (int c = 0; c < 2; ++c) {
      std::vector<int> low(kWidth, 1 << 20), high(kWidth, -(1 << 20));
      int lastColumn = 0;
      for (int i = 0; i < frames; ++i) {
        const int x = int(std::trunc(i * ppf));
        const int y = rowOf(c, samples_[size_t((first + i) * 2 + c)]);
        // This frame bounds its own column, the columns up to the next
        // frame's and the column after the previous frame's.
        const int previousX = i > 0 ? int(std::trunc((i - 1) * ppf)) : x;
        const int nextX = int(std::trunc((i + 1) * ppf));
        for (int col = previousX; col <= nextX && col < kWidth; ++col) {
          low[size_t(col)] = std::min(low[size_t(col)], y);
          high[size_t(col)] = std::max(high[size_t(col)], y);
        }
        if (x >= kWidth) continue;
        lastColumn = x;
        EXPECT_TRUE(painted[size_t(y * kWidth + x)]) << "channel " << c << " frame " << i;
        if (ppf > 1) {
          EXPECT_TRUE(painted[size_t(y * kWidth + x - (x > 0 ? 1 : 0))]);
          EXPECT_TRUE(painted[size_t((y + 1) * kWidth + x)]);
        }
      }
      const int zero = rowOf(c, 0);
      for (int x = 0; x <= lastColumn; ++x) EXPECT_TRUE(painted[size_t(zero * kWidth + x)]) << x;
      const int margin = ppf > 1 ? 1 : 0;  // the crosses' arms
      for (int y = c * sub; y < (c + 1) * sub; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          if (!painted[size_t(y * kWidth + x)] || y == zero) continue;
          EXPECT_GE(y, low[size_t(x)] - margin) << "column " << x << " channel " << c;
          EXPECT_LE(y, high[size_t(x)] + margin) << "column " << x << " channel " << c;
        }
      }
    }
  }
}

}  // namespace
