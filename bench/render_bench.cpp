// Rendering a song to a file, each cost beside a baseline of the same run:
//
// - Render speed: a song of stereo 16-bit 48 kHz tracks, each over a file
//   of its own in the page cache, mixed to one 16-bit file as the mix
//   dialog's Mix button does it. Every packet size and quality with
//   multi-core off, against a plain read() of all the source bytes plus a
//   float sum over the same samples.
// - Growth with the number of tracks: the time per track.
// - `sox -m` mixing the same source files (each at -v 1, so that it sums
//   without scaling) to one file, timed beside the render; and for 8, 31
//   and 64 tracks of 16- and 24-bit sources, beside both `sox -m` and a
//   `cat` of the sources.
// - Multi-core scaling: the 64-track song on 1, 2, 4 cores and every CPU
//   the process may run on, packet sizes with two cores against one, and
//   small and large songs and packets at Best quality on every CPU; each
//   beside multi-core off, in time and in processor time. The same songs
//   again with the mix file in a folder in memory: the render's flush of
//   the file to the disk then costs nothing, and the times are the mixing's.
//
// Every render is read back and compared with the saturating sum of the
// sources: a render that leaves a node out (or a core's share) is an
// error, not a fast figure. Each benchmark call builds its song once and
// renders it `kRepeats` times; the counters give the median, minimum and
// maximum over those repeats (these machines are noisy: ratios count).
//
// A section holds at most kMaxTracksPerSection tracks: the 64-track song
// plays its second half from a subsection that its first track starts at
// the song's first tick and that lasts to its end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/channel_node.h"
#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/render/render_job.h"
#include "audio/wiring.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/sample_formats.h"
#include "bench/bench_state.h"
#include "bench/bench_statistics.h"
#include "docs/document_save_state.h"
#include "midi/clock/tick_scheduler.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/current_state.h"
#include "model/resolution.h"
#include "model/event_list.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_lifecycle.h"
#include "model/section_slots.h"
#include "model/section_stack.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/subsection_refs.h"
#include "model/track_outputs_audio.h"
#include "model/track_records.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "tests/audio/audio_track_setup.h"
#include "tests/audiofiles/audio_tool_runs.h"
#include "tests/support/song_support.h"

namespace {

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

constexpr double kRate = 48000.0;
constexpr int32_t kRepeats = 5;
constexpr double kSongSeconds = 60.0;
constexpr int64_t kSongFrames = int64_t(kSongSeconds * kRate);
// 120 BPM at 384 per quarter.
constexpr double kTicksPerSecond = 768.0;
// Small enough that 64 tracks never saturate: the sum is exact.
constexpr int32_t kSourcePeak = 400;
// A 24-bit source holds the same walk in its upper 16 bits and a low byte
// of its own, so that every byte of a sample takes part in the sum (which
// still stays well inside 24 bits at 64 tracks).
constexpr int32_t kLowByteScale = 256;
constexpr int32_t kLowByteMask = 0xFF;

// The CPUs this process may run on.
int32_t ProcessCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

// A song of `tracks` stereo 16- or 24-bit tracks at 48 kHz, a minute long, each
// playing the whole of a big-endian AIFF of its own on an output of its
// own (round the kMaxTracksPerSection outputs), every track selected; its
// media folder, where the mix goes, is a folder of its own. Made and freed
// around one benchmark call.
class RenderBenchSong {
 public:
  explicit RenderBenchSong(int32_t tracks, int16_t bits = 16)
      : folder_("kestel-render-bench"), tracks_(tracks), bits_(bits), frames_(kSongFrames) {
    if (folder_.Path().empty()) return;
    if (!TbLayerStarted()) TbLayerInit(0x47);
    WireAudioEngine();
    gDocClocksPerQuarter = 384;
    gConductorState = ConductorState{};
    gConductorState.tempo = 1200;
    InitTimeBase();
    endTick_ = int32_t(kSongSeconds * kTicksPerSecond) + 1;
    if (ResizeSectionArray(32) != noErr) return;
    const int32_t ownTracks = std::min(tracks, kMaxTracksPerSection);
    const Handle section = TbHandleNewZeroed(kSectionHeaderSize + ownTracks * kTrackRecordSize);
    if (section == 0) return;
    gSectionHandles[0] = section;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gCurrentSection->trackCount = uint16_t(ownTracks);
    gCurrentSection->defaultTempo = 1200;
    gCurrentSection->sectionLength = endTick_;
    if (CreateConductorList() != noErr) return;
    MakeOutputs(ownTracks);
    Track* t = SectionFirstTrack(gCurrentSection);
    for (int32_t i = 0; i < ownTracks; ++i, t = NextTrackRecord(t)) {
      t->recordSize = kTrackRecordSize;
      t->number = uint8_t(i);
      gTrackNumberMap[i] = uint8_t(i);
      if (!GiveTrackItsFile(t, i, i)) return;
    }
    if (tracks > ownTracks && !AddSubsection(tracks - ownTracks, ownTracks)) return;
    SelectAllTracks();
    SetCurrentTrackIndex(0);
    if (TbPathToFileSpec(folder_.Path().c_str(), &gMediaFolderSpec) != noErr) return;
    gSaveSpec = FileSpec{};
    SetMasterVolume(kFullMasterVolume, false);
    ready_ = true;
  }

