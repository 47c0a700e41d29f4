// A track's stored region table and automation list from arbitrary bytes,
// played by a node: what the region-table checker lets through (as a song
// load would) is set up for a run and streamed half by half. Whatever the
// links, lengths and events say, the stream reads nothing outside the
// table, its file or its halves, ends or keeps going with a status, and
// hands every request back, in either direction, across a jump, and
// whether the node follows the transport's cycle or not.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_buffers.h"
#include "audio/streams/region_stream.h"
#include "audiofiles/sample_formats.h"
#include "fuzz/fuzz_files.h"
#include "fuzz/fuzz_target.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "model/region_table.h"
#include "platform/files.h"
#include "platform/layer.h"
#include "platform/memory.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

constexpr int32_t kSampleFileBytes = 1 << 16;
constexpr int32_t kMostRegions = 16;
constexpr int32_t kHalves = 12;

// One sample file for every run, open as the table's only entry.
NativeFile SampleFile() {
  static const NativeFile file = [] {
    TbLayerInit(0x47);
    const std::string path = MakeFuzzFolder("kestel_region_stream_fuzz_") + "/samples.raw";
    std::vector<uint8_t> bytes(kSampleFileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
    PutFile(path, bytes.data(), bytes.size());
    NativeFile opened = kNoNativeFile;
    NativeFileOpen(path.c_str(), FileAccess::Read, FileShare::Read, FileDisposition::OpenExisting, &opened);
    return opened;
  }();
  return file;
}

int32_t BlockFrames() { return 64; }

void FreeNodeBuffers(AudioChannelNode* node) {
  FreeNodeStreamBuffers(node);
  for (void*& buffer : node->outputBuffers) {
    FreeEngineBuffer(buffer);
    buffer = nullptr;
  }
  FreeEngineBuffer(node->preFaderCopy);
  node->preFaderCopy = nullptr;
}

}  // namespace

KESTEL_FUZZ_TARGET(region_stream_fuzz) {
  if (size < 4) return 0;
  const NativeFile file = SampleFile();
  Check(file != kNoNativeFile);
  static constexpr OSType kCodes[] = {kSampleSowt, kSampleTwos, kSampleIn24, kSampleRaw, kSampleFl32, kSampleIn32};
  const OSType code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  const int32_t engineBits = (data[1] & 1) != 0 ? 32 : 16;
  const bool preload = (data[1] & 2) != 0;
  const bool excluded = (data[1] & 4) != 0;
  // A jump half-way, to a place the upper bits pick (inside a counted
  // loop's span, past the end...).
  const bool jumps = (data[1] & 8) != 0;
  const int64_t jumpTarget = int64_t(data[1] >> 4) * 29;
  const int32_t count = data[2] % (kMostRegions + 1);
  const uint8_t tail = data[3];
  data += 4;
  size -= 4;
  const size_t tableBytes = std::min(size, size_t(count) * kRegionSize);

  // The table as a song load leaves it: checked, with no run-time handle
  // or preload flag taken from the stored bytes.
  if (CheckRegionRecords(data, int64_t(tableBytes), 1, RegionTableUse::kPlayback) != RegionFault::kNone) return 0;
  if (tableBytes == 0) return 0;
  const Handle table = TbHandleNew(int32_t(tableBytes));
  auto* regions = static_cast<AudioRegion*>(TbHandleLock(table));
  std::memcpy(regions, data, tableBytes);
  for (size_t i = 0; i < tableBytes / kRegionSize; ++i) {
    regions[i].flags &= uint16_t(~kRegionInMemory);
    regions[i].memoryBlock = 0;
    regions[i].pendingAlias = 0;
  }
  Handle automation = 0;
  if (size > tableBytes) {
    automation = TbHandleNew(int32_t(size - tableBytes));
    std::memcpy(TbHandleDeref(automation), data + tableBytes, size - tableBytes);
  }

  gAudioFiles = TbHandleNewZeroed(kAudioFileEntrySize);
  gAudioFileCount = 1;
  AudioFileEntryAt(0)->file = file;
  ResetReadRequests();

  AudioChannelData channel{};
  channel.sampleRate = (tail & 1) != 0 ? 44100.0f : 48000.0f;
  channel.format.code = code;
  channel.format.channels = int16_t(regions[0].channels);
  channel.format.bits = int16_t(regions[0].bits);
  channel.regions = table;
  channel.automation = automation;
  AudioDriverOps driver{};
  driver.sampleRate = 48000.0f;
  driver.sampleBits = uint8_t(engineBits);
  driver.GetBlockFrames = BlockFrames;

  auto node = std::make_unique<AudioChannelNode>();
  node->channelData = &channel;
  node->outputIndex = -1;
  node->automationList = GetTrackAudioStream(&channel);
  node->backward = (tail & 4) != 0 ? 1 : 0;
  const int32_t savedBufferBytes = gPlaybackBufferBytes;
  gPlaybackBufferBytes = 512 << (tail >> 5);
  const PositionRecord start{1 + (tail >> 3), 0, 0.0f};
  const OSErr status = InitNodeStream(&start, node.get(), &driver, node->backward ? 4 : 0, start.tick, 100000, preload);
  gPlaybackBufferBytes = savedBufferBytes;
  if (status == noErr) {
    // A transport cycle somewhere over the table, as the cue locators give it.
    if ((tail & 2) != 0) {
      node->loopStart = int64_t(tail >> 3) * 37;
      node->cycleLength = 1 + int64_t(tail) * 3;
    }
    node->cycleExcluded = excluded ? 1 : 0;
    for (int32_t n = 0; n < kHalves && node->finished.load() == 0; ++n) {
      if (jumps && n == kHalves / 2) SeekRegionStream(node.get(), table, jumpTarget, 0);
      FetchStream(node.get(), n & 1, nullptr);
      Check(ReadRequestsInUse() == 0);
      Check(node->backwardLoopEndPlus1 >= 0 && node->backwardLoopEndPlus1 <= int32_t(tableBytes / kRegionSize));
    }
  }

  FreeNodeBuffers(node.get());
  ReleaseNodeReader(node.get(), true);
  ReleaseRegionMemory(&channel, table);
  TbHandleDispose(table);
  if (automation != 0) TbHandleDispose(automation);
  TbHandleDispose(gAudioFiles);
  gAudioFiles = 0;
  gAudioFileCount = 0;
  TakeEngineError();
  ClearTransportRequestBits(kTransportStop);
  return 0;
}
