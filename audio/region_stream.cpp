// The walk of a node's region table that fills one stream-buffer half at a
// time. The table comes from a stored song (through the playback copy that
// cuts its loops), so every step is checked against the table's ends and a
// walk that gets nowhere is cut off: a damaged table ends the node's stream
// with a status instead of reading outside the table or spinning.
#include "audio/region_stream.h"

#include <algorithm>
#include <cstring>

#include "audio/channel_node.h"
#include "audio/disk_read_request.h"
#include "audio/worker_threads.h"
#include "audiofiles/audio_positions.h"
#include "docs/automation_list.h"
#include "midi/clock/transport_state.h"
#include "model/audio_records.h"
#include "platform/memory.h"

namespace {

struct RegionView {
  AudioRegion* first = nullptr;
  int32_t count = 0;
};

RegionView ViewRegions(Handle table) {
  RegionView view;
  int32_t bytes = 0;
  view.first = static_cast<AudioRegion*>(table != 0 ? TbHandleDerefSized(table, &bytes) : nullptr);
  view.count = view.first != nullptr ? bytes / kRegionSize : 0;
  return view;
}

// The index of the node's current region in the table, -1 when it points
// elsewhere.
int32_t CurrentIndex(const AudioChannelNode* node, const RegionView& view) {
  if (node->currentRegion == nullptr || view.first == nullptr) return -1;
  const ptrdiff_t index = node->currentRegion - view.first;
  return index >= 0 && index < view.count ? int32_t(index) : -1;
}

bool PlaysZeros(const AudioRegion& region) { return (region.flags & (kRegionGap | kRegionSilenced)) != 0; }

int64_t RegionBytes(const AudioRegion& region) { return int64_t(region.length) * region.bytesPerFrame; }

// Points the node at the start of record `index` (a part of it when
// `framesIn` is not 0) and takes its file for the reads.
void EnterRegion(AudioChannelNode* node, AudioRegion* region, int64_t framesIn) {
  SetNodeRegion(node, region);
  const int64_t into = framesIn * region->bytesPerFrame;
  node->regionBytesLeft = RegionBytes(*region) - into;
  node->fillPosition = PlaysZeros(*region) ? into : int64_t(region->byteOffset) + into;
  if (!PlaysZeros(*region)) {
    const AudioFileEntry* entry = AudioFileEntryAt(region->fileIndex);
    node->request.file = entry != nullptr ? entry->file : kNoNativeFile;
  }
}

// The node renders nothing more in this run.
void EndNodeStream(AudioChannelNode* node) {
  node->finished.store(1);
  node->skipThisBlock = 1;
  node->subBlockCountdown = 0;
  node->peakLeft.store(0);
  node->peakRight.store(0);
}

// A table that leads the walk outside itself or round in circles: the
// node's stream ends and the status stays for the release to report.
int32_t EndDamagedStream(AudioChannelNode* node) {
  node->readerStatus = kErrParam;
  EndNodeStream(node);
  return 1;
}

// The embedded request when it is free, else one from the pool.
DiskReadRequest* TakeRequest(AudioChannelNode* node) {
  if (RequestState(&node->request) == noErr) {
    SetRequestState(&node->request, kRequestTaken);
    return &node->request;
  }
  return AllocReadRequest();
}

void AimRequest(DiskReadRequest* request, AudioChannelNode* node, void* buffer, int64_t offset) {
  request->file = node->request.file;
  request->buffer = buffer;
  request->owner = node;
  request->offsetHigh = int32_t(uint64_t(offset) >> 32);
  request->offset = uint32_t(uint64_t(offset));
}

// Where the walk goes after record `index` is used up: the next record,
// a step back, or the first record of a counted loop. -1 when the table
// ends; -2 when a link leaves the table.
int32_t NextRegionIndex(AudioChannelNode* node, const RegionView& view, int32_t index) {
  AudioRegion& region = view.first[index];
  const bool transportLoop = node->cycleLength > 0;
  if (region.loopCount > 0 && region.loopJump <= 0) {
    bool again = transportLoop;
    if (!again) {
      if (node->loopCounter <= 0) node->loopCounter = int16_t(std::min<int32_t>(region.loopCount, INT16_MAX));
      node->loopCounter -= 1;
      again = node->loopCounter > 0;
    }
    if (again) return int64_t(index) + region.loopJump >= 0 ? index + region.loopJump : -2;
  }
  if (region.step <= 0) {
    const int64_t back = int64_t(index) + region.step;
    return back >= 0 && back < view.count ? int32_t(back) : -2;
  }
  if ((region.flags & kRegionLast) != 0) return -1;
  return index + 1 < view.count ? index + 1 : -1;
}

// The start of every fill: a read error the node's own request holds ends
// the node (1); without a request the read counts as failed, for the block
// processing to retry (0). Otherwise *request is the first request of the
// fill, and the half's start position is moved on.
int32_t BeginHalfFill(AudioChannelNode* node, int32_t half, int32_t frames, DiskReadRequest** request) {
  const OSErr held = RequestState(&node->request);
  if (held < 0) {
    PostEngineError(held);
    EndNodeStream(node);
    return 1;
  }
  *request = TakeRequest(node);
  if (*request == nullptr) {
    node->readFailed.store(1);
    return 0;
  }
  node->conversion.halfHasData[half] = 0;
  if (node->hasRegions) {
    WrapFillPosition(node, half, frames);
    node->halfRegionPositionCopy[half] = node->halfRegionPosition[half];
  }
  return 0;
}

}  // namespace