  ~RenderBenchSong() {
    gRenderDriver.flags = 0;
    gRenderDriver.sampleBits = 16;
    gRenderDriver.sampleRate = 44100.0f;
    gMixCoreCount = 0;
    gMediaFolderSpec = FileSpec{};
    if (subsection_ != 0) ReleaseSectionAudio(subsection_);
    if (gSectionHandles[0] != 0) ReleaseSectionAudio(gSectionHandles[0]);
    DisposeEverySection();
    DisposeHandleAndClear(&gOutputsHandle);
    TakeOutputsPointer();
    for (int32_t i = 0; i < gAudioFileCount; ++i) {
      if (AudioFileEntry* entry = AudioFileEntryAt(i); entry != nullptr && entry->file != kNoNativeFile)
        NativeFileClose(entry->file);
    }
    DisposeHandleAndClear(&gAudioFiles);
    gAudioFileCount = 0;
  }
  RenderBenchSong(const RenderBenchSong&) = delete;
  RenderBenchSong& operator=(const RenderBenchSong&) = delete;

  bool Ready() const { return ready_; }
  int32_t Tracks() const { return tracks_; }
  double Seconds() const { return double(frames_) / kRate; }
  const std::vector<std::string>& Sources() const { return sources_; }
  const std::string& Folder() const { return folder_.Path(); }

  // Where the mix goes: the song's folder on the disk, whose flush at the
  // render's end waits for the disk's write-back of the whole file, or a
  // folder in memory, where the flush returns at once and the render's
  // time is its mixing (the sources stay where they are, in the page
  // cache). False when the memory folder could not be made.
  bool MixInMemory(bool inMemory) {
    memoryFolder_.reset();
    std::string folder = folder_.Path();
    if (inMemory) {
      memoryFolder_ = std::make_unique<ScratchFolder>("kestel-render-mix", kMemoryFolderParent);
      folder = memoryFolder_->Path();
    }
    return !folder.empty() && TbPathToFileSpec(folder.c_str(), &gMediaFolderSpec) == noErr;
  }
  const std::string& MixFolder() const { return memoryFolder_ != nullptr ? memoryFolder_->Path() : folder_.Path(); }
  int64_t SourceBytes() const { return frames_ * FrameBytes() * tracks_; }
  int16_t Bits() const { return bits_; }

