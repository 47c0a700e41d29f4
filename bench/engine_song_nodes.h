// The audio engine's benchmark song: plain stereo tracks streaming from one
// file through the engine's own graph on the stepped capture device, and
// track nodes beyond one section for runs of more tracks than a section
// holds. Shared by the benchmarks that render such a song.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "audio/devices/audio_drivers.h"
#include "audio/graph/block_processing.h"
#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/graph/engine_graph.h"
#include "audio/engine_start.h"
#include "audio/graph/graph_builders.h"
#include "audio/devices/latency_preroll.h"
#include "audio/streams/region_stream.h"
#include "audio/wiring.h"
#include "audiofiles/audio_file_entries.h"
#include "audiofiles/audio_file_readers.h"
#include "audiofiles/audio_headers.h"
#include "audiofiles/sample_formats.h"
#include "bench/bench_state.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/output_channel.h"
#include "model/outputs_table_records.h"
#include "model/section.h"
#include "model/section_flags.h"
#include "model/track_outputs_audio.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "tests/audio/audio_track_setup.h"
#include "tests/audio/capture_driver.h"
#include "tests/support/song_support.h"

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Lets the disk worker finish what the last block posted; false after a
// second without progress.
inline bool WaitForDiskWorker() {
  const auto start = Clock::now();
  while (!DiskWorkerCaughtUp()) {
    if (SecondsSince(start) > 1.0) return false;
    std::this_thread::yield();
  }
  return true;
}

// A song of `tracks` stereo 24-bit tracks over one file, each on an output
// of its own (the first `pairs` of the capture device's pairs shared round
// the tracks), played by the capture device in steps. Slices > 0 cuts every track's table into
// that many pairs of a short region and a gap, their samples held in
// memory when slicesInMemory.
class StreamingSong {
 public:
  StreamingSong(const std::string& name, int32_t tracks, double rate, double seconds, int32_t slices = 0,
             bool slicesInMemory = false, int32_t pairs = kCapturePairs)
      : folder_(name),
        tracks_(tracks),
        pairs_(pairs),
        rate_(rate),
        frames_(int64_t(seconds * rate)),
        inMemory_(slicesInMemory) {
    if (!TbLayerStarted()) TbLayerInit(0x47);
    gDocClocksPerQuarter = 384;
    gConductorState = ConductorState{};
    gConductorState.tempo = 1200;
    InitTimeBase();
    if (ResizeSectionArray(32) != noErr) return;
    const Handle section = TbHandleNewZeroed(kSectionHeaderSize + tracks * kTrackRecordSize);
    if (section == 0) return;
    gSectionHandles[0] = section;
    SelectSectionByIndex(0);
    RelockCurrentSection();
    gCurrentSection->trackCount = uint16_t(tracks);
    gCurrentSection->defaultTempo = 1200;
    // 120 BPM at 384 per quarter: 768 ticks a second.
    endTick_ = int32_t(seconds * 768.0) + 1;
    gCurrentSection->sectionLength = endTick_;
    if (CreateConductorList() != noErr) return;
    MakeOutputs();
    if (!WriteFile()) return;
    Track* t = SectionFirstTrack(gCurrentSection);
    for (int32_t i = 0; i < tracks; ++i, t = NextTrackRecord(t)) {
      t->recordSize = kTrackRecordSize;
      t->number = uint8_t(i);
      gTrackNumberMap[i] = uint8_t(i);
      const Handle table = RegionTable(slices);
      if (table == 0 || GiveTrackAudioData(t, i, uint8_t(i % pairs_), endTick_, file_, table) == 0) return;
    }
    SetCurrentTrackIndex(0);
    WireAudioEngine();
    ready_ = true;
  }

  ~StreamingSong() {
    StopAudioEngine(kStopRelease, false);
    RemoveTestAudioDriver();
    // The song's section stays current from its making to here.
    if (ready_) {
      for (int32_t i = 0; i < tracks_; ++i) {
        SetCurrentTrackIndex(i);
        auto* channel = static_cast<AudioChannelData*>(TbHandleDeref(gCurrentTrack->audioData));
        ReleaseRegionMemory(channel, channel->regions);
        ReleaseTrackAudioData();
      }
    }
    DisposeEverySection();
    DisposeHandleAndClear(&gOutputsHandle);
    TakeOutputsPointer();
    if (AudioFileEntry* entry = AudioFileEntryAt(0); entry != nullptr && entry->file != kNoNativeFile) {
      NativeFileClose(entry->file);
    }
    DisposeHandleAndClear(&gAudioFiles);
    gAudioFileCount = 0;
  }

  bool Ready() const { return ready_; }
  int64_t Frames() const { return frames_; }
  const std::string& FilePath() const { return path_; }
  int64_t DataOffset() const { return file_.dataOffset; }

  // Starts the song at `seconds` into it on a stepped capture device.
  OSErr Start(int32_t blockFrames, int32_t engineBits, double seconds = 0.0) {
    InstallTestAudioDriver(MakeCaptureDevice(blockFrames, float(rate_), engineBits, false, 0.0));
    const PositionRecord start{int32_t(seconds * 768.0) + 1, 0, 0.0f};
    const PositionRecord end{endTick_, 0, 0.0f};
    const OSErr status = StartAudioEngine(&start, &end, 0, nullptr, kEngineModePlay);
    gCaptureDevice.ops.StartDevice();
    return status;
  }

  // Reads the disk worker ran for the nodes so far.
  static int64_t Fills() {
    int64_t n = 0;
    for (AudioChannelNode* node = gCaptureDevice.ops.nodeList; node != nullptr; node = node->next) {
      n += node->fills.completed[0].load() + node->fills.completed[1].load();
    }
    return n;
  }

