// The audio editing of a one-hour stereo 24-bit track (44.1 kHz, a WAVE
// file of random samples at up to half of full scale), each beside its
// baseline in the same run:
// - its overview built through the track's region table, beside a plain
//   loop that reads the file in 64 KB pieces and keeps each tick's minimum
//   and maximum per channel (the goal: within 2 times of it);
// - Normalize (peaks measured, then every sample scaled into a new file),
//   beside `sox --norm` of the same file (the goal: faster than sox);
// - the editor's audio lane redrawn from that overview at the editor's
//   widest zoom-out, beside the same number of columns drawn as plain
//   vertical lines (the goal: under a frame, 16.7 ms), with Fast Audio
//   Overviews on; audio this large is otherwise drawn from its samples.
//   The same redraw from the overview's entries alone (its summary not
//   used, as for a block from before summaries) is the summary's baseline.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audiofiles/amplitude_edits.h"
#include "audiofiles/overview_blocks.h"
#include "audiofiles/overview_builder.h"
#include "audiofiles/overview_upkeep.h"
#include "audiofiles/sample_formats.h"
#include "bench/bench_state.h"
#include "editors/audio_lane_drawing.h"
#include "editors/editor_time_axis.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/menu_switches.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/time_ruler.h"
#include "platform/draw/offscreen.h"
#include "platform/draw/port.h"
#include "platform/draw/shapes.h"
#include "platform/draw/surface.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "tests/support/song_support.h"

namespace {

constexpr int32_t kHourRate = 44100;
constexpr int64_t kHourFrames = int64_t(kHourRate) * 3600;
constexpr int32_t kHourChannels = 2;
constexpr int32_t kHourBytesPerFrame = 6;  // two 24-bit samples
constexpr int32_t kWaveHeaderBytes = 44;
constexpr int32_t kPieceBytes = 65536;
// 384 clocks a quarter at 120 beats a minute: 768 clocks a second.
constexpr int64_t kClocksPerSecond = 768;
constexpr int16_t kLaneWidth = 800, kLaneHeight = 120;

void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int b = 0; b < bytes; ++b) out->push_back(char(uint8_t(value >> (8 * b))));
}

// The one-hour file, written once for the process and removed with its
// folder when the process ends.
struct HourFile {
  ScratchFolder folder{"kestel-audio-editing"};
  std::string path;
  bool ok = false;

  HourFile() {
    path = folder.Path() + "/hour.wav";
    const uint32_t dataBytes = uint32_t(kHourFrames * kHourBytesPerFrame);
    std::string header = "RIFF";
    PutLe(&header, dataBytes + kWaveHeaderBytes - 8, 4);
    header += "WAVEfmt ";
    PutLe(&header, 16, 4);
    PutLe(&header, 1, 2);  // PCM
    PutLe(&header, kHourChannels, 2);
    PutLe(&header, kHourRate, 4);
    PutLe(&header, uint32_t(kHourRate * kHourBytesPerFrame), 4);
    PutLe(&header, kHourBytesPerFrame, 2);
    PutLe(&header, 24, 2);
    header += "data";
    PutLe(&header, dataBytes, 4);
    const int out = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (out < 0) return;
    bool written = write(out, header.data(), header.size()) == ssize_t(header.size());
    std::vector<uint8_t> piece(size_t(kPieceBytes / kHourBytesPerFrame) * kHourBytesPerFrame);
    uint32_t random = 26;
    for (int64_t done = 0; written && done < int64_t(dataBytes);) {
      const size_t bytes = size_t(std::min<int64_t>(int64_t(piece.size()), int64_t(dataBytes) - done));
      for (size_t i = 0; i < bytes; i += 3) {
        random = random * 1664525u + 1013904223u;
        // Up to half of full scale, so that Normalize has work to do.
        const int32_t sample = int32_t(random >> 8) % 4194304;
        piece[i] = uint8_t(sample);
        piece[i + 1] = uint8_t(sample >> 8);
        piece[i + 2] = uint8_t(sample >> 16);
      }
      written = write(out, piece.data(), bytes) == ssize_t(bytes);
      done += int64_t(bytes);
    }
    ok = close(out) == 0 && written;
  }
};

const HourFile& TheHourFile() {
  static const HourFile file;
  return file;
}

// The song (120 BPM at 384 clocks a quarter), its first track playing the
// whole file as one region, the file open in the audio file table; all of
// it put back as it was found when the object goes.
struct HourTrack {
  Handle song = 0;
  Handle audio = 0;
  Handle savedFiles = gAudioFiles;
  int32_t savedCount = gAudioFileCount;
  int fd = -1;
  Track* track = nullptr;

