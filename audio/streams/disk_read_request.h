// The engine's disk requests: a fixed pool that the audio thread takes from
// without allocating and hands to the disk worker, which reads (or, for a
// record file, writes) and leaves the status in the request.
#pragma once
#include <atomic>
#include <cstdint>

#include "audiofiles/disk_worker.h"
#include "platform/files.h"
#include "platform/threads.h"
#include "platform/types.h"

struct AudioRegion;
struct WorkerNode;

constexpr int32_t kReadRequestCount = 48;
constexpr int16_t kPositionFromStartUncached = 33;

// The pool and its round-robin index, guarded by gAudioEngineCritSec (which
// exists from start-up on, before any thread could take a request).
extern DiskReadRequest gReadRequests[kReadRequestCount];
extern int32_t gReadRequestIndex;
extern CriticalSection gAudioEngineCritSec;

// Takes the first free request after the last one taken, wrapping round
// the pool; null when all are taken (the stream code then marks the read
// failed and the block processing retries or reports 47).
DiskReadRequest* AllocReadRequest();
// Hands a request back. The stream code calls it as soon as a part of a
// half that needed no disk read (a region held in memory, a gap, a
// silenced region) is copied or zero-filled, and after it consumed a
// read's status; a read's status below 1 already frees it for the search.
void FreeReadRequest(DiskReadRequest* request);
// The requests taken and not yet handed back or completed, and the most
// taken at once since the last reset.
int32_t ReadRequestsInUse();
int32_t ReadRequestsPeak();

// The disk worker's read: the byte count at the request's 64-bit offset
// into its buffer, the bytes read kept, and the status left in the state
// (which frees the request for the search).
OSErr RunReadRequest(DiskReadRequest* request);

// A node's fill counters, per stream-buffer half: fills asked of the disk
// worker, fills it completed, and a buffer service still to run. The audio
// thread counts requests, the disk worker completions. A walk of the
// region table posted to the disk worker is pending until the half is
// whole (the worker clears the mark, releasing the half), and keeps the
// time it was posted, which bounds how long an edit may hold it off; its
// end mark says whether it found the node's material ended.
struct StreamFillCounters {
  std::atomic<int32_t> requested[2];
  std::atomic<int32_t> completed[2];
  std::atomic<uint8_t> servicePending[2];
  std::atomic<uint8_t> walkPending[2];
  std::atomic<uint64_t> walkPostedAt[2];  // real-time microseconds
  std::atomic<uint8_t> ended[2];
  int32_t servicedHalf;  // the half whose service was asked last
};

// One part of a half from one region, `bytes` long, into the request's
// buffer. A preloaded region is copied from its memory block and a gap or
// silenced region zero-filled, on the calling thread: the request is then
// handed back at once, since no read will ever complete it. Any other
// region is read by the worker (at once without one): the request stays
// taken and the half's requested count rises. A count of 0 or less hands
// the request back. 0, kErrParam when the copy would leave the memory
// block (the part is zero-filled), or the status of a failed post (the
// request handed back, the count unchanged).
OSErr SubmitRegionRead(const AudioRegion* region, DiskReadRequest* request, int32_t bytes, uint8_t* hasData,
                       int32_t half, WorkerNode* worker, StreamFillCounters* fills);
// Records the half being serviced and, when its service is pending, posts
// it for the node and counts a requested fill.
OSErr RequestBufferService(AudioChannelNode* node, StreamFillCounters* fills, int32_t half, WorkerNode* worker);

// With a worker, posts (target, code) to it; without one, runs the command
// on the calling thread (reads 1 and 2, buffer services 4 and 5).
OSErr PostStreamCommand(WorkerNode* worker, void* target, int32_t code);
// Frees every request of the pool for a new engine run, with position mode
// 33, and clears the peak.
void ResetReadRequests();