void SetNodeRegion(AudioChannelNode* node, AudioRegion* region) {
  node->currentRegion = region;
  // A node that plays an instrument's output leaves its regions unplayed.
  node->hasRegions = region != nullptr && node->rackChainHead == nullptr ? 1 : 0;
}

int32_t SeekRegionStream(AudioChannelNode* node, Handle regionTable, int64_t position, int32_t latencyBlocks) {
  position = std::max<int64_t>(0, position - int64_t(latencyBlocks) * node->framesPerBlock);
  // The node's position counts frames at the node's rate, the table frames
  // at the file's.
  const AudioChannelData* data = node->channelData;
  const double fileRate = data != nullptr ? double(data->sampleRate) : 0.0;
  if (fileRate > 0.0 && node->rate > 0.0 && fileRate != node->rate) {
    position = int64_t(double(position) * fileRate / node->rate + 0.5);
  }
  const RegionView view = ViewRegions(regionTable);
  int64_t start = 0;
  int64_t end = 0;
  int32_t index = FindSegmentAtPosition(&start, &end, position, regionTable);
  if (index < 0) {
    if (view.count == 0) {
      SetNodeRegion(node, nullptr);
      node->regionBytesLeft = 0;
      return 1;
    }
    AudioRegion& last = view.first[view.count - 1];
    // A transport loop runs on past material that ends in an empty region.
    if (node->cycleLength > 0 && (PlaysZeros(last) || last.length == 0)) return 0;
    last.flags |= kRegionLast;
    SetNodeRegion(node, &last);
    node->regionBytesLeft = 0;
    return 1;
  }
  int64_t framesIn = position - start;
  while (view.first[index].length == 0 && index + 1 < view.count) {
    ++index;
    framesIn = 0;
  }
  AudioRegion* region = &view.first[index];
  EnterRegion(node, region, framesIn);
  if (node->backward) {
    node->regionBytesLeft = framesIn * region->bytesPerFrame;
  }
  return 0;
}

void WrapFillPosition(AudioChannelNode* node, int32_t half, int32_t frames) {
  int64_t position = node->halfRegionPosition[half ^ 1] + frames;
  if (node->cycleLength > 0) {
    node->framesPlayed += frames;
    if (position >= node->loopStart + node->cycleLength) {
      position = (position - node->loopStart) % node->cycleLength + node->loopStart;
    }
  } else if (node->loopOn && node->loopLength > 0) {
    position %= node->loopLength;
  }
  node->halfRegionPosition[half] = position;
}

int32_t FetchStreamBlock(AudioChannelNode* node, int32_t half, WorkerNode* diskWorker, WorkerNode* serviceWorker) {
  half &= 1;
  DiskReadRequest* request = nullptr;
  if (const int32_t result = BeginHalfFill(node, half, node->halfFrames, &request); request == nullptr) return result;
  auto* destination = static_cast<uint8_t*>(node->streamBuffers[half]);
  uint8_t* hasData = &node->conversion.halfHasData[half];
  const int64_t halfBytes = node->halfBytes;

  int64_t used = 0;
  if (node->leadInBytes > 0 && node->hasRegions) {
    const int64_t silence = std::min(node->leadInBytes, halfBytes);
    std::memset(destination, 0, size_t(silence));
    node->leadInBytes -= silence;
    used = silence;
    if (used == halfBytes) {
      FreeReadRequest(request);
      return 0;
    }
  }
  if (node->fadeState >= 9 && node->fadeState <= 11) {
    SeekRegionStream(node, node->regionTable, node->playPosition, 0);
    node->fadeState = node->fadeState == 11 ? 0 : uint8_t(node->fadeState + 1);
  }

  const RegionView view = ViewRegions(node->regionTable);
  int32_t index = node->hasRegions ? CurrentIndex(node, view) : -1;
  bool readAny = false;
  bool damaged = node->hasRegions && index < 0;
  // Records passed without a byte taken from them; a walk that passes more
  // than the table could lead it through on its own goes round in circles.
  int32_t idleSteps = 0;
  const int32_t idleLimit = 4 * view.count + 16;
  while (index >= 0 && used < halfBytes) {
    AudioRegion* region = &view.first[index];
    if (region->bytesPerFrame == 0) {
      damaged = true;
      break;
    }
    if (node->regionBytesLeft > 0) {
      const int64_t part = std::min(node->regionBytesLeft, halfBytes - used);
      if (request == nullptr) request = AllocReadRequest();
      if (request == nullptr) {
        node->readFailed.store(1);
        break;
      }
      AimRequest(request, node, destination + used, node->fillPosition);
      SubmitRegionRead(region, request, int32_t(part), hasData, half, diskWorker, &node->fills);
      request = nullptr;
      node->fillPosition += part;
      node->regionBytesLeft -= part;
      used += part;
      readAny = true;
      idleSteps = 0;
      if (node->regionBytesLeft > 0) break;
    } else if (++idleSteps > idleLimit) {
      damaged = true;
      break;
    }
    const int32_t next = NextRegionIndex(node, view, index);
    if (next == -2) {
      damaged = true;
      break;
    }
    if (next < 0) {
      SetNodeRegion(node, nullptr);
      node->regionBytesLeft = 0;
      break;
    }
    index = next;
    EnterRegion(node, &view.first[index], 0);
  }
  if (request != nullptr) FreeReadRequest(request);
  if (used < halfBytes) std::memset(destination + used, 0, size_t(halfBytes - used));
  if (damaged) return EndDamagedStream(node);
  if (!readAny && node->inputRecord == nullptr && node->leadInBytes == 0 && used == 0) {
    EndNodeStream(node);
    return 1;
  }
  if (node->bufferService != nullptr) {
    node->fills.servicePending[half].store(1);
    RequestBufferService(node, &node->fills, half, serviceWorker != nullptr ? serviceWorker : diskWorker);
  }
  return 0;
}

