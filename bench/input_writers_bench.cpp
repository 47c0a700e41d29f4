// The input path under concurrent writers: 1 and 4 threads deliver short
// messages through the device callback (packet, routing, the sync input's
// handler for a sync input, the destination's ring) while one reader drains
// the queue as the user-interface thread does. Baseline: the same writers
// pushing ready-made events straight into the ring. A third case feeds a
// sync input's clocks, which the clock handler consumes before any queue.
// Items are events written per second; "dropped" counts events the ring
// refused because the reader fell behind.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "midi/clock/midi_clock.h"
#include "midi/input/input_queues.h"
#include "midi/input/midi_devices_input.h"
#include "midi/ports/midi_devices.h"
#include "midi/sync/sync_input.h"
#include "platform/layer.h"
#include "platform/midi.h"

namespace {

constexpr int32_t kRingSlots = 4096;
constexpr int32_t kMaxWriters = 4;

enum class Path { Ring, Callback, SyncClock };

struct SharedInput {
  std::vector<InputRingSlot> slots = std::vector<InputRingSlot>(kRingSlots);
  MidiInputQueue queue = {};
  MidiDeviceRecord records[kMaxWriters] = {};
  std::atomic<bool> stop{false};
  std::thread reader;
};
SharedInput* gShared = nullptr;

void Start(Path path) {
  if (!TbLayerStarted()) TbLayerInit(0x47);
  gShared = new SharedInput;
  InputRingInit(&gShared->queue.ring, gShared->slots.data(), kRingSlots);
  gMidiInputList = &gShared->queue;
  for (int32_t i = 0; i < kMaxWriters; ++i) {
    gShared->records[i].hash = uint32_t(1000 + i);
    gShared->records[i].mode = path == Path::SyncClock ? kMidiModeRecord | kMidiModeSync : kMidiModeRecord;
  }
  if (path == Path::SyncClock) {
    gExternalSync.store(1);
    gSyncFlags.store(0);
    ChooseSyncInputHandler();
  }
  gShared->reader = std::thread([] {
    while (!gShared->stop.load(std::memory_order_relaxed)) ReadInputQueue(&gShared->queue);
  });
}

void Finish(benchmark::State& state) {
  gShared->stop.store(true);
  gShared->reader.join();
  state.counters["dropped"] = double(gShared->queue.ring.dropped.load());
  gMidiInputList = nullptr;
  gExternalSync.store(0);
  gSyncInputHandler.store(AcceptSyncInput);
  gSyncSend.store(SendNothing);
  delete gShared;
  gShared = nullptr;
}

void Writers(benchmark::State& state, Path path) {
  if (state.thread_index() == 0) Start(path);
  const MidiDeviceRecord* record = nullptr;
  InputEvent event = {};
  event.status = 0x90;
  event.data1 = 0x3C;
  event.data2 = 0x64;
  const uintptr_t message = path == Path::SyncClock ? 0xF8 : 0x643C90;
  for (auto _ : state) {
    if (record == nullptr) record = &gShared->records[state.thread_index() % kMaxWriters];
    if (path == Path::Ring) {
      QueueInputEvent(&gShared->queue, &event);
    } else {
      MidiInCallback(0, MIM_DATA, reinterpret_cast<uintptr_t>(record), message, 0);
    }
  }
  state.SetItemsProcessed(state.iterations());
  if (state.thread_index() == 0) Finish(state);
}

void BM_InputRingWriters(benchmark::State& state) { Writers(state, Path::Ring); }
void BM_InputCallbackWriters(benchmark::State& state) { Writers(state, Path::Callback); }
void BM_SyncClockWriters(benchmark::State& state) { Writers(state, Path::SyncClock); }
BENCHMARK(BM_InputRingWriters)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_InputCallbackWriters)->Threads(1)->Threads(4)->UseRealTime();
BENCHMARK(BM_SyncClockWriters)->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
