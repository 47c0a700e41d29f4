// Worker nodes, their rings and the loop they all run.
#include "audio/graph/worker_threads.h"

#include <sched.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "audio/graph/channel_node.h"
#include "audio/graph/core_dispatch.h"
#include "audio/streams/disk_read_request.h"
#include "audio/devices/driver_record.h"
#include "audio/graph/engine_graph.h"
#include "core/user_feedback.h"
#include "docs/file_layer.h"
#include "midi/clock/transport_state.h"
#include "model/track_outputs.h"
#include "platform/status.h"

WorkerNode* gWorkerList = nullptr;
WorkerNode gDiskWorker;
uint8_t gMixCoreCount = 0;
std::atomic<bool> gRenderOnOneProcessor{false};
std::atomic<int32_t> gMixCountdown{-1};
Event* gRenderDoneEvent = nullptr;
uint8_t gAudioPriorityPreference = 0;

static_assert((kDiskWorkerRingSize & (kDiskWorkerRingSize - 1)) == 0, "the ring's index wraps by mask");
static_assert(kDiskWorkerRingSize - 1 >= 2 * kTrackNodeLimit + kReadRequestCount + 16,
              "a block where every node posts a read and a service fits the disk ring");

namespace {
// How long a worker spins for its next command while a render runs, before
// it sleeps on its event: the disk worker and a render's one mixing core
// long enough for the next block; one of several cores briefly, since the
// render thread and the other cores take any share it is late for.
constexpr uint32_t kRenderSpinMicroseconds = 500;
constexpr uint32_t kSharingCoreSpinMicroseconds = 50;

bool RingEmpty(const WorkerCommandRing* ring) {
  return ring == nullptr || ring->readIndex.load(std::memory_order_acquire) ==
                                ring->writeIndex.load(std::memory_order_acquire);
}

// How long the worker spins for its next command before it sleeps (0: it
// sleeps at once). Several cores spinning long would take the processors
// from those that still mix their share of the block; on the process's only
// processor a spin keeps the render thread, which posts the next command,
// from running at all.
uint32_t CommandSpinMicroseconds(const WorkerNode* node) {
  if (gOfflineRenderActive.load(std::memory_order_relaxed) == 0 ||
      gRenderOnOneProcessor.load(std::memory_order_relaxed))
    return 0;
  return node == &gDiskWorker || gMixCoreCount <= 1 ? kRenderSpinMicroseconds : kSharingCoreSpinMicroseconds;
}

// A render on the process's only processor: a woken worker takes the
// processor from the render thread that posted to it, and would run that
// one command and sleep again before the next one is even posted (two
// switches per command). Yielding once lets the render thread post the rest
// of its block; the worker then takes them all when the render thread waits.
bool LetsPosterGoOn() { return gRenderOnOneProcessor.load(std::memory_order_relaxed); }

// Guards gWorkerList: starts link, ending threads unlink, DrainAllWorkers
// walks it. Never taken on a path that renders.
std::mutex gWorkerListLock;
int32_t gNiceBeforeEngine = 0;
bool gNiceRaised = false;

WorkerCommandRing* NewRing(int32_t count) {
  void* block = std::calloc(1, sizeof(WorkerCommandRing) + sizeof(WorkerCommand) * size_t(count));
  if (block == nullptr) return nullptr;
  auto* ring = new (block) WorkerCommandRing{{0}, {0}, count, nullptr};
  ring->entries = reinterpret_cast<WorkerCommand*>(ring + 1);
  return ring;
}

void FreeRing(WorkerCommandRing* ring) {
  if (ring == nullptr) return;
  ring->~WorkerCommandRing();
  std::free(ring);
}

void LinkWorker(WorkerNode* node) {
  std::lock_guard<std::mutex> guard(gWorkerListLock);
  node->next = gWorkerList;
  gWorkerList = node;
}

void UnlinkWorker(WorkerNode* node) {
  std::lock_guard<std::mutex> guard(gWorkerListLock);
  for (WorkerNode** link = &gWorkerList; *link != nullptr; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      break;
    }
  }
  node->next = nullptr;
}

