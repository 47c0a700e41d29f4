// The engine's worker threads: the disk worker that reads audio ahead and
// writes record files, the mixing cores that share one block between them,
// and the helper that renders blocks off a driver's callback. Each worker
// drains a ring of (data, command) pairs that other threads post, in order,
// and sleeps on its wake event in between.
// Posting never allocates and holds the node's lock for a few stores, so
// audio threads post too; the worker itself never takes that lock while it
// runs commands.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "platform/types.h"

struct AudioChannelNode;

// Command codes of the rings.
enum WorkerCommandCode : int32_t {
  kWorkerNoCommand = 0,        // answers -4: nobody should post it
  kWorkerReadHalf0 = 1,        // a DiskReadRequest for buffer half 0
  kWorkerReadHalf1 = 2,        // ... for buffer half 1
  kWorkerWriteRequest = 3,     // a DiskReadRequest used for writing
  kWorkerServiceHalf0 = 4,     // an AudioChannelNode: its buffer service of half 0
  kWorkerServiceHalf1 = 5,     // ... of half 1
  kWorkerRenderBlock = 6,      // the head AudioChannelNode of a driver's list
  kWorkerIdle = 7,             // consumed silently
  kWorkerForwardWrite = 8,     // a write request, handed on to the disk worker
  kWorkerQuit = 9,             // ends the worker once the ring ahead of it ran
  kWorkerReloadBlockFrames = 10,
  kWorkerWalkHalf0 = 11,       // an AudioChannelNode: the walk that fills its half 0
  kWorkerWalkHalf1 = 12,       // ... its half 1
};

// Every track node may post a read and a buffer service in the same block,
// with every read request of the pool under way besides: the disk ring
// holds them all with room to spare (a power of two: its index wraps by
// mask; the bound is checked where the node limit is known).
constexpr int32_t kDiskWorkerRingSize = 1024;
constexpr int32_t kCoreWorkerRingSize = 16;  // mixing cores and the driver helper
constexpr int32_t kDiskWorkerTimeoutSeconds = 8;
constexpr int32_t kCoreWorkerTimeoutSeconds = 30;
constexpr uint32_t kPostingSpinCount = 4000;
// Flag bit 0: a full ring is the poster's business, not an engine error.
constexpr uint32_t kWorkerFullRingNotAnError = 0x01;

struct WorkerCommand {
  void* data;
  int32_t code;
};

// One zero-filled block: the header, then `count` entries. The write index
// moves only under the node's lock, after its entry is written (release);
// the read index moves only on the worker.
struct WorkerCommandRing {
  std::atomic<int32_t> writeIndex;
  std::atomic<int32_t> readIndex;
  int32_t count;  // a power of two; the ring holds count - 1 commands
  WorkerCommand* entries;
};

struct WorkerNode;
using WorkerRoutine = void (*)(WorkerNode* node);

// A worker. Its lock exists from the moment the node does, so posters from
// several threads never race to set it up.
struct WorkerNode {
  WorkerNode();
  ~WorkerNode();
  WorkerNode(const WorkerNode&) = delete;
  WorkerNode& operator=(const WorkerNode&) = delete;

  WorkerNode* next = nullptr;               // in gWorkerList, newest first
  // Non-zero from StartWorkerThread until the thread's last write clears it.
  std::atomic<uint32_t> threadId{0};
  void* boostHandle = nullptr;              // a time-critical core's scheduler registration
  CriticalSection lock;                     // guards posting into the ring
  std::atomic<Event*> wakeEvent{nullptr};   // auto-reset; made by the thread itself
  std::atomic<int32_t> result{0};           // of the last start or of the event creation
  // A start on a running node may change these while its thread reads them.
  std::atomic<int32_t> timeoutSeconds{0};   // longest sleep between looks at the ring
  std::atomic<uint32_t> flags{0};
  std::atomic<WorkerCommandRing*> ring{nullptr};
  std::atomic<int32_t> coreIndex{0};        // 1-based when several cores share a block
  std::atomic<int32_t> blockFrames{0};      // 0: the driver of gAudioDeviceType tells
  std::atomic<int32_t> priority{kThreadPriorityNormal};  // a mixing core's thread priority
  // A mixing core's render job is in its ring and has not begun.
  std::atomic<bool> renderJobPending{false};
};

// The running workers, newest first.
extern WorkerNode* gWorkerList;
extern WorkerNode gDiskWorker;
// Mixing cores that share each block (0: one worker mixes it), the cores
// still busy with the block in flight (-1 none), and the event the last of
// them sets (null until multi-core mixing creates it).
extern uint8_t gMixCoreCount;
extern std::atomic<int32_t> gMixCountdown;
extern Event* gRenderDoneEvent;
// Whether the render that runs has the process's only processor to itself:
// set by the render thread for the length of its loop (the processor count
// is the user-interface thread's), read by the workers.
extern std::atomic<bool> gRenderOnOneProcessor;

// 0, or -108 when the ring cannot be allocated or the thread not started
// (also left in the node's result). A running thread is not started again
// and an existing ring is kept with its count.
OSErr StartWorkerThread(int32_t count, WorkerNode* node, WorkerRoutine routine, int32_t timeoutSeconds);
// 0, or 100 when the ring is full (or the worker has no ring): then, unless
// the node carries kWorkerFullRingNotAnError, 100 becomes the engine error
// when none is pending, and the transport's stop bit is set.
OSErr PostWorkerCommand(void* data, int32_t code, WorkerNode* node);
// Posts the quit command and returns once the thread has cleared its id;
// returns at once for a node that does not run.
void StopWorkerThread(WorkerNode* node);
// -50 when n <= 0; else the status of the last node's start.
OSErr StartCoreWorkers(WorkerNode* nodes, int32_t n, int32_t blockFrames, int32_t priority);
OSErr StopCoreWorkers(WorkerNode* nodes, int32_t n);
// Whether the worker has run every command posted to it (true without a
// ring). A true answer orders the worker's writes before the caller's reads.
bool WorkerRingEmpty(const WorkerNode* node);
// The thread priority of a "Thread Priority" choice: 2 lowest, 3 normal, 4
// above normal, 5 highest, any other time critical.
int32_t CorePriorityForChoice(int32_t choice);
// A stored choice of 0 stands for this one.
constexpr int32_t kDefaultPriorityChoice = 5;
// Sets the engine's stopping bit, then twice wakes every running worker and
// waits until its ring is empty.
OSErr DrainAllWorkers();

// The loop every worker runs, and the thread routines around it.
void WorkerThreadMain(WorkerNode* node);
void CoreWorkerThreadMain(WorkerNode* node);
void DiskWorkerThreadMain(WorkerNode* node);

// The engine starts its disk worker with every run and raises the program's
// priority by the audio priority preference (0 normal, 1 above normal, 2
// high, 3 real-time); the stop puts the priority back.
extern uint8_t gAudioPriorityPreference;
void StartDiskWorker();
void RestoreProcessPriority();