  // Reads every source file once with read(): the page cache holds them
  // for what follows. The seconds it took.
  static double ReadAll(const std::vector<std::string>& paths, std::vector<float>* sum) {
    constexpr size_t kChunk = 1 << 18;
    std::vector<uint8_t> bytes(kChunk);
    const auto start = Clock::now();
    for (const std::string& path : paths) {
      const int fd = open(path.c_str(), O_RDONLY);
      if (fd < 0) return -1.0;
      size_t at = 0;
      for (ssize_t got; (got = read(fd, bytes.data(), kChunk)) > 0;) {
        if (sum == nullptr) continue;
        // The header's few bytes count as samples too: the baseline's work
        // is the same either way.
        const size_t samples = size_t(got) / 2;
        if (sum->size() < at + samples) sum->resize(at + samples, 0.0f);
        float* out = sum->data() + at;
        for (size_t i = 0; i < samples; ++i) out[i] += float(int16_t(ReadBE16(bytes.data() + i * 2)));
        at += samples;
      }
      close(fd);
    }
    return SecondsSince(start);
  }

  // The baseline: a plain read() of every source byte and a float sum of
  // every sample into one mix.
  double ReadAndSum() const {
    std::vector<float> sum(size_t(frames_) * 2 + 64, 0.0f);
    const double seconds = ReadAll(sources_, &sum);
    benchmark::DoNotOptimize(sum.data());
    return seconds;
  }

  // Mixes the whole song "To File" as the mix dialog's Mix button does
  // (RenderAudioToFile with the dialog's rate, bits, packet and quality;
  // with multi-core off the render pass gives any quality but Best its one
  // pipelined worker), to "Mix.caf" in the media folder. The seconds it
  // took, or a negative status.
  double Render(int32_t blockFrames, int32_t quality, int32_t cores, std::string* path) {
    gRenderDriver.sampleBits = bits_;
    gRenderDriver.sampleRate = float(kRate);
    gRenderBlockFrames = blockFrames;
    gMixCoreCount = uint8_t(cores);
    SetRangeTicks(1, endTick_);
    const auto start = Clock::now();
    const OSErr status =
        RenderAudioToFile(&gSaveSpec, false, kRenderToFile, 0, false, false, false, quality, kRenderToFile);
    const double seconds = SecondsSince(start);
    gMixCoreCount = 0;
    *path = MixFolder() + "/Mix.caf";
    return status == noErr ? seconds : -double(status == 0 ? 1 : std::abs(status));
  }

  // The first difference between the mix file at `path` and the
  // saturating sum of the sources at the song's bits (every gain is
  // unity); empty when they agree.
  std::string CheckMix(const std::string& path) const {
    std::vector<uint8_t> file;
    if (!ReadFile(path, &file)) return "the mix file could not be read";
    const int64_t samples = frames_ * 2;
    const int64_t bytes = samples * SampleBytes();
    if (int64_t(file.size()) < bytes) return "the mix file is short";
    const uint8_t* mix = file.data() + (int64_t(file.size()) - bytes);
    std::vector<int32_t> sum(size_t(samples), 0);
    std::vector<uint8_t> source;
    for (int32_t t = 0; t < tracks_; ++t) {
      if (!ReadFile(sources_[size_t(t)], &source) || int64_t(source.size()) < bytes) return "a source is short";
      const uint8_t* s = source.data() + (int64_t(source.size()) - bytes);
      for (int64_t i = 0; i < samples; ++i) sum[size_t(i)] += SampleAt(s, i);
    }
    const int32_t top = (1 << (bits_ - 1)) - 1;
    for (int64_t i = 0; i < samples; ++i) {
      const int32_t want = std::clamp(sum[size_t(i)], -top - 1, top);
      const int32_t got = SampleAt(mix, i);
      if (got != want)
        return "sample " + std::to_string(i) + " is " + std::to_string(got) + ", the sources sum to " +
               std::to_string(want);
    }
    return "";
  }

 private:
  int32_t SampleBytes() const { return bits_ / 8; }
  int32_t FrameBytes() const { return 2 * SampleBytes(); }