// A write request: position its file, then write its bytes. The offset is
// the request's whole 64-bit one: a take grows past 2 GB within hours.
OSErr RunWriteRequest(DiskReadRequest* request) {
  OSErr status = SeekFile(request->file, request->positionMode, RequestOffset(request));
  if (status == noErr) {
    int32_t count = request->byteCount;
    status = WriteFileBytes(request->file, &count, request->buffer);
    request->bytesRead = count;
  }
  SetRequestState(request, status);
  return status;
}

// One block of the graph on this worker; shares of it when several cores
// mix, and whoever finishes the last share runs the pass over the list.
// The worker tells the two apart by its own core number, not by the core
// count: a sharing core's job may begin after its block was finished by
// the others, when the count may be changing.
void RenderBlockOnWorker(WorkerNode* node, AudioChannelNode* head, int32_t blockFrames) {
  if (node->coreIndex.load() == 0) {
    if (head == gClockNode) AdvancePositionOffset(head, blockFrames);
    ProcessAudioBlock(head, nullptr, nullptr, node, 0);
    gMixCountdown.store(-1);
    return;
  }
  RunCoreJob(node);
}

// The block length a worker hands to the position bookkeeping. The disk
// worker never needs it, and with no driver for the device type (fresh
// settings) there is none to ask.
int32_t BlockFramesFromDriver() {
  AudioDriverOps* driver = FindOutputDriver(gAudioDeviceType);
  return driver != nullptr && driver->GetBlockFrames != nullptr ? driver->GetBlockFrames() : 0;
}

OSErr RunCommand(WorkerNode* node, const WorkerCommand& command, int32_t* blockFrames, bool* exit) {
  switch (command.code) {
    case kWorkerNoCommand:
      return kErrUnimplemented;
    case kWorkerReadHalf0:
    case kWorkerReadHalf1:
    case kWorkerServiceHalf0:
    case kWorkerServiceHalf1:
    case kWorkerWalkHalf0:
    case kWorkerWalkHalf1:
      return PostStreamCommand(nullptr, command.data, command.code);
    case kWorkerWriteRequest:
      return RunWriteRequest(static_cast<DiskReadRequest*>(command.data));
    case kWorkerRenderBlock:
      RenderBlockOnWorker(node, static_cast<AudioChannelNode*>(command.data), *blockFrames);
      return noErr;
    case kWorkerForwardWrite:
      PostWorkerCommand(command.data, kWorkerWriteRequest, &gDiskWorker);
      return noErr;
    case kWorkerQuit:
      *exit = true;
      return noErr;
    case kWorkerReloadBlockFrames:
      *blockFrames = node->blockFrames.load();
      return noErr;
    default:
      return noErr;
  }
}
}  // namespace

bool WorkerRingEmpty(const WorkerNode* node) { return RingEmpty(node->ring.load(std::memory_order_acquire)); }

int32_t CorePriorityForChoice(int32_t choice) {
  switch (choice) {
    case 2: return kThreadPriorityLowest;
    case 3: return kThreadPriorityNormal;
    case 4: return kThreadPriorityAboveNormal;
    case 5: return kThreadPriorityHighest;
    default: return kThreadPriorityTimeCritical;
  }
}

WorkerNode::WorkerNode() { CriticalSectionInit(&lock, kPostingSpinCount); }

WorkerNode::~WorkerNode() { CriticalSectionDelete(&lock); }

OSErr StartWorkerThread(int32_t count, WorkerNode* node, WorkerRoutine routine, int32_t timeoutSeconds) {
  node->timeoutSeconds.store(timeoutSeconds);
  // A thread that has freed its ring is ending: let it finish, or the new
  // ring would belong to no thread.
  if (node->ring.load() == nullptr) {
    while (node->threadId.load() != 0) sched_yield();
    WorkerCommandRing* ring = NewRing(count);
    if (ring == nullptr) {
      node->result.store(kErrMemFull);
      return kErrMemFull;
    }
    node->ring.store(ring, std::memory_order_release);
  }
  if (node->threadId.load() != 0) return noErr;
  // The id is the thread's number, stored before it starts: it is non-zero
  // for the thread's whole life, however soon the thread ends.
  static std::atomic<uint32_t> nextId{1};
  uint32_t id = nextId.fetch_add(1);
  if (id == 0) id = nextId.fetch_add(1);
  node->threadId.store(id);
  // Linked before the thread starts: an ending thread unlinks itself.
  LinkWorker(node);
  OSErr status = noErr;
  try {
    std::thread(routine, node).detach();
  } catch (const std::exception&) {
    UnlinkWorker(node);
    node->threadId.store(0);
    status = kErrMemFull;
  }
  node->result.store(status);
  return status;
}

