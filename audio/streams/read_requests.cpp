// The pool of disk read requests.
#include <atomic>
#include <cstring>

#include "audio/streams/disk_read_request.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/region_reading.h"
#include "docs/file_layer.h"
#include "model/audio_records.h"
#include "platform/memory.h"

DiskReadRequest gReadRequests[kReadRequestCount];
int32_t gReadRequestIndex = 0;
CriticalSection gAudioEngineCritSec;

namespace {
// Made before main runs, so no poster ever meets a section being set up.
struct EngineSectionSetUp {
  EngineSectionSetUp() { CriticalSectionInit(&gAudioEngineCritSec, kPostingSpinCount); }
  ~EngineSectionSetUp() { CriticalSectionDelete(&gAudioEngineCritSec); }
} gEngineSectionSetUp;

// Written only inside the engine's section; atomic because ReadRequestsPeak reads it without
// entering.
std::atomic<int32_t> gReadRequestsPeak{0};
}  // namespace

// Takes no lock, so outside the section the result is only a momentary count: requests may
// complete while the loop runs.
int32_t ReadRequestsInUse() {
  int32_t taken = 0;
  for (const DiskReadRequest& request : gReadRequests) taken += RequestState(&request) >= kRequestTaken ? 1 : 0;
  return taken;
}

int32_t ReadRequestsPeak() { return gReadRequestsPeak.load(std::memory_order_relaxed); }

DiskReadRequest* AllocReadRequest() {
  DiskReadRequest* found = nullptr;
  CriticalSectionEnter(&gAudioEngineCritSec);
  for (int32_t step = 1; step <= kReadRequestCount; ++step) {
    // Starts just past the last one taken, so after 47 comes (47 + 1) % 48 = 0. The 48th step
    // comes back to the last one taken, which is thus tried last.
    const int32_t index = (gReadRequestIndex + step) % kReadRequestCount;
    DiskReadRequest* request = &gReadRequests[index];
    if (RequestState(request) < kRequestTaken) {
      // A request comes without the owner of its last read: that node may
      // be gone, and a read taken for no node counts no fill.
      request->owner = nullptr;
      // Marked inside the section, so two threads searching at once cannot get the same request.
      SetRequestState(request, kRequestTaken);
      gReadRequestIndex = index;
      found = request;
      break;
    }
  }
  if (found != nullptr) {
    const int32_t taken = ReadRequestsInUse();
    if (taken > gReadRequestsPeak.load(std::memory_order_relaxed)) {
      gReadRequestsPeak.store(taken, std::memory_order_relaxed);
    }
  }
  CriticalSectionLeave(&gAudioEngineCritSec);
  return found;
}

// Overwrites the status, so a caller that needs it must read it first. Only the state is touched,
// so this also serves the request embedded in a node, which is not part of the pool.
void FreeReadRequest(DiskReadRequest* request) { SetRequestState(request, noErr); }

// Frees requests whatever their state, so no read may still be queued or running: its request
// could be taken again while the worker uses it.
void ResetReadRequests() {
  CriticalSectionEnter(&gAudioEngineCritSec);
  for (DiskReadRequest& request : gReadRequests) {
    SetRequestState(&request, noErr);
    request.positionMode = kPositionFromStartUncached;
  }
  gReadRequestsPeak.store(0, std::memory_order_relaxed);
  CriticalSectionLeave(&gAudioEngineCritSec);
}

OSErr RunReadRequest(DiskReadRequest* request) {
  const int64_t offset = RequestOffset(request);
  int32_t count = request->byteCount;
  const OSErr status = ReadFileAtLocked(request->file, offset, &count, request->buffer);
  request->bytesRead = count;
  // Set last, because a status below kRequestTaken lets another thread take the request at once.
  // The byte count must be stored by then, and the status is returned from the local copy.
  SetRequestState(request, status);
  return status;
}

namespace {
// The region's memory block from the request's file offset on; the block
// comes from a stored song's region, so the range is checked.
OSErr CopyFromMemoryBlock(const AudioRegion* region, const DiskReadRequest* request, int32_t bytes) {
  int32_t blockSize = 0;
  const auto* block = static_cast<const uint8_t*>(TbHandleDerefSized(region->memoryBlock, &blockSize));
  // A region starting at file byte 1000 and a request at 1400 give 400 in the block; 200 bytes
  // then just fit a block of 600. The sum is 64-bit, so it cannot wrap past the check.
  const int64_t from = RequestOffset(request) - int64_t(region->byteOffset);
  if (block == nullptr || from < 0 || from + bytes > blockSize) {
    std::memset(request->buffer, 0, size_t(bytes));
    return kErrParam;
  }
  std::memcpy(request->buffer, block + from, size_t(bytes));
  return noErr;
}
}  // namespace

// The caller has already set the request's file, buffer, offset and owner, as AimRequest does;
// only the byte count and the state are set here.
OSErr SubmitRegionRead(const AudioRegion* region, DiskReadRequest* request, int32_t bytes, uint8_t* hasData,
                       int32_t half, WorkerNode* worker, StreamFillCounters* fills) {
  if (bytes <= 0) {
    FreeReadRequest(request);
    return noErr;
  }
  if ((region->flags & kRegionInMemory) != 0) {
    const OSErr status = CopyFromMemoryBlock(region, request, bytes);
    *hasData = 1;
    FreeReadRequest(request);
    return status;
  }
  if (RegionReadsSilence(*region)) {
    // The data mark is left alone, so a half made up only of silence keeps the 0 it began with.
    std::memset(request->buffer, 0, size_t(bytes));
    FreeReadRequest(request);
    return noErr;
  }
  *hasData = 1;
  request->byteCount = bytes;
  SetRequestState(request, kRequestTaken);
  // Counted before the post, so the worker's completion never runs ahead.
  fills->requested[half].fetch_add(1);
  const OSErr status = PostStreamCommand(worker, request, kWorkerReadHalf0 + half);
  // Without a worker the read has already run and counted its completion, even if it failed.
  // Taking the request count back then would leave completions ahead by one, and freeing would
  // erase the status the next fill looks at.
  if (worker != nullptr && status != noErr) {
    fills->requested[half].fetch_sub(1);
    FreeReadRequest(request);
  }
  return status;
}

OSErr RequestBufferService(AudioChannelNode* node, StreamFillCounters* fills, int32_t half, WorkerNode* worker) {
  fills->servicedHalf = half;
  // The caller sets the pending mark beforehand, and PostStreamCommand clears it once the service
  // has run. A refused post leaves it set.
  if (fills->servicePending[half].load() == 0) return noErr;
  fills->requested[half].fetch_add(1);
  const OSErr status = PostStreamCommand(worker, node, kWorkerServiceHalf0 + half);
  if (worker != nullptr && status != noErr) fills->requested[half].fetch_sub(1);
  return status;
}