  // Sample `i` of big-endian samples of the song's bits.
  int32_t SampleAt(const uint8_t* samples, int64_t i) const {
    const uint8_t* p = samples + i * SampleBytes();
    if (bits_ == 16) return int16_t(ReadBE16(p));
    const auto upper = int32_t(int16_t(ReadBE16(p)));
    return upper * kLowByteScale + p[2];
  }

  void StoreSample(uint8_t* p, int32_t value) const {
    if (bits_ == 16) {
      WriteBE16(p, uint16_t(int16_t(value)));
      return;
    }
    // The upper 16 bits as a signed word, the low byte below it.
    const int32_t upper = value >= 0 ? value / kLowByteScale : -((-value + kLowByteMask) / kLowByteScale);
    WriteBE16(p, uint16_t(int16_t(upper)));
    p[2] = uint8_t(value - upper * kLowByteScale);
  }

  static bool ReadFile(const std::string& path, std::vector<uint8_t>* out) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const off_t size = lseek(fd, 0, SEEK_END);
    out->resize(size_t(std::max<off_t>(size, 0)));
    const bool ok = size >= 0 && pread(fd, out->data(), out->size(), 0) == ssize_t(out->size());
    close(fd);
    return ok;
  }

  static bool FlushToDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
  }

  void MakeOutputs(int32_t mainOutputs) {
    gOutputsHandle = TbHandleNewZeroed((mainOutputs + 1) * kOutputChannelSize);
    auto* outputs = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
    for (int32_t i = 0; i <= mainOutputs; ++i) {
      SetCaptureOutput(&outputs[i], 0);
      outputs[i].startProgram = kNoProgram;
    }
    TakeOutputsPointer();
    RecountOutputs();
  }

  // A source of its own for track `index` (samples of a pseudo-random walk
  // within +-kSourcePeak, none of them 0, so that a left-out node shows),
  // played whole on `output`. The sources are written once for the whole
  // process, which keeps them in a folder of its own: every song of the
  // run enters the same files in its file table.
  bool GiveTrackItsFile(Track* t, int32_t index, int32_t output) {
    static ScratchFolder sources("kestel-render-bench-sources");
    // Per bits, then per track index.
    static std::vector<int64_t> headerEnds[2];
    if (sources.Path().empty()) return false;
    const std::string path =
        sources.Path() + "/track-" + std::to_string(bits_) + "-" + std::to_string(index) + ".aif";
    std::vector<int64_t>& ends = headerEnds[bits_ == 16 ? 0 : 1];
    if (ends.size() <= size_t(index)) ends.resize(size_t(index) + 1, -1);
    FixtureFile file{};
    if (ends[size_t(index)] >= 0) {
      if (EnterTrackAudioFile(path, kFileTypeAiff, 2, kRate, bits_, kSampleTwos, ends[size_t(index)], &file) !=
          noErr)
        return false;
    } else {
      std::vector<uint8_t> samples(size_t(kSongFrames) * size_t(FrameBytes()));
      uint32_t seed = 0x9E3779B9u * uint32_t(index + 1);
      for (size_t i = 0; i < samples.size(); i += size_t(SampleBytes())) {
        seed = seed * 1664525u + 1013904223u;
        int32_t v = int32_t(seed >> 16) % (2 * kSourcePeak + 1) - kSourcePeak;
        if (v == 0) v = 1;
        if (bits_ != 16) v = v * kLowByteScale + int32_t(seed & kLowByteMask);
        StoreSample(samples.data() + i, v);
      }
      if (WriteTrackAudioFile(path, kFileTypeAiff, 2, kRate, bits_, kSampleTwos, samples, &file) != noErr)
        return false;
      // On the disk before any render: the first render's own flush of its
      // file must not also write out the sources.
      if (!FlushToDisk(path)) return false;
      ends[size_t(index)] = file.headerEnd;
    }
    sources_.push_back(path);
    const Handle table = MakeRegionTable(file, {{file.index, 0, frames_}});
    return table != 0 &&
           GiveTrackAudioData(t, output % kMaxTracksPerSection, 0, endTick_, file, table) != 0;
  }

  // A subsection of `tracks` more tracks that the first track starts at
  // the first tick for the whole song.
  bool AddSubsection(int32_t tracks, int32_t firstIndex) {
    SetCurrentTrackIndex(0);
    ResizeSubsectionRefs(1);
    PushCurrentSection();
    GetSubsectionRef(0);
    bool made = CreateSubsection(true) == noErr;
    if (made) {
      subsection_ = gCurrentSectionHandle;
      ResetSectionTracks(tracks);
      gCurrentSection->defaultTempo = 1200;
      gCurrentSection->sectionLength = endTick_;
      made = gCurrentSection->trackCount == tracks;
      Track* t = SectionFirstTrack(gCurrentSection);
      for (int32_t i = 0; made && i < tracks; ++i, t = NextTrackRecord(t)) {
        t->number = uint8_t(i);
        made = GiveTrackItsFile(t, firstIndex + i, i);
      }
    }
    PopCurrentSection();
    SetCurrentTrackIndex(0);
    return made && CreateTrackEventList() == noErr && InsertSubsectionEvent(0, 1, endTick_, 0) == noErr;
  }

  static void ReleaseSectionAudio(Handle section) {
    PushCurrentSection();
    SetCurrentSection(section);
    RelockCurrentSection();
    for (int32_t i = 0; i < gCurrentSection->trackCount; ++i) {
      SetCurrentTrackIndex(i);
      if (gCurrentTrack->audioData != 0) ReleaseTrackAudioData();
    }
    PopCurrentSection();
  }

  // A memory file system (tmpfs) on the Linux machines this program runs on.
  static constexpr char kMemoryFolderParent[] = "/dev/shm";

  ScratchFolder folder_;
  std::unique_ptr<ScratchFolder> memoryFolder_;
  int32_t tracks_;
  int16_t bits_;
  int64_t frames_;
  int32_t endTick_ = 1;
  Handle subsection_ = 0;
  std::vector<std::string> sources_;
  bool ready_ = false;
};

