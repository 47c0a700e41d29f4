// The fixture song rendered to files: a render job set up as the render
// commands set it up, the engine started on the render driver over the
// edit range as a render pass starts it, and the files it wrote read back.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/devices/driver_record.h"
#include "audio/engine_start.h"
#include "audio/render/render_job.h"
#include "audio/graph/worker_threads.h"
#include "docs/document_save_state.h"
#include "midi/clock/tick_scheduler.h"
#include "model/outputs_table_records.h"
#include "model/selection.h"
#include "model/selection_range.h"
#include "model/track_names.h"
#include "platform/bytes.h"
#include "plugins/plugin_insert.h"
#include "plugins/plugin_instance.h"
#include "tests/audio/engine_song.h"
#include "tests/audio/engine_song_reference.h"
#include "tests/support/pascal_text.h"
#include "tests/support/test_env.h"

// A render file as read back: its header's format and its samples.
struct RenderedFile {
  bool read = false;
  OSType fileType = 0;
  OSType formatId = 0;  // CAF 'lpcm', or the AIFC compression type
  uint32_t formatFlags = 0;
  int32_t bits = 0;
  int32_t channels = 0;
  double rate = 0.0;
  std::vector<uint8_t> data;
  int64_t Frames() const { return bits > 0 && channels > 0 ? int64_t(data.size()) / (bits / 8 * channels) : 0; }
  // Sample `channel` of frame `frame` on the +-1.0 scale (big-endian
  // integers of 16 or 24 bits, or floats).
  double Sample(int64_t frame, int32_t channel) const {
    const uint8_t* at = data.data() + (frame * channels + channel) * (bits / 8);
    if (bits == 16) return int16_t(ReadBE16(at)) / 32768.0;
    if (bits == 24) return double(int32_t(uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8) >> 8) / 8388608.0;
    const uint32_t word = ReadBE32(at);
    float value;
    std::memcpy(&value, &word, 4);
    return value;
  }
};

// Read straight into the vector: every pass over a whole mix (a fill, a
// copy) is checked by the sanitizers byte range by byte range, and reading
// a mix back through a string and a copy cost more than rendering it.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) {
    const std::string bytes = ReadFileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), size);
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

inline bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// Reads a CAF or AIFF/AIFC file chunk by chunk as the formats lay it out:
// the headers alone, then the samples straight into the record. A render
// file is megabytes: a copy of the whole file first doubled the memory
// this sanitized process fills and the bytes it checks, for every file a
// test reads back.
inline RenderedFile ReadRenderedFile(const std::string& path) {
  RenderedFile f;
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return f;
  const std::streamoff fileSize = in.tellg();
  if (fileSize <= 0) return f;
  const size_t total = size_t(fileSize);
  // `count` bytes at `at` (fewer where the file ends first).
  const auto readAt = [&in](size_t at, size_t count) {
    std::vector<uint8_t> bytes(count);
    in.clear();
    in.seekg(std::streamoff(at));
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
    bytes.resize(size_t(in.gcount()));
    return bytes;
  };
  // The samples from `start` to `end` (clipped to the file) into the record.
  const auto readSamples = [&in, &f, total](size_t start, size_t end) {
    end = std::min(end, total);
    f.data.resize(end > start ? end - start : 0);
    in.clear();
    in.seekg(std::streamoff(start));
    in.read(reinterpret_cast<char*>(f.data.data()), std::streamsize(f.data.size()));
    f.data.resize(size_t(in.gcount()));
    f.read = true;
  };
  const std::vector<uint8_t> head = readAt(0, 12);
  if (head.size() < 12) return f;
  f.fileType = ReadBE32(head.data());
  if (f.fileType == FourCC("caff")) {
    for (size_t at = 8; at + 12 <= total;) {
      const std::vector<uint8_t> chunk = readAt(at, 12);
      if (chunk.size() < 12) return f;
      const uint32_t id = ReadBE32(&chunk[0]);
      const uint64_t size = (uint64_t(ReadBE32(&chunk[4])) << 32) | ReadBE32(&chunk[8]);
      const size_t body = at + 12;
      if (id == FourCC("desc")) {
        const std::vector<uint8_t> desc = readAt(body, 32);
        if (desc.size() < 32) return f;
        uint64_t rateBits = (uint64_t(ReadBE32(&desc[0])) << 32) | ReadBE32(&desc[4]);
        std::memcpy(&f.rate, &rateBits, 8);
        f.formatId = ReadBE32(&desc[8]);
        f.formatFlags = ReadBE32(&desc[12]);
        f.channels = int32_t(ReadBE32(&desc[24]));
        f.bits = int32_t(ReadBE32(&desc[28]));
      } else if (id == FourCC("data")) {
        const size_t start = body + 4;  // the edit count
        readSamples(start, size == UINT64_MAX ? total : size_t(body + size));
        return f;
      }
      // A size past the file's end would wrap the offset back onto this
      // chunk and walk it for ever.
      if (size > total - body) return f;
      at = body + size_t(size);
    }
    return f;
  }
  if (f.fileType != FourCC("FORM")) return f;
  f.fileType = ReadBE32(&head[8]);
  for (size_t at = 12; at + 8 <= total;) {
    const std::vector<uint8_t> chunk = readAt(at, 8);
    if (chunk.size() < 8) return f;
    const uint32_t id = ReadBE32(&chunk[0]);
    const uint32_t size = ReadBE32(&chunk[4]);
    const size_t body = at + 8;
    if (id == FourCC("COMM")) {
      const std::vector<uint8_t> comm = readAt(body, std::min<size_t>(size, 22));
      if (comm.size() < 18) return f;
      f.channels = int16_t(ReadBE16(&comm[0]));
      f.bits = int16_t(ReadBE16(&comm[6]));
      // 80-bit extended rate: exponent and the upper 32 bits of the mantissa.
      const int32_t exponent = int32_t(ReadBE16(&comm[8]) & 0x7FFF) - 16383;
      f.rate = std::ldexp(double(ReadBE32(&comm[10])), exponent - 31);
      f.formatId = size >= 22 && comm.size() >= 22 ? ReadBE32(&comm[18]) : FourCC("NONE");
    } else if (id == FourCC("SSND")) {
      const std::vector<uint8_t> offset = readAt(body, 4);
      if (offset.size() < 4) return f;
      readSamples(body + 8 + ReadBE32(offset.data()), body + size);
      return f;
    }
    at = body + size + (size & 1);
  }
  return f;
}

