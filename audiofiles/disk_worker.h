// What the record side shares with the engine's disk worker, which writes
// the record buffers while a take runs: the request record the worker reads
// and writes through (the engine's reads use the same record), and the
// worker's state as the end of a take waits on it. The engine fills the
// hooks at start-up.
#pragma once
#include <cstdint>

#include "platform/files.h"

struct AudioChannelNode;

struct DiskReadRequest {
  NativeFile file;
  int16_t state;          // < 1 free, 1 taken, then the read or write status: see below
  int32_t offsetHigh;     // high 32 bits of the file offset
  void* buffer;
  int32_t byteCount;
  int32_t bytesRead;      // bytes transferred
  int16_t positionMode;   // SeekFile mode; 33 after every engine start
  uint32_t offset;        // low 32 bits of the file offset
  AudioChannelNode* owner;  // whose fill counters the read completes
};

constexpr int16_t kRequestTaken = 1;

// The state passes between threads (the audio thread takes a request, the
// disk worker leaves its status, the stream code frees it) while the pool's
// search reads every state: it is only ever read and written through these.
inline int16_t RequestState(const DiskReadRequest* request) {
  return __atomic_load_n(&request->state, __ATOMIC_ACQUIRE);
}
inline void SetRequestState(DiskReadRequest* request, int16_t state) {
  __atomic_store_n(&request->state, state, __ATOMIC_RELEASE);
}
inline int64_t RequestOffset(const DiskReadRequest* request) {
  return int64_t((uint64_t(uint32_t(request->offsetHigh)) << 32) | request->offset);
}
inline void SetRequestOffset(DiskReadRequest* request, int64_t offset) {
  request->offset = uint32_t(uint64_t(offset));
  request->offsetHigh = int32_t(uint64_t(offset) >> 32);
}

struct DiskWorkerHooks {
  // True while the disk worker still has commands queued.
  bool (*DiskRingBusy)();
};
// Until the engine is wired no disk worker exists, so nothing is queued.
extern DiskWorkerHooks gDiskWorkerHooks;