namespace {
// Without a running disk worker the reads run on the calling thread.
WorkerNode* RunningDiskWorker() { return gDiskWorker.threadId.load() != 0 ? &gDiskWorker : nullptr; }
}  // namespace

int32_t FetchStreamBlockBackward(AudioChannelNode* node, int32_t half) {
  half &= 1;
  DiskReadRequest* request = nullptr;
  if (const int32_t result = BeginHalfFill(node, half, -node->halfFrames, &request); request == nullptr) return result;
  auto* destination = static_cast<uint8_t*>(node->streamBuffers[half]);
  uint8_t* hasData = &node->conversion.halfHasData[half];
  const int64_t halfBytes = node->halfBytes;

  // The half fills from its end towards its start, region by region
  // towards the table's first record.
  const RegionView view = ViewRegions(node->regionTable);
  int32_t index = node->hasRegions ? CurrentIndex(node, view) : -1;
  bool damaged = node->hasRegions && index < 0;
  int64_t room = halfBytes;
  while (index >= 0 && room > 0) {
    AudioRegion* region = &view.first[index];
    if (region->bytesPerFrame == 0) {
      damaged = true;
      break;
    }
    if (node->regionBytesLeft > 0) {
      const int64_t part = std::min(node->regionBytesLeft, room);
      if (request == nullptr) request = AllocReadRequest();
      if (request == nullptr) {
        node->readFailed.store(1);
        break;
      }
      room -= part;
      node->fillPosition -= part;
      node->regionBytesLeft -= part;
      AimRequest(request, node, destination + room, node->fillPosition);
      SubmitRegionRead(region, request, int32_t(part), hasData, half, RunningDiskWorker(), &node->fills);
      request = nullptr;
      if (node->regionBytesLeft > 0) break;
    }
    if (--index < 0) {
      SetNodeRegion(node, nullptr);
      break;
    }
    AudioRegion* previous = &view.first[index];
    EnterRegion(node, previous, int64_t(previous->length));
    node->regionBytesLeft = RegionBytes(*previous);
  }
  if (request != nullptr) FreeReadRequest(request);
  if (room > 0) std::memset(destination, 0, size_t(room));
  if (damaged) return EndDamagedStream(node);
  if (room == halfBytes && node->inputRecord == nullptr) {
    EndNodeStream(node);
    return 1;
  }
  if (node->bufferService != nullptr) {
    node->fills.servicePending[half].store(1);
    RequestBufferService(node, &node->fills, half, RunningDiskWorker());
  }
  return 0;
}

int32_t FetchStream(AudioChannelNode* node, int32_t half, WorkerNode* serviceWorker) {
  if (node->backward) return FetchStreamBlockBackward(node, half);
  return FetchStreamBlock(node, half, RunningDiskWorker(), serviceWorker);
}

Handle GetTrackAudioStream(AudioChannelData* channelData) {
  if (channelData == nullptr) return 0;
  const Handle list = channelData->automation;
  int32_t bytes = 0;
  const auto* first = static_cast<const AutomationEvent*>(list != 0 ? TbHandleDerefSized(list, &bytes) : nullptr);
  const bool holdsEvent = first != nullptr && bytes >= kAutomationEventSize && first->time < kAutomationScanLimit;
  return holdsEvent ? list : 0;
}

// The preloaded regions carry their own flag, so the table itself tells
// which blocks to free; the channel data (a stored record) keeps no mark.
void ReleaseRegionMemory(AudioChannelData*, Handle table) {
  const RegionView view = ViewRegions(table);
  for (int32_t i = 0; i < view.count; ++i) {
    AudioRegion& region = view.first[i];
    if ((region.flags & kRegionInMemory) == 0) continue;
    region.flags &= uint16_t(~kRegionInMemory);
    if (region.memoryBlock != 0) TbHandleDispose(region.memoryBlock);
    region.memoryBlock = 0;
  }
}