// Where the nodes of a render that runs until silence stop streaming.
constexpr int32_t kUntilSilenceEndTick = 0x3FFFFFFF;

class RenderSong : public EngineSong {
 protected:
  void SetUp() override {
    EngineSong::SetUp();
    if (HasFatalFailure()) return;
    // The render takes the master's level: one low enough that the mix of
    // every track never clips, so that 16-bit sums do not depend on the
    // order of the nodes. The reference is made for the scale it gives.
    int32_t volume = 127;
    while (volume > 0 && gFaderLawTable[size_t(volume)] > kUnityGain / 4) --volume;
    SetMasterVolume(volume, false);
    ASSERT_EQ(GetMasterOutputVolume(), volume);
    masterScale_ = gMasterVolumeScale.load();
    ASSERT_EQ(TbPathToFileSpec(folder_.c_str(), &gMediaFolderSpec), noErr);
    gSaveSpec = FileSpec{};
    SelectTrackRange(kTrackA, kTrackE);
    gMixUntilSilence = 0;
    gSilenceThreshold = 0.0008f;
    gSilenceSeconds = 0.15f;
  }

  void TearDown() override {
    gRenderJob = nullptr;
    gRenderTargets = nullptr;
    gRenderTargetCount = 0;
    gRenderDriver.flags = 0;
    gRenderDriver.sampleBits = 16;
    gRenderDriver.sampleRate = 44100.0f;
    gMixUntilSilence = 0;
    gMixCoreCount = 0;
    gMediaFolderSpec = FileSpec{};
    EngineSong::TearDown();
  }

  struct RenderSettings {
    int32_t mode = kRenderMix;
    int32_t bits = 16;
    int32_t blockFrames = 256;
    int32_t quality = kRenderQualityBest;
    int32_t startTick = 1;
    int32_t endTick = kFourBarsEnd;
    int32_t fileFlags = 0;  // kRenderFileAiff for an AIFF whatever the preference
    int32_t toTrack = -1;   // the track a mix goes to ("To Track"), -1 none
    bool wholeMix = false;  // the per-channel switch: node files take the whole block
    double rate = kDeviceRate;
  };