  HourTrack() {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    const HourFile& file = TheHourFile();
    if (!file.ok) return;
    fd = open(file.path.c_str(), O_RDONLY);
    song = MakeTempoSong();
    gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
    gAudioFileCount = 1;
    AudioFileEntry* entry = AudioFileEntryAt(0);
    entry->file = fd;
    entry->useCount = 1;
    entry->dataOffset = kWaveHeaderBytes;
    entry->bits = 24;
    entry->channels = kHourChannels;
    entry->frames = uint32_t(kHourFrames);
    entry->rate = float(kHourRate);
    audio = TbHandleNewZeroed(kAudioDataSize);
    AudioChannelData* data = AudioChannelDataOf(audio);
    data->sampleRate = float(kHourRate);
    data->format.code = kSample42ni;
    data->format.channels = kHourChannels;
    data->format.bits = 24;
    data->overviewState = kOverviewStateReady;
    data->regions = WholeFileTable();
    track = SectionFirstTrack(gCurrentSection);
    track->kind = kTrackKindAudio;
    track->audioData = audio;
  }
  ~HourTrack() {
    if (track != nullptr) track->audioData = 0;
    if (audio != 0) {
      DropTrackOverview(audio);
      AudioChannelData* data = AudioChannelDataOf(audio);
      if (data->regions != 0) TbHandleDispose(data->regions);
      TbHandleDispose(audio);
    }
    if (gAudioFiles != savedFiles) {
      for (int32_t i = 1; i < gAudioFileCount; ++i) {
        if (AudioFileEntryAt(i)->file != kNoNativeFile) close(AudioFileEntryAt(i)->file);
      }
      TbHandleDispose(gAudioFiles);
    }
    gAudioFiles = savedFiles;
    gAudioFileCount = savedCount;
    if (fd >= 0) close(fd);
    if (song != 0) FreeTempoSong(song);
  }
  HourTrack(const HourTrack&) = delete;
  HourTrack& operator=(const HourTrack&) = delete;

  static Handle WholeFileTable() {
    const Handle table = TbHandleNewZeroed(kRegionSize);
    auto* r = static_cast<AudioRegion*>(TbHandleDeref(table));
    r->length = uint64_t(kHourFrames);
    r->byteOffset = kWaveHeaderBytes;
    r->byteLength = uint32_t(kHourFrames * kHourBytesPerFrame);
    r->channels = kHourChannels;
    r->bits = 24;
    r->bytesPerFrame = kHourBytesPerFrame;
    r->sampleRate = float(kHourRate);
    r->step = 1;
    r->flags = kRegionLast;
    return table;
  }
  bool Ready() const { return fd >= 0 && audio != 0; }
};

void BM_BuildHourOverview(benchmark::State& state) {
  HourTrack hour;
  if (!hour.Ready()) {
    state.SkipWithError("the one-hour file could not be made");
    return;
  }
  for (auto _ : state) {
    OSErr status = noErr;
    const Handle overview = BuildTrackOverview(hour.audio, 1, 0, &status);
    if (overview == 0) {
      state.SkipWithError("no overview");
      break;
    }
    benchmark::DoNotOptimize(TbHandleDeref(overview));
    TbHandleDispose(overview);
  }
  state.SetBytesProcessed(state.iterations() * kHourFrames * kHourBytesPerFrame);
}
BENCHMARK(BM_BuildHourOverview)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline: the file read in 64 KB pieces, each tick's lowest and
// highest sample per channel kept.
void BM_MinMaxLoopOverHour(benchmark::State& state) {
  const HourFile& file = TheHourFile();
  const int fd = open(file.path.c_str(), O_RDONLY);
  if (!file.ok || fd < 0) {
    state.SkipWithError("the one-hour file could not be made");
    return;
  }
  const int64_t ticks = kHourFrames * kClocksPerSecond / kHourRate + 1;
  std::vector<int32_t> lows(size_t(ticks) * kHourChannels), highs(lows.size());
  std::vector<uint8_t> piece(size_t(kPieceBytes / kHourBytesPerFrame) * kHourBytesPerFrame);
  for (auto _ : state) {
    std::fill(lows.begin(), lows.end(), INT32_MAX);
    std::fill(highs.begin(), highs.end(), INT32_MIN);
    int64_t frame = 0;
    while (frame < kHourFrames) {
      const int64_t frames = std::min<int64_t>(int64_t(piece.size()) / kHourBytesPerFrame, kHourFrames - frame);
      const ssize_t bytes = ssize_t(frames * kHourBytesPerFrame);
      if (pread(fd, piece.data(), size_t(bytes), kWaveHeaderBytes + frame * kHourBytesPerFrame) != bytes) {
        state.SkipWithError("read failed");
        break;
      }
      for (int64_t f = 0; f < frames; ++f, ++frame) {
        const size_t tick = size_t((frame * kClocksPerSecond) / kHourRate);
        for (int32_t c = 0; c < kHourChannels; ++c) {
          const uint8_t* s = piece.data() + f * kHourBytesPerFrame + c * 3;
          const int32_t v = int32_t(uint32_t(s[0]) << 8 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 24) >> 8;
          const size_t at = tick * kHourChannels + size_t(c);
          lows[at] = std::min(lows[at], v);
          highs[at] = std::max(highs[at], v);
        }
      }
    }
    benchmark::DoNotOptimize(lows.data());
    benchmark::DoNotOptimize(highs.data());
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * kHourFrames * kHourBytesPerFrame);
}
BENCHMARK(BM_MinMaxLoopOverHour)->Unit(benchmark::kMillisecond)->Iterations(3);

