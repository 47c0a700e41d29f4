// STAND-IN(audio): the node records are not built yet: a stream command
// with a worker is posted to it, one without a worker does nothing.
#include "audio/disk_read_request.h"
#include "audio/worker_threads.h"

OSErr PostStreamCommand(WorkerNode* worker, void* target, int32_t code) {
  return worker != nullptr ? PostWorkerCommand(target, code, worker) : noErr;
}