  // Renders the edit range as a render pass does and finishes the files;
  // the status of the whole. In the per-track modes each pass renders the
  // tracks it names (one pass of every selected track when none are given).
  OSErr Render(const RenderSettings& s, const std::vector<std::vector<int32_t>>& passes = {}) {
    gRenderDriver.flags |= kDriverHasOutputs;
    gRenderDriver.sampleBits = uint8_t(s.bits);
    gRenderDriver.sampleRate = float(s.rate);
    gRenderDriver.nodeList = nullptr;
    gRenderBlockFrames = s.blockFrames;
    gRenderQuality = s.quality;
    // One record for every render of a test, as the commands may get the
    // same block again: nothing of a finished job may outlive it.
    if (job_ == nullptr) job_ = std::make_unique<RenderJob>();
    ResetRenderJob(job_.get(), kRenderToFile, s.mode);
    job_->perChannelSwitch = s.wholeMix ? 1 : 0;
    gRenderJob = job_.get();
    const bool perTrack = s.mode == kRenderTrackFiles || s.mode == kRenderFreezeTracks;
    if (perTrack && passes.empty()) {
      for (int32_t t = 0; t < kEngineTrackCount; ++t)
        if (IsSelectionBitSet(&gTrackSelection, t)) job_->tracks[t].state = kRenderEntryToRender;
    }
    if (s.mode == kRenderOutputFiles) {
      targets_.assign(size_t(gMainOutputCount), RenderOutputTarget{});
      for (RenderOutputTarget& target : targets_) target.output.file = kNoNativeFile;
      gRenderTargets = targets_.data();
      gRenderTargetCount = gMainOutputCount;
    }
    OSErr status = noErr;
    const bool mixFile = !RenderModeWritesNodeFiles(s.mode) && s.mode != kRenderFaderPeak;
    if (mixFile) status = CreateRenderFile(&job_->mixFile, nullptr, s.fileFlags, -1, -1, RenderModeFreezes(s.mode));
    if (status != noErr) return status;
    SetRangeTicks(s.startTick, s.endTick);
    // The nodes play on past the range while the mix runs until silence.
    const PositionRecord start{s.startTick, 0, 0.0f};
    const PositionRecord end{gMixUntilSilence != 0 ? kUntilSilenceEndTick : s.endTick, 0, 0.0f};
    const int32_t engineMode = s.mode == kRenderOutputFiles ? kEngineModeRenderBusses : kEngineModePlay;
    if (passes.empty()) {
      status = StartAudioEngine(&start, &end, 0, &gRenderDriver, engineMode);
      if (job_->status != noErr) status = job_->status;
    }
    for (const std::vector<int32_t>& pass : passes) {
      for (int32_t t : pass) job_->tracks[t].state = kRenderEntryToRender;
      gRenderDriver.nodeList = nullptr;
      status = StartAudioEngine(&start, &end, 0, &gRenderDriver, engineMode);
      if (job_->status != noErr) status = job_->status;
      if (status != noErr) break;
    }
    if (mixFile) {
      mixPath_ = SpecPath(&job_->mixFile.spec);
      if (s.toTrack >= 0) SetCurrentTrackIndex(s.toTrack);
      status = FinishRenderFile(status, &job_->mixFile, gSelectionStartTick, s.toTrack >= 0, s.toTrack >= 0,
                                RenderModeFreezes(s.mode), false);
    } else if (s.mode != kRenderFaderPeak) {
      job_->status = status;
      const OSErr finished = FinishRenderFiles();
      if (status == noErr) status = finished;
    }
    return status;
  }

  // The master at unity: every gain after the nodes' faders is 1.
  void SetMasterAtUnity() {
    SetMasterVolume(127, false);
    ASSERT_EQ(gMasterVolumeScale.load(), 4096);
    masterScale_ = 4096;
  }

  // Takes every plug-in out of a channel's rack, closing each.
  static void EmptyRack(Handle data) {
    while (PluginInstance* head = data != 0 ? ChannelRackHead(data) : nullptr) {
      bool closed = false;
      SetChannelRackHead(data, RemoveNthPluginFromChain(head, 0, &closed, false));
    }
  }

  // The track's own file, rendered alone at 32-bit float in blocks of
  // `blockFrames` from the song's start to `endTick`; one array per side.
  std::vector<std::vector<float>> RenderOwnFile(int32_t track, int32_t blockFrames, int32_t endTick) {
    SetCurrentTrackIndex(track);
    SetCurrentTrackName(P("Rendered").data());
    SelectTrackRange(track, track);
    RenderSettings s;
    s.mode = kRenderTrackFiles;
    s.bits = 32;
    s.blockFrames = blockFrames;
    s.endTick = endTick;
    EXPECT_EQ(Render(s, {{track}}), noErr);
    const RenderedFile file = ReadRenderedFile(folder_ + "/Rendered.caf");
    EXPECT_TRUE(file.read);
    EXPECT_EQ(file.bits, 32);
    std::vector<std::vector<float>> out(2, std::vector<float>(size_t(file.Frames()), 0.0f));
    for (int64_t i = 0; i < file.Frames(); ++i)
      for (int32_t c = 0; c < 2; ++c) out[size_t(c)][size_t(i)] = float(file.Sample(i, c));
    return out;
  }