// The division as it ran before, beside Normalize: one call through the
// edit's function pointer per sample.
double DivideEachSample(double value, int16_t channel, int64_t, const SampleScale& scale, void* data) {
  return NormalizeSample(value, scale, static_cast<const double*>(data)[channel]);
}

// Normalize as the Audio menu runs it: the peaks measured over the range,
// then every sample scaled into a new file that takes the range's place.
// Each pass starts from the whole file again. Argument 0: the samples
// divided one call per sample (the route before), 1: as ApplyDivisors does.
void BM_NormalizeHour(benchmark::State& state) {
  HourTrack hour;
  if (!hour.Ready()) {
    state.SkipWithError("the one-hour file could not be made");
    return;
  }
  const std::string outPath = TheHourFile().folder.Path() + "/normalized.raw";
  SampleScale scale;
  if (SampleScaleOfChannel(hour.audio, &scale) != noErr) {
    state.SkipWithError("no scale");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    AudioChannelData* data = AudioChannelDataOf(hour.audio);
    if (data->regions != 0) TbHandleDispose(data->regions);
    data->regions = HourTrack::WholeFileTable();
    const int out = open(outPath.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0644);
    TbHandleResize(gAudioFiles, 2 * kAudioFileEntrySize);
    gAudioFileCount = 2;
    std::memset(AudioFileEntryAt(1), 0, kAudioFileEntrySize);
    AudioFileEntryAt(1)->file = out;
    AudioFileEntryAt(1)->useCount = 1;
    state.ResumeTiming();
    double peaks[2] = {0, 0};
    double divisors[2] = {0, 0};
    EditOutput output;
    output.file = out;
    output.entryIndex = 1;
    OSErr status = MeasureRangePeaks(hour.audio, 0, kHourFrames, peaks);
    if (status == noErr && !NormalizeDivisors(scale, peaks, 100.0, false, divisors)) status = kErrParam;
    if (status == noErr && state.range(0) == 0)
      status = ApplySampleEdit(hour.audio, 0, kHourFrames, DivideEachSample, divisors, &output,
                               EditLayout::kKeepRegions);
    else if (status == noErr)
      status = ApplyDivisors(hour.audio, 0, kHourFrames, divisors, &output);
    if (status == noErr && fsync(out) != 0) status = kErrParam;
    state.PauseTiming();
    close(out);
    AudioFileEntryAt(1)->file = kNoNativeFile;
    gAudioFileCount = 1;
    unlink(outPath.c_str());
    state.ResumeTiming();
    if (status != noErr) {
      state.SkipWithError("Normalize failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kHourFrames * kHourBytesPerFrame);
}
BENCHMARK(BM_NormalizeHour)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The baseline: sox normalizing the same file into a new one (its run
// timed from start to exit, its output flushed like ours).
void BM_SoxNormHour(benchmark::State& state) {
  const HourFile& file = TheHourFile();
  if (!file.ok) {
    state.SkipWithError("the one-hour file could not be made");
    return;
  }
  const std::string outPath = file.folder.Path() + "/sox-normalized.wav";
  const std::string command = "sox --norm '" + file.path + "' '" + outPath + "' && sync -d '" + outPath + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("sox failed");
      break;
    }
    state.PauseTiming();
    unlink(outPath.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kHourFrames * kHourBytesPerFrame);
}
BENCHMARK(BM_SoxNormHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The lane of the whole hour at the editor's widest zoom-out, drawn from
// its overview into an offscreen port.
struct HourLane {
  HourTrack hour;
  TbPort* port = nullptr;
  TbPort* savedPort = TbPortCurrentGet();
  int16_t savedLevel = gEditorZoomLevel;
  int16_t savedOrigin = gEditorTimeOrigin;
  int32_t savedStart = gViewStartTick;
  Rect lane{0, 0, kLaneHeight, kLaneWidth};

  bool Make() {
    if (!hour.Ready()) return false;
    OSErr status = noErr;
    const Handle overview = BuildTrackOverview(hour.audio, 1, 0, &status);
    if (overview == 0) return false;
    StoreBuiltOverview(hour.audio, overview);
    if (TbOffscreenNew(&port, 0, &lane) != noErr) return false;
    TbPortCurrentSet(port);
    SetEditorZoom(LargestEditorZoomLevel(), 0.0);
    gEditorTimeOrigin = 0;
    gViewStartTick = 1;
    return true;
  }
  ~HourLane() {
    gViewStartTick = savedStart;
    gEditorTimeOrigin = savedOrigin;
    SetEditorZoom(savedLevel, 0.0);
    TbPortCurrentSet(savedPort);
    if (port != nullptr) TbOffscreenDispose(port);
  }
};

// The overview with a group size no drawing takes written into each
// channel header: the lane then walks the entries alone.
void HideOverviewSummary(Handle overview) {
  int32_t size = 0;
  auto* bytes = static_cast<uint8_t*>(TbHandleDerefSized(overview, &size));
  for (int64_t offset = 0; bytes != nullptr && size - offset >= kOverviewHeaderBytes;) {
    AudioOverview header;
    std::memcpy(&header, bytes + offset, sizeof header);
    header.summaryGroup = 0;
    std::memcpy(bytes + offset, &header, sizeof header);
    offset += OverviewChannelBlockBytes(header);
    if (header.link == 0) break;
  }
}

// With Fast Audio Overviews on the lane is drawn from the overview (argument
// 1 with its summary, 2 from its entries alone); off (0), audio this large
// is drawn from its samples every time.
void BM_RedrawHourLane(benchmark::State& state) {
  HourLane lane;
  if (!lane.Make()) {
    state.SkipWithError("no lane");
    return;
  }
  if (state.range(0) == 2) HideOverviewSummary(AudioChannelDataOf(lane.hour.audio)->overview);
  const uint8_t savedSwitch = gSettingsBlock[kSettingOverviews];
  constexpr uint8_t kFastOverviews = 0x01;
  gSettingsBlock[kSettingOverviews] =
      uint8_t(state.range(0) != 0 ? savedSwitch | kFastOverviews : savedSwitch & ~kFastOverviews);
  for (auto _ : state) {
    DrawSurfaceFill(lane.port->surface, 0xFFFFFFFF);
    PaintAudioLane(lane.hour.track, lane.lane);
  }
  gSettingsBlock[kSettingOverviews] = savedSwitch;
}
BENCHMARK(BM_RedrawHourLane)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMicrosecond);

// The baseline: the lane's columns as plain vertical lines of the same
// port, one per column, of heights that vary as a waveform's do.
void BM_DrawLaneColumns(benchmark::State& state) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  TbPort* saved = TbPortCurrentGet();
  TbPort* port = nullptr;
  const Rect bounds{0, 0, kLaneHeight, kLaneWidth};
  if (TbOffscreenNew(&port, 0, &bounds) != noErr) {
    state.SkipWithError("no port");
    return;
  }
  TbPortCurrentSet(port);
  std::vector<int16_t> tops(kLaneWidth), bottoms(kLaneWidth);
  for (int16_t x = 0; x < kLaneWidth; ++x) {
    tops[size_t(x)] = int16_t(kLaneHeight / 2 - 10 - (x * 37) % 40);
    bottoms[size_t(x)] = int16_t(kLaneHeight / 2 + 10 + (x * 53) % 40);
  }
  for (auto _ : state) {
    DrawSurfaceFill(port->surface, 0xFFFFFFFF);
    for (int16_t x = 0; x < kLaneWidth; ++x) {
      TbPenMoveTo(x, tops[size_t(x)]);
      TbPenLineTo(x, bottoms[size_t(x)]);
    }
  }
  TbPortCurrentSet(saved);
  TbOffscreenDispose(port);
}
BENCHMARK(BM_DrawLaneColumns)->Unit(benchmark::kMicrosecond);

}  // namespace