 private:
  void MakeOutputs() {
    const int32_t records = tracks_ + 1;
    gOutputsHandle = TbHandleNewZeroed(records * kOutputChannelSize);
    auto* outputs = static_cast<OutputChannel*>(TbHandleDeref(gOutputsHandle));
    for (int32_t i = 0; i < records; ++i) {
      SetCaptureOutput(&outputs[i], uint8_t(i % pairs_));
      outputs[i].startProgram = kNoProgram;
    }
    TakeOutputsPointer();
    RecountOutputs();
  }

  // One stereo 24-bit AIFF of a ramp, long enough for the song.
  bool WriteFile() {
    path_ = folder_.Path() + "/tracks.aif";
    std::vector<uint8_t> samples(size_t(frames_) * 6);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7);
    return WriteTrackAudioFile(path_, kFileTypeAiff, 2, rate_, 24, kSampleIn24, samples, &file_) == noErr;
  }

  // The whole file as one region, or slices of 48 frames each followed by
  // a gap of 48.
  Handle RegionTable(int32_t slices) const {
    if (slices == 0) return MakeRegionTable(file_, {{file_.index, 0, frames_}});
    constexpr int64_t kSliceFrames = 48;
    std::vector<RegionSpec> specs;
    for (int32_t i = 0; i < slices; ++i) {
      const int64_t start = int64_t(i) * 2 * kSliceFrames % (frames_ - kSliceFrames + 1);
      specs.push_back({file_.index, start, kSliceFrames, 0, 0, inMemory_});
      specs.push_back({-1, 0, kSliceFrames});
    }
    return MakeRegionTable(file_, specs);
  }

  ScratchFolder folder_;
  int32_t tracks_;
  int32_t pairs_;
  double rate_;
  int64_t frames_;
  int32_t endTick_ = 1;
  std::string path_;
  bool inMemory_;
  FixtureFile file_{};
  bool ready_ = false;
};


// Track nodes beyond the one section a run plays: each batch is the
// section's track nodes built once more by BuildTrackNodes (into the node
// table's first entries, which are put back afterwards), their streams
// started as StartAudioEngine starts them and pre-rolled, one block after
// the batch before. They hang behind the engine's
// own nodes on the capture device's list, so the clock node stays first,
// and are released before the engine stops.
class ExtraTrackNodes {
 public:
  ~ExtraTrackNodes() { Release(); }

  OSErr Add(int32_t batches) {
    OSErr status = noErr;
    for (int32_t b = 0; b < batches && status == noErr; ++b) {
      // Nodes started together switch halves in the same block for good,
      // and more refills posted in one block than the disk worker's ring
      // holds (kDiskWorkerRingSize) are error 100, however fast the disk:
      // a block is rendered between batches, so that each batch switches
      // in a block of its own.
      if (!WaitForDiskWorker()) break;
      RenderCaptureBlock();
      status = AddBatch();
      // A stream's start posts the reads of its halves: a batch's reads
      // are let through before the next batch posts its own.
      if (!WaitForDiskWorker()) break;
    }
    return status;
  }

  // Only while no block renders and the disk worker has caught up.
  void Release() {
    if (engineTail_ != nullptr) engineTail_->next = nullptr;
    engineTail_ = nullptr;
    for (AudioChannelNode* node : nodes_) {
      ReleaseChannelNode(node, kStopRelease, false);
      delete node;
    }
    nodes_.clear();
  }

  int32_t Count() const { return int32_t(nodes_.size()); }

 private:
  OSErr AddBatch() {
    if (gCaptureDevice.ops.nodeList == nullptr) return kErrParam;
    const int32_t engineCount = gTrackNodeCount;
    const std::vector<AudioChannelNode*> engineNodes(gTrackNodes, gTrackNodes + engineCount);
    AudioChannelNode* const engineHead = gCaptureDevice.ops.nodeList;
    std::fill(gTrackNodes, gTrackNodes + engineCount, nullptr);
    gTrackNodeCount = 0;
    OSErr status = BuildTrackNodes(gCurrentSectionHandle);
    const PositionRecord& start = gEngineRun.start;
    const size_t first = nodes_.size();
    for (int32_t i = 0; i < gTrackNodeCount; ++i) {
      AudioChannelNode* node = gTrackNodes[i];
      nodes_.push_back(node);
      if (status != noErr) continue;
      AttachRegionsToNode(node, node->section);
      SelectNodeTrack(node);
      status = InitNodeStream(&start, node, node->driver, gEngineRun.mode, start.tick, gEngineRun.end.tick, false);
      // The two blocks that the device's pre-roll renders of the nodes it
      // finds in the node table.
      if (status == noErr) status = PrimeNodeRack(node);
      if (status == noErr) PrerollNodeRack(node, node->framesPerBlock);
    }
    std::copy(engineNodes.begin(), engineNodes.end(), gTrackNodes);
    gTrackNodeCount = engineCount;
    SetCurrentTrackIndex(0);
    // Behind the list's last node, so that the clock node stays first.
    gCaptureDevice.ops.nodeList = engineHead;
    if (engineTail_ == nullptr) {
      engineTail_ = engineHead;
      while (engineTail_ != nullptr && engineTail_->next != nullptr) engineTail_ = engineTail_->next;
    }
    AudioChannelNode* previous = first > 0 ? nodes_[first - 1] : engineTail_;
    for (size_t i = first; i < nodes_.size(); ++i) {
      previous->next = nodes_[i];
      previous = nodes_[i];
    }
    previous->next = nullptr;
    return status;
  }

  std::vector<AudioChannelNode*> nodes_;
  AudioChannelNode* engineTail_ = nullptr;
};