  // The sum of the captured pairs: what one file of the whole mix holds.
  static Stereo CapturedMix(int64_t frames) {
    Stereo mix(frames);
    for (int32_t p = 0; p < kCapturePairs; ++p) {
      for (int64_t i = 0; i < frames; ++i) {
        mix.left[size_t(i)] += CapturedSample(p, i, 0);
        mix.right[size_t(i)] += CapturedSample(p, i, 1);
      }
    }
    return mix;
  }

  // Plays the song through the capture device for `frames`.
  void CaptureSong(int32_t blockFrames, int32_t bits, int64_t frames) {
    InstallCapture(blockFrames, bits, false);
    PlayFromStart();
    ASSERT_EQ(gEngineError.load(), 0);
    ASSERT_NE(gCaptureDevice.ops.nodeList, nullptr);
    for (int64_t b = 0; b < frames / blockFrames + 64 && gCaptureDevice.capturedFrames.load() < frames; ++b)
      StepCaptureBlocks(1);
    ASSERT_GE(gCaptureDevice.capturedFrames.load(), frames);
    StopPlaying();
  }

  // The reference mix of every pair, on the +-1.0 scale; summed once per
  // master scale in a process, as its pairs are.
  const Stereo& ReferenceMix() const {
    static std::map<int32_t, Stereo> summed;
    const auto found = summed.find(masterScale_);
    if (found != summed.end()) return found->second;
    const FixtureReference& reference = FixtureReferenceFor(masterScale_);
    Stereo mix(kSongFrames);
    for (const Stereo& pair : reference.pairs) {
      for (int64_t i = 0; i < kSongFrames; ++i) {
        mix.left[size_t(i)] += pair.left[size_t(i)];
        mix.right[size_t(i)] += pair.right[size_t(i)];
      }
    }
    return summed.emplace(masterScale_, std::move(mix)).first->second;
  }

  // Track A and its aux return as the rules give them: what a mix of track
  // A alone holds.
  Stereo TrackAWithAuxReturn() const {
    const FixtureReference& reference = FixtureReferenceFor(masterScale_);
    Stereo mix(kSongFrames);
    for (int64_t i = 0; i < kSongFrames; ++i) {
      mix.left[size_t(i)] = reference.pairs[kTrackA].left[size_t(i)] + reference.pairs[kAuxPair].left[size_t(i)];
      mix.right[size_t(i)] = reference.pairs[kTrackA].right[size_t(i)] + reference.pairs[kAuxPair].right[size_t(i)];
    }
    return mix;
  }

  // The frames a render of `mix` until silence writes when its range ends
  // at frame `end`: blocks from the range's start (frame 0) on, up to the
  // first block past the end that closes 0.15 s of blocks at most 0.0008
  // loud; -1 when the song ends first.
  static int64_t UntilSilenceFrames(const Stereo& mix, int64_t end, int32_t blockFrames) {
    const int64_t needed = int64_t(kDeviceRate * 0.15f);
    int64_t silent = 0;
    for (int64_t p = 0; p + blockFrames <= kSongFrames; p += blockFrames) {
      if (p < end) continue;
      double peak = 0.0;
      for (int64_t i = p; i < p + blockFrames; ++i)
        peak = std::max({peak, std::fabs(mix.left[size_t(i)]), std::fabs(mix.right[size_t(i)])});
      silent = peak <= 0.0008 ? silent + blockFrames : 0;
      if (silent >= needed) return p + blockFrames;
    }
    return -1;
  }

  static std::string FirstDifference(const RenderedFile& file, const Stereo& want, int64_t frames, double tolerance) {
    return FirstDifferenceFrom(file, frames, tolerance,
                               [&want](int64_t i, int32_t c) { return (c == 0 ? want.left : want.right)[size_t(i)]; });
  }
  // The first sample of `file` further than `tolerance` from `want`'s.
  static std::string FirstDifference(const RenderedFile& file, const RenderedFile& want, int64_t frames,
                                     double tolerance) {
    return FirstDifferenceFrom(file, frames, tolerance, [&want](int64_t i, int32_t c) { return want.Sample(i, c); });
  }

  template <typename Wanted>
  static std::string FirstDifferenceFrom(const RenderedFile& file, int64_t frames, double tolerance, Wanted wanted) {
    for (int64_t i = 0; i < frames; ++i) {
      for (int32_t c = 0; c < 2; ++c) {
        const double g = file.Sample(i, c);
        const double w = wanted(i, c);
        if (std::fabs(g - w) > tolerance)
          return "frame " + std::to_string(i) + (c == 0 ? " left " : " right ") + std::to_string(g) + " wanted " +
                 std::to_string(w);
      }
    }
    return "";
  }

  int32_t masterScale_ = kMasterScale;
  std::unique_ptr<RenderJob> job_;
  std::vector<RenderOutputTarget> targets_;
  std::string mixPath_;
};
