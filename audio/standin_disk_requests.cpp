// STAND-IN(audio): the node records are not built yet: a stream command
// with a worker is posted to it; one without a worker runs its read but
// counts no completed fill, and a buffer service does nothing.
#include "audio/disk_read_request.h"
#include "audio/worker_threads.h"

OSErr PostStreamCommand(WorkerNode* worker, void* target, int32_t code) {
  if (worker != nullptr) return PostWorkerCommand(target, code, worker);
  if (code == kWorkerReadHalf0 || code == kWorkerReadHalf1) {
    return RunReadRequest(static_cast<DiskReadRequest*>(target));
  }
  return noErr;
}
