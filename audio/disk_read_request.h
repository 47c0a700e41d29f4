// The engine's disk requests: a fixed pool that the audio thread takes from
// without allocating and hands to the disk worker, which reads (or, for a
// record file, writes) and leaves the status in the request.
#pragma once
#include <cstdint>

#include "platform/files.h"
#include "platform/types.h"

struct AudioChannelNode;
struct WorkerNode;

struct DiskReadRequest {
  NativeFile file;
  int16_t state;          // < 1 free, 1 taken, then the read or write status
  int32_t offsetHigh;     // high 32 bits of the file offset
  void* buffer;
  int32_t byteCount;
  int32_t bytesRead;      // bytes transferred
  int16_t positionMode;   // SeekFile mode; 33 after every engine start
  uint32_t offset;        // low 32 bits of the file offset
  AudioChannelNode* owner;  // whose fill counters the read completes
};

// With a worker, posts (target, code) to it; without one, runs the command
// on the calling thread (reads 1 and 2, buffer services 4 and 5).
OSErr PostStreamCommand(WorkerNode* worker, void* target, int32_t code);
// Frees every request of the pool for a new engine run.
void ResetReadRequests();