// The first render of a call is compared with the sum of the sources
// (`*checked` then holds); false with the benchmark's error set when they
// differ.
bool FirstMixIsRight(benchmark::State& state, const RenderBenchSong& song, const std::string& path, bool* checked,
                     const char* which) {
  if (*checked) return true;
  if (const std::string difference = song.CheckMix(path); !difference.empty()) {
    state.SkipWithError(("the " + std::string(which) + " is wrong: " + difference).c_str());
    return false;
  }
  *checked = true;
  return true;
}

// Renders once per iteration, each beside the read-and-sum baseline; the
// render seconds (the benchmark's manual time), the mix checked once
// against the sources. False with the benchmark's error set when a render
// fails.
bool TimeRenders(benchmark::State& state, RenderBenchSong& song, int32_t blockFrames, int32_t quality,
                 int32_t cores, std::vector<double>* renders, std::vector<double>* baselines) {
  bool checked = false;
  for (auto _ : state) {
    baselines->push_back(song.ReadAndSum());
    std::string path;
    const double seconds = song.Render(blockFrames, quality, cores, &path);
    if (seconds < 0.0) {
      state.SkipWithError(("the render failed: " + std::to_string(int(-seconds))).c_str());
      return false;
    }
    state.SetIterationTime(seconds);
    renders->push_back(seconds);
    if (!FirstMixIsRight(state, song, path, &checked, "mix")) return false;
    unlink(path.c_str());
  }
  return true;
}

