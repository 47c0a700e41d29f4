// The disk worker's stream commands: the walks of the region tables that
// fill a playing node's stream buffer halves, the reads that fill them and
// the buffer services that convert them. The audio thread only posts a
// walk and later takes the half once it is whole: the walk waits for the
// user interface where needed, on the worker, never on the audio thread.
#include "audio/streams/disk_streaming.h"

#include "audio/graph/channel_node.h"
#include "audio/streams/disk_read_request.h"
#include "audio/streams/region_stream.h"
#include "audio/graph/worker_threads.h"
#include "audiofiles/disk_worker.h"
#include "midi/clock/transport_state.h"
#include "platform/time.h"

OSErr PostStreamCommand(WorkerNode* worker, void* target, int32_t code) {
  if (worker != nullptr) return PostWorkerCommand(target, code, worker);
  switch (code) {
    case kWorkerReadHalf0:
    case kWorkerReadHalf1: {
      auto* request = static_cast<DiskReadRequest*>(target);
      AudioChannelNode* owner = request->owner;
      const OSErr status = RunReadRequest(request);
      // The pool frees a request by its status, so a failed read is
      // reported here, before a later taker overwrites it. Frames a region
      // claims past its file's end mean the file changed under the song.
      if (status != noErr) PostEngineError(status == kErrEndOfFile ? kMsgAudioFileChanged : status);
      // A request's state counts as taken from 1 up: a failure the file
      // layer answers with a positive code (an errno) must still free it.
      if (status > 0) SetRequestState(request, kErrIo);
      if (owner != nullptr) owner->fills.completed[code - kWorkerReadHalf0].fetch_add(1);
      return status;
    }
    case kWorkerServiceHalf0:
    case kWorkerServiceHalf1: {
      auto* node = static_cast<AudioChannelNode*>(target);
      if (node == nullptr) return noErr;
      const int32_t half = code - kWorkerServiceHalf0;
      const OSErr status = node->bufferService != nullptr
                               ? node->bufferService(node, half, node->streamBuffers[half], &node->conversion.halfHasData[half])
                               : noErr;
      // The services report nothing themselves: a half they could not
      // convert stops playback with its status rather than play unconverted.
      if (status != noErr) PostEngineError(status);
      node->fills.servicePending[half].store(0);
      node->fills.completed[half].fetch_add(1);
      return status;
    }
    case kWorkerWalkHalf0:
    case kWorkerWalkHalf1: {
      auto* node = static_cast<AudioChannelNode*>(target);
      if (node == nullptr) return noErr;
      const int32_t half = code - kWorkerWalkHalf0;
      int32_t ended = WalkHalfOnDiskWorker(node, half, true);
      // An edit of the track holds the walk off: it goes behind the walks
      // posted meanwhile and tries again, the half still pending.
      if (ended == kHalfWalkHeld && PostWorkerCommand(node, code, &gDiskWorker) == noErr) return noErr;
      if (ended == kHalfWalkHeld) ended = WalkHalfOnDiskWorker(node, half, false);
      node->fills.ended[half].store(uint8_t(ended), std::memory_order_relaxed);
      node->fills.walkPending[half].store(0, std::memory_order_release);
      return noErr;
    }
    default:
      return noErr;
  }
}

bool WalksOnDiskWorker() {
  return gDiskWorker.threadId.load() != 0 && gOfflineRenderActive.load(std::memory_order_relaxed) == 0;
}

void PostHalfWalk(AudioChannelNode* node, int32_t half) {
  half &= 1;
  node->fills.walkPending[half].store(1, std::memory_order_relaxed);
  node->fills.walkPostedAt[half].store(TimeRealMicroseconds(), std::memory_order_relaxed);
  if (PostWorkerCommand(node, kWorkerWalkHalf0 + half, &gDiskWorker) != noErr) {
    node->fills.walkPending[half].store(0, std::memory_order_relaxed);
    node->readFailed.store(1);
  }
}

bool HalfWalksPending(const AudioChannelNode* node) {
  return node->fills.walkPending[0].load(std::memory_order_acquire) != 0 ||
         node->fills.walkPending[1].load(std::memory_order_acquire) != 0;
}

bool DiskRingBusy() {
  if (gDiskWorker.threadId.load() == 0) return false;
  const WorkerCommandRing* ring = gDiskWorker.ring.load();
  if (ring == nullptr) return false;
  int32_t pending = ring->writeIndex.load() - ring->readIndex.load();
  if (pending < 0) pending += ring->count;
  return pending > 0;
}

void WireDiskWorkerHooks() { gDiskWorkerHooks.DiskRingBusy = DiskRingBusy; }