namespace {
// Appends the command unless the ring is full (or gone with its thread).
bool AppendCommand(void* data, int32_t code, WorkerNode* node) {
  CriticalSectionEnter(&node->lock);
  WorkerCommandRing* ring = node->ring.load(std::memory_order_acquire);
  bool posted = false;
  if (ring != nullptr) {
    const int32_t mask = ring->count - 1;
    const int32_t write = ring->writeIndex.load(std::memory_order_relaxed);
    const int32_t next = (write + 1) & mask;
    if (next != ring->readIndex.load(std::memory_order_acquire)) {
      ring->entries[write] = WorkerCommand{data, code};
      ring->writeIndex.store(next, std::memory_order_release);
      posted = true;
      // Signalled under the lock: an ending worker closes its event under it.
      EventSet(node->wakeEvent.load(std::memory_order_acquire));
    }
  }
  CriticalSectionLeave(&node->lock);
  return posted;
}
}  // namespace

OSErr PostWorkerCommand(void* data, int32_t code, WorkerNode* node) {
  if (AppendCommand(data, code, node)) return noErr;
  if ((node->flags.load() & kWorkerFullRingNotAnError) == 0) PostEngineError(kMsgRingBufferFull);
  return kMsgRingBufferFull;
}

namespace {
// A full ring delays the quit command until the worker made room; it is
// never dropped, or the wait for the thread would never end.
void PostQuit(WorkerNode* node) {
  if (node->threadId.load() == 0) return;
  while (!AppendCommand(nullptr, kWorkerQuit, node) && node->threadId.load() != 0) sched_yield();
}
}  // namespace

// A second quit behind the first is freed with the ring when the thread
// ends.
void StopWorkerThread(WorkerNode* node) {
  PostQuit(node);
  while (node->threadId.load() != 0) sched_yield();
}

OSErr StartCoreWorkers(WorkerNode* nodes, int32_t n, int32_t blockFrames, int32_t priority) {
  if (n <= 0) return kErrParam;
  // The cores' last finisher sets it; made once, on the thread that sets
  // cores up, so that no dispatch ever allocates.
  if (gRenderDoneEvent == nullptr) gRenderDoneEvent = EventCreate(true, false);
  // Every thread is started before any is waited for: on a busy machine a
  // new thread may wait a while for a processor, and the waits overlap.
  OSErr status = noErr;
  for (int32_t index = 0; index < n; ++index) {
    WorkerNode* node = &nodes[index];
    node->coreIndex.store(gMixCoreCount != 0 ? index + 1 : 0);
    node->blockFrames.store(blockFrames);
    node->priority.store(priority);
    node->renderJobPending.store(false);
    status = StartWorkerThread(kCoreWorkerRingSize, node, CoreWorkerThreadMain, kCoreWorkerTimeoutSeconds);
  }
  for (int32_t index = 0; index < n; ++index) {
    WorkerNode* node = &nodes[index];
    while (node->wakeEvent.load() == nullptr && node->result.load() == noErr && node->threadId.load() != 0) {
      sched_yield();
    }
    // The result is the start's, or the thread's own failure since.
    if (node->result.load() == noErr) PostWorkerCommand(nullptr, kWorkerReloadBlockFrames, node);
  }
  return status;
}

OSErr StopCoreWorkers(WorkerNode* nodes, int32_t n) {
  // Every core is told to quit before any is waited for, as at the start.
  for (int32_t index = 0; index < n; ++index) PostQuit(&nodes[index]);
  for (int32_t index = 0; index < n; ++index) StopWorkerThread(&nodes[index]);
  return noErr;
}