void ReportRenders(benchmark::State& state, const RenderBenchSong& song, const std::vector<double>& renders,
                   const std::vector<double>& baselines) {
  std::vector<double> realTime;
  std::vector<double> overBaseline;
  std::vector<double> perTrack;
  for (size_t i = 0; i < renders.size(); ++i) {
    realTime.push_back(song.Seconds() / renders[i]);
    overBaseline.push_back(renders[i] / baselines[i]);
    perTrack.push_back(renders[i] / song.Tracks() * 1e3);
  }
  ReportDistribution(state, "x_realtime", realTime);
  ReportDistribution(state, "render_over_read_sum", overBaseline);
  ReportDistribution(state, "ms_per_track", perTrack);
  std::vector<double> baselineMs;
  for (double b : baselines) baselineMs.push_back(b * 1e3);
  ReportDistribution(state, "read_sum_ms", baselineMs);
  state.counters["source_MB"] = double(song.SourceBytes()) / 1e6;
}

// ---- render speed: every packet and quality, one core ----

// range(0) tracks, range(1) frames a packet, range(2) quality (0 Best, 1,
// 2 Fastest); multi-core off.
void BM_RenderMix(benchmark::State& state) {
  const auto tracks = int32_t(state.range(0));
  const auto blockFrames = int32_t(state.range(1));
  const auto quality = int32_t(state.range(2));
  RenderBenchSong song(tracks);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (RenderBenchSong::ReadAll(song.Sources(), nullptr) < 0.0) return state.SkipWithError("a source is unreadable");
  std::vector<double> renders;
  std::vector<double> baselines;
  if (!TimeRenders(state, song, blockFrames, quality, 0, &renders, &baselines)) return;
  ReportRenders(state, song, renders, baselines);
}
BENCHMARK(BM_RenderMix)
    ->ArgNames({"tracks", "packet", "quality"})
    ->ArgsProduct({{16}, {64, 256, 2048}, {kRenderQualityBest, 1, kRenderQualityFastest}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- growth with the number of tracks ----

BENCHMARK(BM_RenderMix)
    ->Name("BM_RenderMixGrowth")
    ->ArgNames({"tracks", "packet", "quality"})
    ->ArgsProduct({{1, 4, 16, 64}, {2048}, {kRenderQualityFastest}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- sox -m beside the render ----

// Runs `sox -m -v 1 a -v 1 b ... -b bits out` (through a shell, which adds
// about a millisecond); the seconds it took, negative when it failed.
double RunSoxMix(const std::vector<std::string>& sources, int16_t bits, const std::string& out) {
  std::string command = "sox -m";
  for (const std::string& source : sources) command += " -v 1 " + source;
  command += " -b " + std::to_string(bits) + " " + out;
  const auto start = Clock::now();
  const ToolOutput run = RunTool(command);
  const double seconds = SecondsSince(start);
  return run.status == 0 ? seconds : -1.0;
}

// 16 tracks at packet 2048, quality Fastest, multi-core off, each render
// beside a `sox -m` of the same sources to a 16-bit file.
void BM_RenderBesideSoxMix(benchmark::State& state) {
  RenderBenchSong song(16);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (RenderBenchSong::ReadAll(song.Sources(), nullptr) < 0.0) return state.SkipWithError("a source is unreadable");
  const std::string soxOut = song.Folder() + "/sox-mix.aif";
  std::vector<double> soxSeconds;
  std::vector<double> soxOverRender;
  for (auto _ : state) {
    const double sox = RunSoxMix(song.Sources(), song.Bits(), soxOut);
    if (sox < 0.0) return state.SkipWithError("sox -m failed (is sox installed?)");
    std::string path;
    const double render = song.Render(2048, kRenderQualityFastest, 0, &path);
    if (render < 0.0) return state.SkipWithError(("the render failed: " + std::to_string(int(-render))).c_str());
    unlink(path.c_str());
    unlink(soxOut.c_str());
    state.SetIterationTime(render);
    soxSeconds.push_back(sox * 1e3);
    soxOverRender.push_back(sox / render);
  }
  ReportDistribution(state, "sox_ms", soxSeconds);
  ReportDistribution(state, "sox_over_render", soxOverRender);
}
BENCHMARK(BM_RenderBesideSoxMix)->Iterations(kRepeats)->UseManualTime()->Unit(benchmark::kMillisecond);

// The seconds a `cat` of the sources to /dev/null took (the time of
// reading them), negative when it failed.
double RunCat(const std::vector<std::string>& sources) {
  std::string command = "cat";
  for (const std::string& source : sources) command += " " + source;
  command += " > /dev/null";
  const auto start = Clock::now();
  const ToolOutput run = RunTool(command);
  const double seconds = SecondsSince(start);
  return run.status == 0 ? seconds : -1.0;
}

// range(0) tracks of range(1) bits at packet 2048, quality Fastest,
// multi-core off, mixed to a file of the sources' bits; each render beside
// a `sox -m` of the same sources to a file of the same bits and a `cat` of
// them, in the same iteration. Goals: sox over render 3 or more, render
// over cat 2 or less. The 64-track song plays half its tracks from a
// subsection, which a script cannot make: in process, the render is timed
// without the program's start and the song's opening (the script
// bench/render_beside_sox.sh times those too, up to 31 tracks).
void BM_RenderBesideSoxAndCat(benchmark::State& state) {
  RenderBenchSong song(int32_t(state.range(0)), int16_t(state.range(1)));
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (RenderBenchSong::ReadAll(song.Sources(), nullptr) < 0.0) return state.SkipWithError("a source is unreadable");
  const std::string soxOut = song.Folder() + "/sox-mix.aif";
  std::vector<double> renderMs;
  std::vector<double> soxMs;
  std::vector<double> catMs;
  std::vector<double> soxOverRender;
  std::vector<double> renderOverCat;
  bool checked = false;
  for (auto _ : state) {
    const double cat = RunCat(song.Sources());
    if (cat < 0.0) return state.SkipWithError("cat failed");
    const double sox = RunSoxMix(song.Sources(), song.Bits(), soxOut);
    if (sox < 0.0) return state.SkipWithError("sox -m failed (is sox installed?)");
    unlink(soxOut.c_str());
    std::string path;
    const double render = song.Render(2048, kRenderQualityFastest, 0, &path);
    if (render < 0.0) return state.SkipWithError(("the render failed: " + std::to_string(int(-render))).c_str());
    if (!FirstMixIsRight(state, song, path, &checked, "mix")) return;
    unlink(path.c_str());
    state.SetIterationTime(render);
    renderMs.push_back(render * 1e3);
    soxMs.push_back(sox * 1e3);
    catMs.push_back(cat * 1e3);
    soxOverRender.push_back(sox / render);
    renderOverCat.push_back(render / cat);
  }
  state.counters["source_MB"] = double(song.SourceBytes()) / 1e6;
  ReportDistribution(state, "render_ms", renderMs);
  ReportDistribution(state, "sox_ms", soxMs);
  ReportDistribution(state, "cat_ms", catMs);
  ReportDistribution(state, "sox_over_render", soxOverRender);
  ReportDistribution(state, "render_over_cat", renderOverCat);
}
BENCHMARK(BM_RenderBesideSoxAndCat)
    ->ArgNames({"tracks", "bits"})
    ->ArgsProduct({{8, 31, 64}, {16, 24}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// ---- multi-core scaling ----

// The processor time of the whole process so far, in seconds: the render
// thread's and every core's.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A song of range(0) tracks at range(1) frames a packet on range(2) cores
// (0: every CPU the process may run on) at quality range(3), beside the
// same render with multi-core off in the same call: the speed-up, and the
// processor time the shared render took over the single one's. range(4):
// 1 when the mix file goes to the disk (its flush at the end included), 0
// when it goes to a folder in memory, so that both renders time their
// mixing alone and the disk's write-back, which no core count changes,
// does not hide what the cores change.
void BM_RenderMixCores(benchmark::State& state) {
  const auto tracks = int32_t(state.range(0));
  const auto blockFrames = int32_t(state.range(1));
  const auto cores = int32_t(state.range(2)) == 0 ? ProcessCpus() : int32_t(state.range(2));
  const auto quality = int32_t(state.range(3));
  const bool onDisk = state.range(4) != 0;
  RenderBenchSong song(tracks);
  if (!song.Ready()) return state.SkipWithError("the song could not be made");
  if (!song.MixInMemory(!onDisk)) return state.SkipWithError("the mix folder could not be made");
  if (RenderBenchSong::ReadAll(song.Sources(), nullptr) < 0.0) return state.SkipWithError("a source is unreadable");
  std::vector<double> speedUps;
  std::vector<double> cpuRatios;
  bool checked = false;
  // A render's time depends on the one before it (the page cache, the
  // disk's write-back of the last file): the two take turns at going first.
  bool sharedFirst = false;
  for (auto _ : state) {
    std::string path;
    double single = 0.0;
    double singleCpu = 0.0;
    const auto renderSingle = [&] {
      const double cpu = ProcessCpuSeconds();
      single = song.Render(blockFrames, quality, 0, &path);
      singleCpu = ProcessCpuSeconds() - cpu;
      unlink(path.c_str());
    };
    if (!sharedFirst) renderSingle();
    const double cpu = ProcessCpuSeconds();
    const double shared = song.Render(blockFrames, quality, cores, &path);
    const double sharedCpu = ProcessCpuSeconds() - cpu;
    if (sharedFirst) {
      const std::string sharedPath = path + ".shared";
      rename(path.c_str(), sharedPath.c_str());
      renderSingle();
      path = sharedPath;
    }
    sharedFirst = !sharedFirst;
    if (single < 0.0 || shared < 0.0)
      return state.SkipWithError(("the render failed: " + std::to_string(int(-std::min(single, shared)))).c_str());
    if (!FirstMixIsRight(state, song, path, &checked, "multi-core mix")) return;
    unlink(path.c_str());
    state.SetIterationTime(shared);
    speedUps.push_back(single / shared);
    cpuRatios.push_back(sharedCpu / singleCpu);
  }
  state.counters["cores"] = cores;
  ReportDistribution(state, "speed_up", speedUps);
  ReportDistribution(state, "cpu_over_single", cpuRatios);
}
// range(2): cores, 0 for every CPU of the process.
BENCHMARK(BM_RenderMixCores)
    ->ArgNames({"tracks", "packet", "cores", "quality", "disk"})
    ->ArgsProduct({{64}, {2048}, {1, 2, 4, 0}, {kRenderQualityFastest}, {1}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Where two cores start to beat one.
BENCHMARK(BM_RenderMixCores)
    ->Name("BM_RenderMixTwoCoresByPacket")
    ->ArgNames({"tracks", "packet", "cores", "quality", "disk"})
    ->ArgsProduct({{64}, {64, 128, 256, 512, 1024}, {2}, {kRenderQualityFastest}, {1}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Small and large songs and packets at Best quality, where multi-core off
// renders on the render thread alone: every CPU must never be slower.
BENCHMARK(BM_RenderMixCores)
    ->Name("BM_RenderMixCoresBest")
    ->ArgNames({"tracks", "packet", "cores", "quality", "disk"})
    ->ArgsProduct({{8, 64}, {256, 2048}, {0}, {kRenderQualityBest}, {1}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// The same songs with the mix in memory: the mixing alone, where a core
// count that is slower than one core shows without the disk's noise.
BENCHMARK(BM_RenderMixCores)
    ->Name("BM_RenderMixCoresMixingAlone")
    ->ArgNames({"tracks", "packet", "cores", "quality", "disk"})
    ->ArgsProduct({{1, 8, 64}, {256, 2048}, {2, 0}, {kRenderQualityFastest, kRenderQualityBest}, {0}})
    ->Iterations(kRepeats)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
