// The pool of disk read requests.
#include <atomic>

#include "audio/disk_read_request.h"
#include "audio/worker_threads.h"
#include "docs/file_layer.h"

// A slot is free while its state is below kRequestTaken, so a finished read, which leaves its
// status there, gives its slot back without FreeReadRequest.
DiskReadRequest gReadRequests[kReadRequestCount];
int32_t gReadRequestIndex = 0;
CriticalSection gAudioEngineCritSec;

namespace {
// Made before main runs, so no poster ever meets a section being set up.
struct EngineSectionSetUp {
  EngineSectionSetUp() { CriticalSectionInit(&gAudioEngineCritSec, kPostingSpinCount); }
  ~EngineSectionSetUp() { CriticalSectionDelete(&gAudioEngineCritSec); }
} gEngineSectionSetUp;

// Written under the section but read without it, hence atomic.
std::atomic<int32_t> gReadRequestsPeak{0};
}  // namespace

int32_t ReadRequestsInUse() {
  int32_t taken = 0;
  for (const DiskReadRequest& request : gReadRequests) taken += RequestState(&request) >= kRequestTaken ? 1 : 0;
  return taken;
}

int32_t ReadRequestsPeak() { return gReadRequestsPeak.load(std::memory_order_relaxed); }

DiskReadRequest* AllocReadRequest() {
  DiskReadRequest* found = nullptr;
  CriticalSectionEnter(&gAudioEngineCritSec);
  // Starts after the slot handed out last and tries that one at the end; from the highest index,
  // step 1 wraps to slot 0.
  for (int32_t step = 1; step <= kReadRequestCount; ++step) {
    const int32_t index = (gReadRequestIndex + step) % kReadRequestCount;
    DiskReadRequest* request = &gReadRequests[index];
    if (RequestState(request) < kRequestTaken) {
      // Marked inside the section, so two callers cannot get the same slot.
      SetRequestState(request, kRequestTaken);
      gReadRequestIndex = index;
      found = request;
      break;
    }
  }
  if (found != nullptr) {
    // The count already includes the slot just taken.
    const int32_t taken = ReadRequestsInUse();
    if (taken > gReadRequestsPeak.load(std::memory_order_relaxed)) {
      gReadRequestsPeak.store(taken, std::memory_order_relaxed);
    }
  }
  CriticalSectionLeave(&gAudioEngineCritSec);
  return found;
}

void FreeReadRequest(DiskReadRequest* request) { SetRequestState(request, noErr); }

// Frees taken slots too: a request still in use could be handed out again.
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
  // Joins the halves that AimRequest split: high 1 and low 16 give 4294967312.
  const int64_t offset = int64_t((uint64_t(uint32_t(request->offsetHigh)) << 32) | request->offset);
  int32_t count = request->byteCount;
  const OSErr status = ReadFileAtLocked(request->file, offset, &count, request->buffer);
  request->bytesRead = count;
  // Set last, because from here the slot can be taken again; the return uses the local status for
  // the same reason.
  SetRequestState(request, status);
  return status;
}