OSErr DrainAllWorkers() {
  gEngineStateFlags.fetch_or(kEngineStopping);
  for (int32_t pass = 0; pass < 2; ++pass) {
    std::lock_guard<std::mutex> guard(gWorkerListLock);
    // Woken on every look: a worker that met a failing command sleeps
    // before it runs the rest, and the stop must not wait out its time-out.
    for (WorkerNode* node = gWorkerList; node != nullptr; node = node->next) {
      do {
        EventSet(node->wakeEvent.load());
        sched_yield();
      } while (!WorkerRingEmpty(node));
    }
  }
  return noErr;
}

void WorkerThreadMain(WorkerNode* node) {
  WorkerCommandRing* ring = node->ring.load(std::memory_order_acquire);
  const int32_t mask = ring->count - 1;
  int32_t blockFrames = node->blockFrames.load();
  if (blockFrames == 0) blockFrames = BlockFramesFromDriver();

  OSErr status = noErr;
  bool exit = false;
  if (node->wakeEvent.load() == nullptr) {
    Event* event = EventCreate(false, false);
    if (event == nullptr) {
      status = kErrMemFull;
      exit = true;
    }
    CriticalSectionEnter(&node->lock);
    node->wakeEvent.store(event, std::memory_order_release);
    CriticalSectionLeave(&node->lock);
    node->result.store(status);
  }
  for (;;) {
    if (status != noErr) {
      PostEngineError(status);
      status = noErr;
    } else {
      const int32_t read = ring->readIndex.load(std::memory_order_relaxed);
      if (ring->writeIndex.load(std::memory_order_acquire) != read) {
        status = RunCommand(node, ring->entries[read], &blockFrames, &exit);
        ring->readIndex.store((read + 1) & mask, std::memory_order_release);
        continue;
      }
    }
    if (exit) break;
    // While a render runs, the next command follows within a block: a wake-
    // up per command would cost about as much as the block's mixing.
    if (const uint32_t spin = CommandSpinMicroseconds(node);
        spin != 0 && status == noErr && SpinUntil([ring] { return !RingEmpty(ring); }, spin)) {
      continue;
    }
    EventWait(node->wakeEvent.load(), uint32_t(node->timeoutSeconds.load()) * 1000u);
    if (LetsPosterGoOn()) sched_yield();
  }

  UnlinkWorker(node);
  CriticalSectionEnter(&node->lock);
  EventDestroy(node->wakeEvent.exchange(nullptr));
  FreeRing(node->ring.exchange(nullptr));
  CriticalSectionLeave(&node->lock);
  node->boostHandle = nullptr;
  node->threadId.store(0);  // the last write: StopWorkerThread waits for it
}

void CoreWorkerThreadMain(WorkerNode* node) {
  node->flags.fetch_or(kWorkerFullRingNotAnError);
  ThreadSetPriority(node->priority.load());
  SetFlushToZero();
  WorkerThreadMain(node);
}

void DiskWorkerThreadMain(WorkerNode* node) {
  ThreadSetPriority(kThreadPriorityAboveNormal);
  WorkerThreadMain(node);
}

void StartDiskWorker() {
  const OSErr status =
      StartWorkerThread(kDiskWorkerRingSize, &gDiskWorker, DiskWorkerThreadMain, kDiskWorkerTimeoutSeconds);
  if (status != noErr) {
    ReportError(status);
    SetTransportRequestBits(kTransportStop);
  }
  ResetReadRequests();
  static constexpr uint32_t kClassOfPreference[4] = {kNormalPriorityClass, kAboveNormalPriorityClass,
                                                     kHighPriorityClass, kRealtimePriorityClass};
  const uint32_t priorityClass =
      kClassOfPreference[gAudioPriorityPreference < 4 ? gAudioPriorityPreference : 0];
  const int32_t before = ProcessSetPriorityNice(NiceForPriorityClass(priorityClass));
  if (!gNiceRaised) gNiceBeforeEngine = before;
  gNiceRaised = true;
}

void RestoreProcessPriority() {
  if (!gNiceRaised) return;
  ProcessSetPriorityNice(gNiceBeforeEngine);
  gNiceRaised = false;
}
